// The uncompressed output types a kit-based decoder codec offers downstream, how a requested
// output type is matched against them, and the picture sizes they imply.
//
// Every picture size here is computed in 64 bits: a bitmap header of extreme dimensions gives a
// refusal, never a size that wrapped into something small.
#pragma once

#include <cstdint>
#include <vector>

#include "filterbase/em_media_type.h"

// The format block an offered type carries.
enum class VideoHeaderKind { VideoInfo, VideoInfo2 };

// The image size an offered type states for |width| x |height| at bitCount bits per pixel:
// |height| rows of trunc(|width| x bitCount / 8) bytes. -1 when it does not fit a LONG (the
// size of a sample).
int64_t VideoPictureBytes(LONG width, LONG height, int bitCount);
// The output buffer a picture of that size is given: |width| rounded up to a multiple of 4,
// trunc(|height| x width x bitCount / 8) rounded up to a multiple of 4, so that every row
// padding of the kit's layouts fits (not the extra chroma row of an odd-height 4:2:0 picture).
// -1 when it does not fit a LONG.
int64_t OutputBufferBytes(LONG width, LONG height, int bitCount);

// One offered output type built from the input type: major type video, subtype (YV12, YUY2,
// RGB32 or RGB24), temporal compression off, a zeroed VIDEOINFOHEADER2 or VIDEOINFOHEADER with
// the input's size, frame duration and (VIDEOINFOHEADER2) unreduced picture aspect; YUV pictures
// bottom-up by the bitmap convention (positive biHeight), RGB pictures top-down (negative
// biHeight); biSizeImage and the sample size the picture's bytes. E_INVALIDARG when the input is
// not video, for another subtype, or when the picture's size does not fit; E_POINTER when the
// input has no bitmap header; E_OUTOFMEMORY when a block cannot be had. *out is freed first.
HRESULT MakeVideoOutputType(const CMediaType* input, const GUID& subtype, VideoHeaderKind kind,
                            CMediaType* out);

// The offered types for input, in the order they are offered: YV12, YUY2, RGB32, RGB24, each
// with VIDEOINFOHEADER2 first; without yuv, only the RGB types. A type that cannot be built is
// left out. list is emptied first.
void BuildVideoOutputTypes(const CMediaType& input, bool yuv, std::vector<CMediaType>* list);

// True when the host program is one that takes only RGB from this decoder: its file path,
// lower-cased, contains "explorer.exe", "moviemk.exe" or "vado.exe". False when the path cannot
// be read.
bool HostTakesOnlyRgb();

// S_OK when requested matches an offered type: the same major type, subtype and format type
// (VIDEOINFOHEADER or VIDEOINFOHEADER2), both with a format block, and for RGB a height of a
// compatible sign (an offered top-down type takes a requested height of 0 or below, bottom-up one
// of 0 or above). Sizes are not compared. VFW_E_TYPE_NOT_ACCEPTED otherwise (and for an empty
// list); E_POINTER for NULL.
HRESULT MatchOfferedOutputType(const std::vector<CMediaType>& offered, const CMediaType* requested);
