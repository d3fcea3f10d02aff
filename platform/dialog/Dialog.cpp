// Dialogs from templates: creation with dialog units converted through the
// dialog's font, the dialog class "#32770" and its default procedure, and the
// modal loop.
#include "dialog/Dialog.h"

#include "dialog/DialogTemplate.h"
#include "res/ResourceFile.h"
#include "checked_mutex.h"
#include "gdi.h"
#include "kernel_system.h"
#include "user/Window.h"
#include "user_resource.h"

#include <map>

namespace lum::dialog {
namespace {

// Turns a dialog template, passed in memory or found as a resource, into a live window with its
// controls, and runs the modal loop for the callers that need one. Both routes parse into
// DialogTemplateData and meet in CreateFromTemplate, which converts dialog units to pixels,
// creates the controls and sends WM_INITDIALOG. State that outlives creation sits in a DialogInfo
// per window handle, in a map guarded by this lock. DefDlgProc asks the dialog procedure first,
// supplies the default behaviour and drops that state at WM_NCDESTROY. EndDialog only marks the
// dialog ended and hides it; RunModal notices the mark, destroys the window and returns the
// result.
lum::Mutex& InfoLock()
{
    static lum::Mutex lock;
    return lock;
}

// The caller must hold InfoLock() for as long as it uses the returned reference, because another
// thread may insert or erase entries.
std::map<HWND, std::shared_ptr<DialogInfo>>& Infos() REQUIRES(InfoLock())
{
    static std::map<HWND, std::shared_ptr<DialogInfo>> infos;
    return infos;
}

// Window handles can be reused, so an entry left behind would hand its old font, focus and ended
// flag to a later window with the same handle.
void ForgetInfo(HWND dialog)
{
    lum::MutexLock guard(InfoLock());
    Infos().erase(dialog);
}

// Returns null when the template names no font or creation fails; `owned` then stays false and
// nobody has to delete anything. FontBaseUnits accepts that null and measures the system font
// instead.
HFONT MakeFont(const DialogTemplateData& t, bool* owned)
{
    *owned = false;
    if (!t.hasFont)
        return nullptr;
    LOGFONT lf {};
    if (t.pointSize == 0x7FFF) {
        // The system's message font stands for "the user's font".
        NONCLIENTMETRICS metrics;
        SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        lf = metrics.lfMessageFont;
    } else {
        // Points become pixels at 96 dpi, and the minus sign asks for character height rather than
        // cell height. 8 points give 8 * 96 / 72 = 10.67, rounded to 11, so lfHeight is -11.
        lf.lfHeight = -MulDiv(t.pointSize, 96, 72);
        lf.lfWeight = t.weight;
        lf.lfItalic = t.italic;
        lf.lfCharSet = t.charSet;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", t.face.c_str());
    }
    HFONT font = CreateFontIndirect(&lf);
    *owned = font != nullptr;
    return font;
}

// An ordinal without a known class name becomes "#" plus its number, the string form in which
// window classes are addressed by atom. The fallback applies only to an empty name.
std::string ClassNameOf(const NameOrOrdinal& name, const char* fallback)
{
    if (name.isOrdinal) {
        if (const char* known = OrdinalClassName(name.ordinal))
            return known;
        return "#" + std::to_string(name.ordinal);
    }
    return name.empty() ? fallback : name.name;
}

RECT WorkAreaNear(HWND owner)
{
    MONITORINFO info;
    HMONITOR monitor = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                             : MonitorFromPoint({ 0, 0 }, MONITOR_DEFAULTTOPRIMARY);
    if (!GetMonitorInfo(monitor, &info))
        SystemParametersInfo(SPI_GETWORKAREA, 0, &info.rcWork, 0);
    return info.rcWork;
}

// The window rectangle of a top-level dialog: the template's position is the
// client origin relative to the owner's client area unless DS_ABSALIGN; DS_CENTER
// and DS_CENTERMOUSE centre it; it is kept inside the work area.
RECT PlaceTopLevel(const DialogTemplateData& t, DWORD style, HWND owner, POINT clientOrigin, SIZE windowSize,
                   POINT frameOffset)
{
    // Centring and the final clamping both use this rectangle, so a dialog stays on the monitor
    // nearest its owner, or on the primary one without an owner.
    RECT work = WorkAreaNear(owner);
    // frameOffset is the left and top of the adjusted frame, usually negative, and moves the
    // position from the client origin to the window's corner. With a client origin of 100 and a
    // frame left of -3 the window starts at 97.
    POINT pos = { clientOrigin.x + frameOffset.x, clientOrigin.y + frameOffset.y };
    if (!(style & DS_ABSALIGN) && owner) {
        POINT origin { 0, 0 };
        ClientToScreen(owner, &origin);
        pos.x += origin.x;
        pos.y += origin.y;
    }
    if (style & DS_CENTERMOUSE) {
        POINT cursor {};
        GetCursorPos(&cursor);
        pos = { cursor.x - windowSize.cx / 2, cursor.y - windowSize.cy / 2 };
    } else if (style & DS_CENTER) {
        pos = { work.left + (work.right - work.left - windowSize.cx) / 2,
            work.top + (work.bottom - work.top - windowSize.cy) / 2 };
    }
    // Right and bottom are clamped before left and top, so a dialog larger than the work area
    // keeps its top left corner in view. With a work area from 0 to 800 and a width of 1000, x
    // first becomes -200 and then 0.
    if (pos.x + windowSize.cx > work.right)
        pos.x = work.right - windowSize.cx;
    if (pos.y + windowSize.cy > work.bottom)
        pos.y = work.bottom - windowSize.cy;
    if (pos.x < work.left)
        pos.x = work.left;
    if (pos.y < work.top)
        pos.y = work.top;
    return { pos.x, pos.y, pos.x + windowSize.cx, pos.y + windowSize.cy };
}

// Searches direct children in z-order and asks each through DlgCode, so a button counts by its
// answer to WM_GETDLGCODE and not by its class name.
HWND FindDefaultPushButton(HWND dialog)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (DlgCode(child) & DLGC_DEFPUSHBUTTON)
            return child;
    return nullptr;
}

HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplateData& t, HWND parent, DLGPROC proc, LPARAM initParam)
{
    EnsureDialogClass();
    DWORD style = t.style;
    DWORD exStyle = t.exStyle;
    if (style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTEXTHELP)
        exStyle |= WS_EX_CONTEXTHELP;
    // A DS_CONTROL dialog serves as a part of another dialog: it loses its caption, and
    // WS_EX_CONTROLPARENT lets the tab order descend into its controls.
    if (style & DS_CONTROL) {
        style &= ~(WS_CAPTION | WS_SYSMENU);
        exStyle |= WS_EX_CONTROLPARENT;
    }
    const bool child = (style & WS_CHILD) != 0;
    HWND owner = nullptr;
    // An owner has to be a top-level window, so a parent that is itself a control is replaced by
    // its root.
    if (!child && parent)
        owner = GetAncestor(parent, GA_ROOT);
    // This test comes before the font and menu are made, so the early return has nothing to
    // release.
    if (child && !parent) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }

    bool ownsFont = false;
    HFONT font = MakeFont(t, &ownsFont);
    // The base units must come from the dialog's own font, because the dialog and its controls are
    // all scaled by them.
    SIZE base = FontBaseUnits(font);

    HMENU menu = nullptr;
    if (!child && !t.menu.empty())
        menu = LoadMenu(instance, t.menu.isOrdinal ? MAKEINTRESOURCE(t.menu.ordinal) : t.menu.name.c_str());

    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height. With base units 6 by 13, a template of 200 by 100 gives 300 by 163 pixels, as MulDiv
    // rounds 162.5 up. The template's size is the client area, so the frame is added afterwards.
    RECT client = { 0, 0, MulDiv(t.cx, base.cx, 4), MulDiv(t.cy, base.cy, 8) };
    RECT frame = client;
    AdjustWindowRectEx(&frame, style, menu != nullptr, exStyle);
    SIZE size = { frame.right - frame.left, frame.bottom - frame.top };
    POINT clientOrigin = { MulDiv(t.x, base.cx, 4), MulDiv(t.y, base.cy, 8) };
    RECT placed;
    if (child)
        placed = { clientOrigin.x + frame.left, clientOrigin.y + frame.top, clientOrigin.x + frame.left + size.cx,
            clientOrigin.y + frame.top + size.cy };
    else
        placed = PlaceTopLevel(t, style, owner, clientOrigin, size, { frame.left, frame.top });

    const std::string className = ClassNameOf(t.className, "#32770");
    // WS_VISIBLE is held back so that the dialog appears only after its controls exist and
    // WM_INITDIALOG has run. The code near the end shows it if the template asked for that.
    HWND dialog = CreateWindowEx(exStyle, className.c_str(), t.title.c_str(), style & ~WS_VISIBLE, placed.left,
                                 placed.top, size.cx, size.cy, child ? parent : owner, menu, instance,
                                 reinterpret_cast<LPVOID>(initParam));
    if (!dialog) {
        // The font has not yet been handed to a DialogInfo, so the cleanup at WM_NCDESTROY does
        // not know it and it must be deleted here.
        if (ownsFont)
            DeleteObject(font);
        if (menu)
            DestroyMenu(menu);
        return nullptr;
    }
    auto info = Info(dialog);
    // From here on the DialogInfo owns the font. Later failures must go through DestroyWindow,
    // whose WM_NCDESTROY deletes it; deleting it here as well would free it twice.
    info->font = font;
    info->ownsFont = ownsFont;
    info->baseX = base.cx;
    info->baseY = base.cy;
    // The procedure is installed only after CreateWindowEx returns, so it does not see messages
    // such as WM_CREATE. DefDlgProc handles those with its defaults.
    SetWindowLongPtr(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (font)
        SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    HWND previous = nullptr;
    for (const DialogItem& item : t.items) {
        // Creating a control or setting its font runs window procedures that may destroy the
        // dialog, so its handle is tested again before it is used as a parent.
        if (!IsWindow(dialog))
            return nullptr;
        const std::string itemClass = ClassNameOf(item.className, "Static");
        const bool ordinalText = item.text.isOrdinal;
        LPCSTR text = ordinalText ? MAKEINTRESOURCE(item.text.ordinal) : item.text.name.c_str();
        // The control id travels in the menu parameter, as usual for child windows. The creation
        // data points into the parsed template, so a control may rely on it only while that
        // template lives.
        HWND control = CreateWindowEx(item.exStyle | WS_EX_NOPARENTNOTIFY, itemClass.c_str(), text,
                                      (item.style | WS_CHILD) & ~WS_POPUP, MulDiv(item.x, base.cx, 4),
                                      MulDiv(item.y, base.cy, 8), MulDiv(item.cx, base.cx, 4),
                                      MulDiv(item.cy, base.cy, 8), dialog,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                                      item.creationData.empty() ? nullptr
                                                                : const_cast<BYTE*>(item.creationData.data()));
        if (!control) {
            // With DS_NOFAILCREATE a control that can't be made is left out and the next one goes
            // behind the last that succeeded. Otherwise one failure takes down the whole dialog.
            if (t.style & DS_NOFAILCREATE)
                continue;
            DestroyWindow(dialog);
            return nullptr;
        }
        // Template order is tab order: each control goes behind the one before it.
        SetWindowPos(control, previous ? previous : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
        previous = control;
        if (font)
            SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (!IsWindow(dialog))
        return nullptr;
    // Without a default button defId stays 0; DM_GETDEFID then reports none and Enter falls back
    // to IDOK.
    if (HWND defButton = FindDefaultPushButton(dialog))
        info->defId = static_cast<WORD>(GetDlgCtrlID(defButton));

    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // The dialog procedure learns which control is about to get the focus. Nonzero accepts that
    // choice; zero says that the procedure has taken care of the focus itself.
    LRESULT setFocus = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    if (!IsWindow(dialog))
        return nullptr;
    if (setFocus && first) {
        info->savedFocus = first;
        DlgSetFocus(dialog, first);
    } else if (!info->savedFocus) {
        // The present focus is remembered if it lies inside the dialog, otherwise the first tab
        // stop is, so that a later WM_ACTIVATE has a control to return to.
        HWND focus = GetFocus();
        info->savedFocus = focus && IsChild(dialog, focus) ? focus : first;
    }
    // The procedure may have called EndDialog during WM_INITDIALOG; showing the window now would
    // bring back a finished dialog.
    if ((t.style & WS_VISIBLE) && !info->ended) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        UpdateWindow(dialog);
    }
    return dialog;
}

// The returned pointer refers into `parsed`, which the caller must keep alive while it uses the
// template. RunModal still reads the style in its loop.
const DialogTemplateData* ParseOrFail(const void* data, size_t size, std::optional<DialogTemplateData>& parsed)
{
    parsed = ParseDialogTemplate(data, size);
    if (!parsed) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return &*parsed;
}

const DialogTemplateData* FromResource(HINSTANCE instance, LPCSTR name, std::optional<DialogTemplateData>& parsed)
{
    HRSRC found = FindResource(instance, name, RT_DIALOG);
    if (!found)
        return nullptr;
    HGLOBAL data = LoadResource(instance, found);
    return ParseOrFail(LockResource(data), SizeofResource(instance, found), parsed);
}

INT_PTR RunModal(HINSTANCE instance, const DialogTemplateData& t, HWND parent, DLGPROC proc, LPARAM initParam)
{
    lum::ModalOwner modal(parent);
    const HWND owner = modal.Owner();
    HWND dialog = CreateFromTemplate(instance, t, owner, proc, initParam);
    if (!dialog)
        return -1;
    modal.ReleaseAtEndOf(dialog);
    // Holding the shared pointer keeps `ended` and `result` readable after the window is destroyed
    // and its map entry erased.
    auto info = Info(dialog);
    // A modal dialog is shown even if its template lacks WS_VISIBLE, since the user could not
    // answer a hidden one.
    if (!info->ended && !IsWindowVisible(dialog))
        ShowWindow(dialog, SW_SHOWNORMAL);
    bool quit = false;
    WPARAM quitCode = 0;
    MSG msg;
    while (!info->ended && IsWindow(dialog)) {
        // Peeking without removing tells whether GetMessage would block. The owner gets
        // WM_ENTERIDLE just before such a wait, unless the template has DS_NOIDLEMSG.
        if (!(t.style & DS_NOIDLEMSG) && owner && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
            SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            quit = true;
            quitCode = msg.wParam;
            break;
        }
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    INT_PTR result = info->ended ? info->result : 0;
    // Covers the exits that bypass EndDialog: WM_QUIT, or a dialog destroyed directly. It comes
    // before hiding so that the owner can take the activation.
    modal.Release();
    if (IsWindow(dialog)) {
        // Read before hiding, because hiding can change the active window.
        bool wasActive = GetActiveWindow() == dialog;
        if (IsWindowVisible(dialog))
            SetWindowPos(dialog, nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (wasActive && owner)
            SetActiveWindow(owner);
        DestroyWindow(dialog);
    }
    // GetMessage consumed the WM_QUIT, so it is posted again with its exit code for the loop
    // outside this one.
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
    return result;
}

// For these messages the procedure's return value is itself the answer, such as a brush for
// WM_CTLCOLORDLG. For others nonzero means just "handled", and DefDlgProc takes the answer from
// DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT msg)
{
    switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

void SaveFocus(HWND dialog, DialogInfo& info)
{
    HWND focus = GetFocus();
    // A focus outside the dialog leaves the earlier value alone, so the last control used here is
    // still known.
    if (focus && IsChild(dialog, focus))
        info.savedFocus = focus;
}

// Coming back to a dialog puts the focus where it was, as it was (an edit's
// selection is left alone); without such a control the first tab stop gets it.
void RestoreFocus(HWND dialog, DialogInfo& info)
{
    HWND target = info.savedFocus;
    // The remembered handle may have gone stale since it was saved: destroyed, moved to another
    // parent or disabled.
    if (target && IsWindow(target) && IsChild(dialog, target) && IsWindowEnabled(target)) {
        if (GetFocus() != target)
            SetFocus(target);
        return;
    }
    if (HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE))
        DlgSetFocus(dialog, first);
}

void SetDefaultId(HWND dialog, DialogInfo& info, WORD id)
{
    HWND oldButton = info.defId ? GetDlgItem(dialog, info.defId) : nullptr;
    info.defId = id;
    HWND newButton = id ? GetDlgItem(dialog, id) : nullptr;
    HWND focus = GetFocus();
    // While another push button has the focus it is the one drawn as default, so the new button
    // gets only its id recorded. DlgSetFocus draws it as default once the focus moves to something
    // other than a push button.
    const bool focusOnOtherButton = focus && focus != newButton && IsChild(dialog, focus)
        && (DlgCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
    if (oldButton && oldButton != newButton && (DlgCode(oldButton) & DLGC_DEFPUSHBUTTON))
        SendMessage(oldButton, kBmSetStyle, kBsPushButton, TRUE);
    if (newButton && !focusOnOtherButton && (DlgCode(newButton) & DLGC_UNDEFPUSHBUTTON))
        SendMessage(newButton, kBmSetStyle, kBsDefPushButton, TRUE);
}

LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefDlgProc(hwnd, msg, wParam, lParam);
}

} // namespace

// The lock covers the lookup and not the fields of the returned object. An unknown handle gets a
// fresh entry, and from then on IsDialog reports it as a dialog.
std::shared_ptr<DialogInfo> Info(HWND dialog)
{
    lum::MutexLock guard(InfoLock());
    auto& slot = Infos()[dialog];
    if (!slot)
        slot = std::make_shared<DialogInfo>();
    return slot;
}

bool IsDialog(HWND hwnd)
{
    lum::MutexLock guard(InfoLock());
    return Infos().count(hwnd) != 0;
}

UINT DlgCode(HWND control, const MSG* msg)
{
    if (!control)
        return 0;
    // A control may answer by key: wParam carries the virtual key and lParam the message, or both
    // are zero when the question is a general one.
    return static_cast<UINT>(SendMessage(control, WM_GETDLGCODE, msg ? msg->wParam : 0,
                                         reinterpret_cast<LPARAM>(msg)));
}

void DlgSetFocus(HWND dialog, HWND control)
{
    if (!control)
        return;
    const UINT code = DlgCode(control);
    HWND oldFocus = GetFocus();
    auto info = Info(dialog);
    HWND defButton = info->defId ? GetDlgItem(dialog, info->defId) : nullptr;
    // The focused push button shows as the default one; elsewhere the dialog's
    // own default button does.
    HWND shouldBeDefault = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? control : defButton;
    // Moving from Cancel to an edit while OK is the default strips Cancel and then marks OK.
    // Moving from OK to Cancel strips OK, and the second pass, which meets OK again, finds it
    // already plain.
    for (HWND candidate : { oldFocus, defButton }) {
        if (candidate && candidate != shouldBeDefault && IsChild(dialog, candidate)
            && (DlgCode(candidate) & DLGC_DEFPUSHBUTTON))
            SendMessage(candidate, kBmSetStyle, kBsPushButton, TRUE);
    }
    if (shouldBeDefault && (DlgCode(shouldBeDefault) & DLGC_UNDEFPUSHBUTTON))
        SendMessage(shouldBeDefault, kBmSetStyle, kBsDefPushButton, TRUE);
    if (code & DLGC_HASSETSEL)
        SendMessage(control, kEmSetSel, 0, -1);
    // Saved before SetFocus, whose messages may run code that reads it.
    info->savedFocus = control;
    SetFocus(control);
}

void EnsureDialogClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEX wc;
        wc.style = CS_DBLCLKS | CS_SAVEBITS;
        wc.lpfnWndProc = DialogClassProc;
        // Reserves the extra window bytes behind the DWLP_ offsets, where the dialog procedure and
        // DWLP_MSGRESULT are stored.
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.lpszClassName = "#32770";
        lum::user::RegisterSystemClass(wc, 32770);
    });
}

