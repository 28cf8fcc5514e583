/*
 * Makes the pictures the encoder tests feed in and takes apart the streams they get back.
 * Synthetic pictures are computed in memory, while clips come from ffmpeg through a file kept in
 * the scratch folder. Stream parsing starts at SplitAnnexB, whose units CountUnits, Unescape and
 * IsVersionSei work on. FfmpegLook gives a second opinion by writing the stream to a temporary
 * file and running ffprobe and ffmpeg on it. The file and ffmpeg helpers report failure through
 * empty or default results, so a test has to check what it gets.
 */
#include "encoder_test_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define KORVAN_LSAN_DISABLE() __lsan_disable()
#define KORVAN_LSAN_ENABLE() __lsan_enable()
#else
#define KORVAN_LSAN_DISABLE()
#define KORVAN_LSAN_ENABLE()
#endif

#include "encoder/version_sei.h"
#include "encoder_settings/avc_settings.h"
#include "encoder_settings/x264_params_adapter.h"

namespace korvan::test {

SyntheticPictures::SyntheticPictures(int width, int height)
    : m_width(width), m_height(height), m_data(width * height * 3 / 2) {
    // The planes point into m_data, so the vector must keep its size for the object's life.
    m_picture = I420Picture(m_data.data(), width, height);
}

x264_picture_t* SyntheticPictures::Next() {
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            // The seed starts at 1, so the pictures are the same in each run. The first step gives
            // 1103527590, whose bits 16 to 20 are 6, so the first luma byte is 6. Sums past 255
            // wrap in the cast.
            m_seed = m_seed * 1103515245u + 12345u;
            m_data[y * m_width + x] =
                static_cast<uint8_t>(x + 2 * y + 3 * m_frame + ((m_seed >> 16) & 31));
        }
    for (size_t i = m_width * m_height; i < m_data.size(); ++i)
        m_data[i] = static_cast<uint8_t>(128 + ((i + m_frame) & 7));
    ++m_frame;
    // One picture and one buffer serve every call: the samples of the last picture are gone once
    // the next is made.
    m_picture.i_pts = 0;
    m_picture.i_type = X264_TYPE_AUTO;
    return &m_picture;
}

x264_picture_t I420Picture(uint8_t* data, int width, int height) {
    // The planes belong to the caller, so the result must not go to x264_picture_clean, which
    // would free them.
    x264_picture_t picture;
    x264_picture_init(&picture);
    picture.img.i_csp = X264_CSP_I420;
    picture.img.i_plane = 3;
    picture.img.plane[0] = data;
    // At 320x240 the second plane starts at byte 76800 and the third at 96000, with rows of 160
    // bytes.
    picture.img.plane[1] = data + width * height;
    picture.img.plane[2] = data + width * height + width * height / 4;
    picture.img.i_stride[0] = width;
    picture.img.i_stride[1] = picture.img.i_stride[2] = width / 2;
    return picture;
}

std::vector<uint8_t> TestClip(int width, int height, int count) {
    static std::mutex lock;
    // The lock keeps threads of this process apart; the process id in the partial file's name
    // keeps processes apart.
    std::lock_guard<std::mutex> hold(lock);
    const std::string dir = KORVAN_ENCODER_TEST_SCRATCH;
    mkdir(dir.c_str(), 0700);
    const std::string path = dir + "/testsrc2_" + std::to_string(width) + "x" +
                             std::to_string(height) + "_" + std::to_string(count) + ".yuv";
    // Widened before multiplying, as a long clip passes the range of int: 700 pictures of
    // 1920x1080 take 2177280000 bytes.
    const size_t bytes = size_t(width) * height * 3 / 2 * count;
    std::vector<uint8_t> clip = ReadFileBytes(path);
    if (clip.size() == bytes)
        return clip;
    const std::string part = path + "." + std::to_string(getpid());
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=" + std::to_string(width) +
        "x" + std::to_string(height) + ":rate=25 -frames:v " + std::to_string(count) +
        " -pix_fmt yuv420p -f rawvideo " + part;
    // The clip gets its final name only after ffmpeg succeeds, so a broken run leaves no
    // half-written file under the name that is looked up.
    if (std::system(command.c_str()) != 0 || std::rename(part.c_str(), path.c_str()) != 0)
        return {};
    clip = ReadFileBytes(path);
    return clip.size() == bytes ? clip : std::vector<uint8_t>();
}

