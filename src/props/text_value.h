// Text forms of the scalar field types, as they appear in document attributes.
#pragma once

#include <string>

#include "platform/win32/windows.h"

class CPSByteBuffer;

// The C library's atol rule, for 32 bits and independent of the locale: leading white space
// skipped, an optional sign, the decimal digits up to the first other character; a value outside
// the signed 32-bit range is clamped; no digits give 0.
LONG PSParseLong(const std::string& text);

// The decimal rule of atof, independent of the locale: after leading white space, the longest
// leading part made of an optional sign, digits with an optional point (at least one digit) and
// an optional exponent; nothing usable gives 0.0. No "nan", "inf" or hexadecimal forms. A value
// too large for a double gives an infinity, one too small a zero.
double PSParseDouble(const std::string& text);

// The 14-significant-digit text of a double: fixed notation for decimal exponents -1 to 13,
// otherwise d.ddd...e+XXX with a three-digit exponent; trailing zeros after the point dropped,
// the point kept ("1.", "0.5", "5.e-002", "1.e+014"). Infinities are written "1.e+999" and
// "-1.e+999", which read back as infinities; NaN is written "nan".
std::string PSFormatDouble(double value);

// The working text of one field conversion.
class CPSTextValue {
public:
    void SetText(const std::string& text) { m_text = text; }
    const std::string& GetText() const { return m_text; }

    // Signed decimal ("-" before negative numbers, no "+", no leading zeros).
    void FromLong(LONG value);
    // PSParseLong of the text.
    void ToLong(LONG* out) const;
    // PSFormatDouble of the value.
    void FromDouble(double value);
    // "true" or "false".
    void FromBool(bool value);
    // False when the text is empty or begins with "0", true when it begins with "1", otherwise
    // true only for exactly "true" or "TRUE".
    void ToBool(bool* out) const;
    // The registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in capitals; the null GUID's
    // text when the platform conversion fails.
    void FromGuid(const GUID& value);
    // The platform's parse of the registry form; any text it refuses gives the null GUID.
    void ToGuid(GUID* out) const;
    // The 64-symbol text of the buffer's bytes.
    void FromByteBuffer(const CPSByteBuffer& buffer);
    // Decodes the text into the buffer; a text that does not decode leaves it empty.
    void ToByteBuffer(CPSByteBuffer* out) const;

private:
    std::string m_text;
};
