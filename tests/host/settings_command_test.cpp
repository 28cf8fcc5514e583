// Settings documents as a user meets them: korvan-graph settings prints the document that
// encode --settings takes, one element a line; encode warns about values the settings model
// refuses (and replaces by its starting values without a word) and about edits of masterProfile,
// which the encoder never reads.
#include <tinyxml.h>

#include "encode/settings_document.h"
#include "encode/settings_readback.h"
#include "encoder_settings/profile_flat.h"
#include "encoder_settings/settings_registration.h"
#include "program_test.h"
#include "props/dom_xml.h"
#include "settings_test_support.h"

namespace {

using host_test::ProcessRun;

// The one input clip of these encodes, found through FixturePath, so runs differ only in their
// settings document.
const char kClip[] = "testsrc_64x48.y4m";

// text loaded by the property framework and written again, one line.
std::string Reloaded(const std::string& text) {
    // Runs in the test process itself. The register command of SetUp runs in a child process, so
    // the reader here cannot count on it for the settings classes.
    KorvanRegisterSettingsClasses();
    CPSDOM* object = nullptr;
    CPSDOMXML2T reader;
    EXPECT_EQ(reader.LoadFromString(&object, text, nullptr), S_OK);
    // Takes ownership of what the reader created. After a failed load that left object null,
    // nothing is written and the empty string is returned, so a caller comparing it with a real
    // document fails too.
    std::unique_ptr<CPSDOM> owned(object);
    std::string again;
    CPSDOMXML2T writer;
    if (owned) {
        EXPECT_EQ(writer.SaveToString(again, owned.get()), S_OK);
    }
    return again;
}

// The start defaults with one cell of their end-user profile set to value.
std::string StartDefaultsWithCell(const std::string& cell, const std::string& value) {
    return host_test::StartDefaultsWithCells({{cell, value}});
}

// Keeps only the lines that start with the program's warning prefix and drops other error output.
// A test that wants complete silence therefore compares err itself with the empty string.
std::vector<std::string> WarningLines(const std::string& err) {
    std::vector<std::string> lines;
    for (const std::string& line : host_test::Lines(err))
        if (line.rfind("korvan-graph: warning: ", 0) == 0)
            lines.push_back(line);
    return lines;
}

class SettingsCommandTest : public host_test::ProgramTest {
protected:
    ProcessRun EncodeWith(const std::string& document) {
        // Each call overwrites the same settings.xml and out.264, so a test can encode in a loop.
        // Warnings carry the path of this file, and the tests below look for it in front of the
        // message.
        Write("settings.xml", document);
        return Program({"encode", host_test::FixturePath(kClip), Path("out.264"), "--settings",
                        Path("settings.xml")});
    }
};

TEST_F(SettingsCommandTest, PrintsTheStartDefaultsOneElementALineAndEncodeTakesThemAsTheyAre) {
    const ProcessRun run = Program({"settings"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = host_test::Lines(run.out);
    // Guards the loop below: an empty or single-line export would give it almost nothing to check.
    ASSERT_GT(lines.size(), 200u);
    EXPECT_EQ(lines[0].rfind("<KorvanEncoderPropertyPageControl ", 0), 0u) << lines[0];
    for (const std::string& line : lines) {
        const size_t first = line.find_first_not_of(' ');
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(line[first], '<') << line;
        // One '<' a line lets through <a/>, a lone <a ...> or a lone </a>, but not <a></a> or two
        // elements sharing a line.
        EXPECT_EQ(std::count(line.begin(), line.end(), '<'), 1) << line;
    }
    // The line break before the four spaces makes the match exact. masterProfile is a child of the
    // root and has an eLevel child, two levels down, so four spaces mean two for each level.
    EXPECT_NE(run.out.find("\n    <eLevel "), std::string::npos) << "not indented by level";
    // The property framework reads the indented text into what the one-line export holds.
    const std::string compact = host_test::StartDefaults();
    // Two separate checks: the indented text loads to the same content as the compact export, and
    // indenting that export in this process gives the program's output byte for byte.
    EXPECT_EQ(Reloaded(run.out), compact);
    EXPECT_EQ(korvan::host::IndentedDocument(compact), run.out);

    // encode --settings takes it without a word, and so does it the export by name.
    ProcessRun encoded = EncodeWith(run.out);
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
    EXPECT_EQ(encoded.err, "");
    // This is the form StartDefaults() exports, so naming it must print the same document as
    // giving no name.
    const ProcessRun named = Program({"settings", "KorvanEncoderPropertyPageControlStartDefaults"});
    ASSERT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(named.out, run.out);
}

TEST_F(SettingsCommandTest, NamesEverySettingTheEncoderRefusedWithTheValueItKept) {
    // Each warning is matched as a substring. Where it ends in "keeps " the kept value is left
    // open, while the others pin it, such as 768 for iRCBitrate.
    const struct {
        const char* cell;
        const char* value;
        const char* warning;
    } cases[] = {
        {"iRCBitrate", "-5", "iRCBitrate \"-5\" is not taken; the encoder keeps 768"},
        {"iRCBitrate", "lots", "iRCBitrate \"lots\" is not taken; the encoder keeps 768"},
        {"iRCQPConstant", "99", "iRCQPConstant \"99\" is not taken; the encoder keeps "},
        {"eRCRateControlMode", "123",
         "eRCRateControlMode \"123\" is not taken; the encoder keeps 0"},
        {"eAVCLevel", "33", "eAVCLevel \"33\" is not taken; the encoder keeps "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + "=" + c.value);
        const ProcessRun run = EncodeWith(StartDefaultsWithCell(c.cell, c.value));
        // A refused value is not an error: the encode still succeeds, and only the warning tells
        // the user that another value was used.
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> warnings = WarningLines(run.err);
        // Exactly one warning also shows that the untouched cells of the document are all
        // accepted.
        ASSERT_EQ(warnings.size(), 1u) << run.err;
        EXPECT_NE(warnings[0].find(Path("settings.xml") + ": " + c.warning), std::string::npos)
            << warnings[0];
    }
    // Values the settings take, edited or not, give no warning.
    const ProcessRun taken = EncodeWith(StartDefaultsWithCell("iRCBitrate", "300"));
    ASSERT_EQ(taken.exitCode, 0) << taken.err;
    EXPECT_EQ(taken.err, "");

    // One line per refused setting, whatever their number.
    EXPECT_EQ(WarningLines(EncodeWith(host_test::StartDefaultsWithCells(
                                          {{"iRCQPConstant", "99"}, {"iRCMinQuantizer", "-1"}}))
                               .err)
                  .size(),
              2u);
}

TEST_F(SettingsCommandTest, AFlatProfilesRefusedSettingsAreNamedToo) {
    // The settings model's defaults as a flat profile, every value its own setting takes.
    KorvanPropertyAVCProfile flat;
    flat.eAVCProfile.lValue = 10;
    flat.eAVCLevel.lValue = 130;
    flat.sFourCC.value = "H264";
    // All three bitrates get 768. Below, only iBitrate is changed.
    flat.iBitrate.value = flat.iSecondPassBitrate.value = flat.iVBVMaxBitrate.value = 768;
    flat.iMinKeyFrameInterval.value = 25;
    flat.iMaxKeyFrameInterval.value = 250;
    flat.iMERange.value = 12;
    flat.iMESceneChangeSensitivity.value = 40;
    flat.eMESubPelRefinement.lValue = 5;
    flat.iMinimumQuantizer.value = 16;
    flat.iMaximumQuantizer.value = 51;
    flat.iMaximumQuantizerDelta.value = 4;
    flat.dFactorBetweenIandPQuants.value = 1.4;
    flat.dFactorBetweenPandBQuants.value = 1.3;
    flat.dBitrateVariance.value = 1.0;
    flat.dQuantizerCompression.value = 0.6;
    flat.dTempComplexityBlur.value = 20.0;
    flat.dTempQuanBlurAfterCC.value = 0.5;
    flat.iAVCNbOfRefFrames.value = 1;
    flat.iNoiseReduction.value = 100;
    flat.bMEChroma.value = true;
    std::string text;
    CPSDOMXML2T writer;
    ASSERT_EQ(writer.SaveToString(text, &flat), S_OK);
    ProcessRun run = EncodeWith(text);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The baseline for the next run: since the unedited profile gives no warning, the single one
    // after the edit must come from iBitrate.
    EXPECT_EQ(WarningLines(run.err), std::vector<std::string>()) << run.err;

    // In a flat profile the setting sits directly below the root, so the path is one name, without
    // the vProfiles and profile steps that StartDefaultsWithCells needs.
    run = EncodeWith(host_test::WithAttribute(text, {"iBitrate"}, "value", "-5"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> warnings = WarningLines(run.err);
    ASSERT_EQ(warnings.size(), 1u) << run.err;
    // The edited document no longer has 768 at iBitrate, so the value named here is not read back
    // from that element.
    EXPECT_NE(warnings[0].find(": iBitrate \"-5\" is not taken; the encoder keeps 768"),
              std::string::npos)
        << warnings[0];
}

TEST_F(SettingsCommandTest, EditsOfMasterProfileAreNamedInOneLine) {
    const std::string defaults = host_test::StartDefaults();
    std::string edited = host_test::WithAttribute(
        defaults, {"masterProfile", "oRateControl", "iBitrate"}, "value", "5000");
    // Starts from edited, not defaults, or the bitrate change would be lost. It changes an
    // attribute other than value, which the warning spells out as eLevel.dwUserChoice, while a
    // changed value is named by its path alone, as oRateControl.iBitrate.
    edited = host_test::WithAttribute(edited, {"masterProfile", "eLevel"}, "dwUserChoice", "9");
    const ProcessRun run = EncodeWith(edited);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> warnings = WarningLines(run.err);
    // Two edits share one warning, unlike refused settings, which get a line each. eLevel is named
    // first although it was edited second, so the names do not follow the order of editing.
    ASSERT_EQ(warnings.size(), 1u) << run.err;
    EXPECT_NE(warnings[0].find("masterProfile is edited (eLevel.dwUserChoice, "
                               "oRateControl.iBitrate), but the encoder reads only the chosen "
                               "profile of vProfiles"),
              std::string::npos)
        << warnings[0];

    // A document without masterProfile, or with one written differently but read the same,
    // edits nothing.
    EXPECT_EQ(korvan::host::MasterProfileEdits(defaults), std::vector<std::string>());
    // "0.60" and "0.6" are the same number, so this passes only if values are compared as read and
    // not as text.
    const std::string respelled = host_test::WithAttribute(
        defaults, {"masterProfile", "oRateControl", "dQuantizerCompression"}, "value", "0.60");
    EXPECT_EQ(korvan::host::MasterProfileEdits(respelled), std::vector<std::string>());
    // WithAttribute can only set attributes, so the element is taken out of a parsed tree here.
    // RemoveChild also deletes the node, and the printer then turns the remaining tree back into
    // text.
    TiXmlDocument xml;
    xml.Parse(defaults.c_str());
    xml.RootElement()->RemoveChild(xml.RootElement()->FirstChildElement("masterProfile"));
    TiXmlPrinter printer;
    xml.Accept(&printer);
    EXPECT_EQ(korvan::host::MasterProfileEdits(printer.Str()), std::vector<std::string>());
}

} // namespace
