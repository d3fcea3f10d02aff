// A window's long values, extra bytes, properties, text and state queries.
#include "user/SharedWindowTable.h"
#include "user/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace lum::user;

namespace {

// What another process published of its top-level window, or nothing.
std::optional<ForeignWindow> Foreign(HWND hwnd)
{
    // The lookup fills a local record that is returned by value. When it fails the record is
    // dropped, so a caller cannot take default fields for facts.
    ForeignWindow facts;
    if (!LookUpForeignWindow(hwnd, &facts))
        return std::nullopt;
    return facts;
}

// Whether the window, ours or another program's, has the style bit itself
// (its parents' are not asked).
BOOL HasOwnStyle(HWND hwnd, DWORD bit)
{
    // One lock covers the lookup and the style read. The foreign lookup is the fallback for a
    // handle that names no window object here.
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    if (!window) {
        auto facts = Foreign(hwnd);
        return facts && (facts->style & bit) ? TRUE : FALSE;
    }
    return (window->style & bit) ? TRUE : FALSE;
}

// Callers must pass a maxCount of at least 1: with 0 the subtraction gives -1, which turns into a
// huge size_t and lifts the limit. The result counts bytes without the terminator.
int CopyDataOut(const std::string& text, LPSTR out, int maxCount)
{
    size_t n = std::min(text.size(), static_cast<size_t>(maxCount - 1));
    // A byte of the form 10xxxxxx continues a UTF-8 character, so if the first byte left out is
    // one, the cut moves back. With the bytes 61 C3 A9 and maxCount 3, n starts at 2, text[2] is
    // A9, n drops to 1 and one byte is copied. When the whole text fits, n equals its size and the
    // loop does not run.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n; // never cut a character in two
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

// The `size` extra bytes at `index`, or null with ERROR_INVALID_INDEX when they
// do not lie within the window's extra bytes.
BYTE* ExtraAt(Window& window, int index, size_t size) REQUIRES(TreeLock())
{
    // The negative test must come first, because the cast would turn a negative index into a huge
    // one. With 8 extra bytes, index 4 and size 4 end exactly at 8 and pass, while index 4 and
    // size 8 reach 12 and fail.
    if (index < 0 || static_cast<size_t>(index) + size > window.extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return nullptr;
    }
    return window.extra.data() + index;
}

// Serves both the 32-bit and the pointer-sized getters. `size` matters for extra bytes alone; the
// negative indexes yield the full value, which the 32-bit getter then narrows.
LONG_PTR ReadLong(HWND hwnd, int index, size_t size, bool* ok)
{
    *ok = false;
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    if (!window) {
        // Of another process's window only its styles and owner are known here.
        if (auto facts = Foreign(hwnd); facts && facts->hasRecord) {
            *ok = true;
            switch (index) {
            // Going through LONG sign-extends the style: 0x80000000 comes back as a negative
            // number, the same as for a window of this process.
            case GWL_STYLE: return static_cast<LONG>(facts->style);
            case GWL_EXSTYLE: return static_cast<LONG>(facts->exStyle);
            case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(facts->owner);
            default: *ok = false; SetLastError(ERROR_ACCESS_DENIED); return 0;
            }
        }
        // Also reached for a foreign window that was found but has no record.
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (index >= 0) {
        const BYTE* extra = ExtraAt(*window, index, size);
        if (!extra)
            return 0;
        *ok = true;
        // memcpy is used because a program may choose an index that is not aligned for the type.
        // The 32-bit value is read into a LONG first so that its sign carries over into LONG_PTR.
        if (size == sizeof(LONG)) {
            LONG value = 0;
            std::memcpy(&value, extra, size);
            return value;
        }
        LONG_PTR value = 0;
        std::memcpy(&value, extra, size);
        return value;
    }
    *ok = true;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(window->instance);
    // This slot and the next have two meanings: a child gives its parent and its id, any other
    // window its owner and its menu.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(window->isChild() ? window->parent : window->owner);
    case GWLP_ID: return static_cast<LONG_PTR>(window->isChild() ? window->id : reinterpret_cast<UINT_PTR>(window->menu));
    case GWL_STYLE: return static_cast<LONG>(window->style);
    case GWL_EXSTYLE: return static_cast<LONG>(window->exStyle);
    case GWLP_USERDATA: return window->userData;
    default: *ok = false; SetLastError(ERROR_INVALID_INDEX); return 0;
    }
}

// Styles take a separate path because they send messages around the change. Everything else is
// swapped under one hold of the tree lock, and the previous value is returned. Since 0 can be a
// genuine old value, the result alone does not tell failure from success.
LONG_PTR WriteLong(HWND hwnd, int index, LONG_PTR value, size_t size)
{
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        auto window = CheckWindow(hwnd);
        if (!window)
            return 0;
        STYLESTRUCT change;
        {
            // The lock is held just for the read. It must be free again before SendMessage, since
            // the window procedure runs program code.
            lum::RecursiveMutexLock guard(TreeLock());
            change.styleOld = index == GWL_STYLE ? window->style : window->exStyle;
        }
        change.styleNew = static_cast<DWORD>(value);
        // The message carries a pointer to `change`, so the window procedure can alter styleNew;
        // the code below stores whatever is there afterwards.
        SendMessage(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
        {
            lum::RecursiveMutexLock guard(TreeLock());
            // The procedure may have destroyed the window while handling the message, so it is
            // looked up again before anything is written. If it is gone, WM_STYLECHANGED is not
            // sent.
            if (!FindWindowObject(hwnd))
                return 0;
            if (index == GWL_STYLE) {
                // WS_CHILD cannot be turned on or off once the window is in the tree.
                DWORD keep = window->style & WS_CHILD;
                // For a window without WS_CHILD, a request for 0x50000000 (WS_CHILD and
                // WS_VISIBLE) is stored as 0x10000000; a child keeps its bit even if the request
                // omits it.
                window->style = (change.styleNew & ~WS_CHILD) | keep;
            } else {
                window->exStyle = change.styleNew;
            }
            // Other processes read the styles from the published copy, so it is refreshed under
            // the same lock as the change.
            PublishWindow(*window);
        }
        SendMessage(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
        return static_cast<LONG>(change.styleOld);
    }
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(hwnd);
    if (!window)
        return 0;
    if (index >= 0) {
        BYTE* extra = ExtraAt(*window, index, size);
        if (!extra)
            return 0;
        LONG_PTR old = 0;
        if (size == sizeof(LONG)) {
            LONG old32 = 0;
            // Just the low 32 bits are stored, so the 32-bit setter never touches the four bytes
            // that follow its slot.
            LONG v32 = static_cast<LONG>(value);
            std::memcpy(&old32, extra, size);
            std::memcpy(extra, &v32, size);
            old = old32;
        } else {
            std::memcpy(&old, extra, size);
            std::memcpy(extra, &value, size);
        }
        return old;
    }
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(window->proc);
        window->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(window->instance);
        window->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWLP_HWNDPARENT:
        if (window->isChild()) {
            // Changing the parent of a child this way is not supported; SetParent does it.
            old = reinterpret_cast<LONG_PTR>(window->parent);
        } else {
            old = reinterpret_cast<LONG_PTR>(window->owner);
            // An owner is stored as a top-level window: given a button inside a dialog, the dialog
            // becomes the owner.
            HWND root = GetAncestor(reinterpret_cast<HWND>(value), GA_ROOT);
            window->owner = root;
        }
        break;
    case GWLP_ID:
        if (window->isChild()) {
            old = static_cast<LONG_PTR>(window->id);
            window->id = static_cast<UINT_PTR>(value);
        } else {
            old = reinterpret_cast<LONG_PTR>(window->menu);
            window->menu = reinterpret_cast<HMENU>(value);
        }
        break;
    case GWLP_USERDATA:
        old = window->userData;
        window->userData = value;
        break;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
    return old;
}

} // namespace

// Narrows the result to 32 bits, so where pointers are wider, a procedure or handle loses its
// upper half here; GetWindowLongPtr returns it whole.
LONG GetWindowLong(HWND hwnd, int index)
{
    bool ok = false;
    return static_cast<LONG>(ReadLong(hwnd, index, sizeof(LONG), &ok));
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    bool ok = false;
    return ReadLong(hwnd, index, sizeof(LONG_PTR), &ok);
}

// The value is sign-extended to LONG_PTR on the way in, and the old value is cut to 32 bits on the
// way out.
LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    return static_cast<LONG>(WriteLong(hwnd, index, value, sizeof(LONG)));
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    return WriteLong(hwnd, index, value, sizeof(LONG_PTR));
}

// Reaches the extra bytes alone: a negative index is refused by ExtraAt, so styles and other
// built-in values cannot be read this way.
WORD GetWindowWord(HWND hwnd, int index)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(hwnd);
    const BYTE* extra = window ? ExtraAt(*window, index, sizeof(WORD)) : nullptr;
    if (!extra)
        return 0;
    WORD value = 0;
    std::memcpy(&value, extra, sizeof(WORD));
    return value;
}

