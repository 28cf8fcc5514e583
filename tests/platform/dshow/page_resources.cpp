// The resources of the base-class tests: one page dialog and its title.
#include "platform/win32/resource_builder.h"
#include "platform/win32/window_styles.h"

void KorvanDescribeResources(KorvanResourceSet& resources) {
    KorvanStringTable strings;
    strings.Add(301, u"Test Page");
    resources.AddStringTable(strings);
    KorvanDialogTemplate page(WS_CHILD | DS_SETFONT, 0, 0, 100, 50);
    page.SetFont(8, u"MS Shell Dlg");
    page.AddControl(KORVAN_CLASS_EDIT, 1001, u"", 5, 5, 90, 40, WS_CHILD | WS_VISIBLE);
    resources.AddDialog(300, page);
}
