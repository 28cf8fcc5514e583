/*
 * Holds one pooled buffer's description and lends it out by reference count. The single setters
 * and SetProperties write the same fields, and bits in m_dwFlags decide which of them count: a
 * time or media time is reported as set while its bit is on. The sample owns a private copy of its
 * media type, and the type-changed bit is kept in step with it. When the last reference goes,
 * Release clears the flags and the type and then hands the sample to its allocator, so that order
 * must hold.
 */
#include "platform/dshow/media_sample.h"

#include "platform/dshow/media_type.h"
#include "platform/dshow/mem_allocator.h"

#include <cstddef>
#include <cstring>

namespace {

// The flags a caller may set through SetProperties.
constexpr DWORD kSettableFlags =
    AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_PREROLL | AM_SAMPLE_DATADISCONTINUITY |
    AM_SAMPLE_TYPECHANGED | AM_SAMPLE_TIMEVALID | AM_SAMPLE_TIMEDISCONTINUITY |
    AM_SAMPLE_FLUSH_ON_PAUSE | AM_SAMPLE_STOPVALID | AM_SAMPLE_ENDOFSTREAM;

// The property block of cb bytes holds the whole of the field at offset/size.
constexpr bool Holds(DWORD cb, size_t offset, size_t size) {
    // A field counts when it lies entirely within the record. dwSampleFlags is the third DWORD, so
    // it needs 8 + 4 = 12 bytes; a record of 10 does not hold it.
    return cb >= offset + size;
}
#define HOLDS(cb, field)                                                                           \
    Holds(cb, offsetof(AM_SAMPLE2_PROPERTIES, field), sizeof(AM_SAMPLE2_PROPERTIES::field))

} // namespace

CMediaSample::CMediaSample(LPCTSTR, CBaseAllocator* pAllocator, HRESULT* phr, LPBYTE pBuffer,
                           LONG length)
    : m_pBuffer(pBuffer), m_cbBuffer(length), m_pAllocator(pAllocator) {
    if (length < 0 && phr)
        *phr = VFW_E_BUFFER_OVERFLOW;
    // The size is forced to 0 even when phr is null, so later range checks against m_cbBuffer
    // never work with a negative limit.
    if (length < 0)
        m_cbBuffer = 0;
}

