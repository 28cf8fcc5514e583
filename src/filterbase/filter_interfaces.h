// The COM interfaces the module's decoder filters expose besides the streaming ones.
#pragma once

#include "platform/win32/windows.h"

// {34BB5C21-A134-4DF0-9F93-E555D6D4B7B0}
DEFINE_GUID(IID_IVeltoXMLSettings, 0x34bb5c21, 0xa134, 0x4df0, 0x9f, 0x93, 0xe5, 0x55, 0xd6, 0xd4,
            0xb7, 0xb0);
// {4F8F4E9B-C703-44CA-881F-AFBD253D077A}
DEFINE_GUID(IID_IVeltoFilterAbout, 0x4f8f4e9b, 0xc703, 0x44ca, 0x88, 0x1f, 0xaf, 0xbd, 0x25, 0x3d,
            0x07, 0x7a);

// A filter's settings as XML text, one text per settings name.
struct DECLSPEC_NOVTABLE IVeltoXMLSettings : public IUnknown {
    // Applies a settings text (the caller keeps it). E_POINTER for NULL.
    STDMETHOD(SetSettingsXml)(BSTR xml) PURE;
    // *xml := a new BSTR with the settings text of settingsName (the caller frees it), or NULL.
    // E_POINTER when either pointer is NULL.
    STDMETHOD(GetSettingsXml)(BSTR* xml, LPCWSTR settingsName) PURE;
};

// Who made a filter and which module it comes from.
struct DECLSPEC_NOVTABLE IVeltoFilterAbout : public IUnknown {
    // Each out that is not NULL receives a new BSTR (the caller frees it): the vendor's name,
    // its description and its web address.
    STDMETHOD(GetVendorInfo)(BSTR* vendor, BSTR* description, BSTR* webAddress) PURE;
    // The module's file version, each part that is asked for; *comments (when asked) := a new
    // BSTR with the version resource's "Comments" entry, or NULL without one.
    STDMETHOD(GetVersion)
    (DWORD* major, DWORD* minor, DWORD* build, DWORD* revision, BSTR* comments) PURE;
    // Row index of the module's version information: *name and *value receive new BSTRs. S_OK;
    // VFW_S_NO_MORE_ITEMS past the last row (or for a negative index), both outs NULL; E_POINTER
    // when either out is NULL.
    STDMETHOD(GetFileProperty)(LONG index, BSTR* name, BSTR* value) PURE;
};
