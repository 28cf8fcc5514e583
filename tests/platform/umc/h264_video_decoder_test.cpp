/*
 * Decodes committed H.264 streams and compares the MD5 of each delivered picture with a stored
 * list, then covers draining, resets, damaged input, output formats, times, preroll marks and
 * refused calls. Some tests hand a whole stream to Decode; others keep a decoder and its output
 * picture alive over several feeds to see what carries over. A feed calls GetFrame until the
 * input's data size is zero. GetFrame with a null input then hands out the pictures still held,
 * until it stops returning UMC_OK. Where DecodeInto gets false as its last argument, that drain is
 * left out.
 */
#include "platform/umc/h264_video_decoder.h"

#include <algorithm>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "decode_helpers.h"
#include "decoder/h264_test_streams.h"
#include "platform/umc/color_space_conversion.h"

namespace {

using namespace UMC;
using namespace umc_test;

// Tests that want another output size, format or thread count change the returned struct before
// they decode.
DecodeOptions OptionsFor(const std::string& fixture, size_t chunk = 0) {
    DecodeOptions o;
    o.chunk = chunk;
    FixtureSize(fixture, &o.width, &o.height);
    return o;
}

// Nothing here is fatal, so the caller still goes on to its own comparisons, and each contract
// fault is listed as a failure of its own. Picture content is left to the caller.
void ExpectClean(const DecodeResult& r) {
    EXPECT_EQ(UMC_OK, r.failure);
    for (const std::string& f : r.contractFaults)
        ADD_FAILURE() << f;
}

// Test names from fixture names: "bframes_qcif.264" -> "bframes_qcif".
std::string FixtureName(const std::string& fixture) {
    // The dot has to go because gtest allows only letters, digits and underscores in parameter
    // names. A name without a dot comes back whole, since find then gives npos.
    return fixture.substr(0, fixture.find('.'));
}

// Every committed stream decodes picture for picture as ffmpeg decodes it. The 10-bit and
// 4:2:2/4:4:4 streams are compared after the conversion to 8-bit 4:2:0 that ffmpeg made with
// the same library.
class UmcDecoderFixture : public testing::TestWithParam<const char*> {};

TEST_P(UmcDecoderFixture, MatchesFfmpegPictureForPicture) {
    const std::string name = GetParam();
    const DecodeResult r = Decode(ReadFixture(name), OptionsFor(name));
    ExpectClean(r);
    // Comparing whole vectors catches a missing, extra or misplaced picture as well as a wrong
    // one.
    EXPECT_EQ(ReadFrameMd5(name), r.md5s);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UmcDecoderFixture,
                         testing::Values("high_qcif.264", "main_cif.264", "bframes_qcif.264",
                                         "slices_qcif.264", "small_100x60.264",
                                         "interlaced_qcif.264", "second_idr_qcif.264",
                                         "bt709_full_qcif.264", "high10_qcif.264",
                                         "yuv422_qcif.264", "yuv444_qcif.264"),
                         [](const auto& info) { return FixtureName(info.param); });

// Input cut anywhere gives the same pictures: single bytes, odd pieces, sample-sized pieces.
class UmcDecoderChunks : public testing::TestWithParam<std::tuple<const char*, size_t>> {};

TEST_P(UmcDecoderChunks, GiveTheSamePictures) {
    const std::string name = std::get<0>(GetParam());
    const DecodeResult r = Decode(ReadFixture(name), OptionsFor(name, std::get<1>(GetParam())));
    ExpectClean(r);
    EXPECT_EQ(ReadFrameMd5(name), r.md5s);
}

// Three streams by three piece sizes make nine cases. In one-byte pieces every start code is
// spread over several inputs, so the decoder has to carry unfinished units from call to call.
INSTANTIATE_TEST_SUITE_P(Feeding, UmcDecoderChunks,
                         testing::Combine(testing::Values("bframes_qcif.264", "slices_qcif.264",
                                                          "small_100x60.264"),
                                          testing::Values(size_t{1}, size_t{7}, size_t{4096})),
                         [](const auto& info) {
                             // The size is part of the name, as in "bframes_qcif_by_7", because
                             // each stream comes up three times and gtest needs distinct names.
                             return FixtureName(std::get<0>(info.param)) + "_by_" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(UmcDecoder, ThreadCountsGiveTheSamePictures) {
    const std::string name = "bframes_qcif.264";
    // Zero is an accepted thread count as well, while a negative one is refused by Init.
    for (Ipp32s threads : {1, 2, 3, 0}) {
        DecodeOptions o = OptionsFor(name, 4096);
        o.threads = threads;
        const DecodeResult r = Decode(ReadFixture(name), o);
        ExpectClean(r);
        EXPECT_EQ(ReadFrameMd5(name), r.md5s) << threads << " threads";
    }
}

// One decoder with one output picture, kept for several feeds so that a test can see what state
// survives between them. The constructor uses EXPECT because the fatal ASSERT forms contain a
// return that a constructor cannot hold; a failed setup is reported and the test body still runs.
struct Session {
    H264VideoDecoder decoder;
    VideoData picture;
    explicit Session(const std::string& fixture, ColorFormat format = YV12, Ipp32s threads = 2) {
        H264VideoDecoderParams params = DefaultParams(threads);
        EXPECT_EQ(UMC_OK, decoder.Init(&params));
        Ipp32s w, h;
        FixtureSize(fixture, &w, &h);
        // Both steps are needed: GetFrame refuses a picture that has no format yet, and also one
        // that has a format but no buffer.
        EXPECT_EQ(UMC_OK, picture.Init(w, h, format));
        EXPECT_EQ(UMC_OK, picture.Alloc());
    }
};

TEST(UmcDecoder, DrainingDeliversTheHeldPicturesThenEnds) {
    const std::string name = "bframes_qcif.264";
    const std::vector<std::string> expected = ReadFrameMd5(name);
    Session s(name);
    DecodeResult fed;
    DecodeInto(s.decoder, ReadFixture(name), OptionsFor(name), s.picture, &fed, false);
    ExpectClean(fed);
    // The decoder holds at least the last access unit until it is told the stream ended.
    ASSERT_LT(fed.md5s.size(), expected.size());

    // Drained pictures continue the display order of those already delivered, so appending them
    // must give the complete list.
    std::vector<std::string> all = fed.md5s;
    while (s.decoder.GetFrame(nullptr, &s.picture) == UMC_OK)
        all.push_back(PictureMd5(s.picture));
    EXPECT_EQ(expected, all);
    // The end of the stream is a lasting state, not a one-time signal. The data size must be zero
    // each time, so that the previous picture left in the buffer is not taken for a new one.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(UMC_ERR_END_OF_STREAM, s.decoder.GetFrame(nullptr, &s.picture));
        EXPECT_EQ(0u, s.picture.GetDataSize());
    }
}

TEST(UmcDecoder, AfterDrainingANewStreamDecodes) {
    // A flush followed by data from a seek point: the decoder starts over and keeps the
    // parameter sets it has seen.
    const std::string name = "second_idr_qcif.264";
    const std::vector<Ipp8u> data = ReadFixture(name);
    const std::vector<std::string> expected = ReadFrameMd5(name);
    Session s(name);
    DecodeResult first, again;
    // The same decoder takes the stream twice with no Reset or Init in between; the drain at the
    // end of the first pass is what lets the second start over.
    DecodeInto(s.decoder, data, OptionsFor(name, 1000), s.picture, &first);
    DecodeInto(s.decoder, data, OptionsFor(name, 1000), s.picture, &again);
    ExpectClean(first);
    ExpectClean(again);
    EXPECT_EQ(expected, first.md5s);
    EXPECT_EQ(expected, again.md5s);

    // The second IDR has no parameter sets of its own; it decodes from the earlier ones.
    const Ipp8u idrSlice[] = {0, 0, 1, 0x65};
    // 0x65 is a NAL header with nal_ref_idc 3 and nal_unit_type 5, an IDR slice. The three-byte
    // prefix also matches inside a four-byte start code.
    auto idr = std::search(data.begin(), data.end(), std::begin(idrSlice), std::end(idrSlice));
    ASSERT_NE(data.end(), idr);
    // Searching from one byte past the first hit finds the next such slice instead of the same one
    // again.
    idr = std::search(idr + 1, data.end(), std::begin(idrSlice), std::end(idrSlice));
    ASSERT_NE(data.end(), idr);
    DecodeResult seek;
    DecodeInto(s.decoder, std::vector<Ipp8u>(idr, data.end()), OptionsFor(name), s.picture, &seek);
    ExpectClean(seek);
    // The second IDR opens the last four pictures of the stream, so exactly those are expected.
    EXPECT_EQ(std::vector<std::string>(expected.end() - 4, expected.end()), seek.md5s);
}

TEST(UmcDecoder, ResetForgetsWhatIsInFlight) {
    const std::string name = "high_qcif.264";
    const std::vector<Ipp8u> data = ReadFixture(name);
    Session s(name);
    DecodeResult partial, full;
    // Half of the bytes and no drain leave the decoder in the middle of the stream when Reset is
    // called.
    DecodeInto(s.decoder, std::vector<Ipp8u>(data.begin(), data.begin() + data.size() / 2),
               OptionsFor(name), s.picture, &partial, false);
    ASSERT_EQ(UMC_OK, s.decoder.Reset());
    // The stream starts again from its first byte. A picture or partial unit surviving from the
    // first half would show up as an extra or wrong MD5.
    DecodeInto(s.decoder, data, OptionsFor(name), s.picture, &full);
    ExpectClean(full);
    EXPECT_EQ(ReadFrameMd5(name), full.md5s);
}

TEST(UmcDecoder, GarbageIsConsumedWithoutPicturesOrFailure) {
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<Ipp8u> noise(64 * 1024);
    for (Ipp8u& b : noise)
        b = static_cast<Ipp8u>(rng());
    // Noise behind start codes reaches the NAL unit parsers, not only the splitter.
    std::vector<Ipp8u> units = noise;
    // Writes 00 00 01 every 97 bytes, 676 times in 65536 bytes, and leaves the random byte after
    // it to serve as the NAL header. The bound keeps that header and at least one more byte inside
    // the buffer.
    for (size_t i = 0; i + 4 < units.size(); i += 97) {
        units[i] = units[i + 1] = 0;
        units[i + 2] = 1;
    }
    for (const auto* input : {&noise, &units})
        for (size_t chunk : {size_t{0}, size_t{333}}) {
            DecodeOptions o;
            // At 176x144 a 4:2:0 picture has 25344 luma bytes and two chroma planes of 6336, which
            // gives the 38016 checked below.
            o.width = 176;
            o.height = 144;
            o.chunk = chunk;
            const DecodeResult r = Decode(*input, o);
            ExpectClean(r);
            // Noise may happen to conceal into a picture; if so it is a whole one.
            for (const auto& p : r.pictures)
                EXPECT_EQ(38016u, p.size());
        }

    // A valid stream after the garbage still decodes.
    const std::string name = "high_qcif.264";
    std::vector<Ipp8u> mixed = noise;
    const std::vector<Ipp8u> stream = ReadFixture(name);
    mixed.insert(mixed.end(), stream.begin(), stream.end());
    const DecodeResult r = Decode(mixed, OptionsFor(name, 4096));
    ExpectClean(r);
    const std::vector<std::string> expected = ReadFrameMd5(name);
    // The noise may yield pictures of its own ahead of the stream's, so only the tail is compared.
    // This has to be fatal: with fewer pictures than expected, the iterator below would point
    // before the beginning.
    ASSERT_GE(r.md5s.size(), expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(r.md5s.end() - expected.size(), r.md5s.end()));
}

TEST(UmcDecoder, TruncatedStreamsEndCleanly) {
    const std::string name = "bframes_qcif.264";
    const std::vector<Ipp8u> data = ReadFixture(name);
    const std::vector<std::string> expected = ReadFrameMd5(name);
    // The cuts run from three bytes to a single byte short of the whole stream.
    for (size_t cut : {size_t{3}, size_t{40}, data.size() / 3, data.size() / 2, data.size() - 1}) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        const DecodeResult r =
            Decode(std::vector<Ipp8u>(data.begin(), data.begin() + cut), OptionsFor(name, 512));
        ExpectClean(r);
        // A cut may cost pictures but must never add any.
        EXPECT_LE(r.md5s.size(), expected.size());
        // Pictures before the cut point are whole and right.
        if (r.md5s.size() > 1) {
            // The first picture shown is also the first one decoded, so once a second picture has
            // come out the first lies wholly before the cut.
            EXPECT_EQ(expected[0], r.md5s[0]);
        }
    }
}

TEST(UmcDecoder, SlicesBeforeParameterSetsAreConsumedThenTheStreamDecodes) {
    const std::string name = "second_idr_qcif.264";
    const std::vector<Ipp8u> data = ReadFixture(name);
    // The fixture begins with its SPS and PPS (37 bytes); without them nothing can decode.
    const std::vector<Ipp8u> slices(data.begin() + 37, data.end());
    Session s(name);
    DecodeResult none;
    // The undrained feed leaves the decoder with whatever it made of these slices; the full stream
    // then goes into that same decoder.
    DecodeInto(s.decoder, slices, OptionsFor(name, 700), s.picture, &none, false);
    ExpectClean(none);
    // Slices name their parameter sets by id, and this decoder has been given none yet.
    EXPECT_TRUE(none.md5s.empty());
    DecodeResult r;
    DecodeInto(s.decoder, data, OptionsFor(name, 700), s.picture, &r);
    ExpectClean(r);
    EXPECT_EQ(ReadFrameMd5(name), r.md5s);
}

TEST(UmcDecoder, InitialDataIsDecodedAheadOfTheInput) {
    const std::string name = "second_idr_qcif.264";
    std::vector<Ipp8u> data = ReadFixture(name);
    std::vector<Ipp8u> parameterSets(data.begin(), data.begin() + 37);
    MediaDataEx initial;
    initial.SetBufferPointer(parameterSets.data(), parameterSets.size());
    initial.SetDataSize(parameterSets.size());
    H264VideoDecoderParams params = DefaultParams();
    params.initialData = &initial;
    H264VideoDecoder decoder;
    ASSERT_EQ(UMC_OK, decoder.Init(&params));
    std::fill(parameterSets.begin(), parameterSets.end(), 0); // Init kept a copy

    VideoData picture;
    picture.Init(176, 144, YV12);
    picture.Alloc();
    DecodeResult r;
    // The input lacks its first 37 bytes, so every picture here depends on the parameter sets
    // handed over at Init.
    DecodeInto(decoder, std::vector<Ipp8u>(data.begin() + 37, data.end()), OptionsFor(name),
               picture, &r);
    ExpectClean(r);
    EXPECT_EQ(ReadFrameMd5(name), r.md5s);
}

TEST(UmcDecoder, PicturesOfOtherFormatsAreConverted) {
    const std::string name = "small_100x60.264";
    const DecodeResult yv12 = Decode(ReadFixture(name), OptionsFor(name));
    for (ColorFormat f : {RGB32, YUY2, YUV420}) {
        SCOPED_TRACE(f);
        DecodeOptions o = OptionsFor(name);
        o.format = f;
        const DecodeResult r = Decode(ReadFixture(name), o);
        ExpectClean(r);
        ASSERT_EQ(yv12.pictures.size(), r.pictures.size());
        // The same as converting the YV12 pictures afterwards.
        for (size_t i = 0; i < r.pictures.size(); ++i) {
            VideoData src, want;
            src.Init(100, 60, YV12);
            // This wraps the reference picture's own storage without copying it; the cast is there
            // because the setter takes a pointer to non-const bytes.
            src.SetBufferPointer(const_cast<Ipp8u*>(yv12.pictures[i].data()),
                                 yv12.pictures[i].size());
            src.SetDataSize(src.GetMappingSize());
            want.Init(100, 60, f);
            want.Alloc();
            ColorSpaceConversion csc;
            ASSERT_EQ(UMC_OK, csc.GetFrame(&src, &want));
            // The comparison runs over the length of the delivered picture, so the decoder must
            // lay out its output just as a VideoData of that format does.
            ASSERT_TRUE(
                std::equal(r.pictures[i].begin(), r.pictures[i].end(), want.GetDataPointer()))
                << "picture " << i;
        }
    }
}

TEST(UmcDecoder, APictureOfAnotherSizeGetsTheTopLeftAndBlack) {
    const std::string name = "small_100x60.264";
    const DecodeResult exact = Decode(ReadFixture(name), OptionsFor(name));
    ASSERT_FALSE(exact.pictures.empty());
    const std::vector<Ipp8u>& ref = exact.pictures[0]; // YV12 100x60: Y 6000, V 1500, U 1500

    // The target reaches 20 columns past the right edge of the picture and 4 rows past its bottom.
    DecodeOptions larger = OptionsFor(name);
    larger.width = 120;
    larger.height = 64;
    const DecodeResult big = Decode(ReadFixture(name), larger);
    ExpectClean(big);
    ASSERT_EQ(exact.pictures.size(), big.pictures.size());
    const std::vector<Ipp8u>& p = big.pictures[0];
    // The two buffers have different strides, 100 and 120. At x 99, y 59 the expected value is
    // ref[5999], the last luma sample; at x 100 or y 60 it is 16, black in limited range.
    for (Ipp32s y = 0; y < 64; ++y)
        for (Ipp32s x = 0; x < 120; ++x)
            ASSERT_EQ(x < 100 && y < 60 ? ref[y * 100 + x] : 16, p[y * 120 + x]) << x << "," << y;
    // Luma takes 120 * 64 = 7680 bytes and the first chroma plane 60 * 32 = 1920, so index 9599 is
    // that plane's bottom right sample. The picture's own chroma covers only 50x30 of it.
    EXPECT_EQ(128, p[120 * 64 + 60 * 32 - 1]); // chroma outside the picture is neutral

    DecodeOptions smaller = OptionsFor(name);
    smaller.width = 64;
    smaller.height = 32;
    const DecodeResult cut = Decode(ReadFixture(name), smaller);
    ExpectClean(cut);
    ASSERT_EQ(exact.pictures.size(), cut.pictures.size());
    // A smaller target crops and does not scale: the sample at x 0, y 1 is ref[100] in the exact
    // picture and index 64 in the cropped one.
    for (Ipp32s y = 0; y < 32; ++y)
        for (Ipp32s x = 0; x < 64; ++x)
            ASSERT_EQ(ref[y * 100 + x], cut.pictures[0][y * 64 + x]);
}

TEST(UmcDecoder, PicturesCarryTheStreamsColourDescription) {
    struct {
        const char* fixture;
        ColorMatrix matrix;
        ColorRange range;
    } const cases[] = {{"high_qcif.264", COLOR_MATRIX_BT601, COLOR_RANGE_LIMITED},
                       {"bt709_full_qcif.264", COLOR_MATRIX_BT709, COLOR_RANGE_FULL},
                       {"smpte240m_qcif.264", COLOR_MATRIX_SMPTE240M, COLOR_RANGE_LIMITED}};
    for (const auto& c : cases) {
        Session s(c.fixture);
        DecodeResult r;
        // Skipping the drain leaves at least one picture in the decoder for the GetFrame call
        // below, whose colour description is then read directly from the picture.
        DecodeInto(s.decoder, ReadFixture(c.fixture), OptionsFor(c.fixture), s.picture, &r, false);
        ASSERT_EQ(UMC_OK, s.decoder.GetFrame(nullptr, &s.picture));
        EXPECT_EQ(c.matrix, s.picture.GetColorMatrix()) << c.fixture;
        EXPECT_EQ(c.range, s.picture.GetColorRange()) << c.fixture;
    }
}

TEST(UmcDecoder, PicturesCarryTheTimeOfTheInputTheyBeganIn) {
    // Two halves with times of their own; the stream has no B-frames, so display order is
    // input order and the times can only step up once.
    const std::string name = "high_qcif.264";
    const std::vector<Ipp8u> data = ReadFixture(name);
    Session s(name);
    std::vector<Ipp64f> times;
    std::vector<FrameType> types;
    const size_t half = data.size() / 2;
    for (const auto& [from, to, time] :
         {std::tuple{size_t{0}, half, 1.0}, std::tuple{half, data.size(), 2.0}}) {
        // This buffer dies at the end of each pass while pictures begun in it may still be in
        // flight, so the decoder must not rely on the input's memory once it has consumed it.
        std::vector<Ipp8u> part(data.begin() + from, data.begin() + to);
        MediaData input;
        input.SetBufferPointer(part.data(), part.size());
        input.SetDataSize(part.size());
        input.SetTime(time);
        // One call may deliver a picture before it has used up the input, so the same input is
        // offered again until nothing is left. A call that returns no picture is normal here.
        while (input.GetDataSize() > 0)
            if (s.decoder.GetFrame(&input, &s.picture) == UMC_OK) {
                times.push_back(s.picture.GetTime());
                types.push_back(s.picture.GetFrameType());
            }
    }
    // These calls bring no input, so the time and type must have been kept with each held picture.
    while (s.decoder.GetFrame(nullptr, &s.picture) == UMC_OK) {
        times.push_back(s.picture.GetTime());
        types.push_back(s.picture.GetFrameType());
    }
    ASSERT_EQ(10u, times.size());
    EXPECT_EQ(1.0, times.front());
    EXPECT_EQ(2.0, times.back());
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // The two counts must add up to all ten pictures, which rules out times that are interpolated
    // or left unset.
    EXPECT_EQ(10, std::count(times.begin(), times.end(), 1.0) +
                      std::count(times.begin(), times.end(), 2.0));
    EXPECT_EQ(I_PICTURE, types.front());
    EXPECT_EQ(P_PICTURE, types.back());

    // Cut in 7-byte pieces, each with a time of its own: every picture still finds the piece
    // its access unit began in, so the times rise strictly.
    Session cut(name);
    times.clear();
    for (size_t at = 0; at < data.size(); at += 7) {
        std::vector<Ipp8u> piece(data.begin() + at, data.begin() + std::min(data.size(), at + 7));
        MediaData input;
        input.SetBufferPointer(piece.data(), piece.size());
        input.SetDataSize(piece.size());
        // The time is the piece's number, so the piece starting at byte 14 carries 2.0.
        input.SetTime(static_cast<Ipp64f>(at / 7));
        while (input.GetDataSize() > 0)
            if (cut.decoder.GetFrame(&input, &cut.picture) == UMC_OK)
                times.push_back(cut.picture.GetTime());
    }
    while (cut.decoder.GetFrame(nullptr, &cut.picture) == UMC_OK)
        times.push_back(cut.picture.GetTime());
    ASSERT_EQ(10u, times.size());
    EXPECT_EQ(0.0, times.front());
    // The search looks for a neighbouring pair whose first time is not less than its second.
    // Finding none proves a strict rise, whereas is_sorted would let equal times pass.
    EXPECT_TRUE(std::adjacent_find(times.begin(), times.end(), std::greater_equal<Ipp64f>()) ==
                times.end());
}

// Feeds access units, each as one input or cut in pieces of piece bytes, with the time 0.04 k
// for unit k and the preroll mark for the units in marked; takes every picture, drained ones
// included.
struct MarkedRun {
    // md5s and times run in parallel in display order, and marked holds indices into both.
    std::vector<std::string> md5s;
    std::vector<Ipp64f> times;
    std::set<size_t> marked; // positions of the marked pictures
};

MarkedRun FeedMarked(Session& s, const std::vector<decoder_test::AccessUnit>& units,
                     const std::set<size_t>& marked, size_t piece) {
    MarkedRun run;
    // Must run straight after a GetFrame that returned UMC_OK, because the next call writes into
    // the same picture. The mark is noted before the push, while the size of md5s is still this
    // picture's index.
    auto take = [&] {
        if (s.picture.IsPreroll())
            run.marked.insert(run.md5s.size());
        run.md5s.push_back(PictureMd5(s.picture));
        run.times.push_back(s.picture.GetTime());
    };
    for (size_t k = 0; k < units.size(); ++k) {
        std::vector<Ipp8u> bytes(units[k].bytes.begin(), units[k].bytes.end());
        // A piece size of zero means the whole unit; used as the step itself it would keep the
        // loop from advancing.
        const size_t step = piece ? piece : bytes.size();
        for (size_t at = 0; at < bytes.size(); at += step) {
            const size_t n = std::min(step, bytes.size() - at);
            MediaData input;
            input.SetBufferPointer(bytes.data() + at, n);
            input.SetDataSize(n);
            // Every piece of a unit carries that unit's time and mark, so it makes no difference
            // which piece its first byte falls in. Unit 3 gets 0.12.
            input.SetTime(0.04 * static_cast<Ipp64f>(k));
            input.SetPreroll(marked.count(k) > 0);
            while (input.GetDataSize() > 0)
                if (s.decoder.GetFrame(&input, &s.picture) == UMC_OK)
                    take();
        }
    }
    while (s.decoder.GetFrame(nullptr, &s.picture) == UMC_OK)
        take();
    return run;
}

// The preroll mark, like the time, is the input's in which a picture's access unit began,
// whatever the reordering: with B pictures the pictures of the first two access units are the
// first and the fifth shown, not the first two.
TEST(UmcDecoder, PicturesCarryThePrerollMarkOfTheInputTheyBeganIn) {
    const std::string name = "bframes_qcif.264";
    const std::vector<decoder_test::AccessUnit> units =
        decoder_test::SplitAccessUnits(ReadFixture(name));
    // The unit numbers in the cases and the length of the table below rest on this count.
    ASSERT_EQ(12u, units.size());
    const std::vector<std::string> expected = ReadFrameMd5(name);
    // The access unit each shown picture was decoded from (ffprobe's coded picture numbers).
    const size_t decodedFrom[12] = {0, 3, 2, 4, 1, 7, 6, 8, 5, 10, 11, 9};
    const struct {
        std::set<size_t> marked;      // access units, in decoding order
        std::set<size_t> shownMarked; // pictures, in display order
    } cases[] = {
        {{0, 1}, {0, 4}},
        {{2, 5}, {2, 8}},
        {{10, 11}, {9, 10}}, // pictures that only the drain hands out
        {{}, {}},
    };
    for (const auto& c : cases)
        for (const size_t piece : {size_t{0}, size_t{7}})
            for (const Ipp32s threads : {1, 2}) {
                SCOPED_TRACE(testing::Message() << "first marked " << *c.marked.begin()
                                                << ", pieces " << piece << ", threads " << threads);
                Session s(name, YV12, threads);
                const MarkedRun run = FeedMarked(s, units, c.marked, piece);
                EXPECT_EQ(expected, run.md5s);
                EXPECT_EQ(c.shownMarked, run.marked);
                ASSERT_EQ(12u, run.times.size());
                // Times follow decoding order, so they do not rise here: position 1 shows unit 3
                // with 0.12 and position 4 shows unit 1 with 0.04.
                for (size_t i = 0; i < 12; ++i)
                    EXPECT_DOUBLE_EQ(0.04 * static_cast<Ipp64f>(decodedFrom[i]), run.times[i])
                        << "picture " << i;
            }
}

// Marks of pictures still in flight go with them at a reset and at the end of a stream.
TEST(UmcDecoder, AResetOrADrainLeavesNoMarkBehind) {
    const std::string name = "bframes_qcif.264";
    const std::vector<decoder_test::AccessUnit> units =
        decoder_test::SplitAccessUnits(ReadFixture(name));
    const std::vector<decoder_test::AccessUnit> head(units.begin(), units.begin() + 4);
    Session s(name);
    // Both rounds share one session. The reset round ends with the drain inside FeedMarked, so the
    // second round starts from a finished stream.
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "drain");
        if (reset) {
            std::vector<Ipp8u> bytes;
            for (const decoder_test::AccessUnit& u : head)
                bytes.insert(bytes.end(), u.bytes.begin(), u.bytes.end());
            MediaData input;
            input.SetBufferPointer(bytes.data(), bytes.size());
            input.SetDataSize(bytes.size());
            input.SetPreroll(true);
            // The pictures and statuses are ignored; the loop only has to get all four marked
            // units into the decoder before the reset.
            while (input.GetDataSize() > 0)
                s.decoder.GetFrame(&input, &s.picture);
            ASSERT_EQ(UMC_OK, s.decoder.Reset());
        } else {
            // FeedMarked drains at its end, so the marked pictures have all left the decoder here
            // and its result can be dropped.
            FeedMarked(s, head, {0, 1, 2, 3}, 0);
        }
        // No unit is marked this time, so any mark found comes from the earlier feed, whether it
        // stayed in the decoder or on the reused output picture.
        const MarkedRun run = FeedMarked(s, units, {}, 0);
        EXPECT_EQ(ReadFrameMd5(name), run.md5s);
        EXPECT_TRUE(run.marked.empty());
    }
}

