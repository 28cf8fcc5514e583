/*
 * Runs a dialog as a COM property page inside a host's frame. The host supplies a site and an
 * object, then calls Activate, which creates the dialog with this as its parameter; DialogProc
 * uses that pointer to route messages to the virtual OnReceiveMessage. Edits reach the object when
 * Apply calls OnApplyChanges. m_hwnd, m_pPageSite and m_bObjectSet record how far the page is set
 * up, and calls that don't fit that state return E_UNEXPECTED.
 */
#include "platform/dshow/property_page.h"

#include "platform/dshow/dll_entry.h"

#include <cstring>

CBasePropertyPage::CBasePropertyPage(LPCTSTR pName, LPUNKNOWN pUnk, int DialogId, int TitleId)
    : CUnknown(pName, pUnk), m_DialogId(DialogId), m_TitleId(TitleId) {}

STDMETHODIMP CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IPropertyPage))
        return GetInterface(static_cast<IPropertyPage*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CBasePropertyPage::NonDelegatingRelease() {
    const LONG count = InterlockedDecrement(&m_cRef);
    if (count > 0)
        return static_cast<ULONG>(count);
    // Keep the page alive while its hooks run one last time.
    m_cRef = 1;
    // The window closes while the site and the object are still there. None of this can wait for
    // the destructor of this class, where overrides in a derived page are no longer called.
    if (m_hwnd)
        Deactivate();
    if (m_pPageSite)
        SetPageSite(nullptr);
    // OnDisconnect runs even if no object was ever connected, so a derived page must accept that.
    SetObjects(0, nullptr);
    delete this;
    return 0;
}

STDMETHODIMP CBasePropertyPage::SetPageSite(IPropertyPageSite* pPageSite) {
    if (pPageSite) {
        if (m_pPageSite)
            return E_UNEXPECTED;
        m_pPageSite = pPageSite;
        m_pPageSite->AddRef();
        return S_OK;
    }
    if (!m_pPageSite)
        return E_UNEXPECTED;
    m_pPageSite->Release();
    m_pPageSite = nullptr;
    return S_OK;
}

INT_PTR CBasePropertyPage::DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CBasePropertyPage* page = nullptr;
    if (uMsg == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        page = reinterpret_cast<CBasePropertyPage*>(lParam);
        if (!page)
            return FALSE;
        page->m_Dlg = hwnd;
    } else {
        // Messages that arrive before WM_INITDIALOG find no pointer and get default handling, as
        // do those of the measuring dialog in GetPageInfo, which passes 0.
        page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrW(hwnd, DWLP_USER));
        if (!page)
            return FALSE;
    }
    return page->OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

STDMETHODIMP CBasePropertyPage::Activate(HWND hwndParent, LPCRECT prect, BOOL) {
    if (!prect)
        return E_POINTER;
    if (m_hwnd)
        return E_UNEXPECTED;
    // WM_INITDIALOG is handled inside this call, so at that time m_Dlg is set while m_hwnd is
    // still null.
    m_hwnd = CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(m_DialogId), hwndParent, DialogProc,
                                reinterpret_cast<LPARAM>(this));
    if (!m_hwnd)
        return E_OUTOFMEMORY;
    OnActivate();
    Move(prect);
    return Show(SW_SHOWNORMAL);
}

STDMETHODIMP CBasePropertyPage::Deactivate() {
    if (!m_hwnd)
        return E_UNEXPECTED;
    // The hook runs while the controls still exist. If it fails, the page stays active with its
    // window.
    const HRESULT hr = OnDeactivate();
    if (FAILED(hr))
        return hr;
    DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    m_Dlg = nullptr;
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::GetPageInfo(PROPPAGEINFO* pPageInfo) {
    if (!pPageInfo)
        return E_POINTER;
    std::memset(pPageInfo, 0, sizeof(*pPageInfo));
    pPageInfo->cb = sizeof(PROPPAGEINFO);
    WCHAR title[256];
    const int length = LoadStringW(g_hInst, static_cast<UINT>(m_TitleId), title, 256);
    // A missing string gives length 0 and so an empty title. Five characters take (5 + 1) * 2 = 12
    // bytes, which the caller frees with CoTaskMemFree.
    const size_t chars = length > 0 ? static_cast<size_t>(length) : 0;
    pPageInfo->pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc((chars + 1) * sizeof(WCHAR)));
    if (!pPageInfo->pszTitle)
        return E_OUTOFMEMORY;
    std::memcpy(pPageInfo->pszTitle, title, chars * sizeof(WCHAR));
    pPageInfo->pszTitle[chars] = 0;
    // The size is the dialog's: made once, measured and destroyed.
    HWND dialog = CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(m_DialogId), nullptr, DialogProc, 0);
    // Without a dialog the size stays 0 by 0 and the call still succeeds.
    if (dialog) {
        RECT rect{};
        GetWindowRect(dialog, &rect);
        pPageInfo->size.cx = rect.right - rect.left;
        pPageInfo->size.cy = rect.bottom - rect.top;
        DestroyWindow(dialog);
    }
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::SetObjects(ULONG cObjects, IUnknown** ppUnk) {
    if (cObjects == 1) {
        if (!ppUnk || !*ppUnk)
            return E_POINTER;
        m_bObjectSet = TRUE;
        // No pointer is kept here; OnConnect must take a reference if the page needs the object
        // later.
        return OnConnect(*ppUnk);
    }
    if (cObjects == 0) {
        m_bObjectSet = FALSE;
        return OnDisconnect();
    }
    return E_UNEXPECTED;
}

STDMETHODIMP CBasePropertyPage::Show(UINT nCmdShow) {
    if (!m_hwnd)
        return E_UNEXPECTED;
    if (nCmdShow != SW_SHOW && nCmdShow != SW_SHOWNORMAL && nCmdShow != SW_HIDE)
        return E_INVALIDARG;
    ShowWindow(m_hwnd, static_cast<int>(nCmdShow));
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Move(LPCRECT prect) {
    if (!prect)
        return E_POINTER;
    if (!m_hwnd)
        return E_UNEXPECTED;
    // RECT holds edges but MoveWindow wants a size: left 10 and right 110 make a width of 100.
    MoveWindow(m_hwnd, prect->left, prect->top, prect->right - prect->left,
               prect->bottom - prect->top, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Apply() {
    if (!m_bObjectSet || !m_pPageSite)
        return E_UNEXPECTED;
    if (!m_bDirty)
        return S_OK;
    const HRESULT hr = OnApplyChanges();
    // The flag survives a failed attempt, so the next Apply calls the hook again.
    if (SUCCEEDED(hr))
        m_bDirty = FALSE;
    return hr;
}
