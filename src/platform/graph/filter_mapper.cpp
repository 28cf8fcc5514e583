/*
 * Stores filter registrations under HKEY_CLASSES_ROOT and searches them by merit and pin types.
 * Registering encodes a FilterRecord into the FilterData value of an instance key below a
 * category; a search walks the categories, decodes the records, tests them against a FilterQuery
 * and sorts the matches by merit. The first-generation calls build a record in steps, so a filter
 * has to be registered before its pins, and a pin before its types. Those steps read, change and
 * rewrite the stored record, and find a pin through PinNames, a list kept parallel to the record's
 * pins. The mapper's methods use no member fields: the registry is the shared state.
 */
#include "platform/graph/filter_mapper.h"

#include "platform/dshow/dshow_guids.h"
#include "platform/dshow/registry_key.h"
#include "platform/graph/filter_moniker.h"

#include <algorithm>
#include <new>

namespace korvan::graph {
namespace {

// FilterData larger than this is not a filter record.
constexpr DWORD kMaxFilterData = 1u << 20;

std::u16string CategoryPath(REFCLSID category) {
    return u"CLSID\\" + GuidText(category) + u"\\Instance";
}

// The instance is the last path component. Registering, searching and unregistering build the key
// through this helper, so they agree on where a record lives.
std::u16string InstancePath(REFCLSID category, const std::u16string& instance) {
    return CategoryPath(category) + u"\\" + instance;
}

// Wraps a registry status as an HRESULT; for example ERROR_FILE_NOT_FOUND (2) becomes 0x80070002,
// which FAILED() recognises, while the raw positive 2 would pass as success.
HRESULT FromStatus(LSTATUS rc) {
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(rc));
}

// Creates the instance key and writes its three values in turn. The first failing call skips the
// rest and supplies the returned status. A null name is stored as an empty string.
HRESULT WriteRecord(const std::u16string& path, REFCLSID clsid, LPCWSTR name,
                    const FilterRecord& record) {
    RegistryKey key;
    LSTATUS rc = key.Create(HKEY_CLASSES_ROOT, path);
    if (rc == ERROR_SUCCESS)
        rc = key.SetString(u"FriendlyName", name ? name : u"");
    if (rc == ERROR_SUCCESS)
        rc = key.SetString(u"CLSID", GuidText(clsid));
    if (rc == ERROR_SUCCESS)
        rc = key.SetBinary(u"FilterData", EncodeFilterData(record));
    return FromStatus(rc);
}

HRESULT ReadRecord(const RegistryKey& key, FilterRecord& record) {
    std::vector<BYTE> data;
    const LSTATUS rc = key.QueryBinary(u"FilterData", data, kMaxFilterData);
    if (rc != ERROR_SUCCESS)
        return FromStatus(rc);
    return DecodeFilterData(data.data(), data.size(), record);
}

// A null GUID is a wildcard on either side, but not equally: a null wanted GUID matches in both
// modes, while a null registered GUID matches a specific request only when exact is false. The
// wanted test has to come first, or two null GUIDs would fail in exact mode.
bool GuidMatches(REFGUID registered, REFGUID wanted, bool exact) {
    if (IsEqualGUID(wanted, GUID_NULL))
        return true;
    if (IsEqualGUID(registered, GUID_NULL))
        return !exact;
    return IsEqualGUID(registered, wanted);
}

// An empty wanted list sets no condition. Otherwise one registered pair has to match one wanted
// pair in both major and minor type, so a pin registered without types fails. A pin holding
// {video, null} meets a request for {video, RGB24} in loose mode but not in exact mode.
bool PinTypesMatch(const PinRecord& pin, const std::vector<PinTypeRecord>& wanted, bool exact) {
    if (wanted.empty())
        return true;
    for (const PinTypeRecord& have : pin.types)
        for (const PinTypeRecord& want : wanted)
            if (GuidMatches(have.major, want.major, exact) &&
                GuidMatches(have.minor, want.minor, exact))
                return true;
    return false;
}

bool RecordMatches(const FilterRecord& record, const FilterQuery& query) {
    if (record.merit < query.minimumMerit)
        return false;
    // One single pin has to meet the direction, renderer and type conditions together; they can't
    // be spread over several pins. The render flag counts only inside this branch, so it has no
    // effect when inputNeeded is false.
    if (query.inputNeeded) {
        const bool found = std::any_of(record.pins.begin(), record.pins.end(), [&](auto& pin) {
            return !(pin.flags & REG_PINFLAG_B_OUTPUT) &&
                   (!query.render || (pin.flags & REG_PINFLAG_B_RENDERER)) &&
                   PinTypesMatch(pin, query.inputTypes, query.exactMatch);
        });
        if (!found)
            return false;
    }
    if (query.outputNeeded) {
        const bool found = std::any_of(record.pins.begin(), record.pins.end(), [&](auto& pin) {
            return (pin.flags & REG_PINFLAG_B_OUTPUT) &&
                   PinTypesMatch(pin, query.outputTypes, query.exactMatch);
        });
        if (!found)
            return false;
    }
    return true;
}

// The categories to search: "DirectShow Filters" and every created one.
std::vector<CLSID> Categories() {
    // The legacy category is put in first, so it is searched even if the category list can't be
    // opened, and its filters lead among those of equal merit.
    std::vector<CLSID> categories{CLSID_LegacyAmFilterCategory};
    RegistryKey key;
    std::vector<std::u16string> names;
    if (key.Open(HKEY_CLASSES_ROOT, CategoryPath(CLSID_ActiveMovieCategories), KEY_READ) ==
            ERROR_SUCCESS &&
        key.SubkeyNames(names) == ERROR_SUCCESS) {
        for (const std::u16string& name : names) {
            CLSID category;
            // Subkey names that don't parse as a CLSID are skipped. The duplicate test keeps a
            // category, the legacy one included, from being searched twice and its filters from
            // being listed twice.
            if (SUCCEEDED(CLSIDFromString(name.c_str(), &category)) &&
                std::none_of(categories.begin(), categories.end(),
                             [&](const CLSID& c) { return IsEqualGUID(c, category); }))
                categories.push_back(category);
        }
    }
    return categories;
}

// Here count is the number of pairs, so types has to hold 2 * count GUIDs: pair 0 is types[0] and
// types[1], pair 1 is types[2] and types[3]. A null array gives an empty list, which PinTypesMatch
// takes as no restriction.
std::vector<PinTypeRecord> TypePairs(DWORD count, const GUID* types) {
    std::vector<PinTypeRecord> pairs;
    for (DWORD i = 0; types && i < count; ++i)
        pairs.push_back({types[2 * i], types[2 * i + 1]});
    return pairs;
}

// First-generation pin names, kept beside the record in pin order.
constexpr const char16_t* kPinNames = u"PinNames";

// Splits the value into zero-terminated UTF-16 names, low byte first: the bytes 41 00 00 00 give
// the one name "A". Two zero bytes in a row at a name's start give an empty name, which keeps
// later names at their pin's index. A missing value gives an empty list.
std::vector<std::u16string> ReadPinNames(const RegistryKey& key) {
    std::vector<BYTE> data;
    std::vector<std::u16string> names;
    if (key.QueryBinary(kPinNames, data, kMaxFilterData) != ERROR_SUCCESS)
        return names;
    std::u16string current;
    // The bound i + 1 keeps the two-byte read inside the data; an odd last byte is ignored.
    // Characters after the last terminator are not added as a name.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t ch = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (ch == 0) {
            names.push_back(current);
            current.clear();
        } else {
            current.push_back(ch);
        }
    }
    return names;
}

