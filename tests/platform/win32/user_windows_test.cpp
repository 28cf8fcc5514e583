/*
 * Exercises dialogs and plain windows built on the test module's resources and a frame window. The
 * fixture loads the module and creates the frame, and a test hands the address of a Seen record to
 * CreateDialogParamW; DialogProcedure receives it with WM_INITDIALOG, stores it in the window and
 * logs later messages there. Tests then compare the record, the geometry, the texts and the last
 * error. Teardown destroys the frame before the module is freed and expects no window to remain.
 */
#include "platform/win32/user_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/module_loader.h"
#include "platform/win32/process_info.h"
#include "platform/win32/resources.h"
#include "platform/win32/win_errors.h"
#include "test_paths.h"

namespace {

// What the dialog procedure saw.
struct Seen {
    std::vector<UINT> messages;
    LPARAM init = 0;
    HWND focusOnInit = nullptr;
};

// Messages that come before WM_INITDIALOG find no stored pointer and go unrecorded, as do those of
// a dialog created with a zero parameter.
INT_PTR DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Seen* seen = nullptr;
    if (message == WM_INITDIALOG) {
        seen = reinterpret_cast<Seen*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        seen->init = lParam;
        seen->focusOnInit = reinterpret_cast<HWND>(wParam);
    } else {
        seen = reinterpret_cast<Seen*>(GetWindowLongPtrW(dialog, DWLP_USER));
    }
    if (seen)
        seen->messages.push_back(message);
    if (message == WM_USER + 1) {
        // A dialog procedure returns only whether it handled the message; the value for the sender
        // goes through DWLP_MSGRESULT, so SendMessageW yields 42 and not TRUE.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 42);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        m_module = LoadLibraryW(WidePath(KORVAN_TEST_MODULE_PATH).c_str());
        ASSERT_NE(m_module, nullptr);
        m_frame = CreateWindowExW(0, u"PropertyFrame", u"Frame", WS_POPUP | WS_VISIBLE, 100, 50,
                                  600, 400, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_frame, nullptr);
    }
    void TearDown() override {
        EXPECT_TRUE(DestroyWindow(m_frame));
        EXPECT_TRUE(KorvanAllWindows().empty()) << "windows were left behind";
        FreeLibrary(m_module);
    }
    HMODULE m_module = nullptr;
    HWND m_frame = nullptr;
};

