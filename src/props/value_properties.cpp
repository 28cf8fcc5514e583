/*
 * Implements setters and field tables of the value properties. The SetValue methods here store a
 * differing value before they notify, so a listener that reads the property finds the new one; the
 * other setters here notify nobody.
 */
#include "props/value_properties.h"

#include <cstring>
#include <utility>

// Match the extern template declarations in the header, which keep other sources from
// instantiating these classes themselves.
template class CPSTemplProp<INT>;
template class CPSTemplProp<double>;

HRESULT PROP_BOOL::SetValue(bool v) {
    if (v != value) {
        value = v;
        Notify(this);
    }
    return S_FALSE;
}

void PROP_BOOL::DescribeFields(CPSFieldTable<PROP_BOOL>& t) {
    PSAddDescriptionFields(t);
    PS_FIELD(t, value);
    PS_FIELD(t, defValue);
    // The type code is a field too, so loading a document can change what GetType returns.
    PS_FIELD(t, lType);
}

PROP_ENUM_ENTRY::PROP_ENUM_ENTRY(std::string name, DWORD nameSID, std::string descr, DWORD descrSID,
                                 LONG visible, LONG value)
    : sName(std::move(name)), dwNameSID(nameSID), sDescr(std::move(descr)), dwDescrSID(descrSID),
      hrVisible(visible), lValue(value) {}

HRESULT PROP_ENUM_ENTRY::SetVisible(bool visible) {
    // The flag is inverted: 0 means visible, 1 hidden.
    hrVisible = visible ? 0 : 1;
    return S_OK;
}

void PROP_ENUM_ENTRY::DescribeFields(CPSFieldTable<PROP_ENUM_ENTRY>& t) {
    PS_FIELD(t, sName);
    PS_FIELD(t, dwNameSID);
    PS_FIELD(t, sDescr);
    PS_FIELD(t, dwDescrSID);
    PS_FIELD(t, hrVisible);
    PS_FIELD(t, lValue);
}

HRESULT PROP_STRING::SetDefaultFourCC() {
    value = "H264";
    defValue = "H264";
    return S_OK;
}

HRESULT PROP_GUID::SetValue(const GUID& v) {
    if (std::memcmp(&v, &value, sizeof(GUID)) != 0) {
        value = v;
        Notify(this);
    }
    return S_OK;
}

void PROP_GUID::DescribeFields(CPSFieldTable<PROP_GUID>& t) {
    PSAddDescriptionFields(t);
    PS_FIELD(t, value);
    PS_FIELD(t, defValue);
}
