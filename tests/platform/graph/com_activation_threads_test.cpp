// Activation racing the unloading of unused modules: threads create and
// release the test module's filter and end their COM use while another thread
// frees unused libraries, with nothing but activation keeping the module
// loaded. A module pulled out from under an activation shows as a crash, an
// ASan report or a failed activation.
#include "platform/dshow/dshow.h"
#include "platform/graph/com_activation.h"
#include "support/com_ptr.h"
#include "support/copy_transform.h"
#include "support/temp_registry.h"
#include "test_module_clsid.h"
#include "test_module_registration.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using korvan::testing::CLSID_KorvanCopyTransform;
using korvan::testing::ComPtr;
using korvan::testing::TempRegistry;

// Outcome of one activation: S_OK, or what went wrong first.
HRESULT CreateAndUse(bool throughClassObject) {
    ComPtr<IBaseFilter> filter;
    HRESULT hr;
    if (throughClassObject) {
        ComPtr<IClassFactory> factory;
        hr = CoGetClassObject(CLSID_KorvanTestConverter, CLSCTX_INPROC_SERVER, nullptr,
                              IID_IClassFactory, factory.OutVoid());
        if (FAILED(hr))
            return hr;
        hr = factory->CreateInstance(nullptr, IID_IBaseFilter, filter.OutVoid());
    } else {
        hr = CoCreateInstance(CLSID_KorvanTestConverter, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IBaseFilter, filter.OutVoid());
    }
    if (FAILED(hr))
        return hr;
    // Runs the module's code on the new object.
    CLSID clsid = GUID_NULL;
    if (FAILED(filter->GetClassID(&clsid)) || !IsEqualGUID(clsid, CLSID_KorvanCopyTransform))
        return E_UNEXPECTED;
    return S_OK;
}

TEST(ComActivationThreads, FreeingUnusedLibrariesNeverUnloadsAModuleBeingActivated) {
    TempRegistry hive;
    ASSERT_EQ(korvan::testing::RegisterTestModule(), S_OK);
    CoFreeUnusedLibraries();
    const DWORD loadedBefore = KorvanLoadedServerCount();

    constexpr int kThreads = 6;
    constexpr int kRounds = 60;
    std::atomic<int> succeeded{0};
    std::atomic<HRESULT> firstFailure{S_OK};
    std::atomic<bool> done{false};

    std::thread freer([&] {
        while (!done.load())
            CoFreeUnusedLibraries();
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                CoInitialize(nullptr);
                const HRESULT hr = CreateAndUse((round + t) % 2 == 0);
                if (hr == S_OK) {
                    ++succeeded;
                } else {
                    HRESULT none = S_OK;
                    firstFailure.compare_exchange_strong(none, hr);
                }
                // The thread's last CoUninitialize frees unused modules too.
                CoUninitialize();
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    done = true;
    freer.join();

    EXPECT_EQ(firstFailure.load(), S_OK);
    EXPECT_EQ(succeeded.load(), kThreads * kRounds);
    CoFreeUnusedLibraries(); // nothing of the module is alive now
    EXPECT_EQ(KorvanLoadedServerCount(), loadedBefore);
}

} // namespace
