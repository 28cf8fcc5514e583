#include "encoder/h264_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "encoder_settings/profile_flat.h"
#include "encoder_settings/x264_params_adapter.h"

namespace {

constexpr DWORD kDefaultFourCC = MakeFourCC('X', '2', '6', '4');
constexpr DWORD kKeyFrame = 0x10;
constexpr LONG kProfileTypeFlat = 3;
// The shortest frame duration the engine's frame rate is taken from.
constexpr REFERENCE_TIME kMinFrameDuration = 101;

bool IsVideo(const AM_MEDIA_TYPE& mt) {
    return IsEqualGUID(mt.majortype, MEDIATYPE_Video);
}

bool IsVideoFormatType(const GUID& formatType) {
    return IsEqualGUID(formatType, FORMAT_VideoInfo) || IsEqualGUID(formatType, FORMAT_MPEGVideo) ||
           IsEqualGUID(formatType, FORMAT_VideoInfo2) || IsEqualGUID(formatType, FORMAT_MPEG2Video);
}

LONG Height(const BITMAPINFOHEADER& header) {
    return static_cast<LONG>(std::labs(header.biHeight));
}

// The engine's frame rate numerator over 10000 for a frame duration of at least
// kMinFrameDuration.
uint32_t FrameRateNumerator(REFERENCE_TIME frameDuration) {
    return static_cast<uint32_t>(10000000.0 / static_cast<double>(frameDuration) * 10000.0);
}

// Releases the statistics names the settings mapping allocated, on every way out.
struct MappedParams {
    AVCEncoderParams params{};
    ~MappedParams() { ReleaseX264StatNames(&params.x264); }
};

// An IsPreroll / IsDiscontinuity answer carried over to the output sample.
HRESULT CarryFlag(HRESULT answer, IMediaSample* out, HRESULT (IMediaSample::*set)(BOOL)) {
    if (answer == S_OK)
        return (out->*set)(TRUE);
    if (answer == S_FALSE)
        return (out->*set)(FALSE);
    return E_UNEXPECTED;
}

// True when the sample carries a type whose pictures are not those of the connected input.
bool CarriesOtherPictures(IMediaSample* in, const BITMAPINFOHEADER& connected) {
    AM_MEDIA_TYPE* type = nullptr;
    if (in->GetMediaType(&type) != S_OK || !type)
        return false;
    const BITMAPINFOHEADER* header = nullptr;
    REFERENCE_TIME duration = 0;
    const bool other = FAILED(ReadVideoFormat(*type, &header, &duration)) ||
                       header->biWidth != connected.biWidth ||
                       header->biHeight != connected.biHeight ||
                       ColorSpaceOf(*header) != ColorSpaceOf(connected);
    DeleteMediaType(type);
    return other;
}

} // namespace

CH264Encoder::CH264Encoder() = default;

CH264Encoder::~CH264Encoder() {
    CloseEncoder();
}

int CH264Encoder::GetColorSpace(const BITMAPINFOHEADER* header) {
    return header ? ColorSpaceOf(*header) : 0;
}

LONG CH264Encoder::GetOutputBufferSize(const BITMAPINFOHEADER* header) {
    const int64_t bytes = int64_t(header->biWidth) * 2 * Height(*header) * 3;
    return static_cast<LONG>(std::clamp<int64_t>(bytes, 0, INT32_MAX));
}

DWORD CH264Encoder::EffectiveFourCC() const {
    const KorvanAVCSettingsData* block = m_settings.GetData();
    if (!block)
        return kDefaultFourCC;
    DWORD fourcc;
    std::memcpy(&fourcc, block->sFOURCC, sizeof(fourcc));
    return fourcc ? fourcc : kDefaultFourCC;
}

