// "msctls_updown32": a pair of arrow buttons that step a position within a
// range, optionally showing it in a buddy window and reporting through
// UDN_DELTAPOS and WM_VSCROLL / WM_HSCROLL.
#include "comctl/CommonClasses.h"
#include "comctl/ControlSupport.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace lum::comctl;

// Runs an up-down control: UpDownProc turns mouse, timer and UDM_ messages into changes of the
// window's UpDown state. Clicks, repeat ticks and the buddy's arrow keys meet in Step, which asks
// the parent, then updates state, buddy and parent in that order. A buddy is attached by SetBuddy
// and given back by ReleaseBuddy; when arrow keys are wanted, BuddyProc replaces its window
// procedure and finds the old one through a window property. The range may run either way, so
// position checks sort its two ends first.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstDelayMs = 400;
constexpr UINT kRepeatMs = 100;
constexpr char kBuddyProp[] = "lum.updown.buddy"; // on the buddy: the up-down that subclassed it
constexpr char kBuddyProcProp[] = "lum.updown.proc"; // on the buddy: its procedure before that

struct UpDown {
    // Windows' default range runs from 100 down to 0.
    int lower { 100 };
    int upper { 0 };
    int pos { 0 };
    int base { 10 };
    HWND buddy { nullptr };
    // Seconds held and the increment from then on, in rising order of seconds: 1 at once, 5 after
    // two seconds, 20 after five.
    std::vector<UDACCEL> accel { { 0, 1 }, { 2, 5 }, { 5, 20 } };
    int pressed { 0 };   // 0 none, 1 the "up" (or right) half, 2 the "down" (or left) half
    DWORD pressTick { 0 };
};

bool IsHorizontal(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & UDS_HORZ) != 0; }

// The two halves: first is "up" (the upper half, or the right half of a horizontal control).
void Halves(HWND hwnd, RECT* up, RECT* down)
{
    RECT client;
    GetClientRect(hwnd, &client);
    *up = *down = client;
    if (IsHorizontal(hwnd)) {
        int mid = client.right / 2;
        down->right = mid;
        up->left = mid;
    } else {
        // A client height of 21 gives rows 0 to 9 and rows 10 to 20. PtInRect leaves out the
        // bottom and right edges, so the shared line belongs to one half.
        int mid = client.bottom / 2;
        up->bottom = mid;
        down->top = mid;
    }
}

// Separators go on the digits alone and the sign comes last, so -123456 becomes "-123,456". Base
// 16 shows the bit pattern, at least four digits wide: 255 gives 0x00FF.
std::string FormatNumber(HWND hwnd, const UpDown& ud, int value)
{
    if (ud.base == 16) {
        char buffer[16];
        snprintf(buffer, sizeof buffer, "0x%04X", static_cast<unsigned>(value) & 0xFFFFFFFFu);
        return buffer;
    }
    // Widened first because the absolute value of INT_MIN does not fit an int. For 1234567 the
    // loop inserts at 4, then at 1: "1,234,567".
    std::string digits = std::to_string(std::abs(static_cast<long long>(value)));
    if (!(GetWindowLong(hwnd, GWL_STYLE) & UDS_NOTHOUSANDS))
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(static_cast<size_t>(i), 1, ',');
    return value < 0 ? "-" + digits : digits;
}

