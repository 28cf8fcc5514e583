// The module's "About" class as a host reaches it: the module registers itself, COM loads it
// and creates the page, and the page shows a filter's About information from the module's own
// dialog and title.
#include "filterbase/about_property_page.h"
#include "platform/graph/com_activation.h"
#include "support/com_ptr.h"
#include "support/temp_registry.h"
#include "test_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace korvan::testing;

TEST(AboutThroughModule, CoCreateInstanceMakesThePageOfTheModule) {
    TempRegistry hive;
    const std::u16string path = Widen(KORVAN_MODULE_PATH);
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr);
    using Entry = HRESULT (*)();
    auto entry = [&](const char* name) {
        return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    };
    ASSERT_EQ(entry("DllRegisterServer")(), S_OK);
    {
        ComPtr<IPropertyPage> page;
        ASSERT_EQ(CoCreateInstance(CLSID_VeltoFilterAboutPropertyPage, nullptr,
                                   CLSCTX_INPROC_SERVER, IID_IPropertyPage, page.OutVoid()),
                  S_OK);
        PROPPAGEINFO info{};
        ASSERT_EQ(page->GetPageInfo(&info), S_OK);
        EXPECT_EQ(std::u16string(info.pszTitle), u"About");
        CoTaskMemFree(info.pszTitle);

        auto* filter = new CTestDecoderFilter();
        filter->AddRef();
        IUnknown* object = filter->GetNonDelegatingUnknown();
        ASSERT_EQ(page->SetObjects(1, &object), S_OK);
        HWND parent = CreateWindowExW(0, u"Frame", u"frame", 0, 0, 0, 400, 300, nullptr, nullptr,
                                      nullptr, nullptr);
        RECT rect{0, 0, 375, 178};
        ASSERT_EQ(page->Activate(parent, &rect, FALSE), S_OK);
        char text[4096] = {};
        GetWindowTextA(GetDlgItem(GetWindow(parent, GW_CHILD), 1002), text, sizeof(text));
        const std::string shown = text;
        EXPECT_EQ(shown.rfind("Vendor:             Korvan Media\r\r\n", 0), 0u);
        EXPECT_NE(shown.find("File Version        1.2.11.1019\r\r\n"), std::string::npos);
        EXPECT_EQ(page->Deactivate(), S_OK);
        EXPECT_EQ(page->SetObjects(0, nullptr), S_OK);
        DestroyWindow(parent);
        EXPECT_EQ(filter->Release(), 0u);
    }
    ASSERT_EQ(entry("DllUnregisterServer")(), S_OK);
    // The module stays loaded to the end of the program: unloading it would unload the media
    // libraries it brings, whose load-time allocations the leak checker would then report.
}

} // namespace
