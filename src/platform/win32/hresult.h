// HRESULT: success and failure tests, composition, and the COM, storage and moniker codes
// with their Windows values (callers and peers compare against the numbers).
#pragma once

#include "platform/win32/win_errors.h"
#include "platform/win32/win_types.h"

// The top bit of an HRESULT is its severity, so the sign alone decides. S_FALSE (1) passes too:
// success does not mean S_OK.
inline constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
inline constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}
// Reads bit 31 directly; it gives the same answer as FAILED.
inline constexpr bool IS_ERROR(HRESULT hr) {
    return (static_cast<uint32_t>(hr) >> 31) == 1;
}
// The low 16 bits: 0x80070057 gives 0x57, which is 87.
inline constexpr DWORD HRESULT_CODE(HRESULT hr) {
    return static_cast<DWORD>(hr) & 0xFFFFu;
}
// Bits 16 to 28; the mask drops the severity bit and the two below it, so 0x80070057 gives 0x8007
// & 0x1FFF = 7.
inline constexpr DWORD HRESULT_FACILITY(HRESULT hr) {
    return (static_cast<DWORD>(hr) >> 16) & 0x1FFFu;
}

inline constexpr DWORD SEVERITY_SUCCESS = 0;
inline constexpr DWORD SEVERITY_ERROR = 1;
// The facility shows in the upper half of the codes below: 0x8003 is storage, 0x8004 is ITF,
// 0x8007 is Win32.
inline constexpr DWORD FACILITY_NULL = 0;
inline constexpr DWORD FACILITY_RPC = 1;
inline constexpr DWORD FACILITY_STORAGE = 3;
inline constexpr DWORD FACILITY_ITF = 4;
inline constexpr DWORD FACILITY_WIN32 = 7;

// The parts are not masked: a code above 0xFFFF would spill into the facility bits. For example
// (1, 4, 0x0110) gives 0x80040110, which is CLASS_E_NOAGGREGATION.
inline constexpr HRESULT MAKE_HRESULT(DWORD severity, DWORD facility, DWORD code) {
    return static_cast<HRESULT>((severity << 31) | (facility << 16) | code);
}
inline constexpr HRESULT MAKE_SCODE(DWORD severity, DWORD facility, DWORD code) {
    return MAKE_HRESULT(severity, facility, code);
}

// A Win32 error code as an HRESULT: 0 stays S_OK, a value that already is an HRESULT (zero or
// negative when read as one) is kept, anything else becomes FACILITY_WIN32 with the low 16 bits.
inline constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
    // The signed comparison is what recognises a finished HRESULT, so applying the function twice
    // changes nothing: 5 becomes 0x80070005, and 0x80070005 comes back as it is. Higher bits of a
    // positive value are lost: 0x12345 becomes 0x80072345.
    return static_cast<HRESULT>(error) <= 0
               ? static_cast<HRESULT>(error)
               : static_cast<HRESULT>((error & 0x0000FFFFu) | (FACILITY_WIN32 << 16) | 0x80000000u);
}

