/*
 * Turns a format code and a picture size into the offset, pitch and row count of each plane. A
 * constant table holds the per-plane divisors of each format; ComputePlaneLayout looks the format
 * up, then walks its planes once, stacking each behind the previous one in a running 64-bit total.
 * The result is built in a local and copied out only on success, so a failed call leaves the
 * caller's layout untouched.
 */
#include "platform/umc/plane_layout.h"

#include <cstdint>

namespace UMC {
namespace {

// One plane as a fraction of the picture: columns are grouped in units of widthDiv pixels
// taking unitBytes each, rows are subsampled by heightDiv.
struct PlaneShape {
    Ipp32s widthDiv;
    Ipp32s heightDiv;
    Ipp32s unitBytes;
};

struct FormatShape {
    ColorFormat format;
    bool dwordRows;
    Ipp32s planeCount;
    PlaneShape planes[kMaxPlanes];
};

// Planes stand in memory order and carry no U or V label, which is why YV12 and YUV420 have equal
// rows here.
constexpr FormatShape kShapes[] = {
    {YV12, false, 3, {{1, 1, 1}, {2, 2, 1}, {2, 2, 1}}},
    {YUV420, false, 3, {{1, 1, 1}, {2, 2, 1}, {2, 2, 1}}},
    {YUV422, false, 3, {{1, 1, 1}, {2, 1, 1}, {2, 1, 1}}},
    {YUV411, false, 3, {{1, 1, 1}, {4, 1, 1}, {4, 1, 1}}},
    {YVU9, false, 3, {{1, 1, 1}, {4, 4, 1}, {4, 4, 1}}},
    {NV12, false, 2, {{1, 1, 1}, {2, 2, 2}}},
    {YUY2, false, 1, {{2, 1, 4}}},
    {UYVY, false, 1, {{2, 1, 4}}},
    {YVYU, false, 1, {{2, 1, 4}}},
    {RGB32, true, 1, {{1, 1, 4}}},
    {RGB24, true, 1, {{1, 1, 3}}},
    {RGB565, true, 1, {{1, 1, 2}}},
    {RGB555, true, 1, {{1, 1, 2}}},
};

const FormatShape* FindShape(ColorFormat format) {
    for (const FormatShape& s : kShapes)
        if (s.format == format)
            return &s;
    return nullptr;
}

uint64_t CeilDiv(uint64_t v, uint64_t d) {
    return (v + d - 1) / d;
}

} // namespace

Status ComputePlaneLayout(ColorFormat format, Ipp32s width, Ipp32s height, PlaneLayout* layout) {
    if (!layout)
        return UMC_ERR_NULL_PTR;
    const FormatShape* shape = FindShape(format);
    if (!shape)
        return UMC_ERR_UNSUPPORTED;
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide)
        return UMC_ERR_INVALID_PARAMS;

    PlaneLayout out;
    out.planeCount = shape->planeCount;
    uint64_t total = 0;
    for (Ipp32s i = 0; i < shape->planeCount; ++i) {
        const PlaneShape& p = shape->planes[i];
        uint64_t pitch = 0, bytes = 0;
        if (__builtin_mul_overflow(CeilDiv(static_cast<uint64_t>(width), p.widthDiv),
                                   static_cast<uint64_t>(p.unitBytes), &pitch))
            return UMC_ERR_INVALID_PARAMS;
        // RGB24 at width 5 needs 15 bytes a row and gets a pitch of 16.
        if (shape->dwordRows)
            pitch = CeilDiv(pitch, 4) * 4;
        const uint64_t rows = CeilDiv(static_cast<uint64_t>(height), p.heightDiv);
        if (__builtin_mul_overflow(pitch, rows, &bytes) ||
            __builtin_add_overflow(total, bytes, &total) || total > SIZE_MAX / 2)
            return UMC_ERR_INVALID_PARAMS;
        // The total already includes this plane, hence the subtraction. NV12 at 5 x 3: Y takes 5 *
        // 3 = 15 bytes, chroma starts at 15 with pitch 6 and 2 rows, and the size ends at 27.
        out.planes[i].offset = static_cast<size_t>(total - bytes);
        out.planes[i].pitch = static_cast<size_t>(pitch);
        out.planes[i].rows = static_cast<Ipp32s>(rows);
    }
    out.size = static_cast<size_t>(total);
    *layout = out;
    return UMC_OK;
}

} // namespace UMC
