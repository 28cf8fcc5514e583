// The encoder filter in a real graph: its interfaces, the configuration rules by state, and the
// stream it delivers (times, sync points, held pictures at the end, first passes, bad samples).
#include <atomic>
#include <thread>

#include "encoder_graph_fixture.h"
#include "encoder_settings/profile_flat.h"
#include "platform/win32/stream.h"

namespace {

using namespace korvan::test;

// Runs the encoder between a scripted source and a recording sink, and checks what comes out as
// samples, graph events and return codes. Most tests set the settings block, build a script with
// Pictures and hand it to Play, which connects if needed, runs the graph and waits for completion.
// Tests that must act in mid-stream call Connect and Run themselves and hold the source's thread
// at a WaitForGo step until Go. Settings are written before the graph is connected, and the sink's
// records add up over runs and flushes until they are cleared.
ComPtr<IStream> MemoryStream() {
    IStream* stream = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ComPtr<IStream> held(stream);
    // Gives back the reference from creation, so the returned pointer's own is the only one left.
    stream->Release();
    return held;
}

class EncoderFilter : public EncoderGraphTest {
protected:
    // Streams count pictures and checks the road they took: every picture comes out once, in
    // one sample each, timed on from 0 by the frame duration, synced exactly on IDR pictures.
    void ExpectEveryPictureDelivered(int count) {
        // count must be at least 1, because samples[0] is read below. Pictures stamps its input
        // from 1000, so these times show that the encoder counts its own: the third picture goes
        // in at 801000 to 1201000 and must come out at 800000 to 1200000. With B-frames the times
        // still follow the order of delivery.
        ASSERT_EQ(Play(Pictures(count)), EC_COMPLETE);
        const std::vector<ReceivedSample> samples = m_sink->Samples();
        ASSERT_EQ(samples.size(), size_t(count));
        for (size_t i = 0; i < samples.size(); ++i) {
            EXPECT_FALSE(samples[i].data.empty()) << i;
            EXPECT_EQ(samples[i].start, REFERENCE_TIME(i) * kFrame) << i;
            EXPECT_EQ(samples[i].stop, REFERENCE_TIME(i + 1) * kFrame) << i;
            EXPECT_EQ(samples[i].syncPoint, HoldsIdr(samples[i].data)) << i;
        }
        EXPECT_TRUE(samples[0].syncPoint);
        EXPECT_EQ(m_sink->EndOfStreamCount(), 1);
    }
};

TEST_F(EncoderFilter, AnswersItsInterfaces) {
    for (const IID* iid : {&IID_IKorvanCodecConfig, &IID_IKorvanAVCEncoderConfig,
                           &IID_ISpecifyPropertyPages, &IID_IPersistStream, &IID_IBaseFilter}) {
        ComPtr<IUnknown> part;
        EXPECT_EQ(m_encoder->QueryInterface(*iid, part.OutVoid()), S_OK);
        EXPECT_TRUE(part);
    }
    EXPECT_EQ(m_encoder->NonDelegatingQueryInterface(IID_IKorvanCodecConfig, nullptr), E_POINTER);

    ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(pages.QueryFrom(m_encoder, IID_ISpecifyPropertyPages), S_OK);
    CAUUID list{};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    ASSERT_EQ(list.cElems, 1u);
    EXPECT_TRUE(IsEqualGUID(list.pElems[0], CLSID_KorvanEncoderPropertyPage));
    // GetPages passes ownership of the array to the caller, who frees it with the COM task
    // allocator.
    CoTaskMemFree(list.pElems);
    EXPECT_EQ(pages->GetPages(nullptr), E_POINTER);

    EXPECT_EQ(m_encoder->CreateCodec(0), S_FALSE);
    EXPECT_EQ(m_encoder->CreateCodec(1), E_FAIL);
    // The refused index 1 must leave the existing codec in place.
    EXPECT_NE(m_encoder->Codec(), nullptr);
}

TEST_F(EncoderFilter, PersistentStreamKeepsNoSettings) {
    ComPtr<IPersistStream> persist;
    ASSERT_EQ(persist.QueryFrom(m_encoder, IID_IPersistStream), S_OK);
    CLSID clsid{};
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_KorvanEncoder));
    EXPECT_EQ(persist->GetClassID(nullptr), E_POINTER);
    ULARGE_INTEGER size{};
    EXPECT_EQ(persist->GetSizeMax(&size), S_OK);
    // An upper bound of 1048576 + 24 bytes; the Save below writes only the last 24 of that sum.
    EXPECT_EQ(size.QuadPart, 0x100000u + 24);

    ComPtr<IKorvanCodecConfig> config;
    ASSERT_EQ(config.QueryFrom(m_encoder, IID_IKorvanCodecConfig), S_OK);
    const KorvanAVCSettingsData before = Block();
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    config->SetSettingsXml(u"<KorvanPropertyAVCProfile/>");
    EXPECT_EQ(persist->IsDirty(), S_OK);

    ComPtr<IStream> stream = MemoryStream();
    // TRUE asks Save to clear the changed flag, which the next line checks.
    ASSERT_EQ(persist->Save(stream.Get(), TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    STATSTG stat{};
    // STATFLAG_NONAME leaves out the stream's name, which would otherwise have to be freed here.
    stream->Stat(&stat, STATFLAG_NONAME);
    EXPECT_EQ(stat.cbSize.QuadPart, 24u) << "the version field alone";
    // A copy, since Block returns a reference to the live settings. It is taken after
    // SetSettingsXml and before Load, so the comparison below sees only what Load does.
    const KorvanAVCSettingsData loaded = Block();
    LARGE_INTEGER start{};
    // Save left the position at the end of its 24 bytes; without the rewind Load would find
    // nothing to read.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(persist->Load(stream.Get()), S_OK);
    EXPECT_EQ(std::memcmp(&loaded, &Block(), sizeof(loaded)), 0) << "loading changes nothing";
    (void)before;
}

TEST_F(EncoderFilter, ConfigurationFollowsTheFilterState) {
    ComPtr<IKorvanCodecConfig> config;
    ComPtr<IKorvanAVCEncoderConfig> profiles;
    ComPtr<IPersistStream> persist;
    ASSERT_EQ(config.QueryFrom(m_encoder, IID_IKorvanCodecConfig), S_OK);
    ASSERT_EQ(profiles.QueryFrom(m_encoder, IID_IKorvanAVCEncoderConfig), S_OK);
    ASSERT_EQ(persist.QueryFrom(m_encoder, IID_IPersistStream), S_OK);

    // Stopped: everything is taken; a refused text still marks the settings changed.
    BSTR xml = nullptr;
    ASSERT_EQ(config->GetSettingsXml(&xml, nullptr), S_OK);
    EXPECT_NE(std::u16string(xml).find(u"<KorvanPropertyAVCProfile2"), std::u16string::npos);
    SysFreeString(xml);
    // A null text is turned away before the flag is touched, unlike the unreadable text below,
    // although both return the same code.
    EXPECT_EQ(config->SetSettingsXml(nullptr), E_POINTER);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    EXPECT_EQ(config->SetSettingsXml(u"not a document"), E_POINTER);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    // Any value but 0 would do: it proves that QueryState writes the state instead of leaving it
    // alone.
    DWORD state = 7;
    EXPECT_EQ(config->QueryState(&state, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(config->QueryState(nullptr, nullptr, nullptr, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(profiles->Reserved(nullptr, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
    KorvanPropertyAVCProfile profile;
    EXPECT_EQ(profiles->GetProfile(nullptr, 3), E_POINTER);

    // Paused and running: only GetProfile.
    Codec().Settings().SetDefaults();
    ASSERT_EQ(Connect(), S_OK);
    // The source's thread waits at once, so no picture and no end of stream arrives while the
    // states are checked.
    m_source->SetScript({SourceStep::WaitForGo()});
    // Clears the flag that the refused text set while stopped. Without this, the S_FALSE expected
    // in the loop would fail for a reason that has nothing to do with the refused calls.
    persist->Save(MemoryStream().Get(), TRUE);
    for (const bool run : {false, true}) {
        SCOPED_TRACE(run ? "running" : "paused");
        ASSERT_EQ(run ? m_control->Run() : m_control->Pause(), S_OK);
        // A pointer that is not null, so that the check below proves a refused call clears its
        // output. It is never freed or read.
        xml = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(config->GetSettingsXml(&xml, nullptr), E_ACCESSDENIED);
        EXPECT_EQ(xml, nullptr);
        EXPECT_EQ(config->SetSettingsXml(u"<KorvanPropertyAVCProfile/>"), E_ACCESSDENIED);
        EXPECT_EQ(persist->IsDirty(), S_FALSE) << "a refused call leaves the flag";
        state = 7;
        EXPECT_EQ(config->QueryState(&state, nullptr, nullptr, nullptr, nullptr), E_ACCESSDENIED);
        EXPECT_EQ(state, 0u);
        EXPECT_EQ(profiles->ApplyProfile(&profile, 3), E_ACCESSDENIED);
        // Reading is allowed in both states, and the profile read here is the one applied after
        // Stop.
        EXPECT_EQ(profiles->GetProfile(&profile, 3), S_OK);
    }
    // Lets the source's thread leave its wait before the graph is stopped.
    m_source->Go();
    ASSERT_EQ(m_control->Stop(), S_OK);
    EXPECT_EQ(profiles->ApplyProfile(&profile, 3), S_OK);
}

TEST_F(EncoderFilter, EveryPictureComesOutIncludingTheHeldOnes) {
    // The look-ahead alone holds tens of pictures; B-frames hold more.
    ExpectEveryPictureDelivered(60);
}

TEST_F(EncoderFilter, EveryPictureComesOutWithBFrames) {
    Block().bUseBFrames = 1;
    Block().iNumberOfBFrames = 3;
    ExpectEveryPictureDelivered(45);
}

TEST_F(EncoderFilter, HeldPicturesGiveNothingUntilTheEngineEmits) {
    Block().bUseBFrames = 1;
    Block().iNumberOfBFrames = 2;
    ASSERT_EQ(Connect(), S_OK);
    // The script is run by hand because Play waits for completion, which cannot come while the
    // source is held at WaitForGo.
    std::vector<SourceStep> script = Pictures(5);
    script.push_back(SourceStep::WaitForGo());
    script.push_back(SourceStep::EndOfStream());
    m_source->SetScript(script);
    ASSERT_EQ(m_control->Run(), S_OK);
    EXPECT_FALSE(m_sink->WaitForSamples(1, 300)) << "the first pictures are held";
    EXPECT_TRUE(FindEvent(EC_QUALITY_CHANGE)) << "a held picture is a skipped sample";
    m_source->Go();
    EXPECT_TRUE(m_sink->WaitForEndOfStream(5000));
    EXPECT_EQ(m_sink->Samples().size(), 5u) << "end of stream delivers them";
}

TEST_F(EncoderFilter, FirstPassDeliversOneEmptySamplePerPicture) {
    const std::string stats = testing::TempDir() + "/encoder-first-pass.stats";
    Block().eMode = kRCModeABRFirstPass;
    Block().wsIntermeiateFile.Assign(std::u16string(stats.begin(), stats.end()));
    ASSERT_EQ(Play(Pictures(30)), EC_COMPLETE);
    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 30u) << "one per input, none for the drained pictures";
    int sync = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_TRUE(samples[i].data.empty()) << i;
        EXPECT_EQ(samples[i].start, REFERENCE_TIME(i) * kFrame) << i;
        sync += samples[i].syncPoint;
    }
    // Stop closes the engine, so the statistics file is read only after writing has ended.
    ASSERT_EQ(m_control->Stop(), S_OK);

    // The statistics cover every picture, the drained ones too.
    CAVCPassStatsFile file;
    const std::u16string wide(stats.begin(), stats.end());
    ASSERT_EQ(file.Open(2, wide.c_str()), S_OK);
    char* text = nullptr;
    ASSERT_EQ(file.ReadAll(&text), S_OK);
    const std::string all(text);
    // The text was copied into a string first; the buffer goes back through x264's own allocator.
    x264_free(text);
    // Each picture's entry ends in one semicolon, so counting them counts pictures.
    EXPECT_EQ(std::count(all.begin(), all.end(), ';'), 30);
    // The IDR pictures the engine coded while pictures came in are the sync points.
    int idr = 0;
    for (size_t at = all.find("type:I"); at != std::string::npos; at = all.find("type:I", at + 1))
        ++idr;
    EXPECT_GE(sync, 1);
    EXPECT_LE(sync, idr) << "held pictures drained at the end are not delivered";
}

TEST_F(EncoderFilter, ShortSampleIsAStreamError) {
    // 160 x 96 = 15360 bytes, the luma plane alone, where a whole I420 picture takes 23040.
    const LONG code = Play(Pictures(3, kWidth * kHeight)); // a third of each picture missing
    EXPECT_EQ(code, EC_ERRORABORT);
    LONG_PTR error = 0;
    EXPECT_TRUE(FindEvent(EC_ERRORABORT, &error));
    EXPECT_EQ(error, E_FAIL);
    EXPECT_TRUE(m_sink->WaitForEndOfStream(2000)) << "downstream learns that the stream ended";
    EXPECT_TRUE(m_sink->Samples().empty());
}

TEST_F(EncoderFilter, DownstreamFormatChangeIsRefused) {
    ASSERT_EQ(Connect(), S_OK);
    // The type travels on the next buffer taken from the sink's allocator, which is how a
    // downstream filter asks for a new format in mid-stream. It asks for a width of 320 where 160
    // was connected.
    m_sink->Allocator()->AttachTypeToNextBuffer(VideoType(kH264, 24, kWidth * 2, kHeight, kFrame));
    EXPECT_EQ(Play(Pictures(3)), EC_ERRORABORT);
}

TEST_F(EncoderFilter, SampleOfOtherPicturesIsRefused) {
    const struct {
        const char* what;
        CMediaType type;
        HRESULT error;
    } cases[] = {
        // The input pin refuses a size the connected output cannot carry.
        {"YUY2 pictures of another size", VideoType(kYUY2, 16, kWidth / 2, kHeight, kFrame),
         VFW_E_TYPE_NOT_ACCEPTED},
        // The engine was opened for the connected pictures, not these.
        {"YUY2 pictures of the same size", VideoType(kYUY2, 16, kWidth, kHeight, kFrame), E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new graph, because the one before it ended in a stream error.
        Build(VideoType(kI420, 12, kWidth, kHeight, kFrame));
        std::vector<SourceStep> script = Pictures(3);
        // The same bytes, said to be other pictures.
        script[1].mediaType = c.type;
        EXPECT_EQ(Play(script), EC_ERRORABORT);
        LONG_PTR error = 0;
        EXPECT_TRUE(FindEvent(EC_ERRORABORT, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(EncoderFilter, ARunAfterAStopEncodesANewStream) {
    ASSERT_EQ(Play(Pictures(10)), EC_COMPLETE);
    ASSERT_EQ(m_control->Stop(), S_OK);
    const size_t first = m_sink->Samples().size();
    ASSERT_EQ(first, 10u);
    // Without this the sink would hold 20 samples after the second run, and samples[0] would be
    // from the first.
    m_sink->ClearRecords();
    ASSERT_EQ(Play(Pictures(10)), EC_COMPLETE);
    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 10u);
    EXPECT_EQ(samples[0].start, 0) << "the clock starts again";
    EXPECT_TRUE(samples[0].syncPoint);
    EXPECT_EQ(SplitAnnexB(samples[0].data).front().type, 6) << "a new stream, with its message";
}

TEST_F(EncoderFilter, FlushDropsTheHeldPictures) {
    ASSERT_EQ(Connect(), S_OK);
    std::vector<SourceStep> script = Pictures(20);
    script.push_back(SourceStep::Flush());
    std::vector<SourceStep> after = Pictures(8);
    script.insert(script.end(), after.begin(), after.end());
    EXPECT_EQ(Play(script), EC_COMPLETE);
    // Counts the samples recorded ahead of the flush. If 4 came out, the total must be 4 + 8 = 12,
    // and samples[4] is the first one after the flush.
    size_t beforeFlush = 0;
    for (const auto& event : m_sink->Events()) {
        if (event.kind == korvan::testing::SinkEvent::kBeginFlush)
            break;
        beforeFlush += event.kind == korvan::testing::SinkEvent::kSample;
    }
    EXPECT_LT(beforeFlush, 20u) << "the look-ahead held pictures at the flush";
    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), beforeFlush + 8) << "none of them came out after it";
    EXPECT_TRUE(samples[beforeFlush].syncPoint) << "the stream goes on from an IDR picture";
    EXPECT_TRUE(HoldsIdr(samples[beforeFlush].data));
}

TEST_F(EncoderFilter, StopWaitsForTheSampleInTheEngine) {
    // Many rounds of Run and Stop while pictures flow: Stop closes the engine only once the
    // streaming thread has left it, and no round hangs.
    ASSERT_EQ(Connect(), S_OK);
    m_source->SetScript(Pictures(4));
    // The four pictures repeat, so the source does not run dry before Stop.
    m_source->SetLoop(true);
    for (int round = 0; round < 25; ++round) {
        ASSERT_EQ(m_control->Run(), S_OK) << round;
        // Waits of 0 to 4 ms, each used in five rounds, move Stop to different points of the
        // streaming thread's work.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 5));
        ASSERT_EQ(m_control->Stop(), S_OK) << round;
        EXPECT_FALSE(Codec().IsOpen()) << round;
    }
}

TEST_F(EncoderFilter, ATypedSamplePassesWhileTheFilterLockIsHeld) {
    ASSERT_EQ(Connect(), S_OK);
    std::vector<SourceStep> script = {SourceStep::WaitForGo()};
    std::vector<SourceStep> pictures = Pictures(2);
    // The type equals the connected one, so it is accepted, but the sample still takes the path of
    // one that carries a type.
    pictures[0].mediaType = VideoType(kI420, 12, kWidth, kHeight, kFrame);
    script.insert(script.end(), pictures.begin(), pictures.end());
    script.push_back(SourceStep::EndOfStream());
    m_source->SetScript(script);
    ASSERT_EQ(m_control->Run(), S_OK);
    {
        // Held until the source has sent its whole script. If the streaming thread needed this
        // lock, the wait would run out after 5000 ms and fail the test instead of hanging it.
        CAutoLock held(m_encoder->FilterLock());
        m_source->Go();
        EXPECT_TRUE(m_source->WaitUntilDone(5000)) << "the streaming thread never waits for it";
    }
    EXPECT_TRUE(m_sink->WaitForEndOfStream(5000));
    EXPECT_EQ(m_sink->Samples().size(), 2u);
}

} // namespace
