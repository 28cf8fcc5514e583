// The memory stream behind CreateStreamOnHGlobal, with a script for tests: short transfers
// and failures on a chosen call, so stream-reading code can be driven through its error paths.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/com_object.h"
#include "platform/win32/stream.h"

class KorvanMemoryStream final : public KorvanComObject<IStream> {
public:
    // A new, empty stream with one reference.
    static KorvanMemoryStream* Create();

    // Replaces the bytes and moves the seek pointer to the start.
    void SetContents(const void* data, size_t size);
    // A copy of the bytes (shared with clones).
    std::vector<BYTE> Contents() const;
    ULONGLONG Position() const;

    // Every Read and Write moves at most maxBytes (0: no limit) and still answers S_OK.
    void SetMaxTransfer(ULONG maxBytes);
    // The call-th Read (Write) from now on, counting from 1, answers hr and moves nothing; with
    // sticky every later call fails the same way. call 0 clears the script.
    void FailReadAt(unsigned call, HRESULT hr, bool sticky = false);
    void FailWriteAt(unsigned call, HRESULT hr, bool sticky = false);
    // Calls made since creation (the scripts count from when they were set).
    unsigned ReadCalls() const;
    unsigned WriteCalls() const;

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* read) override;
    STDMETHOD(Write)(const void* pv, ULONG cb, ULONG* written) override;
    STDMETHOD(Seek)(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    STDMETHOD(SetSize)(ULARGE_INTEGER size) override;
    STDMETHOD(CopyTo)
    (IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override;
    STDMETHOD(Commit)(DWORD flags) override;
    STDMETHOD(Revert)() override;
    STDMETHOD(LockRegion)(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) override;
    STDMETHOD(UnlockRegion)(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) override;
    STDMETHOD(Stat)(STATSTG* stat, DWORD flags) override;
    STDMETHOD(Clone)(IStream** clone) override;

private:
    struct Bytes {
        std::mutex lock;
        std::vector<BYTE> data;
    };
    struct Failure {
        unsigned at = 0; // the failing call number, 0: none
        HRESULT hr = S_OK;
        bool sticky = false;
        unsigned base = 0; // calls made when the script was set
    };

    explicit KorvanMemoryStream(std::shared_ptr<Bytes> bytes);
    ~KorvanMemoryStream() override = default;
    bool Scripted(const Failure& failure, unsigned calls, HRESULT* hr) const;

    std::shared_ptr<Bytes> m_bytes;
    mutable std::mutex m_lock; // guards the fields below
    ULONGLONG m_position = 0;
    ULONG m_maxTransfer = 0;
    unsigned m_readCalls = 0;
    unsigned m_writeCalls = 0;
    Failure m_readFailure;
    Failure m_writeFailure;
};
