// CVeltoBaseFilterAbout: IVeltoFilterAbout over three built-in vendor texts and the module's
// own version resource, which is read at the first call that needs it and kept. It does not
// implement IUnknown: the class that derives from it answers those methods (the filter template
// through its owner). Its CVeltoIPPCpuInfo base gathers the processor information.
//
// The rows, in order: "Product Version" and "File Version" from the fixed information, then
// the string entries of the first translation that the version-row table names (ten rows with
// the module's own resource).
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "filterbase/filter_interfaces.h"
#include "filterbase/ipp_cpu_info.h"
#include "filterbase/scoped_bstr.h"

class CVeltoBaseFilterAbout : public IVeltoFilterAbout, public CVeltoIPPCpuInfo {
public:
    CVeltoBaseFilterAbout() = default;
    ~CVeltoBaseFilterAbout() override = default;

    // Every method loads the version information first and answers its error (E_FAIL without a
    // version resource or module path) without touching an out.
    STDMETHODIMP GetVendorInfo(BSTR* vendor, BSTR* description, BSTR* webAddress) override;
    STDMETHODIMP GetVersion(DWORD* major, DWORD* minor, DWORD* build, DWORD* revision,
                            BSTR* comments) override;
    STDMETHODIMP GetFileProperty(LONG index, BSTR* name, BSTR* value) override;

    // Reads the module's version resource once: S_OK when loaded (now or before); a failed load
    // is tried again at the next call. Serialised, so concurrent first calls load once.
    HRESULT LoadVersionInfo();
    // Copies row index (taken as unsigned) into *name and *value: S_OK; VFW_S_NO_MORE_ITEMS past
    // the last row, both NULL; E_FAIL when a copy cannot be made.
    HRESULT GetVersionRow(LONG index, BSTR* name, BSTR* value);

private:
    std::mutex m_loadLock; // guards the record until it is loaded; it never changes after
    bool m_bLoaded = false;
    std::vector<std::pair<CScopedBstr, CScopedBstr>> m_rows;
    WORD m_wLanguage = 0;
    WORD m_wCodePage = 0;
    WORD m_productVersion[4] = {};
    WORD m_fileVersion[4] = {};
};
