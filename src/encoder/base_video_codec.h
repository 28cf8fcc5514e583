// CBaseVideoCodec: the encoder filter's codec interface. The filter does no media work itself:
// every transform hook and every configuration method goes to one codec through this interface.
//
// Threads and locks: the filter calls the type hooks, DecideBufferSize, the configuration and the
// streaming start and stop with its filter lock held; Transform, DrainPicture and
// DiscardDelayed run on the streaming thread under its receive lock only. CheckInputType and
// CheckTransform are called on either, with whichever lock the caller holds, so they read
// nothing but their arguments and state that changes only while the filter is stopped.
#pragma once

#include "platform/dshow/dshow.h"

class CBaseVideoCodec {
public:
    virtual ~CBaseVideoCodec() = default;

    // S_OK when the codec takes input of this type.
    virtual HRESULT CheckInputType(const CMediaType* mt) = 0;
    // S_OK when the output type may follow the input type.
    virtual HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) = 0;
    // Sizes the output allocator.
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
    // The offered output type at position; VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int position, CMediaType* mt) = 0;
    // A pin's connection type was set.
    virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* mt) = 0;
    // One input sample into one output sample: S_OK delivers out, S_FALSE delivers nothing.
    virtual HRESULT Transform(IMediaSample* in, IMediaSample* out) = 0;
    virtual HRESULT StartStreaming() = 0;
    virtual HRESULT StopStreaming() = 0;

    virtual HRESULT SetSettingsXml(LPCWSTR) { return E_NOTIMPL; }
    virtual HRESULT GetSettingsXml(BSTR*, LPCWSTR) { return E_NOTIMPL; }
    virtual HRESULT QueryState(DWORD*, void*, void*, void*, void*) { return E_NOTIMPL; }
    virtual HRESULT ApplyProfile(void*, LONG) { return E_NOTIMPL; }
    virtual HRESULT GetProfile(void*, LONG) { return E_NOTIMPL; }
    virtual HRESULT Reserved(void*, void*, void*, void*, void*) { return E_NOTIMPL; }

    // End of stream: the next picture the codec still holds, written into out. S_OK delivers
    // out; S_FALSE means nothing more is to be delivered (out untouched).
    virtual HRESULT DrainPicture(IMediaSample*) { return S_FALSE; }
    // A flush: whatever the codec holds is dropped.
    virtual HRESULT DiscardDelayed() { return S_OK; }
    // A pin's connection is made (the peer accepted it), or broken (also when a connection
    // attempt is undone).
    virtual HRESULT CompleteConnect(PIN_DIRECTION) { return S_OK; }
    virtual HRESULT BreakConnect(PIN_DIRECTION) { return S_OK; }
};
