// The two-pass statistics file checked on the host's side before a pass runs, so that what is
// wrong with it is told in one line naming the file (the encoder itself can only refuse its
// output connection). The file is the system's own (a header, then records of the engine's
// statistics text: its options line, then one line per picture), read with the system's own
// record reader.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/windows.h"

namespace korvan::host {

// Before a first pass writes path: false with *error when the file cannot be created or written
// (its folder is missing or closed to this user, or path names a folder). An existing file is
// left as it is; a file made to find out is removed again.
bool CheckStatisticsFileWritable(const std::string& path, std::string* error);

// The pictures a second pass encodes: their size, and their number (0 when it is not known
// before they are read).
struct StatisticsInput {
    LONG width = 0;
    LONG height = 0;
    int64_t pictures = 0;
};

// Before a second pass reads path: false with *error when it is missing or unreadable, empty,
// no statistics file of this encoder (another header), damaged (a record breaks off, has a
// length below 0, or cannot be read), holds no statistics, or the statistics of other pictures
// (another size, or another number of pictures when both are known). Nothing is changed. The
// error names the file shownAs (path when empty): a file still written under another name is
// named by the name it will have.
bool CheckStatisticsFileReadable(const std::string& path, const StatisticsInput& input,
                                 std::string* error, const std::string& shownAs = std::string());

} // namespace korvan::host
