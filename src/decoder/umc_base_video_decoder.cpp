/*
 * Takes a compressed stream from media type to delivered pictures, with a derived codec supplying
 * the decoder and its parameters. Setting the input type runs ResetDecoder, the stream corrector
 * and InitSettings in that order inside InitDecoder, and then rebuilds the offered output types;
 * StartStreaming repeats the decoder part alone. For a sample, FillMediaData lays a data container
 * over the corrected bytes, and DecodeSample feeds that container to the decoder until it is
 * empty, converting and delivering finished pictures on the way. EndOfStream delivers what the
 * decoder still holds, while EndFlush throws it away. The stored input type, the decoder pointer
 * and the running time are shared by these paths, and an empty stored type marks a decoder that is
 * not ready.
 */
#include "decoder/umc_base_video_decoder.h"

#include "decoder/input_stream_corrector.h"
#include "decoder/offered_output_types.h"
#include "filterbase/sample_timing.h"
#include "filterbase/scoped_handles.h"
#include "platform/win32/process_info.h"

namespace {

// The output timing the codec asks of the filter.
constexpr LONG kTimingRunningClock = 1;
constexpr LONG kTimingInputTimes = 3;
// A frame duration counts only above this many 100-ns units.
constexpr REFERENCE_TIME kMinFrameDuration = 100;

// Converts 100-ns units, so 400000 becomes 0.04. Zero and negative times give 0.0, so a type
// without a frame duration leaves the running time standing still.
double Seconds(REFERENCE_TIME t) {
    return t > 0 ? static_cast<double>(t) * 1e-7 : 0.0;
}

// Downstream takes no samples now: the picture is not delivered, and that is no error.
bool DownstreamIdle(HRESULT hr) {
    return hr == VFW_E_NOT_COMMITTED || hr == VFW_E_STATE_CHANGED;
}

} // namespace

CVeltoUMCBaseVideoDecoder::CVeltoUMCBaseVideoDecoder(const char* name, const char* description,
                                                     const GUID& codecGuid)
    : CVeltoBaseVideoDecoder(name, description, codecGuid) {}

CVeltoUMCBaseVideoDecoder::~CVeltoUMCBaseVideoDecoder() = default;

