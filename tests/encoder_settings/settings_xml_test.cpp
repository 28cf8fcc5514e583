// Settings documents through the holder: what a load leaves behind for every kind of text, the
// five export forms, the text conversion at the interface, and documents that go out and come
// back in.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoder_settings/avc_settings.h"
#include "encoder_settings/option_groups.h"
#include "encoder_settings/page_control.h"
#include "encoder_settings/profile_end_user.h"
#include "encoder_settings/profile_flat.h"
#include "encoder_settings/profile_structured.h"
#include "platform/win32/code_pages.h"
#include "settings_block_test_support.h"
#include "settings_test_support.h"

namespace {

using block_test::Bstr;
using block_test::Bytes;
using block_test::DefaultBlock;
using block_test::DefaultCells;
using block_test::PageControlWith;
using settings_test::Document;
using settings_test::FirstDifference;
using settings_test::LoadAs;
using settings_test::SaveText;

// Narrow document text as a caller hands it over: widened in the ANSI code page.
std::u16string Wide(const std::string& text) {
    return KorvanToWide(CP_THREAD_ACP, text);
}

// The widened temporary lives until the end of the full expression, so the pointer handed to
// LoadXml is valid for the length of the call.
HRESULT Load(CKorvanAVCSettings& settings, const std::string& text) {
    return settings.LoadXml(Wide(text).c_str());
}

// The export in the given form as narrow text; "" when it fails (the result goes to *hr).
std::string Export(CKorvanAVCSettings& settings, const char16_t* form, HRESULT* hr = nullptr) {
    Bstr text;
    // A caller that passes hr takes over checking the result. Without it, a failing export fails
    // the test here, so a caller comparing texts doesn't mistake a failure for an empty document.
    const HRESULT result = settings.GetXml(&text, form);
    if (hr)
        *hr = result;
    else
        EXPECT_EQ(result, S_OK);
    return text.Narrow();
}

// The items are raw pointers made by the caller and handed to the page control. The temporary that
// PageControlWith returns lives until SaveText is done, so no caller has to delete anything.
std::string PageControlText(std::vector<CPSDOM*> items, LONG choice = -1) {
    return SaveText(PageControlWith(std::move(items), choice).get());
}

// One bitrate goes into all three rate fields. The level is written straight into lValue, so a
// test can also produce a document with a number such as 110 that has no entry in the level
// enumeration.
std::string FlatText(LONG level, LONG bitrate, const std::u16string& statsFile = u"") {
    KorvanPropertyAVCProfile flat;
    flat.eAVCLevel.lValue = level;
    flat.iBitrate.SetValue(bitrate);
    flat.iSecondPassBitrate.SetValue(bitrate);
    flat.iVBVMaxBitrate.SetValue(bitrate);
    flat.sFourCC.SetValue("H264");
    flat.wsIntermeiateFile.SetValue(statsFile);
    return SaveText(&flat);
}

template <class T> std::string FreshText() {
    T object;
    return SaveText(&object);
}

// The states a load can leave the block in: kNone means GetData() returns NULL, while kZero means
// the block is still there with all 775 bytes zero. kFirst160 is a conversion that stopped at the
// statistics file name.
enum class BlockAfter { kUnchanged, kNone, kZero, kFilled, kFirst160 };
enum class ControlAfter { kUnchanged, kNone, kNew };

// When null is set, LoadXml gets a NULL pointer and text is ignored. The bitrate matters only to
// kFilled and kFirst160 rows, so the other rows leave it at 0.
struct LoadRow {
    const char* what;
    bool null;
    std::string text;
    HRESULT result;
    BlockAfter block;
    ControlAfter control;
    // For kFilled: the block's bitrate; for kFirst160, the fields before the statistics file
    // name are those of the default block with this bitrate.
    LONG bitrate = 0;
};

std::ostream& operator<<(std::ostream& out, const LoadRow& row) {
    return out << row.what;
}

TEST(SettingsXmlLoad, OutcomeTable) {
    // The statistics name field holds 260 UTF-16 units, so a name of 260 characters leaves no room
    // for the terminator and its conversion fails.
    const std::u16string tooLong(260, u'n');
    // The result tells how far a load came. NULL and empty text are refused before the block is
    // touched; text that yields no object gives E_POINTER and a zeroed block; an object of an
    // unsuitable class gives E_INVALIDARG; a profile that doesn't convert gives E_FAIL. The same
    // failing name leaves no block when it comes from a flat profile, but a partly filled one when
    // it comes from a page control.
    const LoadRow rows[] = {
        {"xml NULL", true, "", E_POINTER, BlockAfter::kUnchanged, ControlAfter::kUnchanged},
        {"empty text", false, "", E_INVALIDARG, BlockAfter::kUnchanged, ControlAfter::kUnchanged},
        {"malformed text", false, "<KorvanPropertyAVCProfile sName=\"x\"", E_POINTER,
         BlockAfter::kZero, ControlAfter::kUnchanged},
        {"shorter than an element", false, "<a>", E_POINTER, BlockAfter::kZero,
         ControlAfter::kUnchanged},
        {"root of no registered type", false, "<NoSuchSettings a=\"1\" />", E_POINTER,
         BlockAfter::kZero, ControlAfter::kUnchanged},
        {"document without element", false, "<?xml version=\"1.0\" ?><!-- nothing -->", E_POINTER,
         BlockAfter::kZero, ControlAfter::kUnchanged},
        {"structured profile", false, FreshText<KorvanPropertyAVCProfile2>(), E_INVALIDARG,
         BlockAfter::kZero, ControlAfter::kUnchanged},
        {"end-user profile", false, SaveText(std::unique_ptr<CPSDOM>(DefaultCells(900)).get()),
         E_INVALIDARG, BlockAfter::kZero, ControlAfter::kUnchanged},
        {"single group", false, FreshText<KorvanAVCRateControl>(), E_INVALIDARG, BlockAfter::kZero,
         ControlAfter::kUnchanged},
        {"single enumeration", false, FreshText<KorvanAVCLevel>(), E_INVALIDARG, BlockAfter::kZero,
         ControlAfter::kUnchanged},
        {"flat profile that does not convert", false, FlatText(310, 900, tooLong), E_FAIL,
         BlockAfter::kNone, ControlAfter::kUnchanged},
        {"page control with an empty list", false, PageControlText({}), E_INVALIDARG,
         BlockAfter::kNone, ControlAfter::kNone},
        {"page control choosing a structured profile", false,
         PageControlText({DefaultCells(900), new KorvanPropertyAVCProfile2}, 1), E_INVALIDARG,
         BlockAfter::kNone, ControlAfter::kNone},
        {"page control whose profile does not convert", false,
         PageControlText({DefaultCells(900, tooLong)}), E_FAIL, BlockAfter::kFirst160,
         ControlAfter::kUnchanged, 900},
        {"flat profile", false, FlatText(310, 900), S_OK, BlockAfter::kFilled,
         ControlAfter::kUnchanged, 900},
        {"page control", false, PageControlText({DefaultCells(800), DefaultCells(900)}, 1), S_OK,
         BlockAfter::kFilled, ControlAfter::kNew, 900},
    };
    for (const LoadRow& row : rows) {
        SCOPED_TRACE(::testing::Message() << row);
        // Each row gets a holder of its own with a start-default document and a block, so both
        // "unchanged" and "gone" can be told apart from what a previous row left.
        CKorvanAVCSettings settings;
        ASSERT_EQ(settings.MakeStartDefaults(), S_OK);
        KorvanEncoderPropertyPageControl* held = settings.GetPageControl();
        settings.GetData()->iBitrate = 1234; // settings of its own, unlike any row's
        const std::vector<unsigned char> before = Bytes(settings);

        // The widened text has a name here because its pointer is taken conditionally and must
        // stay valid during the load.
        const std::u16string wide = Wide(row.text);
        EXPECT_EQ(settings.LoadXml(row.null ? nullptr : wide.c_str()), row.result);

        const std::vector<unsigned char> block = Bytes(settings);
        switch (row.block) {
        case BlockAfter::kUnchanged:
            EXPECT_EQ(block, before);
            break;
        case BlockAfter::kNone:
            EXPECT_EQ(settings.GetData(), nullptr);
            break;
        case BlockAfter::kZero:
            EXPECT_EQ(block, std::vector<unsigned char>(775, 0));
            break;
        // The block is compared with one converted directly from the object, without LoadXml.
        // Checking the bitrate first ties the block to the row, since two equally wrong
        // conversions would still match each other.
        case BlockAfter::kFilled: {
            ASSERT_EQ(block.size(), 775u);
            EXPECT_EQ(settings.GetData()->iBitrate.Get(), row.bitrate);
            // The same road as the object the text describes.
            CKorvanAVCSettings expected;
            std::unique_ptr<CPSDOM> object = settings_test::LoadText(row.text);
            if (auto* flat = dynamic_cast<KorvanPropertyAVCProfile*>(object.get())) {
                ASSERT_EQ(expected.FromProfile(flat), S_OK);
            } else {
                auto* document = dynamic_cast<KorvanEncoderPropertyPageControl*>(object.get());
                ASSERT_NE(document, nullptr);
                ASSERT_EQ(expected.FromPageControl(document), S_OK);
                // The holder has taken the document over, so the unique_ptr must let go of it or
                // it would be deleted twice. The flat profile above is only read and stays with
                // object.
                object.release();
            }
            EXPECT_EQ(block, Bytes(expected));
            break;
        }
        case BlockAfter::kFirst160: {
            ASSERT_EQ(block.size(), 775u);
            std::vector<unsigned char> prefix = DefaultBlock();
            // The bitrate is the four-byte field at offset 124, the one value before the name that
            // differs from the default block. The name starts at offset 160, so the remaining 775
            // - 160 = 615 bytes must be zero.
            std::memcpy(prefix.data() + 124, &row.bitrate, 4);
            prefix.resize(160);
            EXPECT_EQ(std::vector<unsigned char>(block.begin(), block.begin() + 160), prefix);
            EXPECT_EQ(std::vector<unsigned char>(block.begin() + 160, block.end()),
                      std::vector<unsigned char>(775 - 160, 0));
            break;
        }
        }
        switch (row.control) {
        case ControlAfter::kUnchanged:
            // The pointer comparison shows that the document was not replaced, and the count shows
            // that its profile list still has the one start-default entry.
            EXPECT_EQ(settings.GetPageControl(), held);
            EXPECT_EQ(held->vProfiles.GetCount(), 1u);
            break;
        case ControlAfter::kNone:
            EXPECT_EQ(settings.GetPageControl(), nullptr);
            break;
        case ControlAfter::kNew:
            ASSERT_NE(settings.GetPageControl(), nullptr);
            // Saving the new document must give back the loaded text exactly, including the
            // profiles that were not chosen.
            EXPECT_EQ(SaveText(settings.GetPageControl()), row.text);
            break;
        }
    }
}

TEST(SettingsXmlLoad, FlatLevelWithoutEntryKeepsTheStartingLevel) {
    CKorvanAVCSettings settings;
    // Level 110 is not in the enumeration, so setting it has no effect and the load still succeeds
    // instead of reporting the unknown level.
    ASSERT_EQ(Load(settings, FlatText(110, 768)), S_OK);
    // The first entry of a fresh level enumeration: level 1.
    EXPECT_EQ(settings.GetData()->eLevel.Get(), 100);
}

// GetXml and LoadXml are not symmetric: the default export form is a structured profile, which
// LoadXml refuses. The refusal also costs the holder its settings, as the block is zeroed before
// the class is checked.
TEST(SettingsXmlLoad, ExportedStructuredProfileIsNotAccepted) {
    CKorvanAVCSettings settings;
    const std::string text = Export(settings, u"KorvanPropertyAVCProfile2");
    EXPECT_EQ(Load(settings, text), E_INVALIDARG);
    EXPECT_EQ(Bytes(settings), std::vector<unsigned char>(775, 0));
}

// The form is the name passed to GetXml, with NULL standing for the default form. The root is the
// element name expected in the text, which differs from the form for the start defaults.
struct ExportRow {
    const char16_t* form;
    const char* root;
};

TEST(SettingsXmlExport, EachFormAndItsRoot) {
    const ExportRow rows[] = {
        {nullptr, "KorvanPropertyAVCProfile2"},
        {u"KorvanPropertyAVCProfile2", "KorvanPropertyAVCProfile2"},
        {u"KorvanPropertyAVCProfile", "KorvanPropertyAVCProfile"},
        {u"KorvanAVCEncoderEUProfile", "KorvanAVCEncoderEUProfile"},
        {u"KorvanEncoderPropertyPageControlStartDefaults", "KorvanEncoderPropertyPageControl"},
        {u"KorvanEncoderPropertyPageControl", "KorvanEncoderPropertyPageControl"},
    };
    // The rows share one holder, and their order matters: the start-defaults row creates the page
    // control that the last row exports. On a fresh holder that last form would fail with
    // E_POINTER.
    CKorvanAVCSettings settings;
    for (const ExportRow& row : rows) {
        SCOPED_TRACE(row.root);
        Document document(Export(settings, row.form));
        ASSERT_NE(document.Root(), nullptr);
        EXPECT_EQ(document.Root()->ValueStr(), row.root);
    }
}

// The forms made from the block carry the current settings and change nothing.
TEST(SettingsXmlExport, ConvertedFormsCarryTheBlock) {
    CKorvanAVCSettings settings;
    ASSERT_EQ(settings.MakeStartDefaults(), S_OK);
    KorvanEncoderPropertyPageControl* held = settings.GetPageControl();
    // These values are written into the block after the document was made, so the held document
    // doesn't know them. Finding 1234 and 310 in an export proves that it came from the block.
    settings.GetData()->iBitrate = 1234;
    settings.GetData()->eLevel = 310;
    const std::vector<unsigned char> before = Bytes(settings);

    const std::string structured = Export(settings, nullptr);
    EXPECT_EQ(Export(settings, u"KorvanPropertyAVCProfile2"), structured);
    auto profile = LoadAs<KorvanPropertyAVCProfile2>(structured);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->oRateControl.iBitrate.value, 1234);
    EXPECT_EQ(profile->eLevel.GetSelectedValue(nullptr), 310);

