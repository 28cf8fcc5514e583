/*
 * Maps between entry values and list positions for an enumeration whose items live in the base
 * list. FindPosition scans for a value, EntryAt goes from a position to its entry, and the public
 * methods combine these with the base's choice and default positions.
 */
#include "props/enumerator_list.h"

#include "props/value_properties.h"

namespace {

// Equals -2147483647. An entry could carry this number too, so only the HRESULT tells whether a
// value was found.
constexpr LONG kNoValue = static_cast<LONG>(0x80000001u);

} // namespace

PROP_ENUM_ENTRY* CPSStaticEnumertorList::EntryAt(LONG position) {
    // Positions are compared as unsigned numbers, so a negative one names no entry.
    return dynamic_cast<PROP_ENUM_ENTRY*>(GetAt(static_cast<DWORD>(position)));
}

LONG CPSStaticEnumertorList::FindPosition(LONG value) {
    const DWORD count = GetCount();
    for (DWORD i = 0; i < count; ++i) {
        const PROP_ENUM_ENTRY* entry = dynamic_cast<PROP_ENUM_ENTRY*>(GetAt(i));
        if (entry && entry->lValue == value)
            return static_cast<LONG>(i);
    }
    return -1;
}

LONG CPSStaticEnumertorList::GetSelectedValue(HRESULT* result) {
    HRESULT hr = S_OK;
    LONG value = kNoValue;
    // An item at the chosen position that is not an entry casts to NULL, so the default is tried
    // next.
    if (const PROP_ENUM_ENTRY* chosen = EntryAt(GetChoice())) {
        value = chosen->lValue;
    } else if (const PROP_ENUM_ENTRY* fallback = EntryAt(GetDefault())) {
        value = fallback->lValue;
        hr = S_FALSE;
    } else {
        hr = E_FAIL;
    }
    if (result)
        *result = hr;
    return value;
}

HRESULT CPSStaticEnumertorList::SelectByValue(LONG value) {
    const LONG position = FindPosition(value);
    if (position < 0)
        return E_FAIL;
    SetChoice(static_cast<DWORD>(position));
    return S_OK;
}

HRESULT CPSStaticEnumertorList::SetEntryVisible(LONG value, bool visible) {
    const LONG position = FindPosition(value);
    if (position < 0)
        return E_FAIL;
    // Used without a NULL test because FindPosition returns only positions whose item passed the
    // cast to PROP_ENUM_ENTRY.
    EntryAt(position)->SetVisible(visible);
    return S_OK;
}

CPSDOM* CPSStaticEnumertorList::FindByValue(LONG value) {
    const LONG position = FindPosition(value);
    return position < 0 ? nullptr : GetAt(static_cast<DWORD>(position));
}
