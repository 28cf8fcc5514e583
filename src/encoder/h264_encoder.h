// CH264Encoder: the encoder filter's one codec. It takes uncompressed video (I420, IYUV, YV12,
// YUY2, YUYV, 24-bit and 32-bit RGB), offers one output type (H.264 with the configured FourCC
// in a VIDEOINFOHEADER), sizes the output buffers, opens the engine when the output type is set
// and turns each input sample into one output sample of NAL units in start-code form, timed by a
// running clock of its own. It owns the encoder's settings and routes the XML and profile
// configuration to them.
//
// Lifecycle: input type set -> output type set and engine open -> streaming (StartStreaming
// resets the clock) -> stopped (StopStreaming closes the engine) -> disconnected (the engine
// closed). New settings act at the next output connection: what the connection opened (the
// engine's parameters and the pass it runs) serves every run on it, the engine kept by the shell.
// A flush after the end of the stream, or before the engine gave out its first access unit,
// starts a new stream on the connection's parameters at the next picture.
//
// No thread and no lock of its own: the filter serialises every call (base_video_codec.h).
#pragma once

#include "encoder/avc_encoder.h"
#include "encoder/base_video_codec.h"
#include "encoder/input_format.h"
#include "encoder_settings/avc_settings.h"

// Bytes the output buffers are never smaller than: room for a small picture's first access unit
// (identifying SEI, SPS, PPS and an intra slice).
inline constexpr LONG kMinOutputBufferBytes = 64 * 1024;

class CH264Encoder : public CBaseVideoCodec, public CAVCEncoder {
public:
    // The engine shell, then the built-in default settings; no types set, clock at 0.
    CH264Encoder();
    ~CH264Encoder() override;

    // E_POINTER for NULL or without a format block; VFW_E_TYPE_NOT_ACCEPTED for a major type
    // other than video, a format type other than the four video ones, an interlaced
    // VIDEOINFOHEADER2 or a colour space the codec does not take. The subtype is not examined.
    HRESULT CheckInputType(const CMediaType* mt) override;
    // S_OK when out is a type the codec delivers for input in: video, FORMAT_VideoInfo, in's
    // picture size (a multiple of 8 each way) and the FourCC of the connected output (before
    // the output is connected, the settings' effective FourCC). VFW_E_TYPE_NOT_ACCEPTED
    // otherwise, E_POINTER for NULL.
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
    // One buffer of GetOutputBufferSize of the output header, never less than
    // kMinOutputBufferBytes. E_POINTER without both headers; E_FAIL when the allocator grants
    // less.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    // Position 0: MEDIATYPE_Video, FORMAT_VideoInfo, the subtype of the effective FourCC,
    // rcSource and rcTarget the picture, AvgTimePerFrame the input's, the header of
    // FillOutputHeader. E_UNEXPECTED before an input type, E_INVALIDARG below 0,
    // VFW_S_NO_MORE_ITEMS from 1 on.
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    // Input: CheckInputType and SetInputType (E_FAIL unless both succeed); while the output is
    // connected, also E_FAIL for an input of another picture size or frame rate than the
    // engine's. Output: closes the engine of an earlier connection, checks the type against the
    // input and opens the engine (E_FAIL when that fails; the engine then stays closed and the
    // output header NULL). Any other direction: S_OK.
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* mt) override;
    // The output connected: a second pass's text read for it now serves this connection only.
    HRESULT CompleteConnect(PIN_DIRECTION direction) override;
    // The output disconnected (or a connection attempt undone): the engine closed and the
    // connection's parameters dropped.
    HRESULT BreakConnect(PIN_DIRECTION direction) override;
    // One input sample into out: see the contract in h264_encoder.cpp.
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
    // The clock back to 0; an engine closed by a stop is opened again with the connection's
    // parameters, and the failure of that is the answer.
    HRESULT StartStreaming() override;
    // Closes the engine; pictures it still holds are dropped.
    HRESULT StopStreaming() override;

    HRESULT SetSettingsXml(LPCWSTR xml) override;
    HRESULT GetSettingsXml(BSTR* out, LPCWSTR className) override;
    // Only with both pins connected, type 3 and a KorvanPropertyAVCProfile of the caller's
    // process; S_OK and nothing done otherwise.
    HRESULT ApplyProfile(void* profile, LONG type) override;
    // S_OK, nothing written; E_POINTER for NULL.
    HRESULT GetProfile(void* profile, LONG type) override;
    HRESULT QueryState(DWORD*, void*, void*, void*, void*) override { return E_NOTIMPL; }
    HRESULT Reserved(void*, void*, void*, void*, void*) override { return E_NOTIMPL; }

    // The next picture the engine still holds, into out, timed on from the running clock. In a
    // first pass every held picture is encoded for the statistics, then the engine is closed so
    // that the statistics file is complete: S_FALSE, or the failure when it is not.
    HRESULT DrainPicture(IMediaSample* out) override;
    // The pictures the engine holds are dropped as they come out, and the next input picture
    // is coded as an IDR picture; nothing changes in a first pass. After the end of the stream,
    // or before the engine gave out its first access unit, the next
    // picture starts a new stream instead: the engine opened again with the connection's
    // parameters (a first pass then begins its statistics anew), the clock back to 0.
    HRESULT DiscardDelayed() override;

    // The engine's colour-space code of a header (ColorSpaceOf).
    static int GetColorSpace(const BITMAPINFOHEADER* header);
    // Bytes of an output buffer for header: biWidth x 2 x |biHeight| x 3.
    static LONG GetOutputBufferSize(const BITMAPINFOHEADER* header);
    // The header of the output for input in: in's, with biSize 40, biBitCount 24, the effective
    // FourCC, biSizeImage GetOutputBufferSize, no resolution or palette, and a positive height.
    // E_POINTER without a settings block, E_FAIL for an input colour space of 0.
    HRESULT FillOutputHeader(const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out) const;
    // S_OK when out has in's size, in's size is a multiple of 8 each way and out's compression is
    // the effective FourCC; E_FAIL otherwise, E_POINTER without a settings block.
    HRESULT CheckOutputType(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) const;
    // The block's FourCC as a little-endian DWORD, "X264" when it is empty.
    DWORD EffectiveFourCC() const;

    HRESULT OpenEncoder(const BITMAPINFOHEADER* inputHeader);
    HRESULT CloseEncoder();
    // One picture: the sample's bytes to the engine, the NAL units it returns into output (none
    // in a first pass). *written and *keyFlags (0x10 for an IDR picture) report the result.
    // E_FAIL when the units do not fit outputSize (nothing is written past it).
    HRESULT EncodeFrame(BYTE* output, LONG outputSize, LONG* written, DWORD* keyFlags,
                        const BYTE* input, LONG inputLength);

    CKorvanAVCSettings& Settings() { return m_settings; }
    REFERENCE_TIME RunningTime() const { return m_rtRunning; }
    REFERENCE_TIME FrameDuration() const { return m_rtFrameDuration; }
    const BITMAPINFOHEADER* InputHeader() const { return m_pInputHeader; }
    const BITMAPINFOHEADER* OutputHeader() const { return m_pOutputHeader; }