HRESULT CVeltoUMCBaseVideoDecoder::CheckTransform(const CMediaType* input,
                                                  const CMediaType* output) {
    if (FAILED(CheckInputType(input)) || IsOfferedOutputType(output) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CVeltoUMCBaseVideoDecoder::DecideBufferSize(IMemAllocator* allocator,
                                                    ALLOCATOR_PROPERTIES* request) {
    if (!allocator || !request)
        return E_POINTER;
    const BITMAPINFOHEADER* bih = m_postProcessing.GetOutputType()->GetBitmapInfoHeader();
    if (!bih)
        return E_POINTER;
    // A bit count of 0 is sized as 32 bits a pixel.
    const int bits = bih->biBitCount ? bih->biBitCount : 32;
    int64_t size = OutputBufferBytes(bih->biWidth, bih->biHeight, bits);
    if (size < 0)
        return E_INVALIDARG;
    // The converter lays a picture only over a buffer that holds all of its planes; a YV12
    // picture of odd height has a chroma row more than 1.5 bytes a pixel allow for.
    const size_t planes = m_postProcessing.GetConverter()->GetDestinationPicture().GetMappingSize();
    // For example, 720x5 at 12 bits a pixel is 5400 bytes, but with chroma rounded up to 3 rows
    // the planes take 3600 + 2 * 360 * 3 = 5760, so the larger figure is requested.
    if (static_cast<uint64_t>(size) < planes)
        size = static_cast<int64_t>(planes);
    request->cBuffers = 1;
    request->cbBuffer = static_cast<LONG>(size);
    // An alignment of 0 or less is raised to 1; a stricter one already in the request is kept.
    if (request->cbAlign < 1)
        request->cbAlign = 1;
    request->cbPrefix = 0;
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    // SetProperties can succeed and still grant other values than those asked for, so the granted
    // ones decide.
    if (actual.cBuffers < request->cBuffers || actual.cbBuffer < request->cbBuffer)
        return E_FAIL;
    return S_OK;
}

HRESULT CVeltoUMCBaseVideoDecoder::SetMediaType(PIN_DIRECTION direction, const CMediaType* type) {
    if (direction == PINDIR_INPUT) {
        // The order matters: a type the codec's check refuses leaves the present decoder alone,
        // while one that gets as far as InitDecoder has already torn it down. The output types are
        // built last, so a refused input never changes the offer.
        if (FAILED(CheckInputType(type)) || FAILED(InitDecoder(type, true)) ||
            FAILED(BuildOutputTypes(type)))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }
    return FAILED(m_postProcessing.SetOutputType(type)) ? VFW_E_TYPE_NOT_ACCEPTED : S_OK;
}

HRESULT CVeltoUMCBaseVideoDecoder::StartStreaming() {
    m_dRunningTime = 0.0;
    // InitDecoder empties the stored type before it stores the new one.
    CEMMediaType type;
    HRESULT hr = type.Assign(&m_mtInput);
    if (FAILED(hr))
        return hr;
    // With false the corrector is not initialised again and keeps the parameter sets it has
    // gathered from the stream.
    hr = InitDecoder(&type, false);
    if (FAILED(hr))
        return hr;
    hr = HasDecoder();
    // E_NOTIMPL only means that the codec cannot tell, so it does not stop the start.
    return FAILED(hr) && hr != E_NOTIMPL ? hr : S_OK;
}

HRESULT CVeltoUMCBaseVideoDecoder::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) {
    return S_OK;
}

REFERENCE_TIME CVeltoUMCBaseVideoDecoder::GetAvgTimePerFrame() {
    return m_mtInput.GetAvgTimePerFrame();
}

HRESULT CVeltoUMCBaseVideoDecoder::ResetDecoder() {
    if (m_pDecoder) {
        m_pDecoder->Reset();
        m_pDecoder->Close();
        Sleep(0);
    }
    // This is why a caller must pass InitDecoder a copy and not the stored type: the source would
    // be emptied before it is read.
    m_mtInput.Clear();
    return S_OK;
}

// Teardown comes before the argument check, so even a NULL type closes the decoder. The steps sit
// in a lambda so that each early return passes the one place that clears the input type on
// failure.
HRESULT CVeltoUMCBaseVideoDecoder::InitDecoder(const CMediaType* type, bool useCorrector) {
    ResetDecoder();
    // Parameters of the previous type must not survive, or the check before the decoder's Init
    // would accept them when InitSettings sets none.
    m_pDecoderParams = nullptr;
    HRESULT hr = [&]() -> HRESULT {
        if (!type || !m_pDecoder)
            return E_POINTER;
        if (FAILED(m_mtInput.Assign(type)))
            return E_INVALIDARG;
        // A frame time of 400000 (25 frames a second) selects the running clock; 0, or anything up
        // to and including 100, selects the input's times.
        m_lTimingMode = m_mtInput.GetAvgTimePerFrame() > kMinFrameDuration ? kTimingRunningClock
                                                                           : kTimingInputTimes;
        m_dRunningTime = 0.0;
        CEMMediaType* outputType = m_postProcessing.GetOutputType();
        HRESULT settings = S_OK;
        if (m_pStreamCorrector && useCorrector) {
            const HRESULT corrected = m_pStreamCorrector->Init(&m_mtInput, 0);
            if (FAILED(corrected))
                return corrected;
            // The corrector's type carries the codec data in the decoder's form when it
            // rewrote it.
            CEMMediaType settingsType;
            // S_FALSE is a success as well: the corrector passes the samples through, and the
            // settings are made from the stored type as it is.
            const HRESULT copied = corrected == S_OK
                                       ? m_pStreamCorrector->GetMediaType(&settingsType)
                                       : settingsType.Assign(&m_mtInput);
            if (FAILED(copied))
                return copied;
            LONG headerState = 0;
            m_pStreamCorrector->GetHeaderState(&headerState);
            m_dFrameDuration = Seconds(settingsType.GetAvgTimePerFrame());
            settings = InitSettings(&settingsType, headerState, outputType);
        } else {
            // Without the corrector the settings see the stored type's codec data unchanged, and
            // header state 0 reports no parameter sets from the corrector.
            m_dFrameDuration = Seconds(m_mtInput.GetAvgTimePerFrame());
            settings = InitSettings(&m_mtInput, 0, outputType);
        }
        // InitSettings has to set m_pDecoderParams as well as succeed; success without parameters
        // counts as a refusal.
        if (FAILED(settings) || !m_pDecoderParams ||
            m_pDecoder->Init(m_pDecoderParams) != UMC::UMC_OK)
            return E_INVALIDARG;
        return S_OK;
    }();
    // A decoder that is not ready has no input type: the next start fails until a new one is set.
    if (FAILED(hr))
        m_mtInput.Clear();
    return hr;
}

HRESULT CVeltoUMCBaseVideoDecoder::HasDecoder() {
    return E_NOTIMPL;
}

HRESULT CVeltoUMCBaseVideoDecoder::FillMediaData(IMediaSample* input, UMC::MediaData* data) {
    if (!data)
        return E_POINTER;
    data->Close();
    if (!input)
        return E_POINTER;
    StreamCorrectorOutput record;
    if (FAILED(input->GetPointer(&record.data)) || !record.data)
        return E_FAIL;
    record.length = input->GetActualDataLength();
    if (record.length < 4)
        return S_FALSE;
    // The container's sync flag is the first answer. The corrector's verdict replaces it below
    // when it is kSync or kNotSync; with another kind the flag stands.
    UMC::FrameType frameType = input->IsSyncPoint() == S_OK ? UMC::I_PICTURE : UMC::P_PICTURE;
    if (m_pStreamCorrector) {
        const HRESULT hr = m_pStreamCorrector->Correct(&record, input);
        // S_FALSE leaves here too, before the running time moves on, so a sample with nothing to
        // decode takes up no frame time.
        if (hr != S_OK)
            return hr;
        if (record.kind == StreamCorrectorOutput::kSync)
            frameType = UMC::I_PICTURE;
        else if (record.kind == StreamCorrectorOutput::kNotSync)
            frameType = UMC::P_PICTURE;
    }
    // The corrector may have changed the length since the check above, and a negative value would
    // turn into a huge size_t.
    if (record.length < 0)
        return E_INVALIDARG;
    const size_t length = static_cast<size_t>(record.length);
    // The sample is stamped with the running time before AdvanceTime moves it: at 0.04 seconds a
    // frame the samples get 0.0, 0.04, 0.08 and so on.
    if (data->SetBufferPointer(record.data, length) != UMC::UMC_OK ||
        data->SetDataSize(length) != UMC::UMC_OK ||
        data->SetTime(m_dRunningTime, 0.0) != UMC::UMC_OK ||
        data->SetFrameType(frameType) != UMC::UMC_OK)
        return E_INVALIDARG;
    data->SetPreroll(IsPrerollInput(input));
    return AdvanceTime(record.start, record.stop, &m_dFrameDuration, &m_dRunningTime);
}

// The sample's start and stop are ignored here; an override can use them to set the running time
// or the duration.
HRESULT CVeltoUMCBaseVideoDecoder::AdvanceTime(REFERENCE_TIME, REFERENCE_TIME, double* duration,
                                               double* running) {
    *running += *duration;
    return S_OK;
}

HRESULT CVeltoUMCBaseVideoDecoder::DecodeSample(IMediaSample* input,
                                                IVeltoOutputSamplesProvider* provider) {
    if (!m_pDecoder || !provider)
        return E_POINTER;
    UMC::MediaData data;
    HRESULT hr = FillMediaData(input, &data);
    if (hr != S_OK)
        return hr;
    // Taken from the input sample, not from the corrector's verdict, and cleared after the first
    // delivery so that later pictures from the same input are not marked as sync points.
    bool syncPoint = input->IsSyncPoint() == S_OK;
    int delivered = 0;
    if (data.GetDataSize() == 0)
        return S_FALSE;

    // A delivery buffer is taken before every decoder call and goes back unused when the call
    // yields no picture, or a picture of preroll input.
    do {
        CHeldInterface<IMediaSample> sample;
        // This call can run SetMediaType for a new output format, so the target frame must be
        // fetched after it and never kept from an earlier pass.
        hr = provider->GetDeliveryBuffer(sample.Out(), nullptr, nullptr, 0, syncPoint);
        if (DownstreamIdle(hr))
            return S_FALSE;
        if (FAILED(hr) || !sample.Get())
            return hr;
        // Leaves the loop without an error; the result then depends on whether an earlier pass
        // delivered a picture.
        if (hr == S_FALSE)
            break;
        UMC::VideoData* target = m_postProcessing.GetOutputFrame(sample.Get());
        if (!target)
            return E_FAIL;
        // GetDeliveryBuffer may have restarted streaming, and with it made a new decoder.
        if (!m_pDecoder)
            return E_POINTER;
        // The decoder takes the bytes it uses out of data, and the loop relies on that to end.
        // Input holding two pictures needs two passes, each with its own output sample.
        const UMC::Status status = m_pDecoder->GetFrame(&data, target);
        if (status == UMC::UMC_OK && target->IsPreroll()) {
            provider->FrameDropped();
        } else if (status == UMC::UMC_OK) {
            hr = m_postProcessing.ConvertIntoSample(sample.Get());
            if (FAILED(hr))
                return hr;
            hr = provider->DeliverSample(sample.Get());
            // A refused delivery drops the rest of this input and gives S_FALSE, even when an
            // earlier pass delivered a picture.
            if (DownstreamIdle(hr) || hr == E_FAIL)
                return S_FALSE;
            if (hr != S_OK)
                return hr;
            ++delivered;
            syncPoint = false;
        } else if (status != UMC::UMC_ERR_NOT_ENOUGH_DATA) {
            // Needing more data is the one decoder status besides success that keeps the loop
            // going.
            return E_FAIL;
        }
    } while (data.GetDataSize() > 0);
    return delivered > 0 ? S_OK : S_FALSE;
}

HRESULT CVeltoUMCBaseVideoDecoder::EndFlush() {
    if (!m_pDecoder)
        return S_OK;
    UMC::VideoData* own = m_postProcessing.GetOwnPicture();
    own->Reset();
    // A null source asks the decoder for pictures it already holds. Decoding into the codec's own
    // picture needs no delivery buffer, so the drain does not depend on downstream during a flush.
    while (m_pDecoder->GetFrame(nullptr, own) == UMC::UMC_OK) {
    }
    return S_OK;
}

HRESULT CVeltoUMCBaseVideoDecoder::EndOfStream(IVeltoOutputSamplesProvider* provider) {
    if (!provider)
        return S_OK;
    // The decoder's answer ends the drain: a picture left in a target by an earlier call must
    // not count as one more. Pictures of preroll input are still left out: when few pictures
    // follow the preroll samples, some are still in the decoder at the end.
    for (;;) {
        CHeldInterface<IMediaSample> sample;
        const HRESULT hr = provider->GetDeliveryBuffer(sample.Out(), nullptr, nullptr,
                                                       AM_GBF_NOTASYNCPOINT, false);
        if (hr != S_OK || !sample.Get())
            break;
        UMC::VideoData* target = m_postProcessing.GetOutputFrame(sample.Get());
        // The decoder is tested on each pass, after GetDeliveryBuffer, because that call may have
        // replaced it. A successful status with an empty picture also ends the drain.
        if (!target || !m_pDecoder || m_pDecoder->GetFrame(nullptr, target) != UMC::UMC_OK ||
            target->GetDataSize() < 1)
            break;
        if (target->IsPreroll()) {
            provider->FrameDropped();
            // A preroll picture must not end the drain, since wanted pictures may follow it; the
            // unused sample is released as the pass ends.
            continue;
        }
        if (FAILED(m_postProcessing.GetConverter()->Convert(sample.Get())) ||
            FAILED(provider->DeliverSample(sample.Get())))
            break;
    }
    return S_OK;
}

HRESULT CVeltoUMCBaseVideoDecoder::IsOfferedOutputType(const CMediaType* type) {
    if (!type)
        return E_POINTER;
    return MatchOfferedOutputType(m_postProcessing.GetOfferedTypes(), type);
}

HRESULT CVeltoUMCBaseVideoDecoder::BuildOutputTypes(const CMediaType* input) {
    if (!input)
        return E_POINTER;
    m_vOutputTypes.clear();
    m_postProcessing.GetOfferedTypes().clear();
    BuildVideoOutputTypes(*input, !HostTakesOnlyRgb(), &m_vOutputTypes);
    // IsOfferedOutputType matches against the picture unit's list, so both lists have to change
    // together.
    m_postProcessing.GetOfferedTypes() = m_vOutputTypes;
    return S_OK;
}
