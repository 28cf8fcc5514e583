/*
 * Saves and loads one child whose type is known only at run time, by growing the instance's own
 * field table during the read walk. AATypeName is read first, the marker key then adds an accessor
 * under that text, and the walk goes on to the new key, where the child is created through
 * PSCreateObject.
 */
#include "props/object_container.h"

#include "props/class_registry.h"
#include "props/dom_walk.h"
#include "props/property_impl.h"

void CEMBPSObjectContainer::EnsureRegistered() {
    PSRegisterClassOnce<CEMBPSObjectContainer>();
}

CEMBPSObjectContainer::CEMBPSObjectContainer() {
    EnsureRegistered();
    PSAddProperty(m_properties, "AATypeName", &CEMBPSObjectContainer::AATypeName);
    // The marker has to sort after AATypeName, whose text it needs, and before the child's type
    // name, as in AATypeName, AB, PROP_BOOL.
    m_properties.emplace(m_sChildMarker, std::make_unique<CEMBPSObjectContainerProperty>());
}

// The accessors go before the child, as the members are declared.
CEMBPSObjectContainer::~CEMBPSObjectContainer() = default;

HRESULT CEMBPSObjectContainerProperty::Write(CPSDOM* owner, const std::string& key,
                                             CPSDOMWriter* writer) {
    auto* container = static_cast<CEMBPSObjectContainer*>(owner);
    if (key == container->m_sChildMarker)
        return S_OK;
    if (!container->m_pChild)
        return S_FALSE;
    PSWriteObject(container->m_pChild.get(), key, writer);
    return S_OK;
}

HRESULT CEMBPSObjectContainerProperty::Read(CPSDOM* owner, const std::string& key,
                                            CPSDOMReader* reader) {
    auto* container = static_cast<CEMBPSObjectContainer*>(owner);
    if (key == container->m_sChildMarker) {
        if (!container->m_bChildRegistered && !container->AATypeName.empty()) {
            // A document's text never replaces an accessor already in the table ("AATypeName",
            // "AB" itself).
            container->m_properties.try_emplace(container->AATypeName,
                                                std::make_unique<CEMBPSObjectContainerProperty>());
        }
        container->m_bChildRegistered = true;
        return S_OK;
    }
    // The key serves as both type name and element name. The new child is read completely before
    // it replaces the old one.
    std::unique_ptr<CPSDOM> child(PSCreateObject(key));
    if (!child)
        return S_FALSE;
    if (FAILED(PSReadObject(child.get(), key, reader)))
        return S_FALSE;
    container->m_pChild = std::move(child);
    return S_OK;
}
