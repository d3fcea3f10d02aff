#include "appframe/VLMainView.h"

#include "appframe/VLMainFrm.h"
#include "resources/app_ids.h"

#include "uikit/FontManager.h"
#include "uikit/UIFlatToolbarMenu.h"
#include "uikit/UITheme.h"

#include "afxapp.h"

IMPLEMENT_DYNAMIC(VLMainView, CView)

BEGIN_MESSAGE_MAP(VLMainView, CView)
    ON_WM_ERASEBKGND()
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_COMMAND(ID_FILE_SAVE, OnIgnoredCommand)
    ON_COMMAND(ID_FILE_PRINT, OnIgnoredCommand)
    ON_MESSAGE(WM_FRAME_ACTIVATE, OnFrameActivate)
    ON_MESSAGE(WM_OPEN_MENU_BAR, OnOpenMenuBar)
    ON_WM_NCPAINT()
    // The view shows no document of its own (the scenes print their photos),
    // so the class library's view printing (direct print, print preview) has
    // nothing to print and is left out; no menu or key sends those commands.
END_MESSAGE_MAP()

VLMainView::VLMainView() = default;

VLMainView::~VLMainView() = default;

BOOL VLMainView::OnEraseBkgnd(CDC*) { return TRUE; }

BOOL VLMainView::PreCreateWindow(CREATESTRUCT& cs)
{
    // The frame's skin is the only border: the view meets it edge to edge.
    cs.style &= ~WS_BORDER;
    return CView::PreCreateWindow(cs);
}

void VLMainView::OnDraw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, kBackground);
}

int VLMainView::OnCreate(LPCREATESTRUCT create)
{
    if (CView::OnCreate(create) == -1)
        return -1;
    ModifyStyle(0, WS_CLIPCHILDREN);
    if (!m_menuBar)
        CreateMenuBar();
    return 0;
}

BOOL VLMainView::CreateMenuBar()
{
    if (m_menuBar)
        return TRUE;
    CRect client;
    GetClientRect(&client);
    auto bar = std::make_unique<UIFlatToolbarMenu>();
    if (!bar->Create(CRect(0, 0, client.Width(), kMenuBarHeight), this, kMenuBarId))
        return FALSE;
    const COLORREF text[4] = { RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(128, 128, 128) };
    const COLORREF back[4] = { MenuBG, ThemeSelect, ThemeSelect, MenuBG };
    bar->SetColors(text, back, MenuBorder, Theme, 0, MenuBorder);
    bar->SetIconWidth(20);
    bar->SetIconHeight(22);
    LOGFONT font {};
    if (FontManager::Instance()->GetLogFont(&font))
        bar->SetFont(&font);
    bar->LoadMenu(m_menuId);
    m_menuBar = std::move(bar);
    m_menuShown = TRUE;
    return TRUE;
}

void VLMainView::DestroyMenuBar()
{
    if (!m_menuBar)
        return;
    if (m_menuBar->GetSafeHwnd())
        m_menuBar->DestroyWindow();
    m_menuBar.reset();
    m_menuShown = FALSE;
}

void VLMainView::ShowMenuBar(BOOL show)
{
    if (show)
        CreateMenuBar();
    else
        DestroyMenuBar();
}

void VLMainView::SetMenuId(UINT id)
{
    m_menuId = id;
    if (!GetSafeHwnd())
        return;
    DestroyMenuBar();
    CreateMenuBar();
}

void VLMainView::OnSize(UINT type, int cx, int cy)
{
    CView::OnSize(type, cx, cy);
    if (m_menuBar && m_menuBar->GetSafeHwnd()) {
        CRect bar;
        m_menuBar->GetWindowRect(&bar);
        ScreenToClient(&bar);
        m_menuBar->MoveWindow(bar.left, bar.top, cx, kMenuBarHeight, TRUE);
    }
}

// Saving and printing the empty document do nothing.
void VLMainView::OnIgnoredCommand() { }

LRESULT VLMainView::OnOpenMenuBar(WPARAM wParam, LPARAM lParam)
{
    UIFlatToolbarMenu* bar = m_menuBar.get();
    if (!bar || !bar->GetSafeHwnd())
        return 1;
    if (wParam) {
        bar->HandleKey(static_cast<UINT>(wParam), static_cast<BOOL>(lParam));
        return 1;
    }
    const HWND focus = ::GetFocus();
    if (focus && (focus == bar->GetSafeHwnd() || ::IsChild(bar->GetSafeHwnd(), focus)))
        bar->SelectItem(-1, FALSE);
    else
        bar->SelectItem(0, FALSE);
    return 1;
}

LRESULT VLMainView::OnFrameActivate(WPARAM wParam, LPARAM)
{
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        child->SendMessage(WM_FRAME_ACTIVATE, wParam, 0);
    return 1;
}

void VLMainView::OnNcPaint()
{
    if (VLMainFrm* frame = VLMainFrm::GetMainFrame())
        frame->PaintBorder(this, TRUE);
}

BOOL VLMainView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // The scene window (the topmost child first) decides a command's state;
    // the rest of the routing follows, and what nobody updates stays enabled
    // (the frame does not disable commands without a handler).
    if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            CWnd* window = CWnd::FromHandlePermanent(child);
            if (window && window->OnCmdMsg(nID, nCode, pExtra, handlerInfo))
                return TRUE;
        }
    }
    return CView::OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}
