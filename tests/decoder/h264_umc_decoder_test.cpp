// The H.264 codec: the input types it takes, the decoder parameters it fills from them, and how
// a type that cannot be set leaves the codec.
#include <gtest/gtest.h>

#include "avc_input_type.h"
#include "decoder/h264_umc_decoder.h"
#include "exact_sample.h"
#include "h264_input_types.h"
#include "scripted_kit.h"

namespace {

using decoder_test::H264InputType;
using decoder_test::Mpeg2InputType;
using decoder_test::VideoInfoInputType;

// The parameter is a reference to an array of five chars, four letters and the closing zero, so a
// literal of another length does not compile.
constexpr DWORD FourCC(const char (&s)[5]) {
    return MakeFourCC(s[0], s[1], s[2], s[3]);
}

// 00 0A, an SPS of ten bytes, 00 04, a PPS of four: a sequence header of length-prefixed units.
const std::vector<BYTE> kAvcSequenceHeader = {0x00, 0x0A, 0x67, 0x64, 0x00, 0x0C, 0xAC, 0xD9, 0x41,
                                              0x61, 0xFB, 0x01, 0x00, 0x04, 0x68, 0xEB, 0xE3, 0xCB};

// Either field of a type can carry it. The x264 subtype passes once biCompression says H264, and
// the T264 subtype passes although biCompression says abcd. With x264 in both fields neither one
// matches and the type is refused.
TEST(H264Codec, TakesTheH264FourCCsInTheThreeVideoBlocks) {
    CVeltoH264UMCDecoder codec(nullptr, nullptr);
    struct Case {
        const char* what;
        CEMMediaType type;
        HRESULT expected;
    } cases[] = {
        {"x264 subtype and biCompression: registered, yet not taken",
         VideoInfoInputType(FourCCSubtype(FourCC("x264")), FourCC("x264")),
         VFW_E_TYPE_NOT_ACCEPTED},
        {"x264 subtype with biCompression H264",
         VideoInfoInputType(FourCCSubtype(FourCC("x264")), FourCC("H264")), S_OK},
        {"h264 in lower case", VideoInfoInputType(FourCCSubtype(FourCC("h264")), FourCC("h264")),
         S_OK},
        {"VSSH with VIDEOINFOHEADER2",
         VideoInfoInputType(FourCCSubtype(FourCC("VSSH")), FourCC("VSSH"), 176, 144, 400000, {},
                            true),
         S_OK},
        {"T264 subtype, unknown biCompression: the subtype counts",
         VideoInfoInputType(FourCCSubtype(FourCC("T264")), FourCC("abcd")), S_OK},
        {"the Ciberlink stream subtype, any biCompression",
         VideoInfoInputType(FourCCSubtype(0x8D2D71CB), FourCC("zzzz")), S_OK},
        {"avc1 with MPEG2VIDEOINFO", Mpeg2InputType(kAvcSequenceHeader, 4), S_OK},
        {"avc1 with MPEG2VIDEOINFO without codec data", Mpeg2InputType({}, 4), S_OK},
        {"YV12 is no input", VideoInfoInputType(MEDIASUBTYPE_YV12, FourCC("YV12")),
         VFW_E_TYPE_NOT_ACCEPTED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codec.CheckInputType(&c.type), c.expected) << c.what;

    // This starts from a type that the codec takes and changes one field, so the refusal can be
    // put down to that field. The bytes of the format block stay a VIDEOINFOHEADER; what changes
    // is the GUID that names them.
    CEMMediaType mpeg1 = H264InputType();
    mpeg1.SetFormatType(&FORMAT_MPEGVideo);
    EXPECT_EQ(codec.CheckInputType(&mpeg1), VFW_E_TYPE_NOT_ACCEPTED);
    CEMMediaType audio = H264InputType();
    audio.SetType(&MEDIATYPE_Audio);
    EXPECT_EQ(codec.CheckInputType(&audio), VFW_E_TYPE_NOT_ACCEPTED);
    // A null pointer has an answer of its own, so a caller can tell it from a type that was looked
    // at and refused.
    EXPECT_EQ(codec.CheckInputType(nullptr), E_POINTER);
}

TEST(H264Codec, RefusesASequenceHeaderThatRunsPastTheBlock) {
    // Read as "no codec data", such a block would make length-prefixed samples pass for
    // start-code input.
    CVeltoH264UMCDecoder codec(nullptr, nullptr);
    // The type owns the format block and info points into it, so each write through info below
    // changes the type that the next call sees. The pointer holds as long as nothing sets a new
    // format on the type.
    CEMMediaType type = Mpeg2InputType(kAvcSequenceHeader, 4);
    auto* info = reinterpret_cast<MPEG2VIDEOINFO*>(type.pbFormat);
    // The sequence header is 18 bytes long and the field now claims 19, the smallest overrun there
    // is.
    info->cbSequenceHeader = static_cast<DWORD>(kAvcSequenceHeader.size() + 1);
    EXPECT_EQ(codec.CheckInputType(&type), VFW_E_TYPE_NOT_ACCEPTED);
    // SetMediaType has to refuse by itself, for a caller that did not ask CheckInputType first.
    EXPECT_EQ(codec.SetMediaType(PINDIR_INPUT, &type), VFW_E_TYPE_NOT_ACCEPTED);
    // This value is close enough to the top of 32 bits that adding an offset of 16 or more wraps
    // to a small number: 0xFFFFFFF0 + 0x10 is 0. A bounds check made with such a sum would let the
    // block pass.
    info->cbSequenceHeader = 0xFFFFFFF0;
    EXPECT_EQ(codec.CheckInputType(&type), VFW_E_TYPE_NOT_ACCEPTED);
    // With the true length back the same type is taken, which shows that the refusals above came
    // from the length field and from nothing else in the block.
    info->cbSequenceHeader = static_cast<DWORD>(kAvcSequenceHeader.size());
    EXPECT_EQ(codec.CheckInputType(&type), S_OK);
}

TEST(H264Codec, FillsTheFixedDecoderParameters) {
    CVeltoH264UMCDecoder codec(nullptr, nullptr);
    // The height is negative, as in a top-down bitmap header, and the decoder must still be given
    // 288. The frame time is in units of 100 ns.
    const CEMMediaType input = H264InputType(352, -288, 333667);
    ASSERT_EQ(codec.SetMediaType(PINDIR_INPUT, &input), S_OK);
    const UMC::H264VideoDecoderParams& p = codec.GetSettings().GetH264Params();
    EXPECT_EQ(p.numThreads, 2);
    EXPECT_EQ(p.info.streamType, UMC::H264_VIDEO);
    EXPECT_EQ(p.info.width, 352);
    EXPECT_EQ(p.info.height, 288);
    // 10,000,000 units a second divided by 333,667 units a frame is 29.97.
    EXPECT_NEAR(p.info.framerate, 29.97, 0.001);
    EXPECT_EQ(p.info.aspectWidth, 1);
    EXPECT_EQ(p.info.aspectHeight, 1);
    EXPECT_EQ(p.flags, static_cast<Ipp32u>(UMC::FLAG_VDEC_REORDER));
    EXPECT_EQ(p.playbackRate, 1.0);
    EXPECT_EQ(p.inputForm, UMC::INPUT_START_CODES);
    EXPECT_EQ(p.memoryAllocator, nullptr);
    EXPECT_EQ(p.initialData, nullptr);
    EXPECT_EQ(codec.GetTimingMode(), 1); // a frame duration above 100: a running clock
    // 333,667 units of 100 ns are 0.0333667 seconds.
    EXPECT_NEAR(codec.GetFrameDuration(), 0.0333667, 1e-9);

    // The second type goes to the same codec, so this also checks that the frame rate and timing
    // mode of the first type do not linger.
    const CEMMediaType untimed = H264InputType(176, 144, 0);
    ASSERT_EQ(codec.SetMediaType(PINDIR_INPUT, &untimed), S_OK);
    // A frame time of 0 has no rate, and -1.0 stands for that in place of a division by zero.
    EXPECT_EQ(codec.GetSettings().GetH264Params().info.framerate, -1.0);
    EXPECT_EQ(codec.GetTimingMode(), 3); // the input's own times
}

// The boundary lies at 100: 99 is replaced by the default while 100 is handed on unchanged. A
// negative time falls below the boundary too and gets the default.
TEST(H264Codec, FrameTimeForTheFilterIsTheInputsOr25PerSecond) {
    struct Case {
        REFERENCE_TIME input;
        REFERENCE_TIME expected;
    } cases[] = {{0, 40000}, {99, 40000}, {100, 100}, {400000, 400000}, {-5, 40000}};
    for (const Case& c : cases) {
        // A new codec for each row keeps the value of an earlier row from answering for this one.
        CVeltoH264UMCDecoder codec(nullptr, nullptr);
        const CEMMediaType input = H264InputType(176, 144, c.input);
        ASSERT_EQ(codec.SetMediaType(PINDIR_INPUT, &input), S_OK);
        EXPECT_EQ(codec.GetAvgTimePerFrame(), c.expected) << c.input;
    }
    CVeltoH264UMCDecoder fresh(nullptr, nullptr);
    EXPECT_EQ(fresh.GetAvgTimePerFrame(), 40000); // no input type
}

// Up to eight bytes there is no copy, which the table writes as capacity 0. In the rows that are
// copied the capacity is twice the data: 9 bytes give 18 and 10 give 20. Whether the decoder is
// handed the data is a separate question, and start codes of three and of four bytes both qualify.
TEST(H264Codec, CodecDataOfMoreThanEightBytesIsCopiedWithRoomToSpare) {
    struct Case {
        std::vector<BYTE> data;
        ULONG capacity;
        bool initialData;
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1E}, 0, false}, // exactly 8: none
        {{0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1E, 0xAB}, 18, true},
        {{0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1E, 0xAB, 0x01, 0x02}, 20, true},
        // Not in start-code form: copied, but the decoder is not given it.
        {{0x01, 0x64, 0x00, 0x0C, 0xFF, 0xE1, 0x00, 0x0A, 0x67, 0x64}, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.size());
        CVeltoH264UMCDecoder codec(nullptr, nullptr);
        const CEMMediaType input = H264InputType(176, 144, 400000, c.data);
        ASSERT_EQ(codec.SetMediaType(PINDIR_INPUT, &input), S_OK);
        const CDSFSimpleBuffer& copy = codec.GetSettings().GetCodecDataCopy();
        EXPECT_EQ(copy.GetCapacity(), c.capacity);
        if (c.capacity) {
            // This must stop the test on a mismatch, because the comparison below reads as many
            // bytes from the copy as the data has.
            ASSERT_EQ(copy.GetSize(), c.data.size());
            EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), copy.GetData()));
            // The index is one past the data but still inside the block, since the capacity is
            // larger than the size.
            EXPECT_EQ(copy.GetData()[c.data.size()], 0); // the room behind is zeroed
        }
        const UMC::MediaDataEx* initial = codec.GetSettings().GetH264Params().initialData;
        EXPECT_EQ(initial != nullptr, c.initialData);
        // The expectation above does not end the test when it fails, so the pointer still needs a
        // check before it is used.
        if (initial) {
            EXPECT_EQ(initial->GetDataSize(), c.data.size());
        }
    }
}