// Returns the previous word. A failure also returns 0, so a caller has to look at the last error
// to tell them apart.
WORD SetWindowWord(HWND hwnd, int index, WORD value)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(hwnd);
    BYTE* extra = window ? ExtraAt(*window, index, sizeof(WORD)) : nullptr;
    if (!extra)
        return 0;
    WORD old = 0;
    std::memcpy(&old, extra, sizeof(WORD));
    std::memcpy(extra, &value, sizeof(WORD));
    return old;
}

// Setting a name that already exists replaces its data in place, so a key occurs once in the list.
// Both paths publish the window, because GetProp in other processes reads the published copy.
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data)
{
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(hwnd);
    if (!window)
        return FALSE;
    // SetProp, GetProp and RemoveProp must all build the key with NameKey, or a property stored by
    // one would not be found by another.
    std::string key = NameKey(name);
    for (auto& [k, v] : window->props)
        if (k == key) {
            v = data;
            PublishWindow(*window);
            return TRUE;
        }
    window->props.emplace_back(std::move(key), data);
    PublishWindow(*window);
    return TRUE;
}

// Null means the property is missing, or that it was stored with null data; the two cannot be told
// apart here.
HANDLE GetProp(HWND hwnd, LPCSTR name)
{
    if (!name)
        return nullptr;
    std::string key = NameKey(name);
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    if (!window) {
        // Another process's property is a plain number here.
        if (auto facts = Foreign(hwnd))
            for (auto& [k, v] : facts->props)
                if (k == key)
                    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(v));
        return nullptr;
    }
    for (auto& [k, v] : window->props)
        if (k == key)
            return v;
    return nullptr;
}

