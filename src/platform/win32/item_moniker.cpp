// The item moniker: a name made of a delimiter and an item, as the Running Object Table uses it.
#include <new>
#include <string>

#include "platform/win32/com_memory.h"
#include "platform/win32/com_object.h"
#include "platform/win32/moniker.h"
#include "platform/win32/wide_text.h"

namespace {

// The copy belongs to the caller, who frees it with CoTaskMemFree; on failure *out is NULL.
HRESULT CopyToTaskMemory(const std::u16string& text, LPOLESTR* out) {
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (!*out)
        return E_OUTOFMEMORY;
    // The string's copy() writes no terminator, so the extra character allocated above is filled
    // by hand.
    text.copy(*out, text.size());
    (*out)[text.size()] = 0;
    return S_OK;
}

// The display name of any moniker, lower-cased, for comparisons; empty when it has none.
std::u16string FoldedDisplayName(IMoniker* moniker) {
    LPOLESTR name = nullptr;
    if (!moniker || FAILED(moniker->GetDisplayName(nullptr, nullptr, &name)) || !name)
        return std::u16string();
    // The name is copied into a string first because the task memory is freed on the next line.
    std::u16string folded = KorvanToLowerW(std::u16string(name));
    CoTaskMemFree(name);
    return folded;
}

// An immutable name without parts. Delimiter and item are joined at construction and not kept
// apart, so ("!", "Doc") and (none, "!Doc") give equal monikers. Equality and hash ignore case,
// while the display name keeps it. Methods that answer the moniker itself call AddRef first,
// giving the caller a reference of its own.
class ItemMoniker final : public KorvanComObject<IMoniker> {
public:
    ItemMoniker(std::u16string delimiter, std::u16string item)
        : m_displayName(std::move(delimiter) + item) {}

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        return Answer(riid, ppv, IID_IPersist, IID_IPersistStream, IID_IMoniker);
    }
    STDMETHOD(GetClassID)(CLSID* clsid) override {
        if (!clsid)
            return E_POINTER;
        *clsid = CLSID_ItemMoniker;
        return S_OK;
    }
    // The name never changes after construction, so there is nothing to save.
    STDMETHOD(IsDirty)() override { return S_FALSE; }
    // The persistent form is not needed in-process.
    STDMETHOD(Load)(IStream*) override { return E_NOTIMPL; }
    STDMETHOD(Save)(IStream*, BOOL) override { return E_NOTIMPL; }
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER*) override { return E_NOTIMPL; }

    // Binds to the object the table holds under this name.
    STDMETHOD(BindToObject)(IBindCtx*, IMoniker*, REFIID riid, void** result) override {
        if (!result)
            return E_POINTER;
        *result = nullptr;
        IRunningObjectTable* table = nullptr;
        HRESULT hr = GetRunningObjectTable(0, &table);
        if (FAILED(hr))
            return hr;
        IUnknown* object = nullptr;
        hr = table->GetObject(this, &object);
        // The table is let go before the lookup result is examined, so no path leaks it.
        table->Release();
        // Any lookup failure is reported as "no object"; only a failure to get the table itself
        // keeps its own code.
        if (FAILED(hr))
            return MK_E_NOOBJECT;
        // The lookup's reference is dropped whether or not the interface is found; on success
        // *result holds a separate one.
        hr = object->QueryInterface(riid, result);
        object->Release();
        return hr;
    }
    STDMETHOD(BindToStorage)(IBindCtx*, IMoniker*, REFIID, void** result) override {
        if (result)
            *result = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(Reduce)(IBindCtx*, DWORD, IMoniker**, IMoniker** reduced) override {
        if (!reduced)
            return E_POINTER;
        AddRef();
        *reduced = this;
        // A success code other than S_OK: callers should test with SUCCEEDED and release *reduced.
        return MK_S_REDUCED_TO_SELF;
    }
    STDMETHOD(ComposeWith)(IMoniker* right, BOOL, IMoniker** composite) override {
        if (!composite)
            return E_POINTER;
        *composite = nullptr;
        // With nothing on the right, the composite is this moniker itself.
        if (right)
            return E_NOTIMPL; // no composite monikers here
        AddRef();
        *composite = this;
        return S_OK;
    }
    STDMETHOD(Enum)(BOOL, IEnumMoniker** items) override {
        if (!items)
            return E_POINTER;
        *items = nullptr;
        // Success with a NULL enumerator means there are no parts to list; callers must check the
        // pointer before using it.
        return S_OK;
    }
    STDMETHOD(IsEqual)(IMoniker* other) override {
        DWORD kind = MKSYS_NONE;
        // A moniker of another kind is unequal even if its display name reads the same, and NULL
        // is unequal to everything.
        if (!other || FAILED(other->IsSystemMoniker(&kind)) || kind != MKSYS_ITEMMONIKER)
            return S_FALSE;
        return FoldedDisplayName(other) == KorvanToLowerW(m_displayName) ? S_OK : S_FALSE;
    }
    STDMETHOD(Hash)(DWORD* hash) override {
        if (!hash)
            return E_POINTER;
        DWORD value = 2166136261u;
        // Hashes the same lower-cased name that IsEqual compares, so equal monikers get equal
        // hashes; hashing m_displayName as it stands would break that. Each UTF-16 unit is mixed
        // in whole, and the product wraps at 32 bits.
        for (char16_t c : KorvanToLowerW(m_displayName))
            value = (value ^ c) * 16777619u;
        *hash = value;
        return S_OK;
    }
    STDMETHOD(IsRunning)(IBindCtx*, IMoniker*, IMoniker* newlyRunning) override {
        // A match with the moniker just started settles the answer without asking the table.
        if (newlyRunning && IsEqual(newlyRunning) == S_OK)
            return S_OK;
        IRunningObjectTable* table = nullptr;
        HRESULT hr = GetRunningObjectTable(0, &table);
        if (FAILED(hr))
            return hr;
        hr = table->IsRunning(this);
        table->Release();
        return hr;
    }
    STDMETHOD(GetTimeOfLastChange)(IBindCtx*, IMoniker*, FILETIME*) override {
        // The FILETIME is left unwritten.
        return MK_E_UNAVAILABLE;
    }
    STDMETHOD(Inverse)(IMoniker** inverse) override {
        if (inverse)
            *inverse = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(CommonPrefixWith)(IMoniker* other, IMoniker** prefix) override {
        if (!prefix)
            return E_POINTER;
        *prefix = nullptr;
        // The prefix is all or nothing: "!ab" and "!ac" have none in common. IsEqual answers
        // S_FALSE for NULL, so a NULL other ends here as well.
        if (IsEqual(other) != S_OK)
            return MK_E_NOPREFIX;
        AddRef();
        *prefix = this;
        return MK_S_US;
    }
    STDMETHOD(RelativePathTo)(IMoniker*, IMoniker** path) override {
        if (path)
            *path = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(GetDisplayName)(IBindCtx*, IMoniker*, LPOLESTR* name) override {
        if (!name)
            return E_POINTER;
        // Each call allocates a fresh copy for its caller to free.
        return CopyToTaskMemory(m_displayName, name);
    }
    STDMETHOD(ParseDisplayName)
    (IBindCtx*, IMoniker*, LPOLESTR, ULONG* eaten, IMoniker** result) override {
        if (eaten)
            *eaten = 0;
        if (result)
            *result = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(IsSystemMoniker)(DWORD* kind) override {
        if (!kind)
            return E_POINTER;
        *kind = MKSYS_ITEMMONIKER;
        return S_OK;
    }

private:
    // Being const, it can be read from several threads without a lock.
    const std::u16string m_displayName;
};

} // namespace

HRESULT CreateItemMoniker(LPCOLESTR delimiter, LPCOLESTR item, LPMONIKER* moniker) {
    if (!moniker)
        return E_POINTER;
    *moniker = nullptr;
    if (!item)
        return E_INVALIDARG;
    // A NULL delimiter counts as empty, so the item alone becomes the name; "!" and "Doc" give
    // "!Doc".
    auto* created = new (std::nothrow)
        ItemMoniker(delimiter ? std::u16string(delimiter) : std::u16string(), item);
    if (!created)
        return E_OUTOFMEMORY;
    *moniker = created;
    return S_OK;
}
