// An owning list of persistable objects of any registered classes.
//
// In a document a list is one element with the attributes m_lChoice, m_lDefChoice and
// m_vsItemsName (each item's element name followed by ";A_Z") and one child element per item, in
// position order, named "v" + the position in four digits + the item's type name
// ("v0000PROP_BOOL"). Reading creates each listed item by its type name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "props/dom.h"
#include "props/static_list.h"
#include "props/string_list.h"

// The list interface with ownership operations.
class CPSPropertiesVector : public CPSStaticListBase {
public:
    // Appends object; on S_OK the list owns it. On every failure the caller keeps it:
    // E_POINTER (NULL), E_INVALIDARG (already held, the list itself, or a list that holds this
    // one), E_FAIL (its element name is taken), STRSAFE_E_INSUFFICIENT_BUFFER (element name over
    // 79 characters), E_OUTOFMEMORY.
    virtual HRESULT AddItem(CPSDOM* object) = 0;
    // Destroys every item; the positions keep their numbers. S_OK.
    virtual HRESULT Clear() = 0;
    // Destroys the item at index; the items behind it move forward and are renamed.
    // E_INVALIDARG for an index past the end, E_FAIL when its name is missing from the name list.
    virtual HRESULT RemoveAt(DWORD index) = 0;

protected:
    ~CPSPropertiesVector() = default;
};

// One item: its object (owned) and its element name.
struct CPSPropertiesVectorItem {
    std::unique_ptr<CPSDOM> pObject;
    std::string sItemName;
};

// The list. Positions: the setters and GetAt compare an index with the count as unsigned
// numbers, the getters compare as signed numbers. The field table is the instance's own: it holds
// m_lChoice, m_lDefChoice, m_vsItemsName and the pseudo-key "st" (which writes nothing and, when
// read, registers one accessor per listed name), then one accessor per item name. The class is
// registered under "CPSPropertiesVectorImpl" when the first list is constructed.
class CPSPropertiesVectorImpl : public CPSDOM, public CPSListByName<CPSPropertiesVector> {
public:
    static constexpr char kTypeName[] = "CPSPropertiesVectorImpl";

    CPSPropertiesVectorImpl();
    ~CPSPropertiesVectorImpl() override;
    CPSPropertiesVectorImpl(const CPSPropertiesVectorImpl&) = delete;
    CPSPropertiesVectorImpl& operator=(const CPSPropertiesVectorImpl&) = delete;

    // Registers the class once per process (thread-safe).
    static void EnsureRegistered();

    std::string GetTypeName() const override { return kTypeName; }
    PSPropertyMap* GetReadProperties() override { return &m_properties; }
    // Renames the items first (its result is not passed on).
    PSPropertyMap* GetWriteProperties() override;
    CPSPropertiesVector* GetPropertiesVector() override { return this; }

    // The item's object (still owned by the list), or NULL past the end.
    CPSDOM* GetAt(DWORD index) override;
    DWORD GetCount() override { return static_cast<DWORD>(m_vItems.size()); }
    // m_lDefChoice when below the count; otherwise it becomes -1 and -1 is returned.
    LONG GetDefault() override;
    // Below the count: stored, S_OK; otherwise m_lDefChoice becomes -1, E_FAIL.
    HRESULT SetDefault(DWORD index) override;
    // -1 for an empty list or when m_lChoice is not below the count (which keeps its number).
    LONG GetChoice() override;
    // Below the count: stored, S_OK; otherwise E_INVALIDARG, unchanged.
    HRESULT SetChoice(DWORD index) override;
    HRESULT AddItem(CPSDOM* object) override;
    HRESULT Clear() override;
    HRESULT RemoveAt(DWORD index) override;

    // The element name of the item at index, or the empty text past the end.
    const std::string& GetItemName(DWORD index) const;

    LONG m_lChoice = -1;
    LONG m_lDefChoice = -1;
    CPSVectorOfStrings m_vsItemsName;

private:
    friend class CPSPropertyImplVector;

    // Gives every item the name of its position ("v%04d" + its type name) unless it has it
    // already, in the item, the name list and the table; then limits both positions to the count.
    // E_FAIL when an item's old name is missing from the name list (the items before it are
    // renamed), or the formatting failure of an over-long name.
    HRESULT RenameItems();
    // Removes the pseudo-key "st" from the table, once.
    void DropListMarker();
    // Once: stores an item accessor under each listed name that is not a key yet.
    void RegisterItemAccessors();
    // Formats the element name of position into m_szItemName.
    HRESULT FormatItemName(size_t position, const std::string& typeName);
    // The object of the first item called name, or NULL.
    CPSDOM* FindByItemName(const std::string& name);
    // Whether this list is object, or is held at any depth by the lists and containers of object.
    bool IsReachableFrom(CPSDOM* object);

    char m_szItemName[80] = {};
    std::vector<CPSPropertiesVectorItem> m_vItems;
    bool m_bHasListMarker = true;
    bool m_bItemsRegistered = false;
    const std::string m_sListMarker = "st";
    PSPropertyMap m_properties;
};

// The accessor of the pseudo-key "st" and of every item key of the list that owns the table.
class CPSPropertyImplVector : public CPSBaseProperty {
public:
    // "st": nothing, S_OK. An item key: that item as a child element, S_OK; S_FALSE when no item
    // has that name (or the name is not its position's name).
    HRESULT Write(CPSDOM* owner, const std::string& key, CPSDOMWriter* writer) override;
    // "st": registers the item accessors, S_OK. An item key: creates an object of the type named
    // from the key's sixth character on, reads it from the child element of that name and
    // appends it, S_OK; S_FALSE for a key of five characters or fewer or an unregistered type.
    HRESULT Read(CPSDOM* owner, const std::string& key, CPSDOMReader* reader) override;
};