TEST(UmcDecoder, InitTakesOnlyWhatItCanHonour) {
    H264VideoDecoder d;
    EXPECT_EQ(UMC_ERR_NULL_PTR, d.Init(nullptr));
    BaseCodecParams plain;
    EXPECT_EQ(UMC_ERR_INVALID_PARAMS, d.Init(&plain));

    struct {
        void (*change)(H264VideoDecoderParams&);
        Status expected;
    } const cases[] = {
        {[](H264VideoDecoderParams& p) { p.numThreads = -1; }, UMC_ERR_INVALID_PARAMS},
        {[](H264VideoDecoderParams& p) { p.inputForm = INPUT_LENGTH_PREFIXED; },
         UMC_ERR_UNSUPPORTED},
        {[](H264VideoDecoderParams& p) { p.info.streamType = static_cast<VideoStreamType>(0x14); },
         UMC_ERR_UNSUPPORTED},
        {[](H264VideoDecoderParams& p) {
             // The pointer only has to be non-null. It refers to the parameters and not to an
             // allocator, so Init must refuse it without calling through it.
             p.memoryAllocator = reinterpret_cast<MemoryAllocator*>(&p);
         },
         UMC_ERR_UNSUPPORTED},
        {[](H264VideoDecoderParams& p) { p.info.streamType = UNDEF_VIDEO; }, UMC_OK},
        {[](H264VideoDecoderParams&) {}, UMC_OK},
    };
    // The parameters are fresh for each case but the decoder is shared. Init must therefore
    // succeed after earlier refusals and, in the last case, on a decoder that is already
    // initialized and was not closed.
    for (const auto& c : cases) {
        H264VideoDecoderParams p = DefaultParams();
        c.change(p);
        EXPECT_EQ(c.expected, d.Init(&p));
    }
}

