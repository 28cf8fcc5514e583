/*
 * Makes raw test pictures by running ffmpeg and reading its standard output, and keeps them in one
 * static store that holds a single picture size at a time. Pictures fills a set on demand, and
 * EnginePictures derives the 4:2:0 set from it through libyuv. Both return references into the
 * store, which end when a set of another size is asked for. Nothing locks the store, so calls that
 * may fill it or change its size must not overlap. A format table supplies the ffmpeg arguments,
 * the media type fields and the byte counts.
 */
#include "bench_pictures.h"

#include <libyuv.h>

#include <cstdio>
#include <map>
#include <utility>

#include "encoder/video_types.h"

namespace encoder_bench {
namespace {

struct FormatInfo {
    InputFormat format;
    const char* name;
    const char* ffmpegFormat;
    const char* ffmpegFilter; // "" for none
    DWORD compression;
    WORD bits;
    // Doubled so that I420's 1.5 bytes per pixel stays an integer; PictureBytes halves the product
    // again.
    int doubleBytesPerPixel;
};

const FormatInfo kFormats[] = {
    {InputFormat::I420, "I420", "yuv420p", "", korvan::test::kI420, 12, 3},
    {InputFormat::RGB32, "RGB32", "bgra", "vflip", BI_RGB, 32, 8},
    {InputFormat::YUY2, "YUY2", "yuyv422", "", korvan::test::kYUY2, 16, 4},
};

// A format without an entry falls back to the I420 entry.
const FormatInfo& Info(InputFormat format) {
    for (const FormatInfo& info : kFormats)
        if (info.format == format)
            return info;
    return kFormats[0];
}

PictureSet MakeWithFfmpeg(InputFormat format, PictureSize size) {
    const FormatInfo& info = Info(format);
    const std::string command =
        "ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=" + SizeName(size) +
        ":rate=25 -frames:v " + std::to_string(kDistinctPictures) +
        (*info.ffmpegFilter ? std::string(" -vf ") + info.ffmpegFilter : std::string()) +
        " -pix_fmt " + info.ffmpegFormat + " -f rawvideo -";
    PictureSet set;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return set;
    const size_t bytes = PictureBytes(format, size);
    for (int i = 0; i < kDistinctPictures; ++i) {
        std::vector<uint8_t> picture(bytes);
        // Pictures follow each other without headers, so a short read means the stream ended
        // early, and the partial picture is dropped.
        if (std::fread(picture.data(), 1, bytes, pipe) != bytes)
            break;
        set.push_back(std::move(picture));
    }
    // A set is complete or empty: a failed exit status discards even pictures that were read
    // whole.
    if (pclose(pipe) != 0 || set.size() != static_cast<size_t>(kDistinctPictures))
        set.clear();
    return set;
}

// The sets of one size, by format and kind; asking for another size releases them.
struct KeptSets {
    PictureSize size{0, 0};
    std::map<std::pair<InputFormat, bool>, PictureSet> sets; // (format, engine's 4:2:0)
};

// Clearing happens before the new size is recorded, so sets of two sizes never share the map,
// whose key does not include the size.
KeptSets& Kept(PictureSize size) {
    static KeptSets kept;
    if (kept.size.width != size.width || kept.size.height != size.height) {
        kept.sets.clear();
        kept.size = size;
    }
    return kept;
}

} // namespace

const char* FormatName(InputFormat format) {
    return Info(format).name;
}

std::string SizeName(PictureSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The cast widens the product before it can overflow an int. At 1920x1080, I420 gives 1920 * 1080
// * 3 / 2 = 3110400 bytes and RGB32 gives 8294400.
size_t PictureBytes(InputFormat format, PictureSize size) {
    return static_cast<size_t>(size.width) * size.height * Info(format).doubleBytesPerPixel / 2;
}

CMediaType PictureType(InputFormat format, PictureSize size) {
    const FormatInfo& info = Info(format);
    CMediaType type = korvan::test::VideoType(info.compression, info.bits, size.width, size.height,
                                              kFrameDuration);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat);
    vih->bmiHeader.biSizeImage = static_cast<DWORD>(PictureBytes(format, size));
    type.SetSampleSize(vih->bmiHeader.biSizeImage);
    return type;
}

const PictureSet& Pictures(InputFormat format, PictureSize size) {
    PictureSet& set = Kept(size).sets[{format, false}];
    // An empty set marks a failure as well as a first request, so a failed ffmpeg run is tried
    // again on the next call.
    if (set.empty())
        set = MakeWithFfmpeg(format, size);
    return set;
}

const PictureSet& EnginePictures(InputFormat format, PictureSize size) {
    if (format == InputFormat::I420)
        return Pictures(format, size);
    const PictureSet& source = Pictures(format, size);
    // Adding this entry leaves source valid, because std::map does not move its elements on
    // insertion and the size is unchanged.
    PictureSet& set = Kept(size).sets[{format, true}];
    if (!set.empty())
        return set;
    for (const std::vector<uint8_t>& picture : source) {
        std::vector<uint8_t> i420(PictureBytes(InputFormat::I420, size));
        if (!ConvertToI420(format, size, picture.data(), i420.data())) {
            set.clear();
            break;
        }
        set.push_back(std::move(i420));
    }
    return set;
}

// Writes the planes back to back, so at 1920x1080 U starts at 2073600 and V at 2592000. The
// quarter-size planes and w / 2 strides rely on even dimensions. For I420 it returns true without
// touching dst.
bool ConvertToI420(InputFormat format, PictureSize size, const uint8_t* src, uint8_t* dst) {
    const int w = size.width;
    const int h = size.height;
    uint8_t* y = dst;
    uint8_t* u = y + w * h;
    uint8_t* v = u + w * h / 4;
    switch (format) {
    case InputFormat::I420:
        return true;
    case InputFormat::RGB32:
        // A negative height reads the bottom-up picture from its last row up.
        return libyuv::ARGBToI420(src, 4 * w, y, w, u, w / 2, v, w / 2, w, -h) == 0;
    case InputFormat::YUY2:
        return libyuv::YUY2ToI420(src, 2 * w, y, w, u, w / 2, v, w / 2, w, h) == 0;
    }
    return false;
}

} // namespace encoder_bench
