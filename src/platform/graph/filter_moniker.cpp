#include "platform/graph/filter_moniker.h"

namespace korvan::graph {

// Monikers need the platform's IMoniker; until it is declared the mapper's
// enumeration reports itself as not implemented (FindMatchingFilters serves
// the graph meanwhile).
HRESULT CreateFilterMonikerEnum(std::vector<MatchedFilter>, IEnumMoniker** ppEnum) {
    *ppEnum = nullptr;
    return E_NOTIMPL;
}

} // namespace korvan::graph
