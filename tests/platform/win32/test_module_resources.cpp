// Resources of the loader and resource tests' modules. VARIANT selects what the version block
// leaves out: 0 nothing, 1 the fixed information, 2 the translation; 3 gives no version block at
// all (only a string table).
#include "platform/win32/resource_builder.h"
#include "platform/win32/window_styles.h"

#ifndef VARIANT
#define VARIANT 0
#endif

void KorvanDescribeResources(KorvanResourceSet& resources) {
    // VARIANT 3 skips the version block alone; the strings and dialogs below are added for every
    // value.
    if (VARIANT != 3) {
        KorvanVersionInfo version;
        version.SetFileVersion(1, 2, 11, 1019);
        version.SetProductVersion(1, 2, 11, 1020);
        if (VARIANT == 1)
            version.OmitFixedInfo();
        // The table key is the translation in eight hex digits, language 0x0000 then code page
        // 0x04B0, so it must agree with the AddTranslation call below.
        const char16_t table[] = u"000004b0";
        version.AddString(table, u"CompanyName", u"Test Company");
        version.AddString(table, u"FileDescription", u"Module for the layer's tests");
        version.AddString(table, u"FileVersion", u"1, 2, 11, 1019");
        version.AddString(table, u"ProductVersion", u"1, 2, 11, 1020");
        version.AddString(table, u"InternalName", u"win32_test_module");
        version.AddString(table, u"LegalCopyright", u"\u00a9 Test Company");
        version.AddString(table, u"OriginalFilename", u"win32_test_module.so");
        version.AddString(table, u"ProductName", u"Korvan tests");
        // An empty value lets a query tell a key that is present without text from one that is
        // missing.
        version.AddString(table, u"Empty", u"");
        if (VARIANT != 2)
            version.AddTranslation(0x0000, 0x04B0);
        resources.AddVersionInfo(version);
    }

    KorvanStringTable strings;
    strings.Add(101, u"About");
    strings.Add(102, u"Settings");
    // Windows string tables hold bundles of 16 ids, numbered id / 16 + 1: 101, 102 and 110 share
    // bundle 7, while 16 opens bundle 2.
    strings.Add(16, u"Sixteen");
    strings.Add(110, u"Caf\u00e9 \u20ac \u4e2d");
    resources.AddStringTable(strings, 1031);

    KorvanDialogTemplate about(WS_CHILD | DS_SETFONT | DS_FIXEDSYS, 0, 0, 250, 110);
    about.SetFont(10, u"Courier New");
    about.AddControl(KORVAN_CLASS_EDIT, 1002, u"", 7, 7, 236, 96,
                     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP |
                         ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_READONLY);
    about.AddControl(KORVAN_CLASS_BUTTON, 1004, u"Load from XML", 7, 90, 60, 14,
                     WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    // This class is given by name instead of by a predefined constant, so both forms occur in one
    // template.
    about.AddControl(u"CustomClass", 1007, u"custom", 70, 90, 60, 14, WS_CHILD);
    resources.AddDialog(105, about, 1031);

    // A template cut short: creating it must fail cleanly.
    std::vector<BYTE> cut = about.Build();
    cut.resize(cut.size() - 20);
    // Type 5 is RT_DIALOG. The header still announces three controls while the data of the last
    // one is incomplete, and id 200 keeps this template apart from the good one, 105.
    resources.Add(5, 200, 1031, cut);
}
