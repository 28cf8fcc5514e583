#include "decoder/color_converter.h"

#include <cstdint>

namespace {

struct SubtypeFormat {
    const GUID* subtype;
    UMC::ColorFormat format;
};

const SubtypeFormat kSubtypeFormats[] = {
    {&MEDIASUBTYPE_YV12, UMC::YV12},     {&MEDIASUBTYPE_YVU9, UMC::YVU9},
    {&MEDIASUBTYPE_YUY2, UMC::YUY2},     {&MEDIASUBTYPE_YVYU, UMC::YVYU},
    {&MEDIASUBTYPE_UYVY, UMC::UYVY},     {&MEDIASUBTYPE_RGB24, UMC::RGB24},
    {&MEDIASUBTYPE_RGB32, UMC::RGB32},   {&MEDIASUBTYPE_RGB565, UMC::RGB565},
    {&MEDIASUBTYPE_RGB555, UMC::RGB555},
};

constexpr DWORD kFourCCNV12 = 0x3231564E; // 'NV12', first character in the lowest byte

} // namespace

HRESULT SubtypeToColorFormat(const GUID& subtype, UMC::ColorFormat* code) {
    if (!code)
        return E_POINTER;
    for (const SubtypeFormat& row : kSubtypeFormats)
        if (IsEqualGUID(subtype, *row.subtype)) {
            *code = row.format;
            return S_OK;
        }
    if (subtype.Data1 == kFourCCNV12) {
        *code = UMC::NV12;
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT CVeltoUMCColorConverter::Setup(const CEMMediaType* outputType) {
    m_source.Close();
    m_destination.Close();
    if (m_lSourceFormat == UMC::NONE)
        return E_FAIL;
    if (!outputType)
        return E_POINTER;
    if (outputType != &m_outputType && FAILED(m_outputType.Assign(outputType)))
        return E_OUTOFMEMORY;
    const HRESULT hr = PlanPictures();
    if (FAILED(hr)) {
        m_source.Close();
        m_destination.Close();
    }
    return hr;
}

HRESULT CVeltoUMCColorConverter::PlanPictures() {
    const BITMAPINFOHEADER* bih = m_outputType.GetBitmapInfoHeader();
    if (!bih)
        return E_POINTER;
    HRESULT hr = m_outputType.GetSourceRect(&m_rcSource);
    if (FAILED(hr))
        return hr;
    UMC::ColorFormat target = UMC::NONE;
    hr = SubtypeToColorFormat(m_outputType.subtype, &target);
    if (FAILED(hr))
        return hr;

    const Ipp32s width = PictureSide(bih->biWidth), height = PictureSide(bih->biHeight);
    const Ipp32s shownWidth = PictureSide(m_rcSource.right),
                 shownHeight = PictureSide(m_rcSource.bottom);
    if (m_destination.Init(width, height, target, 0) != UMC::UMC_OK ||
        m_destination.LimitImageSize(shownWidth, shownHeight) != UMC::UMC_OK)
        return E_INVALIDARG;
    // I420 and YV12 differ only in plane order, which the decoder writes by the target's format.
    if (m_lSourceFormat == target || (m_lSourceFormat == UMC::YUV420 && target == UMC::YV12)) {
        m_bPassThrough = true;
        return S_OK;
    }
    m_bPassThrough = false;
    if (m_source.Init(width, height, m_lSourceFormat, 0) != UMC::UMC_OK ||
        m_source.Alloc() != UMC::UMC_OK ||
        m_source.LimitImageSize(shownWidth, shownHeight) != UMC::UMC_OK)
        return E_INVALIDARG;
    return S_OK;
}

UMC::VideoData* CVeltoUMCColorConverter::GetTargetPicture(IMediaSample* sample) {
    if (!sample)
        return nullptr;
    BYTE* buffer = nullptr;
    if (FAILED(sample->GetPointer(&buffer)) || !buffer)
        return nullptr;
    // Only the size the sample reports is known to be there; a sample that reports none gets
    // nothing written into it.
    const LONG size = sample->GetSize();
    if (size < 1 ||
        m_destination.SetBufferPointer(buffer, static_cast<size_t>(size)) != UMC::UMC_OK) {
        // Never left over an earlier sample's buffer, which may be back with its allocator.
        m_destination.SetBufferPointer(nullptr, 0);
        return nullptr;
    }
    if (m_bPassThrough)
        return &m_destination;
    if (!m_source.IsWritable())
        return nullptr;
    m_source.Reset();
    return &m_source;
}

HRESULT CVeltoUMCColorConverter::Convert(IMediaSample* sample) {
    if (!sample)
        return E_POINTER;
    // A source that holds no picture (a drained decoder) leaves the destination empty.
    if (!m_bPassThrough && m_source.GetDataSize() > 0 &&
        GetFrame(&m_source, &m_destination) != UMC::UMC_OK)
        return E_FAIL;
    // The destination lies within the sample's GetSize, so its byte count fits.
    const size_t bytes = m_destination.GetDataSize();
    const HRESULT hr = sample->SetActualDataLength(static_cast<LONG>(bytes));
    if (FAILED(hr))
        return hr;
    return bytes == 0 ? S_FALSE : S_OK;
}

Ipp32s PictureSide(LONG v) {
    const int64_t m = v < 0 ? -static_cast<int64_t>(v) : v;
    return m > INT32_MAX ? INT32_MAX : static_cast<Ipp32s>(m);
}
