/*
 * Formats, measures, copies, parses and lowercases text without relying on the C runtime's locale.
 * Formatting runs through one template for wide and narrow characters: FormatBuffer and
 * FormatString set up an Output, FormatInto parses the format and takes the next tagged argument
 * for each conversion, and the Put functions render it through PutPadded. Output drops what does
 * not fit and remembers that, so the result code is decided once at the end. The other functions
 * are small and mostly independent, sharing KorvanToLowerW for case folding, ParseInteger for
 * numbers and StringCchLengthW for bounded length checks.
 */
#include "platform/win32/wide_text.h"

#include <cerrno>
#include <climits>

#include "platform/win32/code_pages.h"

namespace {

using korvan_text::FormatArg;

// Appends characters while they fit (capacity includes the terminator; SIZE_MAX: unbounded into
// a string), remembering whether anything was cut.
template <typename Char> struct Output {
    Char* buffer = nullptr;
    size_t capacity = 0;
    // When set, characters go to this string, and buffer and capacity are not used.
    std::basic_string<Char>* text = nullptr;
    size_t length = 0;
    bool cut = false;

    void Put(Char c) {
        if (text) {
            // Even a growing string has a ceiling, so wide fields in a format cannot enlarge it
            // without limit.
            if (text->size() >= STRSAFE_MAX_CCH) {
                cut = true;
                return;
            }
            text->push_back(c);
            ++length;
            return;
        }
        // One place stays reserved for the terminator, which FormatBuffer writes: capacity 4
        // accepts three characters, and the fourth sets cut.
        if (length + 1 < capacity)
            buffer[length++] = c;
        else
            cut = true;
    }
    void Repeat(Char c, size_t n) {
        for (size_t i = 0; i < n; ++i)
            Put(c);
    }
};

struct Spec {
    bool left = false, zero = false, plus = false, space = false, alternate = false;
    size_t width = 0;
    bool hasPrecision = false;
    size_t precision = 0;
    char length = 0; // 'h' narrow, 'l'/'w' wide, 0 as the format's own width
};

// Reads a decimal count of the format, refusing absurd values.
template <typename Char> bool ReadCount(const Char*& at, size_t* value) {
    *value = 0;
    // No digits at all is valid and gives 0, so "%.s" means precision 0.
    while (*at >= '0' && *at <= '9') {
        *value = *value * 10 + static_cast<size_t>(*at - '0');
        // Checked after every digit, so the multiplication cannot overflow however many digits
        // follow.
        if (*value > 4096)
            return false;
        ++at;
    }
    return true;
}

// Writes one field in the order spaces, prefix, zeros, body, spaces. Zeros go after the prefix so
// that the sign stays in front: -42 with width 6 and zero padding gives "-00042", with space
// padding "   -42". A body wider than the field is never shortened.
template <typename Char>
void PutPadded(Output<Char>& out, const Spec& spec, const Char* body, size_t size, bool zeroPad,
               const char* prefix) {
    const size_t prefixLength = std::char_traits<char>::length(prefix);
    const size_t total = size + prefixLength;
    // Tested before subtracting because the sizes are unsigned.
    const size_t pad = spec.width > total ? spec.width - total : 0;
    if (!spec.left && !zeroPad)
        out.Repeat(Char(' '), pad);
    for (size_t i = 0; i < prefixLength; ++i)
        out.Put(Char(prefix[i]));
    if (!spec.left && zeroPad)
        out.Repeat(Char('0'), pad);
    for (size_t i = 0; i < size; ++i)
        out.Put(body[i]);
    if (spec.left)
        out.Repeat(Char(' '), pad);
}

// Renders digits in reverse, then assembles precision zeros and digits in body and leaves the sign
// or base marker to PutPadded as a prefix. Returns false if the argument is not an integer, which
// makes the whole format fail.
template <typename Char>
bool PutInteger(Output<Char>& out, const Spec& spec, Char conversion, const FormatArg& arg) {
    if (arg.kind != FormatArg::Kind::Signed && arg.kind != FormatArg::Kind::Unsigned)
        return false;
    // The value is taken with the width it came with, as C's promotion rules would have it.
    const unsigned bits = arg.size >= 8 ? 64 : arg.size * 8;
    // Shifting a 64-bit value by 64 is undefined, hence the separate case. The mask drops sign
    // extension: a 4-byte -1 prints as ffffffff with %x, not as sixteen digits.
    const uint64_t mask = bits == 64 ? ~0ull : ((1ull << bits) - 1);
    const uint64_t raw = arg.u & mask;
    bool negative = false;
    uint64_t magnitude = raw;
    const bool isSigned = conversion == 'd' || conversion == 'i';
    if (isSigned) {
        const uint64_t signBit = 1ull << (bits - 1);
        if (raw & signBit) {
            negative = true;
            // Negating in unsigned arithmetic also handles the lowest value: for 4 bytes,
            // 0x80000000 yields magnitude 0x80000000 without signed overflow.
            magnitude = (~raw + 1) & mask;
        }
    }
    unsigned base = 10;
    const char* digits = "0123456789abcdef";
    if (conversion == 'x' || conversion == 'X')
        base = 16;
    else if (conversion == 'o')
        base = 8;
    if (conversion == 'X')
        digits = "0123456789ABCDEF";

    // The longest digit string is 22 characters, a 64-bit value in octal, and precision is capped
    // at 64, so 72 places suffice for both arrays.
    Char body[72];
    size_t size = 0;
    Char reversed[72];
    size_t count = 0;
    do {
        reversed[count++] = Char(digits[magnitude % base]);
        magnitude /= base;
    } while (magnitude != 0);
    const size_t precision = spec.hasPrecision ? (spec.precision > 64 ? 64 : spec.precision) : 1;
    // As in C, zero with an explicit precision of 0 prints no digits; a sign or padding can still
    // appear.
    if (spec.hasPrecision && spec.precision == 0 && raw == 0)
        count = 0;
    for (size_t i = count; i < precision; ++i)
        body[size++] = Char('0');
    while (count > 0)
        body[size++] = reversed[--count];

    // At most one prefix applies. Plus wins over space, and both affect only signed conversions.
    // Hexadecimal zero gets no marker, and octal gets its 0 only if the digits do not already
    // start with one.
    const char* prefix = "";
    if (negative)
        prefix = "-";
    else if (isSigned && spec.plus)
        prefix = "+";
    else if (isSigned && spec.space)
        prefix = " ";
    else if (spec.alternate && raw != 0 && base == 16)
        prefix = conversion == 'X' ? "0X" : "0x";
    else if (spec.alternate && base == 8 && (size == 0 || body[0] != Char('0')))
        prefix = "0";
    // As in C, left alignment or an explicit precision switches the zero flag off.
    PutPadded(out, spec, body, size, spec.zero && !spec.left && !spec.hasPrecision, prefix);
    return true;
}

// The argument's kind decides whether text is converted, not the letter s or S. Text of the other
// width goes through the ANSI code page first, so precision counts characters of the output.
// Returns false for integers and for pointers that are not null.
template <typename Char> bool PutString(Output<Char>& out, const Spec& spec, const FormatArg& arg) {
    static const char kNull[] = "(null)";
    // Owns converted text and the null substitute; text may point into it until PutPadded returns.
    std::basic_string<Char> converted;
    const Char* text = nullptr;
    if (arg.kind == FormatArg::Kind::Wide) {
        if constexpr (std::is_same<Char, WCHAR>::value)
            text = arg.w;
        else if (arg.w)
            text = (converted =
                        KorvanToNarrow(CP_ACP, arg.w, std::char_traits<char16_t>::length(arg.w)))
                       .c_str();
    } else if (arg.kind == FormatArg::Kind::Narrow) {
        if constexpr (std::is_same<Char, char>::value)
            text = arg.n;
        else if (arg.n)
            text = (converted = KorvanToWide(CP_ACP, arg.n, std::char_traits<char>::length(arg.n)))
                       .c_str();
    } else if (arg.kind == FormatArg::Kind::Pointer && arg.p == nullptr) {
        text = nullptr; // a literal NULL passed for a text
    } else {
        return false;
    }
    // A null string of either width prints as "(null)" and obeys precision like other text, so
    // "%.3s" gives "(nu".
    if (!text) {
        for (const char* c = kNull; *c; ++c)
            converted.push_back(Char(*c));
        text = converted.c_str();
    }
    size_t size = 0;
    const size_t limit = spec.hasPrecision ? spec.precision : SIZE_MAX;
    // The limit is tested before the character is read, so text that needs no conversion may lack
    // a terminator when a precision bounds it.
    while (size < limit && text[size])
        ++size;
    PutPadded(out, spec, text, size, false, "");
    return true;
}

// Walks the format once, consuming arguments strictly in order. Surplus arguments are ignored; a
// missing one, an unknown conversion or a kind that does not suit the conversion is an invalid
// parameter. Output written before such an error remains in out, and the callers discard it.
template <typename Char>
HRESULT FormatInto(Output<Char>& out, const Char* format, const FormatArg* args, size_t count) {
    if (!format)
        return STRSAFE_E_INVALID_PARAMETER;
    size_t next = 0;
    for (const Char* at = format; *at; ++at) {
        if (*at != Char('%')) {
            out.Put(*at);
            continue;
        }
        ++at;
        // An escaped percent sign consumes no argument.
        if (*at == Char('%')) {
            out.Put(*at);
            continue;
        }
        Spec spec;
        // Flags may come in any order and repeat. Zeros here are flags, and the first other digit
        // starts the width: "%08x" is the zero flag with width 8.
        for (;; ++at) {
            if (*at == Char('-'))
                spec.left = true;
            else if (*at == Char('0'))
                spec.zero = true;
            else if (*at == Char('+'))
                spec.plus = true;
            else if (*at == Char(' '))
                spec.space = true;
            else if (*at == Char('#'))
                spec.alternate = true;
            else
                break;
        }
        if (!ReadCount(at, &spec.width))
            return STRSAFE_E_INVALID_PARAMETER;
        if (*at == Char('.')) {
            ++at;
            spec.hasPrecision = true;
            if (!ReadCount(at, &spec.precision))
                return STRSAFE_E_INVALID_PARAMETER;
        }
        // Length modifiers only choose the text width for s/c; integers carry their own width.
        for (;;) {
            if (*at == Char('h')) {
                spec.length = 'h';
                ++at;
            } else if (*at == Char('l') || *at == Char('w')) {
                spec.length = 'l';
                ++at;
            } else if (*at == Char('z') || *at == Char('j') || *at == Char('t')) {
                ++at;
            } else if (*at == Char('I') && ((at[1] == Char('6') && at[2] == Char('4')) ||
                                            (at[1] == Char('3') && at[2] == Char('2')))) {
                at += 3;
            } else {
                break;
            }
        }
        const Char conversion = *at;
        // A format that ends inside a specification, such as a lone trailing percent sign, arrives
        // here with the terminator and is refused before the loop could step over it.
        if (conversion == 0 || next >= count)
            return STRSAFE_E_INVALID_PARAMETER;
        const FormatArg& arg = args[next++];
        bool ok = false;
        switch (conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            ok = PutInteger(out, spec, conversion, arg);
            break;
        case 'c':
            if (arg.kind == FormatArg::Kind::Signed || arg.kind == FormatArg::Kind::Unsigned) {
                // The value is cast to one output character without code page conversion.
                const Char c = static_cast<Char>(arg.u);
                PutPadded(out, spec, &c, 1, false, "");
                ok = true;
            }
            break;
        case 's':
        case 'S':
            ok = PutString(out, spec, arg);
            break;
        case 'p':
            if (arg.kind == FormatArg::Kind::Pointer) {
                FormatArg value;
                value.kind = FormatArg::Kind::Unsigned;
                value.size = sizeof(void*);
                value.u = reinterpret_cast<uintptr_t>(arg.p);
                // Pointers print as uppercase hexadecimal with two digits per byte, so 0x1234
                // becomes 0000000000001234 where pointers have 8 bytes. Width and alignment come
                // from the original specification.
                Spec hex = spec;
                hex.hasPrecision = true;
                hex.precision = sizeof(void*) * 2;
                ok = PutInteger(out, hex, Char('X'), value);
            }
            break;
        default:
            break;
        }
        if (!ok)
            return STRSAFE_E_INVALID_PARAMETER;
    }
    // Formatting continues after the buffer is full, so an invalid specification further on is
    // reported in preference to the truncation.
    return out.cut ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

// Truncation leaves the part that fits, terminated, and reports its length. Other formatting
// errors leave an empty string. If the buffer or capacity is itself invalid, nothing is written to
// it.
template <typename Char>
HRESULT FormatBuffer(Char* buffer, size_t capacity, const Char* format, const FormatArg* args,
                     size_t count, size_t* length) {
    if (length)
        *length = 0;
    if (!buffer || capacity == 0 || capacity > STRSAFE_MAX_CCH)
        return STRSAFE_E_INVALID_PARAMETER;
    Output<Char> out;
    out.buffer = buffer;
    out.capacity = capacity;
    HRESULT hr = FormatInto(out, format, args, count);
    // Put keeps length below capacity, so this index is inside the buffer even after a cut.
    buffer[out.length] = 0;
    if (FAILED(hr) && hr != STRSAFE_E_INSUFFICIENT_BUFFER)
        buffer[0] = 0, out.length = 0;
    if (length)
        *length = out.length;
    return hr;
}

template <typename Char>
HRESULT FormatString(std::basic_string<Char>& text, const Char* format, const FormatArg* args,
                     size_t count) {
    // Building a separate string leaves text unchanged on failure and lets arguments point into
    // text itself.
    std::basic_string<Char> result;
    Output<Char> out;
    out.text = &result;
    const HRESULT hr = FormatInto(out, format, args, count);
    if (SUCCEEDED(hr))
        text.swap(result);
    return hr;
}

// Skips leading white space, accepts one sign and reads digits up to the first other character.
// Null or text without digits gives 0. Values outside the range saturate: with 32-bit limits
// "2147483648" gives 2147483647, while "-2147483648" is returned exactly.
template <typename Char> LONGLONG ParseInteger(const Char* text, LONGLONG low, LONGLONG high) {
    if (!text)
        return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // Accumulate as a negative number so the lowest value has room.
    LONGLONG value = 0;
    bool clamped = false;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const int digit = *text - '0';
        if (!clamped) {
            // Asks whether value * 10 - digit would fall below LLONG_MIN without computing it.
            // Division truncates towards zero, which makes the bound exact: from
            // -922337203685477580 the digit 8 is accepted and 9 clamps.
            if (value < (LLONG_MIN + digit) / 10)
                clamped = true;
            else
                value = value * 10 - digit;
        }
    }
    if (negative)
        return clamped || value < low ? low : value;
    // Compared while still negative, because LLONG_MIN has no positive counterpart; after this
    // test the negation below cannot overflow.
    if (clamped || value < -high)
        return high;
    return -value;
}

// Copies one path part of size characters and terminates it. A null out means the part is not
// wanted and counts as success; a part that does not fit writes nothing.
int SplitCopy(WCHAR* out, size_t count, const WCHAR* from, size_t size) {
    if (!out)
        return 0;
    if (size + 1 > count)
        return ERANGE;
    for (size_t i = 0; i < size; ++i)
        out[i] = from[i];
    out[size] = 0;
    return 0;
}

} // namespace

