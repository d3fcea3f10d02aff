// "tooltips_class32": a topmost popup that shows a tool's text after the
// pointer rests over the tool, learning of the pointer through
// TTM_RELAYEVENT or by subclassing the tool's window (TTF_SUBCLASS).
#include "comctl/CommonClasses.h"
#include "comctl/ControlSupport.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace lum::comctl;

// Keeps a list of tools for each tooltip window and decides when, where and with what text the
// popup appears. Mouse messages arrive through TTM_RELAYEVENT, sent by the tool's owner or by
// WatchProc on a subclassed window, and go through Relay to PointerAt, which picks the tool and
// starts the show timer. When that timer fires, ToolTipProc calls Show, which fetches the text,
// sizes and places the window and starts the timers that later lead to Hide. Tracked tips skip the
// pointer logic and are driven by TTM_TRACKACTIVATE and TTM_TRACKPOSITION. The state refers to
// tools by index, so code that removes a tool must also correct those indices.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT_PTR kLeaveTimer = 3; // watches for the pointer leaving while shown
// Handed to RoundRect and CreateRoundRectRgn as the full width and height of the corner ellipse,
// so the corners curve with a radius of 6 pixels.
constexpr int kBalloonRadius = 12;
// Rows added at the top of a balloon window for the stem; the body and its text start below them.
constexpr int kBalloonStem = 12;

// A registered area or window. The pair hwnd and id is its key, and either part may repeat in
// other tools as long as the pair differs.
struct Tool {
    UINT flags { 0 };
    HWND hwnd { nullptr };
    UINT_PTR id { 0 };
    // In client coordinates of Window(); HitTool ignores it for TTF_IDISHWND tools, which cover
    // their whole window.
    RECT rect {};
    HINSTANCE hinst { nullptr };
    // When set, text is unused and TextOf asks the owner through TTN_GETDISPINFO each time.
    bool callback { false };
    std::string text;
    LPARAM lParam { 0 };

    // With TTF_IDISHWND the id is itself the tool's window handle and hwnd is the window that gets
    // the notifications; otherwise the tool is a rectangle within hwnd.
    HWND Window() const { return (flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(id) : hwnd; }
};

// The state of one tooltip window. The fields current, pending and tracking are indices into
// tools, with -1 for none.
struct ToolTip {
    std::vector<Tool> tools;
    bool active { true };
    // The three delays are in milliseconds: before the first show, until the tip hides by itself,
    // and before the next tip when one was still showing.
    int initial { 500 };
    int autopop { 5000 };
    int reshow { 100 };
    // Negative means a single line of any length; zero or more turns on word wrapping at that
    // width.
    int maxWidth { -1 };
    RECT margin {};
    COLORREF back { CLR_DEFAULT };
    COLORREF textColor { CLR_DEFAULT };
    HFONT font { nullptr };
    int current { -1 };  // the tool under the pointer
    int pending { -1 };  // the tool whose show timer runs
    bool shown { false };
    // The text as last shown, after callbacks and prefix stripping. Paint draws this copy, so
    // repainting does not notify the owner again.
    std::string shownText;
    int tracking { -1 }; // the tool shown by TTM_TRACKACTIVATE
    // In screen coordinates, as last given by TTM_TRACKPOSITION.
    POINT trackPos {};
    POINT lastPoint {};  // screen
};

bool SameTool(const Tool& tool, HWND hwnd, UINT_PTR id) { return tool.hwnd == hwnd && tool.id == id; }

// Returns the tool's index or -1. A null info also gives -1, so callers that test the index first
// may then read info without a null check of their own.
int FindTool(const ToolTip& tip, const TTTOOLINFO* info)
{
    if (!info)
        return -1;
    for (size_t i = 0; i < tip.tools.size(); ++i)
        if (SameTool(tip.tools[i], info->hwnd, info->uId))
            return static_cast<int>(i);
    return -1;
}

// Subclassed tool windows: which tooltips watch each, and its procedure before us.
struct Watched {
    WNDPROC oldProc { nullptr };
    // Several tooltips may share one subclassed window; the old procedure goes back only when the
    // last of them leaves.
    std::set<HWND> tooltips;
};
std::map<HWND, Watched>& WatchedWindows()
{
    static thread_local std::map<HWND, Watched> windows; // tool windows belong to the tooltip's thread
    return windows;
}

// Stands in for a tool window's own procedure: it passes mouse messages to the watching tooltips
// first, then hands every message on to the old procedure. Of the nonclient messages only
// WM_NCMOUSEMOVE is relayed.
LRESULT CALLBACK WatchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto& windows = WatchedWindows();
    auto it = windows.find(hwnd);
    if (it == windows.end())
        return DefWindowProc(hwnd, msg, wParam, lParam);
    // Copied out now because the entry may be erased before the final call, either below or by a
    // handler during the relay.
    WNDPROC oldProc = it->second.oldProc;
    if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_NCMOUSEMOVE) {
        MSG relayed {};
        relayed.hwnd = hwnd;
        relayed.message = msg;
        relayed.wParam = wParam;
        relayed.lParam = lParam;
        // A copy, because a tooltip's handling of the event can notify its owner, which may add or
        // delete tools and so change the set during the loop.
        std::set<HWND> tips = it->second.tooltips;
        for (HWND tip : tips)
            if (IsWindow(tip))
                SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    // WM_NCDESTROY is the last message a window receives. Dropping the entry here keeps a later
    // window that reuses the handle from finding a stale procedure.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc));
        windows.erase(hwnd);
    }
    return CallWindowProc(oldProc, hwnd, msg, wParam, lParam);
}