TEST(H264Codec, LengthPrefixedCodecDataReachesTheSettingsInStartCodeForm) {
    CVeltoH264UMCDecoder codec(nullptr, nullptr);
    // The 4 is the width of the length fields in the samples. The lengths inside the sequence
    // header are two bytes wide regardless of it.
    const CEMMediaType input = Mpeg2InputType(kAvcSequenceHeader, 4);
    ASSERT_EQ(codec.SetMediaType(PINDIR_INPUT, &input), S_OK);
    EXPECT_EQ(codec.GetCorrector().GetMode(), CVeltoH264StreamCorrector::kModeLengthPrefixed);
    const CDSFSimpleBuffer& copy = codec.GetSettings().GetCodecDataCopy();
    // Each two-byte length becomes a four-byte start code: 2 + 10 + 2 + 4 = 18 bytes go in and 4 +
    // 10 + 4 + 4 = 22 come out.
    ASSERT_EQ(copy.GetSize(), 22u);
    const std::vector<BYTE> expected = {0,    0,    0,    1,    0x67, 0x64, 0x00, 0x0C,
                                        0xAC, 0xD9, 0x41, 0x61, 0xFB, 0x01, 0,    0,
                                        0,    1,    0x68, 0xEB, 0xE3, 0xCB};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), copy.GetData()));
    // Data in length form would not be given to the decoder, so a pointer here shows that the
    // rewrite came before that choice.
    ASSERT_NE(codec.GetSettings().GetH264Params().initialData, nullptr);
    // The stored input type is the one given, not the corrector's rewrite.
    EXPECT_EQ(codec.GetInputType().GetExtraDataSize(), 18);
}

