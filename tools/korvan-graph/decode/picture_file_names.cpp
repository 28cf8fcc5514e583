/*
 * Matches a path's ending against a table of extensions and the picture formats each may hold. A
 * name outside the table is accepted with any format.
 */
#include "decode/picture_file_names.h"

#include <cstring>
#include <strings.h>
#include <vector>

namespace korvan::host {
namespace {

struct NameRow {
    const char* extension;
    std::vector<PictureFormat> formats;
};

// The dot is part of each suffix, so .rgb does not match a name ending in .rgb24 and the order of
// the rows does not matter.
const NameRow kNames[] = {
    {".y4m", {PictureFormat::YV12}},
    {".yuv", {PictureFormat::YV12, PictureFormat::YUY2}},
    {".rgb", {PictureFormat::RGB24, PictureFormat::RGB32}},
    {".yv12", {PictureFormat::YV12}},
    {".yuy2", {PictureFormat::YUY2}},
    {".rgb24", {PictureFormat::RGB24}},
    {".rgb32", {PictureFormat::RGB32}},
};

bool EndsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    // The length is checked first, so the pointer never starts before the text. Case is ignored:
    // OUT.YUV matches .yuv.
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

} // namespace

bool IsY4mName(const std::string& path) {
    return EndsWith(path, ".y4m");
}

bool OutputNameFitsFormat(const std::string& path, PictureFormat format, std::string* error) {
    for (const NameRow& row : kNames) {
        if (!EndsWith(path, row.extension))
            continue;
        std::string names;
        // Collects the names while searching, so they are complete when no format matches: for
        // .yuv, "yv12 or yuy2".
        for (PictureFormat f : row.formats) {
            if (f == format)
                return true;
            names += std::string(names.empty() ? "" : " or ") + PictureFormatName(f);
        }
        if (IsY4mName(path))
            *error = "a .y4m file holds YV12 pictures: use --format yv12, or a raw output file";
        else
            *error = "a " + std::string(row.extension) + " file holds " + names +
                     " pictures, not " + PictureFormatName(format) + ": use --format " + names +
                     ", or another output file";
        // A path has one matching row at most, so the search can end here.
        return false;
    }
    return true;
}

} // namespace korvan::host
