// CMediaType: an AM_MEDIA_TYPE that owns its format block and pUnk
// reference, and the free functions that copy and free raw records.
#pragma once

#include "platform/dshow/dshow_types.h"

// Deep copy: format block copied with CoTaskMemAlloc, pUnk referenced.
// E_OUTOFMEMORY leaves the target without a format block. A source that
// claims format bytes without a block is copied without one.
HRESULT CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource);
// Frees the format block and the reference; the record itself stays.
void FreeMediaType(AM_MEDIA_TYPE& mt);
// A record from CoTaskMemAlloc holding a deep copy; NULL when out of memory.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* pSrc);
// Frees a record from CreateMediaType (or an enumerator, or a sample).
void DeleteMediaType(AM_MEDIA_TYPE* pmt);

class CMediaType : public AM_MEDIA_TYPE {
public:
    // An empty type: null GUIDs, no format block, fixed samples of size 1.
    CMediaType();
    // An empty type of the given major type.
    explicit CMediaType(const GUID* majortype);
    // Deep copy; a failure is stored in phr when given.
    CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr = nullptr);
    CMediaType(const CMediaType& rt);
    ~CMediaType();

    CMediaType& operator=(const CMediaType& rt);
    CMediaType& operator=(const AM_MEDIA_TYPE& rt);
    // Major type, subtype, format type and format bytes are equal.
    bool operator==(const CMediaType& rt) const;
    bool operator!=(const CMediaType& rt) const { return !(*this == rt); }

    // Replaces this type by a deep copy; E_OUTOFMEMORY on failure.
    HRESULT Set(const CMediaType& rt);
    HRESULT Set(const AM_MEDIA_TYPE& rt);

    // A major type is set.
    BOOL IsValid() const;

    const GUID* Type() const { return &majortype; }
    void SetType(const GUID* ptype) { majortype = *ptype; }
    const GUID* Subtype() const { return &subtype; }
    void SetSubtype(const GUID* ptype) { subtype = *ptype; }
    const GUID* FormatType() const { return &formattype; }
    void SetFormatType(const GUID* pformattype) { formattype = *pformattype; }
    BOOL IsFixedSize() const { return bFixedSizeSamples; }
    BOOL IsTemporalCompressed() const { return bTemporalCompression; }
    ULONG GetSampleSize() const;

    // A fixed sample size (0 makes the samples variable in size).
    void SetSampleSize(ULONG sz);
    void SetVariableSize();
    void SetTemporalCompression(BOOL bCompressed);

    BYTE* Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }
    // Copies cb bytes as the format block; FALSE when out of memory.
    BOOL SetFormat(BYTE* pFormat, ULONG cb);
    // Replaces the format block by pFormat (from CoTaskMemAlloc), taking ownership.
    void SetFormatOwned(BYTE* pFormat, ULONG cb);
    // A new uninitialised block of length bytes (the old one is freed); NULL
    // when out of memory.
    BYTE* AllocFormatBuffer(ULONG length);
    // Resizes the block keeping its leading bytes; NULL when out of memory
    // (the old block then stays).
    BYTE* ReallocFormatBuffer(ULONG length);
    void ResetFormatBuffer();

    // Back to the empty type of the default constructor (frees everything).
    void InitMediaType();

    // This type matches the pattern ppartial, whose GUID_NULL fields match
    // anything (a format type also compares the format bytes).
    BOOL MatchesPartial(const CMediaType* ppartial) const;
    // The major type or the format type is left open.
    BOOL IsPartiallySpecified() const;

private:
    BYTE* ReplaceFormatBuffer(ULONG length, bool keepBytes);
};

// Code hands CMediaType out as AM_MEDIA_TYPE and back: no members of its own.
static_assert(sizeof(CMediaType) == sizeof(AM_MEDIA_TYPE), "CMediaType adds no data");
