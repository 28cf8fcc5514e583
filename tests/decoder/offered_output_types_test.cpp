// The output types the H.264 codec offers and accepts, and the buffers it asks for.
#include <gtest/gtest.h>

#include <climits>

#include "decoder/h264_umc_decoder.h"
#include "decoder/offered_output_types.h"
#include "h264_input_types.h"
#include "platform/win32/module_loader.h"
#include "video_output_type.h"

namespace {

using decoder_test::H264InputType;
using decoder_test::VideoOutputType;

// Asks the codec which output types it lists, which requested ones it accepts and what buffer it
// requests from an allocator. Listing and accepting both need an input type first, and the path of
// the host process can narrow them to RGB. The buffer tests skip the input and put an output type
// straight into the picture unit. An Offered pairs the subtype and format type expected at one
// position of the list, as pointers to the global GUIDs.
struct Offered {
    const GUID* subtype;
    const GUID* format;
};

// The order is part of the contract, as the tests compare by index. The RGB entries must stay the
// second half, because the test for RGB-only hosts reads them from index 4 on.
const Offered kAllEight[] = {
    {&MEDIASUBTYPE_YV12, &FORMAT_VideoInfo2},  {&MEDIASUBTYPE_YV12, &FORMAT_VideoInfo},
    {&MEDIASUBTYPE_YUY2, &FORMAT_VideoInfo2},  {&MEDIASUBTYPE_YUY2, &FORMAT_VideoInfo},
    {&MEDIASUBTYPE_RGB32, &FORMAT_VideoInfo2}, {&MEDIASUBTYPE_RGB32, &FORMAT_VideoInfo},
    {&MEDIASUBTYPE_RGB24, &FORMAT_VideoInfo2}, {&MEDIASUBTYPE_RGB24, &FORMAT_VideoInfo},
};

// Lists types from index 0 up to the first result other than S_OK. The end is signalled by
// VFW_S_NO_MORE_ITEMS, which is itself a success code, so a loop that tested with SUCCEEDED would
// not stop there.
std::vector<CEMMediaType> OfferedTypes(CVeltoBaseVideoDecoder& codec) {
    std::vector<CEMMediaType> types;
    for (int i = 0;; ++i) {
        CMediaType t;
        const HRESULT hr = codec.GetMediaType(i, &t);
        if (hr != S_OK) {
            EXPECT_EQ(hr, VFW_S_NO_MORE_ITEMS);
            return types;
        }
        HRESULT copied = S_OK;
        types.emplace_back(t, &copied);
    }
}

// Overrides the process path for one scope. The override is global, so the destructor resets it
// even when a failed ASSERT leaves the test early; otherwise later tests would run under the wrong
// host name.
class ProcessPath {
public:
    explicit ProcessPath(const char16_t* path) { KorvanSetProcessPathForTesting(path); }
    ~ProcessPath() { KorvanSetProcessPathForTesting(nullptr); }
};

class OfferedTypesTest : public ::testing::Test {
protected:
    // A failed ASSERT here returns from this helper only, and the calling test goes on with a
    // codec that has no input type.
    void SetInput(LONG width, LONG height) {
        const CEMMediaType input = H264InputType(width, height);
        ASSERT_EQ(codec.SetMediaType(PINDIR_INPUT, &input), S_OK);
    }
    // The test framework builds a new fixture for each test, so no input type carries over from
    // one test to the next.
    CVeltoH264UMCDecoder codec{nullptr, nullptr};
};

// Sizes follow from 720 x 576 = 414720 pixels: times 1.5 for YV12 is 622080, times 2 for YUY2 is
// 829440, times 4 for RGB32 is 1658880 and times 3 for RGB24 is 1244160.
TEST_F(OfferedTypesTest, EightTypesYv12FirstEachWithVideoInfo2First) {
    SetInput(720, 576);
    const std::vector<CEMMediaType> types = OfferedTypes(codec);
    ASSERT_EQ(types.size(), 8u);
    for (size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(IsEqualGUID(types[i].majortype, MEDIATYPE_Video));
        EXPECT_TRUE(IsEqualGUID(types[i].subtype, *kAllEight[i].subtype));
        EXPECT_TRUE(IsEqualGUID(types[i].formattype, *kAllEight[i].format));
        EXPECT_FALSE(types[i].IsTemporalCompressed());
        EXPECT_EQ(types[i].GetAvgTimePerFrame(), 400000);
        EXPECT_EQ(types[i].GetSampleSize(), types[i].GetBitmapInfoHeader()->biSizeImage);
        RECT source{};
        ASSERT_EQ(types[i].GetSourceRect(&source), S_OK);
        EXPECT_EQ(source.right, 720);
        EXPECT_EQ(source.bottom, 576);
    }
    // Even positions hold the VIDEOINFOHEADER2 variant of each subtype, so 0, 2, 4 and 6 visit all
    // four pixel formats.
    const BITMAPINFOHEADER* yv12 = types[0].GetBitmapInfoHeader();
    EXPECT_EQ(yv12->biHeight, 576);
    EXPECT_EQ(yv12->biSizeImage, 622080u);
    EXPECT_EQ(yv12->biBitCount, 12);
    EXPECT_EQ(yv12->biCompression, MEDIASUBTYPE_YV12.Data1);
    EXPECT_EQ(yv12->biPlanes, 1);
    EXPECT_EQ(types[2].GetBitmapInfoHeader()->biSizeImage, 829440u);
    const BITMAPINFOHEADER* rgb32 = types[4].GetBitmapInfoHeader();
    // RGB is offered top-down, with a negative height, although the input height was positive. The
    // YUV types keep the positive height.
    EXPECT_EQ(rgb32->biHeight, -576);
    EXPECT_EQ(rgb32->biSizeImage, 1658880u);
    EXPECT_EQ(rgb32->biCompression, 0u);
    EXPECT_EQ(types[6].GetBitmapInfoHeader()->biSizeImage, 1244160u);
    // The picture aspect is the size itself, not reduced.
    EXPECT_EQ(types[0].GetVideoInfo2()->dwPictAspectRatioX, 720u);
    EXPECT_EQ(types[0].GetVideoInfo2()->dwPictAspectRatioY, 576u);
}

TEST_F(OfferedTypesTest, HostsThatTakeOnlyRgbGetTheFourRgbTypes) {
    // The last path has more text behind .exe and is still recognised, so the host check is not an
    // exact comparison of the file name.
    for (const char16_t* host : {u"C:\\Windows\\EXPLORER.EXE",
                                 u"C:\\Program Files\\Movie Maker\\"
                                 u"MovieMk.exe",
                                 u"D:\\tools\\vado.exe.bak"}) {
        // The path is in place before the input type is set, and it is reset at the end of each
        // round.
        ProcessPath path(host);
        SetInput(176, 144);
        const std::vector<CEMMediaType> types = OfferedTypes(codec);
        ASSERT_EQ(types.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(IsEqualGUID(types[i].subtype, *kAllEight[i + 4].subtype));
            EXPECT_TRUE(IsEqualGUID(types[i].formattype, *kAllEight[i + 4].format));
        }
        // Accepting follows the list: a YV12 type that other hosts may request is refused here
        // because it is not offered.
        const CEMMediaType yv12 = VideoOutputType(MEDIASUBTYPE_YV12, 176, 144, 12);
        EXPECT_EQ(codec.IsOfferedOutputType(&yv12), VFW_E_TYPE_NOT_ACCEPTED);
    }
    // The same codec offers all eight again under another host, so the restriction does not stick
    // to the object.
    ProcessPath other(u"C:\\Program Files\\Player\\player.exe");
    SetInput(176, 144);
    EXPECT_EQ(OfferedTypes(codec).size(), 8u);
}

// For RGB the sign of the height decides. The offer is -576, so 576 and 480 are refused as
// bottom-up, while 0 carries no sign that contradicts it and passes. UYVY fails because it is not
// offered at all.
TEST_F(OfferedTypesTest, RgbRequestsMustKeepTheOfferedRowOrder) {
    SetInput(720, 576);
    struct Case {
        const GUID* subtype;
        LONG height;
        WORD bits;
        HRESULT expected;
    } cases[] = {
        {&MEDIASUBTYPE_RGB32, 576, 32, VFW_E_TYPE_NOT_ACCEPTED},
        {&MEDIASUBTYPE_RGB32, -576, 32, S_OK},
        {&MEDIASUBTYPE_RGB24, 0, 24, S_OK},
        {&MEDIASUBTYPE_RGB24, 480, 24, VFW_E_TYPE_NOT_ACCEPTED},
        {&MEDIASUBTYPE_YV12, -576, 12, S_OK}, // YUV heights are not compared
        {&MEDIASUBTYPE_YUY2, 100, 16, S_OK},  // nor are sizes
        {&MEDIASUBTYPE_UYVY, 576, 16, VFW_E_TYPE_NOT_ACCEPTED},
    };
    for (const Case& c : cases) {
        const CEMMediaType type = VideoOutputType(*c.subtype, 720, c.height, c.bits);
        EXPECT_EQ(codec.IsOfferedOutputType(&type), c.expected) << c.height;
    }
    // A YV12 height is not compared, but the format block must still be there; the subtype alone
    // is not enough.
    CEMMediaType noBlock = VideoOutputType(MEDIASUBTYPE_YV12, 720, 576, 12);
    noBlock.ResetFormatBuffer();
    EXPECT_EQ(codec.IsOfferedOutputType(&noBlock), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(codec.IsOfferedOutputType(nullptr), E_POINTER);

    // CheckTransform has to apply the same rule: the bottom-up RGB32 type fails with an input the
    // codec takes, and only the output differs in the call that succeeds.
    const CEMMediaType input = H264InputType(720, 576);
    const CEMMediaType rgb = VideoOutputType(MEDIASUBTYPE_RGB32, 720, 576, 32);
    const CEMMediaType yv12 = VideoOutputType(MEDIASUBTYPE_YV12, 720, 576, 12);
    EXPECT_EQ(codec.CheckTransform(&input, &rgb), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(codec.CheckTransform(&input, &yv12), S_OK);
}

// Without an input type the list is empty and ends at index 0 with the normal end code, so a
// caller that enumerates needs no special case.
TEST(OfferedTypes, NothingIsOfferedBeforeAnInputType) {
    CVeltoH264UMCDecoder codec(nullptr, nullptr);
    const CEMMediaType yv12 = VideoOutputType(MEDIASUBTYPE_YV12, 176, 144, 12);
    EXPECT_EQ(codec.IsOfferedOutputType(&yv12), VFW_E_TYPE_NOT_ACCEPTED);
    CMediaType t;
    EXPECT_EQ(codec.GetMediaType(0, &t), VFW_S_NO_MORE_ITEMS);
}

TEST(OfferedTypes, PictureSizesThatDoNotFitASampleAreRefused) {
    // 65536 x 65536 in YV12 is 6 GiB: the type is not built, whatever 32-bit arithmetic says.
    CMediaType out;
    // The pixel count alone is 2^32, which becomes 0 in 32 bits and would look like an empty
    // picture that fits.
    const CEMMediaType huge = H264InputType(65536, 65536);
    for (const GUID* subtype :
         {&MEDIASUBTYPE_YV12, &MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_RGB24})
        EXPECT_EQ(MakeVideoOutputType(&huge, *subtype, VideoHeaderKind::VideoInfo, &out),
                  E_INVALIDARG);
    // INT32_MIN has no positive counterpart in 32 bits, so its magnitude has to be taken in a
    // wider type.
    const CEMMediaType extreme = H264InputType(INT32_MIN, INT32_MIN);
    EXPECT_EQ(MakeVideoOutputType(&extreme, MEDIASUBTYPE_YV12, VideoHeaderKind::VideoInfo2, &out),
              E_INVALIDARG);
    // The codec refuses such an input outright.
    CVeltoH264UMCDecoder codec(nullptr, nullptr);
    EXPECT_EQ(codec.SetMediaType(PINDIR_INPUT, &huge), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_TRUE(codec.GetInputType().majortype == GUID_NULL);

    // -1 reports a size that does not fit. These products exceed even 64 bits: 2^31 x 2^31 is 2^62
    // pixels before the bit count is applied, so the limit must be caught before the full
    // multiplication.
    EXPECT_EQ(VideoPictureBytes(INT32_MIN, INT32_MAX, 32), -1);
    EXPECT_EQ(OutputBufferBytes(INT32_MIN, INT32_MIN, 0xFFFF), -1);
    // Signs are dropped for the width as well: 100 x 60 x 12 / 8 = 9000.
    EXPECT_EQ(VideoPictureBytes(-100, 60, 12), 9000);
}

TEST(OfferedTypes, OtherSubtypesAndInputsAreRefused) {
    CMediaType out;
    const CEMMediaType input = H264InputType();
    EXPECT_EQ(MakeVideoOutputType(&input, MEDIASUBTYPE_UYVY, VideoHeaderKind::VideoInfo, &out),
              E_INVALIDARG);
    // The copy keeps the complete video block, so only the major type can be the reason for the
    // refusal.
    CEMMediaType audio = input;
    audio.SetType(&MEDIATYPE_Audio);
    EXPECT_EQ(MakeVideoOutputType(&audio, MEDIASUBTYPE_YV12, VideoHeaderKind::VideoInfo, &out),
              E_INVALIDARG);
    // A missing header is reported as E_POINTER, apart from the E_INVALIDARG for types that are
    // present but unsuitable.
    CEMMediaType noHeader = input;
    noHeader.ResetFormatBuffer();
    EXPECT_EQ(MakeVideoOutputType(&noHeader, MEDIASUBTYPE_YV12, VideoHeaderKind::VideoInfo, &out),
              E_POINTER);
}

// An allocator that grants what it is told to, for DecideBufferSize.
class GrantingAllocator : public IMemAllocator {
public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants because the allocator lives on the test's stack: references must
    // not delete it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request,
                               ALLOCATOR_PROPERTIES* actual) override {
        // The request is recorded before anything is taken off, so a test can check what the codec
        // asked for separately from what it was granted.
        asked = *request;
        *actual = *request;
        actual->cbBuffer -= shortBy;
        return answer;
    }
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    STDMETHODIMP Commit() override { return S_OK; }
    STDMETHODIMP Decommit() override { return S_OK; }
    STDMETHODIMP GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return E_NOTIMPL; }

    ALLOCATOR_PROPERTIES asked{};
    // Bytes withheld from the granted buffer; 0 grants the request in full. Together with answer
    // it lets a test produce a short grant that still reports success.
    LONG shortBy = 0;
    HRESULT answer = S_OK;
};

// The size is the width rounded up to a multiple of 4, times the height without its sign, times
// the bits over 8. For RGB24, 722 becomes 724, and 724 x 480 x 3 = 1042560. YV12 must also hold
// its own planes: 6100 + 2 x 1550 = 9200 for 100 x 61.
TEST(DecideBufferSize, OneBufferOfThePictureWithRowsRoundedToFourPixels) {
    struct Case {
        const GUID* subtype;
        LONG width, height;
        WORD bits;
        LONG expected;
    } cases[] = {
        {&MEDIASUBTYPE_RGB24, 722, 480, 24, 1042560}, // width 724
        {&MEDIASUBTYPE_RGB32, 720, -576, 32, 1658880},
        {&MEDIASUBTYPE_YV12, 101, 61, 12, 9516}, // 61 x 104 x 1.5, already a multiple of 4
        {&MEDIASUBTYPE_YV12, 100, 61, 0, 24400}, // no bit count: 32 bits
        // 61 x 100 x 1.5 is 9150, short of the picture's own planes: 100 x 61 of luma and two
        // 50 x 31 chroma planes, the odd last row rounded up.
        {&MEDIASUBTYPE_YV12, 100, 61, 12, 9200},
    };
    for (const Case& c : cases) {
        CVeltoH264UMCDecoder codec(nullptr, nullptr);
        const CEMMediaType output = VideoOutputType(*c.subtype, c.width, c.height, c.bits);
        ASSERT_EQ(codec.GetPictureUnit().SetOutputType(&output), S_OK);
        GrantingAllocator allocator;
        // The fields are count, size, alignment and prefix, each with a value the codec must
        // replace: 4 buffers become 1, the size is computed, alignment 0 becomes 1 and the prefix
        // of 16 is cleared.
        ALLOCATOR_PROPERTIES request = {4, 1, 0, 16};
        EXPECT_EQ(codec.DecideBufferSize(&allocator, &request), S_OK);
        EXPECT_EQ(request.cBuffers, 1);
        EXPECT_EQ(request.cbBuffer, c.expected) << c.width;
        EXPECT_EQ(request.cbAlign, 1);
        EXPECT_EQ(request.cbPrefix, 0);
        EXPECT_EQ(allocator.asked.cbBuffer, c.expected);
    }
}

TEST(DecideBufferSize, RefusalsOfTheAllocatorAndMissingTypes) {
    CVeltoH264UMCDecoder codec(nullptr, nullptr);
    GrantingAllocator allocator;
    ALLOCATOR_PROPERTIES request{};
    EXPECT_EQ(codec.DecideBufferSize(&allocator, &request), E_POINTER); // no output type yet
    const CEMMediaType output = VideoOutputType(MEDIASUBTYPE_YV12, 176, 144, 12);
    ASSERT_EQ(codec.GetPictureUnit().SetOutputType(&output), S_OK);
    EXPECT_EQ(codec.DecideBufferSize(nullptr, &request), E_POINTER);
    EXPECT_EQ(codec.DecideBufferSize(&allocator, nullptr), E_POINTER);
    request.cbAlign = 8;
    // The allocator answers S_OK but grants one byte less than asked, so the codec has to compare
    // the granted size itself and cannot rely on the result code.
    allocator.shortBy = 1;
    EXPECT_EQ(codec.DecideBufferSize(&allocator, &request), E_FAIL);
    EXPECT_EQ(request.cbAlign, 8); // an alignment of 1 or more is kept
    allocator.shortBy = 0;
    // Now the size is granted in full and only the result fails; the allocator's own code must
    // reach the caller unchanged, not as E_FAIL.
    allocator.answer = VFW_E_ALREADY_COMMITTED;
    EXPECT_EQ(codec.DecideBufferSize(&allocator, &request), VFW_E_ALREADY_COMMITTED);
}

} // namespace