SIZE FontBaseUnits(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm {};
    GetTextMetrics(dc, &tm);
    SIZE extent {};
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32(dc, kAlphabet, 52, &extent);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Averages the 52 letters with rounding: an extent of 338 gives 338 / 26 = 13, and (13 + 1) /
    // 2 = 7 pixels. The checks below replace a zero measurement, which would shrink dialogs to
    // nothing.
    SIZE base = { (extent.cx / 26 + 1) / 2, tm.tmHeight };
    if (base.cx <= 0)
        base.cx = 8;
    if (base.cy <= 0)
        base.cy = 16;
    return base;
}

} // namespace lum::dialog

using namespace lum::dialog;

HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC proc,
                               LPARAM initParam)
{
    std::optional<DialogTemplateData> parsed;
    const DialogTemplateData* t = ParseOrFail(dialogTemplate, lum::res::BytesAvailableAt(dialogTemplate), parsed);
    return t ? CreateFromTemplate(instance, *t, parent, proc, initParam) : nullptr;
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam)
{
    std::optional<DialogTemplateData> parsed;
    const DialogTemplateData* t = FromResource(instance, templateName, parsed);
    return t ? CreateFromTemplate(instance, *t, parent, proc, initParam) : nullptr;
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC proc,
                               LPARAM initParam)
{
    std::optional<DialogTemplateData> parsed;
    const DialogTemplateData* t = ParseOrFail(dialogTemplate, lum::res::BytesAvailableAt(dialogTemplate), parsed);
    return t ? RunModal(instance, *t, parent, proc, initParam) : -1;
}

