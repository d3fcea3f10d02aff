/*
 * Builds frame windows with a view inside, keeps track of the active view, and routes commands,
 * focus and closing between frame, view, document and application. The creation context travels
 * with the window messages: the frame's OnCreate makes the view, and the view's OnCreate joins the
 * document. WM_INITIALUPDATE follows once the document has its data. On the way down, a view first
 * stops being the active one, then deletes itself after its window is gone, and its destructor
 * leaves the document, which may end the document as well.
 */
#include "afxdoc.h"
#include "user_resource.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CView, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_CLOSE()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // LoadFrame passes no class name, so a default class is registered here. Win32 takes a system
    // colour plus one in place of a brush; the one keeps colour 0 apart from a null brush.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, nullptr, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
    return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                       LPCSTR menuName, DWORD exStyle, CCreateContext* context)
{
    // Kept as the fixed part of the title, before which OnUpdateFrameTitle puts the document's
    // name.
    m_strTitle = windowName;
    HMENU menu = menuName ? ::LoadMenu(AfxGetResourceHandle(), menuName) : nullptr;
    // CW_USEDEFAULT in left makes all four values default. Otherwise the corners become a size:
    // left 10 and right 110 give a width of 100.
    const bool defaultRect = rect.left == CW_USEDEFAULT;
    if (!CreateEx(exStyle, className, windowName, style, defaultRect ? CW_USEDEFAULT : rect.left,
                  defaultRect ? CW_USEDEFAULT : rect.top, defaultRect ? CW_USEDEFAULT : rect.right - rect.left,
                  defaultRect ? CW_USEDEFAULT : rect.bottom - rect.top, AfxGetSafeHwnd(parent), menu, context)) {
        if (menu)
            ::DestroyMenu(menu);
        return FALSE;
    }
    m_hMenuDefault = menu;
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDHelp = resourceId;
    CString strings;
    strings.LoadString(resourceId);
    // The title is the text before the first newline, or the whole string without one. The
    // template reads its fields from the string with this same id.
    const int cut = strings.Find('\n');
    const CString title = cut >= 0 ? strings.Left(cut) : strings;
    // The menu and accelerators of the same id, when the resource library has them.
    if (!Create(nullptr, title, style, rectDefault, parent, MAKEINTRESOURCE(resourceId), 0, context))
        return FALSE;
    if (!m_hAccelTable)
        m_hAccelTable = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(resourceId));
    // With a context, the caller still has to fill the document and sends the message later
    // through InitialUpdateFrame.
    if (!context)
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
    if (!OnCreateClient(cs, context))
        return -1;
    // The view was created with an empty rectangle and gets its real size only here.
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    if (context && context->m_pNewViewClass)
        return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    CObject* object = context->m_pNewViewClass->CreateObjectOfKind(RUNTIME_CLASS(CWnd));
    if (!object)
        return nullptr;
    auto* view = static_cast<CWnd*>(object);
    // A view that fails to be created deletes itself in PostNcDestroy only
    // when its window existed; otherwise it is deleted here.
    if (!view->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, id, context)) {
        if (!view->m_hWnd)
            delete view;
        return nullptr;
    }
    // Other window classes may serve as the pane, but only a CView can be the active view.
    // OnActivateView is not called yet; InitialUpdateFrame does that.
    if (view->IsKindOf(RUNTIME_CLASS(CView)) && !m_pViewActive)
        m_pViewActive = static_cast<CView*>(view);
    return view;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_pViewActive;
    if (view == old)
        return;
    // Changed before the notifications, so a handler that asks for the active view gets the new
    // one. The old view is told first, and a repeated call with the same view tells nobody.
    m_pViewActive = view;
    if (notify) {
        if (old)
            old->OnActivateView(FALSE, view, old);
        if (view)
            view->OnActivateView(TRUE, view, old);
    }
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::RecalcLayout(BOOL)
{
    // The view (the first pane) fills the client area.
    HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
    if (!pane)
        return;
    CRect client;
    GetClientRect(&client);
    ::MoveWindow(pane, client.left, client.top, client.Width(), client.Height(), TRUE);
}

void CFrameWnd::OnSize(UINT type, int, int)
{
    Default();
    // A minimized window has no useful client area, so the view keeps its size until the frame is
    // restored.
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* oldWnd)
{
    // Back from a message box, a dialog or another program, the keys go where
    // they went before: the control inside the frame that had the focus, while
    // it still shows and takes input; otherwise the active view.
    const HWND last = ::GetLastFocusWithin(m_hWnd);
    if (last && ::IsWindowVisible(last) && ::IsWindowEnabled(last)) {
        ::SetFocus(last);
        return;
    }
    if (m_pViewActive && m_pViewActive->m_hWnd)
        m_pViewActive->SetFocus();
    else
        CWnd::OnSetFocus(oldWnd);
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* dc)
{
    // The view covers the client area; erasing under it only flickers.
    if (m_pViewActive)
        return TRUE;
    return CWnd::OnEraseBkgnd(dc);
}