TEST_F(Dialogs, ATemplateBecomesADialogWithItsControls) {
    Seen seen;
    HWND page = CreateDialogParamW(m_module, MAKEINTRESOURCEW(105), m_frame, DialogProcedure,
                                   reinterpret_cast<LPARAM>(&seen));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(seen.init, reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(GetParent(page), m_frame);
    EXPECT_EQ(GetWindow(m_frame, GW_CHILD), page);
    EXPECT_EQ(KorvanWindowClass(page), u"#32770");
    RECT client{};
    ASSERT_TRUE(GetClientRect(page, &client));
    // Dialog units scale by 6/4 across and 13/8 down: 250 * 6 / 4 = 375, and 110 * 13 / 8 = 178.75
    // is cut to 178.
    EXPECT_EQ(client.right, 375) << "250 dialog units";
    EXPECT_EQ(client.bottom, 178) << "110 dialog units";

    HWND text = GetDlgItem(page, 1002);
    ASSERT_NE(text, nullptr);
    // The edit control is the first one in the template with WS_TABSTOP, so it is offered the
    // focus.
    EXPECT_EQ(seen.focusOnInit, text);
    EXPECT_EQ(KorvanWindowClass(text), u"Edit");
    EXPECT_EQ(GetDlgCtrlID(text), 1002);
    const LONG_PTR style = GetWindowLongPtrW(text, GWL_STYLE);
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_TRUE(style & ES_MULTILINE);
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(text, &rect));
    // Here 7 * 6 / 4 = 10.5 is cut to 10.
    EXPECT_EQ(rect.left, 100 + 10) << "frame position plus 7 dialog units";
    HWND button = GetDlgItem(page, 1004);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(KorvanWindowClass(button), u"Button");
    WCHAR caption[32];
    EXPECT_EQ(GetWindowTextW(button, caption, 32), 13);
    EXPECT_EQ(std::u16string(caption), u"Load from XML");
    EXPECT_EQ(KorvanWindowClass(GetDlgItem(page, 1007)), u"CustomClass");
    EXPECT_EQ(GetDlgItem(page, 9999), nullptr);

    // The page's text arrives narrowed and reads back wide; the messages are kept.
    EXPECT_EQ(SendMessageW(text, EM_FMTLINES, FALSE, 0), TRUE);
    ASSERT_TRUE(SetWindowTextA(text, "Vendor: \xe9\r\r\nnext"));
    WCHAR wide[64];
    // Eight characters of "Vendor: ", one for the byte 0xE9, three for the line break and four for
    // "next" make 16.
    EXPECT_EQ(GetWindowTextW(text, wide, 64), 16);
    EXPECT_EQ(std::u16string(wide), u"Vendor: \u00e9\r\r\nnext");
    const std::vector<KorvanWindowMessage> messages = KorvanWindowMessages(text);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, EM_FMTLINES);
    EXPECT_EQ(messages[0].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(messages[1].message, WM_SETTEXT);
    char narrow[8];
    // The count of 8 includes the terminator, so seven characters fit.
    EXPECT_EQ(GetWindowTextA(text, narrow, 8), 7);
    EXPECT_STREQ(narrow, "Vendor:");
    // Filled with x so that the terminator has to come from the call.
    char announced[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(SendMessageA(text, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(announced)), 3);
    EXPECT_STREQ(announced, "Ven");
    EXPECT_EQ(SendMessageW(text, WM_GETTEXTLENGTH, 0, 0), 16);

    // The dialog's own messages go to its procedure.
    EXPECT_EQ(SendMessageW(page, WM_USER + 1, 0, 0), 42);
    EXPECT_EQ(SendMessageW(page, WM_USER + 2, 0, 0), 0);
    EXPECT_TRUE(DestroyWindow(page));
    EXPECT_FALSE(IsWindow(page));
    EXPECT_FALSE(IsWindow(text));
    EXPECT_EQ(seen.messages,
              (std::vector<UINT>{WM_INITDIALOG, WM_USER + 1, WM_USER + 2, WM_DESTROY}));
    EXPECT_EQ(GetWindow(m_frame, GW_CHILD), nullptr);
}

TEST_F(Dialogs, MissingOrBrokenTemplatesFailCleanly) {
    // Cleared so that the code checked next has to come from the failing call.
    SetLastError(0);
    EXPECT_EQ(CreateDialogParamW(m_module, MAKEINTRESOURCEW(999), m_frame, DialogProcedure, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(CreateDialogParamW(m_module, MAKEINTRESOURCEW(200), m_frame, DialogProcedure, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    int notAWindow = 0;
    EXPECT_FALSE(SetWindowTextW(reinterpret_cast<HWND>(&notAWindow), u"x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(DestroyWindow(reinterpret_cast<HWND>(&notAWindow)));
    EXPECT_EQ(GetWindowTextLengthW(reinterpret_cast<HWND>(&notAWindow)), 0);
}

TEST_F(Dialogs, VisibilityPositionAndWindowData) {
    HWND child =
        CreateWindowExW(0, u"Static", u"label", WS_CHILD, 1, 2, 30, 40, m_frame,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(77)), nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetDlgItem(m_frame, 77), child);
    EXPECT_FALSE(IsWindowVisible(child));
    // ShowWindow returns the earlier visibility, so the first show answers FALSE and the hide
    // after it TRUE.
    EXPECT_FALSE(ShowWindow(child, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(child, SW_HIDE));
    ASSERT_TRUE(MoveWindow(child, 5, 6, 70, 80, TRUE));
    RECT rect{};
    GetClientRect(child, &rect);
    EXPECT_EQ(rect.right, 70);
    EXPECT_EQ(rect.bottom, 80);
    // SWP_NOSIZE ignores the 0 by 0 size, so the width stays 70: left is 100 + 9 = 109 and right
    // is 109 + 70 = 179.
    ASSERT_TRUE(SetWindowPos(child, nullptr, 9, 9, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW));
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect.left, 109);
    EXPECT_EQ(rect.right, 179);
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_EQ(SetWindowLongPtrW(child, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_USERDATA), 1234);
    EXPECT_EQ(SetWindowLongPtrW(child, DWLP_USER, 1), 0) << "only dialogs have dialog data";
    // The result tells whether the window was disabled before, hence FALSE for an enabled one.
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_FALSE(IsWindowEnabled(child));
    // A cell of 4 by 8 units gives 6 by 13 pixels, the same scale as in the dialog sizes checked
    // above.
    RECT units{0, 0, 4, 8};
    ASSERT_TRUE(MapDialogRect(m_frame, &units));
    EXPECT_EQ(units.right, 6);
    EXPECT_EQ(units.bottom, 13);
}

} // namespace
