// The module's resources: its version block, the About page's dialog and title, and the
// settings page's dialog and title (kept for the settings page; nothing in this module shows
// it). korvan_add_resources builds this description into the module's resource section.
#include "filterbase/module_identity.h"
#include "platform/win32/resource_builder.h"
#include "platform/win32/version_info.h"
#include "platform/win32/window_styles.h"

using namespace korvan::identity;

namespace {

// DS_SETFONT declares that the template carries a font, which PageFrame supplies through SetFont,
// so the two belong together. WS_VISIBLE is left out, so a page stays hidden until its host shows
// it.
constexpr DWORD kPageStyle = WS_CHILD | DS_SETFONT | DS_FIXEDSYS;
// ES_READONLY still lets the text be selected and copied, and WS_TABSTOP makes it reachable by
// keyboard. ES_AUTOHSCROLL lets text wider than the box scroll.
constexpr DWORD kReadOnlyText =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// The numeric versions come from kVersion and the version strings from kVersionText, so the two
// constants must describe the same version.
KorvanVersionInfo VersionBlock() {
    KorvanVersionInfo version;
    version.SetFileVersion(kVersion[0], kVersion[1], kVersion[2], kVersion[3]);
    version.SetProductVersion(kVersion[0], kVersion[1], kVersion[2], kVersion[3]);
    version.SetFileType(VOS_NT_WINDOWS32, VFT_DLL, VFT2_UNKNOWN);
    // Language neutral, UTF-16.
    const char16_t table[] = u"000004b0";
    version.AddString(table, u"CompanyName", kCompanyName);
    version.AddString(table, u"FileDescription", kFileDescription);
    version.AddString(table, u"FileVersion", kVersionText);
    version.AddString(table, u"InternalName", kInternalName);
    version.AddString(table, u"LegalCopyright", kLegalCopyright);
    version.AddString(table, u"OriginalFilename", kOriginalFilename);
    version.AddString(table, u"ProductName", kProductName);
    version.AddString(table, u"ProductVersion", kVersionText);
    // Must name the same pair as the table key: 0000 is the language and 04b0 the code page
    // (1200). Readers commonly build the string table's path from this translation and would miss
    // the strings if the two differed.
    version.AddTranslation(0x0000, 0x04B0);
    return version;
}

// Sizes are in dialog units, which scale with the font, so changing the font also resizes both
// pages and their controls.
KorvanDialogTemplate PageFrame() {
    KorvanDialogTemplate page(kPageStyle, 0, 0, 250, 110);
    page.SetFont(10, u"Courier New");
    return page;
}

} // namespace

void KorvanDescribeResources(KorvanResourceSet& resources) {
    resources.AddVersionInfo(VersionBlock());

    KorvanStringTable strings;
    strings.Add(IDS_ABOUT_TITLE, u"About");
    strings.Add(IDS_SETTINGS_TITLE, u"Settings");
    resources.AddStringTable(strings, kResourceLanguage);

    KorvanDialogTemplate about = PageFrame();
    // Leaves a margin of 7 on every side: 7 + 236 + 7 = 250 across and 7 + 96 + 7 = 110 down.
    // Without ES_MULTILINE the control would show a single line.
    about.AddControl(KORVAN_CLASS_EDIT, IDC_ABOUT_TEXT, u"", 7, 7, 236, 96,
                     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP |
                         ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_READONLY);
    resources.AddDialog(IDD_ABOUT_PAGE, about, kResourceLanguage);

    KorvanDialogTemplate settings = PageFrame();
    // The box ends at 7 + 212 = 219; the browse button starts 4 units on, at 223, and ends at 243,
    // keeping the right margin of 7.
    settings.AddControl(KORVAN_CLASS_EDIT, IDC_SETTINGS_FILE, u"", 7, 7, 212, 14, kReadOnlyText);
    settings.AddControl(KORVAN_CLASS_BUTTON, IDC_SETTINGS_BROWSE, u"...", 223, 7, 20, 14, kButton);
    settings.AddControl(KORVAN_CLASS_BUTTON, IDC_SETTINGS_LOAD, u"Load from XML", 7, 27, 70, 14,
                        kButton);
    settings.AddControl(KORVAN_CLASS_BUTTON, IDC_SETTINGS_SAVE, u"Save to XML", 81, 27, 70, 14,
                        kButton);
    resources.AddDialog(IDD_SETTINGS_PAGE, settings, kResourceLanguage);
}