// Writes the layout ReadPinNames expects. Empty names still get a terminator, so positions survive
// a round trip.
LSTATUS WritePinNames(const RegistryKey& key, const std::vector<std::u16string>& names) {
    std::vector<BYTE> data;
    for (const std::u16string& name : names) {
        for (char16_t ch : name) {
            data.push_back(static_cast<BYTE>(ch));
            data.push_back(static_cast<BYTE>(ch >> 8));
        }
        data.push_back(0);
        data.push_back(0);
    }
    return key.SetBinary(kPinNames, data);
}

// The first-generation record of a filter, opened for a change.
HRESULT OpenLegacyRecord(REFCLSID filter, RegistryKey& key, FilterRecord& record) {
    const LSTATUS rc =
        key.Open(HKEY_CLASSES_ROOT, InstancePath(CLSID_LegacyAmFilterCategory, GuidText(filter)),
                 KEY_READ | KEY_WRITE);
    if (rc != ERROR_SUCCESS)
        return FromStatus(rc);
    return ReadRecord(key, record);
}

// Returns the first exact, case-sensitive match or -1. The index comes from the names list alone,
// so callers also check it against record.pins.size() before using it. The name must not be null.
int FindPin(const std::vector<std::u16string>& names, LPCWSTR name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace

// Collects the matches of all categories, highest merit first. A category or instance that can't
// be read is skipped rather than failing the search, so one bad registration doesn't hide the
// others. A filter registered in two categories is returned once for each.
std::vector<MatchedFilter> FindMatchingFilters(const FilterQuery& query) {
    std::vector<MatchedFilter> found;
    for (const CLSID& category : Categories()) {
        RegistryKey instances;
        std::vector<std::u16string> names;
        if (instances.Open(HKEY_CLASSES_ROOT, CategoryPath(category), KEY_READ) != ERROR_SUCCESS ||
            instances.SubkeyNames(names) != ERROR_SUCCESS)
            continue;
        for (const std::u16string& instance : names) {
            RegistryKey key;
            if (key.Open(HKEY_CLASSES_ROOT, InstancePath(category, instance), KEY_READ) !=
                ERROR_SUCCESS)
                continue;
            FilterRecord record;
            std::u16string clsidText;
            MatchedFilter match{};
            if (FAILED(ReadRecord(key, record)) || !RecordMatches(record, query) ||
                key.QueryString(u"CLSID", clsidText, 64) != ERROR_SUCCESS ||
                FAILED(CLSIDFromString(clsidText.c_str(), &match.clsid)))
                continue;
            // The result is ignored on purpose of the flow: a filter without a readable friendly
            // name still matches, whereas one without a valid CLSID was dropped above.
            key.QueryString(u"FriendlyName", match.friendlyName, 1024);
            match.merit = record.merit;
            match.category = category;
            match.instance = instance;
            found.push_back(std::move(match));
        }
    }
    // A stable sort keeps equal merits in search order: merits 5, 8, 5 come out as 8, then the
    // first 5, then the second.
    std::stable_sort(
        found.begin(), found.end(),
        [](const MatchedFilter& a, const MatchedFilter& b) { return a.merit > b.merit; });
    return found;
}

// Joins category and instance, the same two parts that InstancePath needs to find the registry key
// again.
std::u16string FilterDisplayName(const MatchedFilter& filter) {
    return u"@device:sw:" + GuidText(filter.category) + u"\\" + filter.instance;
}

CFilterMapper::CFilterMapper(LPUNKNOWN pUnk, HRESULT*) : CUnknown(u"Filter mapper", pUnk) {}

CUnknown* CFilterMapper::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    CUnknown* mapper = new (std::nothrow) CFilterMapper(pUnk, phr);
    if (!mapper && phr)
        *phr = E_OUTOFMEMORY;
    return mapper;
}