AVCEncoderParams DefaultParams(int width, int height) {
    CKorvanAVCSettings settings;
    AVCEncoderParams params{};
    settings.ToCoreParams(&params.x264);
    ReleaseX264StatNames(&params.x264);
    params.x264.i_width = width;
    params.x264.i_height = height;
    params.x264.i_fps_num = 25;
    params.x264.i_fps_den = 1;
    return params;
}

std::vector<Nal> SplitAnnexB(const std::vector<uint8_t>& s) {
    // Positions of every 00 00 01; a unit begins at its start code, with the leading zero of a
    // four-byte one, and ends where the next begins.
    std::vector<size_t> codes;
    // Written as i + 3 <= size because size() - 3 would wrap around for a stream shorter than
    // three bytes.
    for (size_t i = 0; i + 3 <= s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            codes.push_back(i);
            i += 2;
        }
    std::vector<size_t> begins;
    for (size_t k = 0; k < codes.size(); ++k) {
        // Keeps the look at the byte before a code from leaving the stream or reaching into the
        // previous code. For 00 00 00 01 67 00 00 01 68 the codes are at 1 and 5 and the units
        // begin at 0 and 5.
        const size_t floor = k ? codes[k - 1] + 3 : 0;
        begins.push_back(codes[k] > floor && s[codes[k] - 1] == 0 ? codes[k] - 1 : codes[k]);
    }
    std::vector<Nal> units;
    for (size_t k = 0; k < codes.size(); ++k) {
        const size_t end = k + 1 < codes.size() ? begins[k + 1] : s.size();
        Nal nal;
        // The low five bits of the header byte are the type, so 0x67 gives 7. A start code with
        // nothing after it gives -1.
        nal.type = codes[k] + 3 < s.size() ? (s[codes[k] + 3] & 0x1F) : -1;
        nal.bytes.assign(s.begin() + begins[k], s.begin() + end);
        units.push_back(std::move(nal));
    }
    return units;
}

std::vector<uint8_t> JoinNals(const x264_nal_t* nals, int count) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i)
        bytes.insert(bytes.end(), nals[i].p_payload, nals[i].p_payload + nals[i].i_payload);
    return bytes;
}

