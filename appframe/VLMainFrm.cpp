/*
 * Runs the program's main window: it restores and saves the placement, paints the frame and
 * caption with the skin, and passes commands, activation, wheel and power messages on to other
 * windows. PreCreateWindow chooses the rectangle, OnCreate sets up colours, skin and caption, and
 * ActivateFrame finishes a maximised start. Those steps share m_restoredRect, which is set only
 * between a maximised creation and the first activation, and OnSize holds back its height
 * correction meanwhile. OnDestroy writes the placement that the next start reads.
 */
#include "appframe/VLMainFrm.h"

#include "appframe/PreferencesDlg.h"
#include "appshared/ApplicationStack.h"
#include "appshared/SceneManager.h"
#include "resources/app_ids.h"

#include "calendar/HolidayCalendar.h"
#include "uikit/CommandWindowList.h"
#include "uikit/FlatPopupMenuManager.h"
#include "uikit/SkinCaption.h"
#include "uikit/SkinImage.h"
#include "uikit/UITheme.h"

#include "afxapp.h"
#include "env/RegKey.h"
#include "kernel_files.h"
#include "shell.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(VLMainFrm, CFrameWnd)

namespace {

// The wheel message of old mouse drivers, registered when the program starts.
const UINT g_oldWheelMessage = RegisterWindowMessage("MSWHEEL_ROLLMSG");

constexpr COLORREF kGreyText = RGB(128, 128, 128);
constexpr COLORREF kBlackText = RGB(0, 0, 0);

// The popup menus' colours from the theme: text, highlighted text, unused,
// disabled text; background, highlight and two unused.
void SetPopupMenuColors()
{
    const COLORREF text[4] = { kBlackText, kBlackText, kBlackText, kGreyText };
    const COLORREF back[4] = { MenuBG, ThemeSelect, ThemeSelect, MenuBG };
    FlatPopupMenuManager* menus = FlatPopupMenuManager::Instance();
    menus->SetColors(text, back, MenuBorder, Theme, 0);
    menus->SetIconWidth(20);
    menus->SetIconHeight(22);
}

RECT WorkAreaOfDesktop()
{
    RECT area {};
    if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0))
        area = { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    return area;
}

// Returning TRUE keeps the enumeration going. The message is posted, not sent, so no child's
// handling holds up the others.
BOOL CALLBACK PostPowerQuery(HWND child, LPARAM lParam)
{
    ::PostMessage(child, WM_POWERBROADCAST, 0, lParam);
    return TRUE;
}

// The restored rectangle and show command the last run kept; false when
// there are none or the rectangle is empty.
bool ReadPlacement(RECT* rect, DWORD* showCmd)
{
    const RegKey placement(RegKey::UserProgramVersion, VLMainFrm::kPlacementKey);
    DWORD left = 0, top = 0, right = 0, bottom = 0;
    // Coordinates are stored as unsigned values and compared as signed ones, since a window left
    // of or above the primary screen has negative ones: a left of -1200 is stored as 0xFFFFFB50,
    // and an unsigned comparison with a right of 100 would reject it.
    const bool stored = placement.GetDWORD("ShowCmd", showCmd) && placement.GetDWORD("Left", &left)
        && placement.GetDWORD("Top", &top) && placement.GetDWORD("Right", &right) && placement.GetDWORD("Bottom", &bottom)
        && static_cast<LONG>(right) > static_cast<LONG>(left) && static_cast<LONG>(bottom) > static_cast<LONG>(top);
    if (stored)
        *rect = { static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom) };
    return stored;
}

// No placement yet: three quarters of the work area, in its middle.
RECT DefaultPlacement(const RECT& desktop)
{
    // A work area of 1920 by 1040 at the origin gives a window of 1440 by 780 at (240, 130).
    const LONG width = (desktop.right - desktop.left) * 3 / 4;
    const LONG height = (desktop.bottom - desktop.top) * 3 / 4;
    RECT rect {};
    rect.left = desktop.left + (desktop.right - desktop.left - width) / 2;
    rect.top = desktop.top + (desktop.bottom - desktop.top - height) / 2;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    return rect;
}

