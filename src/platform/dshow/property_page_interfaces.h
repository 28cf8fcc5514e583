// The OLE property page interfaces a filter's pages and their host use.
#pragma once

#include "platform/dshow/dshow_guids.h"
#include "platform/win32/windows.h"

// IPropertyPageSite::OnStatusChange flags.
inline constexpr DWORD PROPPAGESTATUS_DIRTY = 0x1;
inline constexpr DWORD PROPPAGESTATUS_VALIDATE = 0x2;
inline constexpr DWORD PROPPAGESTATUS_CLEAN = 0x4;

// The frame that holds a page.
struct IPropertyPageSite : public IUnknown {
    // The page's dirty or validate state changed (PROPPAGESTATUS_*).
    virtual HRESULT OnStatusChange(DWORD dwFlags) = 0;
    virtual HRESULT GetLocaleID(LCID* pLocaleID) = 0;
    virtual HRESULT GetPageContainer(IUnknown** ppUnk) = 0;
    virtual HRESULT TranslateAccelerator(MSG* pMsg) = 0;
};

struct IPropertyPage : public IUnknown {
    // Gives the page its frame (NULL takes it away); the page holds a reference.
    virtual HRESULT SetPageSite(IPropertyPageSite* pPageSite) = 0;
    // Creates the page's dialog as a child of hWndParent within pRect.
    virtual HRESULT Activate(HWND hWndParent, LPCRECT pRect, BOOL bModal) = 0;
    // Destroys the dialog.
    virtual HRESULT Deactivate() = 0;
    // Title (CoTaskMem text, the caller frees it) and size of the page.
    virtual HRESULT GetPageInfo(PROPPAGEINFO* pPageInfo) = 0;
    // The objects the page shows: one object connects, none disconnects.
    virtual HRESULT SetObjects(ULONG cObjects, IUnknown** ppUnk) = 0;
    virtual HRESULT Show(UINT nCmdShow) = 0;
    virtual HRESULT Move(LPCRECT pRect) = 0;
    // S_OK when the page has changes not yet applied.
    virtual HRESULT IsPageDirty() = 0;
    virtual HRESULT Apply() = 0;
    virtual HRESULT Help(LPCOLESTR pszHelpDir) = 0;
    virtual HRESULT TranslateAccelerator(MSG* pMsg) = 0;
};

// An object that names its property pages.
struct ISpecifyPropertyPages : public IUnknown {
    // pPages->pElems from CoTaskMemAlloc; the caller frees it.
    virtual HRESULT GetPages(CAUUID* pPages) = 0;
};