// Subclasses the window on the first request and afterwards only adds the tooltip to its set, so
// WatchProc is never recorded as its own predecessor while the entry exists.
void Watch(HWND tooltip, HWND window)
{
    if (!window || !IsWindow(window))
        return;
    auto& windows = WatchedWindows();
    auto it = windows.find(window);
    if (it == windows.end()) {
        Watched w;
        w.oldProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWLP_WNDPROC));
        // The entry must exist before the procedure is swapped, since WatchProc looks up the old
        // procedure there.
        it = windows.emplace(window, w).first;
        SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchProc));
    }
    it->second.tooltips.insert(tooltip);
}

// Call this after the tool has left tip.tools; a subclassing tool still listed for the same window
// makes it return with the watch in place.
void Unwatch(HWND tooltip, HWND window, const ToolTip& tip)
{
    auto& windows = WatchedWindows();
    auto it = windows.find(window);
    if (it == windows.end())
        return;
    for (const auto& t : tip.tools)
        if ((t.flags & TTF_SUBCLASS) && t.Window() == window)
            return; // another tool of this tooltip still needs it
    it->second.tooltips.erase(tooltip);
    // If someone else has subclassed the window since, their procedure still calls WatchProc. The
    // entry then stays, with an empty set, so that WatchProc can keep reaching the old procedure.
    if (it->second.tooltips.empty()
        && reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWLP_WNDPROC)) == WatchProc) {
        SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.oldProc));
        windows.erase(it);
    }
}

bool IsBalloon(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & TTS_BALLOON) != 0; }

// Removes menu-style mnemonic marks: "&Open" becomes "Open", "A&&B" becomes "A&B", and a single
// '&' at the end disappears.
std::string StripPrefixes(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                out += '&';
            // Steps onto the character after the mark, so the loop's own increment then passes
            // both; the second '&' of a pair was already written above.
            ++i;
            if (i < text.size() && text[i] != '&')
                out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

// Fills the header and sends WM_NOTIFY to the tool's hwnd, or to the tooltip's parent or owner if
// the tool has none. The header must be the first member of any larger structure, because the
// receiver gets only its address. Without a target the result is 0, the same as an unhandled
// notification.
LRESULT NotifyTool(HWND hwnd, const Tool& tool, UINT code, NMHDR* header)
{
    header->hwndFrom = hwnd;
    header->idFrom = tool.id;
    header->code = code;
    HWND target = tool.hwnd ? tool.hwnd : GetParent(hwnd);
    return target ? SendMessage(target, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
}

// Gives the stored text, or asks the owner for it when the tool is a callback one. This sends a
// message, so the owner's code can run and change the tool list before it returns.
std::string TextOf(HWND hwnd, Tool& tool)
{
    if (!tool.callback)
        return tool.text;
    NMTTDISPINFO info;
    info.lParam = tool.lParam;
    info.uFlags = tool.flags & TTF_IDISHWND;
    info.hinst = tool.hinst;
    NotifyTool(hwnd, tool, TTN_GETDISPINFO, &info.hdr);
    std::string text;
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK && !IS_INTRESOURCE(info.lpszText))
        text = info.lpszText;
    else if (!info.lpszText || info.lpszText == LPSTR_TEXTCALLBACK)
        text.assign(info.szText, strnlen(info.szText, sizeof info.szText));
    // The owner asked for its answer to be kept: the tool becomes an ordinary one and later calls
    // return the stored text without a notification.
    if (info.uFlags & TTF_DI_SETITEM) {
        tool.callback = false;
        tool.text = text;
    }
    return text;
}

// Shared by TextSize and Paint so that the text wraps when drawn just as it did when measured.
// DT_NOPREFIX is needed because Show has already dealt with '&', and one that is left is meant to
// be seen.
UINT TextFormat(HWND hwnd, const ToolTip& tip)
{
    UINT format = DT_NOPREFIX | DT_LEFT;
    format |= tip.maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE;
    (void)hwnd;
    return format;
}

// Space around the text inside the window: the margin plus the frame (and the balloon's roundness).
RECT Border(HWND hwnd, const ToolTip& tip)
{
    // With no margin, a balloon gets 12 / 2 + 2 = 8 pixels on each side; a plain tip gets 3 at the
    // left and right and 2 at the top and bottom.
    int pad = IsBalloon(hwnd) ? kBalloonRadius / 2 + 2 : 3;
    RECT r { tip.margin.left + pad, tip.margin.top + pad - (IsBalloon(hwnd) ? 0 : 1), tip.margin.right + pad,
             tip.margin.bottom + pad - (IsBalloon(hwnd) ? 0 : 1) };
    return r;
}

// Measures without drawing through DT_CALCRECT, using the font and format that Paint uses. The
// result is the bare text, without border or stem.
SIZE TextSize(HWND hwnd, const ToolTip& tip, const std::string& text)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, ControlFont(tip.font));
    RECT r { 0, 0, tip.maxWidth >= 0 ? std::max(tip.maxWidth, 1) : 4096, 0 };
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, TextFormat(hwnd, tip) | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return { r.right - r.left, r.bottom - r.top };
}

