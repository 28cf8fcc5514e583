// CKorvanEncoder: the registered "Korvan Encoder" filter. A transform filter that owns exactly one
// codec (CH264Encoder) and hands every transform hook to it; it adds the two configuration
// interfaces, names its settings page by CLSID and answers the persistent stream without storing
// any settings.
//
// Locks: the connection hooks, the streaming start and stop, the buffer decision and every
// configuration method take the filter lock. Transform, end of stream and the flush's drop of
// held pictures run under the receive lock only (the input pin holds it), and the two type
// checks take no lock: the input pin also calls them on the streaming thread for a type that
// arrives with a sample, and a Stop holds the filter lock while it waits for the receive lock.
#pragma once

#include "encoder/base_video_codec.h"
#include "encoder/encoder_interfaces.h"
#include "platform/dshow/dshow.h"
#include "platform/dshow/property_page_interfaces.h"

class CKorvanEncoder : public CTransformFilter,
                       public IKorvanCodecConfig,
                       public IKorvanAVCEncoderConfig,
                       public ISpecifyPropertyPages,
                       public CPersistStream {
public:
    // The factory-template table's create function: a new filter, or NULL with *result
    // E_OUTOFMEMORY. The codec's creation result arrives in *result.
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN outer, HRESULT* result);

    CKorvanEncoder(LPUNKNOWN outer, HRESULT* result);
    ~CKorvanEncoder() override;

    DECLARE_IUNKNOWN
    // IKorvanCodecConfig, IKorvanAVCEncoderConfig, ISpecifyPropertyPages and IPersistStream,
    // then the base filter's interfaces. E_POINTER for NULL out.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // index equal to the current one: S_FALSE; other than 0: E_FAIL; a codec that cannot be made:
    // E_POINTER, the old one kept; else the new codec replaces the old, S_OK.
    HRESULT CreateCodec(ULONG index);
    CBaseVideoCodec* Codec() const { return m_pCodec; }

    // Transform hooks: E_POINTER for a NULL argument, E_FAIL without a codec, else the codec's.
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
    HRESULT CheckInputType(const CMediaType* mt) override;
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* mt) override;
    // The codec's, under the filter lock (an output disconnected closes the engine).
    HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pin) override;
    HRESULT BreakConnect(PIN_DIRECTION direction) override;
    // The base's road, except that a sample the codec cannot encode ends the stream: the graph
    // gets EC_ERRORABORT with the codec's error, downstream gets end of stream, and later samples
    // are refused (S_FALSE) until streaming starts again.
    HRESULT Receive(IMediaSample* sample) override;
    // Delivers every picture the codec still holds, timed on from its clock, then end of stream
    // (once: not after a stream error).
    HRESULT EndOfStream() override;
    // Drops the pictures the codec holds and clears the stream's error state (as the input pin
    // clears its own), then the flush goes downstream.
    HRESULT EndFlush() override;

    // IKorvanCodecConfig and IKorvanAVCEncoderConfig (encoder_interfaces.h).
    STDMETHODIMP SetSettingsXml(LPCWSTR xml) override;
    STDMETHODIMP GetSettingsXml(BSTR* out, LPCWSTR className) override;
    STDMETHODIMP QueryState(DWORD* out, void* a, void* b, void* c, void* d) override;
    STDMETHODIMP ApplyProfile(void* profile, LONG type) override;
    STDMETHODIMP GetProfile(void* profile, LONG type) override;
    STDMETHODIMP Reserved(void* a, void* b, void* c, void* d, void* e) override;

    // One page, CLSID_KorvanEncoderPropertyPage (a class of another module).
    STDMETHODIMP GetPages(CAUUID* pages) override;
    // IPersist of the filter and of the persistent stream alike.
    STDMETHODIMP GetClassID(CLSID* clsid) override;
    // The stream keeps no settings: nothing is written or read.
    HRESULT WriteToStream(IStream*) override { return S_OK; }
    HRESULT ReadFromStream(IStream*) override { return S_OK; }
    int SizeMax() override { return 0x100000; }

    BOOL IsSettingsDirty() const { return mPS_fDirty; }
    CCritSec* FilterLock() { return &m_csFilter; }

private:
    bool IsStoppedState() const { return m_State == State_Stopped; }
    // EC_ERRORABORT and end of stream downstream, once per streaming run.
    void EndStreamWithError(HRESULT hr);

    CBaseVideoCodec* m_pCodec = nullptr;
    ULONG m_codecIndex = 255;
    // Streaming thread state, under the receive lock.
    HRESULT m_hrTransform = S_OK;
    bool m_bStreamFailed = false;
};
