/*
 * Tests the filter mapper on two invented filter classes, from registration through the registry
 * to enumeration. Register writes a record by way of IFilterMapper2, and Match runs a query and
 * returns the display names of the monikers in the order they were enumerated, which the tests
 * compare with the names built by Instance. Other tests read or damage the stored FilterData
 * directly, bind a moniker, or build a record with the older IFilterMapper calls. The expected
 * lists are complete, so they hold only if no other matching filter is registered.
 */
#include "platform/dshow/dshow.h"
#include "platform/dshow/registry_key.h"
#include "platform/graph/com_activation.h"
#include "platform/graph/filter_data.h"
#include "platform/graph/filter_mapper.h"
#include "support/com_ptr.h"
#include "support/temp_registry.h"

#include <gtest/gtest.h>

namespace {

using korvan::testing::ComPtr;

// {11111111-0000-4000-8000-0000000000AA} and ...BB: two made-up filters.
DEFINE_GUID(kFilterA, 0x11111111, 0x0000, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xaa);
DEFINE_GUID(kFilterB, 0x11111111, 0x0000, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xbb);

// Members are destroyed in reverse order, so m_mapper is released while m_hive still exists. Keep
// the hive declared first.
class FilterMapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IFilterMapper2, m_mapper.OutVoid()),
                  S_OK);
    }
    // A two-pin filter: input (major, minor) rendered or not, output YV12.
    HRESULT Register(REFCLSID clsid, LPCWSTR name, DWORD merit, const GUID* minor, BOOL rendered) {
        const REGPINTYPES in[] = {{&MEDIATYPE_Video, minor}};
        const REGPINTYPES out[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_YV12}};
        const REGFILTERPINS pins[] = {
            {u"In", rendered, FALSE, FALSE, FALSE, nullptr, nullptr, 1, in},
            {u"Out", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, out},
        };
        // The descriptor points to the local arrays above and is valid only for the length of the
        // call. The null arguments select the defaults: the legacy filter category, with the class
        // GUID as the instance name.
        REGFILTER2 rf2{};
        rf2.dwVersion = 1;
        rf2.dwMerit = merit;
        rf2.cPins = 2;
        rf2.rgPins = pins;
        return m_mapper->RegisterFilter(clsid, name, nullptr, nullptr, nullptr, &rf2);
    }
    // Display names of the matches for an input (major, minor).
    std::vector<std::u16string> Match(const GUID& minor, BOOL exact, DWORD merit, BOOL render,
                                      const GUID* output = nullptr) {
        // Types are passed as a flat array of major and minor GUIDs, and the count is in pairs, so
        // the 1 in the call stands for two array elements.
        const GUID inTypes[] = {MEDIATYPE_Video, minor};
        // Without an output type the pair is filled with GUID_NULL, but the count passed is 0 and
        // no output pin is demanded. With one, the filter must also have a matching output.
        const GUID outTypes[] = {MEDIATYPE_Video, output ? *output : GUID_NULL};
        ComPtr<IEnumMoniker> monikers;
        std::vector<std::u16string> names;
        // A failed query returns an empty list, the same result as a query without matches.
        if (FAILED(m_mapper->EnumMatchingFilters(monikers.Out(), 0, exact, merit, TRUE, 1, inTypes,
                                                 nullptr, nullptr, render, output != nullptr,
                                                 output ? 1 : 0, outTypes, nullptr, nullptr)))
            return names;
        IMoniker* moniker = nullptr;
        ULONG fetched = 0;
        // One moniker is fetched per turn, and any result other than S_OK ends the loop. The
        // vector makes its own copy of the name, so the task memory and the moniker can be freed
        // within the same turn.
        while (monikers->Next(1, &moniker, &fetched) == S_OK) {
            LPOLESTR name = nullptr;
            moniker->GetDisplayName(nullptr, nullptr, &name);
            names.push_back(name);
            CoTaskMemFree(name);
            moniker->Release();
        }
        return names;
    }
    // The display name is the software device prefix, the category GUID, a backslash and the
    // instance GUID. It identifies the filter by class, so the friendly names given to Register
    // play no part in the comparisons.
    static std::u16string Instance(REFCLSID clsid) {
        return u"@device:sw:" + GuidText(CLSID_LegacyAmFilterCategory) + u"\\" + GuidText(clsid);
    }

    korvan::testing::TempRegistry m_hive;
    ComPtr<IFilterMapper2> m_mapper;
};

