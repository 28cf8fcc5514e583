// The filter mapper: registered filters kept under
// HKCR\CLSID\{category}\Instance\{instance} (FriendlyName, CLSID, FilterData)
// and found again by media type and merit.
#pragma once

#include "platform/dshow/unknown.h"
#include "platform/graph/filter_data.h"

#include <string>
#include <vector>

namespace korvan::graph {

// One registered filter that matched a query.
struct MatchedFilter {
    CLSID clsid;
    std::u16string friendlyName;
    DWORD merit;
    CLSID category;
    std::u16string instance;
};

// The criteria of EnumMatchingFilters; GUID_NULL matches anything (in a
// registered type too, unless exactMatch).
struct FilterQuery {
    bool exactMatch = false;
    DWORD minimumMerit = 0;
    bool inputNeeded = false;
    std::vector<PinTypeRecord> inputTypes;
    bool render = false;
    bool outputNeeded = false;
    std::vector<PinTypeRecord> outputTypes;
};

// The matching filters of every category, highest merit first (registry
// order among equals). Records that do not parse are skipped.
std::vector<MatchedFilter> FindMatchingFilters(const FilterQuery& query);

// "@device:sw:{category}\{instance}", the display name of a filter's moniker.
std::u16string FilterDisplayName(const MatchedFilter& filter);

class CFilterMapper : public CUnknown, public IFilterMapper2, public IFilterMapper {
public:
    CFilterMapper(LPUNKNOWN pUnk, HRESULT* phr);
    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IFilterMapper2.
    STDMETHODIMP CreateCategory(REFCLSID clsidCategory, DWORD dwCategoryMerit,
                                LPCWSTR Description) override;
    STDMETHODIMP UnregisterFilter(const CLSID* pclsidCategory, LPCOLESTR szInstance,
                                  REFCLSID Filter) override;
    STDMETHODIMP RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker** ppMoniker,
                                const CLSID* pclsidCategory, LPCOLESTR szInstance,
                                const REGFILTER2* prf2) override;
    STDMETHODIMP EnumMatchingFilters(IEnumMoniker** ppEnum, DWORD dwFlags, BOOL bExactMatch,
                                     DWORD dwMerit, BOOL bInputNeeded, DWORD cInputTypes,
                                     const GUID* pInputTypes, const REGPINMEDIUM* pMedIn,
                                     const CLSID* pPinCategoryIn, BOOL bRender, BOOL bOutputNeeded,
                                     DWORD cOutputTypes, const GUID* pOutputTypes,
                                     const REGPINMEDIUM* pMedOut,
                                     const CLSID* pPinCategoryOut) override;

    // IFilterMapper: the same store, filed under "DirectShow Filters"; pins
    // are found again by name (kept beside the record).
    STDMETHODIMP RegisterFilter(CLSID clsid, LPCWSTR Name, DWORD dwMerit) override;
    STDMETHODIMP RegisterFilterInstance(CLSID clsid, LPCWSTR Name, CLSID* MRId) override;
    STDMETHODIMP RegisterPin(CLSID Filter, LPCWSTR Name, BOOL bRendered, BOOL bOutput, BOOL bZero,
                             BOOL bMany, CLSID ConnectsToFilter, LPCWSTR ConnectsToPin) override;
    STDMETHODIMP RegisterPinType(CLSID clsFilter, LPCWSTR strName, CLSID clsMajorType,
                                 CLSID clsSubType) override;
    STDMETHODIMP UnregisterFilter(CLSID Filter) override;
    STDMETHODIMP UnregisterFilterInstance(CLSID MRId) override;
    STDMETHODIMP UnregisterPin(CLSID Filter, LPCWSTR Name) override;
    STDMETHODIMP EnumMatchingFilters(IEnumRegFilters** ppEnum, DWORD dwMerit, BOOL bInputNeeded,
                                     CLSID clsInMaj, CLSID clsInSub, BOOL bRender,
                                     BOOL bOututNeeded, CLSID clsOutMaj, CLSID clsOutSub) override;
};

} // namespace korvan::graph
