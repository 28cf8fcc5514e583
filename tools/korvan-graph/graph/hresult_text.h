// An HRESULT as the messages of this program show it: "0x80004005".
#pragma once

#include <cstdio>
#include <string>

#include "platform/win32/windows.h"

namespace korvan::host {

inline std::string HexResult(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
    return text;
}

} // namespace korvan::host