// A window made maximised lies as a maximised window does: its side frames
// beyond the (virtual) screen, its caption on it.
void PlaceMaximised(CREATESTRUCT& cs)
{
    RECT screen { GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0 };
    screen.right = screen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    screen.bottom = screen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    RECT frame {};
    // Adjusting an empty rectangle yields the frame's extents, left and top negative. The left
    // extent serves for the top too, because the top one includes the caption and would push it
    // off the screen. With extents -8, -31, 8, 8 and a 1920 by 1080 screen the window lies at (-8,
    // -8) and measures 1936 by 1096.
    AdjustWindowRectEx(&frame, cs.style, FALSE, cs.dwExStyle);
    cs.x = screen.left + frame.left;
    cs.y = screen.top + frame.left;
    cs.cx = screen.right - screen.left - frame.left + frame.right;
    cs.cy = screen.bottom - screen.top - frame.left + frame.bottom;
}

} // namespace

BEGIN_MESSAGE_MAP(VLMainFrm, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZING()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_ERASEBKGND()
    ON_COMMAND(ID_HELP, OnHelp)
    ON_UPDATE_COMMAND_UI(ID_HELP, OnUpdateHelp)
    ON_COMMAND(ID_PREFERENCES, OnPreferences)
    ON_WM_ACTIVATE()
    ON_WM_NCPAINT()
    ON_WM_SYSCOMMAND()
    ON_WM_MENUCHAR()
    ON_WM_CLOSE()
    ON_WM_QUERYENDSESSION()
    ON_MESSAGE(WM_PAINT_CAPTION, OnPaintCaption)
    ON_WM_ACTIVATEAPP()
    ON_REGISTERED_MESSAGE(g_oldWheelMessage, OnOldWheel)
    ON_MESSAGE(WM_OPEN_MENU_BAR, OnOpenMenuBar)
    ON_MESSAGE(WM_POWERBROADCAST, OnPowerBroadcast)
    ON_MESSAGE(WM_HOLIDAYS_CHANGED, OnHolidaysChanged)
END_MESSAGE_MAP()

VLMainFrm::VLMainFrm()
{
    // Commands nobody updates stay as the menu has them (enabled), as the
    // view's command enabling expects.
    m_bAutoMenuEnable = FALSE;
}

VLMainFrm::~VLMainFrm() = default;

// Null until the application has a main window of this class, so callers have to check the result.
VLMainFrm* VLMainFrm::GetMainFrame()
{
    CWinApp* app = AfxGetApp();
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    return main && main->IsKindOf(RUNTIME_CLASS(VLMainFrm)) ? static_cast<VLMainFrm*>(main) : nullptr;
}

// OnCreate sets a window property of this name and OnDestroy removes it, so the name has to stay
// the same while the window lives.
CString VLMainFrm::InstancePropertyName()
{
    CWinApp* app = AfxGetApp();
    return CString(app && app->m_pszExeName ? app->m_pszExeName : "lumarchive");
}

int VLMainFrm::AddRelayWindow(HWND window)
{
    // A window is listed once; a new one goes to the front, so the latest added comes first.
    if (std::find(m_relayWindows.begin(), m_relayWindows.end(), window) == m_relayWindows.end())
        m_relayWindows.insert(m_relayWindows.begin(), window);
    return 1;
}

int VLMainFrm::RemoveRelayWindow(HWND window)
{
    m_relayWindows.erase(std::remove(m_relayWindows.begin(), m_relayWindows.end(), window), m_relayWindows.end());
    return 1;
}

void VLMainFrm::RegisterCommandWindow(HWND window) { CommandWindowList::Instance()->Add(window); }

void VLMainFrm::UnregisterCommandWindow(HWND window) { CommandWindowList::Instance()->Remove(window); }

HACCEL VLMainFrm::SetAccelTable(HACCEL table)
{
    // A null table is refused and the current one stays, so null as an answer means either that or
    // that there was no table before.
    if (!table)
        return nullptr;
    HACCEL previous = m_hAccelTable;
    m_hAccelTable = table;
    return previous;
}

void VLMainFrm::FitInto(RECT& rect, const RECT& area)
{
    // Limiting the size first keeps the upper bound of std::clamp from falling below its lower
    // one. In an area of 1920 by 1040 at the origin, a rectangle of 800 by 600 at (1800, 900)
    // keeps its size and moves to (1120, 440).
    const LONG width = std::min(rect.right - rect.left, area.right - area.left);
    const LONG height = std::min(rect.bottom - rect.top, area.bottom - area.top);
    const LONG left = std::clamp(rect.left, area.left, area.right - width);
    const LONG top = std::clamp(rect.top, area.top, area.bottom - height);
    rect = { left, top, left + width, top + height };
}

BOOL VLMainFrm::PreCreateWindow(CREATESTRUCT& cs)
{
    const RECT desktop = WorkAreaOfDesktop();
    RECT rect {};
    DWORD showCmd = 0;
    bool maximised = false;
    if (ReadPlacement(&rect, &showCmd)) {
        CWinApp* app = AfxGetApp();
        // The stored show command counts only when the program was started with a normal or
        // default one; a start asked to be minimised, say, stays so. The stored rectangle is used
        // either way.
        if (app && (app->m_nCmdShow == SW_SHOWNORMAL || app->m_nCmdShow == SW_SHOWDEFAULT)) {
            maximised = showCmd == SW_SHOWMAXIMIZED;
            app->m_nCmdShow = maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        }
    } else {
        rect = DefaultPlacement(desktop);
    }
    // The minimum comes before the fitting, so on a work area smaller than the minimum the area
    // wins.
    rect.right = std::max(rect.right, rect.left + kMinWidth);
    rect.bottom = std::max(rect.bottom, rect.top + kMinHeight);
    FitInto(rect, desktop);
    MONITORINFO monitor {};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfo(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &monitor))
        FitInto(rect, monitor.rcWork);
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    m_restoredRect.reset();
    if (maximised) {
        // Made at the size it is shown at, so that the scenes and the list are
        // laid out once, for the screen; the restored rectangle is set once shown.
        m_restoredRect = rect;
        PlaceMaximised(cs);
    }

    // The class has no background brush, which goes with OnEraseBkgnd: the skin does the painting.
    if (!cs.lpszClass) {
        HICON icon = ::LoadIcon(ToolkitResources(), MAKEINTRESOURCE(IDR_MAINFRAME));
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), nullptr, icon);
    }
    return CFrameWnd::PreCreateWindow(cs);
}

