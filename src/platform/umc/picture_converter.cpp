/*
 * Turns pictures into the layout of a destination by way of one common form, a planar 4:2:0 view.
 * ConvertPicture copies plane by plane when the formats agree; otherwise it builds the view,
 * resampling 4:2:2 and 4:1:1 chroma into m_chroma first. ConvertImage then looks up a writer by
 * the destination's format and sends some RGB pictures to WriteOwnEquations instead. The
 * destination's byte count is set only after its pixels are written. The scratch vectors are
 * members, so one converter must not serve two threads at once.
 */
#include "platform/umc/picture_converter.h"

#include <algorithm>
#include <cstring>

#include <libyuv.h>

#include "platform/umc/yuv_to_rgb.h"

namespace UMC {
namespace {

// libyuv's constants of the pictures that do not take the equations' own path (below).
const libyuv::YuvConstants* MatrixConstants(ColorMatrix matrix, ColorRange range) {
    const bool full = range == COLOR_RANGE_FULL;
    switch (matrix) {
    case COLOR_MATRIX_BT709:
        return full ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    case COLOR_MATRIX_BT2020:
        return full ? &libyuv::kYuvV2020Constants : &libyuv::kYuv2020Constants;
    case COLOR_MATRIX_BT601:
    // ConvertImage hands SMPTE 240M pictures to WriteOwnEquations before a writer asks for
    // constants, so in practice the BT.601 constants below serve BT.601 alone.
    case COLOR_MATRIX_SMPTE240M:
        break;
    }
    return full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
}

// Rounds up, so an odd last column or row keeps a chroma sample: 5 gives 3.
Ipp32s Half(Ipp32s v) {
    return (v + 1) / 2;
}
// Rounds up as well: 5 gives 2, and so does 8.
Ipp32s Quarter(Ipp32s v) {
    return (v + 3) / 4;
}

// The writers answer libyuv's results.
int WriteYv12(const YuvImage& s, const PictureTarget& d, std::vector<Ipp8u>&) {
    // Plane 1 of YV12 holds V and plane 2 holds U, hence the crossed indices.
    return libyuv::I420Copy(s.y, s.yPitch, s.u, s.uPitch, s.v, s.vPitch, d.plane[0], d.pitch[0],
                            d.plane[2], d.pitch[2], d.plane[1], d.pitch[1], s.width, s.height);
}

int WriteI420(const YuvImage& s, const PictureTarget& d, std::vector<Ipp8u>&) {
    return libyuv::I420Copy(s.y, s.yPitch, s.u, s.uPitch, s.v, s.vPitch, d.plane[0], d.pitch[0],
                            d.plane[1], d.pitch[1], d.plane[2], d.pitch[2], s.width, s.height);
}

int WriteI422(const YuvImage& s, const PictureTarget& d, std::vector<Ipp8u>&) {
    return libyuv::I420ToI422(s.y, s.yPitch, s.u, s.uPitch, s.v, s.vPitch, d.plane[0], d.pitch[0],
                              d.plane[1], d.pitch[1], d.plane[2], d.pitch[2], s.width, s.height);
}

int WriteI411(const YuvImage& s, const PictureTarget& d, std::vector<Ipp8u>&) {
    libyuv::CopyPlane(s.y, s.yPitch, d.plane[0], d.pitch[0], s.width, s.height);
    ChromaI420ToI411(s, d.plane[1], d.plane[2], d.pitch[1]);
    return 0;
}

int WriteYvu9(const YuvImage& s, const PictureTarget& d, std::vector<Ipp8u>&) {
    libyuv::CopyPlane(s.y, s.yPitch, d.plane[0], d.pitch[0], s.width, s.height);
    // YVU9 also stores V before U, so U goes to plane 2. One pitch serves both chroma planes.
    ChromaI420ToYvu9(s, d.plane[2], d.plane[1], d.pitch[1]);
    return 0;
}

int WriteNv12(const YuvImage& s, const PictureTarget& d, std::vector<Ipp8u>&) {
    return libyuv::I420ToNV12(s.y, s.yPitch, s.u, s.uPitch, s.v, s.vPitch, d.plane[0], d.pitch[0],
                              d.plane[1], d.pitch[1], s.width, s.height);
}

int WriteYuy2(const YuvImage& s, const PictureTarget& d, std::vector<Ipp8u>&) {
    return libyuv::I420ToYUY2(s.y, s.yPitch, s.u, s.uPitch, s.v, s.vPitch, d.plane[0], d.pitch[0],
                              s.width, s.height);
}

// YVYU is YUY2 with the chroma bytes exchanged.
int WriteYvyu(const YuvImage& s, const PictureTarget& d, std::vector<Ipp8u>&) {
    return libyuv::I420ToYUY2(s.y, s.yPitch, s.v, s.vPitch, s.u, s.uPitch, d.plane[0], d.pitch[0],
                              s.width, s.height);
}

int WriteUyvy(const YuvImage& s, const PictureTarget& d, std::vector<Ipp8u>&) {
    return libyuv::I420ToUYVY(s.y, s.yPitch, s.u, s.uPitch, s.v, s.vPitch, d.plane[0], d.pitch[0],
                              s.width, s.height);
}

// libyuv's ARGB is B, G, R, A in memory and its RGB24 is B, G, R: the Windows byte orders.
int WriteRgb32(const YuvImage& s, const PictureTarget& d, std::vector<Ipp8u>&) {
    return libyuv::I420ToARGBMatrix(s.y, s.yPitch, s.u, s.uPitch, s.v, s.vPitch, d.plane[0],
                                    d.pitch[0], MatrixConstants(s.matrix, s.range), s.width,
                                    s.height);
}

int WriteRgb24(const YuvImage& s, const PictureTarget& d, std::vector<Ipp8u>&) {
    return libyuv::I420ToRGB24Matrix(s.y, s.yPitch, s.u, s.uPitch, s.v, s.vPitch, d.plane[0],
                                     d.pitch[0], MatrixConstants(s.matrix, s.range), s.width,
                                     s.height);
}

int WriteRgb565(const YuvImage& s, const PictureTarget& d, std::vector<Ipp8u>&) {
    return libyuv::I420ToRGB565Matrix(s.y, s.yPitch, s.u, s.uPitch, s.v, s.vPitch, d.plane[0],
                                      d.pitch[0], MatrixConstants(s.matrix, s.range), s.width,
                                      s.height);
}

// Strips of an even number of rows, so that each strip starts on a chroma row.
constexpr Ipp32s kStripRows = 16;

// The three sample rows one picture row reads.
struct RowSources {
    const Ipp8u* y;
    const Ipp8u* u;
    const Ipp8u* v;
};

// row must be even, since chroma advances by row / 2: row 16 starts at chroma row 8. The width,
// pitches and colour description carry over from the whole picture.
YuvImage StripOf(const YuvImage& s, Ipp32s row, Ipp32s rows) {
    YuvImage strip = s;
    strip.y += static_cast<ptrdiff_t>(row) * s.yPitch;
    strip.u += static_cast<ptrdiff_t>(row / 2) * s.uPitch;
    strip.v += static_cast<ptrdiff_t>(row / 2) * s.vPitch;
    strip.height = rows;
    return strip;
}

// RGB555 through 32-bit pixels, a strip at a time.
int WriteRgb555(const YuvImage& s, const PictureTarget& d, std::vector<Ipp8u>& scratch) {
    const Ipp32s argbPitch = s.width * 4;
    // Room for one full strip, whatever the height: a width of 1920 needs 7680 * 16 = 122880
    // bytes. The storage belongs to the converter and is reused by later calls.
    if (scratch.size() < static_cast<size_t>(argbPitch) * kStripRows)
        scratch.resize(static_cast<size_t>(argbPitch) * kStripRows);
    const libyuv::YuvConstants* k = MatrixConstants(s.matrix, s.range);
    for (Ipp32s row = 0; row < s.height; row += kStripRows) {
        // The last strip may be shorter: 1080 rows make 67 strips of 16 and one of 8.
        const YuvImage strip = StripOf(s, row, std::min(kStripRows, s.height - row));
        if (int r = libyuv::I420ToARGBMatrix(strip.y, strip.yPitch, strip.u, strip.uPitch, strip.v,
                                             strip.vPitch, scratch.data(), argbPitch, k,
                                             strip.width, strip.height))
            return r;
        if (int r = libyuv::ARGBToARGB1555(scratch.data(), argbPitch,
                                           d.plane[0] + static_cast<ptrdiff_t>(row) * d.pitch[0],
                                           d.pitch[0], strip.width, strip.height))
            return r;
    }
    return 0;
}

// rgb marks the targets whose values depend on the matrix and range; only these may be diverted to
// WriteOwnEquations.
struct WriterEntry {
    ColorFormat format;
    PictureWriter write;
    bool rgb;
};

// A target format without a row here is answered with UMC_ERR_UNSUPPORTED, except when the source
// already has that format and is copied. A new RGB row that needs WriteOwnEquations must be
// handled there too.
constexpr WriterEntry kWriters[] = {
    {YV12, WriteYv12, false},    {YUV420, WriteI420, false}, {YUV422, WriteI422, false},
    {YUV411, WriteI411, false},  {YVU9, WriteYvu9, false},   {NV12, WriteNv12, false},
    {YUY2, WriteYuy2, false},    {YVYU, WriteYvyu, false},   {UYVY, WriteUyvy, false},
    {RGB32, WriteRgb32, true},   {RGB24, WriteRgb24, true},  {RGB565, WriteRgb565, true},
    {RGB555, WriteRgb555, true},
};

const WriterEntry* FindWriter(ColorFormat format) {
    for (const WriterEntry& e : kWriters)
        if (e.format == format)
            return &e;
    return nullptr;
}

// Entries past the plane count stay NULL with pitch 0. Pitches are narrowed to 32 bits because
// libyuv takes them as int.
PictureTarget TargetOf(VideoData* d) {
    PictureTarget t;
    for (Ipp32s i = 0; i < d->GetNumPlanes(); ++i) {
        t.plane[i] = d->GetPlanePointer(i);
        t.pitch[i] = static_cast<Ipp32s>(d->GetPlanePitch(i));
    }
    return t;
}

// libyuv keeps its chroma gains in signed bytes of 1/64: the blue of limited-range BT.709
// (2.112) and BT.2020 (2.142) does not fit and would come out up to 16 levels short, and it has
// no SMPTE 240M constants. Those pictures are computed by the equations in fixed point, values
// beyond the nominal range (super-white, super-black) included; bringing them to full range
// first would clip those.
bool NeedsOwnEquations(const YuvImage& s) {
    // In units of 1/64, 2.112 is about 135, above the 127 a signed byte holds. Limited BT.709 is
    // therefore diverted, while full-range BT.709 and BT.2020 and both ranges of BT.601 stay with
    // libyuv.
    return s.matrix == COLOR_MATRIX_SMPTE240M ||
           (s.range == COLOR_RANGE_LIMITED && s.matrix != COLOR_MATRIX_BT601);
}

// The rows of a picture's planes as its image size needs them: pitch here is the bytes of one
// image row, rows the image rows.
bool ImageExtent(const VideoData& d, PlaneLayout* extent) {
    // Uses the limited image size, not the planned one: a 1920-wide image in planes planned for
    // 2048 gives 1920 luma bytes per row, so a copy leaves the rest of each row alone.
    return ComputePlaneLayout(d.GetColorFormat(), d.GetWidth(), d.GetHeight(), extent) == UMC_OK;
}

// Carries over what a YuvImage has no fields for. Convert from a YuvImage does not come here, so
// the destination then keeps the times, frame type and preroll mark it had.
Status FinishPicture(const VideoData& src, VideoData* dst) {
    Ipp64f start, end;
    src.GetTime(start, end);
    dst->SetTime(start, end);
    dst->SetFrameType(src.GetFrameType());
    dst->SetPreroll(src.IsPreroll());
    return UMC_OK;
}

} // namespace

// Scratch storage that cannot be had ends the call with UMC_ERR_ALLOC.
Status PictureConverter::Convert(const YuvImage& src, VideoData* dst) {
    try {
        // Scratch is taken before the first pixel is written, so when it cannot be had the
        // destination's picture is untouched.
        return ConvertImage(src, dst);
    } catch (const std::bad_alloc&) {
        return UMC_ERR_ALLOC;
    }
}

Status PictureConverter::Convert(const VideoData& src, VideoData* dst) {
    try {
        return ConvertPicture(src, dst);
    } catch (const std::bad_alloc&) {
        return UMC_ERR_ALLOC;
    }
}

// Grows only and does not clear old bytes. Growing may move the storage, so a pointer from an
// earlier call on the same buffer must not be used after another call.
Ipp8u* PictureConverter::Scratch(std::vector<Ipp8u>& buffer, size_t bytes) {
    if (buffer.size() < bytes)
        buffer.resize(bytes);
    return buffer.data();
}

int PictureConverter::WriteOwnEquations(const YuvImage& s, const PictureTarget& d,
                                        ColorFormat format) {
    const RgbCoefficients k = RgbCoefficientsFor(s.matrix, s.range);
    const YuvToRgbRows& rows = SelectedYuvToRgbRows();
    // Two picture rows share each chroma row: rows 6 and 7 both read chroma row 3.
    auto rowOf = [&](Ipp32s r) {
        return RowSources{s.y + static_cast<ptrdiff_t>(r) * s.yPitch,
                          s.u + static_cast<ptrdiff_t>(r / 2) * s.uPitch,
                          s.v + static_cast<ptrdiff_t>(r / 2) * s.vPitch};
    };
    // RGB32 and RGB24 rows are written in place.
    if (format == RGB32 || format == RGB24) {
        const YuvRowToRgb write = format == RGB32 ? rows.bgra : rows.bgr;
        for (Ipp32s r = 0; r < s.height; ++r) {
            const RowSources in = rowOf(r);
            write(in.y, in.u, in.v, d.plane[0] + static_cast<ptrdiff_t>(r) * d.pitch[0], s.width,
                  k);
        }
        return 0;
    }
    // The 16-bit formats are packed from 32-bit strips.
    const Ipp32s stripPitch = s.width * 4;
    // m_strip is separate from m_chroma because both can be in use at once: a 4:2:2 source bound
    // for RGB565 is still being read from m_chroma while the strips are filled.
    Ipp8u* strip = Scratch(m_strip, static_cast<size_t>(stripPitch) * kStripRows);
    for (Ipp32s row = 0; row < s.height; row += kStripRows) {
        const Ipp32s count = std::min(kStripRows, s.height - row);
        for (Ipp32s r = row; r < row + count; ++r) {
            const RowSources in = rowOf(r);
            // r counts rows of the whole picture, so the strip row is r - row: picture row 18
            // lands in row 2 of the strip that starts at 16.
            rows.bgra(in.y, in.u, in.v, strip + static_cast<ptrdiff_t>(r - row) * stripPitch,
                      s.width, k);
        }
        Ipp8u* rgb = d.plane[0] + static_cast<ptrdiff_t>(row) * d.pitch[0];
        // Starts as a failure, so a format that neither branch packs ends the call instead of
        // passing as written.
        int r = -1;
        if (format == RGB565)
            r = libyuv::ARGBToRGB565(strip, stripPitch, rgb, d.pitch[0], s.width, count);
        else if (format == RGB555)
            r = libyuv::ARGBToARGB1555(strip, stripPitch, rgb, d.pitch[0], s.width, count);
        if (r)
            return r;
    }
    return 0;
}

Status PictureConverter::ConvertImage(const YuvImage& src, VideoData* dst) {
    if (!dst || !src.y || !src.u || !src.v)
        return UMC_ERR_NULL_PTR;
    if (!dst->IsWritable())
        return UMC_ERR_NOT_INITIALIZED;
    // Nothing here scales. The destination's limited size is the one compared, so planes planned
    // larger than the image are accepted.
    if (src.width != dst->GetWidth() || src.height != dst->GetHeight())
        return UMC_ERR_INVALID_PARAMS;
    const WriterEntry* entry = FindWriter(dst->GetColorFormat());
    if (!entry)
        return UMC_ERR_UNSUPPORTED;
    const PictureTarget target = TargetOf(dst);
    // m_strip goes along as the writer's scratch; of the writers, only WriteRgb555 uses it.
    const int r = entry->rgb && NeedsOwnEquations(src)
                      ? WriteOwnEquations(src, target, entry->format)
                      : entry->write(src, target, m_strip);
    // On failure the colour description and byte count stay as they were, though some rows may
    // already have been overwritten.
    if (r != 0)
        return UMC_ERR_FAILED;
    dst->SetColorDescription(src.matrix, src.range);
    // The count is that of the planned layout, even for a limited image. SetDataSize measures room
    // from the data pointer, so a destination whose pointer was moved forward can be refused here.
    return dst->SetDataSize(dst->GetMappingSize());
}

Status PictureConverter::ConvertPicture(const VideoData& src, VideoData* dst) {
    if (!dst)
        return UMC_ERR_NULL_PTR;
    // For the source too, IsWritable stands for having a layout and a buffer.
    if (!src.IsWritable() || !dst->IsWritable())
        return UMC_ERR_NOT_INITIALIZED;
    if (src.GetWidth() != dst->GetWidth() || src.GetHeight() != dst->GetHeight())
        return UMC_ERR_INVALID_PARAMS;

    // Equal formats need no colour arithmetic, so this path also takes the packed, NV12, YVU9 and
    // RGB sources that the switch below turns down.
    if (src.GetColorFormat() == dst->GetColorFormat()) {
        PlaneLayout extent;
        if (!ImageExtent(src, &extent))
            return UMC_ERR_INVALID_PARAMS;
        // The extent gives the bytes and rows to copy, while each picture steps by its own pitch,
        // so the two may be laid over planes of different widths.
        for (Ipp32s i = 0; i < extent.planeCount; ++i)
            libyuv::CopyPlane(src.GetPlanePointer(i), static_cast<int>(src.GetPlanePitch(i)),
                              dst->GetPlanePointer(i), static_cast<int>(dst->GetPlanePitch(i)),
                              static_cast<int>(extent.planes[i].pitch), extent.planes[i].rows);
        dst->SetColorDescription(src.GetColorMatrix(), src.GetColorRange());
        FinishPicture(src, dst);
        return dst->SetDataSize(dst->GetMappingSize());
    }

    YuvImage view;
    view.width = src.GetWidth();
    view.height = src.GetHeight();
    view.matrix = src.GetColorMatrix();
    view.range = src.GetColorRange();
    view.y = src.GetPlanePointer(0);
    view.yPitch = static_cast<Ipp32s>(src.GetPlanePitch(0));
    switch (src.GetColorFormat()) {
    case YV12:
    case YUV420: {
        const Ipp32s u = src.GetColorFormat() == YV12 ? 2 : 1;
        view.u = src.GetPlanePointer(u);
        // The two chroma planes are numbers 1 and 2, so 3 - u is the other one: YV12 gives u = 2
        // and v = 1, YUV420 the reverse.
        view.v = src.GetPlanePointer(3 - u);
        view.uPitch = view.vPitch = static_cast<Ipp32s>(src.GetPlanePitch(1));
        break;
    }
    case YUV422:
    case YUV411: {
        // Down to 4:2:0 chroma in scratch first; the luma is read in place.
        const Ipp32s cw = Half(view.width), ch = Half(view.height);
        const size_t plane = static_cast<size_t>(cw) * ch;
        // Both planes come from a single request, because a second one could move the first. A 5x5
        // picture has 3x3 chroma: 9 bytes of U, then 9 of V, 18 in all.
        Ipp8u* u = Scratch(m_chroma, 2 * plane);
        Ipp8u* v = u + plane;
        const Ipp8u* su = src.GetPlanePointer(1);
        const Ipp8u* sv = src.GetPlanePointer(2);
        const Ipp32s sp = static_cast<Ipp32s>(src.GetPlanePitch(1));
        if (src.GetColorFormat() == YUV422) {
            ChromaI422ToI420(su, sp, view.height, u, cw, cw);
            ChromaI422ToI420(sv, sp, view.height, v, cw, cw);
        } else {
            ChromaI411ToI420(su, sv, sp, view.width, view.height, u, v, cw);
        }
        view.u = u;
        view.v = v;
        view.uPitch = view.vPitch = cw;
        break;
    }
    default:
        return UMC_ERR_UNSUPPORTED;
    }
    // The view may point into m_chroma, which ConvertImage leaves alone; m_strip is the only
    // scratch it uses.
    if (Status s = ConvertImage(view, dst); s != UMC_OK)
        return s;
    return FinishPicture(src, dst);
}

void ChromaI422ToI420(const Ipp8u* plane, Ipp32s pitch, Ipp32s height, Ipp8u* out, Ipp32s outPitch,
                      Ipp32s width) {
    // Pairs of rows averaged (interpolation 128 is the rounded mean); an odd last row stands
    // alone.
    const Ipp32s pairs = height / 2;
    // With the pitch doubled, the first source steps through the even rows and the second through
    // the odd ones. A height of 5 gives 2 pairs, and row 4 is then copied to output row 2, so out
    // needs (height + 1) / 2 rows.
    libyuv::InterpolatePlane(plane, 2 * pitch, plane + pitch, 2 * pitch, out, outPitch, width,
                             pairs, 128);
    if (height % 2)
        std::memcpy(out + static_cast<ptrdiff_t>(pairs) * outPitch,
                    plane + static_cast<ptrdiff_t>(height - 1) * pitch, static_cast<size_t>(width));
}

void ChromaI420ToI411(const YuvImage& s, Ipp8u* u, Ipp8u* v, Ipp32s pitch) {
    const Ipp32s cw = Half(s.width), qw = Quarter(s.width);
    for (Ipp32s y = 0; y < s.height; ++y) {
        // 4:1:1 has chroma at full height, so each 4:2:0 chroma row is used for two output rows.
        const Ipp8u* su = s.u + static_cast<ptrdiff_t>(y / 2) * s.uPitch;
        const Ipp8u* sv = s.v + static_cast<ptrdiff_t>(y / 2) * s.vPitch;
        Ipp8u* du = u + static_cast<ptrdiff_t>(y) * pitch;
        Ipp8u* dv = v + static_cast<ptrdiff_t>(y) * pitch;
        for (Ipp32s x = 0; x < qw; ++x) {
            // The clamp repeats the last sample when the chroma width is odd: a width of 6 has 3
            // chroma samples, and target 1 averages sample 2 with itself. Elsewhere 10 and 13 give
            // (23 + 1) >> 1 = 12.
            const Ipp32s a = 2 * x, b = std::min(2 * x + 1, cw - 1);
            du[x] = static_cast<Ipp8u>((su[a] + su[b] + 1) >> 1);
            dv[x] = static_cast<Ipp8u>((sv[a] + sv[b] + 1) >> 1);
        }
    }
}

void ChromaI411ToI420(const Ipp8u* u, const Ipp8u* v, Ipp32s pitch, Ipp32s width, Ipp32s height,
                      Ipp8u* outU, Ipp8u* outV, Ipp32s outPitch) {
    const Ipp32s cw = Half(width), ch = Half(height);
    for (Ipp32s y = 0; y < ch; ++y) {
        const ptrdiff_t r0 = static_cast<ptrdiff_t>(2 * y) * pitch;
        // An odd height leaves the last row without a partner: at height 5, output row 2 reads row
        // 4 twice and so keeps its values.
        const ptrdiff_t r1 = static_cast<ptrdiff_t>(std::min(2 * y + 1, height - 1)) * pitch;
        Ipp8u* du = outU + static_cast<ptrdiff_t>(y) * outPitch;
        Ipp8u* dv = outV + static_cast<ptrdiff_t>(y) * outPitch;
        for (Ipp32s x = 0; x < cw; ++x) {
            // Across, nothing is averaged: x / 2 gives each 4:1:1 sample to two neighbouring
            // outputs. Down, two rows are averaged, as 4:2:0 has half as many.
            du[x] = static_cast<Ipp8u>((u[r0 + x / 2] + u[r1 + x / 2] + 1) >> 1);
            dv[x] = static_cast<Ipp8u>((v[r0 + x / 2] + v[r1 + x / 2] + 1) >> 1);
        }
    }
}

void ChromaI420ToYvu9(const YuvImage& s, Ipp8u* u, Ipp8u* v, Ipp32s pitch) {
    const Ipp32s cw = Half(s.width), ch = Half(s.height);
    const Ipp32s qw = Quarter(s.width), qh = Quarter(s.height);
    for (Ipp32s y = 0; y < qh; ++y) {
        // Rows and columns here count 4:2:0 chroma samples, not pixels, so the clamps use ch and
        // cw. In a 5x5 picture the chroma is 3x3, and the last target reads its corner sample four
        // times, which returns it unchanged.
        const Ipp32s r0 = 2 * y, r1 = std::min(2 * y + 1, ch - 1);
        Ipp8u* du = u + static_cast<ptrdiff_t>(y) * pitch;
        Ipp8u* dv = v + static_cast<ptrdiff_t>(y) * pitch;
        for (Ipp32s x = 0; x < qw; ++x) {
            const Ipp32s c0 = 2 * x, c1 = std::min(2 * x + 1, cw - 1);
            auto avg = [&](const Ipp8u* p, Ipp32s pp) {
                const Ipp8u* a = p + static_cast<ptrdiff_t>(r0) * pp;
                const Ipp8u* b = p + static_cast<ptrdiff_t>(r1) * pp;
                // Adding 2 before the shift rounds halves up: 10, 10, 11 and 11 sum to 42, and 44
                // >> 2 is 11.
                return static_cast<Ipp8u>((a[c0] + a[c1] + b[c0] + b[c1] + 2) >> 2);
            };
            du[x] = avg(s.u, s.uPitch);
            dv[x] = avg(s.v, s.vPitch);
        }
    }
}

} // namespace UMC
