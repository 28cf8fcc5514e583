// Samples through source -> transform -> sink under the graph: running to
// the end, flushing and new segments, stopping and restarting, stopping while
// streaming, format changes asked by downstream, and allocator refusals.
#include "graph_fixture.h"
#include "support/temp_registry.h"
#include "test_module_clsid.h"

#include <chrono>
#include <thread>

namespace {

using korvan::testing::ComPtr;
using korvan::testing::GraphFixture;
using korvan::testing::SinkEvent;
using korvan::testing::SourceStep;
using korvan::testing::VideoType;

using StreamingGraphTest = GraphFixture;

// Values count up from the seed and wrap at 256, so Bytes(3, 254) holds 254, 255, 0.
std::vector<BYTE> Bytes(int n, BYTE seed) {
    std::vector<BYTE> bytes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<BYTE>(seed + i);
    return bytes;
}

// Frames(2, 0) gives samples of 100 and 101 bytes lasting 0 to 400000 and 400000 to 800000, that
// is 40 ms each in 100 ns units. Length and first byte differ from frame to frame, so a truncated
// or swapped sample shows in the data comparison.
std::vector<SourceStep> Frames(int count, REFERENCE_TIME first) {
    std::vector<SourceStep> steps;
    for (int i = 0; i < count; ++i) {
        SourceStep step = SourceStep::Sample(Bytes(100 + i, static_cast<BYTE>(i)),
                                             first + i * 400000, first + (i + 1) * 400000, i == 0);
        step.hasMediaTime = true;
        // Media times count frames from 0 whatever `first` is, so they can be told apart from the
        // stream times.
        step.mediaStart = i;
        step.mediaStop = i + 1;
        // Discontinuity marks the first frame alone and preroll the second alone, so a flag that
        // is dropped, or that sticks to a reused buffer, is noticed.
        step.discontinuity = i == 0;
        step.preroll = i == 1;
        steps.push_back(step);
    }
    return steps;
}

TEST_F(StreamingGraphTest, RunsToCompletionWithTimesAndFlagsIntact) {
    BuildChain();
    // Starting at 1000 instead of 0 keeps a start time that was never set from passing as correct.
    auto script = Frames(5, 1000);
    script.push_back(SourceStep::EndOfStream());
    m_source->SetScript(script);
    EXPECT_EQ(RunToCompletion(), EC_COMPLETE);
    const auto samples = m_sink->Samples();
    // The loop indexes the script by sample number, so a wrong count has to end the test here.
    ASSERT_EQ(samples.size(), 5u);
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].data, script[i].data);
        EXPECT_EQ(samples[i].timeResult, S_OK);
        EXPECT_EQ(samples[i].start, script[i].start);
        EXPECT_EQ(samples[i].stop, script[i].stop);
        EXPECT_EQ(samples[i].mediaStart, static_cast<LONGLONG>(i));
        EXPECT_EQ(samples[i].syncPoint, i == 0);
        EXPECT_EQ(samples[i].discontinuity, i == 0);
        EXPECT_EQ(samples[i].preroll, i == 1);
    }
    // The negotiated buffers fit the source's largest sample.
    EXPECT_GE(m_source->OutputPin()->Granted().cbBuffer, 104);
}

TEST_F(StreamingGraphTest, FlushAndNewSegmentTravelDownstreamInOrder) {
    BuildChain();
    std::vector<SourceStep> script = Frames(2, 0);
    script.push_back(SourceStep::Flush());
    script.push_back(SourceStep::NewSegment(8000000, 16000000, 2.0));
    // Times begin at 0 again because sample times after a new segment count from that segment's
    // start.
    for (SourceStep& step : Frames(2, 0))
        script.push_back(step);
    script.push_back(SourceStep::EndOfStream());
    m_source->SetScript(script);
    EXPECT_EQ(RunToCompletion(), EC_COMPLETE);
    std::vector<SinkEvent::Kind> kinds;
    for (const SinkEvent& event : m_sink->Events())
        kinds.push_back(event.kind);
    // The whole list is compared, so an additional event, such as a new segment sent at the start,
    // fails as surely as a missing one.
    EXPECT_EQ(kinds, (std::vector<SinkEvent::Kind>{SinkEvent::kSample, SinkEvent::kSample,
                                                   SinkEvent::kBeginFlush, SinkEvent::kEndFlush,
                                                   SinkEvent::kNewSegment, SinkEvent::kSample,
                                                   SinkEvent::kSample, SinkEvent::kEndOfStream}));
    // Index 4 comes after two samples and the two halves of the flush.
    const SinkEvent segment = m_sink->Events()[4];
    EXPECT_EQ(segment.start, 8000000);
    EXPECT_EQ(segment.stop, 16000000);
    EXPECT_EQ(segment.rate, 2.0);
}

