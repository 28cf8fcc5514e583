// The process's Running Object Table and the moniker enumerator it hands out.
#include <mutex>
#include <new>
#include <vector>

#include "platform/win32/com_object.h"
#include "platform/win32/moniker.h"

namespace {

// Walks a fixed list of monikers captured when it was made, so later registrations and revocations
// do not show in it. Each stored pointer owns one reference, which the destructor gives back.
// m_next is the position that Next, Skip and Reset share and that a clone starts from.
class MonikerEnumerator final : public KorvanComObject<IEnumMoniker> {
public:
    // Takes over the references of items.
    explicit MonikerEnumerator(std::vector<IMoniker*> items) : m_items(std::move(items)) {}
    ~MonikerEnumerator() override {
        for (IMoniker* item : m_items)
            item->Release();
    }

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        return Answer(riid, ppv, IID_IEnumMoniker);
    }
    STDMETHOD(Next)(ULONG count, IMoniker** items, ULONG* fetched) override {
        if (fetched)
            *fetched = 0;
        // Without fetched the caller may ask for one item at most, since it could not learn how
        // many of several were delivered.
        if (!items || (count > 1 && !fetched))
            return E_POINTER;
        ULONG given = 0;
        while (given < count && m_next < m_items.size()) {
            items[given] = m_items[m_next++];
            items[given]->AddRef();
            ++given;
        }
        if (fetched)
            *fetched = given;
        // With 3 items left, Next(5) hands out 3, sets *fetched to 3 and answers S_FALSE.
        return given == count ? S_OK : S_FALSE;
    }
    STDMETHOD(Skip)(ULONG count) override {
        const size_t left = m_items.size() - m_next;
        // Capped at the end so that m_next never passes the size and the subtraction above cannot
        // wrap. With 2 left, Skip(5) moves by 2 and answers S_FALSE.
        m_next += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    STDMETHOD(Reset)() override {
        m_next = 0;
        return S_OK;
    }
    STDMETHOD(Clone)(IEnumMoniker** clone) override {
        if (!clone)
            return E_POINTER;
        // The copy's destructor releases each item, so the references are taken before it exists
        // and given back below if the allocation fails.
        for (IMoniker* item : m_items)
            item->AddRef();
        auto* copy = new (std::nothrow) MonikerEnumerator(m_items);
        if (!copy) {
            for (IMoniker* item : m_items)
                item->Release();
            *clone = nullptr;
            return E_OUTOFMEMORY;
        }
        copy->m_next = m_next;
        *clone = copy;
        return S_OK;
    }

private:
    std::vector<IMoniker*> m_items;
    size_t m_next = 0;
};

// One table per process. It is never destroyed: entries left at exit stay, like a leak would.
class RunningObjectTable final : public IRunningObjectTable {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IRunningObjectTable) {
            *ppv = static_cast<IRunningObjectTable*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The table lives until the process ends, so references are not counted and QueryInterface can
    // hand out the pointer without adding one.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }

    STDMETHOD(Register)(DWORD flags, IUnknown* object, IMoniker* name, DWORD* cookie) override {
        if (!cookie)
            return E_INVALIDARG;
        *cookie = 0;
        if (!object || !name)
            return E_INVALIDARG;
        const bool keepAlive = (flags & ROTFLAGS_REGISTRATIONKEEPSALIVE) != 0;
        // Comparing names calls out of the table, so it happens before the lock is taken.
        std::vector<IMoniker*> names = Names();
        bool already = false;
        for (IMoniker* existing : names) {
            // The || skips further comparisons after the first match, but the loop runs on because
            // each name from Names carries a reference to release.
            already = already || name->IsEqual(existing) == S_OK;
            existing->Release();
        }
        // The entry owns a reference on the name in either case, but on the object only with
        // ROTFLAGS_REGISTRATIONKEEPSALIVE. Without that flag the registration must be revoked
        // before the object is destroyed, because Snapshot still calls AddRef on it.
        name->AddRef();
        if (keepAlive)
            object->AddRef();
        std::lock_guard<std::mutex> hold(m_lock);
        // Zero is kept out of use, since Register leaves it in *cookie on failure: after
        // 0xFFFFFFFF the counter wraps to 0 and is stepped on to 1.
        if (++m_lastCookie == 0)
            ++m_lastCookie;
        m_entries.push_back(Entry{m_lastCookie, object, name, keepAlive, FILETIME{}});
        *cookie = m_lastCookie;
        return already ? MK_S_MONIKERALREADYREGISTERED : S_OK;
    }
    STDMETHOD(Revoke)(DWORD cookie) override {
        Entry removed{};
        {
            std::lock_guard<std::mutex> hold(m_lock);
            auto it = Find(cookie);
            if (it == m_entries.end())
                return E_INVALIDARG;
            removed = *it;
            m_entries.erase(it);
        }
        // Released outside the lock: the object's destruction may come back to the table.
        removed.name->Release();
        if (removed.keepAlive)
            removed.object->Release();
        return S_OK;
    }
    STDMETHOD(IsRunning)(IMoniker* name) override {
        IUnknown* object = nullptr;
        const HRESULT hr = GetObject(name, &object);
        if (FAILED(hr))
            return hr == MK_E_UNAVAILABLE ? S_FALSE : hr;
        object->Release();
        return S_OK;
    }
    STDMETHOD(GetObject)(IMoniker* name, IUnknown** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!name)
            return E_INVALIDARG;
        // The comparisons run without m_lock, as IsEqual may come back to the table. The loop goes
        // on after a match so that Unhold pairs with every reference Snapshot took; the first
        // match in registration order wins.
        for (const Entry& entry : Snapshot()) {
            if (!*object && name->IsEqual(entry.name) == S_OK) {
                *object = entry.object;
                // Taken before Unhold drops the snapshot's reference, so the object cannot vanish
                // in between.
                entry.object->AddRef();
            }
            Unhold(entry);
        }
        return *object ? S_OK : MK_E_UNAVAILABLE;
    }
    STDMETHOD(NoteChangeTime)(DWORD cookie, FILETIME* time) override {
        if (!time)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> hold(m_lock);
        auto it = Find(cookie);
        if (it == m_entries.end())
            return E_INVALIDARG;
        it->changed = *time;
        return S_OK;
    }
    STDMETHOD(GetTimeOfLastChange)(IMoniker* name, FILETIME* time) override {
        if (!name || !time)
            return E_INVALIDARG;
        HRESULT hr = MK_E_UNAVAILABLE;
        for (const Entry& entry : Snapshot()) {
            // With duplicate names the earliest registration answers. Its time is an all-zero
            // FILETIME until NoteChangeTime sets one.
            if (hr != S_OK && name->IsEqual(entry.name) == S_OK) {
                *time = entry.changed;
                hr = S_OK;
            }
            Unhold(entry);
        }
        return hr;
    }
    STDMETHOD(EnumRunning)(IEnumMoniker** names) override {
        if (!names)
            return E_INVALIDARG;
        // Names has added a reference per item and the enumerator takes them over, so they are
        // released here only when it could not be created.
        std::vector<IMoniker*> items = Names();
        auto* enumerator = new (std::nothrow) MonikerEnumerator(items);
        if (!enumerator) {
            for (IMoniker* item : items)
                item->Release();
            *names = nullptr;
            return E_OUTOFMEMORY;
        }
        *names = enumerator;
        return S_OK;
    }

private:
    struct Entry {
        DWORD cookie;
        IUnknown* object;
        IMoniker* name;
        bool keepAlive;
        FILETIME changed;
    };

    std::vector<Entry>::iterator Find(DWORD cookie) {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->cookie == cookie)
                return it;
        return m_entries.end();
    }
    // The entries with a reference on each name and object, so they can be used unlocked.
    std::vector<Entry> Snapshot() {
        // Held until the vector has been copied, so Revoke cannot remove an entry between the
        // AddRef calls and the copy.
        std::lock_guard<std::mutex> hold(m_lock);
        for (const Entry& entry : m_entries) {
            entry.name->AddRef();
            entry.object->AddRef();
        }
        return m_entries;
    }
    static void Unhold(const Entry& entry) {
        entry.name->Release();
        entry.object->Release();
    }
    std::vector<IMoniker*> Names() {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<IMoniker*> names;
        names.reserve(m_entries.size());
        for (const Entry& entry : m_entries) {
            entry.name->AddRef();
            names.push_back(entry.name);
        }
        return names;
    }

    std::mutex m_lock;
    std::vector<Entry> m_entries; // in registration order
    DWORD m_lastCookie = 0;
};

} // namespace

HRESULT GetRunningObjectTable(DWORD reserved, LPRUNNINGOBJECTTABLE* table) {
    if (!table)
        return E_INVALIDARG;
    *table = nullptr;
    if (reserved != 0)
        return E_INVALIDARG;
    static RunningObjectTable* const instance = new RunningObjectTable;
    *table = instance;
    return S_OK;
}
