// The encoder codec's media-type rules: accepted inputs, the one output type, buffer sizes and
// the engine's picture size and frame rate.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "encoder/h264_encoder.h"
#include "encoder_settings/profile_flat.h"
#include "encoder_test_support.h"
#include "video_types.h"

namespace {

using namespace korvan::test;

// The engine's parameters after the output connection.
x264_param_t EngineParams(CH264Encoder& codec) {
    // Zeroed first, so a failed call leaves defined values for the caller's own checks. EXPECT is
    // used because ASSERT cannot stand in a function that returns a value.
    x264_param_t params{};
    EXPECT_EQ(codec.GetEngineParams(&params), S_OK);
    return params;
}

// Input set, the offered output set back as the output type.
HRESULT Connect(CH264Encoder& codec, const CMediaType& input, CMediaType* output = nullptr) {
    HRESULT hr = codec.SetMediaType(PINDIR_INPUT, &input);
    if (FAILED(hr))
        return hr;
    CMediaType offered;
    hr = codec.GetMediaType(0, &offered);
    // Compared with S_OK rather than tested with FAILED, because VFW_S_NO_MORE_ITEMS is a success
    // code that comes without a type.
    if (hr != S_OK)
        return hr;
    // Handed out before the output is set, so the caller has the offer even when the codec then
    // refuses it.
    if (output)
        *output = offered;
    return codec.SetMediaType(PINDIR_OUTPUT, &offered);
}

// SetMediaType of the input pin with a type made on the spot.
HRESULT SetInput(CH264Encoder& codec, const CMediaType& input) {
    // The reference gives a temporary an address and keeps it alive for the whole call.
    return codec.SetMediaType(PINDIR_INPUT, &input);
}

void SetFourCC(CH264Encoder& codec, const char* fourcc) {
    // Five bytes hold four characters and the terminator. The copy below brings no terminator of
    // its own, so this clearing supplies it, and fourcc may have at most four characters.
    std::memset(codec.Settings().GetData()->sFOURCC, 0, 5);
    std::memcpy(codec.Settings().GetData()->sFOURCC, fourcc, std::strlen(fourcc));
}

TEST(EncoderTypes, AcceptedInputs) {
    // For BI_RGB the bit depth decides, as 24 and 32 pass and 16 does not. For the others the
    // compression code decides, as YUY2 and UYVY both have 16 bits and only YUY2 passes. A
    // negative height, meaning top-down rows, is no reason to refuse.
    const struct {
        const char* what;
        CMediaType type;
        HRESULT result;
    } cases[] = {
        {"I420", VideoType(kI420, 12, 320, 240, 400000), S_OK},
        {"IYUV", VideoType(kIYUV, 12, 320, 240, 400000), S_OK},
        {"YV12", VideoType(kYV12, 12, 320, 240, 400000), S_OK},
        {"YUY2", VideoType(kYUY2, 16, 320, 240, 400000), S_OK},
        {"YUYV", VideoType(kYUYV, 16, 320, 240, 400000), S_OK},
        {"RGB24", VideoType(BI_RGB, 24, 320, 240, 400000), S_OK},
        {"RGB32 top-down", VideoType(BI_RGB, 32, 320, -240, 400000), S_OK},
        {"progressive VIDEOINFOHEADER2", VideoType(kI420, 12, 320, 240, 400000, FORMAT_VideoInfo2),
         S_OK},
        {"interlaced VIDEOINFOHEADER2",
         VideoType(kI420, 12, 320, 240, 400000, FORMAT_VideoInfo2, AMINTERLACE_IsInterlaced),
         VFW_E_TYPE_NOT_ACCEPTED},
        {"RGB16", VideoType(BI_RGB, 16, 320, 240, 400000), VFW_E_TYPE_NOT_ACCEPTED},
        {"UYVY", VideoType(kUYVY, 16, 320, 240, 400000), VFW_E_TYPE_NOT_ACCEPTED},
        {"H264", VideoType(kH264, 24, 320, 240, 400000), VFW_E_TYPE_NOT_ACCEPTED},
    };
    // No type is ever set on this codec, so the checks below have to work without a connection.
    CH264Encoder codec;
    for (const auto& c : cases)
        EXPECT_EQ(codec.CheckInputType(&c.type), c.result) << c.what;

    // From here each type is a copy of the accepted I420 one with a single thing changed, so the
    // result can only come from that change.
    CMediaType audio = VideoType(kI420, 12, 320, 240, 400000);
    audio.SetType(&MEDIATYPE_Audio);
    EXPECT_EQ(codec.CheckInputType(&audio), VFW_E_TYPE_NOT_ACCEPTED);
    CMediaType otherFormat = VideoType(kI420, 12, 320, 240, 400000);
    otherFormat.SetFormatType(&FORMAT_WaveFormatEx);
    EXPECT_EQ(codec.CheckInputType(&otherFormat), VFW_E_TYPE_NOT_ACCEPTED);
    CMediaType noBlock = VideoType(kI420, 12, 320, 240, 400000);
    noBlock.ResetFormatBuffer();
    EXPECT_EQ(codec.CheckInputType(&noBlock), E_POINTER);
    CMediaType shortBlock = VideoType(kI420, 12, 320, 240, 400000);
    // Only the stated length shrinks, below the 88 bytes of a VIDEOINFOHEADER; the block itself
    // stays allocated.
    shortBlock.cbFormat = 60;
    EXPECT_EQ(codec.CheckInputType(&shortBlock), E_POINTER) << "a block too short counts as none";
    shortBlock.cbFormat = sizeof(VIDEOINFOHEADER);
    EXPECT_EQ(codec.CheckInputType(nullptr), E_POINTER);
    EXPECT_EQ(codec.CheckTransform(nullptr, nullptr), E_POINTER);
    // The input here is of the wrong major type too, and the missing output is still what gets
    // reported.
    EXPECT_EQ(codec.CheckTransform(&audio, nullptr), E_POINTER);

    // The output follows the input: its size, the effective FourCC, a VIDEOINFOHEADER.
    const CMediaType in = VideoType(kI420, 12, 320, 240, 400000);
    // Asked from the codec instead of written as a constant, so the rows below follow whatever
    // FourCC the default settings hold.
    const DWORD fourcc = codec.EffectiveFourCC();
    CMediaType otherFormat2 = VideoType(fourcc, 24, 320, 240, 400000, FORMAT_VideoInfo2);
    const struct {
        const char* what;
        CMediaType out;
        HRESULT result;
    } outputs[] = {
        {"the offered type", VideoType(fourcc, 24, 320, 240, 400000), S_OK},
        {"twice the size", VideoType(fourcc, 24, 640, 480, 400000), VFW_E_TYPE_NOT_ACCEPTED},
        {"another FourCC", VideoType(MakeFourCC('A', 'V', 'C', '1'), 24, 320, 240, 400000),
         VFW_E_TYPE_NOT_ACCEPTED},
        {"uncompressed", VideoType(kI420, 12, 320, 240, 400000), VFW_E_TYPE_NOT_ACCEPTED},
        {"a VIDEOINFOHEADER2", otherFormat2, VFW_E_TYPE_NOT_ACCEPTED},
    };
    for (const auto& c : outputs)
        EXPECT_EQ(codec.CheckTransform(&in, &c.out), c.result) << c.what;
    EXPECT_EQ(codec.CheckTransform(&audio, &outputs[0].out), S_OK)
        << "the input's own checks are CheckInputType's";
}

TEST(EncoderTypes, ColorSpaceCodes) {
    // The sign of the height matters for RGB only: 24-bit bottom-up rows give 0x1007 and top-down
    // rows give 7, while IYUV gives 1 even at -480. A height of 0 counts as bottom-up. Formats the
    // codec does not take give 0.
    const struct {
        DWORD compression;
        WORD bits;
        LONG height;
        int code;
    } cases[] = {
        {kI420, 12, 480, 1},     {kIYUV, 12, -480, 1},      {kYV12, 12, 480, 4},
        {kYUY2, 16, 480, 5},     {kYUYV, 16, 480, 5},       {BI_RGB, 24, 480, 0x1007},
        {BI_RGB, 24, -480, 7},   {BI_RGB, 32, 480, 0x1008}, {BI_RGB, 32, -480, 8},
        {BI_RGB, 32, 0, 0x1008}, {BI_RGB, 16, 480, 0},      {kUYVY, 16, 480, 0},
    };
    for (const auto& c : cases) {
        BITMAPINFOHEADER header{};
        header.biCompression = c.compression;
        header.biBitCount = c.bits;
        header.biHeight = c.height;
        EXPECT_EQ(CH264Encoder::GetColorSpace(&header), c.code)
            << std::hex << c.compression << " " << c.bits << " " << std::dec << c.height;
    }
}

TEST(EncoderTypes, StandardDefinitionOutput) {
    CH264Encoder codec;
    const CMediaType input = VideoType(kI420, 12, 720, 576, 400000);
    CMediaType output;
    ASSERT_EQ(Connect(codec, input, &output), S_OK);
    EXPECT_TRUE(IsEqualGUID(output.majortype, MEDIATYPE_Video));
    EXPECT_TRUE(IsEqualGUID(output.subtype, FourCCSubtype(kH264)));
    EXPECT_FALSE(output.bFixedSizeSamples);
    EXPECT_FALSE(output.bTemporalCompression);
    EXPECT_EQ(output.lSampleSize, 0u);
    const VIDEOINFOHEADER* vih = VideoInfo(output);
    ASSERT_TRUE(vih);
    // A VIDEOINFOHEADER is 48 bytes of rectangles, rates and frame time followed by the 40 bytes
    // of the BITMAPINFOHEADER.
    EXPECT_EQ(output.cbFormat, 88u);
    EXPECT_EQ(vih->rcSource.right, 720);
    EXPECT_EQ(vih->rcSource.bottom, 576);
    EXPECT_EQ(vih->rcTarget.right, 720);
    EXPECT_EQ(vih->AvgTimePerFrame, 400000);
    EXPECT_EQ(vih->dwBitRate, 0u);
    EXPECT_EQ(vih->bmiHeader.biSize, 40u);
    EXPECT_EQ(vih->bmiHeader.biWidth, 720);
    EXPECT_EQ(vih->bmiHeader.biHeight, 576);
    EXPECT_EQ(vih->bmiHeader.biBitCount, 24);
    EXPECT_EQ(vih->bmiHeader.biCompression, kH264);
    // Six bytes for each pixel: 720 * 576 * 6 = 2488320. The allocator's buffer below has to come
    // out at the same size.
    EXPECT_EQ(vih->bmiHeader.biSizeImage, 2488320u);

    HRESULT hr = S_OK;
    CMemAllocator* allocator = new CMemAllocator(u"test", nullptr, &hr);
    // The allocator starts with a reference count of zero, so this takes the first reference and
    // the Release below destroys it.
    allocator->AddRef();
    ALLOCATOR_PROPERTIES request{};
    EXPECT_EQ(codec.DecideBufferSize(allocator, &request), S_OK);
    ALLOCATOR_PROPERTIES actual{};
    allocator->GetProperties(&actual);
    EXPECT_EQ(actual.cBuffers, 1);
    EXPECT_EQ(actual.cbBuffer, 2488320);
    allocator->Release();

    const x264_param_t params = EngineParams(codec);
    EXPECT_EQ(params.i_width, 720);
    EXPECT_EQ(params.i_height, 576);
    // The engine keeps the rate 250000/10000 in lowest terms.
    EXPECT_EQ(uint64_t(params.i_fps_num) * 10000, uint64_t(250000) * params.i_fps_den);
}

TEST(EncoderTypes, OutputTypeChecks) {
    CH264Encoder codec;
    ASSERT_EQ(SetInput(codec, VideoType(kI420, 12, 720, 576, 400000)), S_OK);
    CMediaType h264 = VideoType(kH264, 24, 720, 576, 400000);
    EXPECT_EQ(codec.SetMediaType(PINDIR_OUTPUT, &h264), S_OK);
    EXPECT_NE(codec.OutputHeader(), nullptr);
    CMediaType x264 = VideoType(kX264, 24, 720, 576, 400000);
    EXPECT_EQ(codec.SetMediaType(PINDIR_OUTPUT, &x264), E_FAIL) << "not the configured FourCC";
    // A refused output type also drops the one accepted before it, so no stale header stays
    // behind.
    EXPECT_EQ(codec.OutputHeader(), nullptr);
    CMediaType wrongSize = VideoType(kH264, 24, 704, 576, 400000);
    EXPECT_EQ(codec.SetMediaType(PINDIR_OUTPUT, &wrongSize), E_FAIL);
    CMediaType info2 = VideoType(kH264, 24, 720, 576, 400000, FORMAT_VideoInfo2);
    // A wrong format type has a result of its own, whereas a wrong FourCC, size or major type
    // gives E_FAIL.
    EXPECT_EQ(codec.SetMediaType(PINDIR_OUTPUT, &info2), VFW_E_TYPE_NOT_ACCEPTED);
    CMediaType audio = h264;
    audio.SetType(&MEDIATYPE_Audio);
    EXPECT_EQ(codec.SetMediaType(PINDIR_OUTPUT, &audio), E_FAIL);
    // The audio type was refused as an output just above, so S_OK here shows that the type is not
    // even looked at.
    EXPECT_EQ(codec.SetMediaType(static_cast<PIN_DIRECTION>(7), &audio), S_OK)
        << "another direction does nothing";

    // 722 wide is taken in, but no output can follow it.
    const CMediaType odd = VideoType(kI420, 12, 722, 576, 400000);
    EXPECT_EQ(codec.CheckInputType(&odd), S_OK);
    ASSERT_EQ(codec.SetMediaType(PINDIR_INPUT, &odd), S_OK);
    CMediaType offered;
    // The offer is still made for this width; the refusal comes only when the offer is set as the
    // output.
    ASSERT_EQ(codec.GetMediaType(0, &offered), S_OK);
    EXPECT_EQ(codec.SetMediaType(PINDIR_OUTPUT, &offered), E_FAIL);

    // An empty FourCC offers and takes "X264".
    CH264Encoder empty;
    SetFourCC(empty, "");
    CMediaType output;
    ASSERT_EQ(Connect(empty, VideoType(kI420, 12, 720, 576, 400000), &output), S_OK);
    EXPECT_EQ(VideoInfo(output)->bmiHeader.biCompression, kX264);
    EXPECT_TRUE(IsEqualGUID(output.subtype, FourCCSubtype(kX264)));
}

TEST(EncoderTypes, FrameDurationSetsTheEngineRate) {
    // The input pin takes these durations without complaint. They fail only when the engine is to
    // be opened, and 101 in the table below is the shortest one expected to work.
    for (const REFERENCE_TIME duration : {100, 0, -1}) {
        CH264Encoder codec;
        ASSERT_EQ(SetInput(codec, VideoType(kI420, 12, 320, 240, duration)), S_OK);
        // Called directly, the opening names its reason with E_INVALIDARG; through SetMediaType
        // the same refusal arrives as E_FAIL.
        EXPECT_EQ(codec.OpenEncoder(codec.InputHeader()), E_INVALIDARG) << duration;
        CMediaType offered;
        ASSERT_EQ(codec.GetMediaType(0, &offered), S_OK);
        EXPECT_EQ(codec.SetMediaType(PINDIR_OUTPUT, &offered), E_FAIL) << duration;
        EXPECT_FALSE(codec.IsOpen());
        EXPECT_EQ(codec.OutputHeader(), nullptr);
    }
    // The numerator over 10000 is 100000000000 divided by the duration, cut to a whole number:
    // 400000 gives 250000, which is 25 pictures a second, and 101 gives 990099009.
    const struct {
        REFERENCE_TIME duration;
        uint32_t num;
    } rates[] = {{101, 990099009}, {400000, 250000}, {333667, 299700}, {417083, 239760}};
    for (const auto& rate : rates) {
        CH264Encoder codec;
        ASSERT_EQ(Connect(codec, VideoType(kI420, 12, 320, 240, rate.duration)), S_OK);
        const x264_param_t params = EngineParams(codec);
        // The engine keeps num/10000 in lowest terms.
        EXPECT_EQ(uint64_t(params.i_fps_num) * 10000, uint64_t(rate.num) * params.i_fps_den)
            << rate.duration;
    }
}

TEST(EncoderTypes, OfferedTypePositions) {
    CH264Encoder codec;
    CMediaType mt;
    EXPECT_EQ(codec.GetMediaType(0, &mt), E_UNEXPECTED) << "no input type yet";
    // The pointer is checked before the state, as there is still no input type at this point.
    EXPECT_EQ(codec.GetMediaType(0, nullptr), E_POINTER);
    ASSERT_EQ(SetInput(codec, VideoType(kYUY2, 16, 320, 240, 400000)), S_OK);
    EXPECT_EQ(codec.GetMediaType(-1, &mt), E_INVALIDARG);
    // One type is offered, at position 0. Past it comes a success code, so a caller that lists
    // types must compare with S_OK.
    EXPECT_EQ(codec.GetMediaType(1, &mt), VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(codec.GetMediaType(0, &mt), S_OK);
    // CheckInputType answers VFW_E_TYPE_NOT_ACCEPTED for this format, but setting it gives E_FAIL.
    EXPECT_EQ(SetInput(codec, VideoType(kUYVY, 16, 320, 240, 400000)), E_FAIL);
}

TEST(EncoderTypes, TopDownInputIsEncodedAtItsHeight) {
    CH264Encoder codec;
    CMediaType output;
    // The negative height only tells the row order. The output type and the engine get 480, and a
    // negative value carried over would spoil the image size as well.
    ASSERT_EQ(Connect(codec, VideoType(BI_RGB, 32, 640, -480, 400000), &output), S_OK);
    const VIDEOINFOHEADER* vih = VideoInfo(output);
    EXPECT_EQ(vih->bmiHeader.biHeight, 480);
    EXPECT_EQ(vih->rcSource.bottom, 480);
    EXPECT_EQ(vih->bmiHeader.biSizeImage, 640u * 480 * 6);
    EXPECT_EQ(EngineParams(codec).i_height, 480);
}

TEST(EncoderTypes, SmallPicturesStillGetRoomForTheFirstAccessUnit) {
    CH264Encoder codec;
    CMediaType output;
    ASSERT_EQ(Connect(codec, VideoType(kI420, 12, 16, 16, 400000), &output), S_OK);
    // That is 1536 bytes in the media type, while the buffer asked of the allocator has to be
    // kMinOutputBufferBytes.
    EXPECT_EQ(VideoInfo(output)->bmiHeader.biSizeImage, 16u * 16 * 6) << "the type keeps its size";
    HRESULT hr = S_OK;
    CMemAllocator* allocator = new CMemAllocator(u"test", nullptr, &hr);
    allocator->AddRef();
    ALLOCATOR_PROPERTIES request{};
    EXPECT_EQ(codec.DecideBufferSize(allocator, &request), S_OK);
    // Read from the request, not from the allocator: DecideBufferSize writes its decision into the
    // caller's structure.
    EXPECT_EQ(request.cbBuffer, kMinOutputBufferBytes);
    EXPECT_EQ(codec.DecideBufferSize(nullptr, &request), E_POINTER);
    allocator->Release();

    CH264Encoder unconnected;
    EXPECT_EQ(unconnected.DecideBufferSize(allocator, &request), E_POINTER);
}

TEST(EncoderTypes, ApplyProfileBeforeConnectionChangesNothing) {
    CH264Encoder codec;
    // A byte copy of the settings block, compared with a second copy below, so a change to any of
    // these 775 bytes shows up.
    const std::vector<BYTE> before(reinterpret_cast<const BYTE*>(codec.Settings().GetData()),
                                   reinterpret_cast<const BYTE*>(codec.Settings().GetData()) + 775);
    KorvanPropertyAVCProfile profile;
    EXPECT_EQ(codec.ApplyProfile(&profile, 3), S_OK);
    EXPECT_EQ(codec.ApplyProfile(nullptr, 3), S_OK) << "checked only once connected";
    const std::vector<BYTE> after(reinterpret_cast<const BYTE*>(codec.Settings().GetData()),
                                  reinterpret_cast<const BYTE*>(codec.Settings().GetData()) + 775);
    EXPECT_EQ(before, after);
    EXPECT_EQ(codec.GetProfile(&profile, 3), S_OK);
    EXPECT_EQ(codec.GetProfile(nullptr, 3), E_POINTER);
    EXPECT_EQ(codec.QueryState(nullptr, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);

    ASSERT_EQ(Connect(codec, VideoType(kI420, 12, 320, 240, 400000)), S_OK);
    // The same call returned S_OK before the connection, so the codec looks at its connection
    // first and at the pointer second.
    EXPECT_EQ(codec.ApplyProfile(nullptr, 3), E_POINTER);
    EXPECT_EQ(codec.ApplyProfile(&profile, 2), S_OK);
    EXPECT_EQ(codec.ApplyProfile(&profile, 3), S_OK);
}

TEST(EncoderTypes, OutputBeforeInputFails) {
    CH264Encoder codec;
    CMediaType h264 = VideoType(kH264, 24, 320, 240, 400000);
    EXPECT_EQ(codec.SetMediaType(PINDIR_OUTPUT, &h264), E_FAIL);
    // A null type is reported as such even though the missing input would also make the call fail.
    EXPECT_EQ(codec.SetMediaType(PINDIR_OUTPUT, nullptr), E_POINTER);
}

} // namespace

namespace {

TEST(EncoderOutput, PicturesThatDoNotFitAreRefusedUnwritten) {
    CH264Encoder codec;
    ASSERT_EQ(Connect(codec, VideoType(kI420, 12, 64, 64, 400000)), S_OK);
    korvan::test::SyntheticPictures pictures(64, 64);
    const LONG room = 100;
    // The 64 bytes past the room are a guard zone: the codec is told of 100 bytes only, and the
    // fill value shows any write in either part.
    std::vector<BYTE> output(room + 64, 0xAB);
    HRESULT hr = S_OK;
    // Starts at -1, so the 0 expected at the end must have been stored by the codec.
    LONG written = -1;
    DWORD key = 0;
    // The engine holds the first pictures; the first one it gives back does not fit.
    for (int i = 0; i < 60 && hr == S_OK && written <= 0; ++i) {
        // Only the side effect counts here: Next refills the buffer that Data returns, and
        // EncodeFrame takes those raw bytes.
        pictures.Next();
        hr = codec.EncodeFrame(output.data(), room, &written, &key, pictures.Data().data(),
                               static_cast<LONG>(pictures.Data().size()));
    }
    // Had the first picture fitted, written would have ended the loop with S_OK and this would
    // fail; so would 60 pictures without output.
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(written, 0);
    for (BYTE b : output)
        ASSERT_EQ(b, 0xAB) << "nothing is written, past the room or in it";
}

TEST(EncoderOutput, EncodingNeedsAnOpenEngine) {
    CH264Encoder codec;
    ASSERT_EQ(Connect(codec, VideoType(kI420, 12, 64, 64, 400000)), S_OK);
    // Closes the engine but keeps the connected types, which the restart below depends on.
    ASSERT_EQ(codec.StopStreaming(), S_OK);
    // The picture has the right size and the output has ample room, so the closed engine is the
    // one thing left to refuse.
    std::vector<BYTE> picture(64 * 64 * 3 / 2), output(65536);
    LONG written = 0;
    DWORD key = 0;
    EXPECT_EQ(codec.EncodeFrame(output.data(), 65536, &written, &key, picture.data(),
                                static_cast<LONG>(picture.size())),
              E_POINTER);
    // A new run opens the engine again for the connected types.
    ASSERT_EQ(codec.StartStreaming(), S_OK);
    EXPECT_TRUE(codec.IsOpen());
}

} // namespace
