#include "props/wide_text.h"

#include <vector>

#include "platform/win32/windows.h"

void WideToUtf8(std::string& out, const std::u16string& in) {
    if (in.empty())
        return;
    // Four bytes cover any UTF-16 unit (a pair needs four for two units).
    std::vector<char> buffer(4 * in.size() + 4, '\0');
    const int written =
        WideCharToMultiByte(CP_UTF8, 0, in.data(), static_cast<int>(in.size()), buffer.data(),
                            static_cast<int>(buffer.size()), nullptr, nullptr);
    if (written <= 0)
        return;
    const char* text = buffer.data();
    out.append(text, std::char_traits<char>::length(text));
}

void Utf8ToWide(const std::string& in, std::u16string& out) {
    out.clear();
    if (in.empty())
        return;
    // Every UTF-16 unit takes at least one byte, so length + 1 units are enough.
    std::vector<char16_t> buffer(in.size() + 1, u'\0');
    const int written = MultiByteToWideChar(CP_UTF8, 0, in.data(), static_cast<int>(in.size()),
                                            buffer.data(), static_cast<int>(buffer.size()));
    if (written <= 0)
        return;
    out.assign(buffer.data(), std::char_traits<char16_t>::length(buffer.data()));
}
