/*
 * Exercises one media sample through its IMediaSample and IMediaSample2 interfaces: times, flags,
 * data length, attached media type and the properties record. The fixture sets up an allocator
 * with a single 256-byte buffer, commits it and takes the sample, then asks it for the second
 * interface, so both pointers reach the same state. The tests lean on that size: 256 is the
 * largest length accepted and 257 the first one refused. The sample returns to the pool only when
 * both pointers are released, and that must happen before the allocator is decommitted.
 */
#include "platform/dshow/dshow.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

class MediaSampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With no outer object the allocator counts for itself; the reference taken through
        // NonDelegatingAddRef is paired with NonDelegatingRelease in TearDown.
        m_alloc = new CMemAllocator(u"test", nullptr, nullptr);
        m_alloc->NonDelegatingAddRef();
        // One buffer of 256 bytes, alignment 1, no prefix.
        ALLOCATOR_PROPERTIES request{1, 256, 1, 0}, actual{};
        ASSERT_EQ(m_alloc->SetProperties(&request, &actual), S_OK);
        // Commit has to come between the two calls around it: the properties are fixed before
        // memory is allocated, and a decommitted allocator hands out no buffers.
        ASSERT_EQ(m_alloc->Commit(), S_OK);
        ASSERT_EQ(m_alloc->GetBuffer(&m_sample, nullptr, nullptr, 0), S_OK);
        ASSERT_EQ(m_sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&m_sample2)),
                  S_OK);
    }
    void TearDown() override {
        // A failed assertion in SetUp still leads to TearDown, so either pointer may be null here.
        if (m_sample2)
            m_sample2->Release();
        if (m_sample)
            m_sample->Release();
        m_alloc->Decommit();
        m_alloc->NonDelegatingRelease();
    }
    // Gives the sample back and takes it again (the pool has one buffer).
    void Recycle() {
        // Both references have to go, or the only buffer stays out of the pool and the GetBuffer
        // below, called without a no-wait flag, would block instead of failing.
        m_sample2->Release();
        m_sample->Release();
        m_sample2 = nullptr;
        ASSERT_EQ(m_alloc->GetBuffer(&m_sample, nullptr, nullptr, 0), S_OK);
        ASSERT_EQ(m_sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&m_sample2)),
                  S_OK);
    }
    CMemAllocator* m_alloc = nullptr;
    IMediaSample* m_sample = nullptr;
    IMediaSample2* m_sample2 = nullptr;
};

TEST_F(MediaSampleTest, TimesStartOnlyAndCleared) {
    REFERENCE_TIME start = 0, stop = 0;
    EXPECT_EQ(m_sample->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);
    REFERENCE_TIME s = 100, e = 200;
    m_sample->SetTime(&s, &e);
    EXPECT_EQ(m_sample->GetTime(&start, &stop), S_OK);
    EXPECT_EQ(start, 100);
    EXPECT_EQ(stop, 200);
    m_sample->SetTime(&s, nullptr);
    EXPECT_EQ(m_sample->GetTime(&start, &stop), VFW_S_NO_STOP_TIME);
    // Without a stop time the sample reports start plus one, 100 + 1 = 101, and says so with a
    // success code of its own.
    EXPECT_EQ(stop, 101);
    m_sample->SetTime(nullptr, nullptr);
    EXPECT_EQ(m_sample->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);
    // Media times are kept apart from stream times: the SetTime calls above have left them unset.
    LONGLONG ms = 0, me = 0;
    EXPECT_EQ(m_sample->GetMediaTime(&ms, &me), VFW_E_MEDIA_TIME_NOT_SET);
    LONGLONG a = 1, b = 2;
    m_sample->SetMediaTime(&a, &b);
    EXPECT_EQ(m_sample->GetMediaTime(&ms, &me), S_OK);
    EXPECT_EQ(me, 2);
}

