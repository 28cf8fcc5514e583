/*
 * Manages media type records whose format block and pUnk reference belong to the record holding
 * them. The free functions copy and release such records, using the COM task allocator so that
 * blocks can pass between modules. CMediaType builds on them: Set makes a complete copy before
 * giving up the old contents, and the format methods funnel into ReplaceFormatBuffer and
 * ResetFormatBuffer, which keep pbFormat and cbFormat in agreement. Matching treats GUID_NULL as
 * an open field.
 */
#include "platform/dshow/media_type.h"

#include <cstring>

namespace {

void MakeEmpty(AM_MEDIA_TYPE& mt) {
    // Zeroing gives GUID_NULL in each GUID and no format. Nothing is released here, so a record
    // that owns a block or reference must go through FreeMediaType first.
    std::memset(&mt, 0, sizeof(mt));
    mt.lSampleSize = 1;
    mt.bFixedSizeSamples = TRUE;
}

// Format bytes are compared only when both blocks really hold them.
bool SameFormatBytes(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
    if (a.cbFormat != b.cbFormat)
        return false;
    if (a.cbFormat == 0)
        return true;
    // The counts agree but at least one block is missing; the two are equal when both are.
    if (!a.pbFormat || !b.pbFormat)
        return a.pbFormat == b.pbFormat;
    return std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0;
}

} // namespace

// The target's old contents are overwritten without being freed, so a target that owns anything
// must be released beforehand.
HRESULT CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource) {
    if (!pmtTarget || !pmtSource)
        return E_POINTER;
    *pmtTarget = *pmtSource;
    // The plain assignment copied the source's pointer. It is cleared at once so that the target
    // never appears to own the source's block.
    pmtTarget->pbFormat = nullptr;
    // A count without a block is brought to zero, so the copy does not claim bytes it lacks.
    if (!pmtSource->pbFormat)
        pmtTarget->cbFormat = 0;
    if (pmtTarget->cbFormat != 0) {
        pmtTarget->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(pmtTarget->cbFormat));
        if (!pmtTarget->pbFormat) {
            pmtTarget->cbFormat = 0;
            // No reference has been added yet; leaving the pointer would make a later
            // FreeMediaType release one that belongs to the source.
            pmtTarget->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(pmtTarget->pbFormat, pmtSource->pbFormat, pmtTarget->cbFormat);
    }
    if (pmtTarget->pUnk)
        pmtTarget->pUnk->AddRef();
    return S_OK;
}

void FreeMediaType(AM_MEDIA_TYPE& mt) {
    if (mt.pbFormat)
        CoTaskMemFree(mt.pbFormat);
    mt.cbFormat = 0;
    mt.pbFormat = nullptr;
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* pSrc) {
    if (!pSrc)
        return nullptr;
    auto* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!pmt)
        return nullptr;
    if (FAILED(CopyMediaType(pmt, pSrc))) {
        // A failed copy leaves no block or reference in the record, so the record's own memory is
        // all there is to free.
        CoTaskMemFree(pmt);
        return nullptr;
    }
    return pmt;
}

void DeleteMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

CMediaType::CMediaType() {
    MakeEmpty(*this);
}

CMediaType::CMediaType(const GUID* type) {
    MakeEmpty(*this);
    if (type)
        majortype = *type;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr) {
    MakeEmpty(*this);
    const HRESULT hr = CopyMediaType(this, &rt);
    // On success *phr is left alone, so an earlier failure in it is not overwritten.
    if (FAILED(hr) && phr)
        *phr = hr;
}

CMediaType::CMediaType(const CMediaType& rt) : AM_MEDIA_TYPE() {
    MakeEmpty(*this);
    CopyMediaType(this, &rt);
}

CMediaType::~CMediaType() {
    FreeMediaType(*this);
}

CMediaType& CMediaType::operator=(const CMediaType& rt) {
    Set(rt);
    return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& rt) {
    Set(rt);
    return *this;
}

// Sample size, the fixed-size and compression flags and pUnk are not compared: two types differing
// in lSampleSize alone are equal.
bool CMediaType::operator==(const CMediaType& rt) const {
    return IsEqualGUID(majortype, rt.majortype) && IsEqualGUID(subtype, rt.subtype) &&
           IsEqualGUID(formattype, rt.formattype) && SameFormatBytes(*this, rt);
}

