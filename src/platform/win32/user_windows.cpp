/*
 * Keeps an in-memory model of windows and dialogs: nothing is drawn, and the calls read or change
 * records in one process-wide table. Dialogs come from a parsed resource template, with their
 * controls made as child windows. Messages go through Send, which logs them, lets a dialog's
 * procedure answer first and otherwise falls back to DefaultHandling. One non-recursive mutex
 * guards the table, so Window pointers are used only while it is held, and helpers that take a
 * callback run it under the lock.
 */
#include "platform/win32/user_windows.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/win32/code_pages.h"
#include "platform/win32/process_info.h"
#include "platform/win32/resources.h"
#include "platform/win32/win_errors.h"

namespace {

constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

// One window or control. parent and children hold handles rather than pointers, so each use looks
// them up again and a destroyed window is found missing instead of being followed. procedure,
// dialogUser and messageResult matter only when isDialog is set.
struct Window {
    HWND handle = nullptr;
    HWND parent = nullptr;
    std::vector<HWND> children; // in creation order
    std::u16string className;
    std::u16string text;
    DWORD style = 0, exStyle = 0;
    int id = 0;
    RECT rect{}; // relative to the parent's client area
    bool enabled = true;
    bool isDialog = false;
    DLGPROC procedure = nullptr;
    LONG_PTR userData = 0, dialogUser = 0, messageResult = 0;
    // The messages Send delivered, plus WM_DESTROY, oldest first. The values are kept raw, so an
    // lParam that pointed to a caller's text may be dangling by the time the log is read.
    std::vector<KorvanWindowMessage> messages;
};

// The window table. Its lock is never held while a dialog procedure runs, so procedures may
// call back into any of these functions.
struct Windows {
    std::mutex lock;
    // unique_ptr keeps a Window at one address while the map grows, so the pointer Create returns
    // survives later insertions.
    std::map<HWND, std::unique_ptr<Window>> byHandle;
    std::vector<HWND> order;
    uintptr_t next = 1;
};

Windows& State() {
    static Windows* windows = new Windows;
    return *windows;
}

Window* Find(Windows& windows, HWND handle) {
    auto it = windows.byHandle.find(handle);
    return it == windows.byHandle.end() ? nullptr : it->second.get();
}

// The caller must hold the lock and have checked parent; an unknown parent would just leave the
// window out of every children list. The first handles are 0x10, 0x20 and 0x30, and none is null
// because next starts at 1.
Window* Create(Windows& windows, std::u16string className, std::u16string text, DWORD style,
               DWORD exStyle, RECT rect, HWND parent, int id) {
    auto window = std::make_unique<Window>();
    // Handles are never reused, so a stale handle is simply unknown.
    window->handle = reinterpret_cast<HWND>((windows.next++) << 4);
    window->className = std::move(className);
    window->text = std::move(text);
    window->style = style;
    window->exStyle = exStyle;
    window->rect = rect;
    window->parent = parent;
    window->id = id;
    Window* created = window.get();
    windows.byHandle[created->handle] = std::move(window);
    windows.order.push_back(created->handle);
    if (Window* owner = Find(windows, parent))
        owner->children.push_back(created->handle);
    return created;
}

bool Invalid() {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

// A dialog template, read with every field checked against its size.
struct TemplateItem {
    DWORD style, exStyle;
    short x, y, cx, cy;
    WORD id;
    std::u16string className, text;
};
struct Template {
    DWORD style, exStyle;
    short x, y, cx, cy;
    std::u16string className, title;
    std::vector<TemplateItem> items;
};

class Reader {
public:
    Reader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}
    // Little-endian and independent of alignment. m_at never passes m_size, so the subtraction
    // cannot wrap, and a failed read leaves m_at where it was.
    bool Word(WORD* value) {
        if (m_size - m_at < 2)
            return false;
        *value = static_cast<WORD>(m_data[m_at] | (m_data[m_at + 1] << 8));
        m_at += 2;
        return true;
    }
    bool Dword(DWORD* value) {
        WORD low, high;
        if (!Word(&low) || !Word(&high))
            return false;
        *value = low | (static_cast<DWORD>(high) << 16);
        return true;
    }
    bool Short(short* value) {
        WORD word;
        if (!Word(&word))
            return false;
        *value = static_cast<short>(word);
        return true;
    }
    bool Text(std::u16string* text) {
        text->clear();
        for (WORD c; Word(&c) && c != 0;)
            text->push_back(c);
        return m_at <= m_size && m_data[m_at - 2] == 0 && m_data[m_at - 1] == 0;
    }
    // A string or an ordinal (0xFFFF and a number); atoms (ordinal) give the number in *ordinal.
    bool TextOrOrdinal(std::u16string* text, WORD* ordinal) {
        *ordinal = 0;
        text->clear();
        // The first word decides the form: 0 is an empty string, 0xFFFF is followed by a number
        // such as 0x0080, and anything else is the first character of a zero-terminated string.
        WORD first;
        if (!Word(&first))
            return false;
        if (first == 0)
            return true;
        if (first == 0xFFFF)
            return Word(ordinal);
        text->push_back(first);
        std::u16string rest;
        if (!Text(&rest))
            return false;
        *text += rest;
        return true;
    }
    bool Skip(size_t bytes) {
        if (m_size - m_at < bytes)
            return false;
        m_at += bytes;
        return true;
    }
    // Rounds up from the template's start, not from the memory address: at offset 18 it skips 2
    // bytes, at 20 none. It fails when the padding would run past the end.
    bool Align4() { return Skip(((m_at + 3) & ~size_t{3}) - m_at); }

private:
    const BYTE* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Predefined control classes that a template names by number. Any other number yields null, which
// makes ParseTemplate reject the whole template.
const char16_t* AtomClass(WORD atom) {
    switch (atom) {
    case 0x0080:
        return u"Button";
    case 0x0081:
        return u"Edit";
    case 0x0082:
        return u"Static";
    case 0x0083:
        return u"ListBox";
    case 0x0084:
        return u"ScrollBar";
    case 0x0085:
        return u"ComboBox";
    default:
        return nullptr;
    }
}

// Reads the fields in the order they lie in the resource, as each one's position depends on those
// before it. A false result can leave *out partly filled, so the caller must discard it.
bool ParseTemplate(const BYTE* data, size_t size, Template* out) {
    Reader in(data, size);
    WORD count = 0, ordinal = 0;
    std::u16string menu;
    if (!in.Dword(&out->style) || !in.Dword(&out->exStyle) || !in.Word(&count) ||
        !in.Short(&out->x) || !in.Short(&out->y) || !in.Short(&out->cx) || !in.Short(&out->cy))
        return false;
    // The extended template starts with version 1 and 0xFFFF; only the classic one is read.
    if ((out->style & 0xFFFF) == 1 && (out->style >> 16) == 0xFFFF)
        return false;
    // The menu is read only to get past it. A dialog class given as a number leaves className
    // empty, which makes CreateDialogParamW use #32770.
    if (!in.TextOrOrdinal(&menu, &ordinal) || !in.TextOrOrdinal(&out->className, &ordinal) ||
        !in.Text(&out->title))
        return false;
    // The font's size and name are present only with DS_SETFONT. They are not kept, but without
    // reading them the items that follow would be read from the wrong offset.
    if (out->style & DS_SETFONT) {
        WORD points;
        std::u16string face;
        if (!in.Word(&points) || !in.Text(&face))
            return false;
    }
    for (WORD i = 0; i < count; ++i) {
        TemplateItem item;
        WORD extra = 0;
        // Each item starts on a 4-byte boundary, whatever the length of the strings before it.
        if (!in.Align4() || !in.Dword(&item.style) || !in.Dword(&item.exStyle) ||
            !in.Short(&item.x) || !in.Short(&item.y) || !in.Short(&item.cx) ||
            !in.Short(&item.cy) || !in.Word(&item.id) ||
            !in.TextOrOrdinal(&item.className, &ordinal))
            return false;
        if (ordinal) {
            const char16_t* name = AtomClass(ordinal);
            if (!name)
                return false;
            item.className = name;
        }
        WORD textOrdinal = 0;
        if (!in.TextOrOrdinal(&item.text, &textOrdinal) || !in.Word(&extra) || !in.Skip(extra))
            return false;
        out->items.push_back(std::move(item));
    }
    return true;
}

// Converts the edges rather than the size, so neighbours that share an edge still meet after
// rounding. With x 5 and cx 5, left is 30 / 4 = 7 and right is 60 / 4 = 15, a width of 8.
RECT DialogUnits(short x, short y, short cx, short cy) {
    RECT rect{x, y, x + cx, y + cy};
    rect.left = rect.left * kBaseUnitX / 4;
    rect.right = rect.right * kBaseUnitX / 4;
    rect.top = rect.top * kBaseUnitY / 8;
    rect.bottom = rect.bottom * kBaseUnitY / 8;
    return rect;
}

std::u16string Widen(LPCSTR text) {
    return KorvanToWide(CP_ACP, text, text ? std::strlen(text) : 0);
}

// The default handling of a message (what a control, or a dialog whose procedure declined, does).
LRESULT DefaultHandling(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Windows& windows = State();
    std::lock_guard<std::mutex> hold(windows.lock);
    // Looked up again, because a dialog procedure that declined the message may have destroyed the
    // window first.
    Window* window = Find(windows, handle);
    if (!window)
        return 0;
    switch (message) {
    case WM_SETTEXT:
        window->text =
            lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        const size_t max = static_cast<size_t>(wParam);
        if (!buffer || max == 0)
            return 0;
        // One unit of max is for the terminator: the text Hello with max 4 gives Hel and the
        // answer 3.
        const size_t copied = window->text.size() < max - 1 ? window->text.size() : max - 1;
        window->text.copy(buffer, copied);
        buffer[copied] = 0;
        return static_cast<LRESULT>(copied);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(window->text.size());
    case EM_FMTLINES:
        return TRUE;
    default:
        return 0;
    }
}

// Delivers one message in three steps: log it and pick the procedure under the lock, call the
// procedure without the lock, then fall back to DefaultHandling if there is none or it returned 0.
// Controls have no procedure and go straight to the default.
LRESULT Send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Windows& windows = State();
    DLGPROC procedure = nullptr;
    {
        std::lock_guard<std::mutex> hold(windows.lock);
        Window* window = Find(windows, handle);
        if (!window) {
            Invalid();
            return 0;
        }
        window->messages.push_back(KorvanWindowMessage{message, wParam, lParam});
        if (window->isDialog)
            procedure = window->procedure;
    }
    if (procedure && procedure(handle, message, wParam, lParam)) {
        // A dialog procedure's return value says only whether it handled the message. The result
        // proper is messageResult, which it sets through SetWindowLongPtrW with DWLP_MSGRESULT;
        // WM_INITDIALOG is the exception and answers TRUE directly.
        if (message == WM_INITDIALOG)
            return TRUE;
        std::lock_guard<std::mutex> hold(windows.lock);
        Window* window = Find(windows, handle);
        return window ? window->messageResult : 0;
    }
    return DefaultHandling(handle, message, wParam, lParam);
}

// Copies text into buffer of max units with GetWindowText's rules.
template <typename Char> int CopyText(const std::basic_string<Char>& text, Char* buffer, int max) {
    if (!buffer || max <= 0)
        return 0;
    const size_t copied =
        text.size() < static_cast<size_t>(max - 1) ? text.size() : static_cast<size_t>(max - 1);
    text.copy(buffer, copied);
    buffer[copied] = 0;
    return static_cast<int>(copied);
}

// A value read from a window under the lock; fallback (and ERROR_INVALID_WINDOW_HANDLE) for an
// unknown handle.
template <typename Value, typename Get> Value Inspect(HWND handle, Value fallback, Get get) {
    Windows& windows = State();
    std::lock_guard<std::mutex> hold(windows.lock);
    const Window* window = Find(windows, handle);
    if (!window) {
        Invalid();
        return fallback;
    }
    // get runs under the lock, so it must not call a function here that locks again. Its result is
    // returned by value, so the caller holds nothing that points into the window.
    return get(*window);
}

// found tells an unknown window from one with empty text. The stored text is read directly: no
// WM_GETTEXT is sent, so a dialog procedure is not asked and nothing is logged.
std::u16string TextOf(HWND handle, bool* found) {
    *found = IsWindow(handle) != FALSE;
    return Inspect(handle, std::u16string(), [](const Window& w) { return w.text; });
}

// The storage behind a Get/SetWindowLongPtr index, NULL for an index the window lacks.
LONG_PTR* Field(Window& window, int index, LONG_PTR* scratch) {
    switch (index) {
    case GWLP_USERDATA:
        return &window.userData;
    // Style, extended style, id and procedure are not stored as LONG_PTR, so scratch gets a
    // converted copy. Writing through that pointer changes only scratch, which is why
    // SetWindowLongPtrW also calls StoreField.
    case GWL_STYLE:
        return &(*scratch = window.style);
    case GWL_EXSTYLE:
        return &(*scratch = window.exStyle);
    case GWLP_ID:
        return &(*scratch = window.id);
    case DWLP_MSGRESULT:
        return window.isDialog ? &window.messageResult : nullptr;
    case DWLP_DLGPROC:
        return window.isDialog ? &(*scratch = reinterpret_cast<LONG_PTR>(window.procedure))
                               : nullptr;
    case DWLP_USER:
        return window.isDialog ? &window.dialogUser : nullptr;
    default:
        return nullptr;
    }
}

// Writes back a field that Field copied into scratch.
void StoreField(Window& window, int index, LONG_PTR value) {
    switch (index) {
    case GWL_STYLE:
        window.style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        window.exStyle = static_cast<DWORD>(value);
        break;
    case GWLP_ID:
        window.id = static_cast<int>(value);
        break;
    case DWLP_DLGPROC:
        window.procedure = reinterpret_cast<DLGPROC>(value);
        break;
    default:
        break;
    }
}

// Runs change under the lock and passes its result on; an unknown handle gives FALSE and
// ERROR_INVALID_WINDOW_HANDLE. It serves plain reads as well. change must not call Send or another
// locking function, which would lock the same mutex twice.
template <typename Edit> BOOL Change(HWND handle, Edit change) {
    Windows& windows = State();
    std::lock_guard<std::mutex> hold(windows.lock);
    Window* window = Find(windows, handle);
    if (!window)
        return Invalid();
    return change(*window);
}

} // namespace

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE, LPVOID) {
    Windows& windows = State();
    std::lock_guard<std::mutex> hold(windows.lock);
    if (parent && !Find(windows, parent)) {
        Invalid();
        return nullptr;
    }
    const RECT rect{x, y, x + width, y + height};
    // For a child window the menu argument carries the control id; otherwise it is ignored and the
    // id is 0.
    const int id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<INT_PTR>(menu)) : 0;
    return Create(windows, className ? className : u"", title ? title : u"", style, exStyle, rect,
                  parent, id)
        ->handle;
}