    auto cells = LoadAs<KorvanAVCEncoderEUProfile>(Export(settings, u"KorvanAVCEncoderEUProfile"));
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->iRCBitrate.value, 1234);
    EXPECT_EQ(cells->eAVCLevel.value, 310);
    // The block carries no profile name, so the converted end-user profile has an empty one.
    EXPECT_EQ(cells->sName.value, "");

    EXPECT_EQ(Bytes(settings), before);
    EXPECT_EQ(settings.GetPageControl(), held);
}

// The flat form is built from a new profile object, not from the block. The bitrate 1234 therefore
// must not show up, and the export still works after FreeData.
TEST(SettingsXmlExport, FlatFormIsAlwaysFresh) {
    const std::string golden =
        settings_test::ReadFile(settings_test::GoldenPath("flat_profile_fresh.xml"));
    CKorvanAVCSettings settings;
    settings.GetData()->iBitrate = 1234;
    const std::string text = Export(settings, u"KorvanPropertyAVCProfile");
    EXPECT_EQ(FirstDifference(golden, text), "");
    Document document(text);
    EXPECT_STREQ(document.Root()->Attribute("sName"), "H264 Video Encoder");
    // It needs no block at all.
    settings.FreeData();
    EXPECT_EQ(FirstDifference(golden, Export(settings, u"KorvanPropertyAVCProfile")), "");
}