int VLMainFrm::OnCreate(LPCREATESTRUCT create)
{
    ::SetProp(m_hWnd, InstancePropertyName(), reinterpret_cast<HANDLE>(1));
    // Read once, before any skinned window of the program paints.
    LoadThemeColors();
    SetPopupMenuColors();
    // Colours and skin are set before the base call, because that call creates the frame's view
    // and with it windows that may use them.
    m_skin.SetMainWindow(this);
    if (CFrameWnd::OnCreate(create) == -1)
        return -1;
    // The view's flat menu bar replaces the window's own menu.
    ::SetMenu(m_hWnd, nullptr);
    // A menu taken off its window is no longer destroyed with it, so it is destroyed here, and the
    // member is cleared so that the base class does not use a dead handle.
    if (m_hMenuDefault) {
        ::DestroyMenu(m_hMenuDefault);
        m_hMenuDefault = nullptr;
    }
    ModifyStyle(0, WS_CLIPCHILDREN);
    // The caption's small icon is the program's.
    if (HICON small = static_cast<HICON>(::LoadImage(ToolkitResources(), MAKEINTRESOURCE(IDR_MAINFRAME), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0)))
        ::SetClassLongPtr(m_hWnd, GCLP_HICONSM, reinterpret_cast<LONG_PTR>(small));
    m_caption.Install(this, WM_PAINT_CAPTION);

    // A registration of an earlier run that ended without leaving is cleared.
    CString title;
    title.LoadString(AFX_IDS_APP_TITLE);
    ApplicationStack* stack = ApplicationStack::GetInstance();
    // This clears by title, so it comes before the window registers itself.
    stack->UnregisterByName(title);
    stack->RegisterMain(m_hWnd);

    const RegKey program(RegKey::UserProgramVersion, nullptr);
    DWORD firstBoot = 0;
    // A missing value counts as zero. OnFirstBoot's answer is stored, so an answer of zero makes
    // it run again at the next start.
    if (!program.GetDWORD("FirstBoot", &firstBoot) || firstBoot == 0)
        program.SetDWORD("FirstBoot", OnFirstBoot());
    return 0;
}

