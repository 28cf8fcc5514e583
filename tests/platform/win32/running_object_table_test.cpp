/*
 * Tests item monikers, the running object table and bind contexts by watching reference counts.
 * Counted objects live on the stack and are registered or bound, and the helper Running lists the
 * names the table currently holds. The table outlives a single test, so entries must be revoked
 * before a test ends, or the exact lists and counts expected elsewhere would change.
 */
#include "platform/win32/moniker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/com_memory.h"

namespace {

// An object whose reference count the test can read.
class Counted final : public IUnknown {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown)
            return *ppv = nullptr, E_NOINTERFACE;
        *ppv = this;
        // The pointer handed out carries its own reference, which the caller has to release.
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    // Does not delete at zero, because the objects are local variables. The count starts at 1 for
    // the test itself, so 2 means one outside holder.
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    ULONG refs = 1;
};

// The name comes from the COM task allocator and belongs to the caller, so it is copied before
// being freed.
std::u16string DisplayName(IMoniker* moniker) {
    LPOLESTR name = nullptr;
    EXPECT_EQ(moniker->GetDisplayName(nullptr, nullptr, &name), S_OK);
    std::u16string text(name ? name : u"");
    CoTaskMemFree(name);
    return text;
}

std::vector<std::u16string> Running() {
    IRunningObjectTable* table = nullptr;
    EXPECT_EQ(GetRunningObjectTable(0, &table), S_OK);
    IEnumMoniker* names = nullptr;
    EXPECT_EQ(table->EnumRunning(&names), S_OK);
    std::vector<std::u16string> found;
    IMoniker* name = nullptr;
    // Passing null for the fetched count is allowed only when asking for one item at a time. Each
    // moniker returned must be released.
    while (names->Next(1, &name, nullptr) == S_OK) {
        found.push_back(DisplayName(name));
        name->Release();
    }
    names->Release();
    table->Release();
    return found;
}

TEST(RunningObjectTable, AKeepAliveEntryHoldsTheObjectUntilRevoked) {
    Counted graph;
    IRunningObjectTable* table = nullptr;
    ASSERT_EQ(GetRunningObjectTable(0, &table), S_OK);
    IMoniker* name = nullptr;
    ASSERT_EQ(CreateItemMoniker(u"!", u"FilterGraph 0000abcd pid 00001234", &name), S_OK);
    EXPECT_EQ(DisplayName(name), u"!FilterGraph 0000abcd pid 00001234");
    DWORD kind = 0;
    EXPECT_EQ(name->IsSystemMoniker(&kind), S_OK);
    EXPECT_EQ(kind, static_cast<DWORD>(MKSYS_ITEMMONIKER));

    DWORD cookie = 0;
    ASSERT_EQ(table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, &graph, name, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(graph.refs, 2u);
    name->Release(); // the table keeps its own reference on the name
    EXPECT_EQ(Running(), std::vector<std::u16string>{u"!FilterGraph 0000abcd pid 00001234"});

    // Found again through an equal name, whatever its case.
    IMoniker* again = nullptr;
    ASSERT_EQ(CreateItemMoniker(u"!", u"filtergraph 0000ABCD PID 00001234", &again), S_OK);
    EXPECT_EQ(table->IsRunning(again), S_OK);
    IUnknown* object = nullptr;
    ASSERT_EQ(table->GetObject(again, &object), S_OK);
    EXPECT_EQ(object, &graph);
    // This release and the one on the bound pointer return the references those calls gave out.
    // Without them Revoke would not bring the count from 2 back to 1.
    object->Release();
    IUnknown* bound = nullptr;
    ASSERT_EQ(again->BindToObject(nullptr, nullptr, IID_IUnknown, reinterpret_cast<void**>(&bound)),
              S_OK);
    bound->Release();

    EXPECT_EQ(table->Revoke(cookie), S_OK);
    EXPECT_EQ(graph.refs, 1u);
    // A cookie works once; after the revoke it no longer names an entry.
    EXPECT_EQ(table->Revoke(cookie), E_INVALIDARG);
    EXPECT_EQ(table->IsRunning(again), S_FALSE);
    EXPECT_EQ(table->GetObject(again, &object), MK_E_UNAVAILABLE);
    EXPECT_TRUE(Running().empty());
    again->Release();
    table->Release();
}

TEST(RunningObjectTable, WeakEntriesAndDuplicateNames) {
    Counted first, second;
    IRunningObjectTable* table = nullptr;
    ASSERT_EQ(GetRunningObjectTable(0, &table), S_OK);
    IMoniker* name = nullptr;
    ASSERT_EQ(CreateItemMoniker(u"!", u"Same", &name), S_OK);
    DWORD a = 0, b = 0;
    ASSERT_EQ(table->Register(0, &first, name, &a), S_OK);
    EXPECT_EQ(first.refs, 1u) << "a weak entry holds no reference";
    // This is a success code, not an error: the duplicate is still added and has its own cookie,
    // so both entries need revoking.
    EXPECT_EQ(table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, &second, name, &b),
              MK_S_MONIKERALREADYREGISTERED);
    EXPECT_NE(a, b);
    EXPECT_EQ(Running().size(), 2u);
    EXPECT_EQ(table->Revoke(a), S_OK);
    EXPECT_EQ(table->Revoke(b), S_OK);
    EXPECT_EQ(second.refs, 1u);
    EXPECT_EQ(table->Register(0, nullptr, name, &a), E_INVALIDARG);
    EXPECT_EQ(table->Register(0, &first, nullptr, &a), E_INVALIDARG);
    name->Release();
    table->Release();
    // The first argument is reserved and must be 0.
    EXPECT_EQ(GetRunningObjectTable(1, &table), E_INVALIDARG);
    EXPECT_EQ(CreateItemMoniker(u"!", nullptr, &name), E_INVALIDARG);
}

TEST(BindContext, HoldsBoundObjectsAndReachesTheTable) {
    IBindCtx* context = nullptr;
    ASSERT_EQ(CreateBindCtx(0, &context), S_OK);
    Counted object;
    ASSERT_EQ(context->RegisterObjectBound(&object), S_OK);
    EXPECT_EQ(object.refs, 2u);
    IRunningObjectTable* table = nullptr;
    EXPECT_EQ(context->GetRunningObjectTable(&table), S_OK);
    EXPECT_NE(table, nullptr);
    table->Release();
    // A result of 0 means this was the last reference, so the context is destroyed here and the
    // object's count drops from 2 to 1.
    EXPECT_EQ(context->Release(), 0u);
    EXPECT_EQ(object.refs, 1u) << "the end of the context releases what it bound";
}

} // namespace
