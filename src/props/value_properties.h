// The value properties: the leaves of every settings document. Each holds one setting (value,
// default, for numbers a range and a step), its description and its notification hook, and is
// saved as one element whose attributes are its fields.
//
// Fields are public: the classes that embed properties assign them directly, and loading a
// document assigns them without any check. Only the setters test ranges and notify.
#pragma once

#include <string>

#include "props/persistable.h"
#include "props/property_info.h"

// Adds the six description fields of CPSCommonPropertyInfoImpl (sName, dwNameSID, sDescr,
// dwDescrSID, hrVisible, hrChangeable) to the table of a class derived from it.
template <class Owner> void PSAddDescriptionFields(CPSFieldTable<Owner>& t) {
    static_assert(std::is_base_of_v<CPSCommonPropertyInfoImpl, Owner>);
    PS_FIELD(t, sName);
    PS_FIELD(t, dwNameSID);
    PS_FIELD(t, sDescr);
    PS_FIELD(t, dwDescrSID);
    PS_FIELD(t, hrVisible);
    PS_FIELD(t, hrChangeable);
}

// CPSDOM, description and notification parts of a value property: kind 0, GetCommonInfo and
// GetDependencies answered, NotifyChanged sent with the property as sender.
template <class Derived>
class CPSValueProperty : public CPSPersistable<Derived>,
                         public CPSCommonPropertyInfoImpl,
                         public CPSCommonPropertyDependencies {
public:
    CPSCommonPropertyInfo* GetCommonInfo() override { return this; }
    LONG GetKind() const override { return 0; }
    CPSCommonPropertyDependencies* GetDependencies() override { return this; }
    HRESULT NotifyChanged() override { return Notify(this); }
};

template <class T> struct PSNumberTypeName;
template <> struct PSNumberTypeName<INT> { static constexpr char kName[] = "CSampleProperty_int"; };
template <> struct PSNumberTypeName<double> {
    static constexpr char kName[] = "CSampleProperty_double";
};

// A ranged number (int or double). Fresh: hidden and locked, every number 0.
template <class T> class CPSTemplProp : public CPSValueProperty<CPSTemplProp<T>> {
public:
    static constexpr const char* kTypeName = PSNumberTypeName<T>::kName;

    CPSTemplProp() {
        this->hrVisible = 1;
        this->hrChangeable = 1;
    }

    LONG GetType() const override { return 0; }

    T GetValue() const { return value; }
    // Equal bounds mean no range: the value is stored, S_FALSE. Otherwise a value below
    // minValue or above maxValue is refused with E_INVALIDARG (nothing changes, nothing is
    // notified), and any other value is stored and notified, S_OK, also when unchanged. step is
    // not applied.
    HRESULT SetValue(T v) {
        if (minValue == maxValue) {
            value = v;
            this->Notify(this);
            return S_FALSE;
        }
        if (v < minValue || v > maxValue)
            return E_INVALIDARG;
        value = v;
        this->Notify(this);
        return S_OK;
    }

    static void DescribeFields(CPSFieldTable<CPSTemplProp>& t) {
        PSAddDescriptionFields(t);
        PS_FIELD(t, value);
        PS_FIELD(t, defValue);
        PS_FIELD(t, maxValue);
        PS_FIELD(t, minValue);
        PS_FIELD(t, step);
    }

    T value = 0;
    T defValue = 0;
    T maxValue = 0;
    T minValue = 0;
    T step = 0;
};

extern template class CPSTemplProp<INT>;
extern template class CPSTemplProp<double>;

// A boolean. Fresh: visible, changeable, value and default true, lType 3 (its type code).
class PROP_BOOL : public CPSValueProperty<PROP_BOOL> {
public:
    static constexpr char kTypeName[] = "PROP_BOOL";

    LONG GetType() const override { return lType; }

    bool GetValue() const { return value; }
    // Stores and notifies only when v differs; S_FALSE in every case.
    HRESULT SetValue(bool v);

    static void DescribeFields(CPSFieldTable<PROP_BOOL>& t);

    bool value = true;
    bool defValue = true;
    LONG lType = 3;
};

