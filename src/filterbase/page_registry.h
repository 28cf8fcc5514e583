// The process-wide property-page registry: which property pages belong to which filter class.
// A filter registers its pages when it is constructed; the filter template reads the list to
// decide whether it exposes ISpecifyPropertyPages and to answer GetPages. Entries are never
// removed while the module is loaded. The registry's lock is a leaf lock: nothing else is
// locked while it is held. The registry loads no module and creates no page.
#pragma once

#include <vector>

#include "platform/dshow/critical_section.h"

struct VeltoPageEntry {
    GUID pageClsid;
    GUID filterClsid;
};

// Read access to the page list while holding the registry's lock, for as long as the object
// lives.
class CVeltoPageListHold {
public:
    CVeltoPageListHold(CCritSec* lock, const std::vector<VeltoPageEntry>& list);
    ~CVeltoPageListHold();
    CVeltoPageListHold(const CVeltoPageListHold&) = delete;
    CVeltoPageListHold& operator=(const CVeltoPageListHold&) = delete;

    // The entries in the order of their first registration.
    const std::vector<VeltoPageEntry>& List() const { return m_list; }

private:
    CCritSec* const m_lock;
    const std::vector<VeltoPageEntry>& m_list;
};

// The class through which filters reach the registry; its operations are class-wide.
class CVeltoPropertyPageLoader {
public:
    CVeltoPropertyPageLoader() = default;
    // Does nothing to the registry: an entry outlives the filter that registered it.
    virtual ~CVeltoPropertyPageLoader() = default;

    // Adds {pageClsid, filterClsid} unless an equal entry is listed: S_OK either way;
    // E_OUTOFMEMORY when the list cannot grow (it is then unchanged).
    static HRESULT RegisterPage(GUID pageClsid, GUID filterClsid);
    // The list, with the registry's lock held until the returned object goes.
    static CVeltoPageListHold GetPageList();
};