// The rows fail for different reasons: no format to read, parameter sets in a block where the
// corrector refuses them, and a size out of range. For the last, 40000 x 40000 at 12 bits a pixel
// is 2,400,000,000 bytes, more than the LONG that holds a sample's size can express.
TEST(H264Codec, ATypeThatCannotBeSetLeavesNoInputType) {
    struct Case {
        const char* what;
        CEMMediaType type;
    } cases[] = {
        {"no format block",
         [] {
             CEMMediaType t = H264InputType();
             t.ResetFormatBuffer();
             return t;
         }()},
        {"length-prefixed codec data in a VIDEOINFOHEADER2 block",
         VideoInfoInputType(MEDIASUBTYPE_AVC1, MEDIASUBTYPE_AVC1.Data1, 176, 144, 400000,
                            kAvcSequenceHeader, true)},
        {"a picture too large for any sample", H264InputType(40000, 40000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVeltoH264UMCDecoder codec(nullptr, nullptr);
        const CEMMediaType good = H264InputType();
        // A good type goes in first, so that a failed set which merely kept the old type would be
        // caught below.
        ASSERT_EQ(codec.SetMediaType(PINDIR_INPUT, &good), S_OK);
        EXPECT_EQ(codec.SetMediaType(PINDIR_INPUT, &c.type), VFW_E_TYPE_NOT_ACCEPTED);
        EXPECT_TRUE(IsEqualGUID(codec.GetInputType().majortype, GUID_NULL));
        EXPECT_TRUE(FAILED(codec.StartStreaming()));
    }
}

// Setting the type already initialises a kit decoder, which is why a failing Init shows up as a
// refused type and not later at the start.
TEST(H264Codec, ARefusingKitDecoderLeavesNoInputTypeAndStartsFail) {
    decoder_test::ScriptedH264Codec codec;
    codec.script.initStatus = UMC::UMC_ERR_INIT;
    const CEMMediaType input = H264InputType();
    EXPECT_EQ(codec.SetMediaType(PINDIR_INPUT, &input), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_TRUE(IsEqualGUID(codec.GetInputType().majortype, GUID_NULL));
    // The kit would now succeed, so the failing start below is due to the missing input type
    // alone.
    codec.script.initStatus = UMC::UMC_OK;
    EXPECT_EQ(codec.StartStreaming(), E_INVALIDARG); // until a new type is set
    ASSERT_EQ(codec.SetMediaType(PINDIR_INPUT, &input), S_OK);
    EXPECT_EQ(codec.StartStreaming(), S_OK);
    EXPECT_TRUE(codec.GetInputType().IsEqual(&input));
}

TEST(H264Codec, EveryStartMakesANewDecoderAndKeepsTheCorrectorsState) {
    decoder_test::ScriptedH264Codec codec;
    const CEMMediaType input = Mpeg2InputType(kAvcSequenceHeader, 2);
    ASSERT_EQ(codec.SetMediaType(PINDIR_INPUT, &input), S_OK);
    // The test does not fix how many decoders exist by now, so the starts are counted from here.
    const int made = codec.script.decoders;
    ASSERT_EQ(codec.StartStreaming(), S_OK);
    ASSERT_EQ(codec.StartStreaming(), S_OK);
    EXPECT_EQ(codec.script.decoders, made + 2);
    // One Init belongs to SetMediaType and one to each of the two starts.
    EXPECT_EQ(codec.script.inits, 3);
    // The mode and the field width were learned from the input type, and a start brings no type
    // with it. If a start reset them, the length-prefixed samples that follow would be misread.
    EXPECT_EQ(codec.GetCorrector().GetMode(), CVeltoH264StreamCorrector::kModeLengthPrefixed);
    EXPECT_EQ(codec.GetCorrector().GetNalLengthSize(), 2);
    EXPECT_EQ(codec.HasDecoder(), S_OK);
}

// Decoding can start at a sync point, or at a sample that opens with an I picture in the form
// the input type gives: start codes, or length-prefixed units behind the avc1 sequence header.
TEST(H264Codec, DecodingCanStartAtASyncPointOrAnIPicture) {
    // An I slice and a P slice, each behind a start code or a 4-byte length field.
    const struct {
        const char* what;
        CEMMediaType type;
        std::vector<BYTE> iSample, pSample;
    } inputs[] = {
        {"start codes",
         H264InputType(),
         {0x00, 0x00, 0x00, 0x01, 0x01, 0xB0, 0x12, 0x34},
         {0x00, 0x00, 0x00, 0x01, 0x41, 0x9A, 0x02, 0x1F}},
        {"length-prefixed",
         Mpeg2InputType(kAvcSequenceHeader, 4),
         {0x00, 0x00, 0x00, 0x04, 0x01, 0xB0, 0x12, 0x34},
         {0x00, 0x00, 0x00, 0x04, 0x41, 0x9A, 0x02, 0x1F}},
    };
    for (const auto& in : inputs) {
        SCOPED_TRACE(in.what);
        decoder_test::ScriptedH264Codec codec;
        ASSERT_EQ(codec.SetMediaType(PINDIR_INPUT, &in.type), S_OK);
        const struct {
            const std::vector<BYTE>& bytes;
            bool sync;
            bool canStart;
        } cases[] = {
            {in.iSample, false, true},
            {in.pSample, false, false},
            {in.pSample, true, true},
        };
        for (const auto& c : cases) {
            decoder_test::ExactSample sample(c.bytes, c.sync);
            EXPECT_EQ(codec.CanStartDecodingAt(sample.get()), c.canStart)
                << (c.bytes[4] == 0x01 ? "I" : "P") << " slice, sync " << c.sync;
        }
        // The sample has a buffer pointer but a length of 0, so the length has to be checked
        // before any byte is read.
        decoder_test::ExactSample empty(std::vector<BYTE>{}, false);
        EXPECT_FALSE(codec.CanStartDecodingAt(empty.get()));
    }
}

TEST(H264Codec, AcceptedFormatsAndFixedSettings) {
    CVeltoH264UMCDecoder codec(nullptr, nullptr);
    EXPECT_EQ(codec.GetName(), "CVeltoH264UMCDecoder");
    EXPECT_EQ(codec.GetDescription(), "H264 Decoder");
    EXPECT_TRUE(IsEqualGUID(codec.GetCodecGuid(), CODECID_VeltoH264UMCDecoder));
    const std::vector<AcceptedFormat>& formats = codec.GetSettings().GetAcceptedFormats();
    // The loop and the fixed indexes below rely on exactly five entries, so a different count must
    // end the test here.
    ASSERT_EQ(formats.size(), 5u);
    const DWORD lower[] = {FourCC("h264"), FourCC("avc1"), FourCC("t264"), FourCC("vssh"),
                           0x8D2D71CB};
    const DWORD upper[] = {FourCC("H264"), FourCC("AVC1"), FourCC("T264"), FourCC("VSSH"),
                           0x8D2D71CB};
    // Entries are compared by position, so their order is part of what is checked. The list has no
    // x264 entry, in line with the refusal of that type when both of its fields say x264.
    for (size_t i = 0; i < formats.size(); ++i) {
        EXPECT_EQ(formats[i].bFlag, 1);
        EXPECT_EQ(formats[i].dwLowerFourCC, lower[i]);
        EXPECT_EQ(formats[i].dwUpperFourCC, upper[i]);
    }
    EXPECT_EQ(formats[1].dwFlags, 8u);
    EXPECT_EQ(formats[4].sName, "name");
    EXPECT_EQ(formats[4].sComment, "H264 stream from the Ciberlink splitter.");
    BSTR xml = nullptr;
    EXPECT_EQ(codec.GetSettingsXml(&xml, u"Veltoh264DecoderFilter"), E_NOTIMPL);
    EXPECT_EQ(codec.SetSettingsXml(nullptr), E_NOTIMPL);
    // The addresses are compared: the codec must hand out the corrector it uses itself, since
    // another object would not have the state set from the input type. The cast gives both sides
    // the same interface type.
    EXPECT_EQ(codec.GetStreamCorrector(),
              static_cast<const DFMPEG::IInputStreamCorrector*>(&codec.GetCorrector()));
}

} // namespace
