// korvan-graph interrupted while it runs, as Ctrl-C or a batch system's SIGTERM interrupts it: the
// first signal ends the stream, so the file holds every picture written and is finalised, the
// program says how far it got and exits 130; a second one stops it at once and leaves nothing
// under the output's name. A run writing into a pipe is held up by the test's reading, so it is
// interrupted at a point the test chooses; runs into files are interrupted once their temporary
// file has grown, with a clip long enough to be still running then.
#include "host_test_support.h"
#include "running_program.h"
#include "start_defaults.h"
#include "support/temp_registry.h"

// After the platform's headers: <fcntl.h> defines LOCK_WRITE, a name IStream's lock types use.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

namespace {

using host_test::CRunningProgram;
using host_test::ProcessRun;

constexpr int kLongClipPictures = 400;

// B-frames (held by the engine at the end of the stream) and a thorough motion search, so that
// the long clip takes a good part of a second.
std::string SlowBFrameSettings() {
    return host_test::StartDefaultsWith([](KorvanAVCEncoderEUProfile& p) {
        p.bBFUseBFrames.value = true;
        p.bBFUseBFrames.flag = 1;
        p.iBFNumberOfBFrames.value = 3;
        p.iBFNumberOfBFrames.flag = 1;
        // The settings' own bounds: multi-hexagon search over 32 pixels, the finest
        // refinement (values beyond them are refused, and the encoder keeps its starting ones).
        p.eMEType.value = 2;
        p.eMEType.flag = 1;
        p.iMEMESearchRange.value = 32;
        p.iMEMESearchRange.flag = 1;
        p.iMEMaxRefFrames.value = 16;
        p.iMEMaxRefFrames.flag = 1;
        p.eMESubPelRefinement.value = 7;
        p.eMESubPelRefinement.flag = 1;
        p.eRCTrellisMode.value = 2;
        p.eRCTrellisMode.flag = 1;
    });
}

// What ffmpeg makes of a stream file: its pictures, and what it complained of.
struct FfmpegDecode {
    int pictures = 0;
    std::string errors;
};

class InterruptedRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Program({"register"}).exitCode, 0);
        host_test::WriteAll(Path("slow.xml"), SlowBFrameSettings());
    }
    ProcessRun Program(std::vector<std::string> args) {
        args.insert(args.begin(), KORVAN_GRAPH_PROGRAM);
        return host_test::RunProcess(std::move(args), m_dir);
    }
    std::string Path(const std::string& name) const { return m_dir.Path(name); }
    std::string Folder() const { return Path(""); }

    std::string Clip(const std::string& name, const char* size, int pictures) {
        return host_test::FfmpegClip(m_dir, name, size, pictures);
    }

    FfmpegDecode Decode(const std::string& file) {
        const ProcessRun run =
            host_test::RunProcess({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-fps_mode",
                                   "passthrough", "-f", "framemd5", "-"},
                                  m_dir);
        FfmpegDecode decoded;
        for (const std::string& line : host_test::Lines(run.out))
            decoded.pictures += line[0] != '#';
        decoded.errors = run.exitCode == 0 ? run.err : "exit " + std::to_string(run.exitCode);
        return decoded;
    }

    // Reads the pipe's bytes while program runs; once interruptAt bytes came, sends SIGINT once.
    std::string ReadPipe(const std::string& fifo, CRunningProgram& program, size_t interruptAt) {
        // Non-blocking: a program that fails before it opens the pipe must not hang the test.
        const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        std::string bytes;
        bool signalled = false;
        for (bool ended = false;;) {
            pollfd ready = {fd, POLLIN, 0};
            poll(&ready, 1, 5);
            char chunk[65536];
            const ssize_t n = read(fd, chunk, sizeof(chunk));
            if (n > 0) {
                bytes.append(chunk, static_cast<size_t>(n));
                if (!signalled && bytes.size() >= interruptAt) {
                    program.Signal(SIGINT);
                    signalled = true;
                }
                continue;
            }
            if (ended)
                break;
            ended = !program.Running(); // one more read takes what it wrote last
        }
        close(fd);
        EXPECT_TRUE(signalled) << "the run ended before the test interrupted it";
        return bytes;
    }

    korvan::testing::TempRegistry m_registry; // inherited by the program
    host_test::TempDir m_dir;
};

