/*
 * Implements IStream over a byte vector in memory, with short transfers and failures that can be
 * scripted. Clones share the bytes, while each stream has its own position, call counters,
 * transfer cap and failure script. The stream's m_lock guards those private fields and the lock
 * inside Bytes guards the data; code that holds both takes m_lock first, and new code must keep
 * that order to avoid deadlock. Read and Write count the call, apply a scripted failure, cap the
 * length and only then touch the bytes.
 */
#include "platform/win32/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A memory stream stays far below this; larger sizes are refused rather than attempted.
constexpr ULONGLONG kMaxStreamSize = 1ull << 40;

} // namespace

KorvanMemoryStream* KorvanMemoryStream::Create() {
    // A new buffer of its own, where Clone hands on the existing one.
    auto bytes = std::make_shared<Bytes>();
    return new (std::nothrow) KorvanMemoryStream(std::move(bytes));
}

KorvanMemoryStream::KorvanMemoryStream(std::shared_ptr<Bytes> bytes) : m_bytes(std::move(bytes)) {}

void KorvanMemoryStream::SetContents(const void* data, size_t size) {
    std::lock_guard<std::mutex> hold(m_lock);
    std::lock_guard<std::mutex> holdBytes(m_bytes->lock);
    const auto* begin = static_cast<const BYTE*>(data);
    // NULL data empties the stream whatever size says.
    m_bytes->data.assign(begin, begin + (data ? size : 0));
    // Only this stream is rewound; a clone keeps its position, which may now lie past the end.
    m_position = 0;
}

std::vector<BYTE> KorvanMemoryStream::Contents() const {
    std::lock_guard<std::mutex> holdBytes(m_bytes->lock);
    // The copy is made while the lock is held, so later writes do not show in it.
    return m_bytes->data;
}

ULONGLONG KorvanMemoryStream::Position() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_position;
}

void KorvanMemoryStream::SetMaxTransfer(ULONG maxBytes) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Zero means no cap. With 3, a Read or Write of 10 bytes moves 3 and still answers S_OK.
    m_maxTransfer = maxBytes;
}

void KorvanMemoryStream::FailReadAt(unsigned call, HRESULT hr, bool sticky) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Storing the current count makes call relative to this moment: after 5 reads, a call of 2
    // fails the 7th. A call of 0 switches the failure off.
    m_readFailure = Failure{call, hr, sticky, m_readCalls};
}

void KorvanMemoryStream::FailWriteAt(unsigned call, HRESULT hr, bool sticky) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_writeFailure = Failure{call, hr, sticky, m_writeCalls};
}

unsigned KorvanMemoryStream::ReadCalls() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_readCalls;
}

unsigned KorvanMemoryStream::WriteCalls() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_writeCalls;
}

bool KorvanMemoryStream::Scripted(const Failure& failure, unsigned calls, HRESULT* hr) const {
    if (failure.at == 0)
        return false;
    // With base 5 and at 2, the 7th call gives nth 2 and fails; the 8th gives 3 and fails only
    // when sticky.
    const unsigned nth = calls - failure.base;
    if (nth == failure.at || (failure.sticky && nth > failure.at)) {
        *hr = failure.hr;
        return true;
    }
    return false;
}

STDMETHODIMP KorvanMemoryStream::QueryInterface(REFIID riid, void** ppv) {
    return Answer(riid, ppv, IID_ISequentialStream, IID_IStream);
}

STDMETHODIMP KorvanMemoryStream::Read(void* pv, ULONG cb, ULONG* read) {
    if (read)
        *read = 0;
    // A NULL buffer is accepted for zero bytes. A refusal here comes before the counter, so it
    // does not use up a scripted call.
    if (!pv && cb > 0)
        return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_readCalls;
    HRESULT scripted = S_OK;
    if (Scripted(m_readFailure, m_readCalls, &scripted))
        return scripted;
    std::lock_guard<std::mutex> holdBytes(m_bytes->lock);
    const ULONGLONG size = m_bytes->data.size();
    // The position may lie past the end after a Seek or a shrinking SetSize; comparing first keeps
    // the unsigned subtraction from wrapping. With size 10 and cb 5, position 8 gives 2 bytes and
    // position 12 gives none.
    ULONGLONG count = m_position < size ? std::min<ULONGLONG>(cb, size - m_position) : 0;
    if (m_maxTransfer > 0)
        count = std::min<ULONGLONG>(count, m_maxTransfer);
    if (count > 0)
        std::memcpy(pv, m_bytes->data.data() + m_position, static_cast<size_t>(count));
    m_position += count;
    if (read)
        *read = static_cast<ULONG>(count);
    // The end of the data and a short read are S_OK too, so callers must look at the count.
    return S_OK;
}

STDMETHODIMP KorvanMemoryStream::Write(const void* pv, ULONG cb, ULONG* written) {
    if (written)
        *written = 0;
    if (!pv && cb > 0)
        return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_writeCalls;
    HRESULT scripted = S_OK;
    if (Scripted(m_writeFailure, m_writeCalls, &scripted))
        return scripted;
    ULONGLONG count = cb;
    if (m_maxTransfer > 0)
        count = std::min<ULONGLONG>(count, m_maxTransfer);
    // Leaving here means a zero-length write past the end does not grow the stream.
    if (count == 0)
        return S_OK;
    // Subtracting from the limit avoids overflow in position + count. A write that would cross the
    // limit is refused whole, not trimmed.
    if (m_position > kMaxStreamSize || count > kMaxStreamSize - m_position)
        return STG_E_MEDIUMFULL;
    std::lock_guard<std::mutex> holdBytes(m_bytes->lock);
    const ULONGLONG end = m_position + count;
    try {
        // Growing fills any gap with zeros: size 4, position 6 and 2 bytes written leave bytes 4
        // and 5 zero and the size 8.
        if (end > m_bytes->data.size())
            m_bytes->data.resize(static_cast<size_t>(end));
    } catch (const std::bad_alloc&) {
        // Neither the position nor the old contents have changed at this point.
        return STG_E_MEDIUMFULL;
    }
    std::memcpy(m_bytes->data.data() + m_position, pv, static_cast<size_t>(count));
    m_position = end;
    if (written)
        *written = static_cast<ULONG>(count);
    return S_OK;
}

