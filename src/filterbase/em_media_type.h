// CEMMediaType: the program's media type. A CMediaType (it owns its format block and pUnk
// reference) with accessors for the video format blocks, the frame duration and the codec data
// that follows a video header.
//
// The blocks it reads, by format type (a row applies only with a format block of at least the
// size given, so a short block never lets a field be read past its end):
//
//   FORMAT_VideoInfo    VIDEOINFOHEADER   88 bytes   major type must be video
//   FORMAT_VideoInfo2   VIDEOINFOHEADER2  112 bytes  major type must be video
//   FORMAT_MPEGVideo    MPEG1VIDEOINFO    97 bytes   any major type
//   FORMAT_MPEG2Video   MPEG2VIDEOINFO    136 bytes  any major type
//   FORMAT_WaveFormatEx WAVEFORMATEX      18 bytes   major type must be audio
//
// Codec data (the bytes after a VIDEOINFOHEADER(2), an MPEG sequence header, a WAVEFORMATEX's
// extra bytes) counts only when it lies wholly inside the block.
#pragma once

#include "platform/dshow/dshow.h"

class CEMMediaType : public CMediaType {
public:
    // An empty type: null GUIDs, no format block, fixed samples of size 1.
    CEMMediaType() = default;
    // Deep copy of source; a failed copy stores its error in *result (when given).
    CEMMediaType(const AM_MEDIA_TYPE& source, HRESULT* result);
    CEMMediaType(const CEMMediaType& other) = default;
    CEMMediaType& operator=(const CEMMediaType& other) = default;
    virtual ~CEMMediaType() = default;

    // Major type, subtype, format type, cbFormat and the format bytes are equal; the sample
    // size, the sample flags and pUnk are not compared. FALSE for NULL.
    BOOL IsEqual(const AM_MEDIA_TYPE* other) const;
    // Replaces this type by a deep copy of source: E_POINTER for NULL, S_OK without change for
    // this object's own type, E_OUTOFMEMORY when the copy fails (the type is then empty).
    HRESULT Assign(const AM_MEDIA_TYPE* source);
    // Frees the format block and the reference; the type is empty again.
    void Clear();

    bool IsVideo() const;

    // The block of that row, NULL when the row does not apply.
    VIDEOINFOHEADER* GetVideoInfo() const;
    VIDEOINFOHEADER2* GetVideoInfo2() const;
    MPEG1VIDEOINFO* GetMpeg1VideoInfo() const;
    MPEG2VIDEOINFO* GetMpeg2VideoInfo() const;
    // The bitmap header of whichever video row applies, else NULL.
    BITMAPINFOHEADER* GetBitmapInfoHeader() const;

    // AvgTimePerFrame of the video row that applies; kNoTime when none does.
    REFERENCE_TIME GetAvgTimePerFrame() const;
    // Writes t (0 accepted) into the video row that applies: S_OK; E_INVALIDARG for a negative
    // t; E_FAIL when no row applies.
    HRESULT SetAvgTimePerFrame(REFERENCE_TIME t);
    // Frames per second from AvgTimePerFrame; -1.0 when that is 0, negative or missing.
    double GetFrameRate() const;

    // The codec data of a video type (the bytes after a VIDEOINFOHEADER or VIDEOINFOHEADER2,
    // or the MPEG sequence header) or of an audio WAVEFORMATEX type that is not
    // WAVE_FORMAT_EXTENSIBLE; NULL when there is none.
    BYTE* GetExtraData() const;
    // The size of that codec data, 0 when there is none. Unlike GetExtraData, the video rows
    // are taken whatever the major type, unless it is audio.
    LONG GetExtraDataSize() const;
    // Replaces the sequence header of an MPEG2VIDEOINFO block by n bytes of data: the block
    // becomes 136 + n bytes (cbFormat too) with the data at dwSequenceHeader and its last four
    // bytes zero. Checks, in order: NULL data E_POINTER; no format block E_ACCESSDENIED; n < 1
    // E_INVALIDARG; audio E_NOTIMPL; VideoInfo, VideoInfo2 or MPEGVideo E_NOTIMPL; any other
    // format type but MPEG2Video S_OK, nothing changed; an MPEG2Video block shorter than 136
    // bytes E_INVALIDARG. When the new block cannot be had: E_POINTER, and the type is left
    // without a format block.
    HRESULT SetExtraData(const BYTE* data, LONG n);

    // *out := rcSource when it is a proper rectangle at a non-negative left edge, else
    // {0, 0, biWidth, biHeight} of the bitmap header (all 0 without one). out is zeroed first.
    // E_POINTER without a format block (or one too short for its format type); E_INVALIDARG for
    // a format type that is none of the four video rows.
    HRESULT GetSourceRect(RECT* out) const;
    // Video with a VIDEOINFOHEADER or VIDEOINFOHEADER2 whose picture is at least 8 x 8.
    BOOL IsUsableVideoFormat() const;
};
