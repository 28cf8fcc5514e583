// The About page: its text byte for byte from a filter built on the template, the lines it
// leaves out when the filter knows nothing, connection, and the page's frame (dialog, title).
#include "filterbase/about_property_page.h"
#include "support/com_ptr.h"
#include "test_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace korvan::testing;

// The About answers of a filter whose module has no version resource, or of a filter that
// reports texts of its own.
class FakeAbout : public IVeltoFilterAbout {
public:
    // GetVendorInfo returns this before it touches its outputs, so by default the fake has no
    // vendor lines; a test that wants them sets S_OK.
    HRESULT vendorResult = E_FAIL;
    // The second character is beyond the ANSI text of the box, and the page is expected to show it
    // as '?'.
    std::u16string vendor = u"V\u4e2d";
    std::vector<std::pair<std::u16string, std::u16string>> rows;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IVeltoFilterAbout)) {
            *ppv = static_cast<IVeltoFilterAbout*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // The fake lives on a test's stack, so reaching zero deletes nothing. The count only shows
    // whether the page gave back what it took.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetVendorInfo(BSTR* v, BSTR* d, BSTR* w) override {
        if (FAILED(vendorResult))
            return vendorResult;
        *v = SysAllocString(vendor.c_str());
        *d = SysAllocString(u"description");
        *w = nullptr;
        // The call succeeds although the third text is null, so the page has to print its label
        // with nothing behind it.
        return S_OK;
    }
    STDMETHODIMP GetVersion(DWORD*, DWORD*, DWORD*, DWORD*, BSTR*) override { return E_FAIL; }
    STDMETHODIMP GetFileProperty(LONG index, BSTR* name, BSTR* value) override {
        *name = *value = nullptr;
        // An empty list fails even at index 0, as a filter without a version resource does. A
        // filled list instead ends with VFW_S_NO_MORE_ITEMS, which is a success code, so a reader
        // that tests only for failure would not stop there.
        if (rows.empty())
            return E_FAIL;
        if (index < 0 || static_cast<size_t>(index) >= rows.size())
            return VFW_S_NO_MORE_ITEMS;
        *name = SysAllocString(rows[index].first.c_str());
        *value = SysAllocString(rows[index].second.c_str());
        return S_OK;
    }
    // The one reference belongs to the test; a page that released everything leaves it at 1.
    ULONG refs = 1;
};

class AboutPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog and the title come from this program's copy of the module's resources.
        g_hInst = KorvanModuleFromAddress(reinterpret_cast<void*>(&g_cTemplates));
        HRESULT hr = E_FAIL;
        m_unknown = CVeltoFilterAboutPropertyPage::CreateInstance(nullptr, &hr);
        ASSERT_EQ(hr, S_OK);
        ASSERT_NE(m_unknown, nullptr);
        // The first reference to the new page is taken here and held by m_page, so resetting
        // m_page in TearDown is what destroys the page.
        ASSERT_EQ(m_page.QueryFrom(m_unknown->GetNonDelegatingUnknown(), IID_IPropertyPage), S_OK);
        m_parent = CreateWindowExW(0, u"Frame", u"frame", 0, 0, 0, 400, 300, nullptr, nullptr,
                                   nullptr, nullptr);
    }
    void TearDown() override {
        // The page goes before its parent window and before the count of live objects, which would
        // otherwise still include it.
        m_page.Reset();
        DestroyWindow(m_parent);
        EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
    }
    // Connects the page to object, activates it and answers the text box's text.
    std::string Show(IUnknown* object) {
        // The object is set before activation, because a page activated without one leaves its box
        // empty.
        EXPECT_EQ(m_page->SetObjects(1, &object), S_OK);
        RECT rect{0, 0, 300, 200};
        EXPECT_EQ(m_page->Activate(m_parent, &rect, FALSE), S_OK);
        // The parent has no other children, so its first child is the page's dialog.
        HWND dialog = GetWindow(m_parent, GW_CHILD);
        m_box = GetDlgItem(dialog, 1002);
        char text[4096] = {};
        GetWindowTextA(m_box, text, sizeof(text));
        return text;
    }

    CUnknown* m_unknown = nullptr;
    ComPtr<IPropertyPage> m_page;
    HWND m_parent = nullptr;
    HWND m_box = nullptr;
};

