/*
 * Turns bytes into printable text and back, in groups of three bytes and four symbols behind a
 * decimal count field. Encoding writes the count itself. Decoding is two separate steps:
 * PSDecodeCount64 reads the stated count, and PSDecodeSymbols64 fills a buffer of the size its
 * caller gives, without looking at that count.
 */
#include "props/text_codec.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "props/text_value.h"

namespace {

constexpr BYTE kNotASymbol = 64;

// Inverts the alphabet at compile time, so decoding a symbol is one table lookup.
constexpr std::array<BYTE, 256> MakeSymbolValues() {
    std::array<BYTE, 256> values{};
    for (auto& v : values)
        v = kNotASymbol;
    for (BYTE k = 0; k < 64; ++k)
        values[static_cast<unsigned char>(kPSCodecAlphabet[k])] = k;
    return values;
}

constexpr std::array<BYTE, 256> kSymbolValues = MakeSymbolValues();

} // namespace

HRESULT PSEncodeText64(std::string& out, const BYTE* data, size_t n) {
    out.clear();
    if (!data && n > 0)
        return E_POINTER;
    std::string count = std::to_string(n);
    if (count.size() < kPSCodecCountChars)
        count.insert(0, kPSCodecCountChars - count.size(), '0');
    // Rounds up to whole groups: 4 bytes need 2 groups, hence 8 + 8 = 16 characters.
    const size_t groups = (n + kPSCodecGroupBytes - 1) / kPSCodecGroupBytes;
    out.resize(count.size() + kPSCodecGroupSymbols * groups);
    char* p = std::copy(count.begin(), count.end(), out.data());
    for (size_t i = 0; i < n; i += kPSCodecGroupBytes) {
        // The first byte takes the top bits although the symbols leave from the bottom: bytes 1,
        // 2, 3 give 0x010203, the values 3, 8, 16, 0 and the text "38G0".
        UINT v = UINT(data[i]) << 16;
        if (i + 1 < n)
            v |= UINT(data[i + 1]) << 8;
        if (i + 2 < n)
            v |= data[i + 2];
        *p++ = kPSCodecAlphabet[v & 63];
        *p++ = kPSCodecAlphabet[(v >> 6) & 63];
        *p++ = kPSCodecAlphabet[(v >> 12) & 63];
        *p++ = kPSCodecAlphabet[(v >> 18) & 63];
    }
    return S_OK;
}

LONG PSDecodeCount64(const std::string& text) {
    if (text.size() < kPSCodecCountChars)
        return 0;
    return PSParseLong(text.substr(1, kPSCodecCountChars - 1));
}

void PSDecodeSymbols64(const std::string& text, BYTE* out, size_t n) {
    PSDecodeSymbols64(text.data(), text.size(), out, n);
}

void PSDecodeSymbols64(const char* text, size_t length, BYTE* out, size_t n) {
    size_t stored = 0;
    for (size_t i = kPSCodecCountChars; i < length && stored < n; i += kPSCodecGroupSymbols) {
        UINT v = 0;
        for (size_t k = 0; k < kPSCodecGroupSymbols; ++k) {
            const size_t at = i + k;
            // A text that ends inside a group is read as if zero symbols followed.
            const UINT s = at < length ? kSymbolValues[static_cast<unsigned char>(text[at])] : 0;
            v |= s << (6 * k);
        }
        out[stored++] = static_cast<BYTE>(v >> 16);
        if (stored < n)
            out[stored++] = static_cast<BYTE>(v >> 8);
        if (stored < n)
            out[stored++] = static_cast<BYTE>(v);
    }
    if (stored < n)
        std::memset(out + stored, 0, n - stored);
}
