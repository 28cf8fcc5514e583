// The engine shell's bridge to libx264 0.164, which has no hook for the system's statistics
// records and no way to replace its own version message.
//
// Statistics. The engine reads and writes its two-pass statistics as a text file of a name it is
// given. The shell names that file inside a private directory of its own, never in the current
// directory and never from the settings: "korvan-stats-<process id>-XXXXXX" (mkdtemp under
// $TMPDIR, else /tmp, mode 0700):
//  - first pass: the engine writes "<dir>/stats.temp" while it encodes and renames it to
//    "<dir>/stats" when it closes; the shell writes the options line as the file's first record
//    when the engine has opened (the pass does not start unless that record reaches the disk),
//    and every picture line as a record of its own when the engine has closed (WriteStatsText):
//    the pass fails unless every picture the engine coded has its line and every record
//    reached the disk;
//  - second pass: the text of the system's file is checked (IsReadableStatsText) and written to
//    "<dir>/stats" for the engine to read when it opens; the file goes as soon as it has opened.
//    The shell hands the engine no more pictures than the text has entries (StatsTextPictures).
// The directory and everything in it is removed on every path the process lives through
// (PrivateStatsDir). A process that is killed leaves its directory behind; the next directory
// made in the same place removes it, as every directory of exactly that pattern that this user
// owns and whose process no longer runs.
//
// Version message. The engine writes a user-data SEI with its own UUID into the first access unit
// after the SPS and PPS. The shell drops exactly that NAL unit (IsEngineVersionSei) and puts the
// system's message first in the access unit, behind an access unit delimiter when there is one.
#pragma once

#include <string>

#include "encoder/pass_stats_file.h"
#include "encoder/x264_exports.h"
#include "platform/win32/windows.h"

namespace korvan::encoder {

// A directory only this process writes, and the engine's statistics file name inside it.
class PrivateStatsDir {
public:
    PrivateStatsDir() = default;
    ~PrivateStatsDir() { Remove(); }
    PrivateStatsDir(const PrivateStatsDir&) = delete;
    PrivateStatsDir& operator=(const PrivateStatsDir&) = delete;

    // Makes a new directory (removing one made before), after removing the directories that
    // killed processes of this user left in the same place. E_FAIL when none can be made.
    HRESULT Create();
    // Removes every file in the directory and the directory itself; nothing without one.
    void Remove();
    bool Exists() const { return !m_dir.empty(); }
    // "<dir>/stats": the name the engine is given. Empty without a directory.
    const std::string& StatsPath() const { return m_statsPath; }

private:
    std::string m_dir;
    std::string m_statsPath;
};

// The engine's statistics file after a first pass: the renamed file, else the one it was still
// writing. Empty when neither can be read.
std::string ReadEngineStatsFile(const std::string& statsPath);

// The picture entries in n bytes of the engine's statistics text: each ends with a semicolon.
int CountStatsEntries(const char* text, size_t n);

// Writes n bytes of statistics text as records: one record per line (its line feed included),
// a line longer than kPassStatsPortableRecordBytes in consecutive pieces of at most that many
// bytes. The concatenated records are the text. The first failing write's result is returned.
HRESULT WriteStatsText(CAVCPassStatsFile& file, const char* text, size_t n);

// The options line the engine writes first in its statistics for the parameter set of the open
// engine h, line feed included. Empty when the engine cannot make its option text.
std::string EngineStatsHeaderLine(x264_t* h);

// True when a second pass of the engine with the parameter set opened (as the engine has
// validated it, see ProbeEngineParams) will take the statistics text: an options line stating
// the picture size, whose time base and compared options (bit depth, weighted prediction,
// B-frames, B-pyramid, intra refresh, open GOP, Blu-ray compatibility, macroblock tree,
// interlacing, key-frame interval, and the adaptive B-frame method when there are B-frames)
// agree with opened as the engine's reader checks them; then at least one picture
// entry, every entry naming a picture number in range that no other entry names and carrying
// each field the reader requires; and, for an average bit rate, a rate that covers the
// pictures' fixed bits. The engine gives up its whole state without releasing it when it
// refuses its statistics, so the shell never lets it read text that fails here: every text
// that passes is one the engine reads (a few it would read, such as one naming a picture
// twice, fail here too).
bool IsReadableStatsText(const char* text, const x264_param_t& opened);
// The pictures a second pass may encode on a text that passes that check: its picture entries,
// counted as the engine's reader counts them. libx264 0.164 means to go on at a constant QP
// past them, but its second pass crashes there.
int StatsTextPictures(const char* text);
// The options line part of that check alone.
bool IsCompatibleStatsText(const char* text, const x264_param_t& opened);

// The parameter set as the engine makes it of params when it opens (without reading or writing
// statistics). E_FAIL when the engine refuses params.
HRESULT ProbeEngineParams(const x264_param_t& params, x264_param_t* opened);

// Writes the n bytes to a new file of that name. false when it cannot be written completely.
bool WriteTextFile(const std::string& path, const char* text, size_t n);

// True for the engine's own version message: an SEI NAL unit, in start-code form, whose first
// message is user data with the engine's UUID (dc45e9bd-e6d9-48b7-962c-d820d923eeef).
bool IsEngineVersionSei(const x264_nal_t& nal);

} // namespace korvan::encoder