// Parses the template before taking the lock, then creates the dialog and its controls under one
// hold, so no other thread sees a half-built dialog. WM_INITDIALOG is sent after the release, as
// the procedure may call back to fill the controls.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC procedure,
                        LPARAM init) {
    HRSRC resource = FindResourceW(instance, templateName, RT_DIALOG);
    if (!resource)
        return nullptr;
    Template parsed;
    if (!ParseTemplate(static_cast<const BYTE*>(LockResource(LoadResource(instance, resource))),
                       SizeofResource(instance, resource), &parsed)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    HWND dialog = nullptr;
    HWND firstControl = nullptr;
    {
        Windows& windows = State();
        std::lock_guard<std::mutex> hold(windows.lock);
        if (parent && !Find(windows, parent)) {
            Invalid();
            return nullptr;
        }
        Window* created = Create(windows, parsed.className.empty() ? u"#32770" : parsed.className,
                                 parsed.title, parsed.style, parsed.exStyle,
                                 DialogUnits(parsed.x, parsed.y, parsed.cx, parsed.cy), parent, 0);
        created->isDialog = true;
        created->procedure = procedure;
        dialog = created->handle;
        for (const TemplateItem& item : parsed.items) {
            Window* control =
                Create(windows, item.className, item.text, item.style, item.exStyle,
                       DialogUnits(item.x, item.y, item.cx, item.cy), dialog, item.id);
            // Becomes the wParam of WM_INITDIALOG and stays null for a template without items.
            if (!firstControl)
                firstControl = control->handle;
        }
    }
    Send(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstControl), init);
    // The procedure may have destroyed the dialog during WM_INITDIALOG, and then the caller gets
    // null.
    return IsWindow(dialog) ? dialog : nullptr;
}