TEST(SettingsXmlExport, HeldDocumentAndStartDefaults) {
    CKorvanAVCSettings settings;
    HRESULT hr = S_OK;
    EXPECT_EQ(Export(settings, u"KorvanEncoderPropertyPageControl", &hr), "");
    EXPECT_EQ(hr, E_POINTER) << "a fresh holder holds no document";

    // Mode and bitrate are moved off their defaults so that the reset done by the next export
    // becomes visible. Exporting the start defaults changes the holder: it replaces both the block
    // and the held document.
    settings.GetData()->eMode = kRCModeABRSecondPass;
    settings.GetData()->iBitrate = 1234;
    const std::string start = Export(settings, u"KorvanEncoderPropertyPageControlStartDefaults");
    EXPECT_EQ(Bytes(settings), DefaultBlock()) << "exporting the start defaults resets";
    ASSERT_NE(settings.GetPageControl(), nullptr);
    EXPECT_EQ(Export(settings, u"KorvanEncoderPropertyPageControl"), start);
    EXPECT_EQ(SaveText(settings.GetPageControl()), start);

    // A loaded document is the one handed back.
    const std::string loaded = PageControlText({DefaultCells(800), DefaultCells(900)}, 0);
    ASSERT_EQ(Load(settings, loaded), S_OK);
    EXPECT_EQ(Export(settings, u"KorvanEncoderPropertyPageControl"), loaded);
}

