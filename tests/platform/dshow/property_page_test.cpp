/*
 * Drives a CBasePropertyPage through the calls a property frame makes: page info, objects, site,
 * activation, apply and release. TestPage overrides the base class hooks to record when they run,
 * and Site is a stack object that counts the references the page holds on it. The page loads its
 * dialog and title from the module in g_hInst, so the fixture sets that before any page is
 * created. The order of calls matters: a page takes its site and objects before Apply, and
 * Activate and Deactivate come in pairs.
 */
#include "platform/dshow/dshow.h"
#include "support/com_ptr.h"

#include <gtest/gtest.h>

// The base-class tests are a "module" of their own: the page's dialog and
// title come from this executable's resources (page_resources.cpp).
CFactoryTemplate g_Templates[1] = {};
// The count says there are no templates; the array has one empty element only because C++ has no
// arrays of length zero.
int g_cTemplates = 0;

namespace {

using korvan::testing::ComPtr;

// This and the title id must match the ids used in page_resources.cpp.
constexpr int kDialog = 300;
constexpr int kTitle = 301;

class TestPage : public CBasePropertyPage {
public:
    TestPage() : CBasePropertyPage(u"test page", nullptr, kDialog, kTitle) {}
    HRESULT OnConnect(IUnknown* object) override {
        // Kept only for comparing, without a reference.
        connected = object;
        return S_OK;
    }
    HRESULT OnDisconnect() override {
        ++disconnects;
        connected = nullptr;
        return S_OK;
    }
    HRESULT OnActivate() override {
        // Recorded inside the hook to show that the dialog and its edit control, id 1001, already
        // exist when OnActivate runs.
        activeDialog = m_Dlg;
        editOnActivate = GetDlgItem(m_Dlg, 1001);
        return S_OK;
    }
    HRESULT OnApplyChanges() override {
        ++applies;
        return S_OK;
    }
    // Sets the base class flag directly, so the site is not told.
    void MakeDirty() { m_bDirty = TRUE; }
    HWND Window() const { return m_hwnd; }

    IUnknown* connected = nullptr;
    int disconnects = 0;
    int applies = 0;
    HWND activeDialog = nullptr;
    HWND editOnActivate = nullptr;
};

struct Site : public IPropertyPageSite {
    LONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP OnStatusChange(DWORD) override { return S_OK; }
    STDMETHODIMP GetLocaleID(LCID* id) override {
        *id = 0;
        return S_OK;
    }
    STDMETHODIMP GetPageContainer(IUnknown** unk) override {
        *unk = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return E_NOTIMPL; }
};

class PropertyPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Any address inside this executable identifies its module; the variable serves for that.
        g_hInst = KorvanModuleFromAddress(reinterpret_cast<void*>(&g_cTemplates));
        m_page = new TestPage();
        // New objects start with a count of zero. This makes the first reference, and so the
        // Release in TearDown is the one that deletes the page.
        m_page->AddRef();
    }
    void TearDown() override {
        // A test that has released the page itself sets the pointer to null.
        if (m_page) {
            EXPECT_EQ(m_page->Release(), 0u);
        }
        // Fails if any object derived from CBaseObject is still alive after the test.
        EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
    }
    TestPage* m_page = nullptr;
};

