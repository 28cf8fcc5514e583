/*
 * Plays a decoder whose behaviour is dictated by the bytes of its input, so that tests can drive a
 * real graph and check what comes out. Setting an input type fixes the single output type the
 * codec offers. Each sample then goes through DecodeSample, which fills and passes on pictures by
 * way of DeliverPicture, and EndOfStream takes the same road for held pictures. One mutex guards
 * the recorded types and tags, which tests may read while samples flow. The filter puts the codec
 * in its list, can keep settings texts in memory, and can slip a recording allocator in front of
 * its connected output pin's own.
 */
#include "test_decoder.h"

#include <algorithm>
#include <cstring>

namespace korvan::testing {

namespace {

CMediaType VideoInfoType(const GUID& subtype, DWORD compression, WORD bits, LONG w, LONG h,
                         REFERENCE_TIME avg) {
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    *vih = VIDEOINFOHEADER{};
    vih->AvgTimePerFrame = avg;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = w;
    vih->bmiHeader.biHeight = h;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = bits;
    vih->bmiHeader.biCompression = compression;
    // Bytes of one picture: 32 x 16 at 12 bits gives 32 * 16 * 12 / 8 = 768.
    vih->bmiHeader.biSizeImage = static_cast<DWORD>(w * h * bits / 8);
    mt.SetSampleSize(vih->bmiHeader.biSizeImage);
    return mt;
}

// The largest picture the tests use, so that a format change needs no new buffers.
constexpr LONG kBufferSize = 64 * 64 * 2;

} // namespace

CMediaType TestInputType(LONG w, LONG h, REFERENCE_TIME avg) {
    const GUID subtype = FourCCSubtype(kTestFourCC);
    CMediaType mt = VideoInfoType(subtype, kTestFourCC, 24, w, h, avg);
    // Replaces the fixed sample size set by VideoInfoType, since an input sample is a few control
    // bytes and not a whole 24-bit picture.
    mt.SetVariableSize();
    return mt;
}

// The frame duration is fixed at 400000 units of 100 ns (40 ms), whatever the input type says.
CMediaType Yv12Type(LONG w, LONG h) {
    return VideoInfoType(MEDIASUBTYPE_YV12, MakeFourCC('Y', 'V', '1', '2'), 12, w, h, 400000);
}

// Pictures(2, 7) asks DecodeSample for two pictures, filled with 7 and 8; the two trailing zeros
// are not read there.
std::vector<BYTE> Pictures(BYTE pictures, BYTE tag) {
    return {pictures, tag, 0, 0};
}

CTestCodec::CTestCodec(DWORD fourcc, const GUID& guid)
    : CVeltoBaseVideoDecoder("CTestCodec", "codec of the tests", guid), m_fourcc(fourcc) {}

HRESULT CTestCodec::CheckInputType(const CMediaType* input) {
    if (!input)
        return E_POINTER;
    // The length test matters beyond this check: SetMediaType and GetAvgTimePerFrame read the
    // format block as a VIDEOINFOHEADER.
    if (!IsEqualGUID(input->majortype, MEDIATYPE_Video) ||
        !IsEqualGUID(input->subtype, FourCCSubtype(m_fourcc)) ||
        !IsEqualGUID(input->formattype, FORMAT_VideoInfo) ||
        input->cbFormat < sizeof(VIDEOINFOHEADER))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// Sizes are not compared, so a YV12 type of another width or height passes too. A null type on
// either side is answered as not accepted, not as E_POINTER.
HRESULT CTestCodec::CheckTransform(const CMediaType* input, const CMediaType* output) {
    if (CheckInputType(input) != S_OK || !output)
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (!IsEqualGUID(output->majortype, MEDIATYPE_Video) ||
        !IsEqualGUID(output->subtype, MEDIASUBTYPE_YV12) ||
        !IsEqualGUID(output->formattype, FORMAT_VideoInfo) || !output->pbFormat)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CTestCodec::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    if (!allocator || !request)
        return E_POINTER;
    request->cBuffers = 2;
    // Fixed and independent of the connected type: 8192 bytes, while a 64 x 64 YV12 picture takes
    // 6144.
    request->cbBuffer = kBufferSize;
    request->cbAlign = 1;
    request->cbPrefix = 0;
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    // SetProperties may succeed with smaller buffers than requested, so the size granted is
    // checked as well.
    return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CTestCodec::SetMediaType(PIN_DIRECTION direction, const CMediaType* type) {
    if (!type)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    if (direction == PINDIR_OUTPUT) {
        m_output = *type;
        return S_OK;
    }
    m_inputs.push_back(*type);
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
    // The list is rebuilt for each input type, so a change from 32 x 16 to 64 x 32 leaves only the
    // 64 x 32 output on offer.
    m_vOutputTypes.clear();
    m_vOutputTypes.push_back(Yv12Type(vih->bmiHeader.biWidth, vih->bmiHeader.biHeight));
    return S_OK;
}

// Returns S_OK for a picture delivered, S_FALSE when no buffer was to be had, and otherwise the
// provider's own result.
HRESULT CTestCodec::DeliverPicture(IVeltoOutputSamplesProvider* provider, BYTE value, DWORD flags,
                                   bool syncPoint) {
    IMediaSample* out = nullptr;
    HRESULT hr = provider->GetDeliveryBuffer(&out, nullptr, nullptr, flags, syncPoint);
    if (FAILED(hr))
        return hr;
    if (hr != S_OK || !out) {
        if (out)
            out->Release();
        ++m_noBuffer;
        return S_FALSE;
    }
    LONG size = 0;
    {
        // The size is read after the buffer was obtained, so an output type set during that call
        // already counts. The lock is not recursive and is held for this read only, never across a
        // call to the provider, where a SetMediaType on the same thread would deadlock.
        std::lock_guard<std::mutex> lock(m_lock);
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_output.pbFormat);
        size = vih ? static_cast<LONG>(vih->bmiHeader.biSizeImage) : 0;
    }
    // Limits the fill to the buffer's capacity, should the type describe a larger picture.
    size = std::min(size, out->GetSize());
    BYTE* data = nullptr;
    out->GetPointer(&data);
    std::memset(data, value, static_cast<size_t>(size));
    out->SetActualDataLength(size);
    hr = provider->DeliverSample(out);
    // Drops the reference that came with GetDeliveryBuffer, whether or not delivery succeeded.
    out->Release();
    return hr;
}

HRESULT CTestCodec::DecodeSample(IMediaSample* input, IVeltoOutputSamplesProvider* provider) {
    if (!input || !provider)
        return E_POINTER;
    ++m_decoded;
    BYTE* data = nullptr;
    input->GetPointer(&data);
    const LONG length = input->GetActualDataLength();
    // Short samples are valid input: an empty one finishes no pictures and returns S_FALSE, and
    // one of a single byte has tag 0.
    const BYTE count = length > 0 ? data[0] : 0;
    const BYTE tag = length > 1 ? data[1] : 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Recorded before the failure test, so a sample that fails decoding still shows up in
        // DecodedTags.
        m_tags.push_back(tag);
    }
    if (count == kFailDecoding)
        return E_FAIL;
    const bool syncInput = input->IsSyncPoint() == S_OK;
    int delivered = 0;
    for (BYTE i = 0; i < count; ++i) {
        LONG toDrop = 0;
        HRESULT hr = provider->GetFramesToDrop(&toDrop);
        if (FAILED(hr))
            return hr;
        // The drop count is asked for again before each picture. A dropped picture still uses up
        // its index: with 3 pictures, tag 7 and the first dropped, the bytes delivered are 8 and
        // 9.
        if (toDrop >= 1) {
            provider->FrameDropped();
            ++m_dropped;
            continue;
        }
        // Only the first picture really delivered from a sync point sample is marked as one; if
        // earlier ones were dropped or got no buffer, the mark moves on to the next. The fill byte
        // wraps, so tag 255 is followed by 0.
        hr = DeliverPicture(provider, static_cast<BYTE>(tag + i), 0, syncInput && delivered == 0);
        if (FAILED(hr))
            return hr;
        delivered += hr == S_OK;
    }
    return delivered ? S_OK : S_FALSE;
}

HRESULT CTestCodec::StartStreaming() {
    ++m_starts;
    return S_OK;
}

HRESULT CTestCodec::StopStreaming() {
    ++m_stops;
    return S_OK;
}

HRESULT CTestCodec::BeginFlush() {
    ++m_beginFlushes;
    return S_OK;
}

HRESULT CTestCodec::EndFlush() {
    ++m_endFlushes;
    return S_OK;
}

HRESULT CTestCodec::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) {
    ++m_newSegments;
    return S_OK;
}