// One choice of an enumeration: a display name, a description, a visibility flag and a value.
// It has no changeable flag (always locked) and its description cannot be set through SetInfo.
// Fresh: hidden, value 0.
class PROP_ENUM_ENTRY : public CPSPersistable<PROP_ENUM_ENTRY>,
                        public CPSCommonPropertyInfo,
                        public CPSCommonPropertyDependencies {
public:
    static constexpr char kTypeName[] = "PROP_ENUM_ENTRY";

    PROP_ENUM_ENTRY() = default;
    PROP_ENUM_ENTRY(std::string name, DWORD nameSID, std::string descr, DWORD descrSID,
                    LONG visible, LONG value);

    CPSCommonPropertyInfo* GetCommonInfo() override { return this; }
    LONG GetKind() const override { return 3; }
    CPSCommonPropertyDependencies* GetDependencies() override { return this; }

    const std::string& GetName() const override { return sName; }
    const std::string& GetDescr() const override { return sDescr; }
    DWORD GetNameSID() const override { return dwNameSID; }
    DWORD GetDescrSID() const override { return dwDescrSID; }
    LONG GetType() const override { return 1; }
    LONG GetVisible() const override { return hrVisible; }
    // Stores !visible, S_OK.
    HRESULT SetVisible(bool visible) override;
    // Entries are never changeable: GetChangeable 1, SetChangeable and SetInfo S_FALSE.

    // An entry sends no notifications: S_FALSE.
    HRESULT NotifyChanged() override { return S_FALSE; }

    static void DescribeFields(CPSFieldTable<PROP_ENUM_ENTRY>& t);

    std::string sName;
    DWORD dwNameSID = 0;
    std::string sDescr;
    DWORD dwDescrSID = 0;
    LONG hrVisible = 1;
    LONG lValue = 0;
};

// A narrow (PROP_STRING) or wide (PROP_WSTRING) text. Visibility and changeability cannot be
// changed through the setters (S_FALSE); SetInfo can. Fresh: visible, changeable, empty texts,
// bCanNullLength true.
template <class Derived, class Text, LONG kTypeCode>
class CPSTextProperty : public CPSValueProperty<Derived> {
public:
    LONG GetType() const override { return kTypeCode; }
    HRESULT SetVisible(bool) override { return S_FALSE; }
    HRESULT SetChangeable(bool) override { return S_FALSE; }

    const Text& GetValue() const { return value; }
    // With bCanNullLength: stores and notifies when v differs, S_FALSE. Otherwise an empty v is
    // refused with E_INVALIDARG, and any other v is stored (notified when it differs), S_OK.
    HRESULT SetValue(const Text& v) {
        if (!bCanNullLength && v.empty())
            return E_INVALIDARG;
        if (v != value) {
            value = v;
            this->Notify(this);
        }
        return bCanNullLength ? S_FALSE : S_OK;
    }

    static void DescribeFields(CPSFieldTable<Derived>& t) {
        PSAddDescriptionFields(t);
        PS_FIELD(t, value);
        PS_FIELD(t, defValue);
        PS_FIELD(t, bCanNullLength);
    }

    Text value;
    Text defValue;
    bool bCanNullLength = true;
};

class PROP_STRING : public CPSTextProperty<PROP_STRING, std::string, 1> {
public:
    static constexpr char kTypeName[] = "PROP_STRING";

    // Sets value and default to the FourCC "H264", without notification: S_OK.
    HRESULT SetDefaultFourCC();
};

class PROP_WSTRING : public CPSTextProperty<PROP_WSTRING, std::u16string, 2> {
public:
    static constexpr char kTypeName[] = "PROP_WSTRING";
};

// A GUID. Visibility and changeability cannot be changed through the setters (S_FALSE).
// Fresh: visible, changeable, value and default the null GUID.
class PROP_GUID : public CPSValueProperty<PROP_GUID> {
public:
    static constexpr char kTypeName[] = "PROP_GUID";

    LONG GetType() const override { return 7; }
    HRESULT SetVisible(bool) override { return S_FALSE; }
    HRESULT SetChangeable(bool) override { return S_FALSE; }

    const GUID& GetValue() const { return value; }
    // Stores and notifies when the 16 bytes of v differ; S_OK in every case.
    HRESULT SetValue(const GUID& v);

    static void DescribeFields(CPSFieldTable<PROP_GUID>& t);

    GUID value{};
    GUID defValue{};
};
