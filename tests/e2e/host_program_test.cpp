// korvan-graph run as a process, as a user runs it: its output against ffmpeg's decode, and its
// answers to bad input.
#include "e2e_support.h"

// After the platform's headers: <fcntl.h> defines LOCK_WRITE, a name IStream's lock types use.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HostProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/korvan-graph-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        for (const char* name :
             {"out", "err", "pictures.y4m", "pictures.rgb", "cut.mp4", "own.264", "large.264"})
            unlink((m_dir + "/" + name).c_str());
        rmdir(m_dir.c_str());
    }
    // Runs the program with args, its registry the test's own hive (KORVAN_REGISTRY).
    ProgramRun Program(std::vector<std::string> args) {
        args.insert(args.begin(), KORVAN_GRAPH_PROGRAM);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        const std::string out = m_dir + "/out", err = m_dir + "/err";
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        ProgramRun run;
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&files);
        run.out = ReadAll(out);
        run.err = ReadAll(err);
        return run;
    }
    std::string Path(const char* name) const { return m_dir + "/" + name; }

    korvan::testing::TempRegistry m_registry; // inherited by the program
    std::string m_dir;
};

// The pictures of a YUV4MPEG2 file of width x height 4:2:0 pictures, each frame's bytes; its
// header line into *header.
std::vector<e2e::Bytes> Y4mPictures(const std::string& file, int width, int height,
                                    std::string* header = nullptr) {
    const std::string text = ReadAll(file);
    const size_t pictureBytes =
        static_cast<size_t>(width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2));
    std::vector<e2e::Bytes> pictures;
    size_t pos = text.find('\n');
    if (header)
        *header = text.substr(0, pos);
    const std::string size =
        "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " ";
    EXPECT_EQ(text.rfind(size, 0), 0u) << text.substr(0, pos);
    while (pos != std::string::npos && pos + 1 < text.size()) {
        const size_t frame = pos + 1;
        EXPECT_EQ(text.compare(frame, 6, "FRAME\n"), 0);
        const size_t data = frame + 6;
        if (data + pictureBytes > text.size()) {
            ADD_FAILURE() << "a frame cut short";
            break;
        }
        pictures.emplace_back(text.begin() + data, text.begin() + data + pictureBytes);
        pos = data + pictureBytes - 1;
    }
    return pictures;
}

// The MD5s of pictures, for comparing with a fixture's reference.
std::vector<std::string> Md5s(const std::vector<e2e::Bytes>& pictures) {
    std::vector<std::string> md5s;
    for (const e2e::Bytes& picture : pictures)
        md5s.push_back(e2e::Md5(picture));
    return md5s;
}

