// The base of every persistable object and of the accessors in its field table.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/win32/windows.h"

class CPSBaseProperty;
class CPSCommonPropertyDependencies;
class CPSCommonPropertyInfo;
class CPSDOMReader;
class CPSDOMWriter;
class CPSPropertiesVector;
class CPSStaticListBase;

// A field table: each persisted field's key (its name in documents) mapped to the accessor that
// writes and reads it. std::string's ordering is byte order (unsigned bytes, a prefix first), so
// iterating the table gives the order of attributes and child elements in every document. The
// table owns its accessors.
using PSPropertyMap = std::map<std::string, std::unique_ptr<CPSBaseProperty>>;

// A persistable object. Fields are public data; the field table says which of them are saved.
class CPSDOM {
public:
    virtual ~CPSDOM() = default;

    // The type name under which the class is registered and by which a document's root element
    // is named. Always a literal of the class, never derived from run-time type information.
    virtual std::string GetTypeName() const = 0;
    // The table that loading walks. Never NULL; owned by the class or the object, not the caller.
    virtual PSPropertyMap* GetReadProperties() = 0;
    // The table that saving walks: the same table as GetReadProperties (a list renumbers its
    // items first).
    virtual PSPropertyMap* GetWriteProperties() = 0;
    // The object's own parts, or NULL when the class has no such part.
    virtual CPSPropertiesVector* GetPropertiesVector() { return nullptr; }
    virtual CPSStaticListBase* GetStaticList() { return nullptr; }
    virtual CPSCommonPropertyInfo* GetCommonInfo() { return nullptr; }
    // A kind code: -1 documents and containers, 0 value properties, 2 enumerations, 3 enumeration
    // entries, 4 the flat profile. Informational only.
    virtual LONG GetKind() const { return -1; }
    virtual CPSCommonPropertyDependencies* GetDependencies() { return nullptr; }
};

// Writes and reads one field of an owner object. The accessor does not know its key: the walk
// passes the key under which the table holds it.
class CPSBaseProperty {
public:
    virtual ~CPSBaseProperty() = default;

    // Writes the field of owner under the name key. The result is informational; walks go on.
    virtual HRESULT Write(CPSDOM* owner, const std::string& key, CPSDOMWriter* writer) = 0;
    // Reads the value stored under key into the field of owner. An absent value assigns the
    // empty value of the field's type; a nested object without element is left untouched.
    virtual HRESULT Read(CPSDOM* owner, const std::string& key, CPSDOMReader* reader) = 0;
};