HRESULT CH264Encoder::FillOutputHeader(const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out) const {
    if (!m_settings.GetData())
        return E_POINTER;
    if (!in || !out)
        return E_POINTER;
    if (GetColorSpace(in) == 0)
        return E_FAIL;
    *out = *in;
    out->biSize = sizeof(BITMAPINFOHEADER);
    out->biHeight = Height(*in);
    out->biBitCount = 24;
    out->biCompression = EffectiveFourCC();
    out->biSizeImage = static_cast<DWORD>(GetOutputBufferSize(in));
    out->biXPelsPerMeter = 0;
    out->biYPelsPerMeter = 0;
    out->biClrUsed = 0;
    out->biClrImportant = 0;
    return S_OK;
}

HRESULT CH264Encoder::CheckOutputType(const BITMAPINFOHEADER* in,
                                      const BITMAPINFOHEADER* out) const {
    if (!m_settings.GetData())
        return E_POINTER;
    return CheckOutputTypeFor(in, out, EffectiveFourCC());
}

HRESULT CH264Encoder::CheckOutputTypeFor(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out,
                                         DWORD fourcc) const {
    if (!in || !out || GetColorSpace(in) == 0)
        return E_FAIL;
    if (out->biWidth != in->biWidth || Height(*out) != Height(*in))
        return E_FAIL;
    if (in->biWidth % 8 != 0 || Height(*in) % 8 != 0)
        return E_FAIL;
    return out->biCompression == fourcc ? S_OK : E_FAIL;
}