namespace korvan_text {

HRESULT Format(WCHAR* out, size_t capacity, const WCHAR* format, const FormatArg* args,
               size_t count, size_t* length) {
    // The overloads fix the character type and pick the destination: buffers report truncation
    // with partial text, strings are replaced only on success.
    return FormatBuffer(out, capacity, format, args, count, length);
}
HRESULT Format(char* out, size_t capacity, const char* format, const FormatArg* args, size_t count,
               size_t* length) {
    return FormatBuffer(out, capacity, format, args, count, length);
}
HRESULT Format(std::u16string& out, const WCHAR* format, const FormatArg* args, size_t count) {
    return FormatString(out, format, args, count);
}
HRESULT Format(std::string& out, const char* format, const FormatArg* args, size_t count) {
    return FormatString(out, format, args, count);
}

} // namespace korvan_text

int lstrlenW(LPCWSTR text) {
    if (!text)
        return 0;
    const size_t length = std::char_traits<char16_t>::length(text);
    // The result type is int, so longer text saturates instead of turning negative.
    return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

int lstrlenA(LPCSTR text) {
    if (!text)
        return 0;
    const size_t length = std::char_traits<char>::length(text);
    return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

// Orders by the numeric value of the code units, not by language rules. A null sorts before any
// string, the empty one included, and two nulls are equal.
int lstrcmpW(LPCWSTR a, LPCWSTR b) {
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    for (;; ++a, ++b) {
        // A shorter string ends in 0, which is below any other unit, so a prefix sorts first and
        // neither string is read past its end.
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (*a == 0)
            return 0;
    }
}

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    for (;; ++a, ++b) {
        // Both sides are folded before ordering, so the sign of the result reflects the lowercase
        // values.
        const WCHAR x = KorvanToLowerW(*a);
        const WCHAR y = KorvanToLowerW(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

// Copies at most max - 1 characters and terminates the result, cutting silently. A null source
// gives an empty string, and max 1 leaves room for the terminator only.
LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR src, int max) {
    if (!dest || max <= 0)
        return nullptr;
    int i = 0;
    if (src)
        for (; i + 1 < max && src[i]; ++i)
            dest[i] = src[i];
    dest[i] = 0;
    return dest;
}

// max counts the terminator: "abc" needs max of at least 4. Without a terminator in that range,
// which includes max 0, the call fails and *length stays 0.
HRESULT StringCchLengthW(LPCWSTR text, size_t max, size_t* length) {
    if (length)
        *length = 0;
    if (!text || max > STRSAFE_MAX_CCH)
        return STRSAFE_E_INVALID_PARAMETER;
    for (size_t i = 0; i < max; ++i) {
        if (text[i] == 0) {
            if (length)
                *length = i;
            return S_OK;
        }
    }
    return STRSAFE_E_INVALID_PARAMETER;
}

HRESULT StringCchCopyW(LPWSTR dest, size_t cch, LPCWSTR src) {
    if (!dest || cch == 0 || cch > STRSAFE_MAX_CCH)
        return STRSAFE_E_INVALID_PARAMETER;
    // Emptying dest turns the copy into an append. It happens before src is read, so src must not
    // be dest; a null src leaves dest empty and succeeds.
    dest[0] = 0;
    return StringCchCatW(dest, cch, src);
}

// cch is the size of the whole destination, not the room left. Appending "cd" to "ab" with cch 4
// leaves "abc" and reports an insufficient buffer. src must not overlap dest, since the first
// character written replaces the terminator that would end the loop.
HRESULT StringCchCatW(LPWSTR dest, size_t cch, LPCWSTR src) {
    size_t used = 0;
    if (!dest || FAILED(StringCchLengthW(dest, cch, &used)))
        return STRSAFE_E_INVALID_PARAMETER;
    if (!src)
        return S_OK;
    for (; *src; ++src) {
        if (used + 1 >= cch) {
            dest[used] = 0;
            return STRSAFE_E_INSUFFICIENT_BUFFER;
        }
        dest[used++] = *src;
    }
    dest[used] = 0;
    return S_OK;
}

LONG _wtol(const WCHAR* text) {
    return static_cast<LONG>(ParseInteger(text, INT32_MIN, INT32_MAX));
}

int _wtoi(const WCHAR* text) {
    return static_cast<int>(ParseInteger(text, INT32_MIN, INT32_MAX));
}

LONGLONG _wtoi64(const WCHAR* text) {
    return ParseInteger(text, LLONG_MIN, LLONG_MAX);
}

// Maps one UTF-16 unit to one unit by fixed ranges, so lowercasing never changes a string's length
// and can be done in place. Units outside the listed ranges, surrogates among them, come back
// unchanged.
WCHAR KorvanToLowerW(WCHAR c) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 0x20) : c;
    // 0xD7 is the multiplication sign, which sits among the capital letters but has no lowercase.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<WCHAR>(c + 0x20);
    if (c >= 0x100 && c <= 0x17F) {
        // Handled before the pair rule, which would turn 0x130 into 0x131, the dotless i.
        if (c == 0x130)
            return u'i';
        // The lowercase of 0x178 lies outside this block, at 0xFF.
        if (c == 0x178)
            return 0xFF;
        // Capitals and small letters alternate here, but the parity of the capital changes between
        // subranges: 0x160 becomes 0x161, and 0x141 becomes 0x142. 0x138, 0x149 and 0x17F belong
        // to neither group and stay as they are.
        const bool evenUpper = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if ((evenUpper && c % 2 == 0) || (oddUpper && c % 2 == 1))
            return static_cast<WCHAR>(c + 1);
        return c;
    }
    // 0x3A2 is an unassigned gap in the Greek capitals.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return static_cast<WCHAR>(c + 0x20);
    if (c == 0x386)
        return 0x3AC;
    // Accented Greek capitals do not share the 0x20 distance of the plain ones, so they get their
    // own offsets; 0x388 becomes 0x3AD here.
    if (c >= 0x388 && c <= 0x38A)
        return static_cast<WCHAR>(c + 0x25);
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return static_cast<WCHAR>(c + 0x3F);
    if (c >= 0x410 && c <= 0x42F)
        return static_cast<WCHAR>(c + 0x20);
    // These Cyrillic capitals precede the main alphabet while their small forms follow it, hence
    // 0x50 instead of 0x20.
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<WCHAR>(c + 0x50);
    if (c >= 0xFF21 && c <= 0xFF3A)
        return static_cast<WCHAR>(c + 0x20);
    return c;
}

std::u16string KorvanToLowerW(const std::u16string& text) {
    std::u16string lower(text);
    for (auto& c : lower)
        c = KorvanToLowerW(c);
    return lower;
}

// Changes the string in place up to its terminator and returns the same pointer, null included.
LPWSTR CharLowerW(LPWSTR text) {
    if (text)
        for (WCHAR* c = text; *c; ++c)
            *c = KorvanToLowerW(*c);
    return text;
}

// The text must be terminated within cch characters; otherwise it is left unchanged and EINVAL is
// returned. The size is capped first because StringCchLengthW refuses anything above
// STRSAFE_MAX_CCH.
int _wcslwr_s(WCHAR* text, size_t cch) {
    size_t length = 0;
    if (!text ||
        FAILED(StringCchLengthW(text, cch > STRSAFE_MAX_CCH ? STRSAFE_MAX_CCH : cch, &length)))
        return EINVAL;
    for (size_t i = 0; i < length; ++i)
        text[i] = KorvanToLowerW(text[i]);
    return 0;
}

// Finds three cut points and copies the four adjacent ranges between them, so the parts joined
// together give the path again. "C:\dir\a.tar.gz" splits into "C:", "\dir\", "a.tar" and ".gz". A
// null path returns before any output is touched.
int _wsplitpath_s(const WCHAR* path, WCHAR* drive, size_t driveCount, WCHAR* dir, size_t dirCount,
                  WCHAR* fname, size_t fnameCount, WCHAR* ext, size_t extCount) {
    if (!path)
        return EINVAL;
    const size_t length = std::char_traits<char16_t>::length(path);
    size_t at = 0;
    size_t driveLength = 0;
    if (length >= 2 && path[1] == u':' &&
        ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')))
        driveLength = at = 2;
    // Starts after the drive, so in "C:file" the directory is empty and the name begins at index
    // 2.
    size_t nameStart = at;
    for (size_t i = at; i < length; ++i)
        if (path[i] == u'\\' || path[i] == u'/')
            nameStart = i + 1;
    size_t extStart = length;
    // Searches backwards for the last dot and stops at the name, so a dot in a directory is not
    // taken for an extension. Without a dot the extension is empty; a name like ".profile" is all
    // extension.
    for (size_t i = length; i > nameStart; --i) {
        if (path[i - 1] == u'.') {
            extStart = i - 1;
            break;
        }
    }
    int result = SplitCopy(drive, driveCount, path, driveLength);
    if (!result)
        result = SplitCopy(dir, dirCount, path + at, nameStart - at);
    if (!result)
        result = SplitCopy(fname, fnameCount, path + nameStart, extStart - nameStart);
    if (!result)
        result = SplitCopy(ext, extCount, path + extStart, length - extStart);
    // One part that does not fit empties every supplied output, including those already copied, so
    // the caller never sees a partial split.
    if (result) {
        for (auto [out, count] : {std::pair<WCHAR*, size_t>{drive, driveCount},
                                  {dir, dirCount},
                                  {fname, fnameCount},
                                  {ext, extCount}})
            if (out && count > 0)
                out[0] = 0;
    }
    return result;
}
