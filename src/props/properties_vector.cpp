#include "props/properties_vector.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "props/class_registry.h"
#include "props/dom_walk.h"
#include "props/object_container.h"
#include "props/property_impl.h"

namespace {

// Item keys begin with "v" and four position digits; the type name follows.
constexpr size_t kTypeNameStart = 5;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether name is "v", four or more digits, then exactly typeName: the only form in which an
// item's name may become an element name, so that no text from a document is written raw.
bool IsItemName(const std::string& name, const std::string& typeName) {
    if (name.size() < kTypeNameStart + typeName.size() || name[0] != 'v')
        return false;
    const size_t digitsEnd = name.size() - typeName.size();
    for (size_t i = 1; i < digitsEnd; ++i) {
        if (!IsDigit(name[i]))
            return false;
    }
    return name.compare(digitsEnd, std::string::npos, typeName) == 0;
}

} // namespace

void CPSPropertiesVectorImpl::EnsureRegistered() {
    PSRegisterClassOnce<CPSPropertiesVectorImpl>();
}

CPSPropertiesVectorImpl::CPSPropertiesVectorImpl() {
    EnsureRegistered();
    PSAddProperty(m_properties, "m_lChoice", &CPSPropertiesVectorImpl::m_lChoice);
    PSAddProperty(m_properties, "m_lDefChoice", &CPSPropertiesVectorImpl::m_lDefChoice);
    PSAddProperty(m_properties, "m_vsItemsName", &CPSPropertiesVectorImpl::m_vsItemsName);
    m_properties.emplace(m_sListMarker, std::make_unique<CPSPropertyImplVector>());
}

// The accessors go before the items, as the members are declared.
CPSPropertiesVectorImpl::~CPSPropertiesVectorImpl() = default;

PSPropertyMap* CPSPropertiesVectorImpl::GetWriteProperties() {
    RenameItems();
    return &m_properties;
}

CPSDOM* CPSPropertiesVectorImpl::GetAt(DWORD index) {
    return index < m_vItems.size() ? m_vItems[index].pObject.get() : nullptr;
}

LONG CPSPropertiesVectorImpl::GetDefault() {
    if (m_lDefChoice < static_cast<LONG>(GetCount()))
        return m_lDefChoice;
    m_lDefChoice = -1;
    return -1;
}

HRESULT CPSPropertiesVectorImpl::SetDefault(DWORD index) {
    if (index < GetCount()) {
        m_lDefChoice = static_cast<LONG>(index);
        return S_OK;
    }
    m_lDefChoice = -1;
    return E_FAIL;
}

LONG CPSPropertiesVectorImpl::GetChoice() {
    if (m_vItems.empty())
        return -1;
    return m_lChoice < static_cast<LONG>(GetCount()) ? m_lChoice : -1;
}

HRESULT CPSPropertiesVectorImpl::SetChoice(DWORD index) {
    if (index >= GetCount())
        return E_INVALIDARG;
    m_lChoice = static_cast<LONG>(index);
    return S_OK;
}

const std::string& CPSPropertiesVectorImpl::GetItemName(DWORD index) const {
    static const std::string empty;
    return index < m_vItems.size() ? m_vItems[index].sItemName : empty;
}

bool CPSPropertiesVectorImpl::IsReachableFrom(CPSDOM* object) {
    // Holding the list itself, or a list or container that holds it, would make the objects own
    // each other: saving would never end and destruction would free twice.
    std::vector<CPSDOM*> pending{object};
    while (!pending.empty()) {
        CPSDOM* next = pending.back();
        pending.pop_back();
        if (!next)
            continue;
        if (next == this)
            return true;
        if (CPSPropertiesVector* list = next->GetPropertiesVector()) {
            for (DWORD i = 0, n = list->GetCount(); i < n; ++i)
                pending.push_back(list->GetAt(i));
        } else if (auto* container = dynamic_cast<CEMBPSObjectContainer*>(next)) {
            pending.push_back(container->GetChild());
        }
    }
    return false;
}

HRESULT CPSPropertiesVectorImpl::AddItem(CPSDOM* object) {
    DropListMarker();
    if (!object)
        return E_POINTER;
    for (const CPSPropertiesVectorItem& item : m_vItems) {
        if (item.pObject.get() == object)
            return E_INVALIDARG;
    }
    if (IsReachableFrom(object))
        return E_INVALIDARG;
    HRESULT hr = RenameItems();
    if (FAILED(hr))
        return hr;
    hr = FormatItemName(m_vItems.size(), object->GetTypeName());
    if (FAILED(hr))
        return hr;
    std::string name = m_szItemName;
    if (m_properties.count(name))
        return E_FAIL;
    std::unique_ptr<CPSPropertyImplVector> accessor(new (std::nothrow) CPSPropertyImplVector);
    if (!accessor)
        return E_OUTOFMEMORY;
    // Reserve first so that, once the table holds the name, nothing below can fail.
    m_vItems.reserve(m_vItems.size() + 1);
    m_vsItemsName.items.reserve(m_vsItemsName.items.size() + 1);
    m_vsItemsName.items.push_back(name);
    m_properties.emplace(name, std::move(accessor));
    m_vItems.push_back({std::unique_ptr<CPSDOM>(object), std::move(name)});
    return S_OK;
}

HRESULT CPSPropertiesVectorImpl::Clear() {
    DropListMarker();
    for (const CPSPropertiesVectorItem& item : m_vItems)
        m_properties.erase(item.sItemName);
    m_vItems.clear();
    m_vsItemsName.items.clear();
    return S_OK;
}