// The number shown in the buddy, when it reads as one (thousands separators allowed).
bool ReadBuddy(const UpDown& ud, int* value)
{
    if (!ud.buddy)
        return false;
    char text[64] = {};
    GetWindowText(ud.buddy, text, sizeof text);
    std::string digits;
    for (const char* p = text; *p; ++p)
        if (*p != ',' && *p != ' ')
            digits += *p;
    if (digits.empty())
        return false;
    char* end = nullptr;
    // Base 16 accepts the 0x prefix that FormatNumber writes. Leftover text, as in "12a", fails on
    // *end; a number too long for long long comes back as an extreme that the range test rejects.
    long long parsed = std::strtoll(digits.c_str(), &end, ud.base == 16 ? 16 : 10);
    if (*end || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

void ShowInBuddy(HWND hwnd, const UpDown& ud)
{
    if (ud.buddy && (GetWindowLong(hwnd, GWL_STYLE) & UDS_SETBUDDYINT))
        SetWindowText(ud.buddy, FormatNumber(hwnd, ud, ud.pos).c_str());
}

int Clamp(const UpDown& ud, int value)
{
    // std::clamp needs its low bound first, and the default range has the larger number as its
    // lower end.
    return std::clamp(value, std::min(ud.lower, ud.upper), std::max(ud.lower, ud.upper));
}

// One step of `steps` increments towards the upper end (negative: towards the lower end).
void Step(HWND hwnd, UpDown& ud, int steps)
{
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    // The user may have typed a number since the last step, so the step starts from the text.
    // Unreadable text leaves the last position as the start.
    if (ud.buddy && (style & UDS_SETBUDDYINT)) {
        int shown;
        if (ReadBuddy(ud, &shown))
            ud.pos = Clamp(ud, shown);
    }
    // On the default range, 100 down to 0, one step up is a delta of -1; on 0 to 100 it is +1.
    int delta = ud.upper >= ud.lower ? steps : -steps;
    NMUPDOWN nm;
    nm.iPos = ud.pos;
    nm.iDelta = delta;
    if (SendNotify(hwnd, UDN_DELTAPOS, &nm.hdr))
        return; // the parent refused the change
    delta = nm.iDelta;
    int low = std::min(ud.lower, ud.upper);
    int high = std::max(ud.lower, ud.upper);
    // Added as long long so that a position near INT_MAX cannot overflow. Wrapping goes to the
    // opposite end and drops the excess: with a range of 0 to 10, position 9 and delta 5, 14
    // becomes 0, or 10 without UDS_WRAP.
    long long next = static_cast<long long>(ud.pos) + delta;
    if (next > high)
        next = (style & UDS_WRAP) ? low : high;
    else if (next < low)
        next = (style & UDS_WRAP) ? high : low;
    if (next == ud.pos)
        return;
    // State and buddy change before the scroll message, so a parent that asks for the position
    // while handling it gets the new one. The message has 16 bits for the position: 70000 arrives
    // as 4464, and UDM_GETPOS32 gives the whole number.
    ud.pos = static_cast<int>(next);
    ShowInBuddy(hwnd, ud);
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessage(parent, IsHorizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, ud.pos),
                    reinterpret_cast<LPARAM>(hwnd));
}

void EndScroll(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessage(parent, IsHorizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0),
                    reinterpret_cast<LPARAM>(hwnd));
}

// The increment for a button held for `heldMs`, from the acceleration table.
int Increment(const UpDown& ud, DWORD heldMs)
{
    // The last row whose time has passed wins, so rows, including those from UDM_SETACCEL, must
    // come in rising order of seconds. With the default table 1900 ms gives 1 and 2500 ms gives 5.
    // A zero increment still steps by 1.
    int inc = 1;
    for (const auto& a : ud.accel)
        if (heldMs >= a.nSec * 1000u)
            inc = static_cast<int>(a.nInc);
    return std::max(1, inc);
}

LRESULT CALLBACK BuddyProc(HWND buddy, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Fetched before the message is handled, since WM_NCDESTROY removes the property and the old
    // procedure still has to see that message.
    auto oldProc = reinterpret_cast<WNDPROC>(GetProp(buddy, kBuddyProcProp));
    HWND updown = static_cast<HWND>(GetProp(buddy, kBuddyProp));
    // The stored handle can outlive the up-down, or be missing after ReleaseBuddy; IsWindow then
    // lets the key go on to the old procedure.
    if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(updown)) {
        if (auto* ud = StateOf<UpDown>(updown)) {
            Step(updown, *ud, wParam == VK_UP ? 1 : -1);
            return 0;
        }
    }
    if (msg == WM_KEYUP && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(updown)) {
        EndScroll(updown);
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        RemoveProp(buddy, kBuddyProp);
        RemoveProp(buddy, kBuddyProcProp);
        SetWindowLongPtr(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc));
    }
    return oldProc ? CallWindowProc(oldProc, buddy, msg, wParam, lParam) : DefWindowProc(buddy, msg, wParam, lParam);
}

void ReleaseBuddy(UpDown& ud)
{
    HWND buddy = ud.buddy;
    ud.buddy = nullptr;
    if (!buddy || !IsWindow(buddy) || !GetProp(buddy, kBuddyProcProp))
        return;
    // Only undo our subclass when nobody subclassed the buddy after us.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtr(buddy, GWLP_WNDPROC)) == BuddyProc) {
        SetWindowLongPtr(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GetProp(buddy, kBuddyProcProp)));
        RemoveProp(buddy, kBuddyProcProp);
    }
    // When another subclass sits on top, BuddyProc stays in the chain and still needs the
    // procedure property; losing this one makes it pass the arrow keys through.
    RemoveProp(buddy, kBuddyProp);
}

