// The filter template as a filter's users see it: its interfaces, the display name with the
// module's version, property pages from the page registry, and stream errors.
#include "filterbase/module_identity.h"
#include "support/com_ptr.h"
#include "test_decoder.h"

#include "platform/graph/com_activation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace korvan::testing;

// {5A1B7E0C-3D2F-4B6A-9C8E-7F6D5E4C3B10}
DEFINE_GUID(kTestPage1, 0x5a1b7e0c, 0x3d2f, 0x4b6a, 0x9c, 0x8e, 0x7f, 0x6d, 0x5e, 0x4c, 0x3b, 0x10);
// {5A1B7E0C-3D2F-4B6A-9C8E-7F6D5E4C3B11}
DEFINE_GUID(kTestPage2, 0x5a1b7e0c, 0x3d2f, 0x4b6a, 0x9c, 0x8e, 0x7f, 0x6d, 0x5e, 0x4c, 0x3b, 0x11);
// {5A1B7E0C-3D2F-4B6A-9C8E-7F6D5E4C3B12}
DEFINE_GUID(kUnrelatedFilter, 0x5a1b7e0c, 0x3d2f, 0x4b6a, 0x9c, 0x8e, 0x7f, 0x6d, 0x5e, 0x4c, 0x3b,
            0x12);

// Gives each test a fresh filter held by one reference. A test must release every interface it
// obtains before it ends, or the checks in TearDown fail.
class FilterTemplateTest : public ::testing::Test {
protected:
    // A new filter starts with no references, so this AddRef makes the test its owner.
    void SetUp() override {
        m_filter = new CTestDecoderFilter();
        m_filter->AddRef();
    }
    void TearDown() override {
        // A result of zero proves that the test leaked no reference, and the object count then
        // proves that the filter was really destroyed, along with any helper object that is
        // counted the same way.
        EXPECT_EQ(m_filter->Release(), 0u);
        EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
    }
    // Turns a null name into "(none)", since building a string from a null pointer is undefined.
    std::u16string DisplayName() const {
        return m_filter->GetDisplayName() ? m_filter->GetDisplayName() : u"(none)";
    }
    CTestDecoderFilter* m_filter = nullptr;
};

TEST_F(FilterTemplateTest, AnswersItsInterfacesThroughOneIdentity) {
    const IID* iids[] = {&IID_IUnknown,          &IID_IBaseFilter,
                         &IID_IMediaFilter,      &IID_IPersist,
                         &IID_IPersistStream,    &IID_IVeltoFilterAbout,
                         &IID_IVeltoXMLSettings, &IID_IVeltoOutputSamplesProvider};
    // The non-delegating unknown is the filter's own identity, so the queries below reach the
    // filter's own interface list.
    IUnknown* identity = m_filter->GetNonDelegatingUnknown();
    for (const IID* iid : iids) {
        void* out = nullptr;
        ASSERT_EQ(identity->QueryInterface(*iid, &out), S_OK);
        // Every interface leads back to the same object.
        void* back = nullptr;
        ASSERT_EQ(static_cast<IUnknown*>(out)->QueryInterface(IID_IUnknown, &back), S_OK);
        // COM compares objects by their IUnknown pointer, so a query for IID_IUnknown must give
        // this same address from whichever interface it starts.
        EXPECT_EQ(back, identity);
        static_cast<IUnknown*>(back)->Release();
        static_cast<IUnknown*>(out)->Release();
    }
    // Starts out non-null so that the check below proves the failed query cleared it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(identity->QueryInterface(IID_IMediaSeeking, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    CLSID clsid{};
    EXPECT_EQ(static_cast<IBaseFilter*>(m_filter)->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_KorvanTestDecoder));
    // Cleared so that the second check cannot pass on the value left by the first. IBaseFilter and
    // IPersistStream each bring their own IPersist, and both routes must give the same class.
    clsid = CLSID{};
    EXPECT_EQ(static_cast<IPersistStream*>(m_filter)->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_KorvanTestDecoder));
    EXPECT_EQ(m_filter->GetClassID(nullptr), E_POINTER);
    LPWSTR vendor = nullptr;
    EXPECT_EQ(m_filter->QueryVendorInfo(&vendor), E_NOTIMPL);
}

TEST_F(FilterTemplateTest, TheDisplayNameCarriesTheModuleVersion) {
    EXPECT_EQ(m_filter->GetVersionText(), u"1.2.11.1019");
    EXPECT_EQ(m_filter->GetFilterName(), u"Korvan Decoder");
    EXPECT_EQ(DisplayName(), u"Korvan Decoder ver.: 1.2.11.1019.");

    struct Case {
        const char16_t* name;
        const char16_t* display;
    } cases[] = {
        {u"Korvan Decoder", u"Korvan Decoder ver.: 1.2.11.1019."},
        {u"Decoder ver.: 9", u"Decoder ver.: 9"},                // already has a version
        {u"", u"Unknown...."},                                   // an empty name
        {u"%s %d %n 100%", u"%s %d %n 100% ver.: 1.2.11.1019."}, // never a format
    };
    // The cases run in order on one filter, and the name from the last one is still set for the
    // null check after the loop.
    for (const Case& c : cases) {
        EXPECT_EQ(m_filter->SetFilterName(c.name), S_OK);
        EXPECT_EQ(DisplayName(), c.display);
    }
    // A null name changes nothing and returns S_FALSE, which still passes a SUCCEEDED test. An
    // empty name is different: it is accepted and shown as "Unknown....".
    EXPECT_EQ(m_filter->SetFilterName(nullptr), S_FALSE);
    EXPECT_EQ(DisplayName(), u"%s %d %n 100% ver.: 1.2.11.1019.");
}

