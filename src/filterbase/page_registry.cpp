#include "filterbase/page_registry.h"

#include <new>

namespace {

// The registry, a global object of the module: built by the runtime before the module's entry
// runs and destroyed after it has handled the detach.
struct PageRegistry {
    CCritSec m_lock;
    std::vector<VeltoPageEntry> m_list;
};

PageRegistry g_pageRegistry;

} // namespace

CVeltoPageListHold::CVeltoPageListHold(CCritSec* lock, const std::vector<VeltoPageEntry>& list)
    : m_lock(lock), m_list(list) {
    m_lock->Lock();
}

CVeltoPageListHold::~CVeltoPageListHold() {
    m_lock->Unlock();
}

HRESULT CVeltoPropertyPageLoader::RegisterPage(GUID pageClsid, GUID filterClsid) {
    CAutoLock lock(&g_pageRegistry.m_lock);
    for (const VeltoPageEntry& entry : g_pageRegistry.m_list)
        if (IsEqualGUID(entry.pageClsid, pageClsid) && IsEqualGUID(entry.filterClsid, filterClsid))
            return S_OK;
    try {
        g_pageRegistry.m_list.push_back(VeltoPageEntry{pageClsid, filterClsid});
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

CVeltoPageListHold CVeltoPropertyPageLoader::GetPageList() {
    return CVeltoPageListHold(&g_pageRegistry.m_lock, g_pageRegistry.m_list);
}