// Sits beside the buddy (UDS_ALIGNRIGHT / UDS_ALIGNLEFT), taking its height and narrowing it.
void AlignToBuddy(HWND hwnd, const UpDown& ud)
{
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    if (!ud.buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
        return;
    HWND parent = GetParent(hwnd);
    RECT buddy;
    GetWindowRect(ud.buddy, &buddy);
    // GetWindowRect answers in screen coordinates and MoveWindow takes parent ones; the buddy has
    // to share the up-down's parent.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&buddy), 2);
    RECT self;
    GetWindowRect(hwnd, &self);
    int width = self.right - self.left;
    int height = buddy.bottom - buddy.top;
    // The pair fills the buddy's old place: a buddy from 10 to 110 and a 20-wide control give,
    // right-aligned, 10 to 90 and 90 to 110.
    int buddyWidth = std::max(0, buddy.right - buddy.left - width);
    if (style & UDS_ALIGNRIGHT) {
        MoveWindow(ud.buddy, buddy.left, buddy.top, buddyWidth, height, TRUE);
        MoveWindow(hwnd, buddy.left + buddyWidth, buddy.top, width, height, TRUE);
    } else {
        MoveWindow(ud.buddy, buddy.left + width, buddy.top, buddyWidth, height, TRUE);
        MoveWindow(hwnd, buddy.left, buddy.top, width, height, TRUE);
    }
}

HWND SetBuddy(HWND hwnd, UpDown& ud, HWND buddy)
{
    HWND old = ud.buddy;
    ReleaseBuddy(ud);
    if (!buddy || !IsWindow(buddy))
        return old;
    ud.buddy = buddy;
    // The style is tested when a buddy is attached, so a later change waits for the next one. Both
    // properties are set before the swap because BuddyProc reads them from its first message.
    if (GetWindowLong(hwnd, GWL_STYLE) & UDS_ARROWKEYS) {
        SetProp(buddy, kBuddyProp, hwnd);
        SetProp(buddy, kBuddyProcProp, reinterpret_cast<HANDLE>(GetWindowLongPtr(buddy, GWLP_WNDPROC)));
        SetWindowLongPtr(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc));
    }
    AlignToBuddy(hwnd, ud);
    ShowInBuddy(hwnd, ud);
    return old;
}

void Paint(HWND hwnd, const UpDown& ud)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT up, down;
    Halves(hwnd, &up, &down);
    bool enabled = IsWindowEnabled(hwnd);
    COLORREF arrow = SysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    bool horizontal = IsHorizontal(hwnd);
    for (int part = 1; part <= 2; ++part) {
        RECT r = part == 1 ? up : down;
        FillSolid(dc, r, SysColor(COLOR_BTNFACE));
        RECT edge = r;
        DrawEdge(dc, &edge, ud.pressed == part ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        if (ud.pressed == part)
            OffsetRect(&r, 1, 1);
        Arrow dir = horizontal ? (part == 1 ? Arrow::Right : Arrow::Left) : (part == 1 ? Arrow::Up : Arrow::Down);
        DrawArrowGlyph(dc, r, dir, arrow);
    }
    EndPaint(hwnd, &ps);
}

} // namespace

