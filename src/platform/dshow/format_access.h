// Checked views of a media type's format block. A peer's record may claim a
// format type whose structure does not fit in the bytes it carries; these
// views answer NULL then, so nothing reads past the block's end.
#pragma once

#include "platform/dshow/dshow_guids.h"
#include "platform/dshow/media_formats.h"

// The block as T when its format type is formatType and it holds a whole T.
template <class T> const T* FormatAs(const AM_MEDIA_TYPE& mt, REFGUID formatType) {
    if (!IsEqualGUID(mt.formattype, formatType) || !mt.pbFormat || mt.cbFormat < sizeof(T))
        return nullptr;
    return reinterpret_cast<const T*>(mt.pbFormat);
}

// The bitmap header of a VIDEOINFOHEADER, VIDEOINFOHEADER2, MPEG1VIDEOINFO or
// MPEG2VIDEOINFO block that is whole.
inline const BITMAPINFOHEADER* FormatBitmapHeader(const AM_MEDIA_TYPE& mt) {
    if (auto* vih = FormatAs<VIDEOINFOHEADER>(mt, FORMAT_VideoInfo))
        return &vih->bmiHeader;
    if (auto* vih2 = FormatAs<VIDEOINFOHEADER2>(mt, FORMAT_VideoInfo2))
        return &vih2->bmiHeader;
    if (mt.pbFormat && mt.cbFormat >= offsetof(MPEG1VIDEOINFO, bSequenceHeader) &&
        IsEqualGUID(mt.formattype, FORMAT_MPEGVideo))
        return &reinterpret_cast<const MPEG1VIDEOINFO*>(mt.pbFormat)->hdr.bmiHeader;
    if (mt.pbFormat && mt.cbFormat >= offsetof(MPEG2VIDEOINFO, dwSequenceHeader) &&
        IsEqualGUID(mt.formattype, FORMAT_MPEG2Video))
        return &reinterpret_cast<const MPEG2VIDEOINFO*>(mt.pbFormat)->hdr.bmiHeader;
    return nullptr;
}

// The sequence header of an MPEG1VIDEOINFO or MPEG2VIDEOINFO block, when the
// count it states fits in the block; *size receives that count.
inline const BYTE* FormatSequenceHeader(const AM_MEDIA_TYPE& mt, DWORD* size) {
    *size = 0;
    size_t offset = 0;
    DWORD count = 0;
    if (!mt.pbFormat)
        return nullptr;
    if (IsEqualGUID(mt.formattype, FORMAT_MPEGVideo) &&
        mt.cbFormat >= offsetof(MPEG1VIDEOINFO, bSequenceHeader)) {
        offset = offsetof(MPEG1VIDEOINFO, bSequenceHeader);
        count = reinterpret_cast<const MPEG1VIDEOINFO*>(mt.pbFormat)->cbSequenceHeader;
    } else if (IsEqualGUID(mt.formattype, FORMAT_MPEG2Video) &&
               mt.cbFormat >= offsetof(MPEG2VIDEOINFO, dwSequenceHeader)) {
        offset = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
        count = reinterpret_cast<const MPEG2VIDEOINFO*>(mt.pbFormat)->cbSequenceHeader;
    } else {
        return nullptr;
    }
    if (count > mt.cbFormat - offset)
        return nullptr;
    *size = count;
    return mt.pbFormat + offset;
}