CMediaSample::~CMediaSample() {
    DeleteMediaType(m_pMediaType);
}

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    // IMediaSample2 derives from IMediaSample and so from IUnknown, which lets one pointer answer
    // all three.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IMediaSample) ||
        IsEqualGUID(riid, IID_IMediaSample2)) {
        *ppv = static_cast<IMediaSample2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef() {
    // The count starts at 0, not 1: a sample resting in the pool has no references, and the first
    // AddRef marks it as handed out.
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CMediaSample::Release() {
    const LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) {
        // Reset has to come before ReleaseBuffer. Once returned, the sample may be handed to
        // another thread, and a late reset would wipe the new user's flags and type.
        Reset();
        // The allocator may free this sample: nothing touches it afterwards.
        m_pAllocator->ReleaseBuffer(this);
        return 0;
    }
    return static_cast<ULONG>(count);
}

// The stored times and data length are left in place; clearing the flags is what makes GetTime and
// GetMediaTime answer that nothing is set.
void CMediaSample::Reset() {
    DeleteMediaType(m_pMediaType);
    m_pMediaType = nullptr;
    m_dwFlags = 0;
    m_dwTypeSpecificFlags = 0;
    m_dwStreamId = AM_STREAM_MEDIA;
}

HRESULT CMediaSample::SetPointer(BYTE* ptr, LONG cBytes) {
    if (cBytes < 0)
        return VFW_E_BUFFER_OVERFLOW;
    m_pBuffer = ptr;
    m_cbBuffer = cBytes;
    // The whole buffer counts as data until SetActualDataLength says otherwise.
    m_lActual = cBytes;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** ppBuffer) {
    if (!ppBuffer)
        return E_POINTER;
    *ppBuffer = m_pBuffer;
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetSize() {
    return m_cbBuffer;
}

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
    if (!(m_dwFlags & AM_SAMPLE_TIMEVALID))
        return VFW_E_SAMPLE_TIME_NOT_SET;
    if (!pTimeStart || !pTimeEnd)
        return E_POINTER;
    *pTimeStart = m_Start;
    // With no stop time the end is given as one unit after the start: a start of 500 yields 500
    // and 501. The distinct success code lets CBaseInputPin::Receive tell this from a real stop
    // time.
    if (!(m_dwFlags & AM_SAMPLE_STOPVALID)) {
        *pTimeEnd = m_Start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *pTimeEnd = m_End;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
    // A null start clears both times, whatever pTimeEnd holds.
    if (!pTimeStart) {
        m_dwFlags &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
        return S_OK;
    }
    m_Start = *pTimeStart;
    m_dwFlags |= AM_SAMPLE_TIMEVALID;
    if (pTimeEnd) {
        m_End = *pTimeEnd;
        m_dwFlags |= AM_SAMPLE_STOPVALID;
    } else {
        // Drop the bit, or a stop time from an earlier call would be paired with the new start.
        m_dwFlags &= ~AM_SAMPLE_STOPVALID;
    }
    return S_OK;
}

STDMETHODIMP CMediaSample::IsSyncPoint() {
    return (m_dwFlags & AM_SAMPLE_SPLICEPOINT) ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetSyncPoint(BOOL bIsSyncPoint) {
    m_dwFlags =
        bIsSyncPoint ? (m_dwFlags | AM_SAMPLE_SPLICEPOINT) : (m_dwFlags & ~AM_SAMPLE_SPLICEPOINT);
    return S_OK;
}

STDMETHODIMP CMediaSample::IsPreroll() {
    return (m_dwFlags & AM_SAMPLE_PREROLL) ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetPreroll(BOOL bIsPreroll) {
    m_dwFlags = bIsPreroll ? (m_dwFlags | AM_SAMPLE_PREROLL) : (m_dwFlags & ~AM_SAMPLE_PREROLL);
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetActualDataLength() {
    return m_lActual;
}

STDMETHODIMP CMediaSample::SetActualDataLength(LONG lActual) {
    // The full buffer size is allowed: a 4096-byte buffer accepts 4096 and refuses 4097.
    if (lActual < 0 || lActual > m_cbBuffer)
        return VFW_E_BUFFER_OVERFLOW;
    m_lActual = lActual;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
    if (!ppMediaType)
        return E_POINTER;
    *ppMediaType = nullptr;
    // No attached type is reported as S_FALSE with a null pointer, a success code, so callers must
    // compare with S_OK. On S_OK the caller owns the copy and frees it with DeleteMediaType.
    if (!(m_dwFlags & AM_SAMPLE_TYPECHANGED) || !m_pMediaType)
        return S_FALSE;
    *ppMediaType = CreateMediaType(m_pMediaType);
    return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType) {
    AM_MEDIA_TYPE* copy = nullptr;
    // The copy is made before the old type is deleted, so running out of memory leaves the sample
    // unchanged and passing the sample's own type works. Null detaches the type.
    if (pMediaType) {
        copy = CreateMediaType(pMediaType);
        if (!copy)
            return E_OUTOFMEMORY;
    }
    DeleteMediaType(m_pMediaType);
    m_pMediaType = copy;
    m_dwFlags = copy ? (m_dwFlags | AM_SAMPLE_TYPECHANGED) : (m_dwFlags & ~AM_SAMPLE_TYPECHANGED);
    return S_OK;
}

STDMETHODIMP CMediaSample::IsDiscontinuity() {
    return (m_dwFlags & AM_SAMPLE_DATADISCONTINUITY) ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL bDiscontinuity) {
    m_dwFlags = bDiscontinuity ? (m_dwFlags | AM_SAMPLE_DATADISCONTINUITY)
                               : (m_dwFlags & ~AM_SAMPLE_DATADISCONTINUITY);
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
    if (!(m_dwFlags & kMediaTimeValid))
        return VFW_E_MEDIA_TIME_NOT_SET;
    if (!pTimeStart || !pTimeEnd)
        return E_POINTER;
    *pTimeStart = m_MediaStart;
    *pTimeEnd = m_MediaEnd;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
    if (!pTimeStart) {
        m_dwFlags &= ~kMediaTimeValid;
        return S_OK;
    }
    // Unlike SetTime, a start without an end is refused, since one flag covers both media times.
    if (!pTimeEnd)
        return E_POINTER;
    m_MediaStart = *pTimeStart;
    m_MediaEnd = *pTimeEnd;
    m_dwFlags |= kMediaTimeValid;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetProperties(DWORD cbProperties, BYTE* pbProperties) {
    if (cbProperties == 0)
        return S_OK;
    if (!pbProperties)
        return E_POINTER;
    AM_SAMPLE2_PROPERTIES props{};
    // A shorter buffer receives the leading part of the record, and cbData tells the caller how
    // many bytes are filled.
    props.cbData = cbProperties < sizeof(props) ? cbProperties : sizeof(props);
    props.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
    // The private media time bit is hidden from callers. SetProperties would refuse it, so leaving
    // it in would stop a caller from writing back what it read.
    props.dwSampleFlags = m_dwFlags & ~kMediaTimeValid;
    props.lActual = m_lActual;
    props.tStart = m_Start;
    props.tStop = m_End;
    props.dwStreamId = m_dwStreamId;
    // This pointer is lent, not copied: it stays the sample's property, and the caller must
    // neither free it nor use it after the type is replaced or the sample released.
    props.pMediaType = (m_dwFlags & AM_SAMPLE_TYPECHANGED) ? m_pMediaType : nullptr;
    props.pbBuffer = m_pBuffer;
    props.cbBuffer = m_cbBuffer;
    std::memcpy(pbProperties, &props, props.cbData);
    return S_OK;
}

STDMETHODIMP CMediaSample::SetProperties(DWORD cbProperties, const BYTE* pbProperties) {
    if (cbProperties == 0)
        return S_OK;
    if (!pbProperties)
        return E_POINTER;
    // At least cbData must be present, because it limits which fields are looked at.
    if (cbProperties < sizeof(DWORD))
        return E_INVALIDARG;
    // Read no more than the caller gave and than the record says it holds.
    AM_SAMPLE2_PROPERTIES props{};
    std::memcpy(&props, pbProperties, cbProperties < sizeof(props) ? cbProperties : sizeof(props));
    if (cbProperties > sizeof(props) || props.cbData > sizeof(props))
        return E_INVALIDARG;
    // The smaller of the two sizes governs. With cbData 12 in a 40-byte buffer, the flags are
    // applied and the length and times stay as they were.
    DWORD cb = props.cbData < cbProperties ? props.cbData : cbProperties;

    // Validate everything before changing anything.
    if (HOLDS(cb, dwSampleFlags)) {
        if (props.dwSampleFlags & ~kSettableFlags)
            return E_INVALIDARG;
        // Turning the time on for a sample that has none needs a record reaching through tStop;
        // otherwise the flag would vouch for times nobody gave. A sample already timed may keep
        // its stored ones.
        if ((props.dwSampleFlags & AM_SAMPLE_TIMEVALID) && !(m_dwFlags & AM_SAMPLE_TIMEVALID) &&
            !HOLDS(cb, tStop))
            return E_INVALIDARG;
    }
    // The buffer itself cannot be changed through the properties.
    if (HOLDS(cb, pbBuffer) && props.pbBuffer && props.pbBuffer != m_pBuffer)
        return E_INVALIDARG;
    // A size of zero, like a null pbBuffer, means not given; the current value is also accepted,
    // so a record from GetProperties can be written back.
    if (HOLDS(cb, cbBuffer) && props.cbBuffer != 0 && props.cbBuffer != m_cbBuffer)
        return E_INVALIDARG;
    if (HOLDS(cb, lActual) && (props.lActual < 0 || props.lActual > m_cbBuffer))
        return E_INVALIDARG;
    AM_MEDIA_TYPE* newType = nullptr;
    const bool typeGiven = HOLDS(cb, pMediaType) && HOLDS(cb, dwSampleFlags) &&
                           (props.dwSampleFlags & AM_SAMPLE_TYPECHANGED);
    if (typeGiven) {
        if (!props.pMediaType)
            return E_POINTER;
        // The last step that can fail, placed ahead of the first assignment. It also copies before
        // the old type is deleted, as props.pMediaType may be the sample's own pointer from
        // GetProperties.
        newType = CreateMediaType(props.pMediaType);
        if (!newType)
            return E_OUTOFMEMORY;
    }

    if (HOLDS(cb, dwTypeSpecificFlags))
        m_dwTypeSpecificFlags = props.dwTypeSpecificFlags;
    // The public bits are replaced as a set, so one missing from the record is cleared. The media
    // time bit is carried over because callers cannot pass it.
    if (HOLDS(cb, dwSampleFlags))
        m_dwFlags = props.dwSampleFlags | (m_dwFlags & kMediaTimeValid);
    if (HOLDS(cb, lActual))
        m_lActual = props.lActual;
    if (HOLDS(cb, tStart))
        m_Start = props.tStart;
    if (HOLDS(cb, tStop))
        m_End = props.tStop;
    if (HOLDS(cb, dwStreamId))
        m_dwStreamId = props.dwStreamId;
    if (typeGiven) {
        DeleteMediaType(m_pMediaType);
        m_pMediaType = newType;
    }
    // The flag follows the type the sample really carries, so a type attached
    // earlier (a downstream format request) survives flags that lack the bit.
    m_dwFlags =
        m_pMediaType ? (m_dwFlags | AM_SAMPLE_TYPECHANGED) : (m_dwFlags & ~AM_SAMPLE_TYPECHANGED);
    return S_OK;
}
