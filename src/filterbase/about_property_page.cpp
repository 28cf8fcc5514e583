/*
 * Shows what a connected filter reports about itself in the page's text box. OnConnect obtains the
 * filter's interface and keeps one reference in m_pAbout, OnActivate has BuildText compose the
 * whole text from it and hands that to the control in one call, and OnDisconnect, a new OnConnect
 * or the destructor gives the reference back. OnActivate therefore works only between a successful
 * OnConnect and the matching OnDisconnect.
 */
#include "filterbase/about_property_page.h"

#include <new>
#include <string>

#include "filterbase/module_identity.h"
#include "filterbase/scoped_bstr.h"

namespace {

constexpr size_t kLabelWidth = 20;
constexpr char16_t kLineEnd[] = u"\r\r\n";

// Labels are padded, never cut: "Vendor: " has 8 characters and gets 12 blanks, while "Filter file
// properties:" has 23 and gets none. A null label adds no padding either, and a null value leaves
// just the label and the line end.
void AddLine(std::u16string& text, const WCHAR* label, const WCHAR* value) {
    if (label) {
        const std::u16string padded(label);
        text += padded;
        if (padded.size() < kLabelWidth)
            text.append(kLabelWidth - padded.size(), u' ');
    }
    if (value)
        text += value;
    text += kLineEnd;
}

// A BSTR as text for a line (NULL is the empty text).
const WCHAR* Text(const CScopedBstr& b) {
    // The result points into b's own string, so it must be used while b is still in scope.
    return b.Get() ? b.Get() : u"";
}

} // namespace

CUnknown* CALLBACK CVeltoFilterAboutPropertyPage::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    CUnknown* page = new (std::nothrow) CVeltoFilterAboutPropertyPage(outer, result);
    if (!page && result)
        *result = E_OUTOFMEMORY;
    return page;
}

CVeltoFilterAboutPropertyPage::CVeltoFilterAboutPropertyPage(LPUNKNOWN outer, HRESULT* result)
    : CBasePropertyPage(nullptr, outer, korvan::identity::IDD_ABOUT_PAGE,
                        korvan::identity::IDS_ABOUT_TITLE) {
    if (result)
        *result = S_OK;
}

CVeltoFilterAboutPropertyPage::~CVeltoFilterAboutPropertyPage() {
    if (m_pAbout)
        m_pAbout->Release();
}

HRESULT CVeltoFilterAboutPropertyPage::OnConnect(IUnknown* object) {
    if (m_pAbout) {
        // The member is cleared before Release, so a call that comes back into the page meanwhile
        // finds no interface held.
        IVeltoFilterAbout* held = m_pAbout;
        m_pAbout = nullptr;
        held->Release();
    }
    if (!object)
        return E_POINTER;
    void* about = nullptr;
    if (FAILED(object->QueryInterface(IID_IVeltoFilterAbout, &about)) || !about)
        return E_NOINTERFACE;
    // QueryInterface has already counted this reference, so no AddRef follows.
    m_pAbout = static_cast<IVeltoFilterAbout*>(about);
    return S_OK;
}

HRESULT CVeltoFilterAboutPropertyPage::OnDisconnect() {
    if (!m_pAbout)
        return E_UNEXPECTED;
    IVeltoFilterAbout* held = m_pAbout;
    m_pAbout = nullptr;
    held->Release();
    return S_OK;
}

std::u16string CVeltoFilterAboutPropertyPage::BuildText(IVeltoFilterAbout* about) {
    std::u16string text;
    CScopedBstr vendor, description, web;
    if (SUCCEEDED(about->GetVendorInfo(vendor.Out(), description.Out(), web.Out()))) {
        AddLine(text, u"Vendor: ", Text(vendor));
        AddLine(text, u"Vendor description: ", Text(description));
        AddLine(text, u"Vendor URL: ", Text(web));
        text += kLineEnd;
    }
    AddLine(text, u"Filter file properties:", nullptr);
    for (LONG index = 0;; ++index) {
        CScopedBstr name, value;
        // Any answer but S_OK ends the rows, including success codes such as S_FALSE, so the
        // filter decides how many there are.
        if (about->GetFileProperty(index, name.Out(), value.Out()) != S_OK)
            break;
        AddLine(text, Text(name), Text(value));
    }
    return text;
}

HRESULT CVeltoFilterAboutPropertyPage::OnActivate() {
    if (!m_pAbout)
        return E_POINTER;
    const std::u16string text = BuildText(m_pAbout);
    HWND box = GetDlgItem(m_hwnd, korvan::identity::IDC_ABOUT_TEXT);
    SendMessageW(box, EM_FMTLINES, FALSE, 0);
    // The control takes the text in the thread's ANSI code page.
    SetWindowTextA(box, KorvanToNarrow(CP_THREAD_ACP, text).c_str());
    return S_OK;
}