// Held pictures are filled with 0xE0, 0xE1 and so on, without asking for the drop count. The first
// one not delivered ends the loop, yet the result stays S_OK. A null provider is only counted.
HRESULT CTestCodec::EndOfStream(IVeltoOutputSamplesProvider* provider) {
    ++m_endOfStreams;
    for (int i = 0; provider && i < m_heldAtEnd; ++i)
        if (DeliverPicture(provider, static_cast<BYTE>(0xE0 + i), AM_GBF_NOTASYNCPOINT, false) !=
            S_OK)
            break;
    return S_OK;
}

bool CTestCodec::CanStartDecodingAt(IMediaSample* sample) {
    BYTE* data = nullptr;
    // The tag is compared as an int from 0 to 255, so the default m_startTag of -1 matches no
    // sample.
    if (sample->GetActualDataLength() > 1 && SUCCEEDED(sample->GetPointer(&data)) &&
        data[1] == m_startTag)
        return true;
    return CVeltoBaseVideoDecoder::CanStartDecodingAt(sample);
}

// A nonzero override wins; otherwise the latest input type decides, and 0 is returned before any
// type is set.
REFERENCE_TIME CTestCodec::GetAvgTimePerFrame() {
    if (m_frameTime != 0)
        return m_frameTime;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_inputs.empty() || !m_inputs.back().pbFormat)
        return 0;
    return reinterpret_cast<const VIDEOINFOHEADER*>(m_inputs.back().pbFormat)->AvgTimePerFrame;
}

