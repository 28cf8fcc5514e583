/*
 * Ties the fixed settings, the stream corrector and the kit decoder together for the codec base
 * class, which reaches them through inherited pointers. CheckInputType judges a type without
 * storing anything. InitSettings publishes the parameters once they are filled, and InitDecoder
 * lets the base initialise before it touches the kit decoder. ResetDecoder swaps in a fresh
 * decoder, and a failed allocation shows up later through HasDecoder.
 */
#include "decoder/h264_umc_decoder.h"

#include <new>

namespace {

constexpr char kCodecName[] = "CVeltoH264UMCDecoder";
constexpr char kCodecDescription[] = "H264 Decoder";
constexpr REFERENCE_TIME kMinInputFrameTime = 100;
constexpr REFERENCE_TIME kDefaultFrameTime = 40000;
// AVC1 samples are length-prefixed; the flag is kept with the record but not consulted.
constexpr DWORD kLengthPrefixedFlag = 8;
// The stream subtype of the Cyberlink splitter.
constexpr DWORD kCyberlinkStreamFourCC = 0x8D2D71CB;

void AddAcceptedFormats(CVeltoH264UMCDecoderSettings& settings) {
    settings.AddAcceptedFormat(AcceptedFormat(1, 0, "H264", "H264 encoder", ""));
    settings.AddAcceptedFormat(AcceptedFormat(1, kLengthPrefixedFlag, "AVC1", "H264 encoder", ""));
    settings.AddAcceptedFormat(AcceptedFormat(1, 0, "T264", "H264 encoder", ""));
    settings.AddAcceptedFormat(AcceptedFormat(1, 0, "VSSH", "H264 encoder", ""));
    settings.AddAcceptedFormat(AcceptedFormat(1, 0, kCyberlinkStreamFourCC, "H264 stream",
                                              "H264 stream from the Ciberlink splitter."));
}

// The sequence header an MPEG2VIDEOINFO block states must lie inside the block: read as absent
// it would make length-prefixed samples pass for start-code input.
bool SequenceHeaderFits(const AM_MEDIA_TYPE& mt) {
    // True here means there is nothing to check, not that a sequence header was found.
    if (!IsEqualGUID(mt.formattype, FORMAT_MPEG2Video) || !mt.pbFormat ||
        mt.cbFormat < sizeof(MPEG2VIDEOINFO))
        return true;
    DWORD size = 0;
    return FormatSequenceHeader(mt, &size) != nullptr;
}

} // namespace

CVeltoH264UMCDecoder::CVeltoH264UMCDecoder(CVeltoDShowBaseVideoDecoder*, HRESULT* result)
    : CVeltoUMCBaseVideoDecoder(kCodecName, kCodecDescription, CODECID_VeltoH264UMCDecoder) {
    // Allocated directly because a virtual call in a constructor would not reach a derived class's
    // NewKitDecoder.
    m_pDecoder = new (std::nothrow) UMC::H264VideoDecoder;
    if (result) {
        if (!m_pDecoder) {
            *result = E_OUTOFMEMORY;
            // Leaves the list of accepted FourCCs empty, so CheckInputType refuses types on such a
            // codec.
            return;
        }
        *result = S_OK;
    }
    m_postProcessing.SetFrameColorFormat(UMC::YV12);
    // The corrector is a member and is destroyed with this object, so nothing may delete it
    // through this pointer.
    m_pStreamCorrector = &m_corrector;
    AddAcceptedFormats(m_settings);
}

CVeltoH264UMCDecoder::~CVeltoH264UMCDecoder() {
    delete m_pDecoder;
    // The base destructor still runs after this one and must not find a dangling pointer.
    m_pDecoder = nullptr;
    m_mtInput.Clear();
}

HRESULT CVeltoH264UMCDecoder::CheckInputType(const CMediaType* type) {
    if (!type)
        return E_POINTER;
    HRESULT hr = S_OK;
    const CEMMediaType input(*type, &hr);
    if (FAILED(hr))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const BITMAPINFOHEADER* bih = input.GetBitmapInfoHeader();
    const DWORD fourcc = bih ? bih->biCompression : input.subtype.Data1;
    // Either code is enough: a header whose biCompression is 0 still passes when the subtype is
    // H264.
    if (!m_settings.IsAcceptedFourCC(fourcc) && !m_settings.IsAcceptedFourCC(input.subtype.Data1))
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (!input.IsVideo())
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (!IsEqualGUID(input.formattype, FORMAT_VideoInfo) &&
        !IsEqualGUID(input.formattype, FORMAT_VideoInfo2) &&
        !IsEqualGUID(input.formattype, FORMAT_MPEG2Video))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return SequenceHeaderFits(input) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

REFERENCE_TIME CVeltoH264UMCDecoder::GetAvgTimePerFrame() {
    const REFERENCE_TIME t = m_mtInput.GetAvgTimePerFrame();
    return t >= kMinInputFrameTime ? t : kDefaultFrameTime;
}

bool CVeltoH264UMCDecoder::CanStartDecodingAt(IMediaSample* sample) {
    if (CVeltoUMCBaseVideoDecoder::CanStartDecodingAt(sample))
        return true;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data)
        return false;
    const LONG n = sample->GetActualDataLength();
    // The sign test comes first because a negative length would turn into a huge size_t. The probe
    // leaves the corrector's cache unchanged; slice type 7 passes (7 % 5 is 2), slice type 5 does
    // not.
    return n > 0 && m_corrector.OpensWithIntraSlice(data, static_cast<size_t>(n));
}

HRESULT CVeltoH264UMCDecoder::ResetDecoder() {
    m_mtInput.Clear();
    // The old decoder goes first, so two never exist at once. If the allocation fails, the pointer
    // is null rather than stale.
    delete m_pDecoder;
    m_pDecoder = NewKitDecoder();
    return m_pDecoder ? S_OK : E_OUTOFMEMORY;
}

HRESULT CVeltoH264UMCDecoder::InitDecoder(const CMediaType* type, bool useCorrector) {
    const HRESULT hr = CVeltoUMCBaseVideoDecoder::InitDecoder(type, useCorrector);
    if (FAILED(hr))
        return hr;
    Ipp32s normalSpeed = 0;
    // Reached only after the base succeeded; the returned status is not looked at, so it cannot
    // fail the initialisation.
    m_pDecoder->ChangeVideoDecodingSpeed(normalSpeed);
    return S_OK;
}

HRESULT CVeltoH264UMCDecoder::HasDecoder() {
    return m_pDecoder ? S_OK : E_POINTER;
}

HRESULT CVeltoH264UMCDecoder::InitSettings(const CMediaType* type, LONG headerState,
                                           CEMMediaType* outputType) {
    // Cleared first, so that a failed Init leaves no pointer to parameters that are stale or half
    // filled.
    m_pDecoderParams = nullptr;
    const HRESULT hr = m_settings.Init(type, headerState, outputType);
    if (FAILED(hr))
        return hr;
    m_pDecoderParams = m_settings.GetParams();
    return S_OK;
}

UMC::H264VideoDecoder* CVeltoH264UMCDecoder::NewKitDecoder() {
    return new (std::nothrow) UMC::H264VideoDecoder;
}
