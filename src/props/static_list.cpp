/*
 * Searches a list by type name or display name, then changes the flags of the matches, returns one
 * match or chooses it. Both search loops share one match test and reach the items through the
 * list's virtual GetAt and GetCount, so they do not depend on how a list stores its items.
 */
#include "props/static_list.h"

#include "props/dom.h"
#include "props/property_info.h"

namespace {

// Whether item matches name under mode; requireInfo: an item without description part cannot
// match by type name either.
bool Matches(CPSDOM* item, const char* name, LONG mode, bool requireInfo) {
    if (!item)
        return false;
    if (mode == 0) {
        // SetByName dereferences the description part of each match, so an item without one must
        // be rejected here.
        if (requireInfo && !item->GetCommonInfo())
            return false;
        return item->GetTypeName() == name;
    }
    if (mode == 1) {
        const CPSCommonPropertyInfo* info = item->GetCommonInfo();
        return info && info->GetName() == name;
    }
    return false;
}

template <class Apply>
HRESULT SetByName(CPSStaticListBase& list, const char* name, LONG mode, Apply apply) {
    if (!name)
        return E_POINTER;
    if (mode != 0 && mode != 1)
        return S_OK;
    const DWORD count = list.GetCount();
    for (DWORD i = 0; i < count; ++i) {
        CPSDOM* item = list.GetAt(i);
        if (!Matches(item, name, mode, true))
            continue;
        const HRESULT hr = apply(*item->GetCommonInfo());
        // Mode 0 goes on to the remaining items and drops each setter's result, ending in S_OK.
        if (mode == 1)
            return hr;
    }
    return S_OK;
}

// The position of match number n, or -1.
LONG FindPosition(CPSStaticListBase& list, const char* name, LONG n, LONG mode) {
    if (!name || n < 0)
        return -1;
    LONG seen = 0;
    const DWORD count = list.GetCount();
    for (DWORD i = 0; i < count; ++i) {
        // The count rises only on a match and is compared before rising: with matches at positions
        // 2 and 5, n = 1 passes over 2 (0 is not 1) and returns 5.
        if (Matches(list.GetAt(i), name, mode, false) && seen++ == n)
            return static_cast<LONG>(i);
    }
    return -1;
}

} // namespace

HRESULT PSListSetVisibleByName(CPSStaticListBase& list, const char* name, bool visible, LONG mode) {
    return SetByName(list, name, mode,
                     [visible](CPSCommonPropertyInfo& info) { return info.SetVisible(visible); });
}

HRESULT PSListSetChangeableByName(CPSStaticListBase& list, const char* name, bool changeable,
                                  LONG mode) {
    return SetByName(list, name, mode, [changeable](CPSCommonPropertyInfo& info) {
        return info.SetChangeable(changeable);
    });
}

CPSDOM* PSListFindItem(CPSStaticListBase& list, const char* name, LONG n, LONG mode) {
    const LONG position = FindPosition(list, name, n, mode);
    return position < 0 ? nullptr : list.GetAt(static_cast<DWORD>(position));
}

HRESULT PSListSelectItemByName(CPSStaticListBase& list, const char* name, LONG n, LONG mode) {
    // Tested here because FindPosition reports a null name as -1, which would come out as E_FAIL.
    if (!name)
        return E_POINTER;
    const LONG position = FindPosition(list, name, n, mode);
    return position < 0 ? E_FAIL : list.SetChoice(static_cast<DWORD>(position));
}

CPSDOM* CPSStaticListBaseImpl::GetAt(DWORD index) {
    return index < m_vList.size() ? m_vList[index] : nullptr;
}