void VLMainFrm::ActivateFrame(int cmdShow)
{
    CFrameWnd::ActivateFrame(cmdShow);
    if (!m_restoredRect)
        return;
    const CRect restored = *m_restoredRect;
    // Taken out before the window is moved or its placement set: both can send WM_SIZE at once,
    // and OnSize corrects the height only when no rectangle is pending.
    m_restoredRect.reset();
    WINDOWPLACEMENT placement {};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(&placement))
        return;
    if (IsZoomed()) {
        // Only the restored rectangle changes; the window stays maximised and takes this rectangle
        // when the user restores it.
        placement.rcNormalPosition = restored;
        SetWindowPlacement(&placement);
    } else {
        // Not shown maximised after all: the stored rectangle it would have had.
        MoveWindow(&restored);
    }
}

void VLMainFrm::OnDestroy()
{
    ApplicationStack::GetInstance()->Unregister(m_hWnd);
    CFrameWnd::OnDestroy();
    // The window handle is still valid during WM_DESTROY, so the placement can be read after the
    // base call.
    SavePlacement();
    ::RemoveProp(m_hWnd, InstancePropertyName());
    CommandWindowList::DestroyInstance();
}

void VLMainFrm::SavePlacement()
{
    WINDOWPLACEMENT placement {};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(&placement))
        return;
    const RegKey key(RegKey::UserProgramVersion, kPlacementKey);
    // This is the restored rectangle even while the window is maximised or minimised. A minimised
    // window is saved as a normal one, so the next start does not come up minimised because of it.
    const RECT& normal = placement.rcNormalPosition;
    key.SetDWORD("ShowCmd", IsZoomed() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    key.SetDWORD("Left", static_cast<DWORD>(normal.left));
    key.SetDWORD("Top", static_cast<DWORD>(normal.top));
    key.SetDWORD("Right", static_cast<DWORD>(normal.right));
    key.SetDWORD("Bottom", static_cast<DWORD>(normal.bottom));
}

// With a caption of 23 a height of 700 is right and 701 wrong; with a caption of 22 it is the
// other way round.
bool VLMainFrm::HeightParityWrong(int height)
{
    // An odd caption wants an even window, an even caption an odd one.
    const bool captionOdd = GetSystemMetrics(SM_CYCAPTION) % 2 != 0;
    const bool heightEven = height % 2 == 0;
    return captionOdd != heightEven;
}

void VLMainFrm::OnSizing(UINT edge, LPRECT rect)
{
    CFrameWnd::OnSizing(edge, rect);
    if (!HeightParityWrong(rect->bottom - rect->top))
        return;
    // An odd caption shrinks the window by one and an even one enlarges it. Only the dragged edge
    // moves, so the opposite one stands still: with a caption of 23, dragging the bottom to a
    // height of 701 gives 700. Dragging a side edge leaves the height alone.
    const int step = GetSystemMetrics(SM_CYCAPTION) % 2 != 0 ? -1 : 1;
    if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
        rect->top -= step;
    else if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT)
        rect->bottom += step;
}

void VLMainFrm::OnSize(UINT type, int cx, int cy)
{
    if (type == SIZE_RESTORED && !m_restoredRect) {
        CRect window;
        GetWindowRect(&window);
        // Corrected once per height: a window manager that insists on its size wins.
        if (HeightParityWrong(window.Height()) && window.Height() != m_parityFixedHeight) {
            // Noted before SetWindowPos, which sends a nested WM_SIZE: should the window come back
            // at this same height, it is left alone instead of being corrected forever.
            m_parityFixedHeight = window.Height();
            const int step = GetSystemMetrics(SM_CYCAPTION) % 2 != 0 ? -1 : 1;
            SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + step,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            // The nested WM_SIZE has already brought the corrected size to the base class, so the
            // outdated one is dropped.
            return;
        }
    }
    CFrameWnd::OnSize(type, cx, cy);
}

void VLMainFrm::OnGetMinMaxInfo(MINMAXINFO* info)
{
    info->ptMinTrackSize = { kMinWidth, kMinHeight };
    info->ptMaxTrackSize = { GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
}

// Reports the background as erased, so it is not cleared before the skin paints, which would
// flicker.
BOOL VLMainFrm::OnEraseBkgnd(CDC*) { return TRUE; }

void VLMainFrm::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    // The skin learns the new state first, so that whatever repaints during the base call or on
    // WM_FRAME_ACTIVATE already draws with it.
    m_skin.SetActive(state != WA_INACTIVE);
    CFrameWnd::OnActivate(state, other, minimized);
    SendFrameActivate(state != WA_INACTIVE);
}

