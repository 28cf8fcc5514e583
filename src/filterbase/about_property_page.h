// CVeltoFilterAboutPropertyPage: the module's "About" class, a property page that shows, in one
// read-only text box, the vendor lines and the version rows a filter reports through
// IVeltoFilterAbout. It only shows information and never changes the filter. It runs on the
// thread of the host's property frame and takes no lock of the filter.
#pragma once

#include "filterbase/filter_interfaces.h"
#include "platform/dshow/dshow.h"

// {1E776044-2920-4EAB-9B36-25409469AEAA}
DEFINE_GUID(CLSID_VeltoFilterAboutPropertyPage, 0x1e776044, 0x2920, 0x4eab, 0x9b, 0x36, 0x25, 0x40,
            0x94, 0x69, 0xae, 0xaa);

class CVeltoFilterAboutPropertyPage : public CBasePropertyPage {
public:
    // The factory table's create function: the page's CUnknown part, or NULL with
    // E_OUTOFMEMORY in *result.
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN outer, HRESULT* result);

    // The page over dialog 105 with title string 101; *result := S_OK when given.
    CVeltoFilterAboutPropertyPage(LPUNKNOWN outer, HRESULT* result);
    ~CVeltoFilterAboutPropertyPage() override;

    // Takes the object's IVeltoFilterAbout (any one held before is released first): S_OK, or
    // E_NOINTERFACE with none held. E_POINTER for NULL.
    HRESULT OnConnect(IUnknown* object) override;
    // Releases the interface: S_OK, or E_UNEXPECTED when none is held.
    HRESULT OnDisconnect() override;
    // Fills the text box: E_POINTER without an interface, else S_OK whatever the filter answers.
    HRESULT OnActivate() override;

    // The text OnActivate shows for about: the vendor lines and an empty line (when the vendor
    // is known), then "Filter file properties:" and one line per version row. Every label is
    // padded with blanks to 20 characters and every line ends in CR CR LF.
    static std::u16string BuildText(IVeltoFilterAbout* about);

private:
    IVeltoFilterAbout* m_pAbout = nullptr; // referenced while connected
};
