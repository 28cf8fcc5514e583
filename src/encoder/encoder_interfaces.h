// The configuration interfaces of the "Korvan Encoder" filter and the CLSIDs it names.
//
// Both interfaces are accepted only while the filter is stopped (E_ACCESSDENIED otherwise,
// GetProfile aside); new settings take effect at the next connection of the output pin.
#pragma once

#include "platform/win32/windows.h"

// {872BA198-578D-472D-B91A-A2CD7F0168C0}
DEFINE_GUID(CLSID_KorvanEncoder, 0x872ba198, 0x578d, 0x472d, 0xb9, 0x1a, 0xa2, 0xcd, 0x7f, 0x01,
            0x68, 0xc0);
// {872BA198-578D-472D-B91A-A2CD7F0168C2}
DEFINE_GUID(IID_IKorvanCodecConfig, 0x872ba198, 0x578d, 0x472d, 0xb9, 0x1a, 0xa2, 0xcd, 0x7f, 0x01,
            0x68, 0xc2);
// {872BA198-578D-472D-B91A-A2CD7F0168C3}
DEFINE_GUID(IID_IKorvanAVCEncoderConfig, 0x872ba198, 0x578d, 0x472d, 0xb9, 0x1a, 0xa2, 0xcd, 0x7f,
            0x01, 0x68, 0xc3);
// The encoder's settings page, a class of a separate module.
// {8C77B4BF-B127-48AF-8E97-1BF10AF4ECBC}
DEFINE_GUID(CLSID_KorvanEncoderPropertyPage, 0x8c77b4bf, 0xb127, 0x48af, 0x8e, 0x97, 0x1b, 0xf1,
            0x0a, 0xf4, 0xec, 0xbc);

// Settings as XML text. The documents and class names are those of CKorvanAVCSettings::LoadXml
// and GetXml; text travels only as text, never as a file name.
struct DECLSPEC_NOVTABLE IKorvanCodecConfig : public IUnknown {
    // Loads a flat profile or a page-control document. E_POINTER for NULL, E_ACCESSDENIED unless
    // stopped, else the settings holder's answer. Marks the filter's persistent state dirty
    // whenever the filter is stopped, also when the text is refused.
    STDMETHOD(SetSettingsXml)(LPCWSTR xml) PURE;
    // *out := a new BSTR (the caller frees it) with the settings in the form className names
    // (NULL: the structured profile), or NULL on failure. E_POINTER for NULL out, E_ACCESSDENIED
    // unless stopped.
    STDMETHOD(GetSettingsXml)(BSTR* out, LPCWSTR className) PURE;
    // *out := 0; S_OK while stopped. The four further arguments are not read.
    STDMETHOD(QueryState)
    (DWORD* out, void* reserved1, void* reserved2, void* reserved3, void* reserved4) PURE;
};

// Settings as in-process profile objects (not marshalled: same process, same class layout).
struct DECLSPEC_NOVTABLE IKorvanAVCEncoderConfig : public IUnknown {
    // type 3: profile is a KorvanPropertyAVCProfile*, which becomes the settings; other types
    // change nothing. E_ACCESSDENIED unless stopped.
    STDMETHOD(ApplyProfile)(void* profile, LONG type) PURE;
    // S_OK, nothing written; E_POINTER for NULL. Allowed in every state.
    STDMETHOD(GetProfile)(void* profile, LONG type) PURE;
    // E_NOTIMPL.
    STDMETHOD(Reserved)(void* a, void* b, void* c, void* d, void* e) PURE;
};