private:
    HRESULT SetInputType(const CMediaType* mt);
    // Whether an input type of header and frame duration suits the open connection's engine.
    bool FitsConnection(const BITMAPINFOHEADER& header, REFERENCE_TIME frameDuration) const;
    // CheckOutputType against a given FourCC.
    HRESULT CheckOutputTypeFor(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out,
                               DWORD fourcc) const;
    // The new stream a flush asked for, before the next picture.
    HRESULT RestartStream();
    // Writes the units of one encode call into output; E_FAIL when they do not all fit.
    static HRESULT WriteUnits(const x264_nal_t* nals, int count, BYTE* output, LONG outputSize,
                              LONG* written);
    // The running clock's next times and the sync point onto out.
    HRESULT StampTimes(IMediaSample* out, DWORD keyFlags);
    // Times, sync point, no preroll or discontinuity, and the length of a drained picture.
    HRESULT StampOutput(IMediaSample* out, LONG written, DWORD keyFlags);
    // The engine holds no more pictures: S_FALSE, or the failure to store a first pass's
    // statistics (the engine then closed either way).
    HRESULT EndDrain();
    // True (and one fewer to drop) while pictures held at a flush are still coming out.
    bool DropHeldPicture();

    CKorvanAVCSettings m_settings;
    REFERENCE_TIME m_rtRunning = 0;
    REFERENCE_TIME m_rtFrameDuration = 0;
    const BITMAPINFOHEADER* m_pInputHeader = nullptr;
    CMediaType m_mtInput;
    const BITMAPINFOHEADER* m_pOutputHeader = nullptr;
    CMediaType m_mtOutput;
    CInputPicture m_inputPicture;
    uint64_t m_cbInputPicture = 0;
    // Pictures the engine held at the last flush, still to come out and be dropped.
    int m_heldAtFlush = 0;
    bool m_bIdrNext = false;
    // A flush asked for a new stream at the next picture.
    bool m_bRestartStream = false;
    // The stream reached its end (its held pictures asked for).
    bool m_bStreamEnded = false;
};