STDMETHODIMP KorvanMemoryStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
    std::lock_guard<std::mutex> hold(m_lock);
    LONGLONG base = 0;
    switch (origin) {
    case STREAM_SEEK_SET:
        break;
    case STREAM_SEEK_CUR:
        base = static_cast<LONGLONG>(m_position);
        break;
    case STREAM_SEEK_END: {
        std::lock_guard<std::mutex> holdBytes(m_bytes->lock);
        base = static_cast<LONGLONG>(m_bytes->data.size());
        break;
    }
    default:
        return STG_E_INVALIDFUNCTION;
    }
    // Both terms are far from the 64-bit limits unless move is extreme; check before adding.
    const LONGLONG delta = move.QuadPart;
    // The base is not negative, so adding a negative delta cannot overflow: base 10 and delta -11
    // give -1, which is refused. A positive delta is bounded before it is added.
    if ((delta < 0 && base + delta < 0) ||
        (delta > 0 && static_cast<ULONGLONG>(delta) > kMaxStreamSize))
        return STG_E_INVALIDFUNCTION;
    const LONGLONG target = base + delta;
    // A target past the current end is allowed; the data grows only when something is written
    // there. A refused seek leaves the position as it was.
    if (static_cast<ULONGLONG>(target) > kMaxStreamSize)
        return STG_E_INVALIDFUNCTION;
    m_position = static_cast<ULONGLONG>(target);
    if (position)
        position->QuadPart = m_position;
    return S_OK;
}

STDMETHODIMP KorvanMemoryStream::SetSize(ULARGE_INTEGER size) {
    if (size.QuadPart > kMaxStreamSize)
        return STG_E_MEDIUMFULL;
    // Changes the size for all clones, filling new bytes with zeros, and moves no position.
    std::lock_guard<std::mutex> holdBytes(m_bytes->lock);
    try {
        m_bytes->data.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        return STG_E_MEDIUMFULL;
    }
    return S_OK;
}

STDMETHODIMP KorvanMemoryStream::CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* read,
                                        ULARGE_INTEGER* written) {
    if (read)
        read->QuadPart = 0;
    if (written)
        written->QuadPart = 0;
    if (!target)
        return STG_E_INVALIDPOINTER;
    // Chunked, with no lock held across the target's Write: the target may be this stream's clone.
    BYTE chunk[4096];
    ULONGLONG remaining = cb.QuadPart;
    while (remaining > 0) {
        ULONG got = 0;
        HRESULT hr =
            Read(chunk, static_cast<ULONG>(std::min<ULONGLONG>(remaining, sizeof chunk)), &got);
        if (FAILED(hr))
            return hr;
        // Running out of source data is a normal end: S_OK, with *read below cb.
        if (got == 0)
            break;
        if (read)
            read->QuadPart += got;
        ULONG put = 0;
        hr = target->Write(chunk, got, &put);
        // Added before the result is checked, so a partial write by a failing target is still
        // reported.
        if (written)
            written->QuadPart += put;
        if (FAILED(hr))
            return hr;
        // A short write ends the copy instead of being retried. The source has already advanced by
        // got: with 4096 read and 100 accepted, *read grows by 4096 and *written by 100. A target
        // with a transfer cap below the chunk ends up here.
        if (put < got)
            return STG_E_MEDIUMFULL;
        remaining -= got;
    }
    return S_OK;
}

STDMETHODIMP KorvanMemoryStream::Commit(DWORD) {
    // Write changes the shared bytes at once, so nothing waits to be flushed.
    return S_OK;
}

STDMETHODIMP KorvanMemoryStream::Revert() {
    return S_OK;
}

STDMETHODIMP KorvanMemoryStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return STG_E_INVALIDFUNCTION;
}

STDMETHODIMP KorvanMemoryStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return STG_E_INVALIDFUNCTION;
}

STDMETHODIMP KorvanMemoryStream::Stat(STATSTG* stat, DWORD) {
    if (!stat)
        return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    {
        std::lock_guard<std::mutex> holdBytes(m_bytes->lock);
        stat->cbSize.QuadPart = m_bytes->data.size();
    }
    stat->grfMode = STGM_READWRITE;
    return S_OK;
}

STDMETHODIMP KorvanMemoryStream::Clone(IStream** clone) {
    if (!clone)
        return STG_E_INVALIDPOINTER;
    // Only the bytes and the position carry over; the cap, counters and failure scripts do not.
    auto* copy = new (std::nothrow) KorvanMemoryStream(m_bytes);
    if (!copy) {
        *clone = nullptr;
        return E_OUTOFMEMORY;
    }
    // Position() takes this stream's lock. The copy needs none, as no other thread can reach it
    // yet.
    copy->m_position = Position();
    *clone = copy;
    return S_OK;
}

HRESULT CreateStreamOnHGlobal(HGLOBAL global, BOOL, LPSTREAM* stream) {
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    // An existing memory block cannot be wrapped; only NULL, meaning a new empty stream, is
    // accepted.
    if (global)
        return E_INVALIDARG;
    KorvanMemoryStream* created = KorvanMemoryStream::Create();
    if (!created)
        return E_OUTOFMEMORY;
    *stream = created;
    return S_OK;
}