HRESULT CMediaType::Set(const CMediaType& rt) {
    return Set(static_cast<const AM_MEDIA_TYPE&>(rt));
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& rt) {
    if (&rt == this)
        return S_OK;
    // Copy first, so a source that shares our block or reference survives.
    AM_MEDIA_TYPE copy;
    const HRESULT hr = CopyMediaType(&copy, &rt);
    FreeMediaType(*this);
    if (FAILED(hr)) {
        // Out of memory leaves an empty type and not the old one; the assignment operators drop
        // the result, so callers who need it use Set.
        MakeEmpty(*this);
        return E_OUTOFMEMORY;
    }
    // Ownership of the block and reference moves here with the plain assignment, so the local copy
    // must not be freed.
    static_cast<AM_MEDIA_TYPE&>(*this) = copy;
    return S_OK;
}

BOOL CMediaType::IsValid() const {
    return !IsEqualGUID(majortype, GUID_NULL);
}

ULONG CMediaType::GetSampleSize() const {
    return IsFixedSize() ? lSampleSize : 0;
}

void CMediaType::SetSampleSize(ULONG sz) {
    if (sz == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = sz;
    }
}

void CMediaType::SetVariableSize() {
    // lSampleSize keeps its old value; GetSampleSize answers 0 from now on because it checks the
    // flag first.
    bFixedSizeSamples = FALSE;
}

void CMediaType::SetTemporalCompression(BOOL bCompressed) {
    bTemporalCompression = bCompressed;
}

BOOL CMediaType::SetFormat(BYTE* pFormat, ULONG cb) {
    if (cb == 0) {
        ResetFormatBuffer();
        return TRUE;
    }
    // pFormat must not point into the current block, which may be freed before the bytes are
    // copied. When allocation fails, the old format stays.
    if (!pFormat || !AllocFormatBuffer(cb))
        return FALSE;
    std::memcpy(pbFormat, pFormat, cb);
    return TRUE;
}

// Takes ownership without copying, so pFormat must come from CoTaskMemAlloc: it is later released
// with CoTaskMemFree.
void CMediaType::SetFormatOwned(BYTE* pFormat, ULONG cb) {
    ResetFormatBuffer();
    pbFormat = pFormat;
    cbFormat = pFormat ? cb : 0;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
    return ReplaceFormatBuffer(length, false);
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
    return ReplaceFormatBuffer(length, true);
}

// A length of zero or a failed allocation returns null and leaves the current block as it was.
// Growing from 88 to 112 with keepBytes carries 88 bytes over and leaves the last 24
// uninitialised; shrinking keeps the first bytes that fit.
BYTE* CMediaType::ReplaceFormatBuffer(ULONG length, bool keepBytes) {
    if (length == 0)
        return nullptr;
    // The block is reused with its old contents even when keepBytes is false, so callers must fill
    // it completely.
    if (cbFormat == length && pbFormat)
        return pbFormat;
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!block)
        return nullptr;
    if (keepBytes && pbFormat && cbFormat)
        std::memcpy(block, pbFormat, cbFormat < length ? cbFormat : length);
    ResetFormatBuffer();
    pbFormat = block;
    cbFormat = length;
    return block;
}

void CMediaType::ResetFormatBuffer() {
    if (pbFormat)
        CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

void CMediaType::InitMediaType() {
    FreeMediaType(*this);
    MakeEmpty(*this);
}

// GUID_NULL in ppartial matches anything: a partial type naming just a major type accepts every
// subtype and format. Once it names a format type, the format bytes must be equal as well.
BOOL CMediaType::MatchesPartial(const CMediaType* ppartial) const {
    if (!IsEqualGUID(ppartial->majortype, GUID_NULL) &&
        !IsEqualGUID(majortype, ppartial->majortype))
        return FALSE;
    if (!IsEqualGUID(ppartial->subtype, GUID_NULL) && !IsEqualGUID(subtype, ppartial->subtype))
        return FALSE;
    if (!IsEqualGUID(ppartial->formattype, GUID_NULL)) {
        if (!IsEqualGUID(formattype, ppartial->formattype))
            return FALSE;
        if (!SameFormatBytes(*this, *ppartial))
            return FALSE;
    }
    return TRUE;
}

BOOL CMediaType::IsPartiallySpecified() const {
    // An open subtype alone still names a connectable type.
    return IsEqualGUID(majortype, GUID_NULL) || IsEqualGUID(formattype, GUID_NULL);
}
