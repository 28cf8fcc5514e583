// The process-wide page registry. Its entries live as long as the process, so each test uses
// CLSIDs of its own.
#include "filterbase/page_registry.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The test number goes into the first field and n into the second, so MakeGuid(2, 10) and
// MakeGuid(3, 10) differ. A new test needs a number of its own.
GUID MakeGuid(DWORD test, WORD n) {
    return GUID{0x7a3c0000u + test, n, 0x4e21, {0x9b, 0x10, 0x5c, 0x6d, 0x7e, 0x8f, 0x90, 0xa1}};
}

// Copies the matching entries while the hold exists, so the result stays valid after the hold
// ends. Filtering by class hides what other tests have registered.
std::vector<VeltoPageEntry> EntriesOf(const GUID& filter) {
    std::vector<VeltoPageEntry> found;
    CVeltoPageListHold hold = CVeltoPropertyPageLoader::GetPageList();
    for (const VeltoPageEntry& e : hold.List())
        if (IsEqualGUID(e.filterClsid, filter))
            found.push_back(e);
    return found;
}

TEST(PageRegistryTest, APairIsListedOnceInOrderOfFirstRegistration) {
    const GUID filter = MakeGuid(1, 0);
    const GUID pageA = MakeGuid(1, 1);
    const GUID pageB = MakeGuid(1, 2);
    EXPECT_EQ(CVeltoPropertyPageLoader::RegisterPage(pageA, filter), S_OK);
    EXPECT_EQ(CVeltoPropertyPageLoader::RegisterPage(pageB, filter), S_OK);
    // Registering a pair again succeeds but adds nothing, and the pair keeps its first place.
    EXPECT_EQ(CVeltoPropertyPageLoader::RegisterPage(pageA, filter), S_OK);
    const std::vector<VeltoPageEntry> entries = EntriesOf(filter);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(IsEqualGUID(entries[0].pageClsid, pageA));
    EXPECT_TRUE(IsEqualGUID(entries[1].pageClsid, pageB));
}

// An entry is identified by page and filter together, so the same page under another filter is not
// a duplicate.
TEST(PageRegistryTest, OnePageForTwoFiltersGivesTwoEntries) {
    const GUID page = MakeGuid(2, 1);
    EXPECT_EQ(CVeltoPropertyPageLoader::RegisterPage(page, MakeGuid(2, 10)), S_OK);
    EXPECT_EQ(CVeltoPropertyPageLoader::RegisterPage(page, MakeGuid(2, 11)), S_OK);
    EXPECT_EQ(EntriesOf(MakeGuid(2, 10)).size(), 1u);
    EXPECT_EQ(EntriesOf(MakeGuid(2, 11)).size(), 1u);
}

TEST(PageRegistryTest, ConcurrentRegistrationsListEveryPairOnce) {
    const GUID filter = MakeGuid(3, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // All four threads register the same 50 pairs, so 200 calls compete and must leave 50
            // entries.
            for (WORD n = 1; n <= 50; ++n)
                CVeltoPropertyPageLoader::RegisterPage(MakeGuid(3, n), filter);
        });
    // Joined before the count, and before filter, which the threads use by reference, goes out of
    // scope.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(EntriesOf(filter).size(), 50u);
}

} // namespace
