// Bounded UTF-16 (and narrow) text helpers: lengths, copies, printf-style formatting of the few
// patterns the system uses, a _wtol-style parse, lower-casing and path splitting.
//
// The formatting functions take their arguments through a variadic template, so every argument
// keeps its type: a string directive never reads an integer as a pointer, and an integer is
// printed with the width of the value it came from (as C does for "%x" of a LONG).
#pragma once

#include <cstring>
#include <string>
#include <type_traits>

#include "platform/win32/hresult.h"
#include "platform/win32/win_types.h"

inline constexpr size_t STRSAFE_MAX_CCH = 2147483647;
inline constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);
inline constexpr HRESULT STRSAFE_E_INVALID_PARAMETER = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT STRSAFE_E_END_OF_FILE = static_cast<HRESULT>(0x80070026u);

namespace korvan_text {

// One formatting argument with its kind and, for integers, its width in bytes.
struct FormatArg {
    enum class Kind { None, Signed, Unsigned, Wide, Narrow, Pointer };
    Kind kind = Kind::None;
    unsigned size = 0;
    union {
        int64_t i;
        uint64_t u;
        const WCHAR* w;
        const char* n;
        const void* p;
    };

    FormatArg() : i(0) {}
    template <typename T, typename std::enable_if<
                              std::is_integral<T>::value || std::is_enum<T>::value, int>::type = 0>
    FormatArg(T value) : size(sizeof(T)) {
        using U = typename std::conditional<std::is_enum<T>::value, std::underlying_type<T>,
                                            std::common_type<T>>::type::type;
        if (std::is_signed<U>::value) {
            kind = Kind::Signed;
            i = static_cast<int64_t>(static_cast<U>(value));
        } else {
            kind = Kind::Unsigned;
            u = static_cast<uint64_t>(static_cast<U>(value));
        }
    }
    FormatArg(const WCHAR* text) : kind(Kind::Wide), w(text) {}
    FormatArg(WCHAR* text) : kind(Kind::Wide), w(text) {}
    FormatArg(const char* text) : kind(Kind::Narrow), n(text) {}
    FormatArg(char* text) : kind(Kind::Narrow), n(text) {}
    FormatArg(const std::u16string& text) : kind(Kind::Wide), w(text.c_str()) {}
    FormatArg(const std::string& text) : kind(Kind::Narrow), n(text.c_str()) {}
    FormatArg(std::nullptr_t) : kind(Kind::Pointer), p(nullptr) {}
    template <typename T> FormatArg(T* pointer) : kind(Kind::Pointer), p(pointer) {}
};

// The formatting engine behind the templates below. Directives: %d %i %u %x %X %o %c %s %S %p
// and %%, with the flags - 0 + space #, a decimal width and precision, and the length modifiers
// h hh l ll I32 I64 w z j t (accepted; the argument's own type decides). In wide formats %s is a
// wide text and %S/%hs a narrow one (narrow formats the other way round); a NULL text prints
// "(null)". An argument that does not fit its directive, a missing argument or an unknown
// directive gives STRSAFE_E_INVALID_PARAMETER. Output is cut to capacity - 1 characters and always
// terminated; a cut gives STRSAFE_E_INSUFFICIENT_BUFFER. *length receives the characters written.
HRESULT Format(WCHAR* out, size_t capacity, const WCHAR* format, const FormatArg* args,
               size_t count, size_t* length);
HRESULT Format(char* out, size_t capacity, const char* format, const FormatArg* args, size_t count,
               size_t* length);
// The same engine into a growing string (at most STRSAFE_MAX_CCH characters).
HRESULT Format(std::u16string& out, const WCHAR* format, const FormatArg* args, size_t count);
HRESULT Format(std::string& out, const char* format, const FormatArg* args, size_t count);

} // namespace korvan_text

// strsafe-style bounded formatting: dest holds cch characters, terminator included.
template <typename... Args>
HRESULT StringCchPrintfW(WCHAR* dest, size_t cch, const WCHAR* format, const Args&... args) {
    const korvan_text::FormatArg list[] = {korvan_text::FormatArg(args)...,
                                           korvan_text::FormatArg()};
    return korvan_text::Format(dest, cch, format, list, sizeof...(Args), nullptr);
}
template <typename... Args>
HRESULT StringCchPrintfA(char* dest, size_t cch, const char* format, const Args&... args) {
    const korvan_text::FormatArg list[] = {korvan_text::FormatArg(args)...,
                                           korvan_text::FormatArg()};
    return korvan_text::Format(dest, cch, format, list, sizeof...(Args), nullptr);
}
// Formatting into a std::u16string / std::string (the previous content is replaced).
template <typename... Args>
HRESULT KorvanFormatW(std::u16string& out, const WCHAR* format, const Args&... args) {
    const korvan_text::FormatArg list[] = {korvan_text::FormatArg(args)...,
                                           korvan_text::FormatArg()};
    return korvan_text::Format(out, format, list, sizeof...(Args));
}
template <typename... Args>
HRESULT KorvanFormatA(std::string& out, const char* format, const Args&... args) {
    const korvan_text::FormatArg list[] = {korvan_text::FormatArg(args)...,
                                           korvan_text::FormatArg()};
    return korvan_text::Format(out, format, list, sizeof...(Args));
}

// Length of a zero-terminated text (0 for NULL), as lstrlenW.
int lstrlenW(LPCWSTR text);
int lstrlenA(LPCSTR text);
// Ordinal comparisons (lstrcmpiW folds case as CharLowerW does); NULL sorts first.
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
// Copies at most max - 1 characters and a terminator; NULL when dest is NULL or max <= 0.
LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR src, int max);

// *length := characters before the terminator; STRSAFE_E_INVALID_PARAMETER when text is NULL or
// no terminator occurs within max characters.
HRESULT StringCchLengthW(LPCWSTR text, size_t max, size_t* length);
// Copies (appends) src into dest of cch characters; cut and terminated when it does not fit.
HRESULT StringCchCopyW(LPWSTR dest, size_t cch, LPCWSTR src);
HRESULT StringCchCatW(LPWSTR dest, size_t cch, LPCWSTR src);

// _wtol: skips leading white space, takes an optional sign and the decimal digits up to the first
// other character; no digits give 0; a value outside the 32-bit range is clamped to LONG's limits.
LONG _wtol(const WCHAR* text);
int _wtoi(const WCHAR* text);
LONGLONG _wtoi64(const WCHAR* text);

// Lower-casing for ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and full-width Latin (the
// letters a host path or a setting can hold); other characters are kept.
WCHAR KorvanToLowerW(WCHAR c);
std::u16string KorvanToLowerW(const std::u16string& text);
// Lower-cases in place and answers text (NULL stays NULL).
LPWSTR CharLowerW(LPWSTR text);
// Lower-cases text of at most cch characters in place: 0, or EINVAL (22) when text is NULL or has
// no terminator within cch.
int _wcslwr_s(WCHAR* text, size_t cch);

// Splits a path at its last separator ('\\' or '/') and the last dot of the file name: drive
// ("C:" when the path starts with a drive letter), directory (with its trailing separator), file
// name and extension (with its dot). Any output may be NULL (its count is then ignored); an output
// too small for its part gives ERANGE (34) with every output emptied; EINVAL (22) for a NULL path.
int _wsplitpath_s(const WCHAR* path, WCHAR* drive, size_t driveCount, WCHAR* dir, size_t dirCount,
                  WCHAR* fname, size_t fnameCount, WCHAR* ext, size_t extCount);
