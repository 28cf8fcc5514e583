// Fresh settings documents against golden documents written from the document format's own
// tables (golden/make_golden.py), not recorded from this code.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "encoder_settings/page_control.h"
#include "encoder_settings/profile_end_user.h"
#include "encoder_settings/profile_flat.h"
#include "encoder_settings/settings_enums.h"
#include "settings_test_support.h"

namespace {

using settings_test::FirstDifference;
using settings_test::GoldenPath;
using settings_test::ReadFile;
using settings_test::SaveText;

struct GoldenCase {
    const char* file;
    std::unique_ptr<CPSDOM> (*make)();
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.file;
}

template <class T> std::unique_ptr<CPSDOM> Make() {
    return std::make_unique<T>();
}

class SettingsGoldenTest : public testing::TestWithParam<GoldenCase> {};

TEST_P(SettingsGoldenTest, FreshDocumentMatchesGolden) {
    const std::string golden = ReadFile(GoldenPath(GetParam().file));
    ASSERT_FALSE(golden.empty());
    std::unique_ptr<CPSDOM> object = GetParam().make();
    const std::string written = SaveText(object.get());
    // The first differing element names the fault; the text comparison then also catches
    // escaping and layout.
    EXPECT_EQ(FirstDifference(golden, written), "");
    EXPECT_EQ(written, golden);
}

TEST_P(SettingsGoldenTest, GoldenDocumentReadsBackUnchanged) {
    const std::string golden = ReadFile(GoldenPath(GetParam().file));
    std::unique_ptr<CPSDOM> object = GetParam().make();
    // Registers the class, so the document's root names a known type.
    SaveText(object.get());
    std::unique_ptr<CPSDOM> loaded = settings_test::LoadText(golden);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTypeName(), object->GetTypeName());
    EXPECT_EQ(FirstDifference(golden, SaveText(loaded.get())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Documents, SettingsGoldenTest,
    testing::Values(GoldenCase{"page_control_fresh.xml", &Make<KorvanEncoderPropertyPageControl>},
                    GoldenCase{"flat_profile_fresh.xml", &Make<KorvanPropertyAVCProfile>},
                    GoldenCase{"end_user_profile_fresh.xml", &Make<KorvanAVCEncoderEUProfile>},
                    GoldenCase{"bframe_prediction_mode.xml", &Make<KorvanAVCBFramePredictionMode>}),
    [](const testing::TestParamInfo<GoldenCase>& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

} // namespace