TEST_F(HostProgramTest, DecodesAnMp4FileIntoFfmpegsPictures) {
    const ProgramRun run =
        Program({"decode", e2e::FixturePath("high_qcif.mp4"), Path("pictures.y4m")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The hive was empty: the program registered the module it was built with.
    EXPECT_NE(run.err.find("registered"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("10 pictures of 176x144"), std::string::npos) << run.out;
    std::string header;
    EXPECT_EQ(Md5s(Y4mPictures(Path("pictures.y4m"), 176, 144, &header)),
              e2e::ReferenceMd5s("high_qcif.264"));
    EXPECT_EQ(header.rfind("YUV4MPEG2 W176 H144 F25:1 Ip ", 0), 0u) << header;

    // Registered now: the next run says nothing about it.
    const ProgramRun again = Program({"decode", e2e::FixturePath("small_100x60.264"),
                                      Path("pictures.rgb"), "--format", "rgb24"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(ReadAll(Path("pictures.rgb")).size(), 6u * 100 * 60 * 3);
}

// A key-frame cut of a libx264 MP4 with access unit delimiters: every sample opens with one,
// and the parameter sets stand in the avcC box only.
TEST_F(HostProgramTest, DecodesAnMp4FileWhoseSamplesOpenWithDelimiters) {
    const ProgramRun run =
        Program({"decode", e2e::FixturePath("aud_cut_qcif.mp4"), Path("pictures.y4m")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("4 pictures of 176x144"), std::string::npos) << run.out;
    const std::vector<std::string> reference = e2e::ReferenceMd5s("aud_cut_qcif.mp4");
    const std::vector<e2e::Bytes> pictures = Y4mPictures(Path("pictures.y4m"), 176, 144);
    ASSERT_EQ(pictures.size(), reference.size());
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(e2e::Md5(pictures[i]), reference[i]) << i;
}

TEST_F(HostProgramTest, BadInputGivesOneLineAndANonZeroExit) {
    const std::string bad = e2e::FixturePath("README.md");
    // The MP4 fixture keeps its index first: cut inside its samples, the index still lists them.
    const std::string mp4 = ReadAll(e2e::FixturePath("high_qcif.mp4"));
    ASSERT_GT(mp4.size(), 6000u);
    std::ofstream(Path("cut.mp4"), std::ios::binary).write(mp4.data(), 6000);
    const std::string annexB = ReadAll(e2e::FixturePath("high_qcif.264"));
    std::ofstream(Path("own.264"), std::ios::binary).write(annexB.data(), annexB.size());
    // Registered beforehand, so that runs which get as far as the graph print only their error.
    ASSERT_EQ(Program({"register"}).exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"decode", Path("missing.264"), Path("pictures.y4m")}, 1, "cannot open"},
        {{"decode", bad, Path("pictures.y4m")}, 1, "cannot open"},
        {{"decode", e2e::FixturePath("high_qcif.264.framemd5"), Path("pictures.y4m")},
         1,
         "high_qcif.264.framemd5"},
        {{"decode", e2e::FixturePath("high_qcif.264"), Path("pictures.y4m"), "--format", "rgb32"},
         2,
         "YV12"},
        {{"decode", e2e::FixturePath("high_qcif.264"), Path("pictures.y4m"), "--format", "nv12"},
         2,
         "unknown format"},
        {{"decode", e2e::FixturePath("high_qcif.264")}, 2, "an input and an output"},
        {{"decode", Path("cut.mp4"), Path("pictures.y4m")}, 1, "cannot be read to its end"},
        {{"decode", Path("own.264"), m_dir + "/./own.264"}, 1, "is the input file"},
        {{"transcode"}, 2, "unknown command"},
        {{"decode", e2e::FixturePath("high_qcif.264"), m_dir + "/no/such/dir/out.yuv"},
         1,
         "cannot create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ProgramRun run = Program(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        ASSERT_EQ(run.err.rfind("korvan-graph: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        if (c.exitCode == 1) { // usage errors add the usage lines
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(ReadAll(Path("own.264")), annexB); // refused before anything was written
}

TEST_F(HostProgramTest, ACutMp4FileSaysHowFarItGotAndWritesNothing) {
    // Cut inside the fifth sample: the first four are whole, and the fourth is a B picture
    // that ffmpeg too shows after the first three only once the fifth has come.
    const std::string mp4 = ReadAll(e2e::FixturePath("high_qcif.mp4"));
    std::ofstream(Path("cut.mp4"), std::ios::binary).write(mp4.data(), 6000);
    ASSERT_EQ(Program({"register"}).exitCode, 0); // so that the run prints only its error
    for (bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier file" : "a new file");
        if (earlier)
            std::ofstream(Path("pictures.y4m")) << "an earlier output";
        const ProgramRun run = Program({"decode", Path("cut.mp4"), Path("pictures.y4m")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "korvan-graph: " + Path("cut.mp4") +
                               ": the input cannot be read to its end after 3 pictures; " +
                               Path("pictures.y4m") + " not written\n");
        // A failed run leaves no partial output, and an earlier one as it was.
        if (earlier) {
            EXPECT_EQ(ReadAll(Path("pictures.y4m")), "an earlier output");
        } else {
            EXPECT_NE(access(Path("pictures.y4m").c_str(), F_OK), 0);
        }
    }
}

TEST_F(HostProgramTest, Yuv4mpegHeadersStateTheFieldOrderAsFfmpegWritesIt) {
    const struct {
        const char* fixture;
        const char* interlacing;
    } cases[] = {
        {"high_qcif.264", " Ip "},
        {"interlaced_qcif.264", " It "},
        {"interlaced_bff_qcif.264", " Ib "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const ProgramRun run =
            Program({"decode", e2e::FixturePath(c.fixture), Path("pictures.y4m")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::string header;
        EXPECT_EQ(Md5s(Y4mPictures(Path("pictures.y4m"), 176, 144, &header)),
                  e2e::ReferenceMd5s(c.fixture));
        EXPECT_NE(header.find(c.interlacing), std::string::npos) << header;
    }
}

// Access units far above what their picture size suggests (a lossless 4:4:4 stream, filler
// data) go through whole.
TEST_F(HostProgramTest, AccessUnitsLargerThanTheSourceSamplesGoThrough) {
    // 1.5 MiB of filler data after the first picture's slices, where a 100x60 stream gets
    // samples of 1 MiB.
    std::string stream = ReadAll(e2e::FixturePath("small_100x60.264"));
    size_t second = std::string::npos;
    for (size_t i = stream.find(std::string("\0\0\1", 3)); i != std::string::npos;
         i = stream.find(std::string("\0\0\1", 3), i + 3))
        if ((stream[i + 3] & 0x1F) == 1) { // the first slice of the second picture
            second = stream[i - 1] == 0 ? i - 1 : i;
            break;
        }
    ASSERT_NE(second, std::string::npos);
    const std::string filler =
        std::string("\0\0\0\1\x0C", 5) + std::string(3 << 19, '\xFF') + "\x80";
    stream.insert(second, filler);
    ASSERT_GT(stream.size(), static_cast<size_t>(korvan::host::SampleSizeFor(100, 60)));
    std::ofstream(Path("large.264"), std::ios::binary).write(stream.data(), stream.size());

    const ProgramRun run = Program({"decode", Path("large.264"), Path("pictures.y4m")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Md5s(Y4mPictures(Path("pictures.y4m"), 100, 60)),
              e2e::ReferenceMd5s("small_100x60.264"));
}

TEST_F(HostProgramTest, RegistersAndUnregistersTheModule) {
    ProgramRun run = Program({"register"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(korvan::host::RegisteredDecoderModule(), KORVAN_MODULE_PATH);
    run = Program({"unregister"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(korvan::host::RegisteredDecoderModule(), "");
    EXPECT_EQ(Program({"register", "now"}).exitCode, 2);
}

} // namespace