void VLMainFrm::SendFrameActivate(BOOL active)
{
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessage(child, WM_FRAME_ACTIVATE, active ? 1 : 0, 0);
}

void VLMainFrm::PaintBorder(CWnd* window, BOOL withCaption)
{
    CWindowDC dc(window);
    CRect outer;
    window->GetWindowRect(&outer);
    CRect client;
    window->GetClientRect(&client);
    window->ClientToScreen(&client);
    // A window DC starts at the window's outer corner, so the client area is converted to match:
    // with the window at (100, 50), a client area starting at (108, 81) on the screen is excluded
    // from (8, 31) on.
    client.OffsetRect(-outer.left, -outer.top);
    dc.ExcludeClipRect(&client);
    if (!withCaption) {
        const CRect caption = CCaptionPainter::GetCaptionRect(window);
        dc.ExcludeClipRect(&caption);
    }
    m_skin.PaintFrame(window, &dc);
}

// The base class is not called, so the system's own frame is not drawn. The caption is left out
// here because WM_PAINT_CAPTION paints it.
void VLMainFrm::OnNcPaint() { PaintBorder(this, FALSE); }

void VLMainFrm::OnSysCommand(UINT id, LPARAM lParam)
{
    // Alt, or Alt with a letter, goes to the flat menu bar; Alt with a blank
    // still opens the system menu.
    if ((id & 0xFFF0) == SC_KEYMENU && lParam != ' ') {
        PostMessage(WM_OPEN_MENU_BAR, static_cast<WPARAM>(lParam), 1);
        return;
    }
    CFrameWnd::OnSysCommand(id, lParam);
}

LRESULT VLMainFrm::OnMenuChar(UINT character, UINT flags, CMenu* menu)
{
    if (character != ' ') {
        // Posted, so the flat menu bar opens only after this answer has closed the menu that is
        // active now.
        PostMessage(WM_OPEN_MENU_BAR, character, 1);
        return 0x10000; // MNC_CLOSE
    }
    return CFrameWnd::OnMenuChar(character, flags, menu);
}

void VLMainFrm::OnClose()
{
    // The current scene may refuse.
    if (const SceneManager* scenes = GetSceneManager(); scenes && !scenes->CanCloseProgram())
        return;
    CFrameWnd::OnClose();
}

BOOL VLMainFrm::OnQueryEndSession()
{
    // A shutdown or log-off goes on only once the program has closed.
    const HWND self = m_hWnd;
    const BOOL agreed = static_cast<BOOL>(Default());
    ::SendMessage(self, WM_CLOSE, 0, 0);
    // A scene that refuses to close leaves the window standing, and the answer is then FALSE.
    return agreed && !::IsWindow(self);
}

