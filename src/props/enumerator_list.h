// The list of an enumeration: its members are PROP_ENUM_ENTRY objects, also addressed by value.
#pragma once

#include "props/static_list.h"

class PROP_ENUM_ENTRY;

// Value operations over the list's entries (an entry's value is its lValue). Items that are not
// entries never match. Equal values are allowed: the first entry in list order wins.
class CPSStaticEnumertorList : public CPSStaticListBaseImpl {
public:
    // The value of the entry at the chosen position (S_OK), else of the entry at the default
    // position (S_FALSE), else 0x80000001 (E_FAIL). result may be NULL.
    virtual LONG GetSelectedValue(HRESULT* result);
    // Chooses the first entry with that value through SetChoice: S_OK whatever SetChoice
    // returned; E_FAIL and no change when no entry carries it.
    virtual HRESULT SelectByValue(LONG value);
    // SetVisible(visible) on the first entry with that value: S_OK; E_FAIL when there is none.
    virtual HRESULT SetEntryVisible(LONG value, bool visible);
    // The first entry with that value, or NULL. Not owned by the caller.
    virtual CPSDOM* FindByValue(LONG value);

protected:
    ~CPSStaticEnumertorList() = default;

private:
    PROP_ENUM_ENTRY* EntryAt(LONG position);
    LONG FindPosition(LONG value);
};
