// Real media samples for tests that need IMediaSample objects outside a graph: a committed
// memory allocator of a few small buffers.
#pragma once

#include "platform/dshow/dshow.h"

#include <gtest/gtest.h>

namespace korvan::testing {

class TestSamples {
public:
    explicit TestSamples(LONG count = 4, LONG size = 64) {
        HRESULT hr = S_OK;
        m_allocator = new CMemAllocator(u"test samples", nullptr, &hr);
        m_allocator->NonDelegatingAddRef();
        ALLOCATOR_PROPERTIES request{count, size, 1, 0};
        ALLOCATOR_PROPERTIES actual{};
        EXPECT_EQ(m_allocator->SetProperties(&request, &actual), S_OK);
        EXPECT_EQ(m_allocator->Commit(), S_OK);
    }
    ~TestSamples() {
        m_allocator->Decommit();
        m_allocator->NonDelegatingRelease();
    }
    TestSamples(const TestSamples&) = delete;
    TestSamples& operator=(const TestSamples&) = delete;

    // A fresh sample (the caller releases it): times [start, stop) when timed.
    IMediaSample* Timed(REFERENCE_TIME start, REFERENCE_TIME stop, bool sync = true) {
        IMediaSample* sample = Untimed(sync);
        sample->SetTime(&start, &stop);
        return sample;
    }
    IMediaSample* Untimed(bool sync = true) {
        IMediaSample* sample = nullptr;
        EXPECT_EQ(m_allocator->GetBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
        sample->SetSyncPoint(sync ? TRUE : FALSE);
        return sample;
    }

private:
    CMemAllocator* m_allocator;
};

} // namespace korvan::testing