TEST_F(StreamingGraphTest, StopsAndRunsAgain) {
    BuildChain();
    auto script = Frames(3, 0);
    script.push_back(SourceStep::EndOfStream());
    m_source->SetScript(script);
    for (int round = 0; round < 3; ++round) {
        // Without this the second round would count 6 samples and the third 9.
        m_sink->ClearRecords();
        EXPECT_EQ(RunToCompletion(), EC_COMPLETE) << round;
        EXPECT_EQ(m_sink->Samples().size(), 3u);
        // Each round has to end in a stop, since the counters below expect one start and one stop
        // of streaming for each of the three runs.
        ASSERT_EQ(m_control->Stop(), S_OK);
    }
    EXPECT_EQ(m_filter->m_startStreaming, 3);
    EXPECT_EQ(m_filter->m_stopStreaming, 3);
}

TEST_F(StreamingGraphTest, StopsWhileSamplesAreFlowing) {
    BuildChain();
    m_source->SetScript(Frames(4, 0));
    // The script has no end of stream and repeats, so the source is still delivering when the stop
    // arrives.
    m_source->SetLoop(true);
    for (int round = 0; round < 5; ++round) {
        m_sink->ClearRecords();
        ASSERT_EQ(m_control->Run(), S_OK);
        // Twenty samples are five passes over the four frames, which puts the stop well inside the
        // stream.
        ASSERT_TRUE(m_sink->WaitForSamples(20, 5000));
        const auto before = std::chrono::steady_clock::now();
        ASSERT_EQ(m_control->Stop(), S_OK);
        // The limit catches a stop that waits for the streaming thread while that thread waits for
        // the stop.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
        EXPECT_TRUE(m_source->WaitUntilDone(1000));
    }
}

TEST_F(StreamingGraphTest, FlushingReleasesAStreamBlockedOnBuffers) {
    BuildChain();
    m_sink->HoldSamples(1 << 20); // keeps every buffer: the pool runs dry
    m_source->SetScript(Frames(4, 0));
    m_source->SetLoop(true);
    ASSERT_EQ(m_control->Run(), S_OK);
    ALLOCATOR_PROPERTIES props{};
    m_sink->Allocator()->GetProperties(&props);
    // The sink keeps what it receives, so once it has as many samples as the pool has buffers, the
    // next request for a buffer must wait.
    ASSERT_TRUE(m_sink->WaitForSamples(static_cast<size_t>(props.cBuffers), 5000));
    // The pause gives a surplus sample time to arrive; an unchanged count then means the stream is
    // blocked and not merely slow.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const size_t blockedAt = m_sink->Samples().size();
    EXPECT_EQ(blockedAt, static_cast<size_t>(props.cBuffers));

    // What a seeking application does: flush from its own thread.
    IPin* input = m_filter->GetPin(0);
    // The flush comes from the test's thread while the source's thread is stuck waiting for a
    // buffer, so it must not depend on that thread making progress.
    ASSERT_EQ(input->BeginFlush(), S_OK);
    ASSERT_EQ(input->EndFlush(), S_OK);
    // One sample more than the pool size is possible only if a held buffer came back: with 3
    // buffers, the fourth sample proves it.
    ASSERT_TRUE(m_sink->WaitForSamples(blockedAt + 1, 5000));
    ASSERT_EQ(m_control->Stop(), S_OK);
    EXPECT_TRUE(m_source->WaitUntilDone(1000));
}

TEST_F(StreamingGraphTest, FollowsAFormatChangeDownstreamAsksFor) {
    BuildChain();
    const CMediaType wider = VideoType(MEDIASUBTYPE_YUY2);
    // The type is attached after BuildChain, when the connection already has its format, so the
    // change has to be handled while streaming and not during negotiation.
    m_sink->Allocator()->AttachTypeToNextBuffer(wider);
    auto script = Frames(2, 0);
    script.push_back(SourceStep::EndOfStream());
    m_source->SetScript(script);
    EXPECT_EQ(RunToCompletion(), EC_COMPLETE);
    const auto samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 2u);
    // A sample carries a type only where the format changes: the first one announces it, the
    // second stays silent.
    ASSERT_TRUE(samples[0].mediaType.has_value());
    EXPECT_TRUE(*samples[0].mediaType == wider);
    EXPECT_FALSE(samples[1].mediaType.has_value());
    EXPECT_EQ(m_filter->m_formatChanges, 1);
    // ConnectionMediaType hands out a type whose format block the caller owns, which is why
    // FreeMediaType follows.
    AM_MEDIA_TYPE now{};
    ASSERT_EQ(m_filter->GetPin(1)->ConnectionMediaType(&now), S_OK);
    EXPECT_TRUE(IsEqualGUID(now.subtype, MEDIASUBTYPE_YUY2));
    FreeMediaType(now);
}