TEST(SettingsXmlExport, RefusedNamesAndArguments) {
    CKorvanAVCSettings settings;
    // Form names must match exactly, so a changed first letter, other case, a trailing space and
    // the name of another registered class are all refused. The empty name is refused too,
    // although NULL selects the default form.
    const char16_t* names[] = {u"korvanPropertyAVCProfile2",
                               u"KORVANPROPERTYAVCPROFILE",
                               u"KorvanPropertyAVCProfile2 ",
                               u"KorvanEncoderPropertyPageControlStartdefaults",
                               u"KorvaEncoderState",
                               u"KorvanAVCRateControl",
                               u"",
                               u"Korvan\u0100PropertyAVCProfile2"};
    const std::vector<unsigned char> before = Bytes(settings);
    for (const char16_t* name : names) {
        SCOPED_TRACE(KorvanToNarrow(CP_UTF8, name));
        // A value other than NULL shows that GetXml clears the result even when it refuses the
        // name. It isn't a real string, so GetXml must overwrite it without freeing it.
        BSTR out = reinterpret_cast<BSTR>(&settings); // anything but NULL
        EXPECT_EQ(settings.GetXml(&out, name), E_INVALIDARG);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(Bytes(settings), before);
    EXPECT_EQ(settings.GetPageControl(), nullptr);
    EXPECT_EQ(settings.GetXml(nullptr, nullptr), E_POINTER);
}

TEST(SettingsXmlExport, FormsFromTheBlockNeedOne) {
    CKorvanAVCSettings settings;
    settings.FreeData();
    // The cast gives the list a single element type; a plain nullptr beside the string literals
    // would keep the compiler from deducing one.
    for (const char16_t* form : {static_cast<const char16_t*>(nullptr),
                                 u"KorvanPropertyAVCProfile2", u"KorvanAVCEncoderEUProfile"}) {
        HRESULT hr = S_OK;
        EXPECT_EQ(Export(settings, form, &hr), "");
        EXPECT_EQ(hr, E_POINTER);
    }
}

// Wide fields are UTF-8 inside the document, and the document crosses the interface in the ANSI
// code page: each UTF-8 byte arrives as the Windows-1252 character of that byte.
TEST(SettingsXmlText, WideFieldsCrossAsTheirUtf8Bytes) {
    CKorvanAVCSettings settings;
    settings.GetData()->wsIntermeiateFile.Assign(u"C:\\Donn\u00E9es\\pass.log");
    Bstr text;
    ASSERT_EQ(settings.GetXml(&text, u"KorvanAVCEncoderEUProfile"), S_OK);
    // U+00E9 is C3 A9 in UTF-8, and those two bytes arrive as U+00C3 and U+00A9. The test looks at
    // the wide text itself, since narrowing it would turn the pair back into the UTF-8 bytes.
    EXPECT_NE(text.Wide().find(u"C:\\Donn\u00C3\u00A9es\\pass.log"), std::u16string::npos);
}

// What goes out comes back in as the same block.
class SettingsXmlRoundTrip : public ::testing::Test {
protected:
    // A holder whose settings come from a page-control document far from the defaults, with a
    // statistics file name outside ASCII (one of its UTF-8 bytes has no Windows-1252 character).
    void SetUp() override {
        // U+00C1 is C3 81 in UTF-8, and 81 is the byte without a Windows-1252 character. U+20AC
        // adds the three bytes E2 82 AC, so the name covers sequences of two and three bytes.
        KorvanAVCEncoderEUProfile* cells =
            DefaultCells(2500, u"D:\\\u00C1rbol \u20AC\\pass\u00E9.stats");
        cells->eAVCLevel.value = 410;
        cells->eRCRateControlMode.value = kRCModeABRSecondPass;
        cells->bBFUseBFrames.value = true;
        cells->iBFNumberOfBFrames.value = 3;
        cells->dRCVBVInitialBuffer.value = 1;
        cells->czOMSFOURCC.value = "X264";
        cells->guidOMSMeidaType.value = {
            0x34363248, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
        ASSERT_EQ(Load(m_source, PageControlText({cells})), S_OK);
        m_block = Bytes(m_source);
        // The name is checked on its own before any round trip. Otherwise a name damaged in the
        // same way by both loads would still give equal blocks.
        ASSERT_EQ(m_source.GetData()->wsIntermeiateFile.Read(),
                  u"D:\\\u00C1rbol \u20AC\\pass\u00E9.stats");
    }

    CKorvanAVCSettings m_source;
    std::vector<unsigned char> m_block;
};

TEST_F(SettingsXmlRoundTrip, HeldDocument) {
    Bstr text;
    ASSERT_EQ(m_source.GetXml(&text, u"KorvanEncoderPropertyPageControl"), S_OK);
    CKorvanAVCSettings target;
    // The exported wide text goes straight back into LoadXml without being narrowed in between, as
    // a caller of the interface would pass it.
    ASSERT_EQ(target.LoadXml(text.get()), S_OK);
    EXPECT_EQ(Bytes(target), m_block);
}

TEST_F(SettingsXmlRoundTrip, EndUserFormInADocumentOfItsOwn) {
    auto cells = LoadAs<KorvanAVCEncoderEUProfile>(Export(m_source, u"KorvanAVCEncoderEUProfile"));
    ASSERT_NE(cells, nullptr);
    CKorvanAVCSettings target;
    // LoadXml doesn't accept an end-user profile as the root, so it is wrapped in a page control
    // first. The release hands the profile over to that document.
    ASSERT_EQ(Load(target, PageControlText({cells.release()})), S_OK);
    EXPECT_EQ(Bytes(target), m_block);
}

TEST_F(SettingsXmlRoundTrip, StartDefaults) {
    // This export resets m_source as well, so m_block no longer describes it and the comparison
    // below is with the default block.
    const std::string start = Export(m_source, u"KorvanEncoderPropertyPageControlStartDefaults");
    CKorvanAVCSettings target;
    target.GetData()->iBitrate = 1;
    ASSERT_EQ(Load(target, start), S_OK);
    EXPECT_EQ(Bytes(target), DefaultBlock());
    EXPECT_EQ(Export(target, u"KorvanEncoderPropertyPageControl"), start);
}

} // namespace
