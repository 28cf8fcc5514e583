/*
 * Checks the critical section and the interlocked functions with single calls and under
 * contention. Four threads each add 10000 to a shared number, so a lost update shows up as a total
 * below 40000. The lock test first proves ownership and re-entry on one thread, then reuses the
 * same section to guard the counter, and deletes it after the workers are joined.
 */
#include "platform/win32/critical_section.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win32/interlocked.h"

namespace {

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(KorvanCriticalSectionIsOwned(&cs));
    bool otherGotIt = true;
    // The attempt needs a thread of its own, because the owner could simply enter again; starting
    // from true makes the false come from the call.
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGotIt);
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(KorvanCriticalSectionIsOwned(&cs)) << "entered twice, left once";
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(KorvanCriticalSectionIsOwned(&cs));

    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                EnterCriticalSection(&cs);
                ++counter;
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&cs);
}

TEST(Interlocked, AnswersNewAndPreviousValues) {
    LONG volatile value = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
                InterlockedIncrement(&value);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(value, 40000);
    EXPECT_EQ(InterlockedDecrement(&value), 39999);
    EXPECT_EQ(InterlockedExchange(&value, 5), 39999);
    // The old value comes back whether or not the swap happens: comparand 4 leaves 5 in place,
    // comparand 5 stores 9, and both calls return 5.
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 4), 5) << "no swap when the comparand differs";
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 5), 5);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(InterlockedExchangeAdd(&value, -10), 9);
    EXPECT_EQ(value, -1);
}

} // namespace