// Both mapper interfaces have their own IUnknown base, so the cast picks which one's pointer is
// handed out. Other interfaces go to CUnknown.
STDMETHODIMP CFilterMapper::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IFilterMapper2))
        return GetInterface(static_cast<IFilterMapper2*>(this), ppv);
    if (IsEqualGUID(riid, IID_IFilterMapper))
        return GetInterface(static_cast<IFilterMapper*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Registers the category as an instance of CLSID_ActiveMovieCategories, with its GUID as the
// subkey name. Categories() reads those subkey names, so this makes the category part of later
// searches. The merit stored here plays no part in RecordMatches, which compares the filter's own
// merit.
STDMETHODIMP CFilterMapper::CreateCategory(REFCLSID clsidCategory, DWORD dwCategoryMerit,
                                           LPCWSTR Description) {
    RegistryKey key;
    LSTATUS rc = key.Create(HKEY_CLASSES_ROOT,
                            InstancePath(CLSID_ActiveMovieCategories, GuidText(clsidCategory)));
    if (rc == ERROR_SUCCESS)
        rc = key.SetString(u"FriendlyName", Description ? Description : u"");
    if (rc == ERROR_SUCCESS)
        rc = key.SetString(u"CLSID", GuidText(clsidCategory));
    if (rc == ERROR_SUCCESS)
        rc = key.SetDword(u"Merit", dwCategoryMerit);
    return FromStatus(rc);
}

// Deletes the instance key with everything below it. The defaults for a null category and a null
// instance have to stay the same as in RegisterFilter, or a filter registered with defaults would
// not be found here.
STDMETHODIMP CFilterMapper::UnregisterFilter(const CLSID* pclsidCategory, LPCOLESTR szInstance,
                                             REFCLSID Filter) {
    const CLSID& category = pclsidCategory ? *pclsidCategory : CLSID_LegacyAmFilterCategory;
    const std::u16string instance = szInstance ? std::u16string(szInstance) : GuidText(Filter);
    return FromStatus(RegDeleteTreeW(HKEY_CLASSES_ROOT, InstancePath(category, instance).c_str()));
}

STDMETHODIMP CFilterMapper::RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker**,
                                           const CLSID* pclsidCategory, LPCOLESTR szInstance,
                                           const REGFILTER2* prf2) {
    if (!Name || !prf2)
        return E_POINTER;
    FilterRecord record;
    // The description is converted before the registry is touched, so one that is rejected leaves
    // an existing registration unchanged.
    const HRESULT hr = RecordFromRegFilter2(*prf2, record);
    if (FAILED(hr))
        return hr;
    const CLSID& category = pclsidCategory ? *pclsidCategory : CLSID_LegacyAmFilterCategory;
    const std::u16string instance = szInstance ? std::u16string(szInstance) : GuidText(clsidFilter);
    return WriteRecord(InstancePath(category, instance), clsidFilter, Name, record);
}