std::vector<uint8_t> Unescape(const Nal& nal) {
    size_t at = 0;
    // Skips the two or three zeros of either start code length and stops at its 01.
    while (at < nal.bytes.size() && nal.bytes[at] == 0)
        ++at;
    at += 2; // the 01 of the start code and the header byte
    std::vector<uint8_t> rbsp;
    int zeros = 0;
    for (; at < nal.bytes.size(); ++at) {
        const uint8_t b = nal.bytes[at];
        // The encoder puts a 03 after two zeros so that no start code appears in the payload: 00
        // 00 03 01 turns back into 00 00 01.
        if (zeros == 2 && b == 3) {
            zeros = 0;
            continue;
        }
        rbsp.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return rbsp;
}

int CountUnits(const std::vector<uint8_t>& stream, int type) {
    const std::vector<Nal> units = SplitAnnexB(stream);
    return static_cast<int>(
        std::count_if(units.begin(), units.end(), [&](const Nal& n) { return n.type == type; }));
}

bool IsVersionSei(const Nal& nal) {
    // Searched after unescaping, since an inserted 03 inside the identifier would hide it.
    const std::vector<uint8_t> rbsp = Unescape(nal);
    return nal.type == kNalSei &&
           std::search(rbsp.begin(), rbsp.end(), VersionSeiUuid, VersionSeiUuid + 16) != rbsp.end();
}

std::string ReadStatisticsText(const std::string& path) {
    CAVCPassStatsFile file;
    // Each byte becomes one UTF-16 unit, which is right for ASCII paths only.
    const std::u16string wide(path.begin(), path.end());
    char* text = nullptr;
    if (file.Open(CAVCPassStatsFile::kModeRead, wide.c_str()) != S_OK ||
        file.ReadAll(&text) != S_OK)
        return std::string();
    const std::string all(text);
    x264_free(text);
    return all;
}

ScopedTempDir::ScopedTempDir() {
    if (const char* old = std::getenv("TMPDIR")) {
        // Remembers that the variable was set, so the destructor can tell restoring a value from
        // removing the variable.
        m_hadTmp = true;
        m_oldTmp = old;
    }
    std::string pattern = std::filesystem::temp_directory_path().string() + "/korvan-tmpdir-XXXXXX";
    if (mkdtemp(pattern.data()))
        m_path = pattern;
    setenv("TMPDIR", m_path.c_str(), 1);
}

ScopedTempDir::~ScopedTempDir() {
    if (m_hadTmp)
        setenv("TMPDIR", m_oldTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> ScopedTempDir::Entries() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(m_path, ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

IgnoreEngineLeaks::IgnoreEngineLeaks() {
    // The sanitizer counts this per thread, so allocations of other threads are still reported,
    // and the object must end on the thread that made it.
    KORVAN_LSAN_DISABLE();
}

IgnoreEngineLeaks::~IgnoreEngineLeaks() {
    KORVAN_LSAN_ENABLE();
}

namespace {

// Standard output of a shell command, with its exit status.
std::string CommandOutput(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return out;
    }
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0)
        out.append(chunk, got);
    *status = pclose(pipe);
    return out;
}

} // namespace

FfmpegView FfmpegLook(const std::vector<uint8_t>& stream) {
    FfmpegView view;
    const std::string dir = KORVAN_ENCODER_TEST_SCRATCH;
    mkdir(dir.c_str(), 0700);
    std::string path = dir + "/look-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return view;
    // A short write counts as a failure, because a cut stream would be judged as if the encoder
    // had made it.
    const bool written = write(fd, stream.data(), stream.size()) == ssize_t(stream.size());
    close(fd);
    if (!written) {
        unlink(path.c_str());
        return view;
    }
    int status = 0;
    const std::string probe =
        CommandOutput("ffprobe -v quiet -f h264 -count_frames -select_streams v:0 -show_entries "
                      "stream=width,height,profile,nb_read_frames -of default=nw=1 " +
                          path + " </dev/null",
                      &status);
    if (status != -1) {
        // Replaces the default of -1 once the probe has run, so output without a count reads as no
        // pictures.
        view.pictures = 0;
        for (size_t at = 0; at < probe.size();) {
            // A last line without a newline ends at the end of the text; at then passes the size
            // and the loop stops.
            const size_t end = std::min(probe.find('\n', at), probe.size());
            const std::string line = probe.substr(at, end - at);
            const size_t eq = line.find('=');
            const std::string key = line.substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
            if (key == "width")
                view.width = std::atoi(value.c_str());
            else if (key == "height")
                view.height = std::atoi(value.c_str());
            else if (key == "profile")
                view.profile = value;
            else if (key == "nb_read_frames")
                view.pictures = std::atoi(value.c_str());
            at = end + 1;
        }
    }
    // Decodes everything and throws the pictures away. At this log level only errors are printed,
    // so an empty text means ffmpeg had no complaint.
    view.errors = CommandOutput(
        "ffmpeg -nostdin -v error -f h264 -i " + path + " -f null - 2>&1 </dev/null", &status);
    unlink(path.c_str());
    return view;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace korvan::test
