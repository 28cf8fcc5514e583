/*
 * Converts text between UTF-16 and either UTF-8 or Windows-1252. Both directions check their
 * arguments first, then decode the input one character at a time and push the resulting units into
 * a Sink, which stores what fits and counts everything. Finish turns that count into the return
 * value, so measuring and converting run the same loop and agree on the size. Failures come back
 * as 0 with the reason left in SetLastError. The Korvan helpers size a string for the worst case,
 * convert once and trim it to the units written.
 */
#include "platform/win32/code_pages.h"

#include <cstring>
#include <string>

#include "platform/win32/process_info.h"
#include "platform/win32/win_errors.h"

namespace {

// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves undefined map to the C1
// control with the same number, as Windows maps them.
constexpr char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char16_t kReplacement = 0xFFFD;

enum class Page { Utf8, Ansi, Unsupported };

// The OEM page shares the 1252 table here; pages such as CP_MACCP end up unsupported, which both
// converters refuse as an invalid parameter.
Page Classify(UINT codePage) {
    switch (codePage) {
    case CP_UTF8:
        return Page::Utf8;
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
    case CP_WINDOWS_1252:
        return Page::Ansi;
    default:
        return Page::Unsupported;
    }
}

// Collects output units, counting all of them and storing those that fit.
template <typename Unit> struct Sink {
    Unit* out;
    int capacity; // 0: only count
    int64_t count = 0;
    bool overflow = false;

    // Counting goes on after the buffer is full: with capacity 2 and three units, two are stored,
    // overflow is set and count is 3. At capacity 0 the pointer is never touched, so it may be
    // null.
    void Put(Unit unit) {
        if (capacity > 0) {
            if (count < capacity)
                out[count] = unit;
            else
                overflow = true;
        }
        ++count;
    }
};

int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

// The 64-bit count lets a measured size beyond int be caught here instead of wrapping.
template <typename Unit> int Finish(const Sink<Unit>& sink) {
    if (sink.overflow)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (sink.count > 0x7FFFFFFF)
        return Fail(ERROR_ARITHMETIC_OVERFLOW);
    return static_cast<int>(sink.count);
}

// Gives the byte for a UTF-16 unit, or -1 if the page has none. U+20AC is entry 0 of the table and
// gives 0x80; U+0080 is absent from it and gives -1.
int Encode1252(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (k1252High[i] == c)
            return 0x80 + i;
    return -1;
}

// Takes a code point that is no surrogate and at most U+10FFFF. U+20AC yields E2 82 AC: the top
// four bits, then two groups of six.
void PutUtf8(Sink<char>& sink, uint32_t cp) {
    if (cp < 0x80) {
        sink.Put(static_cast<char>(cp));
    } else if (cp < 0x800) {
        sink.Put(static_cast<char>(0xC0 | (cp >> 6)));
        sink.Put(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        sink.Put(static_cast<char>(0xE0 | (cp >> 12)));
        sink.Put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        sink.Put(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        sink.Put(static_cast<char>(0xF0 | (cp >> 18)));
        sink.Put(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        sink.Put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        sink.Put(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// U+1F600 becomes 0xF600 after the subtraction, so the halves are D800 + 3D = D83D and DC00 + 200
// = DE00.
void PutUtf16(Sink<char16_t>& sink, uint32_t cp) {
    if (cp < 0x10000) {
        sink.Put(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        sink.Put(static_cast<char16_t>(0xD800 | (cp >> 10)));
        sink.Put(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    }
}

// The allowed range of the second byte of a UTF-8 sequence, by lead byte, or false when the
// lead byte starts no valid sequence; *trail is the number of continuation bytes.
bool Utf8Lead(uint8_t lead, int* trail, uint8_t* low, uint8_t* high) {
    *low = 0x80;
    *high = 0xBF;
    // C0 and C1 could only start overlong forms of ASCII, and 80..BF are continuation bytes, so
    // neither opens a sequence.
    if (lead >= 0xC2 && lead <= 0xDF) {
        *trail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        *trail = 2;
        // Lower second bytes would encode values below 0x800, which have a shorter form; F0 has
        // the same kind of limit for values below 0x10000.
        if (lead == 0xE0)
            *low = 0xA0;
        if (lead == 0xED)
            *high = 0x9F; // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        *trail = 3;
        if (lead == 0xF0)
            *low = 0x90;
        if (lead == 0xF4)
            *high = 0x8F; // nothing above U+10FFFF
    } else {
        return false;
    }
    return true;
}

} // namespace

UINT GetACP() {
    return CP_WINDOWS_1252;
}

UINT GetOEMCP() {
    return CP_WINDOWS_1252;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR narrow,
                        int narrowSize, LPCSTR defaultChar, LPBOOL usedDefault) {
    const Page page = Classify(codePage);
    // Equal pointers are refused because output could overwrite input not yet read.
    if (page == Page::Unsupported || !wide || wideCount == 0 || wideCount < -1 || narrowSize < 0 ||
        (narrowSize > 0 && !narrow) ||
        (narrowSize > 0 && static_cast<const void*>(wide) == static_cast<const void*>(narrow)))
        return Fail(ERROR_INVALID_PARAMETER);
    if (page == Page::Utf8) {
        if (defaultChar || usedDefault)
            return Fail(ERROR_INVALID_PARAMETER);
        if ((flags & ~WC_ERR_INVALID_CHARS) != 0)
            return Fail(ERROR_INVALID_FLAGS);
    } else if ((flags & ~(WC_NO_BEST_FIT_CHARS | WC_COMPOSITECHECK | WC_ERR_INVALID_CHARS)) != 0) {
        return Fail(ERROR_INVALID_FLAGS);
    }

    // With -1 the terminator is converted and counted like any other unit; with an explicit count
    // no terminator is added.
    const size_t length = wideCount == -1 ? std::char_traits<char16_t>::length(wide) + 1
                                          : static_cast<size_t>(wideCount);
    Sink<char> sink{narrow, narrowSize};
    const char fallback = defaultChar ? defaultChar[0] : '?';
    bool defaulted = false;
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = wide[i];
        uint32_t cp = c;
        bool valid = true;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate in the last position has no partner and counts as unpaired,
            // whatever the memory beyond the count holds.
            if (i + 1 < length && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                cp = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
                ++i;
            } else {
                valid = false;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            valid = false;
        }
        // Only the UTF-8 path acts on WC_ERR_INVALID_CHARS; under 1252 the flag is accepted and a
        // lone surrogate becomes the default character.
        if (page == Page::Utf8) {
            if (!valid && (flags & WC_ERR_INVALID_CHARS))
                return Fail(ERROR_NO_UNICODE_TRANSLATION);
            PutUtf8(sink, valid ? cp : kReplacement);
        } else {
            // A pair is one character and gets one default character.
            const int byte = (valid && cp < 0x10000) ? Encode1252(static_cast<char16_t>(cp)) : -1;
            if (byte < 0) {
                defaulted = true;
                sink.Put(fallback);
            } else {
                sink.Put(static_cast<char>(byte));
            }
        }
    }
    // Written before Finish, so the caller gets it even when the buffer proves too small.
    if (usedDefault)
        *usedDefault = defaulted ? TRUE : FALSE;
    return Finish(sink);
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR narrow, int narrowCount, LPWSTR wide,
                        int wideSize) {
    const Page page = Classify(codePage);
    if (page == Page::Unsupported || !narrow || narrowCount == 0 || narrowCount < -1 ||
        wideSize < 0 || (wideSize > 0 && !wide) ||
        (wideSize > 0 && static_cast<const void*>(wide) == static_cast<const void*>(narrow)))
        return Fail(ERROR_INVALID_PARAMETER);
    if (page == Page::Utf8 ? (flags & ~MB_ERR_INVALID_CHARS) != 0
                           : (flags & ~(MB_ERR_INVALID_CHARS | MB_PRECOMPOSED)) != 0)
        return Fail(ERROR_INVALID_FLAGS);

    const size_t length =
        narrowCount == -1 ? std::strlen(narrow) + 1 : static_cast<size_t>(narrowCount);
    const auto* bytes = reinterpret_cast<const uint8_t*>(narrow);
    Sink<char16_t> sink{wide, wideSize};
    if (page == Page::Ansi) {
        for (size_t i = 0; i < length; ++i) {
            const uint8_t b = bytes[i];
            sink.Put(b >= 0x80 && b <= 0x9F ? k1252High[b - 0x80] : static_cast<char16_t>(b));
        }
        return Finish(sink);
    }

    size_t i = 0;
    while (i < length) {
        const uint8_t lead = bytes[i];
        if (lead < 0x80) {
            sink.Put(lead);
            ++i;
            continue;
        }
        int trail = 0;
        uint8_t low = 0, high = 0;
        // At least the lead byte is used up, so malformed input still moves the loop forward.
        size_t consumed = 1;
        bool complete = false;
        uint32_t cp = 0;
        if (Utf8Lead(lead, &trail, &low, &high)) {
            // Strips the length marker from the lead: the mask is 1F, 0F or 07 for one, two or
            // three continuation bytes.
            cp = lead & (0x3F >> trail);
            complete = true;
            for (int k = 0; k < trail; ++k) {
                const size_t at = i + 1 + k;
                const uint8_t lo = k == 0 ? low : 0x80;
                const uint8_t hi = k == 0 ? high : 0xBF;
                // Input that ends inside a sequence is malformed too. In E2 82 41 the third byte
                // fails, so two bytes make one U+FFFD and 41 is read next as a letter.
                if (at >= length || bytes[at] < lo || bytes[at] > hi) {
                    complete = false;
                    break;
                }
                cp = (cp << 6) | (bytes[at] & 0x3F);
                ++consumed;
            }
        }
        if (!complete) {
            // One replacement for the longest valid start of a sequence, then go on at the
            // first byte that does not belong to it.
            if (flags & MB_ERR_INVALID_CHARS)
                return Fail(ERROR_NO_UNICODE_TRANSLATION);
            sink.Put(kReplacement);
        } else {
            PutUtf16(sink, cp);
        }
        i += consumed;
    }
    return Finish(sink);
}

namespace {

// At three bytes per unit the largest text needs 0x5FFFFFFD bytes, below the int limit of
// 0x7FFFFFFF.
constexpr size_t kMaxWholeText = 0x1FFFFFFF; // keeps every output size inside an int

} // namespace

std::u16string KorvanToWide(UINT codePage, const char* text, size_t length) {
    std::u16string wide;
    if (!text || length == 0 || length > kMaxWholeText)
        return wide;
    // Every narrow byte gives at most one UTF-16 unit.
    wide.resize(length);
    const int n = MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), &wide[0],
                                      static_cast<int>(wide.size()));
    // The count was explicit, so no terminator is included; a failed conversion answers 0 and
    // leaves an empty string.
    wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return wide;
}

std::u16string KorvanToWide(UINT codePage, const std::string& text) {
    return KorvanToWide(codePage, text.data(), text.size());
}

std::string KorvanToNarrow(UINT codePage, const char16_t* text, size_t length) {
    std::string narrow;
    if (!text || length == 0 || length > kMaxWholeText)
        return narrow;
    // UTF-8 needs at most three bytes per unit (a pair takes four for two), the ANSI page one.
    narrow.resize(Classify(codePage) == Page::Utf8 ? length * 3 : length);
    // The default-character arguments stay null because the UTF-8 path refuses them otherwise.
    const int n = WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), &narrow[0],
                                      static_cast<int>(narrow.size()), nullptr, nullptr);
    narrow.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return narrow;
}

std::string KorvanToNarrow(UINT codePage, const std::u16string& text) {
    return KorvanToNarrow(codePage, text.data(), text.size());
}
