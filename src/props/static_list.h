// Objects made of members (enumerations, option groups, profiles) present them as a list:
// positions, a chosen and a default position, and lookups by name.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/win32/windows.h"

class CPSDOM;

// The list interface. Indexes are unsigned: -1 passed as an index is past the end.
//
// Name matching (slots 6 to 9): mode 0 compares an item's type name, mode 1 its display name
// (the description part's GetName); exact, case-sensitive. NULL items are skipped. In mode 1 only
// items with a description part count, and in mode 0 the same holds for SetVisibleByName and
// SetChangeableByName, while FindItem and SelectItemByName match any item by type name. Other
// modes match nothing.
class CPSStaticListBase {
public:
    // The item at index, not owned by the caller; NULL when index is not below GetCount.
    virtual CPSDOM* GetAt(DWORD index) = 0;
    virtual DWORD GetCount() = 0;
    virtual LONG GetDefault() = 0;
    virtual HRESULT SetDefault(DWORD index) = 0;
    virtual LONG GetChoice() = 0;
    virtual HRESULT SetChoice(DWORD index) = 0;
    // NULL name: E_POINTER. Mode 0: every match gets SetVisible(visible), S_OK (also with no
    // match). Mode 1: the first match gets it and its result is returned; no match S_OK. Other
    // modes: S_OK, no change.
    virtual HRESULT SetVisibleByName(const char* name, bool visible, LONG mode) = 0;
    // As SetVisibleByName, with SetChangeable.
    virtual HRESULT SetChangeableByName(const char* name, bool changeable, LONG mode) = 0;
    // The match number n (counted from 0 in list order), or NULL (also for a NULL name or n < 0).
    virtual CPSDOM* FindItem(const char* name, LONG n, LONG mode) = 0;
    // Chooses the item FindItem would return through SetChoice and returns SetChoice's result;
    // E_FAIL when there is none, E_POINTER for a NULL name.
    virtual HRESULT SelectItemByName(const char* name, LONG n, LONG mode) = 0;

protected:
    ~CPSStaticListBase() = default;
};

// The name operations over any list's GetAt/GetCount/SetChoice.
HRESULT PSListSetVisibleByName(CPSStaticListBase& list, const char* name, bool visible, LONG mode);
HRESULT PSListSetChangeableByName(CPSStaticListBase& list, const char* name, bool changeable,
                                  LONG mode);
CPSDOM* PSListFindItem(CPSStaticListBase& list, const char* name, LONG n, LONG mode);
HRESULT PSListSelectItemByName(CPSStaticListBase& list, const char* name, LONG n, LONG mode);

// Implements the name operations of a list interface (CPSStaticListBase or one derived from it)
// over its own GetAt, GetCount and SetChoice.
template <class List> class CPSListByName : public List {
public:
    HRESULT SetVisibleByName(const char* name, bool visible, LONG mode) override {
        return PSListSetVisibleByName(*this, name, visible, mode);
    }
    HRESULT SetChangeableByName(const char* name, bool changeable, LONG mode) override {
        return PSListSetChangeableByName(*this, name, changeable, mode);
    }
    CPSDOM* FindItem(const char* name, LONG n, LONG mode) override {
        return PSListFindItem(*this, name, n, mode);
    }
    HRESULT SelectItemByName(const char* name, LONG n, LONG mode) override {
        return PSListSelectItemByName(*this, name, n, mode);
    }

protected:
    ~CPSListByName() = default;
};

// The list over an object's own members: non-owning pointers, filled once by the concrete
// class's constructor through FillList. Because it points into its owner, neither it nor its
// owner can be copied by the compiler's default.
//
// The concrete class implements SetDefault (and usually GetDefault, GetChoice and SetChoice) over
// its own persisted positions; the bodies here return 0, 0 and E_NOTIMPL.
class CPSStaticListBaseImpl : public CPSListByName<CPSStaticListBase> {
public:
    CPSStaticListBaseImpl() = default;
    CPSStaticListBaseImpl(const CPSStaticListBaseImpl&) = delete;
    CPSStaticListBaseImpl& operator=(const CPSStaticListBaseImpl&) = delete;

    CPSDOM* GetAt(DWORD index) override;
    DWORD GetCount() override { return static_cast<DWORD>(m_vList.size()); }
    LONG GetDefault() override { return 0; }
    LONG GetChoice() override { return 0; }
    HRESULT SetChoice(DWORD) override { return E_NOTIMPL; }

    // Appends a pointer to each member object in the class's own member order and sets the
    // chosen and default positions to 0. Called once, by the constructor.
    virtual void FillList() = 0;

protected:
    ~CPSStaticListBaseImpl() = default;

    // For FillList: appends the members in order.
    void AppendItems(std::initializer_list<CPSDOM*> items) { m_vList.insert(m_vList.end(), items); }

    std::vector<CPSDOM*> m_vList;
};