// Runs in three phases: collect the subtree under the lock, tell each window without it, then lock
// again to unlink and erase. This call removes nothing before the last phase, so a procedure can
// still read its controls during WM_DESTROY.
BOOL DestroyWindow(HWND handle) {
    Windows& windows = State();
    // The window first, then its children, each told with WM_DESTROY before it goes.
    std::vector<std::pair<HWND, DLGPROC>> doomed;
    {
        std::lock_guard<std::mutex> hold(windows.lock);
        Window* window = Find(windows, handle);
        if (!window)
            return Invalid();
        // doomed is both the result and the work list: handling entry i appends its children, so a
        // dialog with child A and A's child B gives dialog, A, B. An index is used because
        // emplace_back may move the elements, and the i == 0 case lets the first pass run while
        // the list is still empty.
        for (size_t i = 0; i == 0 || i < doomed.size(); ++i) {
            Window* current = i == 0 ? window : Find(windows, doomed[i].first);
            if (i == 0)
                doomed.emplace_back(handle, window->isDialog ? window->procedure : nullptr);
            for (HWND child : current->children) {
                Window* c = Find(windows, child);
                doomed.emplace_back(child, c && c->isDialog ? c->procedure : nullptr);
            }
        }
    }
    for (const auto& entry : doomed) {
        {
            std::lock_guard<std::mutex> hold(windows.lock);
            if (Window* window = Find(windows, entry.first))
                window->messages.push_back(KorvanWindowMessage{WM_DESTROY, 0, 0});
        }
        if (entry.second)
            entry.second(entry.first, WM_DESTROY, 0, 0);
    }
    std::lock_guard<std::mutex> hold(windows.lock);
    Window* window = Find(windows, handle);
    if (window) {
        // Only the top window has to leave a surviving parent's list; the lists of its descendants
        // go away with their owners.
        if (Window* parent = Find(windows, window->parent)) {
            auto& siblings = parent->children;
            for (auto it = siblings.begin(); it != siblings.end(); ++it) {
                if (*it == handle) {
                    siblings.erase(it);
                    break;
                }
            }
        }
    }
    for (const auto& entry : doomed) {
        // Erasing a handle that a procedure has already destroyed does nothing, here or in the
        // loop below.
        windows.byHandle.erase(entry.first);
        for (auto it = windows.order.begin(); it != windows.order.end(); ++it) {
            if (*it == entry.first) {
                windows.order.erase(it);
                break;
            }
        }
    }
    return TRUE;
}