// Creation failure returns -1, so a procedure that ends its dialog with -1 can't be told apart
// from it.
INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam)
{
    std::optional<DialogTemplateData> parsed;
    const DialogTemplateData* t = FromResource(instance, templateName, parsed);
    return t ? RunModal(instance, *t, parent, proc, initParam) : -1;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    if (!IsWindow(dialog) || !IsDialog(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto info = Info(dialog);
    // Set before the calls below, which can send messages. If EndDialog runs during WM_INITDIALOG,
    // RunModal finds the mark, skips its loop and still returns the result.
    info->ended = true;
    info->result = result;
    // The owner comes back before the dialog hides, so activation goes to it.
    if (info->modalOwner)
        info->modalOwner->Release();
    ShowWindow(dialog, SW_HIDE);
    PostMessage(dialog, WM_NULL, 0, 0); // wakes the modal loop
    return TRUE;
}

LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(dialog, DWLP_DLGPROC))) {
        INT_PTR handled = proc(dialog, msg, wParam, lParam);
        if (handled)
            return ReturnsResultDirectly(msg) ? handled : GetWindowLongPtr(dialog, DWLP_MSGRESULT);
        // The procedure may have destroyed the dialog, in which case no default handling must
        // touch it.
        if (!IsWindow(dialog))
            return 0;
    }
    switch (msg) {
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // Sent to the dialog itself so that its procedure can choose the background brush; without
        // one the standard dialog face colour is used.
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessage(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        if (!brush)
            brush = GetSysColorBrush(COLOR_3DFACE);
        RECT rect;
        GetClientRect(dialog, &rect);
        FillRect(dc, &rect, brush);
        return TRUE;
    }
    case WM_SHOWWINDOW:
        if (!wParam)
            SaveFocus(dialog, *Info(dialog));
        return DefWindowProc(dialog, msg, wParam, lParam);
    case WM_ACTIVATE:
        // Neither branch goes on to DefWindowProc, which would put the focus on the dialog window
        // instead of a control.
        if (LOWORD(wParam) == WA_INACTIVE)
            SaveFocus(dialog, *Info(dialog));
        else
            RestoreFocus(dialog, *Info(dialog));
        return 0;
    case WM_SETFOCUS:
        RestoreFocus(dialog, *Info(dialog));
        return 0;
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        // Closing acts as Cancel, so a disabled Cancel button blocks it. Without such a button the
        // command is still posted, with a null control handle; the dialog's own code decides
        // whether to close.
        if (cancel && !IsWindowEnabled(cancel))
            MessageBeep(0);
        else
            PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, kBnClicked), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_NEXTDLGCTL: {
        HWND target;
        // A nonzero low word of lParam means wParam is the control's handle; otherwise wParam is a
        // direction, nonzero for backwards.
        if (LOWORD(lParam))
            target = reinterpret_cast<HWND>(wParam);
        else
            target = GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        if (target && IsChild(dialog, target))
            DlgSetFocus(dialog, target);
        return 0;
    }
    case DM_GETDEFID: {
        auto info = Info(dialog);
        return info->defId ? MAKELONG(info->defId, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID:
        SetDefaultId(dialog, *Info(dialog), static_cast<WORD>(wParam));
        return TRUE;
    case DM_REPOSITION:
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(Info(dialog)->font);
    case WM_NCDESTROY: {
        // This reference keeps the state alive until the case returns, although ForgetInfo erases
        // the map's own.
        auto info = Info(dialog);
        if (info->ownsFont && info->font)
            DeleteObject(info->font);
        info->font = nullptr;
        // A menu bar from the template goes with its dialog.
        if (HMENU menu = GetMenu(dialog))
            DestroyMenu(menu);
        ForgetInfo(dialog);
        return DefWindowProc(dialog, msg, wParam, lParam);
    }
    default:
        return DefWindowProc(dialog, msg, wParam, lParam);
    }
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    if (!rect || !IsWindow(dialog) || !IsDialog(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto info = Info(dialog);
    // With base units 6 by 13, a left of 4 becomes 6, a right of 54 becomes 81 and a bottom of 22
    // becomes 36, rounded from 35.75.
    rect->left = MulDiv(rect->left, info->baseX, 4);
    rect->right = MulDiv(rect->right, info->baseX, 4);
    rect->top = MulDiv(rect->top, info->baseY, 8);
    rect->bottom = MulDiv(rect->bottom, info->baseY, 8);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    static const SIZE base = FontBaseUnits(nullptr);
    return MAKELONG(base.cx, base.cy);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND button = GetDlgItem(dialog, id);
    if (!button)
        return FALSE;
    SendMessage(button, kBmSetCheck, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    // A missing button reads as 0, the same as an unchecked one.
    return button ? static_cast<UINT>(SendMessage(button, kBmGetCheck, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    if (!IsWindow(dialog))
        return FALSE;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(child);
        // Both ends of the range count. A checkId outside it leaves the whole group unchecked.
        if (id >= firstId && id <= lastId)
            SendMessage(child, kBmSetCheck, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

BOOL MessageBeep(UINT) { return TRUE; }