TEST(UmcDecoder, CallsOutsideASessionOrWithoutAPictureFailAndConsumeNothing) {
    const std::vector<Ipp8u> data = ReadFixture("high_qcif.264");
    std::vector<Ipp8u> copy = data;
    MediaData input;
    input.SetBufferPointer(copy.data(), copy.size());
    input.SetDataSize(copy.size());
    // unplanned never gets a format, and unbuffered gets a format but no memory; both must be
    // refused with the same status.
    VideoData picture, unplanned, unbuffered;
    picture.Init(176, 144, YV12);
    picture.Alloc();
    unbuffered.Init(176, 144, YV12);
    MediaData notAPicture;

    H264VideoDecoder d;
    Ipp32s speed = 0;
    EXPECT_EQ(UMC_ERR_NOT_INITIALIZED, d.GetFrame(&input, &picture));
    EXPECT_EQ(UMC_ERR_NOT_INITIALIZED, d.Reset());
    EXPECT_EQ(UMC_ERR_NOT_INITIALIZED, d.ChangeVideoDecodingSpeed(speed));
    H264VideoDecoderParams params = DefaultParams();
    ASSERT_EQ(UMC_OK, d.Init(&params));
    EXPECT_EQ(UMC_ERR_NULL_PTR, d.GetFrame(&input, nullptr));
    EXPECT_EQ(UMC_ERR_INVALID_PARAMS, d.GetFrame(&input, &notAPicture));
    EXPECT_EQ(UMC_ERR_NOT_INITIALIZED, d.GetFrame(&input, &unplanned));
    EXPECT_EQ(UMC_ERR_NOT_INITIALIZED, d.GetFrame(&input, &unbuffered));
    // Checked once after all the refused calls: had any of them consumed input, the size would
    // have shrunk.
    EXPECT_EQ(data.size(), input.GetDataSize());

    // Speed 0 is accepted as the normal speed, while 2 is refused and not silently ignored.
    EXPECT_EQ(UMC_OK, d.ChangeVideoDecodingSpeed(speed));
    speed = 2;
    EXPECT_EQ(UMC_ERR_UNSUPPORTED, d.ChangeVideoDecodingSpeed(speed));

    // Close ends the session; Init starts another.
    EXPECT_EQ(UMC_OK, d.Close());
    EXPECT_EQ(UMC_ERR_NOT_INITIALIZED, d.GetFrame(&input, &picture));
    // The parameters from the first session are used again, and the full decode below shows that
    // neither the refused calls nor Close left anything behind.
    ASSERT_EQ(UMC_OK, d.Init(&params));
    DecodeResult r;
    DecodeInto(d, data, OptionsFor("high_qcif.264"), picture, &r);
    EXPECT_EQ(ReadFrameMd5("high_qcif.264"), r.md5s);

    H264VideoDecoderParams info;
    ASSERT_EQ(UMC_OK, d.GetInfo(&info));
    EXPECT_EQ(176, info.info.width);
    EXPECT_EQ(144, info.info.height);
    EXPECT_EQ(2, info.numThreads);
    EXPECT_EQ(H264_VIDEO, info.info.streamType);
    EXPECT_STREQ("H264VideoDecoder", d.GetClassName());
}

} // namespace
