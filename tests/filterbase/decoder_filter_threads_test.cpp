// The decoder filter's two locks with a streaming thread and an application thread at once: the
// sample road never waits for the filter lock (which Stop holds while it waits for the streaming
// thread to leave Receive), and a graph stopped, restarted and flushed many times while samples
// flow, some of them carrying a media type, never hangs.
#include "decoder_graph_fixture.h"

#include <vector>

namespace {

using namespace korvan::testing;

class DecoderThreadsTest : public DecoderGraphTest {};

// A sample carrying a type is checked against the pin's type test on the streaming thread,
// inside the receive lock. Were that test to take the filter lock, a Stop on another thread
// (filter lock held, waiting for the receive lock) would deadlock with it.
TEST_F(DecoderThreadsTest, ASampleCarryingATypePassesWhileTheFilterLockIsHeld) {
    Codec().SetTimingMode(1);
    Connect();
    SourceStep typed = SourceStep::Sample(Pictures(1, 7), 0, 100);
    typed.mediaType = TestInputType(64, 32, 200000);
    m_source->SetScript({SourceStep::WaitForGo(), typed, SourceStep::EndOfStream()});
    ASSERT_EQ(m_control->Run(), S_OK);
    {
        CAutoLock held(m_filter->FilterLock());
        m_source->Go();
        EXPECT_TRUE(m_sink->WaitForSamples(1, 2000));
    }
    LONG code = 0;
    ASSERT_EQ(m_events->WaitForCompletion(5000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(Codec().InputTypes().size(), 2u);
}

// Every other sample carries a type (a restart on the streaming thread); the application thread
// stops and runs the graph, or flushes the decoder's input, while they flow.
TEST_F(DecoderThreadsTest, StopsRunsAndFlushesWhileTypedSamplesFlow) {
    Codec().SetTimingMode(1);
    Connect();
    std::vector<SourceStep> script;
    for (int i = 0; i < 4; ++i) {
        SourceStep step =
            SourceStep::Sample(Pictures(1, static_cast<BYTE>(i)), i * 400000, i * 400000 + 100);
        if (i % 2)
            step.mediaType = TestInputType(32, 16, 400000);
        script.push_back(step);
    }
    m_source->SetScript(script);
    m_source->SetLoop(true);
    IPin* input = m_filter->GetPin(0);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        m_sink->ClearRecords();
        ASSERT_EQ(m_control->Run(), S_OK);
        ASSERT_TRUE(m_sink->WaitForSamples(4, 5000));
        if (round % 4 == 3) {
            ASSERT_EQ(input->BeginFlush(), S_OK);
            ASSERT_EQ(input->EndFlush(), S_OK);
            const size_t after = m_sink->Samples().size();
            ASSERT_TRUE(m_sink->WaitForSamples(after + 2, 5000));
        }
        ASSERT_EQ(m_control->Stop(), S_OK);
        EXPECT_TRUE(m_source->WaitUntilDone(2000));
    }
    EXPECT_EQ(Codec().m_beginFlushes, 10);
    EXPECT_EQ(Codec().m_endFlushes, 10);
}

} // namespace