// The category GUID is spelled out here, not taken from the constant, so the test fixes the real
// registry path. The stored blob is decoded again to show that the pins reached the registry along
// with the names.
TEST_F(FilterMapperTest, RegistrationWritesTheInstanceKey) {
    ASSERT_EQ(Register(kFilterA, u"Filter A", MERIT_NORMAL, &MEDIASUBTYPE_H264, TRUE), S_OK);
    RegistryKey key;
    ASSERT_EQ(
        key.Open(HKEY_CLASSES_ROOT,
                 u"CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\" + GuidText(kFilterA),
                 KEY_READ),
        ERROR_SUCCESS);
    std::u16string text;
    ASSERT_EQ(key.QueryString(u"FriendlyName", text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"Filter A");
    ASSERT_EQ(key.QueryString(u"CLSID", text), ERROR_SUCCESS);
    EXPECT_EQ(text, GuidText(kFilterA));
    std::vector<BYTE> data;
    ASSERT_EQ(key.QueryBinary(u"FilterData", data, 4096), ERROR_SUCCESS);
    korvan::graph::FilterRecord record;
    ASSERT_EQ(korvan::graph::DecodeFilterData(data.data(), data.size(), record), S_OK);
    EXPECT_EQ(record.merit, MERIT_NORMAL);
    ASSERT_EQ(record.pins.size(), 2u);
    EXPECT_TRUE(IsEqualGUID(record.pins[0].types[0].minor, MEDIASUBTYPE_H264));
}

TEST_F(FilterMapperTest, MatchesByTypeMeritAndRendering) {
    ASSERT_EQ(Register(kFilterA, u"A", MERIT_NORMAL, &MEDIASUBTYPE_H264, TRUE), S_OK);
    ASSERT_EQ(Register(kFilterB, u"B", MERIT_PREFERRED, &GUID_NULL, FALSE), S_OK);
    using Names = std::vector<std::u16string>;
    // B takes any subtype unless an exact match is asked, and comes first by merit.
    EXPECT_EQ(Match(MEDIASUBTYPE_H264, FALSE, 0, FALSE),
              (Names{Instance(kFilterB), Instance(kFilterA)}));
    // B is registered with GUID_NULL as its subtype. That acts as a wildcard in a loose match but
    // does not equal H264 in an exact one.
    EXPECT_EQ(Match(MEDIASUBTYPE_H264, TRUE, 0, FALSE), (Names{Instance(kFilterA)}));
    EXPECT_EQ(Match(MEDIASUBTYPE_AVC1, TRUE, 0, FALSE), Names{});
    // The merit argument is a lower bound that includes the value itself: B at MERIT_PREFERRED
    // stays, while A at MERIT_NORMAL drops out.
    EXPECT_EQ(Match(MEDIASUBTYPE_H264, FALSE, MERIT_PREFERRED, FALSE), (Names{Instance(kFilterB)}));
    // Asking for rendering keeps only filters whose input pin is marked as rendered, which is A
    // alone, despite B's higher merit.
    EXPECT_EQ(Match(MEDIASUBTYPE_H264, FALSE, 0, TRUE), (Names{Instance(kFilterA)}));
    // Both filters declare a YV12 output, so a demand for YUY2 excludes them even in a loose
    // match.
    EXPECT_EQ(Match(MEDIASUBTYPE_H264, FALSE, 0, FALSE, &MEDIASUBTYPE_YUY2), Names{});
    EXPECT_EQ(Match(MEDIASUBTYPE_H264, TRUE, 0, FALSE, &MEDIASUBTYPE_YV12),
              (Names{Instance(kFilterA)}));
}

TEST_F(FilterMapperTest, UnregisteringRemovesTheRecordOnce) {
    ASSERT_EQ(Register(kFilterA, u"A", MERIT_NORMAL, &MEDIASUBTYPE_H264, TRUE), S_OK);
    EXPECT_EQ(m_mapper->UnregisterFilter(nullptr, nullptr, kFilterA), S_OK);
    EXPECT_TRUE(Match(MEDIASUBTYPE_H264, FALSE, 0, FALSE).empty());
    // The second call finds no key to delete and passes on the registry's error as an HRESULT, so
    // callers can tell a removal from a no-op.
    EXPECT_EQ(m_mapper->UnregisterFilter(nullptr, nullptr, kFilterA),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(FilterMapperTest, CorruptRecordsAreSkipped) {
    ASSERT_EQ(Register(kFilterA, u"A", MERIT_NORMAL, &MEDIASUBTYPE_H264, TRUE), S_OK);
    // B gets the same type and merit as A, so its damaged record is the only reason for it to be
    // absent from the result.
    ASSERT_EQ(Register(kFilterB, u"B", MERIT_NORMAL, &MEDIASUBTYPE_H264, TRUE), S_OK);
    RegistryKey key;
    ASSERT_EQ(key.Open(HKEY_CLASSES_ROOT,
                       u"CLSID\\" + GuidText(CLSID_LegacyAmFilterCategory) + u"\\Instance\\" +
                           GuidText(kFilterB),
                       KEY_READ | KEY_WRITE),
              ERROR_SUCCESS);
    // The five bytes are a valid version number, 2 in little-endian order, and the first byte of
    // the merit. The decoder refuses the short record, and enumeration must go on to A instead of
    // failing as a whole.
    ASSERT_EQ(key.SetBinary(u"FilterData", std::vector<BYTE>{2, 0, 0, 0, 1}), ERROR_SUCCESS);
    EXPECT_EQ(Match(MEDIASUBTYPE_H264, FALSE, 0, FALSE),
              (std::vector<std::u16string>{Instance(kFilterA)}));
}

// Registering with the mapper describes a filter but does not supply a server for its class. The
// moniker can therefore be enumerated, while binding it has to return the activation error
// unchanged.
TEST_F(FilterMapperTest, MonikerBindsThroughActivation) {
    ASSERT_EQ(Register(kFilterA, u"A", MERIT_NORMAL, &MEDIASUBTYPE_H264, TRUE), S_OK);
    const GUID inTypes[] = {MEDIATYPE_Video, MEDIASUBTYPE_H264};
    ComPtr<IEnumMoniker> monikers;
    ASSERT_EQ(m_mapper->EnumMatchingFilters(monikers.Out(), 0, FALSE, 0, TRUE, 1, inTypes, nullptr,
                                            nullptr, FALSE, FALSE, 0, nullptr, nullptr, nullptr),
              S_OK);
    ComPtr<IMoniker> moniker;
    ULONG fetched = 0;
    ASSERT_EQ(monikers->Next(1, moniker.Out(), &fetched), S_OK);
    ComPtr<IBaseFilter> filter;
    // The made-up class has no server.
    EXPECT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.OutVoid()),
              REGDB_E_CLASSNOTREG);
}

TEST_F(FilterMapperTest, FirstGenerationCallsBuildTheSameRecord) {
    ComPtr<IFilterMapper> mapper1;
    // Both generations of the interface sit on one object, so what is built through the old one is
    // visible to the queries of the new one.
    ASSERT_EQ(mapper1.QueryFrom(m_mapper.Get(), IID_IFilterMapper), S_OK);
    ASSERT_EQ(mapper1->RegisterFilter(kFilterA, u"Old style", MERIT_NORMAL), S_OK);
    // The old calls build the record in steps: the filter, then its pins, then the types of each
    // pin. Pins are found by name, which is why a type for the unregistered "Side" is turned down.
    ASSERT_EQ(mapper1->RegisterPin(kFilterA, u"In", TRUE, FALSE, FALSE, FALSE, CLSID_NULL, nullptr),
              S_OK);
    ASSERT_EQ(
        mapper1->RegisterPin(kFilterA, u"Out", FALSE, TRUE, FALSE, FALSE, CLSID_NULL, nullptr),
        S_OK);
    ASSERT_EQ(mapper1->RegisterPinType(kFilterA, u"In", MEDIATYPE_Video, MEDIASUBTYPE_H264), S_OK);
    ASSERT_EQ(mapper1->RegisterPinType(kFilterA, u"Out", MEDIATYPE_Video, MEDIASUBTYPE_YV12), S_OK);
    EXPECT_EQ(mapper1->RegisterPinType(kFilterA, u"Side", MEDIATYPE_Video, GUID_NULL),
              VFW_E_NOT_FOUND);
    EXPECT_EQ(Match(MEDIASUBTYPE_H264, TRUE, 0, TRUE, &MEDIASUBTYPE_YV12),
              (std::vector<std::u16string>{Instance(kFilterA)}));
    // Removing the input pin leaves a record with only the output. A query that needs an input no
    // longer matches, yet the filter is still registered and can be unregistered afterwards.
    ASSERT_EQ(mapper1->UnregisterPin(kFilterA, u"In"), S_OK);
    EXPECT_TRUE(Match(MEDIASUBTYPE_H264, TRUE, 0, FALSE).empty());
    EXPECT_EQ(mapper1->UnregisterFilter(kFilterA), S_OK);
}

} // namespace