TEST_F(StreamingGraphTest, RefusedTypeInsideTheStreamAbortsTheGraph) {
    BuildChain();
    auto script = Frames(2, 0);
    // The first frame is still valid and must get through; only the second carries the audio type,
    // which accounts for the single sample expected below.
    script[1].mediaType = CMediaType(&MEDIATYPE_Audio);
    m_source->SetScript(script);
    EXPECT_EQ(RunToCompletion(), EC_ERRORABORT);
    // The abort is posted first; end of stream and the error follow it.
    EXPECT_TRUE(m_sink->WaitForEndOfStream(2000));
    // LastError is read only after the source has finished, because the source meets the error on
    // its own thread.
    EXPECT_TRUE(m_source->WaitUntilDone(2000));
    EXPECT_EQ(m_sink->Samples().size(), 1u);
    // The script contains no end of stream, so the one counted here results from the refusal.
    EXPECT_EQ(m_sink->EndOfStreamCount(), 1);
    EXPECT_EQ(m_source->LastError(), VFW_E_INVALIDMEDIATYPE);
}

TEST_F(StreamingGraphTest, AllocatorRefusalsReachTheSource) {
    BuildChain();
    // The lambdas capture nothing and so convert to plain function pointers, which keeps the table
    // a simple array.
    struct Case {
        void (*script)(korvan::testing::CScriptedAllocator*);
        HRESULT expected;
    } cases[] = {
        {[](korvan::testing::CScriptedAllocator* a) { a->FailGetBuffer(1, VFW_E_NOT_COMMITTED); },
         VFW_E_NOT_COMMITTED},
        {[](korvan::testing::CScriptedAllocator* a) { a->ForgetProperties(); }, VFW_E_SIZENOTSET},
    };
    m_source->SetScript(Frames(2, 0));
    for (const Case& c : cases) {
        m_sink->ClearRecords();
        // The refusal is armed after the connection has agreed on its buffers and before the
        // pause, so it strikes the first request for a buffer and no sample reaches the sink.
        c.script(m_sink->Allocator());
        ASSERT_EQ(m_control->Pause(), S_OK); // the source starts delivering
        ASSERT_TRUE(m_source->WaitUntilDone(2000));
        EXPECT_EQ(m_source->LastError(), c.expected);
        EXPECT_TRUE(m_sink->Samples().empty());
        // Stopping returns the graph to its initial state, so the next case's pause starts the
        // source again with the same script.
        ASSERT_EQ(m_control->Stop(), S_OK);
    }
}

// A graph the manager completes itself: the source offers YV12, the sink
// takes only YUY2, and the registered converter of the tests' module goes
// between them, loaded from the registry.
TEST_F(StreamingGraphTest, InsertsARegisteredFilterBetweenIncompatiblePins) {
    // Created before the module registers itself and, as the first local, destroyed last, so the
    // registration is there for the whole test.
    korvan::testing::TempRegistry hive;
    const std::u16string path = korvan::testing::Widen(KORVAN_TEST_MODULE_PATH);
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr);
    using Entry = HRESULT (*)();
    // The detour through void (*)() avoids the compiler's warning about casting between unrelated
    // function types.
    auto registerServer = reinterpret_cast<Entry>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "DllRegisterServer")));
    ASSERT_EQ(registerServer(), S_OK);
    // The test gives up its own handle, so that the count at the end isn't held up by it.
    FreeLibrary(module);

    CMediaType yuy2Only(&MEDIATYPE_Video);
    yuy2Only.SetSubtype(&MEDIASUBTYPE_YUY2);
    m_sink->AcceptTypes({yuy2Only});
    // The direct connection must fail first; otherwise the Connect below could succeed without a
    // converter and prove nothing.
    EXPECT_EQ(m_graph->ConnectDirect(m_source->GetPin(0), m_sink->GetPin(0), nullptr),
              VFW_E_NO_ACCEPTABLE_TYPES);
    ASSERT_EQ(m_graph->Connect(m_source->GetPin(0), m_sink->GetPin(0)), S_OK);
    ComPtr<IBaseFilter> converter;
    // Finding the filter under its registered name shows which filter Connect put between the
    // pins.
    ASSERT_EQ(m_graph->FindFilterByName(u"Test Converter", converter.Out()), S_OK);

    auto script = Frames(3, 0);
    script.push_back(SourceStep::EndOfStream());
    m_source->SetScript(script);
    EXPECT_EQ(RunToCompletion(), EC_COMPLETE);
    EXPECT_EQ(m_sink->Samples().size(), 3u);
    AM_MEDIA_TYPE type{};
    ASSERT_EQ(m_sink->GetPin(0)->ConnectionMediaType(&type), S_OK);
    EXPECT_TRUE(IsEqualGUID(type.subtype, MEDIASUBTYPE_YUY2));
    FreeMediaType(type);

    // The order matters: the graph stops, lets go of the filter, and the test drops the last
    // reference it holds. Only with no object alive may CoFreeUnusedLibraries unload the module
    // and bring the count to 0.
    ASSERT_EQ(m_control->Stop(), S_OK);
    ASSERT_EQ(m_graph->RemoveFilter(converter.Get()), S_OK);
    converter.Reset();
    CoFreeUnusedLibraries();
    EXPECT_EQ(KorvanLoadedServerCount(), 0u);
}

} // namespace