LRESULT VLMainFrm::OnPaintCaption(WPARAM wParam, LPARAM lParam)
{
    // A request without data drops the cached font; the next painting builds it again from the
    // system's current metrics.
    if (!lParam) {
        m_captionFont.DeleteObject();
        return 0;
    }
    const auto* request = reinterpret_cast<const CaptionPaintRequest*>(lParam);
    CDC* dc = request->dc;
    // The background goes first, as icon, buttons and text are drawn over it.
    PaintSkinCaption(this, dc, request->left, request->top, static_cast<BOOL>(wParam));
    const int icon = m_caption.DrawCaptionIcon(request);
    const int buttons = m_caption.DrawCaptionButtons(request);
    if (!m_captionFont.GetSafeHandle()) {
        NONCLIENTMETRICS metrics {};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        metrics.lfCaptionFont.lfWeight = FW_BOLD;
        m_captionFont.CreateFontIndirect(&metrics.lfCaptionFont);
    }
    CString text = GetTitle();
    if (CDocument* document = GetActiveDocument())
        text += " " + document->GetTitle();
    CFont* old = dc->SelectObject(&m_captionFont);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(CaptionTextColor);
    // The text gets the room between icon and buttons: answers of 20 and 60 at a width of 800
    // leave it 22 to 740, and a longer title ends in an ellipsis.
    CRect rect(icon + 2, 0, request->width - buttons, request->height);
    dc->DrawText(text, &rect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    dc->SelectObject(old);
    return 0;
}

void VLMainFrm::OnActivateApp(BOOL active, DWORD thread)
{
    CFrameWnd::OnActivateApp(active, thread);
    // RDW_FRAME includes the border and caption, which an ordinary invalidation of the client area
    // would leave as they were.
    if (active)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
}

LRESULT VLMainFrm::OnOldWheel(WPARAM wParam, LPARAM lParam)
{
    WORD keys = 0;
    if (GetKeyState(VK_CONTROL) < 0)
        keys |= MK_CONTROL;
    if (GetKeyState(VK_SHIFT) < 0)
        keys |= MK_SHIFT;
    // The old message carries the wheel's turn alone in wParam, while WM_MOUSEWHEEL wants it in
    // the high word with the keys in the low one: a turn of 120 with Ctrl held becomes 0x00780008.
    const WPARAM wheel = MAKEWPARAM(keys, static_cast<WORD>(wParam));
    HWND target = ::GetFocus();
    if (!target)
        return SendMessage(WM_MOUSEWHEEL, wheel, lParam);
    const HWND desktop = ::GetDesktopWindow();
    LRESULT answer = 0;
    // Starts at the focus window and climbs through its parents until one gives a nonzero answer,
    // so a control that ignores the wheel leaves it to the window around it.
    while (target && target != desktop) {
        answer = ::SendMessage(target, WM_MOUSEWHEEL, wheel, lParam);
        if (answer)
            break;
        target = ::GetParent(target);
    }
    return answer;
}

LRESULT VLMainFrm::OnOpenMenuBar(WPARAM wParam, LPARAM lParam)
{
    // The flat menu bar is the view's: the view opens it (VLMainView).
    if (CView* view = GetActiveView(); view && view->GetSafeHwnd())
        view->SendMessage(WM_OPEN_MENU_BAR, wParam, lParam);
    return 1;
}

LRESULT VLMainFrm::OnPowerBroadcast(WPARAM wParam, LPARAM lParam)
{
    // EnumChildWindows reaches descendants at every depth, not just direct children. Other power
    // events are answered without being passed on.
    if (wParam == 0)
        ::EnumChildWindows(m_hWnd, PostPowerQuery, lParam);
    return 1;
}

LRESULT VLMainFrm::OnHolidaysChanged(WPARAM, LPARAM)
{
    HolidayCalendar::GetInstance().Reload();
    return 1;
}

// Empty when no help file is set or the file does not exist. OnUpdateHelp enables the command by
// this same answer, and OnHelp asks again because the file may have gone since.
CString VLMainFrm::HelpFilePath()
{
    CWinApp* app = AfxGetApp();
    const CString path(app && app->m_pszHelpFilePath ? app->m_pszHelpFilePath : "");
    if (path.IsEmpty() || GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        return CString();
    return path;
}

void VLMainFrm::OnHelp()
{
    const CString path = HelpFilePath();
    if (!path.IsEmpty())
        ShellExecute(nullptr, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
}

void VLMainFrm::OnUpdateHelp(CCmdUI* ui) { ui->Enable(!HelpFilePath().IsEmpty()); }

void VLMainFrm::OnPreferences()
{
    // The scenes that offer the preferences (the browser) run the dialog
    // themselves and refresh their views; without a scene the frame runs it.
    if (const SceneManager* scenes = GetSceneManager(); scenes && scenes->HasSceneWindow())
        return;
    PreferencesDlg dialog(this);
    dialog.DoModal();
}

BOOL VLMainFrm::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The listed windows, scenes among them, get the command before the frame does. The result is
    // not used, so the frame's own routing follows even for a command a scene has handled;
    // OnPreferences therefore steps back while there is a scene window.
    CommandWindowList::Instance()->RouteCommand(wParam, lParam);
    // Direct printing ends with the listed windows, so the frame's and view's own command handling
    // does not see it.
    if (LOWORD(wParam) == ID_FILE_PRINT_DIRECT)
        return TRUE;
    return CFrameWnd::OnCommand(wParam, lParam);
}

void VLMainFrm::OnUpdateFrameTitle(BOOL)
{
    CString text = m_strTitle + " ";
    if (CDocument* document = GetActiveDocument())
        text += document->GetTitle();
    CString current;
    GetWindowText(current);
    // Set only when it differs, which spares the caption a needless repaint whenever the title is
    // updated.
    if (current != text)
        SetWindowText(text);
}
