// A holder of one persistable object of any registered class, saved with the child's type name.
//
// In a document a container is one element with the attribute AATypeName and, when it has a
// child, one child element named by that type name holding the child's fields.
#pragma once

#include <memory>
#include <string>

#include "props/dom.h"

// The field table is the instance's own: AATypeName, the pseudo-key "AB" (which writes nothing
// and, when read, registers the child's accessor under the text of AATypeName), and after
// reading the child's key. The class is registered under "CEMBPSObjectContainer" when the first
// container is constructed, or by EnsureRegistered.
class CEMBPSObjectContainer : public CPSDOM {
public:
    static constexpr char kTypeName[] = "CEMBPSObjectContainer";

    CEMBPSObjectContainer();
    ~CEMBPSObjectContainer() override;
    CEMBPSObjectContainer(const CEMBPSObjectContainer&) = delete;
    CEMBPSObjectContainer& operator=(const CEMBPSObjectContainer&) = delete;

    // Registers the class once per process (thread-safe), so that documents may name it before
    // any container exists.
    static void EnsureRegistered();

    std::string GetTypeName() const override { return kTypeName; }
    PSPropertyMap* GetReadProperties() override { return &m_properties; }
    PSPropertyMap* GetWriteProperties() override { return &m_properties; }

    // The child, still owned by the container, or NULL.
    CPSDOM* GetChild() const { return m_pChild.get(); }

    bool m_bChildRegistered = false;
    std::string AATypeName;

private:
    friend class CEMBPSObjectContainerProperty;

    const std::string m_sChildMarker = "AB";
    std::unique_ptr<CPSDOM> m_pChild;
    PSPropertyMap m_properties;
};

// The accessor of the pseudo-key "AB" and of the child's key.
class CEMBPSObjectContainerProperty : public CPSBaseProperty {
public:
    // "AB": nothing, S_OK. The child's key: the child as a child element, S_OK; S_FALSE without
    // child.
    HRESULT Write(CPSDOM* owner, const std::string& key, CPSDOMWriter* writer) override;
    // "AB": once, stores the child's accessor under AATypeName (when not empty and not a key yet),
    // S_OK. Any other key is a type name: a new object of it is read and replaces the child, S_OK;
    // S_FALSE for an unregistered type.
    HRESULT Read(CPSDOM* owner, const std::string& key, CPSDOMReader* reader) override;
};
