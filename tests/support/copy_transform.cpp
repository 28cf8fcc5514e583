/*
 * Copies each input sample's bytes unchanged into the output sample, in a filter bound to one
 * major type and, optionally, one output subtype. Both GUIDs are fixed at construction, and the
 * type GetMediaType offers is built from them and the input type, so it passes CheckTransform for
 * that input. While streaming, Transform first settles a format attached to the output buffer,
 * then decides whether to drop the sample, and only then copies.
 */
#include "support/copy_transform.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace korvan::testing {

CCopyTransform::CCopyTransform(LPUNKNOWN pUnk, const GUID& majorType, const GUID& outputSubtype)
    : CTransformFilter(u"Copy transform", pUnk, CLSID_KorvanCopyTransform), m_majorType(majorType),
      m_outputSubtype(outputSubtype) {}

CUnknown* CCopyTransform::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    // The output subtype stays GUID_NULL here, so instances made this way offer the input type as
    // it is. phr is written only when the allocation yields null.
    CUnknown* filter = new (std::nothrow) CCopyTransform(pUnk, MEDIATYPE_Video);
    if (!filter && phr)
        *phr = E_OUTOFMEMORY;
    return filter;
}

HRESULT CCopyTransform::CheckInputType(const CMediaType* mtIn) {
    return IsEqualGUID(*mtIn->Type(), m_majorType) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CCopyTransform::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
    if (!IsEqualGUID(*mtIn->Type(), *mtOut->Type()))
        return VFW_E_TYPE_NOT_ACCEPTED;
    // GUID_NULL stands for no fixed subtype: the subtypes are then not compared at all, and
    // matching major types are enough.
    if (!IsEqualGUID(m_outputSubtype, GUID_NULL) &&
        !IsEqualGUID(*mtOut->Subtype(), m_outputSubtype))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CCopyTransform::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) {
    // As many buffers of the size the input negotiated.
    ALLOCATOR_PROPERTIES input{1, 4096, 1, 0};
    if (m_pInput->Allocator())
        m_pInput->Allocator()->GetProperties(&input);
    // Each field takes the larger of the two wishes, with at least one buffer and an alignment of
    // 1. For example, a zeroed pprop and an input of 4 buffers of 1000 bytes give a request for 4
    // buffers of 1000 bytes.
    ALLOCATOR_PROPERTIES request{std::max<LONG>(pprop->cBuffers, std::max<LONG>(input.cBuffers, 1)),
                                 std::max(pprop->cbBuffer, input.cbBuffer),
                                 std::max<LONG>(pprop->cbAlign, 1), pprop->cbPrefix};
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = pAllocator->SetProperties(&request, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may succeed yet grant less than was asked. Smaller buffers are refused because
    // Transform needs room for a whole input sample; a lower buffer count is let through.
    return actual.cbBuffer >= request.cbBuffer ? S_OK : E_FAIL;
}

HRESULT CCopyTransform::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    const HRESULT hr = pMediaType->Set(m_pInput->CurrentMediaType());
    if (SUCCEEDED(hr) && !IsEqualGUID(m_outputSubtype, GUID_NULL))
        pMediaType->SetSubtype(&m_outputSubtype);
    return hr;
}

HRESULT CCopyTransform::Transform(IMediaSample* pIn, IMediaSample* pOut) {
    // Counted before any exit, so refused and dropped samples advance the count too. With
    // m_dropEvery at 3, calls 3, 6 and 9 are the dropped ones.
    const int count = ++m_transforms;
    AM_MEDIA_TYPE* requested = nullptr;
    if (pOut->GetMediaType(&requested) == S_OK && requested) {
        // Downstream asks for a new format: take it when it fits the input.
        const CMediaType type(*requested);
        // The local type is a copy, so the requested one can be freed before the check and neither
        // outcome leaks it.
        DeleteMediaType(requested);
        if (CheckTransform(&m_pInput->CurrentMediaType(), &type) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
        m_pOutput->CurrentMediaType() = type;
        ++m_formatChanges;
    }
    // This comes after the format change, so a type attached to a dropped sample's buffer still
    // takes effect.
    if (m_dropEvery > 0 && count % m_dropEvery == 0)
        return S_FALSE;
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    pIn->GetPointer(&src);
    pOut->GetPointer(&dst);
    const LONG length = pIn->GetActualDataLength();
    if (length > pOut->GetSize())
        return E_FAIL;
    if (length > 0)
        std::memcpy(dst, src, static_cast<size_t>(length));
    return pOut->SetActualDataLength(length);
}

HRESULT CCopyTransform::StartStreaming() {
    ++m_startStreaming;
    return S_OK;
}

HRESULT CCopyTransform::StopStreaming() {
    ++m_stopStreaming;
    return S_OK;
}

} // namespace korvan::testing
