#include "encoder/x264_bridge.h"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace korvan::encoder {
namespace {

constexpr char kStatsName[] = "stats";
constexpr char kEngineTempSuffix[] = ".temp";
constexpr char kOptionsLead[] = "#options:";

// UUID of the engine's version message.
constexpr BYTE kEngineSeiUuid[16] = {0xdc, 0x45, 0xe9, 0xbd, 0xe6, 0xd9, 0x48, 0xb7,
                                     0x96, 0x2c, 0xd8, 0x20, 0xd9, 0x23, 0xee, 0xef};
constexpr int kNalSei = 6;
constexpr BYTE kSeiUserDataUnregistered = 5;

constexpr char kDirLead[] = "korvan-stats-";
// mkdtemp's six characters, letters and digits.
constexpr size_t kDirUniqueChars = 6;

std::string TempBase() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// The process id in a folder name of exactly the shell's pattern: "korvan-stats-", the id in
// decimal without leading zeros, "-", six letters or digits. 0 for any other name.
pid_t PidOfStatsDirName(const char* name) {
    const size_t lead = sizeof(kDirLead) - 1;
    if (std::strncmp(name, kDirLead, lead) != 0)
        return 0;
    const char* digits = name + lead;
    const char* dash = std::strchr(digits, '-');
    if (!dash || dash == digits || *digits == '0' || dash - digits > 9 ||
        std::strlen(dash + 1) != kDirUniqueChars)
        return 0;
    pid_t pid = 0;
    for (const char* p = digits; p < dash; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        pid = pid * 10 + (*p - '0');
    }
    for (const char* p = dash + 1; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)))
            return 0;
    return pid;
}

// Only a process that surely no longer runs counts as gone: one that runs under another user
// (EPERM) or as a zombie still answers.
bool ProcessIsGone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the files in a folder (links as links), then the folder; one that still holds a
// folder stays.
void RemoveStatsDir(const std::string& dir) {
    if (DIR* folder = opendir(dir.c_str())) {
        std::vector<std::string> names;
        while (const dirent* entry = readdir(folder))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        closedir(folder);
        for (const std::string& name : names)
            unlink((dir + "/" + name).c_str());
    }
    rmdir(dir.c_str());
}

// A process killed during a pass leaves its folder behind: folders of the shell's pattern in base
// that this user owns and whose process is gone are removed. Links and files of that name, and
// folders of other users, are never touched.
void RemoveAbandonedStatsDirs(const std::string& base) {
    DIR* folder = opendir(base.c_str());
    if (!folder)
        return;
    std::vector<std::string> abandoned;
    while (const dirent* entry = readdir(folder)) {
        const pid_t pid = PidOfStatsDirName(entry->d_name);
        if (pid <= 0)
            continue;
        const std::string path = base + "/" + entry->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
            ProcessIsGone(pid))
            abandoned.push_back(path);
    }
    closedir(folder);
    for (const std::string& path : abandoned)
        RemoveStatsDir(path);
}

bool ReadFile(const std::string& path, std::string* text) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char chunk[65536];
    size_t got;
    text->clear();
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        text->append(chunk, got);
    const bool sound = !std::ferror(file);
    std::fclose(file);
    return sound;
}

// One picture entry as the engine's reader takes it: picture numbers in range, then every
// field up to the direct mode, a picture type it knows, and a reference list it can walk. The
// duration and the bits outside the texture are kept for the bit-rate check; the engine's own
// writer never writes them negative, so negative values are refused outright.
//
// Every entry must name a picture of its own. The engine's writer never names one twice; the
// reader takes a text that does, but puts a guessed picture of its own in place of the one no
// entry names, whose bits it then counts against the bit rate where this check cannot.
struct EntryBits {
    bool named = false;
    int64_t duration = 0;
    int misc = 0;
};

bool ReadEntry(const std::string& entry, float bitsFactor, std::vector<EntryBits>* frames) {
    int frame = -1;
    if (std::sscanf(entry.c_str(), " in:%d ", &frame) != 1 || frame < 0 ||
        frame >= static_cast<int>(frames->size()) || (*frames)[frame].named)
        return false;
    int out, tex, mv, misc, imb, pmb, smb;
    char type, direct;
    int64_t duration, cpbDuration;
    float qp, qpAq;
    const int fields = std::sscanf(entry.c_str(),
                                   " in:%*d out:%d type:%c dur:%" SCNd64 " cpbdur:%" SCNd64
                                   " q:%f aq:%f tex:%d mv:%d misc:%d imb:%d pmb:%d smb:%d d:%c",
                                   &out, &type, &duration, &cpbDuration, &qp, &qpAq, &tex, &mv,
                                   &misc, &imb, &pmb, &smb, &direct);
    if (fields != 13 || out < 0 || out >= static_cast<int>(frames->size()) ||
        !std::strchr("IiPBb", type) || duration < 0 || duration > INT32_MAX || misc < 0)
        return false;
    // The reader scales the bits to the picture size of the second pass, as a whole number.
    const float scaled = static_cast<float>(misc) * bitsFactor;
    if (!(scaled < 2147483520.0f))
        return false;
    // The reader steps from number to number by the space behind each; one missing is damage.
    const size_t refs = entry.find("ref:");
    if (refs == std::string::npos)
        return false;
    const char* p = entry.c_str() + refs + 4;
    for (int ref = 0; ref < 16; ++ref) {
        int count;
        if (std::sscanf(p, " %d", &count) != 1)
            break;
        p = std::strchr(p + 1, ' ');
        if (!p)
            return false;
    }
    (*frames)[frame] = {true, duration, static_cast<int>(scaled)};
    return true;
}

