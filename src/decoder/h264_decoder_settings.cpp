#include "decoder/h264_decoder_settings.h"

#include "decoder/offered_output_types.h"

namespace {

// The widest output picture: 32 bits per pixel.
constexpr int kWidestPixel = 32;

// Codec data the decoder can read as it is: it begins with a start code.
bool InStartCodeForm(const BYTE* d, LONG n) {
    return (n >= 3 && d[0] == 0 && d[1] == 0 && d[2] == 1) ||
           (n >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 1);
}

} // namespace

HRESULT CVeltoH264UMCDecoderSettings::Init(const CMediaType* type, LONG, CEMMediaType*) {
    if (!type)
        return E_POINTER;
    HRESULT hr = S_OK;
    const CEMMediaType input(*type, &hr);
    if (FAILED(hr))
        return hr;
    if (!input.IsVideo())
        return E_INVALIDARG;
    const BITMAPINFOHEADER* bih = input.GetBitmapInfoHeader();
    if (!bih)
        return E_POINTER;
    if (!IsAcceptedFourCC(bih->biCompression) && !IsAcceptedFourCC(input.subtype.Data1))
        return E_INVALIDARG;
    // Every output picture of this size must fit a sample; sizes are reckoned in 64 bits.
    if (OutputBufferBytes(bih->biWidth, bih->biHeight, kWidestPixel) < 0)
        return E_INVALIDARG;

    m_params = UMC::H264VideoDecoderParams();
    m_params.numThreads = 2;
    m_params.info.streamType = UMC::H264_VIDEO;
    m_params.info.width = bih->biWidth < 0 ? -bih->biWidth : bih->biWidth;
    m_params.info.height = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
    m_params.info.framerate = input.GetFrameRate();
    m_params.info.aspectWidth = 1;
    m_params.info.aspectHeight = 1;
    m_params.flags = UMC::FLAG_VDEC_REORDER;
    m_params.playbackRate = 1.0;
    m_params.inputForm = UMC::INPUT_START_CODES;
    m_params.memoryAllocator = nullptr;
    m_params.initialData = nullptr;

    const BYTE* codecData = input.GetExtraData();
    const LONG n = input.GetExtraDataSize();
    if (!codecData || n <= kMinCodecData)
        return S_OK;
    // Twice the room: the decoder may read ahead of the data it was given.
    const ULONG room = 2 * static_cast<ULONG>(n);
    hr = m_codecData.Allocate(room);
    if (FAILED(hr))
        return hr;
    m_codecData.Clear(true);
    hr = m_codecData.Append(codecData, n);
    if (FAILED(hr))
        return hr;
    m_codecData.SetSize(static_cast<ULONG>(n));
    if (m_initialData.SetBufferPointer(m_codecData.GetData(), room) != UMC::UMC_OK ||
        m_initialData.SetDataSize(static_cast<size_t>(n)) != UMC::UMC_OK)
        return E_INVALIDARG;
    // Length-prefixed codec data is no start-code stream; the stream corrector puts those
    // parameter sets into the samples instead.
    if (InStartCodeForm(m_codecData.GetData(), n))
        m_params.initialData = &m_initialData;
    return S_OK;
}

void CVeltoH264UMCDecoderSettings::AddAcceptedFormat(const AcceptedFormat& format) {
    m_vAcceptedFormats.push_back(format);
}

bool CVeltoH264UMCDecoderSettings::IsAcceptedFourCC(DWORD fourcc) const {
    return FindAcceptedFormat(m_vAcceptedFormats, fourcc) != nullptr;
}