std::vector<BYTE> CTestCodec::DecodedTags() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_tags;
}

CMediaType CTestCodec::OutputType() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_output;
}

std::vector<CMediaType> CTestCodec::InputTypes() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_inputs;
}

// Holds its own reference on the inner allocator until destruction. The recorder's count starts at
// 1, and that reference belongs to whoever created it.
CRecordingAllocator::CRecordingAllocator(IMemAllocator* inner) : m_inner(inner) {
    m_inner->AddRef();
}

CRecordingAllocator::~CRecordingAllocator() {
    m_inner->Release();
}

std::vector<DWORD> CRecordingAllocator::Flags() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_flags;
}

STDMETHODIMP CRecordingAllocator::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMemAllocator)) {
        *ppv = static_cast<IMemAllocator*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CRecordingAllocator::AddRef() {
    return ++m_refs;
}

STDMETHODIMP_(ULONG) CRecordingAllocator::Release() {
    // The count is kept in a local because the object's members are gone after the delete.
    const ULONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return refs;
}

STDMETHODIMP CRecordingAllocator::SetProperties(ALLOCATOR_PROPERTIES* request,
                                                ALLOCATOR_PROPERTIES* actual) {
    return m_inner->SetProperties(request, actual);
}

STDMETHODIMP CRecordingAllocator::GetProperties(ALLOCATOR_PROPERTIES* props) {
    return m_inner->GetProperties(props);
}

STDMETHODIMP CRecordingAllocator::Commit() {
    return m_inner->Commit();
}

STDMETHODIMP CRecordingAllocator::Decommit() {
    return m_inner->Decommit();
}

STDMETHODIMP CRecordingAllocator::GetBuffer(IMediaSample** buffer, REFERENCE_TIME* start,
                                            REFERENCE_TIME* stop, DWORD flags) {
    {
        // Flags are noted before the request is passed on, so calls that fail or wait are recorded
        // too. The lock is released first, as GetBuffer can block until a buffer is free and Flags
        // must still answer.
        std::lock_guard<std::mutex> lock(m_lock);
        m_flags.push_back(flags);
    }
    return m_inner->GetBuffer(buffer, start, stop, flags);
}

STDMETHODIMP CRecordingAllocator::ReleaseBuffer(IMediaSample* buffer) {
    return m_inner->ReleaseBuffer(buffer);
}

CTestDecoderFilter::CTestDecoderFilter(const Options& options)
    : CVeltoDShowBaseVideoDecoder(nullptr, CLSID_KorvanTestDecoder), m_options(options) {
    if (m_options.withCodec) {
        m_codec = new CTestCodec();
        AddCodec(m_codec);
        SelectCodec(kTestCodecGuid);
    }
    SetFilterName(u"Korvan Decoder");
    // Comes last, when the codec is selected and the members exist, so that settings overrides
    // called from here find a complete filter.
    if (m_options.persistInRegistry)
        LoadSettings(this);
}

CTestDecoderFilter::~CTestDecoderFilter() {
    // Done in this destructor because the overrides and the texts they use still exist here; by
    // the time the base destructor runs, both are gone.
    if (m_options.persistInRegistry)
        SaveSettings(this);
}

HRESULT CTestDecoderFilter::GetSettingsName(std::vector<std::u16string>& names) {
    names = m_options.settingsNames;
    return S_OK;
}

STDMETHODIMP CTestDecoderFilter::SetSettingsXml(BSTR xml) {
    if (!m_options.keepsSettings)
        return CVeltoDShowBaseVideoDecoder::SetSettingsXml(xml);
    if (!xml)
        return E_POINTER;
    const std::u16string text(xml, SysStringLen(xml));
    // A refused text leaves no trace in m_applied.
    if (text == m_options.refusedText)
        return E_INVALIDARG;
    m_applied.push_back(text);
    return S_OK;
}

STDMETHODIMP CTestDecoderFilter::GetSettingsXml(BSTR* xml, LPCWSTR settingsName) {
    if (!m_options.keepsSettings)
        return CVeltoDShowBaseVideoDecoder::GetSettingsXml(xml, settingsName);
    if (!xml || !settingsName)
        return E_POINTER;
    // An unknown name is no error: it gives a null text with S_OK. A text that is found is a new
    // BSTR, which the caller must free.
    const auto found = m_texts.find(settingsName);
    *xml = found == m_texts.end() ? nullptr : SysAllocString(found->second.c_str());
    return S_OK;
}

CRecordingAllocator* CTestDecoderFilter::RecordAllocatorFlags() {
    CAutoLock lock(&m_csFilter);
    if (!m_pOutput || !m_pOutput->m_pAllocator)
        return nullptr;
    // The recorder must take its reference on the old allocator before the pin's is released, or
    // the allocator could be destroyed in between. The returned pointer carries no reference of
    // its own and is valid only while the pin keeps the recorder.
    auto* recorder = new CRecordingAllocator(m_pOutput->m_pAllocator);
    m_pOutput->m_pAllocator->Release();
    m_pOutput->m_pAllocator = recorder; // the pin's reference
    return recorder;
}

} // namespace korvan::testing