HRESULT CPSPropertiesVectorImpl::RemoveAt(DWORD index) {
    DropListMarker();
    if (index >= GetCount())
        return E_INVALIDARG;
    const std::string& name = m_vItems[index].sItemName;
    auto& names = m_vsItemsName.items;
    auto listed = std::find(names.begin(), names.end(), name);
    if (listed == names.end())
        return E_FAIL;
    names.erase(listed);
    m_properties.erase(name);
    m_vItems.erase(m_vItems.begin() + index);
    return RenameItems();
}

HRESULT CPSPropertiesVectorImpl::FormatItemName(size_t position, const std::string& typeName) {
    const int length = std::snprintf(m_szItemName, sizeof m_szItemName, "v%04d%s",
                                     static_cast<int>(position), typeName.c_str());
    if (length < 0 || static_cast<size_t>(length) >= sizeof m_szItemName)
        return STRSAFE_E_INSUFFICIENT_BUFFER;
    return S_OK;
}

HRESULT CPSPropertiesVectorImpl::RenameItems() {
    // Plan every rename before touching anything: an item's new name may be the old name of an
    // item behind it, and a name may be listed twice.
    struct Rename {
        size_t item;
        size_t listed;
        std::string name;
    };
    std::vector<Rename> renames;
    std::vector<bool> claimed(m_vsItemsName.items.size(), false);
    HRESULT hr = S_OK;
    for (size_t p = 0; p < m_vItems.size(); ++p) {
        const CPSPropertiesVectorItem& item = m_vItems[p];
        hr = FormatItemName(p, item.pObject->GetTypeName());
        if (FAILED(hr))
            break;
        if (item.sItemName == m_szItemName)
            continue;
        const auto& names = m_vsItemsName.items;
        size_t listed = 0;
        while (listed < names.size() && (claimed[listed] || names[listed] != item.sItemName))
            ++listed;
        if (listed == names.size()) {
            hr = E_FAIL;
            break;
        }
        claimed[listed] = true;
        renames.push_back({p, listed, m_szItemName});
    }

    for (const Rename& rename : renames)
        m_properties.erase(m_vItems[rename.item].sItemName);
    for (Rename& rename : renames) {
        m_vsItemsName.items[rename.listed] = rename.name;
        m_vItems[rename.item].sItemName = std::move(rename.name);
    }
    // Every item has its accessor, also one whose old name a renamed item gave up.
    for (const CPSPropertiesVectorItem& item : m_vItems)
        m_properties.try_emplace(item.sItemName, std::make_unique<CPSPropertyImplVector>());
    if (FAILED(hr))
        return hr;

    const LONG count = static_cast<LONG>(m_vItems.size());
    if (m_lChoice >= count)
        m_lChoice = count - 1;
    if (m_lDefChoice >= count)
        m_lDefChoice = count - 1;
    return S_OK;
}

void CPSPropertiesVectorImpl::DropListMarker() {
    if (!m_bHasListMarker)
        return;
    m_properties.erase(m_sListMarker);
    m_bHasListMarker = false;
}

void CPSPropertiesVectorImpl::RegisterItemAccessors() {
    if (m_bItemsRegistered)
        return;
    // A listed name never replaces an accessor already in the table ("m_lChoice", "st", a name
    // listed twice): the walk may be running one of them right now.
    for (const std::string& name : m_vsItemsName.items)
        m_properties.try_emplace(name, std::make_unique<CPSPropertyImplVector>());
    m_bItemsRegistered = true;
}

CPSDOM* CPSPropertiesVectorImpl::FindByItemName(const std::string& name) {
    // After renaming, the digits of a name are its position: try that item first.
    if (name.size() > kTypeNameStart && std::all_of(name.begin() + 1, name.begin() + 5, IsDigit)) {
        const size_t position = std::stoul(name.substr(1, 4));
        if (position < m_vItems.size() && m_vItems[position].sItemName == name)
            return m_vItems[position].pObject.get();
    }
    for (const CPSPropertiesVectorItem& item : m_vItems) {
        if (item.sItemName == name)
            return item.pObject.get();
    }
    return nullptr;
}

HRESULT CPSPropertyImplVector::Write(CPSDOM* owner, const std::string& key, CPSDOMWriter* writer) {
    auto* list = static_cast<CPSPropertiesVectorImpl*>(owner);
    if (key == list->m_sListMarker)
        return S_OK;
    CPSDOM* item = list->FindByItemName(key);
    if (!item || !IsItemName(key, item->GetTypeName()))
        return S_FALSE;
    PSWriteObject(item, key, writer);
    return S_OK;
}

HRESULT CPSPropertyImplVector::Read(CPSDOM* owner, const std::string& key, CPSDOMReader* reader) {
    auto* list = static_cast<CPSPropertiesVectorImpl*>(owner);
    if (key == list->m_sListMarker) {
        list->RegisterItemAccessors();
        return S_OK;
    }
    if (key.size() <= kTypeNameStart)
        return S_FALSE;
    std::unique_ptr<CPSDOM> object(PSCreateObject(key.substr(kTypeNameStart)));
    if (!object)
        return S_FALSE;
    if (FAILED(PSReadObject(object.get(), key, reader)))
        return S_FALSE;
    list->m_vItems.push_back({std::move(object), key});
    return S_OK;
}
