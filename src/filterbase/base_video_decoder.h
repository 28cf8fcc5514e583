// CVeltoBaseVideoDecoder: the codec interface of the codec-list decoder filter
// (CVeltoDShowBaseVideoDecoder). The filter does no decoding itself: it passes every transform
// hook to its current codec and gives the codec its IVeltoOutputSamplesProvider for the output
// samples.
//
// Calls and locks, as the filter makes them: the type hooks (CheckInputType, CheckTransform,
// GetMediaType, SetMediaType) on the application thread during connection, under the filter
// lock; DecodeSample and EndOfStream on the streaming thread with the receive lock held;
// DecideBufferSize and EndFlush with the filter lock held; StartStreaming and StopStreaming
// with the receive lock held, also from inside DecodeSample when a type arrives with an input
// sample. When downstream changes the output format, SetMediaType (output) comes from inside
// DecodeSample (through the provider's GetDeliveryBuffer) without a restart: the codec goes on
// with everything it holds, its next pictures in the new format. The codec sets no time stamp,
// media time or sample flag itself.
#pragma once

#include <string>
#include <vector>

#include "filterbase/output_samples_provider.h"
#include "platform/dshow/dshow.h"

namespace DFMPEG {
class IInputStreamCorrector;
}

class CVeltoBaseVideoDecoder {
public:
    CVeltoBaseVideoDecoder(const char* name, const char* description, const GUID& codecGuid);
    // Frees the offered types and the strings; never the stream corrector (the derived codec's).
    virtual ~CVeltoBaseVideoDecoder();
    CVeltoBaseVideoDecoder(const CVeltoBaseVideoDecoder&) = delete;
    CVeltoBaseVideoDecoder& operator=(const CVeltoBaseVideoDecoder&) = delete;

    // 0 or above accepts the input type.
    virtual HRESULT CheckInputType(const CMediaType* input) = 0;
    // S_OK accepts output for input.
    virtual HRESULT CheckTransform(const CMediaType* input, const CMediaType* output) = 0;
    // Sizes the output allocator; on success *request holds the properties asked of it (the
    // filter keeps them to recover an allocator whose size is not set).
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
    // Offered output type position (a deep copy of m_vOutputTypes[position]): S_OK; E_POINTER
    // for NULL type; E_INVALIDARG for a negative position; VFW_S_NO_MORE_ITEMS past the last;
    // E_OUTOFMEMORY when the copy fails.
    virtual HRESULT GetMediaType(int position, CMediaType* type);
    // A pin's connection type was set (the codec prepares its input or output).
    virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* type) = 0;
    // Decodes one input sample and delivers its finished pictures through provider, which is
    // valid for the call. S_OK when a picture was delivered, S_FALSE when none was; an error
    // ends the stream. VFW_E_WRONG_STATE counts as success for the filter.
    virtual HRESULT DecodeSample(IMediaSample* input, IVeltoOutputSamplesProvider* provider) = 0;
    virtual HRESULT StartStreaming() = 0;
    virtual HRESULT StopStreaming() = 0;
    virtual HRESULT BeginFlush() = 0;
    // Discards whatever the codec holds.
    virtual HRESULT EndFlush() = 0;
    virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;
    // Delivers the pictures still held, through provider (valid for the call).
    virtual HRESULT EndOfStream(IVeltoOutputSamplesProvider* provider) = 0;
    // The frame duration to use for the input (written into the filter's copy of the input type
    // for the output timing).
    virtual REFERENCE_TIME GetAvgTimePerFrame() = 0;
    // The codec's settings as XML text; E_NOTIMPL here.
    virtual HRESULT SetSettingsXml(BSTR xml);
    virtual HRESULT GetSettingsXml(BSTR* xml, LPCWSTR settingsName);
    // How the filter times the output (CVeltoSampleTiming's modes 0 to 3); 3 at construction.
    virtual LONG GetTimingMode();
    // Whether decoding can start at sample, the first after a start or a new segment or one
    // while the filter holds input back for want of such a sample: here when it is a sync point
    // (IsSyncPoint answers S_OK). A codec that reads its stream may know of more places to
    // start.
    virtual bool CanStartDecodingAt(IMediaSample* sample);

    const std::string& GetName() const { return m_sName; }
    const std::string& GetDescription() const { return m_sDescription; }
    const GUID& GetCodecGuid() const { return m_guidCodec; }
    DFMPEG::IInputStreamCorrector* GetStreamCorrector() const { return m_pStreamCorrector; }

protected:
    std::string m_sName;
    std::string m_sDescription;
    GUID m_guidCodec;
    // Filled by the derived codec when its input type is set; position i is output type i.
    std::vector<CMediaType> m_vOutputTypes;
    // Set and owned by the derived codec; NULL when it has none.
    DFMPEG::IInputStreamCorrector* m_pStreamCorrector = nullptr;
    LONG m_lTimingMode = 3;
};