HRESULT CH264Encoder::CheckInputType(const CMediaType* mt) {
    if (!mt)
        return E_POINTER;
    if (!IsVideo(*mt))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const BITMAPINFOHEADER* header = nullptr;
    REFERENCE_TIME duration = 0;
    const HRESULT hr = ReadVideoFormat(*mt, &header, &duration);
    if (FAILED(hr))
        return hr;
    return GetColorSpace(header) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CH264Encoder::CheckTransform(const CMediaType* in, const CMediaType* out) {
    if (!in || !out)
        return E_POINTER;
    if (!IsVideo(*out) || !IsEqualGUID(out->formattype, FORMAT_VideoInfo))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const auto* vih = FormatAs<VIDEOINFOHEADER>(*out, FORMAT_VideoInfo);
    const BITMAPINFOHEADER* header = nullptr;
    REFERENCE_TIME duration = 0;
    if (!vih || FAILED(ReadVideoFormat(*in, &header, &duration)))
        return VFW_E_TYPE_NOT_ACCEPTED;
    // A connected output keeps the FourCC it was connected with, whatever the settings say now.
    if (m_pOutputHeader)
        return CheckOutputTypeFor(header, &vih->bmiHeader, m_pOutputHeader->biCompression) == S_OK
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    return CheckOutputType(header, &vih->bmiHeader) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

bool CH264Encoder::FitsConnection(const BITMAPINFOHEADER& header,
                                  REFERENCE_TIME frameDuration) const {
    const x264_param_t& engine = KeptParams().x264;
    return header.biWidth == engine.i_width && Height(header) == engine.i_height &&
           frameDuration >= kMinFrameDuration &&
           FrameRateNumerator(frameDuration) == engine.i_fps_num;
}

HRESULT CH264Encoder::SetInputType(const CMediaType* mt) {
    if (!mt)
        return E_POINTER;
    if (!IsVideo(*mt) || !IsVideoFormatType(mt->formattype))
        return VFW_E_TYPE_NOT_ACCEPTED;
    m_pInputHeader = nullptr;
    m_mtInput = *mt;
    m_rtFrameDuration = 0;
    const BITMAPINFOHEADER* header = nullptr;
    REFERENCE_TIME duration = 0;
    const HRESULT hr = ReadVideoFormat(m_mtInput, &header, &duration);
    if (FAILED(hr))
        return hr;
    m_rtFrameDuration = duration;
    if (!header)
        return E_FAIL;
    m_pInputHeader = header;
    return S_OK;
}

HRESULT CH264Encoder::SetMediaType(PIN_DIRECTION direction, const CMediaType* mt) {
    if (!mt)
        return E_POINTER;
    if (direction == PINDIR_INPUT) {
        if (CheckInputType(mt) != S_OK)
            return E_FAIL;
        // The connected output's engine was opened for pictures of its size and rate; it takes
        // another colour space of them, through the input picture.
        if (m_pOutputHeader) {
            const BITMAPINFOHEADER* header = nullptr;
            REFERENCE_TIME duration = 0;
            if (FAILED(ReadVideoFormat(*mt, &header, &duration)) ||
                !FitsConnection(*header, duration))
                return E_FAIL;
        }
        if (SetInputType(mt) != S_OK)
            return E_FAIL;
        if (m_pOutputHeader) {
            const int code = GetColorSpace(m_pInputHeader);
            if (FAILED(m_inputPicture.Prepare(code, m_pInputHeader->biWidth,
                                              m_pInputHeader->biHeight)))
                return E_FAIL;
            m_cbInputPicture =
                InputPictureBytes(code, m_pInputHeader->biWidth, m_pInputHeader->biHeight);
        }
        return S_OK;
    }
    if (direction != PINDIR_OUTPUT)
        return S_OK;

    // Nothing of an earlier connection outlives a new one, whether it succeeds or not.
    m_pOutputHeader = nullptr;
    m_bRestartStream = false;
    Forget();
    if (!IsVideo(*mt))
        return E_FAIL;
    if (!IsEqualGUID(mt->formattype, FORMAT_VideoInfo))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const auto* vih = FormatAs<VIDEOINFOHEADER>(*mt, FORMAT_VideoInfo);
    if (!vih)
        return E_POINTER;
    if (!m_pInputHeader || CheckOutputType(m_pInputHeader, &vih->bmiHeader) != S_OK)
        return E_FAIL;
    m_mtOutput = *mt;
    const auto* copy = FormatAs<VIDEOINFOHEADER>(m_mtOutput, FORMAT_VideoInfo);
    if (!copy)
        return E_POINTER;
    m_pOutputHeader = &copy->bmiHeader;
    if (OpenEncoder(m_pInputHeader) != S_OK) {
        m_pOutputHeader = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CH264Encoder::GetMediaType(int position, CMediaType* mt) {
    if (!mt)
        return E_POINTER;
    if (!m_pInputHeader)
        return E_UNEXPECTED;
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;

    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Video);
    mt->bFixedSizeSamples = FALSE;
    mt->bTemporalCompression = FALSE;
    mt->lSampleSize = 0;
    mt->SetFormatType(&FORMAT_VideoInfo);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (!vih)
        return E_POINTER;
    std::memset(vih, 0, sizeof(VIDEOINFOHEADER));
    const LONG width = m_pInputHeader->biWidth;
    const LONG height = Height(*m_pInputHeader);
    vih->rcSource = RECT{0, 0, width, height};
    vih->rcTarget = RECT{0, 0, width, height};

    if (IsVideoFormatType(m_mtInput.formattype)) {
        const BITMAPINFOHEADER* header = nullptr;
        REFERENCE_TIME duration = 0;
        const HRESULT hr = ReadVideoFormat(m_mtInput, &header, &duration);
        if (FAILED(hr))
            return hr;
        vih->AvgTimePerFrame = duration;
    }
    if (FAILED(FillOutputHeader(m_pInputHeader, &vih->bmiHeader)))
        return E_FAIL;
    const GUID subtype = FourCCSubtype(vih->bmiHeader.biCompression);
    mt->SetSubtype(&subtype);
    return S_OK;
}

HRESULT CH264Encoder::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    if (!allocator || !request || !m_pInputHeader || !m_pOutputHeader)
        return E_POINTER;
    request->cBuffers = 1;
    request->cbBuffer = std::max(GetOutputBufferSize(m_pOutputHeader), kMinOutputBufferBytes);
    request->cbAlign = 1;
    request->cbPrefix = 0;
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    if (actual.cBuffers < 1 || actual.cbBuffer < request->cbBuffer)
        return E_FAIL;
    return S_OK;
}

HRESULT CH264Encoder::OpenEncoder(const BITMAPINFOHEADER* inputHeader) {
    CloseEncoder();
    if (!inputHeader)
        return E_POINTER;
    MappedParams mapped;
    AVCEncoderParams& params = mapped.params;
    HRESULT hr = m_settings.ToCoreParams(&params.x264);
    if (FAILED(hr))
        return hr;
    params.x264.i_width = inputHeader->biWidth;
    params.x264.i_height = Height(*inputHeader);
    if (m_rtFrameDuration < kMinFrameDuration)
        return E_INVALIDARG;
    params.x264.i_fps_den = 10000;
    params.x264.i_fps_num = FrameRateNumerator(m_rtFrameDuration);
    const KorvanAVCSettingsData& block = *m_settings.GetData();
    params.bEnableInterlacingSource = block.bEnableInterlacingSource;

    const int code = GetColorSpace(inputHeader);
    hr = m_inputPicture.Prepare(code, inputHeader->biWidth, inputHeader->biHeight);
    if (FAILED(hr))
        return hr;
    m_cbInputPicture = InputPictureBytes(code, inputHeader->biWidth, inputHeader->biHeight);

    const std::u16string statsName = block.wsIntermeiateFile.Read();
    if (m_settings.IsFirstPass() || m_settings.IsSecondPass()) {
        const LONG mode =
            m_settings.IsFirstPass() ? CAVCPassStatsFile::kModeWrite : CAVCPassStatsFile::kModeRead;
        hr = StatsFile().Open(mode, statsName.c_str());
        // A second pass consumed its file at an earlier attempt of this connection, which
        // downstream refused; the text it read serves this attempt.
        if (FAILED(hr) && !(m_settings.IsSecondPass() && KeepsStatsTextOf(statsName)))
            return hr;
        params.pStatsFile = &StatsFile();
    } else {
        StatsFile().Close();
    }
    return Open(&params);
}

HRESULT CH264Encoder::CloseEncoder() {
    Close();
    return S_OK;
}

HRESULT CH264Encoder::StartStreaming() {
    m_rtRunning = 0;
    m_heldAtFlush = 0;
    m_bIdrNext = false;
    m_bRestartStream = false;
    m_bStreamEnded = false;
    // A stop closed the engine; the connection opens it again as it opened it first.
    if (!IsOpen() && m_pOutputHeader && HasKeptParams())
        return Reopen();
    return S_OK;
}

HRESULT CH264Encoder::CompleteConnect(PIN_DIRECTION direction) {
    if (direction == PINDIR_OUTPUT)
        ConnectionMade();
    return S_OK;
}

HRESULT CH264Encoder::BreakConnect(PIN_DIRECTION direction) {
    if (direction == PINDIR_OUTPUT) {
        m_pOutputHeader = nullptr;
        m_bRestartStream = false;
        Forget();
    }
    return S_OK;
}

HRESULT CH264Encoder::RestartStream() {
    m_bRestartStream = false;
    m_bStreamEnded = false;
    m_rtRunning = 0;
    m_heldAtFlush = 0;
    m_bIdrNext = false;
    return Reopen();
}

HRESULT CH264Encoder::StopStreaming() {
    return CloseEncoder();
}

// One input sample into one output sample:
//  - NULL samples E_POINTER; an output sample carrying a media type other than one the codec
//    delivers (CheckTransform) E_FAIL (a downstream format change is refused); an input sample
//    carrying a type of other pictures E_FAIL (the engine was opened for the connected ones);
//  - the first picture after a flush that asked for a new stream opens the engine again; its
//    failure is returned;
//  - an empty input sample S_FALSE; one shorter than a picture of the input format E_FAIL;
//  - an output sample without room E_FAIL;
//  - outside a first pass, an input picture the engine holds back gives S_FALSE; in a first pass
//    every input gives an empty sample;
//  - the output's times come from the running clock (never from the input), its sync point marks
//    an IDR picture, preroll and discontinuity are the input's.
HRESULT CH264Encoder::Transform(IMediaSample* in, IMediaSample* out) {
    if (!in || !out)
        return E_POINTER;
    AM_MEDIA_TYPE* downstream = nullptr;
    if (out->GetMediaType(&downstream) == S_OK) {
        // Downstream may restate what it receives; it cannot have another picture.
        const CMediaType asked(*downstream);
        DeleteMediaType(downstream);
        if (CheckTransform(&m_mtInput, &asked) != S_OK)
            return E_FAIL;
    }
    BYTE* input = nullptr;
    HRESULT hr = in->GetPointer(&input);
    if (FAILED(hr))
        return hr;
    const LONG inputLength = in->GetActualDataLength();
    if (inputLength <= 0)
        return S_FALSE;
    if (!m_pInputHeader)
        return E_POINTER;
    // The engine never reads past the sample, nor reads it in another layout.
    if (static_cast<uint64_t>(inputLength) < m_cbInputPicture ||
        CarriesOtherPictures(in, *m_pInputHeader))
        return E_FAIL;
    BYTE* output = nullptr;
    hr = out->GetPointer(&output);
    if (FAILED(hr))
        return hr;
    const LONG outputSize = out->GetSize();
    if (outputSize <= 0)
        return E_FAIL;
    if (m_bRestartStream) {
        hr = RestartStream();
        if (FAILED(hr))
            return hr;
    }

    LONG written = 0;
    DWORD keyFlags = 0;
    hr = EncodeFrame(output, outputSize, &written, &keyFlags, input, inputLength);
    if (FAILED(hr))
        return hr;
    if (written == 0 && !RunsFirstPass())
        return S_FALSE;

    hr = StampTimes(out, keyFlags);
    if (FAILED(hr))
        return hr;
    hr = CarryFlag(in->IsPreroll(), out, &IMediaSample::SetPreroll);
    if (hr == E_UNEXPECTED)
        return hr;
    hr = CarryFlag(in->IsDiscontinuity(), out, &IMediaSample::SetDiscontinuity);
    if (hr == E_UNEXPECTED)
        return hr;
    return out->SetActualDataLength(written);
}

HRESULT CH264Encoder::EncodeFrame(BYTE* output, LONG outputSize, LONG* written, DWORD* keyFlags,
                                  const BYTE* input, LONG) {
    *written = 0;
    *keyFlags = 0;
    if (!IsOpen())
        return E_POINTER;
    x264_picture_t picture;
    HRESULT hr = m_inputPicture.Fill(input, &picture);
    if (FAILED(hr))
        return hr;
    // The first picture after a flush starts a new GOP, so the pictures held at the flush come
    // out before it and no picture after it refers to them.
    if (m_bIdrNext) {
        picture.i_type = X264_TYPE_IDR;
        m_bIdrNext = false;
    }
    x264_picture_t coded;
    x264_nal_t* nals = nullptr;
    int count = 0;
    hr = Encode(&nals, &count, &picture, &coded);
    if (FAILED(hr))
        return hr;
    // A picture held at a flush is dropped; a first pass keeps only the statistics.
    if (count == 0 || DropHeldPicture())
        return S_OK;
    if (coded.i_type == X264_TYPE_IDR)
        *keyFlags = kKeyFrame;
    if (RunsFirstPass())
        return S_OK;
    return WriteUnits(nals, count, output, outputSize, written);
}

HRESULT CH264Encoder::WriteUnits(const x264_nal_t* nals, int count, BYTE* output, LONG outputSize,
                                 LONG* written) {
    // The units are already in start-code form, escaped: they go as they stand.
    int64_t total = 0;
    for (int i = 0; i < count; ++i)
        total += nals[i].i_payload;
    if (total > outputSize)
        return E_FAIL;
    BYTE* at = output;
    for (int i = 0; i < count; ++i) {
        std::memcpy(at, nals[i].p_payload, static_cast<size_t>(nals[i].i_payload));
        at += nals[i].i_payload;
    }
    *written = static_cast<LONG>(total);
    return S_OK;
}

HRESULT CH264Encoder::StampTimes(IMediaSample* out, DWORD keyFlags) {
    REFERENCE_TIME start = m_rtRunning;
    REFERENCE_TIME stop = m_rtRunning + m_rtFrameDuration;
    m_rtRunning = stop;
    const HRESULT hr = out->SetTime(&start, &stop);
    if (FAILED(hr))
        return hr;
    return out->SetSyncPoint((keyFlags & kKeyFrame) ? TRUE : FALSE);
}

HRESULT CH264Encoder::StampOutput(IMediaSample* out, LONG written, DWORD keyFlags) {
    const HRESULT hr = StampTimes(out, keyFlags);
    if (FAILED(hr))
        return hr;
    out->SetPreroll(FALSE);
    out->SetDiscontinuity(FALSE);
    return out->SetActualDataLength(written);
}

bool CH264Encoder::DropHeldPicture() {
    if (m_heldAtFlush <= 0)
        return false;
    --m_heldAtFlush;
    return true;
}

HRESULT CH264Encoder::DrainPicture(IMediaSample* out) {
    m_bStreamEnded = true;
    // Pictures held when a flush asked for a new stream belong to the flushed one.
    if (!IsOpen() || m_bRestartStream)
        return S_FALSE;
    x264_nal_t* nals = nullptr;
    int count = 0;
    x264_picture_t coded;
    // The engine gives one held picture a call; the bound keeps a stuck engine from looping.
    for (int calls = DelayedFrames() + 1; calls > 0; --calls) {
        HRESULT hr = EncodeDelayed(&nals, &count, &coded);
        if (hr != S_OK)
            return FAILED(hr) ? hr : EndDrain();
        // A first pass encodes what is held for the statistics and delivers nothing.
        if (count == 0 || RunsFirstPass() || DropHeldPicture())
            continue;
        if (!out)
            return E_POINTER;
        BYTE* output = nullptr;
        hr = out->GetPointer(&output);
        if (FAILED(hr))
            return hr;
        LONG written = 0;
        hr = WriteUnits(nals, count, output, out->GetSize(), &written);
        if (FAILED(hr))
            return hr;
        return StampOutput(out, written, coded.i_type == X264_TYPE_IDR ? kKeyFrame : 0);
    }
    return EndDrain();
}

HRESULT CH264Encoder::EndDrain() {
    // A first pass is complete once the engine is empty: its statistics must be stored before
    // the stream may end as a success, so the engine closes here rather than at the stop.
    if (!IsWritingStatistics())
        return S_FALSE;
    const HRESULT hr = Close();
    return FAILED(hr) ? hr : S_FALSE;
}

HRESULT CH264Encoder::DiscardDelayed() {
    // After the end of the stream the engine, drained, takes no further picture, and the
    // pictures that follow are a stream of their own; an engine that has given out nothing
    // holds the stream's first access unit with its headers and message. Either way the stream
    // after the flush starts afresh. The engine is opened again only when a picture comes, so
    // that a flush with nothing after it leaves a first pass's statistics of the stream before.
    if (!IsOpen() || m_bStreamEnded || IsDrained() || (!HasGivenOutput() && !RunsFirstPass())) {
        m_bRestartStream = HasKeptParams();
        return S_OK;
    }
    // The engine takes no pictures after it has been emptied, so the held ones are encoded later
    // as they come out and dropped then. A first pass delivers none of them anyway and keeps
    // their statistics.
    if (RunsFirstPass())
        return S_OK;
    m_heldAtFlush = DelayedFrames();
    m_bIdrNext = true;
    return S_OK;
}

HRESULT CH264Encoder::SetSettingsXml(LPCWSTR xml) {
    if (!xml)
        return E_POINTER;
    return m_settings.LoadXml(xml);
}

HRESULT CH264Encoder::GetSettingsXml(BSTR* out, LPCWSTR className) {
    return m_settings.GetXml(out, className);
}

HRESULT CH264Encoder::ApplyProfile(void* profile, LONG type) {
    if (!m_pInputHeader || !m_pOutputHeader)
        return S_OK;
    if (!profile)
        return E_POINTER;
    if (type != kProfileTypeFlat)
        return S_OK;
    return m_settings.FromProfile(static_cast<KorvanPropertyAVCProfile*>(profile));
}

HRESULT CH264Encoder::GetProfile(void* profile, LONG) {
    return profile ? S_OK : E_POINTER;
}