// "interrupted after N pictures, ..." at the start of the program's one line: N.
int InterruptedAfter(const std::string& err) {
    const std::string lead = "korvan-graph: interrupted after ";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    if (err.rfind(lead, 0) != 0) {
        ADD_FAILURE() << err;
        return -1;
    }
    return std::atoi(err.c_str() + lead.size());
}

TEST_F(InterruptedRunTest, DecodeWritesWholePicturesUpToTheInterrupt) {
    constexpr int kPictures = 120;
    const std::string stream = Clip("in.264", "176x144", kPictures);
    const std::vector<std::string> reference = host_test::FfmpegPictureMd5s(stream, m_dir);
    ASSERT_EQ(reference.size(), static_cast<size_t>(kPictures));
    const std::string fifo = Path("pictures.y4m");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    CRunningProgram program({KORVAN_GRAPH_PROGRAM, "decode", stream, fifo}, m_dir);
    constexpr size_t kPictureBytes = 176 * 144 * 3 / 2;
    const std::string bytes = ReadPipe(fifo, program, 3 * kPictureBytes);
    const ProcessRun run = program.Wait();
    EXPECT_EQ(run.exitCode, 130) << run.err;
    const int pictures = InterruptedAfter(run.err);
    EXPECT_NE(run.err.find("pictures, written to " + fifo), std::string::npos) << run.err;
    EXPECT_GE(pictures, 3);
    EXPECT_LT(pictures, kPictures);
    EXPECT_EQ(run.out, "");

    // The header, then exactly that many whole frames: the first pictures of the stream.
    const size_t header = bytes.find('\n') + 1;
    ASSERT_EQ(bytes.size(), header + static_cast<size_t>(pictures) * (6 + kPictureBytes));
    host_test::WriteAll(Path("got.y4m"), bytes);
    EXPECT_EQ(host_test::FfmpegPictureMd5s(Path("got.y4m"), m_dir),
              std::vector<std::string>(reference.begin(), reference.begin() + pictures));
}

TEST_F(InterruptedRunTest, AnAnnexBStreamEndsOnAWholeAccessUnit) {
    const std::string clip = Clip("clip.y4m", "320x240", 100);
    const std::string fifo = Path("out.264");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CRunningProgram program(
        {KORVAN_GRAPH_PROGRAM, "encode", clip, fifo, "--settings", Path("slow.xml")}, m_dir);
    const std::string bytes = ReadPipe(fifo, program, 20000);
    const ProcessRun run = program.Wait();
    EXPECT_EQ(run.exitCode, 130) << run.err;
    const int pictures = InterruptedAfter(run.err);
    EXPECT_LT(pictures, 100);

    host_test::WriteAll(Path("got.264"), bytes);
    const FfmpegDecode decoded = Decode(Path("got.264"));
    EXPECT_EQ(decoded.errors, "");
    EXPECT_EQ(decoded.pictures, pictures); // the pictures the engine held came out too
}