// The reader counts the entries by the semicolons from the second character of the picture
// text on, then takes that many semicolon-ended pieces from its start.
int CountReaderEntries(const char* stats) {
    int entries = 0;
    if (*stats)
        for (const char* p = std::strchr(stats + 1, ';'); p; p = std::strchr(p + 1, ';'))
            ++entries;
    return entries;
}

// The engine refuses a bit rate below what the pictures' fixed bits need.
bool BitRateCoversFixedBits(const std::vector<EntryBits>& frames, const x264_param_t& opened) {
    if (opened.rc.i_rc_method != X264_RC_ABR)
        return true;
    double duration = 0;
    uint64_t fixed = 0;
    for (const EntryBits& frame : frames) {
        duration += static_cast<double>(frame.duration);
        fixed += static_cast<uint64_t>(frame.misc);
    }
    // Durations count in halves of the time base.
    duration *= static_cast<double>(opened.i_timebase_num) / (2.0 * opened.i_timebase_den);
    const double available = opened.rc.i_bitrate * 1000.0 * duration;
    return available < 9.2e18 && static_cast<uint64_t>(available) >= fixed;
}

} // namespace

HRESULT PrivateStatsDir::Create() {
    Remove();
    const std::string base = TempBase();
    RemoveAbandonedStatsDirs(base);
    std::string pattern =
        base + "/" + kDirLead + std::to_string(getpid()) + "-" + std::string(kDirUniqueChars, 'X');
    if (!mkdtemp(pattern.data()))
        return E_FAIL;
    m_dir = pattern;
    m_statsPath = m_dir + "/" + kStatsName;
    return S_OK;
}

void PrivateStatsDir::Remove() {
    if (m_dir.empty())
        return;
    // The directory is this process's own (mode 0700): whatever is in it is the engine's.
    RemoveStatsDir(m_dir);
    m_dir.clear();
    m_statsPath.clear();
}

std::string ReadEngineStatsFile(const std::string& statsPath) {
    std::string text;
    if (ReadFile(statsPath, &text) || ReadFile(statsPath + kEngineTempSuffix, &text))
        return text;
    return std::string();
}

int CountStatsEntries(const char* text, size_t n) {
    return static_cast<int>(std::count(text, text + n, ';'));
}

HRESULT WriteStatsText(CAVCPassStatsFile& file, const char* text, size_t n) {
    size_t at = 0;
    while (at < n) {
        const void* feed = std::memchr(text + at, '\n', n - at);
        const size_t lineEnd = feed ? static_cast<const char*>(feed) - text + 1 : n;
        while (at < lineEnd) {
            const size_t piece =
                std::min(lineEnd - at, static_cast<size_t>(kPassStatsPortableRecordBytes));
            const HRESULT hr = file.WriteRecord(text + at, static_cast<int>(piece));
            if (FAILED(hr))
                return hr;
            at += piece;
        }
    }
    return S_OK;
}

std::string EngineStatsHeaderLine(x264_t* h) {
    x264_param_t params;
    x264_encoder_parameters(h, &params);
    char* options = x264_param2string(&params, 1);
    if (!options)
        return std::string();
    std::string line = std::string(kOptionsLead) + " " + options + "\n";
    x264_free(options);
    return line;
}

bool IsReadableStatsText(const char* text, const x264_param_t& opened) {
    if (!text || std::strncmp(text, kOptionsLead, sizeof(kOptionsLead) - 1) != 0)
        return false;
    const char* feed = std::strchr(text, '\n');
    if (!feed)
        return false;
    const std::string options(text, feed);
    int width, height;
    if (std::sscanf(options.c_str(), "#options: %dx%d", &width, &height) != 2 || width <= 0 ||
        height <= 0 || width > 65536 || height > 65536)
        return false;
    if (!IsCompatibleStatsText(text, opened))
        return false;
    // The reader carries the first pass's bits over to another picture size by this factor.
    const float sizeFactor =
        static_cast<float>(opened.i_width) * opened.i_height / (width * height);
    const float bitsFactor = powf(sizeFactor, 0.7f);

    const char* stats = feed + 1;
    const size_t entries = static_cast<size_t>(CountReaderEntries(stats));
    if (entries == 0)
        return false;
    std::vector<EntryBits> frames(entries);
    const char* p = stats;
    for (size_t i = 0; i < entries; ++i) {
        const char* end = std::strchr(p, ';');
        if (!end)
            end = p + std::strlen(p);
        if (!ReadEntry(std::string(p, end), bitsFactor, &frames))
            return false;
        if (!*end)
            break;
        p = end + 1;
    }
    return BitRateCoversFixedBits(frames, opened);
}

