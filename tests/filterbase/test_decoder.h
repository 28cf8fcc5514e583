// A codec and a decoder filter of the tests' own, built on the foundation's codec interface and
// decoder filter, for tests that run them in real graphs of the platform's test source and sink.
//
// CTestCodec accepts video of the FourCC subtype "TEST" with a VIDEOINFOHEADER and offers YV12
// of the same size. Each input sample's first byte says how many pictures the sample finishes
// (0xFF: decoding fails with E_FAIL) and its second byte tags them: picture i of a sample is
// filled with the byte tag + i. Pictures go through the filter's IVeltoOutputSamplesProvider as
// a real codec's do, and every call is recorded.
#pragma once

#include "filterbase/dshow_base_video_decoder.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace korvan::testing {

// {5A1B7E0C-3D2F-4B6A-9C8E-7F6D5E4C3B01}
DEFINE_GUID(CLSID_KorvanTestDecoder, 0x5a1b7e0c, 0x3d2f, 0x4b6a, 0x9c, 0x8e, 0x7f, 0x6d, 0x5e, 0x4c,
            0x3b, 0x01);
// {5A1B7E0C-3D2F-4B6A-9C8E-7F6D5E4C3B02}
DEFINE_GUID(kTestCodecGuid, 0x5a1b7e0c, 0x3d2f, 0x4b6a, 0x9c, 0x8e, 0x7f, 0x6d, 0x5e, 0x4c, 0x3b,
            0x02);

inline constexpr DWORD kTestFourCC = 0x54534554; // "TEST"
inline constexpr BYTE kFailDecoding = 0xFF;

// A TEST input type of w x h with AvgTimePerFrame avg.
CMediaType TestInputType(LONG w = 32, LONG h = 16, REFERENCE_TIME avg = 400000);
// A YV12 output type with a VIDEOINFOHEADER of w x h.
CMediaType Yv12Type(LONG w, LONG h);
// The bytes of an input sample that finishes pictures pictures tagged tag.
std::vector<BYTE> Pictures(BYTE pictures, BYTE tag);

class CTestCodec : public CVeltoBaseVideoDecoder {
public:
    // fourcc: the input subtype accepted; guid tells codecs of one list apart.
    explicit CTestCodec(DWORD fourcc = kTestFourCC, const GUID& guid = kTestCodecGuid);

    HRESULT CheckInputType(const CMediaType* input) override;
    HRESULT CheckTransform(const CMediaType* input, const CMediaType* output) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* type) override;
    HRESULT DecodeSample(IMediaSample* input, IVeltoOutputSamplesProvider* provider) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    HRESULT EndOfStream(IVeltoOutputSamplesProvider* provider) override;
    REFERENCE_TIME GetAvgTimePerFrame() override;
    // A sync point, or a sample tagged m_startTag.
    bool CanStartDecodingAt(IMediaSample* sample) override;

    // Set before connecting.
    void SetTimingMode(LONG mode) { m_lTimingMode = mode; }
    // Pictures the codec still holds at end of stream (delivered by EndOfStream).
    std::atomic<int> m_heldAtEnd{0};
    // Overrides the frame duration the codec reports (0: the input type's).
    std::atomic<REFERENCE_TIME> m_frameTime{0};
    // The tag of samples the codec can start decoding at though they are no sync points (-1:
    // none).
    std::atomic<int> m_startTag{-1};

    // Records.
    std::atomic<int> m_starts{0};
    std::atomic<int> m_stops{0};
    std::atomic<int> m_beginFlushes{0};
    std::atomic<int> m_endFlushes{0};
    std::atomic<int> m_newSegments{0};
    std::atomic<int> m_decoded{0};  // DecodeSample calls
    std::atomic<int> m_dropped{0};  // pictures discarded for the drop count
    std::atomic<int> m_noBuffer{0}; // pictures for which no sample was obtained (S_FALSE)
    std::atomic<int> m_endOfStreams{0};
    std::vector<BYTE> DecodedTags();      // the tag of each decoded input sample
    CMediaType OutputType();              // the output type the codec was last given
    std::vector<CMediaType> InputTypes(); // every input type set, in order

private:
    HRESULT DeliverPicture(IVeltoOutputSamplesProvider* provider, BYTE value, DWORD flags,
                           bool syncPoint);

    const DWORD m_fourcc;
    std::mutex m_lock;
    std::vector<BYTE> m_tags;
    CMediaType m_output;
    std::vector<CMediaType> m_inputs;
};

// An allocator in front of the decided one that records the flags of every GetBuffer call.
class CRecordingAllocator final : public IMemAllocator {
public:
    explicit CRecordingAllocator(IMemAllocator* inner);
    std::vector<DWORD> Flags();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request,
                               ALLOCATOR_PROPERTIES* actual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* props) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    STDMETHODIMP GetBuffer(IMediaSample** buffer, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                           DWORD flags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* buffer) override;

private:
    ~CRecordingAllocator();
    std::atomic<ULONG> m_refs{1};
    IMemAllocator* m_inner;
    std::mutex m_lock;
    std::vector<DWORD> m_flags;
};

// The decoder filter with one CTestCodec (or none), named "Korvan Decoder".
class CTestDecoderFilter : public CVeltoDShowBaseVideoDecoder {
public:
    struct Options {
        bool withCodec = true;
        std::vector<std::u16string> settingsNames;
        // The filter keeps settings texts (else the template's E_NOTIMPL defaults answer).
        bool keepsSettings = false;
        // Texts SetSettingsXml refuses (E_INVALIDARG).
        std::u16string refusedText = u"refused";
        // Load the registry's settings at the end of construction, save them at destruction.
        bool persistInRegistry = false;
    };
    CTestDecoderFilter() : CTestDecoderFilter(Options()) {}
    explicit CTestDecoderFilter(const Options& options);
    ~CTestDecoderFilter() override;

    HRESULT GetSettingsName(std::vector<std::u16string>& names) override;
    void ApplyDefaultSettings() override { ++m_defaultsApplied; }
    STDMETHODIMP SetSettingsXml(BSTR xml) override;
    STDMETHODIMP GetSettingsXml(BSTR* xml, LPCWSTR settingsName) override;

    CTestCodec* Codec() { return m_codec; }
    // Puts a CRecordingAllocator in front of the output pin's allocator (once connected).
    CRecordingAllocator* RecordAllocatorFlags();
    CTransformOutputPin* OutputPin() { return m_pOutput; }
    CTransformInputPin* InputPin() { return m_pInput; }
    BOOL EndOfStreamDelivered() const { return m_bEOSDelivered; }
    // The lock state changes and connection hold (what Stop holds while it waits for the streaming
    // thread to leave Receive).
    CCritSec* FilterLock() { return &m_csFilter; }

    std::map<std::u16string, std::u16string> m_texts; // what GetSettingsXml gives, by name
    std::vector<std::u16string> m_applied;            // what SetSettingsXml took, in order
    int m_defaultsApplied = 0;

private:
    Options m_options;
    CTestCodec* m_codec = nullptr; // owned by the filter's list
};

} // namespace korvan::testing