BOOL IsWindow(HWND handle) {
    Windows& windows = State();
    std::lock_guard<std::mutex> hold(windows.lock);
    return Find(windows, handle) ? TRUE : FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
    Windows& windows = State();
    std::lock_guard<std::mutex> hold(windows.lock);
    Window* window = Find(windows, dialog);
    if (!window) {
        Invalid();
        return nullptr;
    }
    // Only direct children are searched; if ids repeat, the one created first is found.
    for (HWND child : window->children) {
        Window* control = Find(windows, child);
        if (control && control->id == id)
            return child;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND handle) {
    return Inspect(handle, 0, [](const Window& w) { return w.id; });
}

HWND GetParent(HWND handle) {
    return Inspect(handle, HWND(nullptr), [](const Window& w) { return w.parent; });
}

HWND GetWindow(HWND handle, UINT relation) {
    Windows& windows = State();
    std::lock_guard<std::mutex> hold(windows.lock);
    Window* window = Find(windows, handle);
    if (!window) {
        Invalid();
        return nullptr;
    }
    if (relation == GW_CHILD)
        return window->children.empty() ? nullptr : window->children.front();
    if (relation == GW_HWNDNEXT) {
        // Siblings are known only through the parent's list, so a top-level window gives null
        // without setting an error.
        Window* parent = Find(windows, window->parent);
        if (!parent)
            return nullptr;
        const auto& siblings = parent->children;
        for (size_t i = 0; i + 1 < siblings.size(); ++i)
            if (siblings[i] == handle)
                return siblings[i + 1];
    }
    return nullptr;
}

// Goes through Send, so a dialog's procedure may take WM_SETTEXT and leave the stored text
// unchanged; the answer is TRUE even then.
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    if (!IsWindow(window))
        return Invalid();
    Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    return TRUE;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    const std::u16string wide = Widen(text);
    // A null text stays null and clears a control's text. wide has to live only until the call
    // returns, because Send delivers at once.
    return SetWindowTextW(window, text ? wide.c_str() : nullptr);
}

