/*
 * Supplies the fallback answers of objects without a description, the storing setters of those
 * that have one, and the forwarding of change notices to an optional listener. The fallback
 * setters return S_FALSE, which lets a caller tell an ignored change from a stored one.
 */
#include "props/property_info.h"

namespace {

const std::string& EmptyText() {
    // The getters return references, so the empty string has to outlive the call.
    static const std::string empty;
    return empty;
}

} // namespace

const std::string& CPSCommonPropertyInfo::GetName() const {
    return EmptyText();
}
const std::string& CPSCommonPropertyInfo::GetDescr() const {
    return EmptyText();
}
HRESULT CPSCommonPropertyInfo::SetVisible(bool) {
    return S_FALSE;
}
HRESULT CPSCommonPropertyInfo::SetChangeable(bool) {
    return S_FALSE;
}
HRESULT CPSCommonPropertyInfo::SetInfo(const char*, DWORD, const char*, DWORD, LONG, LONG) {
    return S_FALSE;
}

HRESULT CPSCommonPropertyInfoImpl::SetVisible(bool visible) {
    hrVisible = visible ? 0 : 1;
    return S_OK;
}

HRESULT CPSCommonPropertyInfoImpl::SetChangeable(bool changeable) {
    hrChangeable = changeable ? 0 : 1;
    return S_OK;
}

HRESULT CPSCommonPropertyInfoImpl::SetInfo(const char* name, DWORD nameSID, const char* descr,
                                           DWORD descrSID, LONG visible, LONG changeable) {
    sName = name ? name : "";
    dwNameSID = nameSID;
    sDescr = descr ? descr : "";
    dwDescrSID = descrSID;
    // Both flags are copied uninverted: 1 hides here, whereas SetVisible(true) stores 0.
    hrVisible = visible;
    hrChangeable = changeable;
    return S_OK;
}

HRESULT CPSCommonPropertyDependencies::Notify(CPSDOM* sender) {
    if (!m_pListener)
        return S_FALSE;
    if (!sender)
        return E_POINTER;
    return m_pListener->OnNotify(sender, 0);
}