STDMETHODIMP CFilterMapper::EnumMatchingFilters(IEnumMoniker** ppEnum, DWORD, BOOL bExactMatch,
                                                DWORD dwMerit, BOOL bInputNeeded, DWORD cInputTypes,
                                                const GUID* pInputTypes, const REGPINMEDIUM*,
                                                const CLSID*, BOOL bRender, BOOL bOutputNeeded,
                                                DWORD cOutputTypes, const GUID* pOutputTypes,
                                                const REGPINMEDIUM*, const CLSID*) {
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = nullptr;
    // A count without an array is refused here because TypePairs would turn it into an empty list,
    // and the search would then accept any type. A count of zero with a null array is valid and
    // means no type condition.
    if ((cInputTypes && !pInputTypes) || (cOutputTypes && !pOutputTypes))
        return E_POINTER;
    FilterQuery query;
    query.exactMatch = bExactMatch != FALSE;
    query.minimumMerit = dwMerit;
    query.inputNeeded = bInputNeeded != FALSE;
    query.inputTypes = TypePairs(cInputTypes, pInputTypes);
    query.render = bRender != FALSE;
    query.outputNeeded = bOutputNeeded != FALSE;
    query.outputTypes = TypePairs(cOutputTypes, pOutputTypes);
    return CreateFilterMonikerEnum(FindMatchingFilters(query), ppEnum);
}

// Starts a first-generation registration in the legacy category, with the merit set and no pins
// added; RegisterPin and RegisterPinType fill in the rest.
STDMETHODIMP CFilterMapper::RegisterFilter(CLSID clsid, LPCWSTR Name, DWORD dwMerit) {
    if (!Name)
        return E_POINTER;
    FilterRecord record;
    record.merit = dwMerit;
    const std::u16string path = InstancePath(CLSID_LegacyAmFilterCategory, GuidText(clsid));
    HRESULT hr = WriteRecord(path, clsid, Name, record);
    if (FAILED(hr))
        return hr;
    RegistryKey key;
    LSTATUS rc = key.Open(HKEY_CLASSES_ROOT, path, KEY_READ | KEY_WRITE);
    // Writing an empty list clears the names left by an earlier registration of the same filter.
    // Otherwise they would be matched by index to pins of the new record.
    if (rc == ERROR_SUCCESS)
        rc = WritePinNames(key, {});
    return FromStatus(rc);
}

STDMETHODIMP CFilterMapper::RegisterFilterInstance(CLSID, LPCWSTR, CLSID*) {
    return E_NOTIMPL;
}

