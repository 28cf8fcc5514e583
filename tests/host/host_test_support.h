// What the encode path's tests share: fixtures, a scratch directory, programs run as processes
// (the host program, ffmpeg and ffprobe, the independent check), and what ffprobe and ffmpeg
// tell about a stream file.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// After the platform's headers: <fcntl.h> defines LOCK_WRITE, a name IStream's lock types use.
#include "platform/win32/windows.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace host_test {

using Bytes = std::vector<BYTE>;

inline std::string FixturePath(const std::string& name) {
    return std::string(KORVAN_TEST_DATA_DIR) + "/" + name;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A directory of the test's own, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/korvan-host-test-XXXXXX";
        if (mkdtemp(pattern))
            m_path = pattern;
        EXPECT_FALSE(m_path.empty());
    }
    ~TempDir() {
        if (!m_path.empty())
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

struct ProcessRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs argv[0] (a path, or a name looked up in PATH) with no standard input, its output and
// errors collected through files in dir.
inline ProcessRun RunProcess(std::vector<std::string> args, const TempDir& dir) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = dir.Path(".out"), err = dir.Path(".err");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ProcessRun run;
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&files);
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

inline std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (std::getline(in, field, ','))
        fields.push_back(field);
    return fields;
}

struct ProbedPacket {
    long long pts = 0;
    long long dts = 0;
    bool key = false;
};

// The video packets of a file in file order, as ffprobe reads them (times in the stream's
// time base).
inline std::vector<ProbedPacket> ProbePackets(const std::string& file, const TempDir& dir) {
    const ProcessRun run =
        RunProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                    "packet=pts,dts,flags", "-of", "csv=p=0", file},
                   dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<ProbedPacket> packets;
    for (const std::string& line : Lines(run.out)) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() < 3)
            continue;
        packets.push_back({std::atoll(f[0].c_str()), std::atoll(f[1].c_str()),
                           f[2].find('K') != std::string::npos});
    }
    return packets;
}

// The presentation times of the decoded pictures in the order the decoder gives them out.
inline std::vector<long long> ProbeFrameTimes(const std::string& file, const TempDir& dir) {
    const ProcessRun run = RunProcess({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                       "-show_entries", "frame=pts", "-of", "csv=p=0", file},
                                      dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<long long> times;
    for (const std::string& line : Lines(run.out))
        times.push_back(std::atoll(line.c_str()));
    return times;
}

// ffmpeg's MD5 of every decoded picture (8-bit 4:2:0), in the order the decoder gives them out.
inline std::vector<std::string> FfmpegPictureMd5s(const std::string& file, const TempDir& dir) {
    const ProcessRun run = RunProcess({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-fps_mode",
                                       "passthrough", "-pix_fmt", "yuv420p", "-f", "framemd5", "-"},
                                      dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> md5s;
    for (const std::string& line : Lines(run.out))
        if (line[0] != '#')
            md5s.push_back(line.substr(line.find_last_of(',') + 2));
    return md5s;
}

// The MD5s of a committed fixture's NAME.framemd5 file.
inline std::vector<std::string> ReferenceMd5s(const std::string& fixture) {
    std::vector<std::string> md5s;
    for (const std::string& line : Lines(ReadAll(FixturePath(fixture + ".framemd5"))))
        if (line[0] != '#')
            md5s.push_back(line.substr(line.find_last_of(',') + 2));
    return md5s;
}

} // namespace host_test