void KillTimers(HWND hwnd)
{
    KillTimer(hwnd, kShowTimer);
    KillTimer(hwnd, kPopTimer);
    KillTimer(hwnd, kLeaveTimer);
}

// Cancels a pending show as well as removing a visible tip, so the timers go before the test of
// shown. It leaves current as it is: while the pointer stays on the same tool, PointerAt sees no
// change and the tip does not come back.
void Hide(HWND hwnd, ToolTip& tip)
{
    KillTimers(hwnd);
    tip.pending = -1;
    if (!tip.shown)
        return;
    tip.shown = false;
    // Callers must clear tracking or remove the tool only after Hide, or TTN_POP would go to the
    // wrong tool or to none.
    int shownTool = tip.tracking >= 0 ? tip.tracking : tip.current;
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (shownTool >= 0 && shownTool < static_cast<int>(tip.tools.size())) {
        NMHDR header;
        NotifyTool(hwnd, tip.tools[static_cast<size_t>(shownTool)], TTN_POP, &header);
    }
}

// Displays the tool's tip, or refreshes one already visible, since text, size and position are
// worked out anew each time. Tracked tips sit at trackPos and get no timers; others are placed by
// the pointer or the tool and hide by themselves.
void Show(HWND hwnd, ToolTip& tip, int index, bool tracked)
{
    if (index < 0 || index >= static_cast<int>(tip.tools.size()))
        return;
    KillTimer(hwnd, kShowTimer);
    Tool& tool = tip.tools[static_cast<size_t>(index)];
    std::string text = TextOf(hwnd, tool);
    if (index >= static_cast<int>(tip.tools.size()))
        return; // the notification removed the tool
    if (!(GetWindowLong(hwnd, GWL_STYLE) & TTS_NOPREFIX))
        text = StripPrefixes(text);
    // An empty text means there is nothing to show, and a tip still visible from before is taken
    // down.
    if (text.empty()) {
        Hide(hwnd, tip);
        return;
    }
    tip.shownText = text;
    // The window's text is the tip it shows, as a person reading it sees it.
    DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SIZE size = TextSize(hwnd, tip, text);
    RECT border = Border(hwnd, tip);
    // For a plain tip with text of 100 by 16 and no margin, the window is 100 + 3 + 3 = 106 wide
    // and 16 + 2 + 2 = 20 high.
    int width = size.cx + border.left + border.right;
    int height = size.cy + border.top + border.bottom;
    bool balloon = IsBalloon(hwnd);
    int stem = balloon ? kBalloonStem : 0;
    POINT at;
    if (tracked) {
        at = tip.trackPos;
        if (!(tool.flags & TTF_ABSOLUTE))
            at.y += 1;
    } else if (tool.flags & TTF_CENTERTIP) {
        RECT r = tool.rect;
        if (tool.flags & TTF_IDISHWND)
            GetClientRect(tool.Window(), &r);
        // Converts both corners from the tool window's client area to the screen, where the popup
        // is placed.
        MapWindowPoints(tool.Window(), nullptr, reinterpret_cast<POINT*>(&r), 2);
        at = { (r.left + r.right) / 2 - width / 2, r.bottom + 2 };
    } else {
        // Below the pointer's hot spot, clear of the arrow cursor.
        at = { tip.lastPoint.x, tip.lastPoint.y + (balloon ? 0 : 20) };
    }
    // Keep it on the screen.
    int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow; a tip wider than the screen starts at 0.
    at.x = std::clamp<int>(at.x, 0, std::max(0, screenW - width));
    // Too low, so it moves up past the pointer. On a screen 1080 high with the pointer at 1060, a
    // plain tip of height 20 would start at 1080; it goes to 1080 - 20 - 22 = 1038 and ends at
    // 1058, just above the pointer.
    if (at.y + height + stem > screenH)
        at.y = std::max(0, static_cast<int>(at.y) - height - stem - 22);

    // Set before TTN_SHOW is sent, so an owner that asks for the current tool while handling it
    // already gets this one.
    tip.shown = true;
    NMHDR header;
    // A nonzero answer means that the owner has positioned the window itself; SWP_NOMOVE then
    // keeps that place and only the size is set.
    bool placedByOwner = NotifyTool(hwnd, tool, TTN_SHOW, &header) != 0;
    if (placedByOwner) {
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, width, height + stem, SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else {
        SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, width, height + stem, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    if (balloon) {
        // The window takes the balloon's shape: the rounded body and its stem.
        HRGN shape = CreateRoundRectRgn(0, stem, width + 1, height + stem + 1, kBalloonRadius, kBalloonRadius);
        // These points must match the stem polygon in Paint, or the drawn outline would be cut off
        // or leave a gap at the window's edge.
        POINT stemPoints[3] = { { 14, kBalloonStem + 1 }, { 2, 0 }, { 26, kBalloonStem + 1 } };
        HRGN stemShape = CreatePolygonRgn(stemPoints, 3, WINDING);
        CombineRgn(shape, shape, stemShape, RGN_OR);
        DeleteObject(stemShape);
        SetWindowRgn(hwnd, shape, TRUE); // the window owns the region from here
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    // Setting a timer with an id already in use restarts it, so refreshing a visible tip gives it
    // the full autopop time again.
    if (!tracked)
        SetTimer(hwnd, kPopTimer, static_cast<UINT>(std::max(1, tip.autopop)), nullptr);
    if (!tracked)
        SetTimer(hwnd, kLeaveTimer, 100, nullptr);
}

// Whether the tool's window may show tips now: with TTS_ALWAYSTIP always, else while its top-level is active.
bool MayShow(HWND hwnd, const Tool& tool)
{
    if (GetWindowLong(hwnd, GWL_STYLE) & TTS_ALWAYSTIP)
        return true;
    HWND top = GetAncestor(tool.Window(), GA_ROOT);
    return top && top == GetActiveWindow();
}

// Returns the first match in the order of the list, so an earlier tool wins where rectangles
// overlap. Tracked tools are left out because the pointer does not control them.
int HitTool(const ToolTip& tip, POINT screen)
{
    HWND under = WindowFromPoint(screen);
    for (size_t i = 0; i < tip.tools.size(); ++i) {
        const Tool& tool = tip.tools[i];
        if (tool.flags & TTF_TRACK)
            continue;
        HWND window = tool.Window();
        if (!window || !IsWindow(window))
            continue;
        if (tool.flags & TTF_IDISHWND) {
            // A window tool needs the pointer directly on that window, while a rectangle tool
            // below also accepts a child window lying over its area.
            if (under == window)
                return static_cast<int>(i);
            continue;
        }
        POINT pt = screen;
        ScreenToClient(window, &pt);
        if (PtInRect(&tool.rect, pt) && (under == window || IsChild(window, under)))
            return static_cast<int>(i);
    }
    return -1;
}

// Moves the state from one tool to another. Nothing happens while the tool stays the same, apart
// from noting the position, so a running show timer is not restarted by small movements and the
// tip appears where the pointer last was.
void PointerAt(HWND hwnd, ToolTip& tip, POINT screen)
{
    tip.lastPoint = screen;
    int hit = tip.active ? HitTool(tip, screen) : -1;
    if (hit >= 0 && !MayShow(hwnd, tip.tools[static_cast<size_t>(hit)]))
        hit = -1;
    if (hit == tip.current)
        return;
    // Read before Hide clears it. Going straight from a shown tip to another tool waits the reshow
    // time (100 by default); passing over a spot without a tool hides the tip first, and the next
    // tool waits the initial time (500).
    bool wasShown = tip.shown;
    if (tip.shown)
        Hide(hwnd, tip);
    tip.current = hit;
    if (hit < 0) {
        KillTimer(hwnd, kShowTimer);
        tip.pending = -1;
        return;
    }
    tip.pending = hit;
    SetTimer(hwnd, kShowTimer, static_cast<UINT>(std::max(1, wasShown ? tip.reshow : tip.initial)), nullptr);
}

void Relay(HWND hwnd, ToolTip& tip, const MSG* msg)
{
    // While a tip is tracked, the pointer neither moves nor hides it.
    if (!msg || tip.tracking >= 0)
        return;
    switch (msg->message) {
    case WM_MOUSEMOVE: {
        POINT pt { GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam) };
        // WM_MOUSEMOVE carries client coordinates of the window that received it, whereas
        // WM_NCMOUSEMOVE below already carries screen coordinates.
        ClientToScreen(msg->hwnd, &pt);
        PointerAt(hwnd, tip, pt);
        break;
    }
    case WM_NCMOUSEMOVE:
        PointerAt(hwnd, tip, { GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam) });
        break;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN:
        // A press hides the tip; it comes back only after the pointer moves to another tool.
        Hide(hwnd, tip);
        break;
    default:
        break;
    }
}

void Paint(HWND hwnd, ToolTip& tip)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    COLORREF back = tip.back == CLR_DEFAULT ? SysColor(COLOR_INFOBK) : tip.back;
    COLORREF fore = tip.textColor == CLR_DEFAULT ? SysColor(COLOR_INFOTEXT) : tip.textColor;
    RECT textRect = client;
    if (IsBalloon(hwnd)) {
        // The balloon: a rounded body with a stem at its top left pointing to the pointer.
        FillSolid(dc, client, back);
        RECT body = client;
        body.top += kBalloonStem;
        HBRUSH brush = CreateSolidBrush(back);
        HPEN pen = CreatePen(PS_SOLID, 1, fore);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        FillSolid(dc, client, SysColor(COLOR_WINDOW));
        RoundRect(dc, body.left, body.top, body.right, body.bottom, kBalloonRadius, kBalloonRadius);
        POINT stem[3] = { { 14, kBalloonStem + 1 }, { 2, 0 }, { 26, kBalloonStem + 1 } };
        Polygon(dc, stem, 3);
        // Draws over the body's top edge in the background colour where the stem joins it, so that
        // the two outlines read as one shape.
        DrawLine(dc, 15, kBalloonStem, 26, kBalloonStem, back);
        // The old objects go back first, because a brush or pen must not be deleted while it is
        // selected in a device context.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
        textRect.top += kBalloonStem;
    } else {
        FillSolid(dc, client, back);
        FrameSolid(dc, client, fore);
    }
    RECT border = Border(hwnd, tip);
    textRect.left += border.left;
    textRect.top += border.top;
    textRect.right -= border.right;
    textRect.bottom -= border.bottom;
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(tip.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, fore);
    DrawText(dc, tip.shownText.c_str(), static_cast<int>(tip.shownText.size()), &textRect, TextFormat(hwnd, tip));
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// Copies a tool into the caller's structure. Without withText, lpszText is left alone, as the hit
// test needs.
void FillInfo(const Tool& tool, TTTOOLINFO* info, bool withText)
{
    info->uFlags = tool.flags;
    info->hwnd = tool.hwnd;
    info->uId = tool.id;
    info->rect = tool.rect;
    info->hinst = tool.hinst;
    // The shorter first form of the structure ends before lParam, so writing it there would run
    // past the caller's memory.
    if (info->cbSize >= TTTOOLINFO_V2_SIZE)
        info->lParam = tool.lParam;
    if (!withText)
        return;
    if (tool.callback)
        info->lpszText = LPSTR_TEXTCALLBACK;
    else if (info->lpszText)
        CopyText(tool.text, info->lpszText, 80); // the conventional buffer of such callers
}

// Takes the text in one of four forms: the callback marker, a string resource number, a plain
// string, or null for no text. Set the tool's other fields separately; this one changes only
// callback and text.
void SetText(Tool& tool, const TTTOOLINFO* info)
{
    tool.callback = info->lpszText == LPSTR_TEXTCALLBACK;
    tool.text.clear();
    if (!tool.callback && info->lpszText) {
        // Text given as a string resource number of the tool's module.
        if (IS_INTRESOURCE(info->lpszText)) {
            char buffer[1024] = {};
            // A missing resource leaves the text empty, and Show then displays nothing.
            if (LoadString(info->hinst, static_cast<UINT>(reinterpret_cast<uintptr_t>(info->lpszText)), buffer,
                           sizeof buffer) > 0)
                tool.text = buffer;
        } else {
            tool.text = info->lpszText;
        }
    }
}

bool ValidInfo(const TTTOOLINFO* info) { return info && info->cbSize >= TTTOOLINFO_V1_SIZE; }

} // namespace

