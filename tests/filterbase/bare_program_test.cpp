// A filter in a program that carries no version resource and in which no page was registered
// yet: what the About information, the display name and the page interface then answer.
#include "support/com_ptr.h"
#include "test_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace korvan::testing;

// {5A1B7E0C-3D2F-4B6A-9C8E-7F6D5E4C3B20}
DEFINE_GUID(kSomePage, 0x5a1b7e0c, 0x3d2f, 0x4b6a, 0x9c, 0x8e, 0x7f, 0x6d, 0x5e, 0x4c, 0x3b, 0x20);

TEST(BareProgram, WithoutAVersionResourceTheAboutInformationFails) {
    auto* filter = new CTestDecoderFilter();
    filter->AddRef();
    BSTR vendor = nullptr, name = nullptr, value = nullptr;
    DWORD major = 77;
    EXPECT_EQ(filter->GetVendorInfo(&vendor, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(vendor, nullptr);
    EXPECT_EQ(filter->GetVersion(&major, nullptr, nullptr, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(major, 77u);
    EXPECT_EQ(filter->GetFileProperty(0, &name, &value), E_FAIL);
    EXPECT_EQ(name, nullptr);
    // No version: the display name is the bare filter name.
    EXPECT_TRUE(filter->GetVersionText().empty());
    EXPECT_EQ(std::u16string(filter->GetDisplayName()), u"Korvan Decoder");
    EXPECT_EQ(filter->Release(), 0u);
}

TEST(BareProgram, PagesAreOfferedOnceAnyIsRegisteredAndStaySo) {
    auto* filter = new CTestDecoderFilter();
    filter->AddRef();
    ComPtr<ISpecifyPropertyPages> pages;
    EXPECT_EQ(pages.QueryFrom(filter->GetNonDelegatingUnknown(), IID_ISpecifyPropertyPages),
              E_NOINTERFACE);
    ASSERT_EQ(CVeltoPropertyPageLoader::RegisterPage(kSomePage, CLSID_KorvanTestDecoder), S_OK);
    EXPECT_EQ(pages.QueryFrom(filter->GetNonDelegatingUnknown(), IID_ISpecifyPropertyPages), S_OK);
    pages.Reset();
    EXPECT_EQ(filter->Release(), 0u);

    // The entry outlives the filter that registered it.
    auto* later = new CTestDecoderFilter();
    later->AddRef();
    ASSERT_EQ(pages.QueryFrom(later->GetNonDelegatingUnknown(), IID_ISpecifyPropertyPages), S_OK);
    CAUUID list{};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    ASSERT_EQ(list.cElems, 1u);
    EXPECT_TRUE(IsEqualGUID(list.pElems[0], kSomePage));
    CoTaskMemFree(list.pElems);
    pages.Reset();
    EXPECT_EQ(later->Release(), 0u);
}

} // namespace