int GetWindowTextW(HWND window, LPWSTR buffer, int max) {
    bool found = false;
    const std::u16string text = TextOf(window, &found);
    if (!found)
        return Invalid(), 0;
    return CopyText(text, buffer, max);
}

int GetWindowTextA(HWND window, LPSTR buffer, int max) {
    bool found = false;
    const std::u16string text = TextOf(window, &found);
    if (!found)
        return Invalid(), 0;
    // Converted before the cut, so max counts bytes of the narrow text, not UTF-16 units.
    const std::string narrow = KorvanToNarrow(CP_ACP, text);
    return CopyText(narrow, buffer, max);
}

int GetWindowTextLengthW(HWND window) {
    bool found = false;
    const std::u16string text = TextOf(window, &found);
    return found ? static_cast<int>(text.size()) : (Invalid(), 0);
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextW(control, text) : FALSE;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextA(control, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int max) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        if (buffer && max > 0)
            buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(control, buffer, max));
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Send(window, message, wParam, lParam);
}

// Only the two messages that carry text are converted. The rest pass through unchanged, so the
// default answer to WM_GETTEXTLENGTH counts UTF-16 units here too.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT) {
        const std::u16string wide = Widen(reinterpret_cast<LPCSTR>(lParam));
        return Send(window, message, wParam, lParam ? reinterpret_cast<LPARAM>(wide.c_str()) : 0);
    }
    if (message == WM_GETTEXT) {
        auto* buffer = reinterpret_cast<LPSTR>(lParam);
        bool found = false;
        const std::u16string current = TextOf(window, &found);
        if (!found)
            return Invalid(), 0;
        // The wide copy needs no more room than the text has, whatever the caller announced.
        const size_t capacity = std::min<size_t>(wParam, current.size() + 1);
        // For the text Hello and a wParam of 256, capacity is 6. With wParam 0 it is 0 and the
        // message goes out with a null buffer.
        std::u16string wide(capacity, u'\0');
        const LRESULT n =
            Send(window, message, capacity, capacity ? reinterpret_cast<LPARAM>(&wide[0]) : 0);
        wide.resize(static_cast<size_t>(n));
        // CopyText takes an int, so a larger count is capped instead of turning negative.
        const int max = wParam > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(wParam);
        return CopyText(KorvanToNarrow(CP_ACP, wide), buffer, max);
    }
    return Send(window, message, wParam, lParam);
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? Send(control, message, wParam, lParam) : 0;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // No message loop runs here: a posted message is delivered at once.
    if (!IsWindow(window))
        return Invalid();
    Send(window, message, wParam, lParam);
    return TRUE;
}

