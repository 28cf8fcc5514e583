// CBasePropertyPage: IPropertyPage over a dialog of the module's resources
// (the platform's headless dialog model). A page fills the hooks: OnConnect
// and OnDisconnect for the object shown, OnActivate once the dialog exists,
// OnApplyChanges for Apply, OnReceiveMessage for the dialog's messages.
#pragma once

#include "platform/dshow/property_page_interfaces.h"
#include "platform/dshow/unknown.h"

class CBasePropertyPage : public CUnknown, public IPropertyPage {
public:
    // DialogId and TitleId name a dialog template and a string of the module.
    CBasePropertyPage(LPCTSTR pName, LPUNKNOWN pUnk, int DialogId, int TitleId);
    ~CBasePropertyPage() override = default;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // The last reference also lets go of the site and the objects.
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    STDMETHODIMP SetPageSite(IPropertyPageSite* pPageSite) override;
    STDMETHODIMP Activate(HWND hwndParent, LPCRECT prect, BOOL fModal) override;
    STDMETHODIMP Deactivate() override;
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* pPageInfo) override;
    STDMETHODIMP SetObjects(ULONG cObjects, IUnknown** ppUnk) override;
    STDMETHODIMP Show(UINT nCmdShow) override;
    STDMETHODIMP Move(LPCRECT prect) override;
    STDMETHODIMP IsPageDirty() override { return m_bDirty ? S_OK : S_FALSE; }
    // E_UNEXPECTED without an object or a site; OnApplyChanges when dirty.
    STDMETHODIMP Apply() override;
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

    // The hooks.
    virtual HRESULT OnConnect(IUnknown*) { return S_OK; }
    virtual HRESULT OnDisconnect() { return S_OK; }
    virtual HRESULT OnActivate() { return S_OK; }
    virtual HRESULT OnDeactivate() { return S_OK; }
    virtual HRESULT OnApplyChanges() { return S_OK; }
    // A message to the dialog; the answer of a dialog procedure.
    virtual INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

protected:
    HWND m_hwnd = nullptr;                    // the dialog while active
    HWND m_Dlg = nullptr;                     // the same dialog, as its procedure first saw it
    IPropertyPageSite* m_pPageSite = nullptr; // referenced
    BOOL m_bDirty = FALSE;
    BOOL m_bObjectSet = FALSE;

private:
    static INT_PTR DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    const int m_DialogId;
    const int m_TitleId;
};
