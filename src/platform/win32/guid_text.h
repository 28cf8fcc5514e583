// ole32 GUID text: the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
#pragma once

#include "platform/win32/guid.h"
#include "platform/win32/hresult.h"

// Length of the registry form without its terminator.
inline constexpr int KORVAN_GUID_STRING_LENGTH = 38;

// *text := the registry form in CoTaskMem memory (the caller frees it with CoTaskMemFree).
// E_INVALIDARG for a NULL text pointer, E_OUTOFMEMORY when memory runs out (*text NULL).
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
// Writes the registry form and its terminator into text; answers the characters written,
// terminator included (39), or 0 when capacity is below 39.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity);
// Parses exactly the braced registry form (hex digits of either case). A NULL text gives
// CLSID_NULL and S_OK as on Windows; anything else malformed gives CO_E_CLASSSTRING and leaves
// *clsid as CLSID_NULL. E_INVALIDARG when clsid is NULL.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
// As CLSIDFromString; a malformed text gives E_INVALIDARG.
HRESULT IIDFromString(LPCOLESTR text, LPIID iid);
