// Settings classes become creatable by type name only when their field tables are first
// requested; constructing the structured profile and the page-control document requests the
// tables of the classes a settings document names by type. Nothing else in this program touches
// the registry, so each step sees exactly what the steps before it registered.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoder_settings/page_control.h"
#include "encoder_settings/profile_end_user.h"
#include "encoder_settings/profile_flat.h"
#include "encoder_settings/profile_structured.h"
#include "props/class_registry.h"
#include "props/dom_xml.h"

namespace {

// Registered together when a structured profile is constructed, so the test expects one common
// state for all nine at every step.
const std::vector<std::string> kGroups = {
    "KorvanAVCMotionEstimation", "KorvanAVCPreprocessing",     "KorvanAVCMacroblockPartitions",
    "KorvanAVCRateControl",      "KorvanAVCBFrames",           "KorvanAVCStreamControl",
    "KorvanAVCInputMediaSample", "KorvanAVCOutputMediaSample", "KorvanAVCParallelization"};
// KorvanAVCBFramePredictionMode is left out on purpose: after the structured profile is written,
// every name in this list must be creatable, and that one still isn't.
const std::vector<std::string> kEnumerations = {"KorvanAVCProfileType",
                                                "KorvanAVCLevel",
                                                "KorvanAVCMotionEstimationType",
                                                "KorvanAVCSubbpixelRefinement",
                                                "KorvanAVCRateControlMode",
                                                "KorvanAVCQuantizationMatrixType",
                                                "KorvanAVCTrellis",
                                                "KorvanAVCParallelizationStrategy"};

// Whether the name creates an object of that type name.
bool Creatable(const std::string& typeName) {
    // The created object belongs to the caller, so the unique_ptr frees it. An unregistered name
    // gives null, which becomes the false answer.
    std::unique_ptr<CPSDOM> object(PSCreateObject(typeName));
    if (object) {
        // Catches a name that is registered but creates an object of some other class, which a
        // bare null check would count as success.
        EXPECT_EQ(object->GetTypeName(), typeName);
    }
    return object != nullptr;
}

void ExpectCreatable(const std::vector<std::string>& names, bool creatable) {
    for (const std::string& name : names)
        EXPECT_EQ(Creatable(name), creatable) << name;
}

// Called here for its side effect: writing an object requests the tables of what it holds, and
// that is what registers classes. The test drops the returned text.
std::string Save(CPSDOM* object) {
    CPSDOMXML2T xml;
    std::string text;
    EXPECT_EQ(xml.SaveToString(text, object), S_OK);
    return text;
}

// The registry belongs to the process and no step takes a registration back, so the blocks depend
// on their order. Moving one up makes the false expectations after it fail.
TEST(LazyRegistration, ClassesBecomeCreatableWhenTheirTablesAreFirstRequested) {
    const std::vector<std::string> documents = {
        "KorvanPropertyAVCProfile", "KorvanPropertyAVCProfile2", "KorvanEncoderPropertyPageControl",
        "KorvaEncoderState", "KorvanAVCEncoderEUProfile"};
    ExpectCreatable(documents, false);
    ExpectCreatable(kGroups, false);
    ExpectCreatable(kEnumerations, false);

    {
        SCOPED_TRACE("constructing a group, an enumeration and a flat profile registers nothing");
        KorvanAVCRateControl group;
        KorvanAVCLevel level;
        KorvanPropertyAVCProfile flat;
        KorvanAVCEncoderEUProfile cells;
        // Checked while the four objects are still alive, so their construction alone is shown to
        // register nothing.
        ExpectCreatable(documents, false);
        ExpectCreatable(kGroups, false);
        ExpectCreatable(kEnumerations, false);
    }

    // Lives on the heap outside the blocks because three later steps use the same object:
    // constructing it, requesting its table and writing it each register something different.
    auto profile = std::make_unique<KorvanPropertyAVCProfile2>();
    {
        SCOPED_TRACE("a structured profile registers the groups and the end-user profile");
        ExpectCreatable(kGroups, true);
        EXPECT_TRUE(Creatable("KorvanAVCEncoderEUProfile"));
        // Construction registers the classes the profile refers to, but not the profile's own
        // class. That takes a request for its own table, made in the next block.
        EXPECT_FALSE(Creatable("KorvanPropertyAVCProfile2"));
        ExpectCreatable(kEnumerations, false);
    }

    {
        SCOPED_TRACE("requesting its table registers the structured profile itself");
        // The returned table isn't needed; the request itself does the registration.
        profile->GetReadProperties();
        EXPECT_TRUE(Creatable("KorvanPropertyAVCProfile2"));
        ExpectCreatable(kEnumerations, false);
    }

    {
        SCOPED_TRACE("writing it registers the enumerations it holds");
        Save(profile.get());
        ExpectCreatable(kEnumerations, true);
        // The B-frame prediction mode has no key in its group and is never written.
        EXPECT_FALSE(Creatable("KorvanAVCBFramePredictionMode"));
    }

    {
        SCOPED_TRACE("a page-control document registers the state and the flat profile");
        // Both are still unknown after everything the structured profile did, so the true answers
        // below can only come from the page-control constructor.
        EXPECT_FALSE(Creatable("KorvaEncoderState"));
        EXPECT_FALSE(Creatable("KorvanPropertyAVCProfile"));
        KorvanEncoderPropertyPageControl control;
        EXPECT_TRUE(Creatable("KorvaEncoderState"));
        EXPECT_TRUE(Creatable("KorvanPropertyAVCProfile"));
        EXPECT_TRUE(Creatable("CPSPropertiesVectorImpl"));
        EXPECT_FALSE(Creatable("KorvanEncoderPropertyPageControl"));
        // The structured profile was registered through its read table; here the write table has
        // the same effect on its owner.
        control.GetWriteProperties();
        EXPECT_TRUE(Creatable("KorvanEncoderPropertyPageControl"));
    }

    {
        SCOPED_TRACE("value cells register when an end-user profile is first written");
        // End-user profiles were already constructed twice in this test, directly and by name, and
        // the cell types are still unknown. Only writing one registers them.
        EXPECT_FALSE(Creatable("VP_long"));
        KorvanAVCEncoderEUProfile cells;
        Save(&cells);
        EXPECT_TRUE(Creatable("VP_long"));
        EXPECT_TRUE(Creatable("VP_bool"));
        EXPECT_TRUE(Creatable("VP_double"));
    }
}

} // namespace
