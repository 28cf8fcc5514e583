// The bind context: bound objects, object parameters and bind options over the process's table.
#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/win32/com_object.h"
#include "platform/win32/moniker.h"

namespace {

// Each pointer in m_bound and m_params owns one reference, taken at registration and given back on
// revocation, replacement or destruction.
class BindContext final : public KorvanComObject<IBindCtx> {
public:
    ~BindContext() override {
        ReleaseBoundObjects();
        for (auto& param : m_params)
            param.second->Release();
    }

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        return Answer(riid, ppv, IID_IBindCtx);
    }
    STDMETHOD(RegisterObjectBound)(IUnknown* object) override {
        if (!object)
            return E_INVALIDARG;
        object->AddRef();
        m_bound.push_back(object);
        return S_OK;
    }
    // Drops one matching entry per call: an object registered twice sits in the list twice with
    // two references, so it takes two revocations to let go of it.
    STDMETHOD(RevokeObjectBound)(IUnknown* object) override {
        for (auto it = m_bound.begin(); it != m_bound.end(); ++it) {
            if (*it == object) {
                // The entry goes first, because Release may destroy the object and its destructor
                // could call back into this context.
                m_bound.erase(it);
                object->Release();
                return S_OK;
            }
        }
        return MK_E_NOTBINDABLE;
    }
    STDMETHOD(ReleaseBoundObjects)() override {
        // The list is emptied into a local before any Release, so an object that calls back while
        // it is being released cannot change the vector under this loop.
        std::vector<IUnknown*> bound;
        bound.swap(m_bound);
        for (IUnknown* object : bound)
            object->Release();
        return S_OK;
    }
    STDMETHOD(SetBindOptions)(BIND_OPTS* options) override {
        if (!options || options->cbStruct < sizeof(BIND_OPTS))
            return E_INVALIDARG;
        m_options = *options;
        // The caller's structure may be a larger extension of BIND_OPTS; only the base part was
        // copied, so the stored size must describe that part.
        m_options.cbStruct = sizeof(BIND_OPTS);
        return S_OK;
    }
    STDMETHOD(GetBindOptions)(BIND_OPTS* options) override {
        if (!options || options->cbStruct < sizeof(BIND_OPTS))
            return E_INVALIDARG;
        *options = m_options;
        return S_OK;
    }
    STDMETHOD(GetRunningObjectTable)(IRunningObjectTable** table) override {
        return ::GetRunningObjectTable(0, table);
    }
    STDMETHOD(RegisterObjectParam)(LPOLESTR key, IUnknown* object) override {
        if (!key || !object)
            return E_INVALIDARG;
        // The new reference comes before the old one is dropped, so registering the same object
        // again under its key cannot destroy it in between.
        object->AddRef();
        // Indexing creates a null slot for a new key, hence the test before Release.
        IUnknown*& slot = m_params[key];
        if (slot)
            slot->Release();
        slot = object;
        return S_OK;
    }
    STDMETHOD(GetObjectParam)(LPOLESTR key, IUnknown** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        auto it = key ? m_params.find(key) : m_params.end();
        if (it == m_params.end())
            return E_FAIL;
        *object = it->second;
        it->second->AddRef();
        return S_OK;
    }
    STDMETHOD(EnumObjectParam)(IEnumString** keys) override {
        if (keys)
            *keys = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(RevokeObjectParam)(LPOLESTR key) override {
        auto it = key ? m_params.find(key) : m_params.end();
        if (it == m_params.end())
            return S_FALSE;
        it->second->Release();
        m_params.erase(it);
        return S_OK;
    }

private:
    std::vector<IUnknown*> m_bound;
    std::map<std::u16string, IUnknown*> m_params;
    BIND_OPTS m_options{sizeof(BIND_OPTS), 0, STGM_READWRITE, 0};
};

} // namespace

HRESULT CreateBindCtx(DWORD reserved, LPBC* context) {
    if (!context)
        return E_INVALIDARG;
    *context = nullptr;
    if (reserved != 0)
        return E_INVALIDARG;
    // A new object starts with one reference, which passes to the caller without an AddRef.
    auto* created = new (std::nothrow) BindContext;
    if (!created)
        return E_OUTOFMEMORY;
    *context = created;
    return S_OK;
}
