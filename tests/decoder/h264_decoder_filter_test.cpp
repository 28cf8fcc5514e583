// The registered decoder filter: what its construction leaves, its settings name and its
// fixed settings.
#include <gtest/gtest.h>

#include "decoder/h264_decoder_filter.h"
#include "decoder/h264_umc_decoder.h"
#include "filterbase/about_property_page.h"
#include "platform/win32/memory_stream.h"
#include "support/com_ptr.h"
#include "support/temp_registry.h"

namespace {

using korvan::testing::ComPtr;

// Holds one reference to a filter made by its own factory and checks at the end that the count
// returns to zero, so a test that leaks an interface fails in TearDown.
class DecoderFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        HRESULT hr = S_OK;
        m_object = CVeltoH264DecoderFilter::CreateInstance(nullptr, &hr);
        ASSERT_EQ(hr, S_OK);
        ASSERT_NE(m_object, nullptr);
        m_object->NonDelegatingAddRef();
        m_filter = static_cast<CVeltoH264DecoderFilter*>(m_object);
    }
    void TearDown() override {
        // TearDown runs even when an ASSERT in SetUp has failed, so there may be no object to
        // release.
        if (m_object) {
            EXPECT_EQ(m_object->NonDelegatingRelease(), 0u);
        }
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it outlives the
    // filter.
    korvan::testing::TempRegistry m_registry;
    CUnknown* m_object = nullptr;
    CVeltoH264DecoderFilter* m_filter = nullptr;
};

TEST_F(DecoderFilterTest, HasTheH264CodecCurrentAndItsName) {
    CVeltoBaseVideoDecoder* codec = m_filter->GetCurrentCodec();
    ASSERT_NE(codec, nullptr);
    EXPECT_TRUE(IsEqualGUID(codec->GetCodecGuid(), CODECID_VeltoH264UMCDecoder));
    EXPECT_EQ(m_filter->GetFilterName(), u"Korvan Decoder");
    CLSID clsid{};
    EXPECT_EQ(m_filter->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_VeltoH264DecoderFilter));
}

TEST_F(DecoderFilterTest, ListsTheAboutPageAsItsPropertyPage) {
    ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(pages.QueryFrom(m_filter, IID_ISpecifyPropertyPages), S_OK);
    CAUUID list{};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    ASSERT_GE(list.cElems, 1u);
    EXPECT_TRUE(IsEqualGUID(list.pElems[0], CLSID_VeltoFilterAboutPropertyPage));
    // The caller owns the array GetPages allocated and frees it with the COM allocator.
    CoTaskMemFree(list.pElems);
}

TEST_F(DecoderFilterTest, HasOneSettingsNameWhateverTheListHeld) {
    // The two entries already present must vanish: the list is replaced, not extended.
    std::vector<std::u16string> names = {u"a", u"b"};
    EXPECT_EQ(m_filter->GetSettingsName(names), S_OK);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Veltoh264DecoderFilter"}));
}

TEST_F(DecoderFilterTest, SettingsTextsAreNotSupported) {
    ComPtr<IVeltoXMLSettings> settings;
    ASSERT_EQ(settings.QueryFrom(m_filter, IID_IVeltoXMLSettings), S_OK);
    // A value that is neither null nor a real string shows that the call clears the out pointer
    // even though it fails. Nothing reads through it.
    BSTR xml = reinterpret_cast<BSTR>(0x1);
    EXPECT_EQ(settings->GetSettingsXml(&xml, u"Veltoh264DecoderFilter"), E_NOTIMPL);
    EXPECT_EQ(xml, nullptr);
    EXPECT_EQ(settings->SetSettingsXml(nullptr), E_NOTIMPL);
    // Without a current codec as well.
    m_filter->SelectCodec(GUID_NULL);
    EXPECT_EQ(settings->SetSettingsXml(nullptr), E_NOTIMPL);
}

// Its settings are not stored, so a graph's stream holds only the version field for it: a
// host must be able to load what it saved.
TEST_F(DecoderFilterTest, AGraphStreamItSavedLoadsBack) {
    ComPtr<IPersistStream> saver;
    ASSERT_EQ(saver.QueryFrom(m_filter, IID_IPersistStream), S_OK);
    // This is a plain pointer, unlike the ComPtr interfaces, so the test has to release it itself
    // at the end.
    KorvanMemoryStream* stream = KorvanMemoryStream::Create();
    ASSERT_EQ(saver->Save(stream, TRUE), S_OK);
    EXPECT_EQ(stream->Contents().size(), 24u);

    HRESULT hr = S_OK;
    CUnknown* other = CVeltoH264DecoderFilter::CreateInstance(nullptr, &hr);
    ASSERT_EQ(hr, S_OK);
    other->NonDelegatingAddRef();
    {
        // The inner block lets go of the loader's reference before the count is checked; otherwise
        // the release below could not reach zero.
        ComPtr<IPersistStream> loader;
        ASSERT_EQ(
            loader.QueryFrom(static_cast<CVeltoH264DecoderFilter*>(other), IID_IPersistStream),
            S_OK);
        // Saving left the position behind the written bytes, so the load has to start from the
        // beginning again.
        stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
        EXPECT_EQ(loader->Load(stream), S_OK);
    }
    EXPECT_EQ(other->NonDelegatingRelease(), 0u);
    stream->Release();
}

TEST_F(DecoderFilterTest, AnswersItsInterfacesAndRefusesANullOut) {
    EXPECT_EQ(m_filter->NonDelegatingQueryInterface(IID_IBaseFilter, nullptr), E_POINTER);
    for (const IID* iid : {&IID_IBaseFilter, &IID_IVeltoOutputSamplesProvider,
                           &IID_IVeltoFilterAbout, &IID_IPersistStream}) {
        // Declared inside the loop, the pointer gives back each interface before the next query,
        // and the count is back at one for TearDown.
        ComPtr<IUnknown> any;
        EXPECT_EQ(any.QueryFrom(m_filter, *iid), S_OK);
    }
}

TEST(DecoderFilter, ConstructionEndsAtAFailureAlreadyReported) {
    korvan::testing::TempRegistry registry;
    HRESULT hr = E_UNEXPECTED;
    // The filter is built directly on the stack with a failure already in hr. The constructor must
    // leave that code alone and stop before a codec becomes current, yet the half-built object
    // must still be destructible at the end of the scope.
    CVeltoH264DecoderFilter filter(nullptr, &hr);
    EXPECT_EQ(hr, E_UNEXPECTED);
    EXPECT_EQ(filter.GetCurrentCodec(), nullptr);
}

} // namespace
