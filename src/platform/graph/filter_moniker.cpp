/*
 * Turns a list of matched filters into COM monikers. CreateFilterMonikerEnum moves the list into
 * an enumerator, whose Next builds a new moniker from a copy of each entry, so a moniker does not
 * depend on the enumerator's life. A moniker is identified by its display name, built once at
 * construction: GetDisplayName, IsEqual and Hash all work from it, while BindToObject needs the
 * CLSID alone.
 */
#include "platform/graph/filter_moniker.h"

#include "platform/graph/com_activation.h"
#include "platform/win32/com_object.h"

#include <cstring>
#include <new>

namespace korvan::graph {
namespace {

// The moniker of one registered filter.
class CFilterMoniker : public KorvanComObject<IMoniker> {
public:
    // The name is built from m_filter, as the parameter has been moved from by then. This relies
    // on m_filter being declared before m_displayName, since members are initialised in
    // declaration order.
    explicit CFilterMoniker(MatchedFilter filter)
        : m_filter(std::move(filter)), m_displayName(FilterDisplayName(m_filter)) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        return Answer(riid, ppv, IID_IPersist, IID_IPersistStream, IID_IMoniker);
    }

    // Not persistable: a filter moniker is found again through the mapper.
    STDMETHODIMP GetClassID(CLSID* clsid) override {
        if (clsid)
            *clsid = CLSID_NULL;
        return E_NOTIMPL;
    }
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

    // Creates the filter.
    STDMETHODIMP BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** result) override {
        return CoCreateInstance(m_filter.clsid, nullptr, CLSCTX_INPROC_SERVER, riid, result);
    }
    STDMETHODIMP BindToStorage(IBindCtx*, IMoniker*, REFIID, void** result) override {
        if (result)
            *result = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker** reduced) override {
        if (!reduced)
            return E_POINTER;
        *reduced = this;
        // The caller gets another pointer to this same object and will release it, so it needs its
        // own reference.
        AddRef();
        return MK_S_REDUCED_TO_SELF;
    }
    STDMETHODIMP ComposeWith(IMoniker*, BOOL, IMoniker** composite) override {
        if (composite)
            *composite = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP Enum(BOOL, IEnumMoniker** items) override {
        if (items)
            *items = nullptr;
        return S_OK;
    }
    STDMETHODIMP IsEqual(IMoniker* other) override {
        if (!other)
            return E_POINTER;
        // Two separate objects are equal when their display names match exactly. A moniker that
        // cannot give its name counts as different, not as an error.
        LPOLESTR name = nullptr;
        if (FAILED(other->GetDisplayName(nullptr, nullptr, &name)) || !name)
            return S_FALSE;
        const bool same = m_displayName == name;
        CoTaskMemFree(name);
        return same ? S_OK : S_FALSE;
    }
    STDMETHODIMP Hash(DWORD* hash) override {
        if (!hash)
            return E_POINTER;
        // Each UTF-16 unit is xored in and the result multiplied, wrapping at 32 bits. Hashing the
        // string that IsEqual compares gives equal monikers equal hashes.
        DWORD h = 2166136261u;
        for (char16_t ch : m_displayName)
            h = (h ^ ch) * 16777619u;
        *hash = h;
        return S_OK;
    }
    STDMETHODIMP IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return S_FALSE; }
    STDMETHODIMP GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return E_NOTIMPL; }
    STDMETHODIMP Inverse(IMoniker** inverse) override {
        if (inverse)
            *inverse = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP CommonPrefixWith(IMoniker*, IMoniker** prefix) override {
        if (prefix)
            *prefix = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP RelativePathTo(IMoniker*, IMoniker** path) override {
        if (path)
            *path = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
        if (!name)
            return E_POINTER;
        // The extra unit holds the terminating null: a 10-character name takes 22 bytes.
        const size_t bytes = (m_displayName.size() + 1) * sizeof(char16_t);
        *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!*name)
            return E_OUTOFMEMORY;
        std::memcpy(*name, m_displayName.c_str(), bytes);
        return S_OK;
    }
    STDMETHODIMP ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG* eaten,
                                  IMoniker** result) override {
        if (eaten)
            *eaten = 0;
        if (result)
            *result = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP IsSystemMoniker(DWORD* kind) override {
        if (kind)
            *kind = 0; // MKSYS_NONE
        return S_FALSE;
    }

private:
    const MatchedFilter m_filter;
    const std::u16string m_displayName;
};

// Holds its own list and a position that stays between 0 and the list's size: Next stops at the
// end and Skip clamps. Skip's subtraction would wrap if that were broken.
class CFilterMonikerEnum : public KorvanComObject<IEnumMoniker> {
public:
    CFilterMonikerEnum(std::vector<MatchedFilter> filters, size_t position)
        : m_filters(std::move(filters)), m_position(position) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        return Answer(riid, ppv, IID_IEnumMoniker);
    }
    STDMETHODIMP Next(ULONG count, IMoniker** items, ULONG* fetched) override {
        if (!items)
            return E_POINTER;
        // Without fetched, a caller asking for several items could not learn how many slots were
        // filled.
        if (!fetched && count > 1)
            return E_INVALIDARG;
        ULONG got = 0;
        while (got < count && m_position < m_filters.size()) {
            auto* moniker = new (std::nothrow) CFilterMoniker(m_filters[m_position]);
            if (!moniker)
                break;
            // Advances only once the moniker exists, so a failed allocation leaves this filter
            // next in line.
            ++m_position;
            items[got++] = moniker;
        }
        if (fetched)
            *fetched = got;
        return got == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        // Comparing with the remainder avoids an overflowing sum. With 5 filters at position 3,
        // Skip(2) reaches 5 and returns S_OK; Skip(3) also stops at 5 but returns S_FALSE.
        if (count > m_filters.size() - m_position) {
            m_position = m_filters.size();
            return S_FALSE;
        }
        m_position += count;
        return S_OK;
    }
    STDMETHODIMP Reset() override {
        m_position = 0;
        return S_OK;
    }
    // The clone copies the list and the current position, then moves independently.
    STDMETHODIMP Clone(IEnumMoniker** clone) override {
        if (!clone)
            return E_POINTER;
        *clone = new (std::nothrow) CFilterMonikerEnum(m_filters, m_position);
        return *clone ? S_OK : E_OUTOFMEMORY;
    }

private:
    const std::vector<MatchedFilter> m_filters;
    size_t m_position;
};

} // namespace

// An empty list still gives an enumerator; asking its Next for one item returns S_FALSE.
HRESULT CreateFilterMonikerEnum(std::vector<MatchedFilter> filters, IEnumMoniker** ppEnum) {
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = new (std::nothrow) CFilterMonikerEnum(std::move(filters), 0);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

} // namespace korvan::graph