namespace lum::comctl {

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    UpDown* ud = StateFor<UpDown>(hwnd, msg, lParam);
    if (!ud)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE:
        // UDS_AUTOBUDDY takes the window before this one in the z-order (the previous in the dialog).
        // While the up-down is the newest sibling it is at one end of the order, and the
        // window made before it is its only neighbour, whichever end new windows join.
        if (GetWindowLong(hwnd, GWL_STYLE) & UDS_AUTOBUDDY) {
            HWND before = GetWindow(hwnd, GW_HWNDPREV);
            SetBuddy(hwnd, *ud, before ? before : GetWindow(hwnd, GW_HWNDNEXT));
        }
        return 0;
    case WM_DESTROY:
        ReleaseBuddy(*ud);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(hwnd, *ud);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!IsWindowEnabled(hwnd))
            return 0;
        RECT up, down;
        Halves(hwnd, &up, &down);
        POINT pt = PointFromLParam(lParam);
        ud->pressed = PtInRect(&up, pt) ? 1 : PtInRect(&down, pt) ? 2 : 0;
        if (!ud->pressed)
            return 0;
        if (ud->buddy && IsWindow(ud->buddy))
            SetFocus(ud->buddy);
        SetCapture(hwnd);
        ud->pressTick = GetTickCount();
        InvalidateRect(hwnd, nullptr, FALSE);
        // The first step comes at once, the second after 400 ms and later ones about 100 ms apart,
        // as WM_TIMER sets the same timer again with the shorter delay.
        Step(hwnd, *ud, ud->pressed == 1 ? 1 : -1);
        SetTimer(hwnd, kRepeatTimer, kFirstDelayMs, nullptr);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kRepeatTimer && ud->pressed) {
            // Unsigned subtraction gives the right time even when the tick count wraps past zero
            // meanwhile.
            int inc = Increment(*ud, GetTickCount() - ud->pressTick);
            Step(hwnd, *ud, ud->pressed == 1 ? inc : -inc);
            SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (ud->pressed) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back here; that call
            // then finds nothing pressed, and the parent gets a single end of scroll.
            ud->pressed = 0;
            KillTimer(hwnd, kRepeatTimer);
            InvalidateRect(hwnd, nullptr, FALSE);
            if (msg == WM_LBUTTONUP && GetCapture() == hwnd)
                ReleaseCapture();
            EndScroll(hwnd);
        }
        return 0;
    case UDM_SETRANGE:
        // The low word is the upper end and the high word the lower, both signed: MAKELONG(100, 0)
        // means 0 to 100.
        ud->upper = static_cast<SHORT>(LOWORD(lParam));
        ud->lower = static_cast<SHORT>(HIWORD(lParam));
        ud->pos = Clamp(*ud, ud->pos);
        return 0;
    case UDM_GETRANGE:
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(ud->upper), static_cast<WORD>(ud->lower)));
    case UDM_SETRANGE32:
        ud->lower = static_cast<int>(wParam);
        ud->upper = static_cast<int>(lParam);
        ud->pos = Clamp(*ud, ud->pos);
        return 0;
    case UDM_GETRANGE32:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = ud->lower;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = ud->upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int old = ud->pos;
        int wanted = msg == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<int>(lParam);
        ud->pos = Clamp(*ud, wanted);
        ShowInBuddy(hwnd, *ud);
        return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
        // With a buddy showing the number, its text is the position; text that is
        // no number answers the last position with the error flag.
        bool error = false;
        if (ud->buddy && (GetWindowLong(hwnd, GWL_STYLE) & UDS_SETBUDDYINT)) {
            int shown;
            // A number outside the range counts as an error too, and the stored position stays.
            if (ReadBuddy(*ud, &shown) && shown == Clamp(*ud, shown))
                ud->pos = shown;
            else
                error = true;
        }
        if (msg == UDM_GETPOS32) {
            if (lParam)
                *reinterpret_cast<BOOL*>(lParam) = error;
            return ud->pos;
        }
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(ud->pos), error ? 1 : 0));
    }
    case UDM_SETBUDDY:
        return reinterpret_cast<LRESULT>(SetBuddy(hwnd, *ud, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(ud->buddy);
    case UDM_SETACCEL: {
        auto* table = reinterpret_cast<const UDACCEL*>(lParam);
        if (!table || wParam == 0)
            return FALSE;
        ud->accel.assign(table, table + wParam);
        return TRUE;
    }
    case UDM_GETACCEL: {
        auto* count = reinterpret_cast<UINT*>(wParam);
        auto* table = reinterpret_cast<UDACCEL*>(lParam);
        UINT n = static_cast<UINT>(ud->accel.size());
        if (count && table) {
            // The count is the caller's room on the way in and the table's length on the way out:
            // room for 2 of 3 rows copies 2 and answers 3.
            UINT copied = std::min(*count, n);
            std::copy_n(ud->accel.begin(), copied, table);
        }
        if (count)
            *count = n;
        return n;
    }
    case UDM_SETBASE: {
        if (wParam != 10 && wParam != 16)
            return 0;
        int old = ud->base;
        ud->base = static_cast<int>(wParam);
        ShowInBuddy(hwnd, *ud);
        return old;
    }
    case UDM_GETBASE:
        return ud->base;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace lum::comctl
