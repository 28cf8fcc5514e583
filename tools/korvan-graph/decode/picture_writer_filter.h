// CPictureWriterFilter: a renderer with one input pin "In" that takes uncompressed video of one
// format (YV12, YUY2, RGB32 or RGB24, with a VIDEOINFOHEADER or VIDEOINFOHEADER2) and hands
// every picture to an IPictureSink on the streaming thread. At the end of the stream it
// finishes the sink and, once running, posts EC_COMPLETE; a picture that cannot be written posts
// EC_ERRORABORT and refuses further samples.
//
// Reference counted: create with new, AddRef, Release.
#pragma once

#include <atomic>
#include <mutex>

#include "decode/picture_layout.h"
#include "decode/picture_sink.h"
#include "graph/completing_renderer.h"

namespace korvan::host {

// {DC455927-28D9-42CC-AA21-F51463574BE3}
DEFINE_GUID(CLSID_KorvanPictureWriter, 0xdc455927, 0x28d9, 0x42cc, 0xaa, 0x21, 0xf5, 0x14, 0x63,
            0x57, 0x4b, 0xe3);

class CPictureWriterPin;

class CPictureWriterFilter : public CCompletingRenderer {
public:
    // sink must outlive the filter's streaming.
    CPictureWriterFilter(PictureFormat format, IPictureSink* sink);
    ~CPictureWriterFilter() override;

    CBasePin* GetPin(int n) override;
    int GetPinCount() override { return 1; }
    // Pictures written so far (any thread).
    int64_t Pictures() const { return m_pictures.load(); }
    // The layout of the connection's pictures (valid once connected).
    PictureLayout Layout();
    // The first error of the sink (S_OK when none).
    HRESULT WriteError() const { return m_writeError.load(); }

private:
    friend class CPictureWriterPin;
    HRESULT OnPicture(IMediaSample* sample);
    void OnEndOfStream();

    CPictureWriterPin* m_pin = nullptr;
    PictureFormat m_format;
    IPictureSink* m_sink;
    std::mutex m_layoutLock;
    PictureLayout m_layout;
    std::atomic<int64_t> m_pictures{0};
    std::atomic<HRESULT> m_writeError{S_OK};
};

class CPictureWriterPin : public CBaseInputPin {
public:
    CPictureWriterPin(CPictureWriterFilter* filter, HRESULT* phr);

    // Video of the filter's format whose pictures can be laid out.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP EndFlush() override;

private:
    CPictureWriterFilter* m_writer;
};

} // namespace korvan::host