void CFrameWnd::OnClose()
{
    // Asked before anything is destroyed: when CanCloseFrame refuses, the frame and its document
    // stay as they are.
    CDocument* document = GetActiveDocument();
    if (document && !document->CanCloseFrame(this))
        return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // Closing the main window ends the documents and their frames, which
        // deletes this one: afterwards only the handle kept here may be looked at.
        const HWND hwnd = m_hWnd;
        app->CloseAllDocuments(FALSE);
        if (!::IsWindow(hwnd))
            return;
    }
    // Reached by a frame that is not the main window, and by a main window still standing after
    // the documents closed, such as one without a document.
    DestroyWindow();
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    if (GetStyle() & FWS_ADDTOTITLE)
        OnUpdateFrameTitle(TRUE);
    return 0;
}

// For a document a.txt in a frame titled Editor the text is "a.txt - Editor". It is built from
// m_strTitle each time, so names do not pile up. The comparison matters because idle messages also
// lead here, and an unchanged title is then not set again.
void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    CDocument* document = GetActiveDocument();
    CString text = m_strTitle;
    if (addToTitle && document && !document->GetTitle().IsEmpty())
        text = document->GetTitle() + " - " + m_strTitle;
    CString current;
    GetWindowText(current);
    if (current != text)
        SetWindowText(text);
}

void CFrameWnd::ActivateFrame(int cmdShow)
{
    // -1 leaves the choice to the window's state: a hidden one is shown, a minimized one is
    // restored, and any other is left as it is.
    if (cmdShow == -1) {
        if (!IsWindowVisible())
            cmdShow = SW_SHOWNORMAL;
        else if (IsIconic())
            cmdShow = SW_RESTORE;
    }
    if (cmdShow != -1) {
        ShowWindow(cmdShow);
        BringWindowToTop();
    }
}

void CFrameWnd::InitialUpdateFrame(CDocument* document, BOOL makeVisible)
{
    if (!m_pViewActive) {
        if (CWnd* pane = GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE); pane && pane->IsKindOf(RUNTIME_CLASS(CView)))
            SetActiveView(static_cast<CView*>(pane), FALSE);
    }
    // Sent before the frame is shown, so the views have taken in the document's data by their
    // first painting.
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (makeVisible) {
        int cmdShow = -1;
        CWinApp* app = AfxGetApp();
        if (app && app->m_pMainWnd == this) {
            cmdShow = app->m_nCmdShow;
            app->m_nCmdShow = -1; // the show command of the start is used once
        }
        ActivateFrame(cmdShow);
        // Called directly because SetActiveView returns early for a view that is already active,
        // and this one became active without being told.
        if (m_pViewActive)
            m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
    }
    (void)document;
    OnUpdateFrameTitle(TRUE);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    // Keys become the frame's commands through its accelerator table.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hAccelTable
        && ::TranslateAccelerator(m_hWnd, m_hAccelTable, msg))
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

// The first taker ends the search: the active view, which asks its document and template, then the
// frame, then the application. A view can therefore override a command of the frame.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, handlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, handlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

void CFrameWnd::OnInitMenuPopup(CMenu* menu, UINT, BOOL systemMenu)
{
    if (systemMenu || !menu)
        return;
    // Each item's enabling, check and text come from its update handler;
    // without one, an item whose command nobody handles is disabled.
    CCmdUI state;
    state.m_pMenu = menu;
    state.m_nIndexMax = static_cast<UINT>(menu->GetMenuItemCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = menu->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
            continue; // separators and submenus
        // Ids from 0xF000 up are updated too, but are not disabled for want of a handler, and
        // m_bAutoMenuEnable turns that disabling off for the whole frame.
        state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
    }
}

void CFrameWnd::PostNcDestroy()
{
    // The frame must therefore come from new, and nobody may use its pointer once the window is
    // destroyed.
    delete this;
}

// ---- CView ----

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_MOUSEACTIVATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::~CView()
{
    // Null when the document went first, since ~CDocument clears it. Otherwise leaving the list
    // may close and delete the document.
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const
{
    // The search goes up through all ancestors, so a view nested in other windows still finds its
    // frame. Windows without a permanent CWnd are stepped over.
    for (HWND hwnd = ::GetParent(m_hWnd); hwnd; hwnd = ::GetParent(hwnd)) {
        CWnd* wnd = FromHandlePermanent(hwnd);
        if (wnd && wnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(wnd);
    }
    return nullptr;
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, nullptr, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
    cs.style |= WS_CLIPSIBLINGS;
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
    // From here on the document counts this view, and its frame can be found through it. A view
    // created without a context has no document.
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

int CView::OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message)
{
    const int result = CWnd::OnMouseActivate(desktop, hitTest, message);
    // When the base class refuses activation, the active view must stay as it was.
    if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT)
        return result;
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this);
    return result;
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    Invalidate(TRUE);
}

// Passes on to the document what the view does not handle, which is how menu commands reach
// documents.
BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, handlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

void CView::OnDestroy()
{
    // Done while the parent chain still exists, so that the frame is not left with a pointer to a
    // deleted view. FALSE spares the dying view a notification.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::PostNcDestroy()
{
    // Runs ~CView, which takes the view off the document's list; views must come from new.
    delete this;
}
