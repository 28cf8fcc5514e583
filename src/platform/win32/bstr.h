// oleaut32 BSTR: length-prefixed, zero-terminated UTF-16 strings, and their comparison.
//
// A BSTR points at the first character; the 32-bit byte length sits just before it and a zero
// character follows the text. NULL is a valid BSTR and means the empty string.
#pragma once

#include "platform/win32/hresult.h"
#include "platform/win32/win_types.h"

typedef OLECHAR* BSTR;
typedef BSTR* LPBSTR;

// Copies a zero-terminated text; NULL in gives NULL out. NULL when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// Allocates len characters, copied from text when it is not NULL (left zeroed otherwise; the
// text may hold zero characters). NULL when memory runs out or len is too large.
BSTR SysAllocStringLen(const OLECHAR* text, UINT len);
// Allocates len bytes, copied from bytes when not NULL; the result holds len / 2 characters.
BSTR SysAllocStringByteLen(LPCSTR bytes, UINT len);
// Replaces *target by a copy of text; FALSE (target unchanged) when memory runs out.
INT SysReAllocString(BSTR* target, const OLECHAR* text);
// Replaces *target by len characters of text; FALSE (target unchanged) on failure.
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT len);
// The length in characters (0 for NULL).
UINT SysStringLen(BSTR text);
// The length in bytes (0 for NULL).
UINT SysStringByteLen(BSTR text);
// Frees a BSTR; NULL is ignored.
void SysFreeString(BSTR text);

inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_INVARIANT = 0x007F;
inline constexpr LCID LOCALE_NEUTRAL = 0x0000;
inline constexpr ULONG NORM_IGNORECASE = 0x00000001;

// Compares two BSTRs over their full lengths, code unit by code unit (NORM_IGNORECASE folds
// case first). NULL and empty compare equal. Answers VARCMP_LT, VARCMP_EQ or VARCMP_GT.
HRESULT VarBstrCmp(BSTR left, BSTR right, LCID lcid, ULONG flags);
