// user32 without a screen: windows and dialogs are objects that keep their class, text, styles,
// position, children and the messages sent to them, so a property page can be created, filled
// and read in tests.
//
// Dialogs come from a module's RT_DIALOG templates; a dialog procedure receives WM_INITDIALOG,
// every message sent to the dialog and WM_DESTROY. Controls keep their text (WM_SETTEXT,
// SetWindowText) and record every message they are sent; only the text messages have an effect.
// Dialog units become pixels with fixed base units of 6 x 13 (MS Shell Dlg at 8 points, 96 DPI).
#pragma once

#include <string>
#include <vector>

#include "platform/win32/win_structs.h"
#include "platform/win32/window_styles.h"

typedef INT_PTR (*DLGPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A window of any class (a host's frame, a test's parent). NULL parent makes a top-level window.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
// Creates the dialog of template id in instance's resources, with its controls, and sends
// WM_INITDIALOG (wParam: the first control, lParam: init) to procedure. NULL with GetLastError
// when the template is missing (ERROR_RESOURCE_NAME_NOT_FOUND...) or malformed
// (ERROR_INVALID_DATA).
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC procedure,
                        LPARAM init);
// Destroys a window and its children (children first); the dialog procedure gets WM_DESTROY.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
HWND GetParent(HWND window);
// GW_CHILD: the first child; GW_HWNDNEXT: the next sibling, in creation order.
HWND GetWindow(HWND window, UINT relation);

BOOL SetWindowTextW(HWND window, LPCWSTR text);
// The ANSI form converts from the thread's ANSI code page.
BOOL SetWindowTextA(HWND window, LPCSTR text);
// Copies at most max - 1 characters and a terminator; answers the characters copied.
int GetWindowTextW(HWND window, LPWSTR buffer, int max);
int GetWindowTextA(HWND window, LPSTR buffer, int max);
int GetWindowTextLengthW(HWND window);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int max);

// Records the message on the window, then: WM_SETTEXT/WM_GETTEXT/WM_GETTEXTLENGTH act on the
// text; a dialog's other messages go to its procedure (the answer is its DWLP_MSGRESULT when the
// procedure handled them); EM_FMTLINES answers TRUE; anything else answers 0.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL GetClientRect(HWND window, LPRECT rect);
// Dialog units to pixels with the fixed base units.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND window, int index);

// What the tests read back.
struct KorvanWindowMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// The messages sent to a window, oldest first (empty for an unknown window).
std::vector<KorvanWindowMessage> KorvanWindowMessages(HWND window);
// The window's class name ("Edit", "Button", "Static", "#32770" for dialogs, or as created).
std::u16string KorvanWindowClass(HWND window);
// The windows alive now, in creation order (a test can check that nothing was left behind).
std::vector<HWND> KorvanAllWindows();