namespace lum::comctl {

// Handles the window's messages by changing its ToolTip state and calling the helpers above.
// Messages that name a tool find it by hwnd and uId through FindTool, whatever else the structure
// holds.
LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        // A tooltip is always a topmost popup without a frame, whatever it was created with.
        SetWindowLong(hwnd, GWL_STYLE, (GetWindowLong(hwnd, GWL_STYLE) & ~(WS_CHILD | WS_BORDER | WS_CAPTION)) | WS_POPUP);
        SetWindowLong(hwnd, GWL_EXSTYLE, GetWindowLong(hwnd, GWL_EXSTYLE) | WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    }
    ToolTip* tip = StateFor<ToolTip>(hwnd, msg, lParam);
    if (!tip)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_DESTROY:
        KillTimers(hwnd);
        // Goes through a copy because the real list is emptied inside the loop: Unwatch gives up a
        // window only when no listed tool still needs it.
        for (const auto& tool : std::vector<Tool>(tip->tools)) {
            if (tool.flags & TTF_SUBCLASS) {
                HWND window = tool.Window();
                tip->tools.clear();
                Unwatch(hwnd, window, *tip);
            }
        }
        return 0;
    case WM_NCHITTEST:
        // Lets the mouse pass through to the window below, so that HitTool's WindowFromPoint finds
        // the tool and not the tip lying over it.
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_ERASEBKGND:
        // Paint fills the whole client area, so erasing first would only cause flicker.
        return 1;
    case WM_PAINT:
        Paint(hwnd, *tip);
        return 0;
    case WM_SETFONT:
        tip->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(tip->font);
    case WM_TIMER:
        if (wParam == kShowTimer) {
            // Windows timers repeat until killed, and this one should act once.
            KillTimer(hwnd, kShowTimer);
            int index = tip->pending;
            tip->pending = -1;
            // Shows only if the pointer is still on the tool for which the timer was started.
            if (tip->active && index >= 0 && index == tip->current)
                Show(hwnd, *tip, index, false);
        } else if (wParam == kPopTimer) {
            Hide(hwnd, *tip);
        } else if (wParam == kLeaveTimer) {
            // Relayed messages stop when the pointer leaves the tool's window: look for ourselves.
            POINT pt;
            GetCursorPos(&pt);
            if (HitTool(*tip, pt) != tip->current)
                PointerAt(hwnd, *tip, pt);
        }
        return 0;
    case TTM_ACTIVATE:
        tip->active = wParam != 0;
        if (!tip->active) {
            Hide(hwnd, *tip);
            // Forgotten so that, once active again, the next movement over the same tool counts as
            // entering it.
            tip->current = -1;
        }
        return 0;
    case TTM_SETDELAYTIME: {
        // The time is a signed 16-bit value and a negative one restores the default; 40000 reads
        // as -25536 and so does the same.
        int value = static_cast<SHORT>(LOWORD(lParam));
        switch (wParam) {
        case TTDT_AUTOMATIC:
            // Derives all three delays from one: 300 gives 300 initial, 3000 autopop and 60
            // reshow, and a negative value gives back 500, 5000 and 100.
            tip->initial = value < 0 ? 500 : value;
            tip->autopop = tip->initial * 10;
            tip->reshow = tip->initial / 5;
            break;
        case TTDT_INITIAL: tip->initial = value < 0 ? 500 : value; break;
        case TTDT_AUTOPOP: tip->autopop = value < 0 ? 5000 : value; break;
        case TTDT_RESHOW: tip->reshow = value < 0 ? 100 : value; break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        switch (wParam) {
        case TTDT_INITIAL: case TTDT_AUTOMATIC: return tip->initial;
        case TTDT_AUTOPOP: return tip->autopop;
        case TTDT_RESHOW: return tip->reshow;
        }
        return 0;
    case TTM_ADDTOOL: {
        auto* info = reinterpret_cast<const TTTOOLINFO*>(lParam);
        if (!ValidInfo(info))
            return FALSE;
        Tool tool;
        tool.flags = info->uFlags;
        tool.hwnd = info->hwnd;
        tool.id = info->uId;
        tool.rect = info->rect;
        tool.hinst = info->hinst;
        tool.lParam = info->cbSize >= TTTOOLINFO_V2_SIZE ? info->lParam : 0;
        SetText(tool, info);
        int existing = FindTool(*tip, info);
        // Adding a tool with a known key replaces it in place, which keeps the other indices
        // valid.
        if (existing >= 0)
            tip->tools[static_cast<size_t>(existing)] = tool;
        else
            tip->tools.push_back(tool);
        if (tool.flags & TTF_SUBCLASS)
            Watch(hwnd, tool.Window());
        return TRUE;
    }
    case TTM_DELTOOL: {
        int index = FindTool(*tip, reinterpret_cast<const TTTOOLINFO*>(lParam));
        if (index < 0)
            return 0;
        // Hide comes before the erase, because TTN_POP is sent to the tool through its index.
        if (index == tip->current || index == tip->tracking) {
            Hide(hwnd, *tip);
            tip->current = -1;
            tip->tracking = -1;
        }
        // Kept as a copy because Unwatch needs its flags and window after the tool has left the
        // list.
        Tool removed = tip->tools[static_cast<size_t>(index)];
        tip->tools.erase(tip->tools.begin() + index);
        // Tools after the removed one move down by one place: with index 1 removed, a current of 3
        // becomes 2, while 0 and -1 stay.
        auto shift = [&](int& i) { i = i > index ? i - 1 : i; };
        shift(tip->current);
        shift(tip->tracking);
        if (removed.flags & TTF_SUBCLASS)
            Unwatch(hwnd, removed.Window(), *tip);
        return 0;
    }
    case TTM_NEWTOOLRECT: {
        auto* info = reinterpret_cast<const TTTOOLINFO*>(lParam);
        int index = FindTool(*tip, info);
        if (index >= 0)
            tip->tools[static_cast<size_t>(index)].rect = info->rect;
        return 0;
    }
    case TTM_UPDATETIPTEXT: {
        auto* info = reinterpret_cast<const TTTOOLINFO*>(lParam);
        int index = FindTool(*tip, info);
        if (index < 0)
            return 0;
        Tool& tool = tip->tools[static_cast<size_t>(index)];
        tool.hinst = info->hinst;
        SetText(tool, info);
        // A visible tip is shown again so that the window takes the new text's size.
        if (tip->shown && (index == tip->current || index == tip->tracking))
            Show(hwnd, *tip, index, index == tip->tracking);
        return 0;
    }
    case TTM_GETTOOLINFO:
    case TTM_SETTOOLINFO: {
        auto* info = reinterpret_cast<TTTOOLINFO*>(lParam);
        if (!ValidInfo(info))
            return FALSE;
        int index = FindTool(*tip, info);
        if (index < 0)
            return FALSE;
        Tool& tool = tip->tools[static_cast<size_t>(index)];
        if (msg == TTM_GETTOOLINFO) {
            FillInfo(tool, info, true);
        } else {
            tool.flags = info->uFlags;
            tool.rect = info->rect;
            tool.hinst = info->hinst;
            if (info->cbSize >= TTTOOLINFO_V2_SIZE)
                tool.lParam = info->lParam;
            SetText(tool, info);
        }
        return TRUE;
    }
    case TTM_GETTEXT: {
        auto* info = reinterpret_cast<TTTOOLINFO*>(lParam);
        int index = FindTool(*tip, info);
        if (index >= 0 && info->lpszText) {
            const Tool& tool = tip->tools[static_cast<size_t>(index)];
            // A callback tool has no stored text, so the caller gets an empty string. wParam is
            // the buffer's size, with 80 assumed when it is 0.
            CopyText(tool.callback ? std::string() : tool.text, info->lpszText, wParam ? static_cast<int>(wParam) : 80);
        }
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(tip->tools.size());
    case TTM_ENUMTOOLS: {
        auto* info = reinterpret_cast<TTTOOLINFO*>(lParam);
        if (!ValidInfo(info) || wParam >= tip->tools.size())
            return FALSE;
        FillInfo(tip->tools[wParam], info, true);
        return TRUE;
    }
    case TTM_GETCURRENTTOOL: {
        int index = tip->shown ? (tip->tracking >= 0 ? tip->tracking : tip->current) : -1;
        if (index < 0)
            return FALSE;
        auto* info = reinterpret_cast<TTTOOLINFO*>(lParam);
        // The structure is optional: without a valid one, the caller still learns from TRUE that a
        // tip is showing.
        if (ValidInfo(info))
            FillInfo(tip->tools[static_cast<size_t>(index)], info, true);
        return TRUE;
    }
    case TTM_HITTEST: {
        auto* hit = reinterpret_cast<TTHITTESTINFO*>(lParam);
        if (!hit)
            return FALSE;
        POINT pt = hit->pt;
        ClientToScreen(hit->hwnd, &pt);
        int index = HitTool(*tip, pt);
        if (index < 0)
            return FALSE;
        if (hit->ti.cbSize >= TTTOOLINFO_V1_SIZE)
            FillInfo(tip->tools[static_cast<size_t>(index)], &hit->ti, false);
        return TRUE;
    }
    case TTM_WINDOWFROMPOINT:
        return reinterpret_cast<LRESULT>(WindowFromPoint(*reinterpret_cast<const POINT*>(lParam)));
    case TTM_RELAYEVENT:
        Relay(hwnd, *tip, reinterpret_cast<const MSG*>(lParam));
        return 0;
    case TTM_TRACKACTIVATE: {
        int index = FindTool(*tip, reinterpret_cast<const TTTOOLINFO*>(lParam));
        if (wParam && index >= 0) {
            // Set before Show, so that a hide or a query during its notifications refers to the
            // tracked tool.
            tip->tracking = index;
            Show(hwnd, *tip, index, true);
        } else if (!wParam) {
            // Hidden first, while tracking still names the tool that must get TTN_POP. The tool
            // named in the message plays no part in switching off.
            Hide(hwnd, *tip);
            tip->tracking = -1;
        }
        return 0;
    }
    case TTM_TRACKPOSITION:
        tip->trackPos = { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        // Each new position goes through the whole of Show, so a callback tool is asked for its
        // text again on every move.
        if (tip->shown && tip->tracking >= 0)
            Show(hwnd, *tip, tip->tracking, true);
        return 0;
    case TTM_SETTIPBKCOLOR:
        tip->back = static_cast<COLORREF>(wParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case TTM_SETTIPTEXTCOLOR:
        tip->textColor = static_cast<COLORREF>(wParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case TTM_GETTIPBKCOLOR:
        return tip->back == CLR_DEFAULT ? SysColor(COLOR_INFOBK) : tip->back;
    case TTM_GETTIPTEXTCOLOR:
        return tip->textColor == CLR_DEFAULT ? SysColor(COLOR_INFOTEXT) : tip->textColor;
    case TTM_SETMAXTIPWIDTH: {
        int old = tip->maxWidth;
        // A visible tip keeps its size until the next Show, for instance through TTM_UPDATE.
        tip->maxWidth = static_cast<int>(lParam);
        return old;
    }
    case TTM_GETMAXTIPWIDTH:
        return tip->maxWidth;
    case TTM_SETMARGIN:
        if (lParam)
            tip->margin = *reinterpret_cast<const RECT*>(lParam);
        return 0;
    case TTM_GETMARGIN:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = tip->margin;
        return 0;
    case TTM_POP:
        Hide(hwnd, *tip);
        return 0;
    case TTM_POPUP: {
        // Shows the current (or the hit) tool at once.
        POINT pt;
        GetCursorPos(&pt);
        // Stored because Show places an untracked tip from lastPoint.
        tip->lastPoint = pt;
        int index = HitTool(*tip, pt);
        if (index >= 0) {
            tip->current = index;
            Show(hwnd, *tip, index, false);
        }
        return 0;
    }
    case TTM_UPDATE:
        if (tip->shown)
            Show(hwnd, *tip, tip->tracking >= 0 ? tip->tracking : tip->current, tip->tracking >= 0);
        return 0;
    case TTM_ADJUSTRECT: {
        // TRUE: a text rectangle becomes the window rectangle that shows it; FALSE: the reverse.
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return FALSE;
        // For a plain tip without margin, the text rectangle (10, 10, 110, 26) becomes the window
        // (7, 8, 113, 28), and the reverse call gives it back. A balloon's top moves by 8 + 12 =
        // 20.
        RECT border = Border(hwnd, *tip);
        int stem = IsBalloon(hwnd) ? kBalloonStem : 0;
        int sign = wParam ? 1 : -1;
        r->left -= sign * border.left;
        r->top -= sign * (border.top + stem);
        r->right += sign * border.right;
        r->bottom += sign * border.bottom;
        return TRUE;
    }
    case TTM_GETBUBBLESIZE: {
        auto* info = reinterpret_cast<TTTOOLINFO*>(lParam);
        int index = FindTool(*tip, info);
        if (index < 0)
            return 0;
        std::string text = TextOf(hwnd, tip->tools[static_cast<size_t>(index)]);
        SIZE size = TextSize(hwnd, *tip, text);
        RECT border = Border(hwnd, *tip);
        return MAKELONG(size.cx + border.left + border.right, size.cy + border.top + border.bottom);
    }
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// Returns the tooltip's own handle while its tip is visible, and null when it is hidden or the
// window has no tooltip state.
HWND ToolTipShownWindow(HWND tooltip)
{
    auto* tip = StateOf<ToolTip>(tooltip);
    return tip && tip->shown ? tooltip : nullptr;
}

} // namespace lum::comctl
