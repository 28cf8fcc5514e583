/*
 * Converts numbers, booleans, GUIDs and byte buffers to and from their attribute texts. The free
 * functions hold the number rules and use no locale, so a text reads the same everywhere.
 * CPSTextValue keeps one working text: the From methods replace it, the To methods parse it
 * without changing it and ignore a null target. GUIDs take a detour through the platform's
 * wide-character functions, while a byte buffer encodes and decodes itself.
 */
#include "props/text_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "props/byte_buffer.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Gives text.size() for a text of nothing but white space, so callers test the index before they
// read a character.
size_t SkipSpace(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return i;
}

// The decimal exponent of the leading non-zero digit of the digits in [first, last) (an optional
// point among them) once scaled by exponent: positive means too large for a double.
long long LeadingExponent(const char* first, const char* last, long long exponent) {
    // Without a point this is last, which makes every digit count as standing before the point.
    const char* point = std::find(first, last, '.');
    for (const char* p = first; p != last; ++p) {
        if (*p == '.' || *p == '0')
            continue;
        // In "123" the leading digit has place 3 - 0 - 1 = 2; in "0.05" the 5 has place 1 - 3 =
        // -2.
        const long long place = p < point ? point - p - 1 : point - p;
        return place + exponent;
    }
    return 0;
}

} // namespace

LONG PSParseLong(const std::string& text) {
    size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Accumulate with saturation: anything past 2^31 is clamped either way.
    long long magnitude = 0;
    // The cap keeps magnitude * 10 + 9 far inside long long however many digits follow, yet lies
    // beyond the LONG range for both signs, so a capped value is still clamped below.
    constexpr long long kCap = 1LL << 32;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kCap)
            magnitude = kCap;
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<LONG>::max())
        return std::numeric_limits<LONG>::max();
    if (value < std::numeric_limits<LONG>::min())
        return std::numeric_limits<LONG>::min();
    return static_cast<LONG>(value);
}

// Scans the number by hand and hands std::from_chars only the accepted part. The sign is kept
// apart because from_chars takes no leading "+", and the demand for a digit keeps "inf" and "nan"
// away from it.
double PSParseDouble(const std::string& text) {
    const size_t n = text.size();
    size_t i = SkipSpace(text);
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const size_t start = i;
    size_t digits = 0;
    for (; i < n && IsDigit(text[i]); ++i)
        ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        for (; i < n && IsDigit(text[i]); ++i)
            ++digits;
    }
    if (digits == 0)
        return 0.0;
    const size_t mantissaEnd = i;
    long long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        // Looks ahead with j and moves i only once an exponent digit is found, so "1e+" is read as
        // 1.
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            negativeExponent = text[j++] == '-';
        if (j < n && IsDigit(text[j])) {
            // The limit stops a long exponent from overflowing while leaving it far outside the
            // range of a double.
            for (; j < n && IsDigit(text[j]); ++j)
                exponent = std::min(exponent * 10 + (text[j] - '0'), 1LL << 40);
            if (negativeExponent)
                exponent = -exponent;
            i = j;
        }
    }
    const char* first = text.data() + start;
    const char* last = text.data() + i;
    double value = 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars leaves value untouched here and does not tell too large from too small, so the
    // digits decide: "1e400" has leading exponent 400 and gives an infinity, "1e-400" has -400 and
    // gives zero.
    if (result.ec == std::errc::result_out_of_range) {
        const bool overflow = LeadingExponent(first, text.data() + mantissaEnd, exponent) > 0;
        value = overflow ? HUGE_VAL : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

std::string PSFormatDouble(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "1.e+999" : "-1.e+999";
    // Negative zero compares equal as well, so it is written without its sign.
    if (value == 0.0)
        return "0.";

    constexpr int kDigits = 14;
    char buffer[64];
    // Rounding to 14 significant digits first fixes the exponent that chooses the notation
    // (99999999999999.9 rounds up to 1.e+014).
    auto scientific = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, kDigits - 1);
    // The exponent is read back from the text because rounding may have raised it. from_chars
    // accepts a minus but no plus, so a plus is skipped.
    char* e = std::find(buffer, scientific.ptr, 'e');
    int exponent = 0;
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, scientific.ptr, exponent);

    std::string text;
    // The decimals are chosen to make 14 significant digits: 0.5 has exponent -1 and gets 14
    // decimals, 123 has exponent 2 and gets 11.
    if (exponent >= -1 && exponent <= kDigits - 1) {
        auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                   kDigits - 1 - exponent);
        text.assign(buffer, fixed.ptr);
        // At exponent 13 there are no decimals and no point; the trailing zeros then belong to the
        // number and must stay.
        if (text.find('.') != std::string::npos)
            text.erase(text.find_last_not_of('0') + 1);
        return text;
    }
    text.assign(buffer, e);
    // Precision 13 puts a point in the mantissa, so trimming stops there at the latest:
    // "5.0000000000000" becomes "5.".
    text.erase(text.find_last_not_of('0') + 1);
    char tail[16];
    const int magnitude = exponent < 0 ? -exponent : exponent;
    std::snprintf(tail, sizeof tail, "e%c%03d", exponent < 0 ? '-' : '+', magnitude);
    text += tail;
    return text;
}

void CPSTextValue::FromLong(LONG value) {
    m_text = std::to_string(value);
}

void CPSTextValue::ToLong(LONG* out) const {
    if (out)
        *out = PSParseLong(m_text);
}

void CPSTextValue::FromDouble(double value) {
    m_text = PSFormatDouble(value);
}

void CPSTextValue::FromBool(bool value) {
    m_text = value ? "true" : "false";
}

void CPSTextValue::ToBool(bool* out) const {
    if (!out)
        return;
    if (m_text.empty() || m_text[0] == '0')
        *out = false;
    else if (m_text[0] == '1')
        *out = true;
    else
        *out = m_text == "true" || m_text == "TRUE";
}

void CPSTextValue::FromGuid(const GUID& value) {
    static const char kNullGuidText[] = "{00000000-0000-0000-0000-000000000000}";
    // Set before the conversions, so that either of them can fail and leave a valid text behind.
    m_text = kNullGuidText;
    LPOLESTR wide = nullptr;
    if (FAILED(StringFromCLSID(value, &wide)) || !wide)
        return;
    char narrow[64] = {};
    if (WideCharToMultiByte(CP_THREAD_ACP, 0, wide, -1, narrow, sizeof narrow - 1, nullptr,
                            nullptr) > 0)
        m_text = narrow;
    // StringFromCLSID hands over memory from the COM task allocator, so it is released here
    // whether or not the narrowing worked.
    CoTaskMemFree(wide);
}

void CPSTextValue::ToGuid(GUID* out) const {
    if (!out)
        return;
    *out = GUID{};
    // Only the registry form is a GUID text here; other texts are refused before the platform
    // sees them.
    if (m_text.empty() || m_text[0] != '{' || m_text.size() > 64)
        return;
    OLECHAR wide[72] = {};
    if (MultiByteToWideChar(CP_THREAD_ACP, 0, m_text.c_str(), -1, wide, 71) <= 0)
        return;
    // Parsed into a local, so whatever a failed parse leaves there does not reach the caller.
    GUID parsed{};
    if (SUCCEEDED(CLSIDFromString(wide, &parsed)))
        *out = parsed;
}

void CPSTextValue::FromByteBuffer(const CPSByteBuffer& buffer) {
    buffer.EncodeText(m_text);
}

void CPSTextValue::ToByteBuffer(CPSByteBuffer* out) const {
    if (!out)
        return;
    out->Free();
    out->DecodeText(m_text);
}
