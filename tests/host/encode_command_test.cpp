// korvan-graph encode and settings run as processes, as a user runs them: their answers to bad
// input, bad settings documents and wrong usage, each one line on stderr and a non-zero exit,
// with nothing written. (Encodes that succeed are in encoder_e2e_test.cpp.)
#include "e2e/e2e_support.h"
#include "encode/settings_document.h"
#include "encoder/encoder_interfaces.h"
#include "encoder_settings/avc_settings.h"
#include "encoder_settings/page_control.h"
#include "graph/hresult_names.h"
#include "host_test_support.h"
#include "settings_test_support.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/registry.h"
#include "props/dom_xml.h"
#include "support/temp_registry.h"

namespace {

using host_test::ProcessRun;

using host_test::ExportedSettings;

// Runs the host program as a child process on input it must refuse, and checks the exit code, the
// error text and that no output file appears. The first test fills a temporary folder with bad
// pictures and settings documents, registers the module, then walks a table of command lines, each
// paired with its exit code and a piece of the expected message. The second test registers the
// module, deletes the encoder's class from the registry and expects the commands that need the
// encoder to say why they stop. Registration therefore has to come before the runs in both.
std::string EmptyPageControl() {
    // Nothing is added to the default-constructed document, so it is saved with an empty profile
    // list, the state the empty-list.xml case is refused for.
    KorvanEncoderPropertyPageControl document;
    std::string text;
    CPSDOMXML2T writer;
    EXPECT_EQ(writer.SaveToString(text, &document), S_OK);
    return text;
}

class EncodeCommandTest : public ::testing::Test {
protected:
    // The program's path goes in front, so callers list only the command and its arguments. The
    // vector is taken by value, so the insertion leaves the caller's table of cases as it was.
    ProcessRun Program(std::vector<std::string> args) {
        args.insert(args.begin(), KORVAN_GRAPH_PROGRAM);
        return host_test::RunProcess(std::move(args), m_dir);
    }
    std::string Path(const std::string& name) const { return m_dir.Path(name); }
    std::string Write(const std::string& name, const std::string& bytes) {
        host_test::WriteAll(Path(name), bytes);
        return Path(name);
    }