TEST_F(AboutPageTest, ShowsTheVendorLinesAndTheVersionRowsOfAFilter) {
    auto* filter = new CTestDecoderFilter();
    // A new filter starts without a reference; this one is the test's own, and the Release at the
    // end must bring the count to 0 if the page let go.
    filter->AddRef();
    const std::string text = Show(filter->GetNonDelegatingUnknown());
    const std::string expected =
        "Vendor:             Korvan Media\r\r\n"
        "Vendor description: Korvan Media\r\r\n"
        "Vendor URL:         https://korvan.example/\r\r\n"
        "\r\r\n"
        "Filter file properties:\r\r\n"
        "Product Version     1.2.11.1019\r\r\n"
        "File Version        1.2.11.1019\r\r\n"
        "Product Name        Korvan Codec\r\r\n"
        "Company Name        Korvan Media\r\r\n"
        "Legal Copyright     Copyright (C) Korvan Media\r\r\n"
        "Product Version     1, 2, 11, 1019\r\r\n"
        "File Version        1, 2, 11, 1019\r\r\n"
        "Original Filename   libkorvan.so\r\r\n"
        "Internal Name       libkorvan\r\r\n"
        "File Description    Korvan H.264 decoder and encoder filters\r\r\n";
    // Labels fill 20 columns: "Vendor:" has 7 characters and gets 13 spaces. Product Version and
    // File Version appear twice, first as dotted numbers and later as the comma-separated texts
    // among the strings.
    EXPECT_EQ(text, expected);
    // The lines are not broken by the control.
    bool formatted = false;
    for (const KorvanWindowMessage& m : KorvanWindowMessages(m_box))
        formatted |= m.message == EM_FMTLINES && m.wParam == FALSE;
    EXPECT_TRUE(formatted);
    EXPECT_EQ(m_page->Deactivate(), S_OK);
    EXPECT_EQ(m_page->SetObjects(0, nullptr), S_OK);
    EXPECT_EQ(filter->Release(), 0u);
}

TEST_F(AboutPageTest, AFilterThatKnowsNothingGivesOneLine) {
    FakeAbout about;
    // A failing GetVendorInfo removes the three vendor lines and the blank line after them; the
    // heading stays even with no rows below it.
    EXPECT_EQ(Show(&about), "Filter file properties:\r\r\n");
    EXPECT_EQ(m_page->Deactivate(), S_OK);
    EXPECT_EQ(m_page->SetObjects(0, nullptr), S_OK);
    EXPECT_EQ(about.refs, 1u);
}

TEST_F(AboutPageTest, LabelsArePaddedToTwentyAndTextIsNarrowedToAnsi) {
    FakeAbout about;
    about.vendorResult = S_OK;
    // The three rows are the edges of the padding: a label of exactly 20 characters gets no space
    // before its value, an empty label becomes 20 spaces, and an empty value leaves the padding at
    // the end of the line.
    about.rows = {{u"Twenty characters!!!", u"a"}, {u"", u"b"}, {u"x", u""}};
    EXPECT_EQ(Show(&about), "Vendor:             V?\r\r\n"
                            "Vendor description: description\r\r\n"
                            "Vendor URL:         \r\r\n"
                            "\r\r\n"
                            "Filter file properties:\r\r\n"
                            "Twenty characters!!!a\r\r\n"
                            "                    b\r\r\n"
                            "x                   \r\r\n");
    m_page->Deactivate();
    // The page must drop the fake here, since the fake dies at the end of this body while the page
    // lives on until TearDown.
    m_page->SetObjects(0, nullptr);
}

TEST_F(AboutPageTest, ConnectsOnlyToObjectsWithAboutInformation) {
    auto* filter = new CTestDecoderFilter();
    filter->AddRef();
    IUnknown* noAbout = m_page.Get(); // a page has no About information
    // The refused object must not stay connected, which the next call shows by finding nothing to
    // release.
    EXPECT_EQ(m_page->SetObjects(1, &noAbout), E_NOINTERFACE);
    EXPECT_EQ(m_page->SetObjects(0, nullptr), E_UNEXPECTED); // nothing is held
    IUnknown* object = filter->GetNonDelegatingUnknown();
    EXPECT_EQ(m_page->SetObjects(1, &object), S_OK);
    EXPECT_EQ(m_page->SetObjects(0, nullptr), S_OK);
    // The call before this one already let the filter go, so a second disconnect has nothing to
    // act on.
    EXPECT_EQ(m_page->SetObjects(0, nullptr), E_UNEXPECTED);
    EXPECT_EQ(m_page->IsPageDirty(), S_FALSE);
    EXPECT_EQ(filter->Release(), 0u);
}

TEST_F(AboutPageTest, WithoutAnObjectTheBoxStaysEmpty) {
    RECT rect{0, 0, 300, 200};
    ASSERT_EQ(m_page->Activate(m_parent, &rect, FALSE), S_OK);
    HWND box = GetDlgItem(GetWindow(m_parent, GW_CHILD), 1002);
    EXPECT_EQ(GetWindowTextLengthW(box), 0);
    EXPECT_EQ(m_page->IsPageDirty(), S_FALSE);
    EXPECT_EQ(m_page->Deactivate(), S_OK);
}

TEST_F(AboutPageTest, ThePageIsTitledAboutOverItsDialog) {
    PROPPAGEINFO info{};
    ASSERT_EQ(m_page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(std::u16string(info.pszTitle), u"About");
    // GetPageInfo allocates the title with the COM task allocator, and the caller has to free it.
    CoTaskMemFree(info.pszTitle);
    // 250 x 110 dialog units at the base units of 6 x 13.
    EXPECT_EQ(info.size.cx, 375);
    EXPECT_EQ(info.size.cy, 178);
    EXPECT_EQ(m_page->Help(nullptr), E_NOTIMPL);
    EXPECT_EQ(m_page->TranslateAccelerator(nullptr), E_NOTIMPL);
}

} // namespace
