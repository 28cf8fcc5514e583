// Monikers of registered filters, as EnumMatchingFilters hands them out: the
// display name "@device:sw:{category}\{instance}", BindToObject creates the
// filter through CoCreateInstance.
#pragma once

#include "platform/graph/filter_mapper.h"

namespace korvan::graph {

// An enumerator over the monikers of filters (in the given order).
HRESULT CreateFilterMonikerEnum(std::vector<MatchedFilter> filters, IEnumMoniker** ppEnum);

} // namespace korvan::graph
