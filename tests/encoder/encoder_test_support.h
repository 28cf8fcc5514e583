// Pictures, parameter sets, stream parsing and scratch directories for the encoder's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/avc_encoder.h"

namespace korvan::test {

// I420 pictures: a moving gradient with noise, so rate control has something to spend bits on.
class SyntheticPictures {
public:
    SyntheticPictures(int width, int height);
    // The next picture's planes, as the codec hands them to the engine (time stamp 0).
    x264_picture_t* Next();
    const std::vector<uint8_t>& Data() const { return m_data; }

private:
    int m_width;
    int m_height;
    x264_picture_t m_picture;
    std::vector<uint8_t> m_data;
    uint32_t m_seed = 1;
    int m_frame = 0;
};

// A real clip: count I420 pictures of ffmpeg's testsrc2 at width x height, made once per run
// and kept in the tests' scratch folder. Empty when ffmpeg cannot make it.
std::vector<uint8_t> TestClip(int width, int height, int count);

// An engine parameter set as the codec builds it: the built-in default settings mapped, then
// picture size and 25 pictures a second. The names of the mapping are released.
AVCEncoderParams DefaultParams(int width, int height);

// An x264_picture_t whose planes point into an I420 picture at data.
x264_picture_t I420Picture(uint8_t* data, int width, int height);

// One NAL unit of an Annex-B stream: its type and its bytes, start code included.
struct Nal {
    int type;
    std::vector<uint8_t> bytes;
};
// The units of an Annex-B byte stream in order.
std::vector<Nal> SplitAnnexB(const std::vector<uint8_t>& stream);
// The NAL list of one encode call as the bytes it writes.
std::vector<uint8_t> JoinNals(const x264_nal_t* nals, int count);
// The RBSP of a unit (start code and header byte gone, emulation prevention undone).
std::vector<uint8_t> Unescape(const Nal& nal);

inline constexpr int kNalIdr = 5;
inline constexpr int kNalSei = 6;
inline constexpr int kNalSps = 7;
inline constexpr int kNalPps = 8;
inline constexpr int kNalAud = 9;
// Units of a type in an Annex-B stream.
int CountUnits(const std::vector<uint8_t>& stream, int type);
// Whether a unit is the system's identifying SEI message.
bool IsVersionSei(const Nal& nal);

// The statistics text of a first pass's file, read as a second pass reads it (which deletes
// the file); empty when it cannot be read.
std::string ReadStatisticsText(const std::string& path);

// Points TMPDIR at a fresh folder for the object's life and restores it afterwards.
class ScopedTempDir {
public:
    ScopedTempDir();
    ~ScopedTempDir();
    const std::string& Path() const { return m_path; }
    // Names of the entries the folder holds.
    std::vector<std::string> Entries() const;

private:
    std::string m_path;
    std::string m_oldTmp;
    bool m_hadTmp = false;
};

// Allocations made while the object lives are not reported as leaks. libx264 0.164 loses the
// picture buffer it took when it refuses a picture, and the zone list it parsed from a zone text;
// tests that go down those roads say so with this.
class IgnoreEngineLeaks {
public:
    IgnoreEngineLeaks();
    ~IgnoreEngineLeaks();
    IgnoreEngineLeaks(const IgnoreEngineLeaks&) = delete;
    IgnoreEngineLeaks& operator=(const IgnoreEngineLeaks&) = delete;
};

// What ffprobe reads of an Annex-B stream: the size and profile of its video stream (0 and
// empty when it finds none), the pictures ffmpeg decodes (-1 when ffprobe cannot be run), and
// ffmpeg's complaints when it decodes it.
struct FfmpegView {
    int width = 0;
    int height = 0;
    std::string profile;
    int pictures = -1;
    std::string errors;
};
FfmpegView FfmpegLook(const std::vector<uint8_t>& stream);

// The bytes of a file, empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);

} // namespace korvan::test