BOOL ShowWindow(HWND handle, int command) {
    BOOL wasVisible = FALSE;
    // Change's own result is dropped because the answer is the former state; an unknown handle
    // thus gives FALSE, with the last error set.
    Change(handle, [&](Window& window) {
        wasVisible = (window.style & WS_VISIBLE) ? TRUE : FALSE;
        if (command == SW_HIDE)
            window.style &= ~WS_VISIBLE;
        else
            window.style |= WS_VISIBLE;
        return TRUE;
    });
    return wasVisible;
}

BOOL IsWindowVisible(HWND handle) {
    return Change(handle,
                  [](Window& window) { return (window.style & WS_VISIBLE) ? TRUE : FALSE; });
}

BOOL EnableWindow(HWND handle, BOOL enable) {
    BOOL wasDisabled = FALSE;
    Change(handle, [&](Window& window) {
        // The answer is the former state inverted: disabling an enabled window gives FALSE, and
        // disabling it again gives TRUE.
        wasDisabled = window.enabled ? FALSE : TRUE;
        window.enabled = enable != FALSE;
        return TRUE;
    });
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND handle) {
    return Change(handle, [](Window& window) { return window.enabled ? TRUE : FALSE; });
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL) {
    return Change(handle, [&](Window& window) {
        window.rect = RECT{x, y, x + width, y + height};
        return TRUE;
    });
}