    korvan::testing::TempRegistry m_registry; // inherited by the program
    host_test::TempDir m_dir;
};

TEST_F(EncodeCommandTest, BadInputAndUsageGiveOneLineAndANonZeroExit) {
    const std::string clip = host_test::FixturePath("testsrc_64x48.y4m");
    // One 4:2:0 picture is a full luma plane and two quarter-size chroma planes: 256 + 64 + 64 =
    // 384 bytes for 16x16. The 100x60 picture takes 9000 by the same sum.
    const std::string picture16(16 * 16 * 3 / 2, '\x10');
    const std::string picture(100 * 60 * 3 / 2, '\x10');
    // A 16x16 picture in 4:2:2 takes 512 bytes and 768 follow the FRAME line, so the file is not
    // too short for a picture: its colour format is what gets refused.
    Write("c422.y4m", "YUV4MPEG2 W16 H16 F25:1 C422\nFRAME\n" + picture16 + picture16);
    // Both sides leave a remainder of 4 when divided by 8 (100 = 12 * 8 + 4, 60 = 7 * 8 + 4),
    // while the picture data itself is complete.
    Write("100x60.y4m", "YUV4MPEG2 W100 H60 F25:1\nFRAME\n" + picture);
    Write("norate.y4m", "YUV4MPEG2 W16 H16\nFRAME\n" + picture16);
    // 385 bytes, one more than a 16x16 picture, so the length is no whole number of pictures once
    // --size gives the dimensions.
    Write("odd.yuv", picture16 + "x");
    Write("text.y4m", "no pictures here\n");
    Write("structured.xml", ExportedSettings(u"KorvanPropertyAVCProfile2"));
    Write("enduser.xml", ExportedSettings(u"KorvanAVCEncoderEUProfile"));
    Write("empty-list.xml", EmptyPageControl());
    // Neither element is closed, so the parser reaches the end of the text with both still open.
    Write("broken.xml", "<KorvanPropertyAVCProfile>\n<eAVCLevel lValue=\"41\">\n");
    Write("other.xml", "<Playlist><Item/></Playlist>");
    Write("blank.xml", "\n");
    // A second pass on its own needs the statistics of a first.
    CKorvanAVCSettings defaults;
    BSTR startDefaults = nullptr;
    ASSERT_EQ(defaults.GetXml(&startDefaults, u"KorvanEncoderPropertyPageControlStartDefaults"),
              S_OK);
    // The length comes from the BSTR itself, and the text is copied into a std::string before the
    // BSTR is freed.
    const std::string document =
        KorvanToNarrow(CP_UTF8, startDefaults, SysStringLen(startDefaults));
    SysFreeString(startDefaults);
    std::string secondPass, named, error;
    // The two calls differ only in the statistics name: empty here, and below a path at which no
    // file is ever written. That gives one document for each of the two errors.
    ASSERT_TRUE(korvan::host::RewritePassSettings(document, 400, u"", &secondPass, &error));
    ASSERT_TRUE(korvan::host::RewritePassSettings(
        document, 400, korvan::testing::Widen(Path("missing.stats")), &named, &error));
    Write("second.xml", secondPass);
    Write("second-named.xml", named);
    const std::string out = Path("out.264");
    // One file under two names.
    host_test::WriteAll(Path("own.y4m"), host_test::ReadAll(clip));
    // A hard link makes both names the same file on disk, which comparing the two path strings
    // would not reveal.
    ASSERT_EQ(link(Path("own.y4m").c_str(), Path("own.264").c_str()), 0);
    // Registered beforehand, so that runs which get as far as the module print only their error.
    ASSERT_EQ(Program({"register"}).exitCode, 0);

    // The exit code is 2 for a refused command line and 1 for a run that fails over its files or
    // settings. The text in says is looked for anywhere in stderr, so it may be part of a longer
    // message.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"encode", Path("missing.y4m"), out}, 1, "cannot open"},
        {{"encode", Path("text.y4m"), out}, 1, "is not a YUV4MPEG2 file"},
        {{"encode", Path("c422.y4m"), out}, 1, "only 8-bit 4:2:0"},
        {{"encode", Path("100x60.y4m"), out}, 1, "multiples of 8"},
        {{"encode", Path("norate.y4m"), out}, 1, "no frame rate"},
        {{"encode", Path("odd.yuv"), out, "--size", "16x16", "--fps", "25"}, 1, "whole number"},
        {{"encode", clip, out, "--bogus"}, 2, "unknown option --bogus"},
        {{"encode", clip, out, "--input-format", "nv12"}, 2, "unknown input format \"nv12\""},
        {{"encode", clip, out, "--input-format"}, 2, "--input-format needs a value"},
        {{"encode", clip, out, "--top-down"}, 2, "--top-down is for the RGB"},
        {{"encode", clip, out, "--two-pass=yes"}, 2, "--two-pass takes no value"},
        {{"encode", clip, Path("out.avi")}, 2, "the output must be"},
        {{"encode", clip}, 2, "an input and an output"},
        {{"encode", Path("odd.yuv"), out}, 2, "needs --size WxH and --fps N/D"},
        {{"encode", Path("odd.yuv"), out, "--size", "16", "--fps", "25"}, 2, "--size 16 is no"},
        {{"encode", Path("odd.yuv"), out, "--size", "16x16", "--fps", "25/0"},
         2,
         "--fps 25/0 is no"},
        {{"encode", clip, out, "--size", "64x48"}, 2, "a .y4m file states its own"},
        {{"encode", Path("pictures.png"), out}, 2, "the input must be"},
        {{"encode", clip, out, "--settings", Path("none.xml")}, 1, "cannot read"},
        {{"encode", clip, out, "--settings", Path("broken.xml")}, 1, "not well-formed XML (line"},
        {{"encode", clip, out, "--settings", Path("other.xml")},
         1,
         "root element <Playlist> is no encoder settings document"},
        {{"encode", clip, out, "--settings", Path("blank.xml")}, 1, "the document is empty"},
        {{"encode", clip, out, "--settings=" + Path("structured.xml")},
         1,
         "is a KorvanPropertyAVCProfile2 document, an export form the encoder does not load: give "
         "a KorvanPropertyAVCProfile or KorvanEncoderPropertyPageControl document"},
        {{"encode", clip, out, "--settings", Path("enduser.xml")},
         1,
         "is a KorvanAVCEncoderEUProfile document, an export form"},
        {{"encode", clip, out, "--settings", Path("second.xml")},
         1,
         "asks for a second pass but names no statistics file"},
        {{"encode", clip, out, "--settings", Path("second-named.xml")},
         1,
         "missing.stats\" does not exist: run its first pass, or use --two-pass"},
        {{"encode", clip, out, "--settings", Path("empty-list.xml")},
         1,
         "its profile list (vProfiles) is empty"},
        {{"encode", Path("own.y4m"), Path("own.264")}, 1, "is the input file"},
        {{"settings", "KorvanPropertyAVCProfile3"}, 2, "unknown settings class"},
        {{"settings", "KorvanPropertyAVCProfile", "KorvanPropertyAVCProfile2"}, 2, "at most one"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        const ProcessRun run = Program(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // A search backwards from position 0 can match only at the very start, so this tests for a
        // prefix. Being an ASSERT, it ends the whole test, not just this case.
        ASSERT_EQ(run.err.rfind("korvan-graph: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        if (c.exitCode == 1) { // usage errors add the usage line
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
        EXPECT_EQ(run.out, "");
        // The cases share this path and nothing deletes it in between, so a file left by one case
        // would fail the later ones too; the first failure is the one to look at.
        EXPECT_NE(access(out.c_str(), F_OK), 0) << "the output was created";
    }
    // Opening the output for writing would have emptied the input as well, since both names lead
    // to one file; equal bytes show that the refusal came first.
    EXPECT_EQ(host_test::ReadAll(Path("own.264")), host_test::ReadAll(clip));
}

// A registration that lost the encoder's class (a damaged or half-removed one): the program says
// that it cannot create the encoder and why, and writes nothing.
TEST_F(EncodeCommandTest, SaysWhyTheEncoderCannotBeCreated) {
    const std::string clip = host_test::FixturePath("testsrc_64x48.y4m");
    ASSERT_EQ(Program({"register"}).exitCode, 0);
    const std::u16string key = u"CLSID\\{872BA198-578D-472D-B91A-A2CD7F0168C0}";
    // The subkey goes first because RegDeleteKeyW does not delete a key that still has subkeys.
    // The deletions reach the program because it inherits this test's registry.
    ASSERT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, (key + u"\\InprocServer32").c_str()), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str()), ERROR_SUCCESS);
    // A one-pass encode, a two-pass encode and the printing of settings each need the encoder, and
    // all three must give the same explanation.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"encode", clip, Path("out.mp4")},
          std::vector<std::string>{"encode", clip, Path("out.264"), "--two-pass"},
          std::vector<std::string>{"settings"}}) {
        const ProcessRun run = Program(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("korvan-graph: cannot create Korvan Encoder (" +
                               korvan::host::HResultText(REGDB_E_CLASSNOTREG) + ")"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_NE(access(Path("out.mp4").c_str(), F_OK), 0);
}

} // namespace
