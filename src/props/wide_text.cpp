/*
 * Each direction converts the whole string first, then cuts the result at its first NUL; without
 * one, npos keeps everything.
 */
#include "props/wide_text.h"

#include "platform/win32/code_pages.h"

void WideToUtf8(std::string& out, const std::u16string& in) {
    const std::string text = KorvanToNarrow(CP_UTF8, in);
    out.append(text, 0, text.find('\0'));
}

void Utf8ToWide(const std::string& in, std::u16string& out) {
    const std::u16string text = KorvanToWide(CP_UTF8, in);
    out.assign(text, 0, text.find(u'\0'));
}