// Hands the stored data back to the caller and does not free it.
HANDLE RemoveProp(HWND hwnd, LPCSTR name)
{
    if (!name)
        return nullptr;
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(hwnd);
    if (!window)
        return nullptr;
    std::string key = NameKey(name);
    auto& props = window->props;
    for (auto it = props.begin(); it != props.end(); ++it)
        if (it->first == key) {
            // The data is copied out before erase, which invalidates the iterator; the loop is
            // left at once for the same reason.
            HANDLE data = it->second;
            props.erase(it);
            PublishWindow(*window);
            return data;
        }
    return nullptr;
}

int GetWindowText(HWND hwnd, LPSTR text, int maxCount)
{
    if (!text || maxCount <= 0)
        return 0;
    // The buffer is made an empty string first, so it is terminated even when the handle is
    // invalid or the window procedure ignores WM_GETTEXT.
    text[0] = '\0';
    if (!FindWindowObject(hwnd)) {
        // Another process's title is read from what it published, never by a message.
        if (auto facts = Foreign(hwnd))
            return CopyDataOut(facts->title, text, maxCount);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A window of this process answers by message, so its procedure can supply a text that differs
    // from the stored one. InternalGetWindowText skips that step.
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

// Counts bytes for another process's title, without the terminator, so a buffer needs one more
// than this.
int GetWindowTextLength(HWND hwnd)
{
    if (!FindWindowObject(hwnd)) {
        if (auto facts = Foreign(hwnd))
            return static_cast<int>(facts->title.size());
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// The stored text is not touched here; the change is left to whatever handles WM_SETTEXT, and its
// zero or non-zero answer becomes the result.
BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    if (!CheckWindow(hwnd))
        return FALSE;
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

// Reads the stored text under the lock without sending a message, so it does not depend on the
// window procedure or run its code.
int InternalGetWindowText(HWND hwnd, LPSTR text, int maxCount)
{
    if (!text || maxCount <= 0)
        return 0;
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    if (!window) {
        if (auto facts = Foreign(hwnd))
            return CopyDataOut(facts->title, text, maxCount);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        text[0] = '\0';
        return 0;
    }
    return CopyDataOut(window->text, text, maxCount);
}

// Existence is enough here, so the foreign lookup is made without asking for its facts.
BOOL IsWindow(HWND hwnd) { return FindWindowObject(hwnd) || LookUpForeignWindow(hwnd) ? TRUE : FALSE; }

// processId is optional and is left unwritten when the handle is invalid. The thread id is the
// result, with 0 for failure.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    if (!window) {
        if (auto facts = Foreign(hwnd)) {
            if (processId)
                *processId = facts->processId;
            return facts->threadId;
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId)
        *processId = CurrentProcessId();
    return window->threadId;
}

// For our own windows every ancestor up to the top level must be visible too. For another
// process's window just its own style bit is tested.
BOOL IsWindowVisible(HWND hwnd)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    if (!window) {
        auto facts = Foreign(hwnd);
        return facts && (facts->style & WS_VISIBLE) ? TRUE : FALSE;
    }
    HWND desktop = DesktopHandle();
    while (window) {
        if (!(window->style & WS_VISIBLE))
            return FALSE;
        // The walk ends at a window that is not a child or sits directly on the desktop; owners
        // are not asked. A visible button in a hidden dialog passes its own test, then the loop
        // moves to the dialog and returns FALSE there.
        if (!window->isChild() || window->parent == desktop)
            return TRUE;
        window = FindWindowObject(window->parent);
    }
    // Reached when a parent in the chain no longer has a window object.
    return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    if (!window) {
        auto facts = Foreign(hwnd);
        // The test is for a clear bit, so a window without a record has to be refused first;
        // otherwise an unfilled style could pass as enabled.
        return facts && facts->hasRecord && !(facts->style & WS_DISABLED) ? TRUE : FALSE;
    }
    return !(window->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) { return HasOwnStyle(hwnd, WS_MINIMIZE); }

BOOL IsZoomed(HWND hwnd) { return HasOwnStyle(hwnd, WS_MAXIMIZE); }

// Searches direct children, not deeper descendants, in list order; if two share an id, the first
// one wins.
HWND GetDlgItem(HWND dialog, int id)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(dialog);
    if (!window)
        return nullptr;
    for (HWND h : window->children) {
        auto child = FindWindowObject(h);
        if (child && static_cast<int>(child->id) == id)
            return h;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

// Returns 0 for a window that is not a child, because its id slot is not in use: GWLP_ID stands
// for the menu there.
int GetDlgCtrlID(HWND hwnd)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(hwnd);
    if (!window || !window->isChild())
        return 0;
    return static_cast<int>(window->id);
}

// The lock taken inside GetDlgItem is released before the message is sent. A missing item gives 0,
// which may equally be a real answer to the message.
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessage(item, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowText(item, text) : FALSE;
}

// A missing item still leaves an empty string in a usable buffer, so callers can read it without
// checking the result first.
UINT GetDlgItemText(HWND dialog, int id, LPSTR text, int maxCount)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        if (text && maxCount > 0)
            text[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowText(item, text, maxCount));
}

// The flag decides how the same bits are written: 0xFFFFFFFF becomes "-1" when signed and
// "4294967295" when not.
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    char buffer[32];
    if (isSigned)
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
    else
        std::snprintf(buffer, sizeof buffer, "%u", value);
    return SetDlgItemText(dialog, id, buffer);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    // Cleared up front so that each early return below reports failure. As 0 is also a valid
    // number, this flag is the way to tell them apart.
    if (translated)
        *translated = FALSE;
    char buffer[64];
    // A length of 0 can mean an empty text or a missing item, hence the second lookup. An empty
    // text goes on and fails below because no digits are read.
    if (!GetDlgItemText(dialog, id, buffer, sizeof buffer) && !GetDlgItem(dialog, id))
        return 0;
    const char* p = buffer;
    while (*p == ' ' || *p == '\t')
        ++p;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    long long value = isSigned ? std::strtoll(p, &end, 10) : static_cast<long long>(std::strtoull(p, &end, 10));
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // The whole text must be one number with optional blanks around it: "12 " passes, "12a" stops
    // at the "a", and blanks alone leave end equal to p. A signed value must also fit 32 bits, so
    // "2147483648" is refused.
    if (end == p || !end || *end != '\0' || errno == ERANGE || (!isSigned && *p == '-')
        || (isSigned && (value < INT32_MIN || value > INT32_MAX)) || (!isSigned && value > UINT32_MAX))
        return 0;
    if (translated)
        *translated = TRUE;
    // A negative result keeps its bit pattern: -5 is returned as 0xFFFFFFFB, and the caller casts
    // it back to int.
    return static_cast<UINT>(value);
}
