// The paths of the test modules, as wide text.
#pragma once

#include <string>

#include "platform/win32/code_pages.h"

inline std::u16string WidePath(const char* utf8) {
    std::u16string wide(std::char_traits<char>::length(utf8), u'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(
        CP_UTF8, 0, utf8, static_cast<int>(wide.size()), &wide[0], static_cast<int>(wide.size()))));
    return wide;
}