TEST_F(InterruptedRunTest, ContainerFilesAreFinalisedWithThePicturesSoFar) {
    const std::string clip = Clip("clip.y4m", "320x240", kLongClipPictures);
    for (const char* name : {"out.mp4", "out.mkv"}) {
        SCOPED_TRACE(name);
        CRunningProgram program(
            {KORVAN_GRAPH_PROGRAM, "encode", clip, Path(name), "--settings", Path("slow.xml")},
            m_dir);
        // Interrupted once the first pictures have reached the file.
        ASSERT_TRUE(program.WaitWhileRunning([&] {
            for (const std::string& temporary : host_test::TemporaryFilesOf(Folder(), name))
                if (host_test::FileSize(Path(temporary)) > 0)
                    return true;
            return false;
        })) << "the run ended before the test interrupted it";
        program.Signal(SIGINT);
        const ProcessRun run = program.Wait();
        EXPECT_EQ(run.exitCode, 130) << run.err;
        const int pictures = InterruptedAfter(run.err);
        EXPECT_NE(run.err.find("pictures, written to " + Path(name)), std::string::npos) << run.err;
        EXPECT_GT(pictures, 0);
        EXPECT_LT(pictures, kLongClipPictures);
        EXPECT_TRUE(host_test::TemporaryFilesOf(Folder(), name).empty());

        const FfmpegDecode decoded = Decode(Path(name));
        EXPECT_EQ(decoded.errors, "");
        EXPECT_EQ(decoded.pictures, pictures);
        const ProcessRun probe =
            host_test::RunProcess({"ffprobe", "-v", "error", "-show_entries",
                                   "format=start_time,duration", "-of", "csv=p=0", Path(name)},
                                  m_dir);
        char expected[64];
        std::snprintf(expected, sizeof(expected), "0.000000,%.6f\n", pictures / 25.0);
        EXPECT_EQ(probe.out, expected);
    }
}

TEST_F(InterruptedRunTest, AnInterruptedFirstPassLeavesNoStatisticsAndNoPrivateFolder) {
    const std::string clip = Clip("clip.y4m", "320x240", kLongClipPictures);
    const std::string engineTemp = Path("tmp");
    ASSERT_EQ(mkdir(engineTemp.c_str(), 0700), 0);
    CRunningProgram program({KORVAN_GRAPH_PROGRAM, "encode", clip, Path("out.mp4"), "--two-pass",
                             "--settings", Path("slow.xml")},
                            m_dir, {"TMPDIR=" + engineTemp});
    // The engine's private folder stands while the first pass runs.
    ASSERT_TRUE(program.WaitWhileRunning([&] {
        return !host_test::NamesStartingWith(engineTemp, "korvan-stats-").empty();
    })) << "the first pass ended before the test interrupted it";
    program.Signal(SIGTERM);
    const ProcessRun run = program.Wait();
    EXPECT_EQ(run.exitCode, 130) << run.err;
    InterruptedAfter(run.err);
    EXPECT_NE(run.err.find("pictures of the first pass; nothing written"), std::string::npos)
        << run.err;
    EXPECT_NE(access(Path("out.mp4").c_str(), F_OK), 0);
    EXPECT_NE(access(Path("out.mp4.stats").c_str(), F_OK), 0);
    EXPECT_TRUE(host_test::TemporaryFilesOf(Folder(), "out.mp4").empty());
    EXPECT_TRUE(host_test::TemporaryFilesOf(Folder(), "out.mp4.stats").empty());
    EXPECT_TRUE(host_test::NamesStartingWith(engineTemp, "korvan-stats-").empty());
}

TEST_F(InterruptedRunTest, ASecondSignalStopsAtOnceAndLeavesTheOutputAsItWas) {
    const std::string clip = Clip("clip.y4m", "320x240", kLongClipPictures);
    host_test::WriteAll(Path("out.mp4"), "an earlier output");
    CRunningProgram program(
        {KORVAN_GRAPH_PROGRAM, "encode", clip, Path("out.mp4"), "--settings", Path("slow.xml")},
        m_dir);
    ASSERT_TRUE(program.WaitWhileRunning([&] {
        for (const std::string& temporary : host_test::TemporaryFilesOf(Folder(), "out.mp4"))
            if (host_test::FileSize(Path(temporary)) > 0)
                return true;
        return false;
    })) << "the run ended before the test interrupted it";
    // Two different signals, so that the second is not merged into the first while pending.
    program.Signal(SIGINT);
    program.Signal(SIGTERM);
    const ProcessRun run = program.Wait();
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_EQ(run.err, "korvan-graph: interrupted again: stopped at once, nothing written\n");
    EXPECT_EQ(host_test::ReadAll(Path("out.mp4")), "an earlier output");
    EXPECT_TRUE(host_test::TemporaryFilesOf(Folder(), "out.mp4").empty());
}

} // namespace