STDMETHODIMP CFilterMapper::RegisterPin(CLSID Filter, LPCWSTR Name, BOOL bRendered, BOOL bOutput,
                                        BOOL bZero, BOOL bMany, CLSID, LPCWSTR) {
    if (!Name)
        return E_POINTER;
    RegistryKey key;
    FilterRecord record;
    const HRESULT hr = OpenLegacyRecord(Filter, key, record);
    if (FAILED(hr))
        return hr;
    std::vector<std::u16string> names = ReadPinNames(key);
    PinRecord pin;
    pin.flags = (bZero ? REG_PINFLAG_B_ZERO : 0) | (bRendered ? REG_PINFLAG_B_RENDERER : 0) |
                (bMany ? REG_PINFLAG_B_MANY : 0) | (bOutput ? REG_PINFLAG_B_OUTPUT : 0);
    const int index = FindPin(names, Name);
    // A known pin gets new flags but keeps its registered types, so registering it again doesn't
    // lose them.
    if (index >= 0 && static_cast<size_t>(index) < record.pins.size()) {
        record.pins[index].flags = pin.flags;
    } else {
        // Brings the list to one name per existing pin before appending, so the new name and the
        // new pin share an index. With two pins and no stored names, the list becomes two empty
        // names plus the new one at index 2, where the pin is added too.
        names.resize(record.pins.size());
        names.push_back(Name);
        record.pins.push_back(pin);
    }
    LSTATUS rc = key.SetBinary(u"FilterData", EncodeFilterData(record));
    if (rc == ERROR_SUCCESS)
        rc = WritePinNames(key, names);
    return FromStatus(rc);
}

// Adds one major and minor type pair to a pin that RegisterPin has already stored; an unknown pin
// name gives VFW_E_NOT_FOUND. Pairs are appended without a duplicate check, so repeating a call
// stores the pair again.
STDMETHODIMP CFilterMapper::RegisterPinType(CLSID clsFilter, LPCWSTR strName, CLSID clsMajorType,
                                            CLSID clsSubType) {
    if (!strName)
        return E_POINTER;
    RegistryKey key;
    FilterRecord record;
    const HRESULT hr = OpenLegacyRecord(clsFilter, key, record);
    if (FAILED(hr))
        return hr;
    const int index = FindPin(ReadPinNames(key), strName);
    if (index < 0 || static_cast<size_t>(index) >= record.pins.size())
        return VFW_E_NOT_FOUND;
    record.pins[index].types.push_back({clsMajorType, clsSubType});
    return FromStatus(key.SetBinary(u"FilterData", EncodeFilterData(record)));
}

// The two nulls select the legacy category and the filter's own GUID as instance, the key that the
// first-generation RegisterFilter writes.
STDMETHODIMP CFilterMapper::UnregisterFilter(CLSID Filter) {
    return UnregisterFilter(nullptr, nullptr, Filter);
}

STDMETHODIMP CFilterMapper::UnregisterFilterInstance(CLSID) {
    return E_NOTIMPL;
}

STDMETHODIMP CFilterMapper::UnregisterPin(CLSID Filter, LPCWSTR Name) {
    if (!Name)
        return E_POINTER;
    RegistryKey key;
    FilterRecord record;
    const HRESULT hr = OpenLegacyRecord(Filter, key, record);
    if (FAILED(hr))
        return hr;
    std::vector<std::u16string> names = ReadPinNames(key);
    const int index = FindPin(names, Name);
    if (index < 0 || static_cast<size_t>(index) >= record.pins.size())
        return VFW_E_NOT_FOUND;
    // Pin and name are removed at the same index to keep both lists parallel: taking B out of A,
    // B, C moves C to index 1 in each.
    record.pins.erase(record.pins.begin() + index);
    names.erase(names.begin() + index);
    LSTATUS rc = key.SetBinary(u"FilterData", EncodeFilterData(record));
    if (rc == ERROR_SUCCESS)
        rc = WritePinNames(key, names);
    return FromStatus(rc);
}

STDMETHODIMP CFilterMapper::EnumMatchingFilters(IEnumRegFilters** ppEnum, DWORD, BOOL, CLSID, CLSID,
                                                BOOL, BOOL, CLSID, CLSID) {
    if (ppEnum)
        *ppEnum = nullptr;
    return E_NOTIMPL;
}

} // namespace korvan::graph