TEST_F(MediaSampleTest, FlagsAndLengthBounds) {
    // Pairs each getter with its setter, so that one off, on, off sequence serves the three flags.
    struct Flag {
        HRESULT (IMediaSample::*get)();
        HRESULT (IMediaSample::*set)(BOOL);
    } flags[] = {{&IMediaSample::IsSyncPoint, &IMediaSample::SetSyncPoint},
                 {&IMediaSample::IsPreroll, &IMediaSample::SetPreroll},
                 {&IMediaSample::IsDiscontinuity, &IMediaSample::SetDiscontinuity}};
    for (const Flag& f : flags) {
        // The getters answer with S_OK or S_FALSE, not a BOOL. Both are success codes, so the
        // exact value has to be compared.
        EXPECT_EQ((m_sample->*f.get)(), S_FALSE);
        (m_sample->*f.set)(TRUE);
        EXPECT_EQ((m_sample->*f.get)(), S_OK);
        (m_sample->*f.set)(FALSE);
        EXPECT_EQ((m_sample->*f.get)(), S_FALSE);
    }
    EXPECT_EQ(m_sample->SetActualDataLength(256), S_OK);
    EXPECT_EQ(m_sample->SetActualDataLength(257), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(m_sample->SetActualDataLength(-1), VFW_E_BUFFER_OVERFLOW);
    // The two refused lengths leave the last accepted one, 256, in place.
    EXPECT_EQ(m_sample->GetActualDataLength(), 256);
}

TEST_F(MediaSampleTest, AttachedTypeIsCopiedOutAndDroppedOnReturnToThePool) {
    // Starts as a non-null junk value, so the check below proves that GetMediaType writes null
    // when no type is attached.
    AM_MEDIA_TYPE* out = reinterpret_cast<AM_MEDIA_TYPE*>(1);
    EXPECT_EQ(m_sample->GetMediaType(&out), S_FALSE);
    EXPECT_EQ(out, nullptr);
    CMediaType type(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB32);
    m_sample->SetMediaType(&type);
    m_sample->SetSyncPoint(TRUE);
    ASSERT_EQ(m_sample->GetMediaType(&out), S_OK);
    EXPECT_TRUE(CMediaType(*out) == type);
    // The type handed out is a copy that belongs to the caller. The comparison above made a
    // temporary copy of its own and does not free this one.
    DeleteMediaType(out);
    // With one buffer in the pool the same sample comes back, so a type or flag surviving from its
    // earlier use would show below.
    Recycle();
    EXPECT_EQ(m_sample->GetMediaType(&out), S_FALSE);
    EXPECT_EQ(m_sample->IsSyncPoint(), S_FALSE);
}

TEST_F(MediaSampleTest, PropertiesReadBackAndKeepAnAttachedType) {
    CMediaType type(&MEDIATYPE_Video);
    m_sample->SetMediaType(&type);
    AM_SAMPLE2_PROPERTIES props{};
    ASSERT_EQ(m_sample2->GetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props)), S_OK);
    EXPECT_EQ(props.cbData, sizeof(props));
    EXPECT_TRUE(props.dwSampleFlags & AM_SAMPLE_TYPECHANGED);
    EXPECT_EQ(props.cbBuffer, 256);

    // Flags without the type bit do not drop the type downstream attached.
    AM_SAMPLE2_PROPERTIES set{};
    // The record ends right after tStop, so the stream id, the type pointer and the buffer fields
    // are not part of what is being set.
    set.cbData = offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId);
    set.dwSampleFlags = AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;
    set.lActual = 10;
    set.tStart = 5;
    set.tStop = 6;
    ASSERT_EQ(m_sample2->SetProperties(set.cbData, reinterpret_cast<BYTE*>(&set)), S_OK);
    AM_MEDIA_TYPE* out = nullptr;
    EXPECT_EQ(m_sample->GetMediaType(&out), S_OK);
    DeleteMediaType(out);
    // The splice point flag of the record is what IsSyncPoint reports.
    EXPECT_EQ(m_sample->IsSyncPoint(), S_OK);
    EXPECT_EQ(m_sample->GetActualDataLength(), 10);
}

TEST_F(MediaSampleTest, MalformedPropertiesAreRefusedWithoutChange) {
    // For each case, make spoils a zeroed record, cb is the size passed alongside it, and hr is
    // the refusal expected.
    struct Case {
        const char* what;
        void (*make)(AM_SAMPLE2_PROPERTIES&);
        DWORD cb;
        HRESULT hr;
    } cases[] = {
        {"record larger than the structure",
         [](AM_SAMPLE2_PROPERTIES& p) { p.cbData = sizeof(p) + 4; }, sizeof(AM_SAMPLE2_PROPERTIES),
         E_INVALIDARG},
        {"unknown flag",
         [](AM_SAMPLE2_PROPERTIES& p) {
             p.cbData = sizeof(p);
             p.dwSampleFlags = 0x80000000u;
         },
         sizeof(AM_SAMPLE2_PROPERTIES), E_INVALIDARG},
        {"another buffer",
         [](AM_SAMPLE2_PROPERTIES& p) {
             p.cbData = sizeof(p);
             // The address of the record stands for any buffer that is not the sample's own; a
             // sample cannot be moved to other memory this way.
             p.pbBuffer = reinterpret_cast<BYTE*>(&p);
         },
         sizeof(AM_SAMPLE2_PROPERTIES), E_INVALIDARG},
        {"length past the buffer",
         [](AM_SAMPLE2_PROPERTIES& p) {
             p.cbData = sizeof(p);
             // One byte past the buffer. Here the answer is E_INVALIDARG, while
             // SetActualDataLength(257) gives VFW_E_BUFFER_OVERFLOW.
             p.lActual = 257;
         },
         sizeof(AM_SAMPLE2_PROPERTIES), E_INVALIDARG},
        {"type flag without a type",
         [](AM_SAMPLE2_PROPERTIES& p) {
             p.cbData = sizeof(p);
             // The flag promises a type while pMediaType is still null, hence E_POINTER.
             p.dwSampleFlags = AM_SAMPLE_TYPECHANGED;
         },
         sizeof(AM_SAMPLE2_PROPERTIES), E_POINTER},
    };
    for (const Case& c : cases) {
        AM_SAMPLE2_PROPERTIES props{};
        c.make(props);
        EXPECT_EQ(m_sample2->SetProperties(c.cb, reinterpret_cast<BYTE*>(&props)), c.hr) << c.what;
        // A fresh sample reports its full buffer size as its length. Most records here carry
        // lActual 0, so a record applied in part before the refusal would show up as 0.
        EXPECT_EQ(m_sample->GetActualDataLength(), 256) << c.what;
    }
}

} // namespace