// The values are written as unsigned literals because those from 0x80000000 up do not fit a signed
// 32-bit number; the cast keeps the bits and makes them negative.
inline constexpr HRESULT S_OK = static_cast<HRESULT>(0x00000000u);
// A success code that carries a "no" answer, as from IsEqual and IsDirty of the item moniker; such
// results must be compared with S_OK, not tested with SUCCEEDED.
inline constexpr HRESULT S_FALSE = static_cast<HRESULT>(0x00000001u);
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000Au);
inline constexpr HRESULT E_BOUNDS = static_cast<HRESULT>(0x8000000Bu);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
// This code and the next four equal HRESULT_FROM_WIN32 of 5, 6, 14, 87 and 122.
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_NOT_SUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT REGDB_E_READREGDB = static_cast<HRESULT>(0x80040150u);
inline constexpr HRESULT REGDB_E_WRITEREGDB = static_cast<HRESULT>(0x80040151u);
inline constexpr HRESULT REGDB_E_KEYMISSING = static_cast<HRESULT>(0x80040152u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT REGDB_E_IIDNOTREG = static_cast<HRESULT>(0x80040155u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
inline constexpr HRESULT CO_E_ALREADYINITIALIZED = static_cast<HRESULT>(0x800401F1u);
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
inline constexpr HRESULT CO_E_IIDSTRING = static_cast<HRESULT>(0x800401F4u);
inline constexpr HRESULT CO_E_APPNOTFOUND = static_cast<HRESULT>(0x800401F5u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
inline constexpr HRESULT CO_E_OBJNOTREG = static_cast<HRESULT>(0x800401FBu);
// Facility 1 (RPC), unlike the CO_E codes above, which use facility 4.
inline constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
// The MK_S codes have the severity bit clear, so SUCCEEDED accepts them although they are not
// S_OK.
inline constexpr HRESULT MK_S_REDUCED_TO_SELF = static_cast<HRESULT>(0x000401E2u);
inline constexpr HRESULT MK_S_ME = static_cast<HRESULT>(0x000401E4u);
inline constexpr HRESULT MK_S_HIM = static_cast<HRESULT>(0x000401E5u);
inline constexpr HRESULT MK_S_US = static_cast<HRESULT>(0x000401E6u);
inline constexpr HRESULT MK_E_NOPREFIX = static_cast<HRESULT>(0x800401EEu);
// Compare moniker codes as whole values. MK_E_SYNTAX (0x800401E4) and MK_S_ME (0x000401E4) have
// the same HRESULT_CODE and facility and differ only in severity; MK_E_NOOBJECT and MK_S_HIM are
// such a pair as well.
inline constexpr HRESULT MK_E_UNAVAILABLE = static_cast<HRESULT>(0x800401E3u);
inline constexpr HRESULT MK_E_SYNTAX = static_cast<HRESULT>(0x800401E4u);
inline constexpr HRESULT MK_E_NOOBJECT = static_cast<HRESULT>(0x800401E5u);
inline constexpr HRESULT MK_E_NOTBINDABLE = static_cast<HRESULT>(0x800401E8u);
// A success code, although it stands among failures.
inline constexpr HRESULT MK_S_MONIKERALREADYREGISTERED = static_cast<HRESULT>(0x000401E7u);
// Facility 3. Low codes often match Win32 numbers, but the values are not interchangeable:
// STG_E_ACCESSDENIED is 0x80030005 and E_ACCESSDENIED is 0x80070005.
inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
inline constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
inline constexpr HRESULT STG_E_PATHNOTFOUND = static_cast<HRESULT>(0x80030003u);
inline constexpr HRESULT STG_E_TOOMANYOPENFILES = static_cast<HRESULT>(0x80030004u);
inline constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
inline constexpr HRESULT STG_E_INVALIDHANDLE = static_cast<HRESULT>(0x80030006u);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = static_cast<HRESULT>(0x80030008u);
inline constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
inline constexpr HRESULT STG_E_NOMOREFILES = static_cast<HRESULT>(0x80030012u);
inline constexpr HRESULT STG_E_SEEKERROR = static_cast<HRESULT>(0x80030019u);
inline constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001Du);
inline constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
inline constexpr HRESULT STG_E_SHAREVIOLATION = static_cast<HRESULT>(0x80030020u);
inline constexpr HRESULT STG_E_LOCKVIOLATION = static_cast<HRESULT>(0x80030021u);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = static_cast<HRESULT>(0x80030057u);
// KorvanMemoryStream answers this when a size passes its limit or memory cannot be had.
inline constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);
inline constexpr HRESULT STG_E_INVALIDFLAG = static_cast<HRESULT>(0x800300FFu);
inline constexpr HRESULT STG_E_REVERTED = static_cast<HRESULT>(0x80030102u);
inline constexpr HRESULT STG_E_CANTSAVE = static_cast<HRESULT>(0x80030103u);
// Comparison results, not errors: SUCCEEDED is true for all four. VARCMP_LT has the value of S_OK
// and VARCMP_EQ that of S_FALSE, so a test against S_OK would mean "less than".
inline constexpr HRESULT VARCMP_LT = static_cast<HRESULT>(0x00000000u);
inline constexpr HRESULT VARCMP_EQ = static_cast<HRESULT>(0x00000001u);
inline constexpr HRESULT VARCMP_GT = static_cast<HRESULT>(0x00000002u);
inline constexpr HRESULT VARCMP_NULL = static_cast<HRESULT>(0x00000003u);
