// The About information read from this program's own copy of the module's version resource.
#include "filterbase/filter_about.h"
#include "filterbase/module_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace korvan::identity;

// The About information on its own: its IUnknown methods are the deriving class's.
class StandaloneAbout : public CVeltoBaseFilterAbout {
public:
    // Fails for each IID, IUnknown included, and clears the out pointer first, because COM callers
    // expect null after a failed query.
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The count is fixed because the tests keep this object on the stack, where a count reaching
    // zero must not delete it.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};

// Takes ownership of the BSTR and frees it, so a caller must not use the pointer afterwards. The
// length comes from SysStringLen, which keeps any zero inside the text. A null gives "(null)", so
// a missing text shows up as a failed comparison and not as a crash.
std::u16string Take(BSTR b) {
    std::u16string s = b ? std::u16string(b, SysStringLen(b)) : u"(null)";
    SysFreeString(b);
    return s;
}

TEST(FilterAboutTest, VersionIsTheModulesFileVersion) {
    StandaloneAbout about;
    DWORD v[4] = {};
    BSTR comments = nullptr;
    ASSERT_EQ(about.GetVersion(&v[0], &v[1], &v[2], &v[3], &comments), S_OK);
    EXPECT_EQ(v[0], 1u);
    EXPECT_EQ(v[1], 2u);
    EXPECT_EQ(v[2], 11u);
    EXPECT_EQ(v[3], 1019u);
    EXPECT_EQ(comments, nullptr); // the resource has no "Comments" entry
    // Each out pointer may be null, so a caller can ask for the third number alone.
    DWORD build = 0;
    EXPECT_EQ(about.GetVersion(nullptr, nullptr, &build, nullptr, nullptr), S_OK);
    EXPECT_EQ(build, 11u);
}

TEST(FilterAboutTest, RowsFollowTheVersionRowTable) {
    StandaloneAbout about;
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {
        {u"Product Version", u"1.2.11.1019"},  {u"File Version", u"1.2.11.1019"},
        {u"Product Name", kProductName},       {u"Company Name", kCompanyName},
        {u"Legal Copyright", kLegalCopyright}, {u"Product Version", u"1, 2, 11, 1019"},
        {u"File Version", u"1, 2, 11, 1019"},  {u"Original Filename", kOriginalFilename},
        {u"Internal Name", kInternalName},     {u"File Description", kFileDescription},
    };
    // The index is the row's only key: "Product Version" stands at both 0 and 5, first with dots
    // and then with commas.
    for (size_t i = 0; i < expected.size(); ++i) {
        BSTR name = nullptr, value = nullptr;
        ASSERT_EQ(about.GetFileProperty(static_cast<LONG>(i), &name, &value), S_OK) << i;
        EXPECT_EQ(Take(name), expected[i].first) << i;
        EXPECT_EQ(Take(value), expected[i].second) << i;
    }
    // Valid rows are 0 to 9. VFW_S_NO_MORE_ITEMS is a success code, so a caller that tests with
    // SUCCEEDED alone would go on to use null strings.
    for (LONG index : {10, -1, INT32_MIN}) {
        BSTR name = SysAllocString(u"x"), value = SysAllocString(u"y");
        // The call overwrites both pointers with null without freeing what they held, so these
        // copies are what the test frees.
        BSTR heldName = name, heldValue = value;
        EXPECT_EQ(about.GetFileProperty(index, &name, &value), VFW_S_NO_MORE_ITEMS) << index;
        EXPECT_EQ(name, nullptr);
        EXPECT_EQ(value, nullptr);
        SysFreeString(heldName);
        SysFreeString(heldValue);
    }
    BSTR value = nullptr;
    EXPECT_EQ(about.GetFileProperty(0, nullptr, &value), E_POINTER);
}

TEST(FilterAboutTest, VendorInfoFillsOnlyWhatIsAskedFor) {
    StandaloneAbout about;
    BSTR web = nullptr;
    ASSERT_EQ(about.GetVendorInfo(nullptr, nullptr, &web), S_OK);
    EXPECT_EQ(Take(web), kWebAddress);
    BSTR vendor = nullptr, description = nullptr;
    ASSERT_EQ(about.GetVendorInfo(&vendor, &description, nullptr), S_OK);
    EXPECT_EQ(Take(vendor), kCompanyName);
    EXPECT_EQ(Take(description), kCompanyName);
}

} // namespace
