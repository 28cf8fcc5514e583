#include "platform/win32/memory_stream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives each test a fresh, empty stream. A test must return any extra reference it takes on the
// stream, or the check in TearDown fails.
class MemoryStream : public ::testing::Test {
protected:
    void SetUp() override { m_stream = KorvanMemoryStream::Create(); }
    void TearDown() override { EXPECT_EQ(m_stream->Release(), 0u); }
    KorvanMemoryStream* m_stream = nullptr;
};

// Wraps a plain number in the union that Seek takes by value.
LARGE_INTEGER Offset(LONGLONG value) {
    LARGE_INTEGER offset;
    offset.QuadPart = value;
    return offset;
}

TEST_F(MemoryStream, ReadsWritesAndSeeksLikeAnHGlobalStream) {
    ULONG done = 0;
    ASSERT_EQ(m_stream->Write("hello world", 11, &done), S_OK);
    EXPECT_EQ(done, 11u);
    ULARGE_INTEGER position{};
    ASSERT_EQ(m_stream->Seek(Offset(6), STREAM_SEEK_SET, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 6u);
    char buffer[16] = {};
    ASSERT_EQ(m_stream->Read(buffer, 16, &done), S_OK) << "the end is a short read, not an error";
    // Eleven bytes less the six skipped leaves five.
    EXPECT_EQ(done, 5u);
    EXPECT_STREQ(buffer, "world");
    // Twelve back from an end at 11 would be position -1.
    EXPECT_EQ(m_stream->Seek(Offset(-12), STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(m_stream->Seek(Offset(0), 7, nullptr), STG_E_INVALIDFUNCTION);
    // Writing past the end fills the gap with zeros.
    ASSERT_EQ(m_stream->Seek(Offset(2), STREAM_SEEK_END, nullptr), S_OK);
    ASSERT_EQ(m_stream->Write("!", 1, nullptr), S_OK);
    // The seek went to 11 + 2 = 13 and one byte was written there, so bytes 11 and 12 are the gap.
    EXPECT_EQ(m_stream->Contents().size(), 14u);
    EXPECT_EQ(m_stream->Contents()[11], 0);
    STATSTG stat{};
    ASSERT_EQ(m_stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 14u);
    EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
    EXPECT_EQ(m_stream->Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
}

TEST_F(MemoryStream, ScriptsShortTransfersAndFailures) {
    m_stream->SetContents("0123456789", 10);
    m_stream->SetMaxTransfer(3);
    char buffer[12] = {};
    ULONG done = 0;
    EXPECT_EQ(m_stream->Read(buffer, 12, &done), S_OK);
    EXPECT_EQ(done, 3u);
    // Zero lifts the transfer limit: the next read gets both bytes it asks for.
    m_stream->SetMaxTransfer(0);
    // Arms a failure for the second read from here; the one before it and the one after it
    // succeed.
    m_stream->FailReadAt(2, STG_E_READFAULT);
    EXPECT_EQ(m_stream->Read(buffer, 2, &done), S_OK);
    EXPECT_EQ(m_stream->Read(buffer, 2, &done), STG_E_READFAULT);
    EXPECT_EQ(done, 0u);
    // Three bytes from the limited read and two from the next make 5.
    EXPECT_EQ(m_stream->Position(), 5u) << "a failed call moves nothing";
    EXPECT_EQ(m_stream->Read(buffer, 2, &done), S_OK);
    // The last argument makes the failure permanent, so the second write fails too.
    m_stream->FailWriteAt(1, E_FAIL, true);
    EXPECT_EQ(m_stream->Write("x", 1, &done), E_FAIL);
    EXPECT_EQ(m_stream->Write("x", 1, &done), E_FAIL);
    EXPECT_EQ(m_stream->WriteCalls(), 2u);
    // Failed calls are counted as well: one limited read, two good ones and the failed one.
    EXPECT_EQ(m_stream->ReadCalls(), 4u);
}

TEST_F(MemoryStream, ClonesShareBytesButNotPositionAndCopyToMovesData) {
    m_stream->SetContents("abcdef", 6);
    IStream* clone = nullptr;
    ASSERT_EQ(m_stream->Clone(&clone), S_OK);
    char buffer[4] = {};
    ULONG done = 0;
    ASSERT_EQ(clone->Read(buffer, 3, &done), S_OK);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(m_stream->Position(), 0u);
    // The original stands at 6 and the clone at 3, so copying three bytes appends "def" to the
    // storage both share.
    ASSERT_EQ(m_stream->Seek(Offset(0), STREAM_SEEK_END, nullptr), S_OK);
    // Copying onto a clone of itself must not deadlock.
    ULARGE_INTEGER count, read, written;
    count.QuadPart = 3;
    ASSERT_EQ(clone->CopyTo(m_stream, count, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 3u);
    EXPECT_EQ(written.QuadPart, 3u);
    const std::vector<BYTE> bytes = m_stream->Contents();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcdefdef");
    // A copy stops at the end of the source.
    KorvanMemoryStream* target = KorvanMemoryStream::Create();
    count.QuadPart = 100;
    ASSERT_EQ(clone->CopyTo(target, count, &read, &written), S_OK);
    // The clone is at 6 of the 9 bytes now present, so 3 of the 100 requested can be copied.
    EXPECT_EQ(read.QuadPart, 3u);
    EXPECT_EQ(target->Contents().size(), 3u);
    EXPECT_EQ(target->Release(), 0u);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(clone->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    unknown->Release();
    // A non-null start shows that a failed query clears the output pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(clone->QueryInterface(IID_IPersistStream, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(clone->Release(), 0u);

    IStream* fresh = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &fresh), S_OK);
    EXPECT_EQ(fresh->Release(), 0u);
}

} // namespace