TEST_F(PropertyPageTest, InfoHasTheTitleAndTheDialogSize) {
    PROPPAGEINFO info{};
    ASSERT_EQ(m_page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(info.cb, sizeof(PROPPAGEINFO));
    EXPECT_EQ(std::u16string(info.pszTitle), u"Test Page");
    // The title was allocated for the caller, who has to free it.
    CoTaskMemFree(info.pszTitle);
    // 100 x 50 dialog units at the fixed base units of 6 x 13.
    EXPECT_EQ(info.size.cx, 150);
    // Dialog units are quarters of the base width and eighths of the base height: 100 * 6 / 4 =
    // 150, and 50 * 13 / 8 = 81.25, cut to 81.
    EXPECT_EQ(info.size.cy, 81);
    EXPECT_EQ(info.pszDocString, nullptr);
}

TEST_F(PropertyPageTest, ObjectsConnectAndDisconnect) {
    IUnknown* object = m_page; // any object will do
    EXPECT_EQ(m_page->SetObjects(1, &object), S_OK);
    EXPECT_EQ(m_page->connected, object);
    // The page edits one object at a time, so a count of 2 is refused even though both entries are
    // valid.
    IUnknown* two[2] = {object, object};
    EXPECT_EQ(m_page->SetObjects(2, two), E_UNEXPECTED);
    IUnknown* none = nullptr;
    EXPECT_EQ(m_page->SetObjects(1, &none), E_POINTER);
    EXPECT_EQ(m_page->SetObjects(0, nullptr), S_OK);
    // Only the call with a count of 0 disconnects; the two refused calls left the object
    // connected.
    EXPECT_EQ(m_page->disconnects, 1);
}

TEST_F(PropertyPageTest, ActivationMakesTheDialogAndDeactivationDestroysIt) {
    const size_t windowsBefore = KorvanAllWindows().size();
    RECT rect{10, 20, 210, 120};
    EXPECT_EQ(m_page->Activate(nullptr, nullptr, FALSE), E_POINTER);
    ASSERT_EQ(m_page->Activate(nullptr, &rect, FALSE), S_OK);
    ASSERT_NE(m_page->activeDialog, nullptr);
    EXPECT_EQ(m_page->activeDialog, m_page->Window());
    EXPECT_NE(m_page->editOnActivate, nullptr);
    EXPECT_TRUE(IsWindowVisible(m_page->Window()));
    RECT placed{};
    GetWindowRect(m_page->Window(), &placed);
    EXPECT_EQ(placed.right - placed.left, 200);
    // A page already active must be deactivated first; a second dialog would otherwise replace the
    // handle of the first.
    EXPECT_EQ(m_page->Activate(nullptr, &rect, FALSE), E_UNEXPECTED);
    EXPECT_EQ(m_page->Show(SW_SHOWNA), E_INVALIDARG);
    EXPECT_EQ(m_page->Show(SW_HIDE), S_OK);
    EXPECT_FALSE(IsWindowVisible(m_page->Window()));
    EXPECT_EQ(m_page->Deactivate(), S_OK);
    EXPECT_EQ(m_page->Deactivate(), E_UNEXPECTED);
    // The window count is back where it began, so the edit control has gone along with the dialog.
    EXPECT_EQ(KorvanAllWindows().size(), windowsBefore);
}

TEST_F(PropertyPageTest, ApplyNeedsAnObjectAndASiteAndClearsDirty) {
    Site site;
    EXPECT_EQ(m_page->IsPageDirty(), S_FALSE);
    EXPECT_EQ(m_page->Apply(), E_UNEXPECTED);
    ASSERT_EQ(m_page->SetPageSite(&site), S_OK);
    // A page holding a site refuses another one, even the same.
    EXPECT_EQ(m_page->SetPageSite(&site), E_UNEXPECTED);
    IUnknown* object = m_page;
    m_page->SetObjects(1, &object);
    EXPECT_EQ(m_page->Apply(), S_OK);
    EXPECT_EQ(m_page->applies, 0); // nothing to apply
    m_page->MakeDirty();
    EXPECT_EQ(m_page->IsPageDirty(), S_OK);
    EXPECT_EQ(m_page->Apply(), S_OK);
    EXPECT_EQ(m_page->applies, 1);
    EXPECT_EQ(m_page->IsPageDirty(), S_FALSE);
    EXPECT_EQ(m_page->Help(nullptr), E_NOTIMPL);
    EXPECT_EQ(m_page->TranslateAccelerator(nullptr), E_NOTIMPL);
    // The last release lets go of the site and the objects.
    EXPECT_EQ(site.refs, 2);
    // The page was given itself as its object. A count of 0 here means SetObjects kept no
    // reference to it, which would have been a cycle.
    EXPECT_EQ(m_page->Release(), 0u);
    m_page = nullptr;
    EXPECT_EQ(site.refs, 1);
}

TEST_F(PropertyPageTest, AnswersIPropertyPage) {
    ComPtr<IPropertyPage> page;
    EXPECT_EQ(page.QueryFrom(static_cast<IPropertyPage*>(m_page), IID_IPropertyPage), S_OK);
    ComPtr<IUnknown> other;
    EXPECT_EQ(m_page->QueryInterface(IID_IBaseFilter, other.OutVoid()), E_NOINTERFACE);
}

} // namespace
