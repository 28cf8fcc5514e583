/*
 * Checks object creation through CoCreateInstance, from classes the platform serves itself to one
 * that lives in a loadable module. Module classes are found through the InprocServer32 key under
 * their CLSID, so the tests that need them set up a TempRegistry first and then register the
 * module or write the key by hand. The rest cover aggregation, the counting of CoInitialize calls
 * and the unloading of modules.
 */
#include "platform/dshow/dshow.h"
#include "platform/dshow/registry_key.h"
#include "platform/graph/com_activation.h"
#include "support/com_ptr.h"
#include "support/temp_registry.h"
#include "test_module_clsid.h"
#include "test_module_registration.h"

#include <gtest/gtest.h>

namespace {

using korvan::testing::ComPtr;
using korvan::testing::TempRegistry;

TEST(ComActivation, ServesThePlatformClassesInProcess) {
    struct Case {
        const CLSID* clsid;
        const IID* iid;
    } cases[] = {
        {&CLSID_FilterGraph, &IID_IGraphBuilder},  {&CLSID_FilterGraph, &IID_IMediaControl},
        {&CLSID_FilterGraph, &IID_IMediaEventEx},  {&CLSID_FilterMapper2, &IID_IFilterMapper2},
        {&CLSID_FilterMapper, &IID_IFilterMapper}, {&CLSID_MemoryAllocator, &IID_IMemAllocator},
    };
    for (const Case& c : cases) {
        ComPtr<IUnknown> object;
        EXPECT_EQ(
            CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, *c.iid, object.OutVoid()),
            S_OK);
        EXPECT_TRUE(object);
    }
}

TEST(ComActivation, AggregatesOnlyThroughIUnknown) {
    struct Outer : public IUnknown {
        // The object lives on the stack, so Release just counts down and deletes nothing. The
        // count starts at 1 for the test itself.
        LONG refs = 1;
        STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
        STDMETHODIMP_(ULONG) Release() override { return --refs; }
    } outer;
    ComPtr<IUnknown> inner;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, &outer, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               inner.OutVoid()),
              CLASS_E_NOAGGREGATION);
    // An outer object may ask for IUnknown alone, because that is the one interface that controls
    // the inner object's own lifetime. The same call for IGraphBuilder is refused above.
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               inner.OutVoid()),
              S_OK);
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(graph.QueryFrom(inner.Get(), IID_IGraphBuilder), S_OK);
    EXPECT_EQ(outer.refs, 2); // the aggregated interface counts on the outer object
    graph.Reset();
    EXPECT_EQ(outer.refs, 1);
}

TEST(ComActivation, ReportsUnregisteredAndUnloadableClasses) {
    TempRegistry hive;
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(CLSID_KorvanTestConverter, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IUnknown, object.OutVoid()),
              REGDB_E_CLASSNOTREG);
    // The key now exists but its path leads nowhere, so the error changes from an unknown class to
    // a library that cannot be loaded.
    RegistryKey key;
    ASSERT_EQ(key.Create(HKEY_CLASSES_ROOT,
                         u"CLSID\\" + GuidText(CLSID_KorvanTestConverter) + u"\\InprocServer32"),
              ERROR_SUCCESS);
    // A null name sets the key's default value, which holds the server's path.
    ASSERT_EQ(key.SetString(nullptr, u"/nonexistent/libnothing.so"), ERROR_SUCCESS);
    EXPECT_EQ(CoCreateInstance(CLSID_KorvanTestConverter, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IUnknown, object.OutVoid()),
              CO_E_DLLNOTFOUND);
}

TEST(ComActivation, InitialisationCountsPerThread) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // A nested call reports S_FALSE, even though it asks for another threading model. It still
    // counts and needs its own CoUninitialize.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    // S_OK again shows that the two calls above brought the count back to 0.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

// The whole road of a registered class: the module registers itself, COM
// loads it from the path in the registry, creates its filter, and unloads it
// once nothing of it is alive.
TEST(ComActivation, LoadsARegisteredModuleAndUnloadsItWhenUnused) {
    TempRegistry hive;
    ASSERT_EQ(korvan::testing::RegisterTestModule(), S_OK);

    RegistryKey key;
    ASSERT_EQ(key.Open(HKEY_CLASSES_ROOT,
                       u"CLSID\\" + GuidText(CLSID_KorvanTestConverter) + u"\\InprocServer32",
                       KEY_READ),
              ERROR_SUCCESS);
    std::u16string server, model;
    key.QueryString(nullptr, server);
    key.QueryString(u"ThreadingModel", model);
    EXPECT_EQ(server, korvan::testing::TestModulePath());
    EXPECT_EQ(model, u"Both");

    // Compared as a difference, so servers that are already loaded do not matter.
    const DWORD loadedBefore = KorvanLoadedServerCount();
    {
        ComPtr<IBaseFilter> filter;
        ASSERT_EQ(CoCreateInstance(CLSID_KorvanTestConverter, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IBaseFilter, filter.OutVoid()),
                  S_OK);
        CLSID clsid;
        filter->GetClassID(&clsid);
        EXPECT_EQ(KorvanLoadedServerCount(), loadedBefore + 1);
        CoFreeUnusedLibraries(); // the filter is alive: the module stays
        EXPECT_EQ(KorvanLoadedServerCount(), loadedBefore + 1);
    }
    // The filter was released at the end of the block, so nothing keeps the module loaded now.
    CoFreeUnusedLibraries();
    EXPECT_EQ(KorvanLoadedServerCount(), loadedBefore);
}

} // namespace