TEST_F(FilterTemplateTest, JoiningAGraphNamesTheFilterWithTheVersion) {
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               graph.OutVoid()),
              S_OK);
    ASSERT_EQ(graph->AddFilter(m_filter, u"My Decoder"), S_OK);
    FILTER_INFO info{};
    ASSERT_EQ(m_filter->QueryFilterInfo(&info), S_OK);
    // The name given to AddFilter gets the version in the same way as the filter's own name, and
    // the graph's users see the result.
    EXPECT_EQ(std::u16string(info.achName), u"My Decoder ver.: 1.2.11.1019.");
    // QueryFilterInfo adds a reference to the graph it returns, so it has to be released here or
    // the graph would leak.
    if (info.pGraph)
        info.pGraph->Release();
    // Leaving the graph keeps the filter name with the version.
    ASSERT_EQ(graph->RemoveFilter(m_filter), S_OK);
    EXPECT_EQ(DisplayName(), u"Korvan Decoder ver.: 1.2.11.1019.");
}

TEST_F(FilterTemplateTest, PagesComeFromTheRegistryForThisFiltersClass) {
    // A filter class without pages of its own still answers the interface once any page is
    // registered, but has no pages to give.
    ASSERT_EQ(CVeltoPropertyPageLoader::RegisterPage(kTestPage1, kUnrelatedFilter), S_OK);
    // This part has to run before any page is registered for the test decoder's class, because
    // registrations cannot be taken back and stay for the whole process.
    ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(pages.QueryFrom(m_filter->GetNonDelegatingUnknown(), IID_ISpecifyPropertyPages),
              S_OK);
    // Filled with junk so that the checks below prove that a failed GetPages resets both fields
    // and leaves the caller nothing to free.
    CAUUID list{5, reinterpret_cast<GUID*>(1)};
    EXPECT_EQ(pages->GetPages(&list), E_UNEXPECTED);
    EXPECT_EQ(list.cElems, 0u);
    EXPECT_EQ(list.pElems, nullptr);

    // Page 2 is registered ahead of page 1 so that the result shows registration order and not the
    // order of the GUIDs. The interface obtained earlier sees the new pages, so the list is read
    // at each call.
    ASSERT_EQ(CVeltoPropertyPageLoader::RegisterPage(kTestPage2, CLSID_KorvanTestDecoder), S_OK);
    ASSERT_EQ(CVeltoPropertyPageLoader::RegisterPage(kTestPage1, CLSID_KorvanTestDecoder), S_OK);
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    ASSERT_EQ(list.cElems, 2u);
    EXPECT_TRUE(IsEqualGUID(list.pElems[0], kTestPage2));
    EXPECT_TRUE(IsEqualGUID(list.pElems[1], kTestPage1));
    // The array belongs to the caller and comes from the COM task allocator; the GUIDs are stored
    // in it by value, so one call frees everything.
    CoTaskMemFree(list.pElems);
    EXPECT_EQ(pages->GetPages(nullptr), E_POINTER);
}

TEST_F(FilterTemplateTest, SettingsDefaultsOfAFilterWithoutSettings) {
    IVeltoXMLSettings* settings = m_filter;
    BSTR text = SysAllocString(u"x");
    EXPECT_EQ(settings->SetSettingsXml(text), E_NOTIMPL);
    // The null test comes before the E_NOTIMPL answer, so a bad pointer is reported even by a
    // filter that has no settings.
    EXPECT_EQ(settings->SetSettingsXml(nullptr), E_POINTER);
    BSTR out = text; // replaced, not freed
    EXPECT_EQ(settings->GetSettingsXml(&out, u"name"), E_NOTIMPL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(settings->GetSettingsXml(&out, nullptr), E_POINTER);
    EXPECT_EQ(settings->GetSettingsXml(nullptr, u"name"), E_POINTER);
    // The string is still reachable through text, since out was only a second pointer to it and is
    // null by now.
    SysFreeString(text);
}

TEST_F(FilterTemplateTest, TheAboutInformationIsTheModules) {
    ComPtr<IVeltoFilterAbout> about;
    ASSERT_EQ(about.QueryFrom(m_filter->GetNonDelegatingUnknown(), IID_IVeltoFilterAbout), S_OK);
    BSTR name = nullptr, value = nullptr;
    // Index 9 is the last of the ten rows. The filter answers it from the module's resource, not
    // from anything set on the filter itself.
    ASSERT_EQ(about->GetFileProperty(9, &name, &value), S_OK);
    EXPECT_EQ(std::u16string(name), u"File Description");
    EXPECT_EQ(std::u16string(value), korvan::identity::kFileDescription);
    SysFreeString(name);
    SysFreeString(value);
}

} // namespace
