/*
 * Takes a CMemAllocator through its life: sized, committed, lending samples, decommitted and
 * released. The fixture holds one reference, as a pin would, and after each test checks that no
 * base-class object is left. The tests cover the size arithmetic, the calls refused in each state,
 * and threads blocked in GetBuffer, which wake on a returned sample or a decommit.
 */
#include "platform/dshow/dshow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A memory allocator held the way a pin holds it.
class AllocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        HRESULT hr = S_OK;
        m_alloc = new CMemAllocator(u"test", nullptr, &hr);
        // A new object starts with a count of 0, so this takes the one reference that TearDown
        // gives back.
        m_alloc->NonDelegatingAddRef();
    }
    void TearDown() override {
        m_alloc->Decommit();
        m_alloc->NonDelegatingRelease();
        // The count covers the whole process, so a leaked sample or allocator fails here.
        EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
    }
    HRESULT Set(LONG count, LONG size, LONG align, LONG prefix, ALLOCATOR_PROPERTIES* actual) {
        ALLOCATOR_PROPERTIES request{count, size, align, prefix};
        return m_alloc->SetProperties(&request, actual);
    }
    CMemAllocator* m_alloc = nullptr;
};

TEST_F(AllocatorTest, GrantsBuffersRoundedUpToTheAlignment) {
    struct Case {
        // With size 100, alignment 16 and prefix 8, the total of 108 is padded to 112, and 112 - 8
        // = 104 is granted. Padding 0x7FFFFFF0 to a multiple of 64 gives 0x80000000, which no
        // longer fits a LONG, hence E_OUTOFMEMORY.
        LONG size, align, prefix;
        HRESULT hr;
        LONG granted;
    } cases[] = {
        // prefix + buffer is padded to the alignment; the prefix is not granted
        {100, 1, 0, S_OK, 100},
        {100, 16, 0, S_OK, 112},
        {100, 16, 8, S_OK, 104},
        {100, 0, 0, VFW_E_BADALIGN, 0},
        {100, 3, 0, VFW_E_BADALIGN, 0},
        {-1, 1, 0, E_INVALIDARG, 0},
        {0x7FFFFFF0, 64, 0, E_OUTOFMEMORY, 0},
    };
    for (const Case& c : cases) {
        ALLOCATOR_PROPERTIES actual{};
        EXPECT_EQ(Set(2, c.size, c.align, c.prefix, &actual), c.hr) << c.size << "/" << c.align;
        if (c.hr == S_OK) {
            EXPECT_EQ(actual.cbBuffer, c.granted);
            EXPECT_EQ(actual.cBuffers, 2);
        }
    }
}

TEST_F(AllocatorTest, RefusesBuffersUntilSizedAndCommitted) {
    IMediaSample* sample = nullptr;
    EXPECT_EQ(m_alloc->GetBuffer(&sample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    EXPECT_EQ(m_alloc->Commit(), VFW_E_SIZENOTSET);
    ALLOCATOR_PROPERTIES actual{};
    ASSERT_EQ(Set(1, 64, 16, 0, &actual), S_OK);
    ASSERT_EQ(m_alloc->Commit(), S_OK);
    EXPECT_EQ(Set(1, 64, 1, 0, &actual), VFW_E_ALREADY_COMMITTED);
    ASSERT_EQ(m_alloc->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
    EXPECT_EQ(sample->GetSize(), 64);
    // Decommitting does not take back the sample that is still out. Its buffer is in use, so new
    // sizes are refused until it is released.
    m_alloc->Decommit();
    EXPECT_EQ(Set(1, 64, 1, 0, &actual), VFW_E_BUFFERS_OUTSTANDING);
    sample->Release();
    EXPECT_EQ(Set(1, 64, 1, 0, &actual), S_OK);
}

TEST_F(AllocatorTest, GetBufferWaitsForAFreeSampleUnlessNoWait) {
    ALLOCATOR_PROPERTIES actual{};
    ASSERT_EQ(Set(1, 32, 1, 0, &actual), S_OK);
    ASSERT_EQ(m_alloc->Commit(), S_OK);
    IMediaSample* first = nullptr;
    ASSERT_EQ(m_alloc->GetBuffer(&first, nullptr, nullptr, 0), S_OK);
    IMediaSample* none = nullptr;
    EXPECT_EQ(m_alloc->GetBuffer(&none, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);

    std::atomic<bool> got{false};
    std::thread waiter([&] {
        IMediaSample* second = nullptr;
        if (m_alloc->GetBuffer(&second, nullptr, nullptr, 0) == S_OK) {
            got = true;
            second->Release();
        }
    });
    // Gives the waiter time to block. If it starts late, got is still false, so a slow machine
    // cannot fail the next check.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got);
    // Must come before the join: the pool has one buffer, and the waiter cannot finish until it is
    // free.
    first->Release();
    waiter.join();
    EXPECT_TRUE(got);
}

TEST_F(AllocatorTest, DecommitWakesAWaiterWithNotCommitted) {
    ALLOCATOR_PROPERTIES actual{};
    ASSERT_EQ(Set(1, 32, 1, 0, &actual), S_OK);
    ASSERT_EQ(m_alloc->Commit(), S_OK);
    IMediaSample* held = nullptr;
    ASSERT_EQ(m_alloc->GetBuffer(&held, nullptr, nullptr, 0), S_OK);
    HRESULT waited = S_OK;
    std::thread waiter([&] {
        IMediaSample* sample = nullptr;
        waited = m_alloc->GetBuffer(&sample, nullptr, nullptr, 0);
    });
    // If the waiter has not called GetBuffer by then, it meets a decommitted pool and gets the
    // same result.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    m_alloc->Decommit();
    // waited is a plain variable, so it may be read only after the join.
    waiter.join();
    EXPECT_EQ(waited, VFW_E_NOT_COMMITTED);
    // The outstanding sample still works and returns to a decommitted pool.
    EXPECT_EQ(held->SetActualDataLength(8), S_OK);
    held->Release();
    EXPECT_EQ(m_alloc->OutstandingSamples(), 0);
}

TEST_F(AllocatorTest, OutstandingSamplesKeepTheAllocatorAlive) {
    ALLOCATOR_PROPERTIES actual{};
    ASSERT_EQ(Set(2, 32, 1, 0, &actual), S_OK);
    ASSERT_EQ(m_alloc->Commit(), S_OK);
    IMediaSample* sample = nullptr;
    ASSERT_EQ(m_alloc->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    m_alloc->Decommit();
    m_alloc->NonDelegatingRelease(); // the owner lets go first
    sample->Release();               // the last sample frees the pool and the allocator
    // The first allocator is gone, and TearDown needs one to decommit and release. Its object
    // count then also shows whether the first one was really freed.
    m_alloc = new CMemAllocator(u"test", nullptr, nullptr);
    m_alloc->NonDelegatingAddRef();
}

} // namespace