BOOL SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags) {
    return Change(handle, [&](Window& window) {
        // A move keeps the size. The resize comes second and measures from the new corner: {10,
        // 10, 110, 60} moved to 0, 0 with size 40 by 20 becomes {0, 0, 40, 20}.
        if (!(flags & SWP_NOMOVE)) {
            const LONG w = window.rect.right - window.rect.left;
            const LONG h = window.rect.bottom - window.rect.top;
            window.rect = RECT{x, y, x + w, y + h};
        }
        if (!(flags & SWP_NOSIZE)) {
            window.rect.right = window.rect.left + width;
            window.rect.bottom = window.rect.top + height;
        }
        if (flags & SWP_SHOWWINDOW)
            window.style |= WS_VISIBLE;
        // Tested last, so SWP_HIDEWINDOW wins when both flags are set.
        if (flags & SWP_HIDEWINDOW)
            window.style &= ~WS_VISIBLE;
        return TRUE;
    });
}

BOOL GetWindowRect(HWND handle, LPRECT rect) {
    if (!rect)
        return FALSE;
    Windows& windows = State();
    std::lock_guard<std::mutex> hold(windows.lock);
    Window* window = Find(windows, handle);
    if (!window)
        return Invalid();
    // Screen coordinates: the window's rectangle moved by every ancestor's position.
    RECT result = window->rect;
    // The walk ends because a parent exists before its child and is not changed afterwards. A
    // child at {5, 5, 25, 15} in a top-level parent placed at 100, 200 gives {105, 205, 125, 215}.
    for (Window* parent = Find(windows, window->parent); parent;
         parent = Find(windows, parent->parent)) {
        result.left += parent->rect.left;
        result.right += parent->rect.left;
        result.top += parent->rect.top;
        result.bottom += parent->rect.top;
    }
    *rect = result;
    return TRUE;
}

BOOL GetClientRect(HWND handle, LPRECT rect) {
    if (!rect)
        return FALSE;
    // No frame is modelled, so the client area has the full size of the window with its corner at
    // 0, 0.
    return Change(handle, [&](Window& window) {
        *rect =
            RECT{0, 0, window.rect.right - window.rect.left, window.rect.bottom - window.rect.top};
        return TRUE;
    });
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    if (!rect || !IsWindow(dialog))
        return rect ? Invalid() : FALSE;
    // The same conversion as DialogUnits, edge by edge: {4, 8, 40, 16} becomes {6, 13, 60, 26}.
    // The base units are fixed, whatever font the dialog's template named.
    rect->left = rect->left * kBaseUnitX / 4;
    rect->right = rect->right * kBaseUnitX / 4;
    rect->top = rect->top * kBaseUnitY / 8;
    rect->bottom = rect->bottom * kBaseUnitY / 8;
    return TRUE;
}

// Answers the previous value. A 0 may be a real old value or a failure, and this code sets the
// last error only for a failure.
LONG_PTR SetWindowLongPtrW(HWND handle, int index, LONG_PTR value) {
    LONG_PTR previous = 0;
    Change(handle, [&](Window& window) {
        LONG_PTR scratch = 0;
        LONG_PTR* field = Field(window, index, &scratch);
        if (!field) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        previous = *field;
        *field = value;
        StoreField(window, index, value);
        return TRUE;
    });
    return previous;
}

LONG_PTR GetWindowLongPtrW(HWND handle, int index) {
    LONG_PTR value = 0;
    Change(handle, [&](Window& window) {
        LONG_PTR scratch = 0;
        const LONG_PTR* field = Field(window, index, &scratch);
        if (!field) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        value = *field;
        return TRUE;
    });
    return value;
}

// Hands out a copy, so the log can grow while the caller reads it. The log goes away with its
// window, so a destroyed handle gives an empty list.
std::vector<KorvanWindowMessage> KorvanWindowMessages(HWND handle) {
    return Inspect(handle, std::vector<KorvanWindowMessage>(),
                   [](const Window& w) { return w.messages; });
}

std::u16string KorvanWindowClass(HWND handle) {
    return Inspect(handle, std::u16string(), [](const Window& w) { return w.className; });
}

// A copy in creation order, controls included; a handle in it may be gone by the time it is used.
std::vector<HWND> KorvanAllWindows() {
    Windows& windows = State();
    std::lock_guard<std::mutex> hold(windows.lock);
    return windows.order;
}