int StatsTextPictures(const char* text) {
    const char* feed = text ? std::strchr(text, '\n') : nullptr;
    return feed ? CountReaderEntries(feed + 1) : 0;
}

bool IsCompatibleStatsText(const char* text, const x264_param_t& opened) {
    const char* feed = std::strchr(text, '\n');
    const std::string options = feed ? std::string(text, feed) : std::string(text);
    const size_t timebase = options.find("timebase=");
    unsigned num = 0, den = 0;
    if (timebase == std::string::npos ||
        std::sscanf(options.c_str() + timebase, "timebase=%u/%u", &num, &den) != 2 ||
        num != opened.i_timebase_num || den != opened.i_timebase_den)
        return false;

    // The engine compares each of these options with the first pass's value when it can read one.
    const struct {
        const char* key;
        int value;
    } compared[] = {
        {"bitdepth=", opened.i_bitdepth},
        {"weightp=", std::max(0, opened.analyse.i_weighted_pred)},
        {"bframes=", opened.i_bframe},
        {"b_pyramid=", opened.i_bframe_pyramid},
        {"intra_refresh=", opened.b_intra_refresh},
        {"open_gop=", opened.b_open_gop},
        {"bluray_compat=", opened.b_bluray_compat},
        {"mbtree=", opened.rc.b_mb_tree},
    };
    for (const auto& option : compared) {
        const size_t at = options.find(option.key);
        if (at == std::string::npos)
            continue;
        int first = 0;
        const std::string format = std::string(option.key) + "%d";
        const int read = std::sscanf(options.c_str() + at, format.c_str(), &first);
        if (read != 0 && (read != 1 || first != option.value))
            return false;
    }
    // The key-frame interval must read as the same number, followed by a space.
    const size_t keyint = options.find("keyint=");
    if (keyint != std::string::npos) {
        const std::string expected = opened.i_keyint_max == X264_KEYINT_MAX_INFINITE
                                         ? std::string("infinite ")
                                         : std::to_string(opened.i_keyint_max) + " ";
        if (options.compare(keyint + 7, expected.size(), expected) != 0)
            return false;
    }
    // With B-frames the second pass takes the first pass's adaptive B-frame method.
    if (opened.i_bframe) {
        const size_t adapt = options.find("b_adapt=");
        int method = -1;
        if (adapt == std::string::npos ||
            std::sscanf(options.c_str() + adapt, "b_adapt=%d", &method) != 1 ||
            method < X264_B_ADAPT_NONE || method > X264_B_ADAPT_TRELLIS)
            return false;
    }
    const size_t interlaced = options.find("interlaced=");
    if (interlaced != std::string::npos) {
        const char* current = opened.b_interlaced        ? (opened.b_tff ? "tff" : "bff")
                              : opened.b_fake_interlaced ? "fake"
                                                         : "0";
        char first[5] = {};
        if (std::sscanf(options.c_str() + interlaced, "interlaced=%4s", first) != 1 ||
            std::strcmp(current, first) != 0)
            return false;
    }
    return true;
}

HRESULT ProbeEngineParams(const x264_param_t& params, x264_param_t* opened) {
    x264_param_t probe = params;
    probe.rc.b_stat_read = 0;
    probe.rc.b_stat_write = 0;
    probe.rc.psz_stat_in = nullptr;
    probe.rc.psz_stat_out = nullptr;
    x264_t* h = x264_encoder_open(&probe);
    if (!h)
        return E_FAIL;
    x264_encoder_parameters(h, opened);
    x264_encoder_close(h);
    return S_OK;
}

bool WriteTextFile(const std::string& path, const char* text, size_t n) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(text, 1, n, file) == n;
    return std::fclose(file) == 0 && written;
}

bool IsEngineVersionSei(const x264_nal_t& nal) {
    if (nal.i_type != kNalSei || !nal.p_payload || nal.i_payload <= 0)
        return false;
    const BYTE* p = nal.p_payload;
    const BYTE* end = p + nal.i_payload;
    // Start code (three or four bytes), then the NAL header byte.
    while (p < end && *p == 0)
        ++p;
    if (p == end || *p++ != 1 || p == end || (*p++ & 0x1F) != kNalSei)
        return false;
    if (p == end || *p++ != kSeiUserDataUnregistered)
        return false;
    while (p < end && *p == 0xFF)
        ++p;
    if (p == end)
        return false;
    ++p; // the last byte of the size
    return end - p >= static_cast<ptrdiff_t>(sizeof(kEngineSeiUuid)) &&
           std::memcmp(p, kEngineSeiUuid, sizeof(kEngineSeiUuid)) == 0;
}

} // namespace korvan::encoder
