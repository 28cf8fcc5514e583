// The codec interface's own bodies: the offered-type list, the settings defaults and the timing
// mode a codec starts with.
#include "filterbase/base_video_decoder.h"

#include <gtest/gtest.h>

namespace {

// {5A1B7E0C-3D2F-4B6A-9C8E-7F6D5E4C3B2A}
DEFINE_GUID(kCodecGuid, 0x5a1b7e0c, 0x3d2f, 0x4b6a, 0x9c, 0x8e, 0x7f, 0x6d, 0x5e, 0x4c, 0x3b, 0x2a);

// Gives each hook an empty body so that the class can be created, which leaves the constructor,
// GetMediaType, the settings and the getters of the base as the code under test.
class BareCodec : public CVeltoBaseVideoDecoder {
public:
    BareCodec() : CVeltoBaseVideoDecoder("bare", "a codec of no format", kCodecGuid) {}
    // Appends to the base's own list, which GetMediaType reads by index, so the order of the calls
    // is the order of the types.
    void Offer(const CMediaType& type) { m_vOutputTypes.push_back(type); }

    HRESULT CheckInputType(const CMediaType*) override { return S_OK; }
    HRESULT CheckTransform(const CMediaType*, const CMediaType*) override { return S_OK; }
    HRESULT DecideBufferSize(IMemAllocator*, ALLOCATOR_PROPERTIES*) override { return S_OK; }
    HRESULT SetMediaType(PIN_DIRECTION, const CMediaType*) override { return S_OK; }
    HRESULT DecodeSample(IMediaSample*, IVeltoOutputSamplesProvider*) override { return S_OK; }
    HRESULT StartStreaming() override { return S_OK; }
    HRESULT StopStreaming() override { return S_OK; }
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }
    HRESULT NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }
    HRESULT EndOfStream(IVeltoOutputSamplesProvider*) override { return S_OK; }
    REFERENCE_TIME GetAvgTimePerFrame() override { return 0; }
};

TEST(BaseVideoDecoderTest, GetMediaTypeHandsOutDeepCopiesInOrder) {
    BareCodec codec;
    CMediaType yv12(&MEDIATYPE_Video);
    yv12.SetSubtype(&MEDIASUBTYPE_YV12);
    const BYTE block[4] = {1, 2, 3, 4};
    yv12.SetFormat(const_cast<BYTE*>(block), sizeof(block));
    CMediaType rgb(&MEDIATYPE_Video);
    rgb.SetSubtype(&MEDIASUBTYPE_RGB32);
    codec.Offer(yv12);
    codec.Offer(rgb);

    // The target starts with another major type and a two-byte format block, so anything left over
    // from it would break the comparison below.
    CMediaType out(&MEDIATYPE_Audio);
    out.SetFormat(const_cast<BYTE*>(block), 2); // reinitialised before the copy
    ASSERT_EQ(codec.GetMediaType(0, &out), S_OK);
    EXPECT_TRUE(out == yv12);
    // Equal types with different block addresses show a deep copy. With a shared block, both
    // destructors would free the same memory.
    EXPECT_NE(out.pbFormat, yv12.pbFormat);
    ASSERT_EQ(codec.GetMediaType(1, &out), S_OK);
    EXPECT_TRUE(out == rgb);
    // The second type has no format block, so the one copied in by the call for index 0 must be
    // gone.
    EXPECT_EQ(out.pbFormat, nullptr);
    // Two types were offered, so index 2 is just past the end and gets a success code that ends
    // the enumeration, while a negative index is an error.
    EXPECT_EQ(codec.GetMediaType(2, &out), VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(codec.GetMediaType(-1, &out), E_INVALIDARG);
    EXPECT_EQ(codec.GetMediaType(0, nullptr), E_POINTER);
}

TEST(BaseVideoDecoderTest, DefaultsOfANewCodec) {
    BareCodec codec;
    EXPECT_EQ(codec.GetName(), "bare");
    EXPECT_EQ(codec.GetDescription(), "a codec of no format");
    EXPECT_TRUE(IsEqualGUID(codec.GetCodecGuid(), kCodecGuid));
    EXPECT_EQ(codec.GetStreamCorrector(), nullptr);
    // A codec that sets no mode gets 3, the mode in which the filter's tests expect pictures to
    // carry the input's own times.
    EXPECT_EQ(codec.GetTimingMode(), 3);
    BSTR xml = nullptr;
    EXPECT_EQ(codec.SetSettingsXml(nullptr), E_NOTIMPL);
    EXPECT_EQ(codec.GetSettingsXml(&xml, u"name"), E_NOTIMPL);
    CMediaType out;
    // With nothing offered, index 0 is already past the end.
    EXPECT_EQ(codec.GetMediaType(0, &out), VFW_S_NO_MORE_ITEMS);
}

} // namespace
