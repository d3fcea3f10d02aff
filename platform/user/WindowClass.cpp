// Window classes: registration, look-up and the class's long values.
#include "user/SharedWindowTable.h"
#include "user/Window.h"
#include "user/SystemClasses.h"

#include <algorithm>
#include <cstring>
#include <map>

using namespace lum::user;

namespace {

// Classes of this process, keyed by NameKey of their names. Windows hold their own reference to
// their class, so erasing an entry here does not destroy a class still referred to.
struct ClassTable {
    std::map<std::string, std::shared_ptr<WindowClass>> byName GUARDED_BY(TreeLock());
    ATOM nextAtom GUARDED_BY(TreeLock()) { 0xC000 };
};

ClassTable& Classes()
{
    static ClassTable table;
    return table;
}

// A key starting with "#" is taken as a decimal atom and matched against each class's atom,
// whatever the class is called; other keys are looked up directly and must already be folded.
std::shared_ptr<WindowClass> ClassByKey(const std::string& key) REQUIRES(TreeLock())
{
    auto& table = Classes();
    if (!key.empty() && key[0] == '#') {
        ATOM atom = static_cast<ATOM>(std::strtoul(key.c_str() + 1, nullptr, 10));
        for (auto& [name, cls] : table.byName)
            if (cls->atom == atom)
                return cls;
        return nullptr;
    }
    auto it = table.byName.find(key);
    return it == table.byName.end() ? nullptr : it->second;
}

ATOM Register(const WNDCLASSEX& wc, ATOM fixedAtom = 0)
{
    // The IS_INTRESOURCE test has to come before the first character is read, since an atom in the
    // pointer's place can't be dereferenced.
    if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !*wc.lpszClassName || wc.cbClsExtra < 0
        || wc.cbWndExtra < 0 || wc.cbClsExtra > 40000 || wc.cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    lum::RecursiveMutexLock guard(TreeLock());
    auto& table = Classes();
    std::string key = NameKey(wc.lpszClassName);
    // Keys are folded, so "MyClass" and "MYCLASS" count as the same class.
    if (table.byName.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    // The name keeps the caller's spelling for GetClassName; only the map key is folded.
    cls->name = wc.lpszClassName;
    // A fixed atom leaves the counter alone, and so does a refused registration, which has
    // returned by now.
    cls->atom = fixedAtom ? fixedAtom : table.nextAtom++;
    cls->style = wc.style;
    cls->proc = wc.lpfnWndProc;
    cls->clsExtraBytes = wc.cbClsExtra;
    cls->wndExtraBytes = wc.cbWndExtra;
    cls->instance = wc.hInstance;
    cls->icon = wc.hIcon;
    cls->iconSmall = wc.hIconSm;
    cls->cursor = wc.hCursor;
    cls->background = wc.hbrBackground;
    if (wc.lpszMenuName) {
        // An integer id is kept as a value, while a name is copied, so the caller's string need
        // not outlive the call.
        if (IS_INTRESOURCE(wc.lpszMenuName))
            cls->menuId = reinterpret_cast<ULONG_PTR>(wc.lpszMenuName);
        else
            cls->menuName = wc.lpszMenuName;
    }
    // The size of this zeroed block is the bound that ClassValue checks offsets against.
    cls->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
    table.byName[key] = cls;
    return cls->atom;
}

// The menu and class name pointers lead into the class object's own strings, so they hold only as
// long as that object does. cbSize is left as the caller had it.
void FillClassInfo(const WindowClass& cls, WNDCLASSEX* wc) REQUIRES(TreeLock())
{
    wc->style = cls.style;
    wc->lpfnWndProc = cls.proc;
    wc->cbClsExtra = cls.clsExtraBytes;
    wc->cbWndExtra = cls.wndExtraBytes;
    wc->hInstance = cls.instance;
    wc->hIcon = cls.icon;
    wc->hIconSm = cls.iconSmall;
    wc->hCursor = cls.cursor;
    wc->hbrBackground = cls.background;
    wc->lpszMenuName = cls.menuId ? reinterpret_cast<LPCSTR>(cls.menuId)
                                  : (cls.menuName.empty() ? nullptr : cls.menuName.c_str());
    wc->lpszClassName = cls.name.c_str();
}

// CheckWindow sets the last error for a bad handle, which is why the class long functions just
// return 0 when this gives null.
std::shared_ptr<WindowClass> ClassOfWindow(HWND hwnd)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(hwnd);
    return window ? window->cls : nullptr;
}

ULONG_PTR ClassValue(const WindowClass& cls, int index, size_t size, bool* ok) REQUIRES(TreeLock())
{
    *ok = true;
    // Indexes from 0 up are byte offsets into the extra bytes. With 8 of them, a 4-byte read at 4
    // fits (4 + 4 = 8), but one at 5 is refused.
    if (index >= 0) {
        if (static_cast<size_t>(index) + size > cls.extra.size()) {
            *ok = false;
            return 0;
        }
        // Starts at zero because a 4-byte read fills only part of a 64-bit value.
        ULONG_PTR value = 0;
        std::memcpy(&value, cls.extra.data() + index, size);
        return value;
    }
    // Negative indexes name fields and ignore the size; a caller wanting a DWORD cuts the result
    // itself.
    switch (index) {
    case GCLP_MENUNAME: return cls.menuId ? cls.menuId : reinterpret_cast<ULONG_PTR>(cls.menuName.c_str());
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(cls.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(cls.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(cls.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(cls.iconSmall);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(cls.instance);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(cls.wndExtraBytes);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(cls.clsExtraBytes);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(cls.proc);
    case GCL_STYLE: return cls.style;
    case GCW_ATOM: return cls.atom;
    default: *ok = false; return 0;
    }
}

// Reads the old value first, which also does the bounds check for the extra bytes. Fewer fields
// can be set than read: the menu name, module, extra byte counts and atom end in the default case
// and fail.
ULONG_PTR SetClassValue(WindowClass& cls, int index, ULONG_PTR value, size_t size, bool* ok) REQUIRES(TreeLock())
{
    bool readable = false;
    ULONG_PTR old = ClassValue(cls, index, size, &readable);
    *ok = true;
    if (index >= 0) {
        if (!readable) {
            *ok = false;
            return 0;
        }
        std::memcpy(cls.extra.data() + index, &value, size);
        return old;
    }
    switch (index) {
    case GCLP_HBRBACKGROUND: cls.background = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HCURSOR: cls.cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: cls.icon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: cls.iconSmall = reinterpret_cast<HICON>(value); break;
    // Windows that already exist keep their procedure, because CallWindowProcedure uses the copy
    // in the window.
    case GCLP_WNDPROC: cls.proc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: cls.style = static_cast<UINT>(value); break;
    default: *ok = false; return 0;
    }
    return old;
}

} // namespace

namespace lum::user {

ATOM RegisterSystemClass(const WNDCLASSEX& wc, ATOM atom) { return Register(wc, atom); }

std::shared_ptr<WindowClass> FindClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    lum::RecursiveMutexLock guard(TreeLock());
    std::string key = NameKey(name);
    auto cls = ClassByKey(key);
    // On a miss, the overload taking a key gets a chance to register a system class of that name,
    // and a success is followed by a second look-up.
    if (!cls && RegisterSystemClass(key))
        cls = ClassByKey(key);
    return cls;
}

} // namespace lum::user

ATOM RegisterClass(const WNDCLASS* wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Goes straight to Register, because WNDCLASS has no cbSize for RegisterClassEx to check.
    WNDCLASSEX ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return Register(ex);
}

ATOM RegisterClassEx(const WNDCLASSEX* wc)
{
    // The size is checked before any other field is used, as it shows which structure layout the
    // caller was built with.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register(*wc);
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE)
{
    // Held from the look-up to the erase, so that the class table can't change in between. The
    // instance is ignored: classes are known by name or atom alone.
    lum::RecursiveMutexLock guard(TreeLock());
    auto cls = FindClass(className);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Windows still being destroyed count as users of the class; AllWindows leaves out those
    // already Destroyed.
    for (auto& window : AllWindows())
        if (window->cls == cls) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    // The key is rebuilt from the class's name because className may be an atom: 0xC000 would give
    // "#49152", which is not the key Register stored.
    Classes().byName.erase(NameKey(cls->name.c_str()));
    return TRUE;
}

BOOL GetClassInfoEx(HINSTANCE, LPCSTR className, LPWNDCLASSEX wc)
{
    // FillClassInfo needs the lock, and holding it from the look-up on keeps SetClassLong from
    // changing fields halfway through the copy.
    lum::RecursiveMutexLock guard(TreeLock());
    auto cls = FindClass(className);
    if (!cls || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    FillClassInfo(*cls, wc);
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, LPWNDCLASS wc)
{
    WNDCLASSEX ex;
    if (!wc || !GetClassInfoEx(instance, className, &ex))
        return FALSE;
    wc->style = ex.style;
    wc->lpfnWndProc = ex.lpfnWndProc;
    wc->cbClsExtra = ex.cbClsExtra;
    wc->cbWndExtra = ex.cbWndExtra;
    wc->hInstance = ex.hInstance;
    wc->hIcon = ex.hIcon;
    wc->hCursor = ex.hCursor;
    wc->hbrBackground = ex.hbrBackground;
    wc->lpszMenuName = ex.lpszMenuName;
    wc->lpszClassName = ex.lpszClassName;
    return TRUE;
}

int GetClassName(HWND hwnd, LPSTR name, int maxCount)
{
    if (!name || maxCount <= 0)
        return 0;
    std::string className;
    ForeignWindow facts;
    if (auto cls = ClassOfWindow(hwnd))
        className = cls->name;
    else if (LookUpForeignWindow(hwnd, &facts) && facts.hasRecord)
        className = facts.className; // another process's top-level window, as it published it
    else
        return 0;
    // One place is kept for the terminator: "Button" with maxCount 4 is cut to "But", and 3 is
    // returned.
    size_t n = std::min(className.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(name, className.data(), n);
    name[n] = '\0';
    return static_cast<int>(n);
}

DWORD GetClassLong(HWND hwnd, int index)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto cls = ClassOfWindow(hwnd);
    if (!cls)
        return 0;
    bool ok = false;
    // The size matters only for extra bytes. Handles and pointers are cut to 32 bits on return;
    // GetClassLongPtr gives them whole.
    ULONG_PTR value = ClassValue(*cls, index, sizeof(DWORD), &ok);
    if (!ok)
        SetLastError(ERROR_INVALID_INDEX);
    return static_cast<DWORD>(value);
}

ULONG_PTR GetClassLongPtr(HWND hwnd, int index)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto cls = ClassOfWindow(hwnd);
    if (!cls)
        return 0;
    bool ok = false;
    ULONG_PTR value = ClassValue(*cls, index, sizeof(ULONG_PTR), &ok);
    if (!ok)
        SetLastError(ERROR_INVALID_INDEX);
    return value;
}

DWORD SetClassLong(HWND hwnd, int index, LONG value)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto cls = ClassOfWindow(hwnd);
    if (!cls)
        return 0;
    bool ok = false;
    // The cast to DWORD prevents sign extension: -1 is passed on as 0xFFFFFFFF, not as a 64-bit
    // value with all bits set.
    ULONG_PTR old = SetClassValue(*cls, index, static_cast<DWORD>(value), sizeof(DWORD), &ok);
    if (!ok)
        SetLastError(ERROR_INVALID_INDEX);
    return static_cast<DWORD>(old);
}

ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto cls = ClassOfWindow(hwnd);
    if (!cls)
        return 0;
    bool ok = false;
    // Writes a full pointer's width, so on a 64-bit build an offset into the extra bytes needs 8
    // bytes from there on, where SetClassLong needs 4.
    ULONG_PTR old = SetClassValue(*cls, index, static_cast<ULONG_PTR>(value), sizeof(ULONG_PTR), &ok);
    if (!ok)
        SetLastError(ERROR_INVALID_INDEX);
    return old;
}
