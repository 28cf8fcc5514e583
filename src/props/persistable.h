// Declaring a persistable class with one static field table.
//
//   class PROP_BOOL : public CPSPersistable<PROP_BOOL>, ... {
//   public:
//       static constexpr char kTypeName[] = "PROP_BOOL";
//       static void DescribeFields(CPSFieldTable<PROP_BOOL>& t) {
//           PS_FIELD(t, sName);              // key "sName", member &PROP_BOOL::sName
//           t.Add("value", &PROP_BOOL::value); // the same, key spelled out
//       }
//       ...
//   };
//
// A class derived from CPSCommonPropertyInfoImpl adds its six description fields with
// PSAddDescriptionFields(t) (value_properties.h).
//
// The table is built on the first GetReadProperties/GetWriteProperties call on any instance, or
// the first CPSPersistable<C>::StaticProperties() call: it registers the class under kTypeName
// (a creator returning new C), then adds one accessor per field. Building never constructs a C.
// The table is shared by all instances, never changes afterwards and lives until process exit.
#pragma once

#include <string>

#include "props/class_registry.h"
#include "props/dom.h"
#include "props/property_impl.h"

// Adds the fields of Owner to its table under their keys. A field may be declared in a base
// class of Owner (the description fields usually are).
template <class Owner> class CPSFieldTable {
public:
    using OwnerType = Owner;

    explicit CPSFieldTable(PSPropertyMap& table) : m_table(table) {}

    template <class T, class Declaring>
    CPSFieldTable& Add(const std::string& key, T Declaring::*member) {
        static_assert(std::is_base_of_v<Declaring, Owner>, "the member must be one of Owner's");
        PSAddProperty<Owner, T>(m_table, key, static_cast<T Owner::*>(member));
        return *this;
    }

private:
    PSPropertyMap& m_table;
};

// Adds the member under its own name as key: the usual case, as keys are member names.
#define PS_FIELD(table, member)                                                                    \
    (table).Add(#member, &std::remove_reference_t<decltype(table)>::OwnerType::member)

// The CPSDOM part of a class with a static field table. Derived supplies kTypeName (a literal)
// and DescribeFields; it is the persistable class itself and must be default-constructible.
template <class Derived> class CPSPersistable : public CPSDOM {
public:
    std::string GetTypeName() const override { return Derived::kTypeName; }
    PSPropertyMap* GetReadProperties() override { return StaticProperties(); }
    PSPropertyMap* GetWriteProperties() override { return StaticProperties(); }

    // The class's table, built (and the class registered) on the first call from any thread.
    static PSPropertyMap* StaticProperties() {
        static PSPropertyMap table = BuildTable();
        return &table;
    }

    // A new default-constructed object, owned by the caller: the registered creator.
    static CPSDOM* Create() { return new Derived; }

private:
    static PSPropertyMap BuildTable() {
        PSPropertyMap table;
        PSRegisterClass(Derived::kTypeName, &CPSPersistable::Create);
        CPSFieldTable<Derived> fields(table);
        Derived::DescribeFields(fields);
        return table;
    }
};
