/*
 * Shows a row of document pages in a scrolling child window and routes mouse, keyboard, menu and
 * tablet input to the drawing tools and the shared edit controller. WindowProc turns client points
 * into units of the current page and feeds them to the current tool, while the commands of the
 * menu bar, the Delete key and much of the context menu meet in RunCommand. The document page and
 * the first shown page tie the row to the document: their difference is the current page's index
 * in the row. The window must exist before SetDocument, which hands the tools the text box made in
 * WM_CREATE. Selection, tool settings and controller are single shared objects, so they are reset
 * or detached when the window goes.
 */
#include "editor_ui/DrawWnd.h"

#include "editor_ui/DecorScene.h"
#include "editor_ui/DrawDropTarget.h"
#include "editor_ui/EditController.h"

#include "editor/GlyphComposite.h"
#include "editor/GlyphList.h"
#include "editor/GlyphPage.h"
#include "editor/SelectedGlyph.h"
#include "editor/ToolSettings.h"
#include "print/PrintCore.h"
#include "resources/editor_ids.h"

#include "appshared/ApplicationStack.h"
#include "env/PrivateMessages.h"
#include "uikit/FlatPopupMenu.h"
#include "uikit/FlatPopupMenuManager.h"
#include "uikit/SkinImage.h"
#include "uikit/UIInPlaceWnd.h"
#include "uikit/UIMemDC.h"
#include "uikit/UIScrollBarAdapter.h"

#include "afxgdi.h"
#include "gdi.h"
#include "user.h"
#include "user_tablet.h"

#include <algorithm>
#include <map>
#include <vector>

namespace lum::editor {

namespace {

constexpr int32_t kCalendarKind = GlyphTag("gCAL");
constexpr int32_t kCalendarCellKind = GlyphTag("GCLE");
// The Edit menu's redo, beside the toolkit's Edit commands.
constexpr UINT kEditRedo = 0xE12C;

// The system cursor that stands for a cursor id of the drawing window.
// The pen palette's categories name the pen cursor: edged, crayon, pattern,
// neon, marker, eraser, texture and paper pens; the basic pens and the
// favourites show the plain pen.
int32_t PenCursorId(int32_t kind)
{
    switch (kind) {
    case 2: return IDC_DRAW_PEN_EDGED;
    case 3: return IDC_DRAW_PEN_CRAYON;
    case 4: return IDC_DRAW_PEN_PATTERN;
    case 5: return IDC_DRAW_PEN_NEON;
    case 6: return IDC_DRAW_PEN_MARKER;
    case 7: return IDC_DRAW_PEN_ERASER;
    case 8: return IDC_DRAW_PEN_TEXTURE;
    case 9: return IDC_DRAW_PEN_PAPER;
    default: return IDC_DRAW_PEN;
    }
}

// The program's own cursor of that id, loaded once (each load makes a new
// cursor); null when the resources lack it, which leaves the window's own.
HCURSOR DrawingCursor(int32_t id)
{
    static std::map<int32_t, HCURSOR> loaded;
    // A failed load is stored as null too, so a missing cursor is looked up once and not at each
    // mouse move.
    auto [at, added] = loaded.emplace(id, nullptr);
    if (added)
        at->second = ::LoadCursor(ToolkitResources(), MAKEINTRESOURCE(id));
    return at->second;
}

std::string ResourceText(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<LPCSTR>(text);
}

} // namespace

DrawWnd::DrawWnd() : m_dropTarget(std::make_unique<DrawDropTarget>()) { }

DrawWnd::~DrawWnd()
{
    // The window is destroyed while this object is still whole: its WM_DESTROY handling uses the
    // drop target, the tools and the layout, and would no longer be reached from the base class
    // destructor.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL DrawWnd::CreateDrawWnd(CWnd* parent, const RECT& rect, UINT id)
{
    if (!Create(nullptr, "DrawWnd", WS_CHILD | WS_VISIBLE, rect, parent, id))
        return FALSE;
    SetNotifierWindow(m_hWnd);
    return TRUE;
}

void DrawWnd::SetPageSource(print::PageSource* source)
{
    // This only stores the source. The pages on screen change with the next build of the row, so a
    // caller sets it before SetDocument or follows it with Refresh(true).
    m_document = source;
    m_dropTarget->SetDocument(source);
}

bool DrawWnd::IsInPlaceVisible() const { return m_inPlace && m_inPlace->IsEditing(); }

void DrawWnd::CreateScrollBars()
{
    SetScrollBars(new UIScrollBarAdapter(), new UIScrollBarAdapter(), 13, 13);
}

// Starts a document at its first page with new page sizes. A gap or top of -1 counts as 0. The
// layout is emptied first because BuildPages keeps existing pages when their number fits, and
// those would still have the old size and scale.
void DrawWnd::SetDocument(int32_t width, int32_t height, float scaleX, float scaleY, int32_t gap, int32_t top)
{
    m_pageWidth = width;
    m_pageHeight = height;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    m_pageGap = gap == -1 ? 0 : gap;
    m_pageTop = top == -1 ? 0 : top;
    m_documentPage = 0;
    m_layout.Clear();
    BuildPages();
    m_layout.SelectPage(0);
    m_dropTarget->SetLayout(&m_layout);
    for (DrawTool* tool : std::initializer_list<DrawTool*> { &m_tracker, &m_selectTool, &m_penTool, &m_createTool,
                                                              &m_moveTool })
        tool->SetLayout(&m_layout);
    m_tracker.AttachWindow(this);
    // The tools receive plain pointers to this window, the tracker and the text box, which this
    // object owns. The text box pointer is null when its creation failed.
    m_selectTool.Attach(this, &m_tracker, m_inPlace.get());
    m_createTool.Attach(this, &m_tracker, m_inPlace.get());
    m_penTool.Attach(this, &m_tracker);
    m_moveTool.Attach(this, &m_tracker);
    SetTool(kToolSelect);
    // SetTool never makes the tracker the current tool, so it is switched on separately and stays
    // on beside the others.
    m_tracker.Activate(true);
    EditController::Instance().SetPageLayout(&m_layout).SetTracker(&m_tracker);
    m_layout.SetZoom(100);
    if (m_paletteHost)
        m_paletteHost->ShowPalettes();
}

void DrawWnd::BuildPages() { BuildRow(true); }

// Works out which pages stand beside the current one and shows them. With reuse set, a row of the
// same length keeps its page views and only gets new contents; without it the views are made
// again, which a change of size or scale needs. The selection is cleared first, since it refers to
// glyphs of the pages shown until now.
void DrawWnd::BuildRow(bool reuse)
{
    SelectedGlyph::Instance().Clear();
    if (m_currentTool == &m_tracker)
        m_tracker.UpdateFromSelection();
    const int32_t count = m_document ? m_document->GetPageCount() : 0;
    int32_t current = m_documentPage;
    if (current >= count)
        current = count - 1;
    int32_t offset = 0;
    int32_t n = 1;
    // The first and last page stand alone and the pages between are grouped from page 1 on. With 2
    // per view, 10 pages and current 4, offset is (4 - 1) % 2 = 1 and n is min(2, 10 + 1 - 4 - 1)
    // = 2, so pages 3 and 4 show. With 9 pages and current 7, offset is 0 and n is min(2, 1) = 1,
    // which keeps the last page out of the row.
    if (m_pagesPerView > 1 && current != 0 && current != count - 1) {
        offset = (current - 1) % m_pagesPerView;
        n = std::min(m_pagesPerView, count + offset - current - 1);
    }
    // Zero marks the case where the existing page views are kept and only their root and layer are
    // replaced.
    if (reuse && n == m_layout.GetPageCount())
        n = 0;
    m_firstShown = current - offset;
    if (n > 0) {
        // The zoom is read before the layout is emptied and set again once the new pages are in,
        // so a rebuild doesn't change the magnification.
        const int32_t zoom = m_layout.GetZoom();
        m_layout.Clear();
        m_layout.Init(this, m_scaleX, m_scaleY);
        for (int32_t i = 0; i < n; ++i) {
            Glyph* root = m_document ? m_document->GetPage(m_firstShown + i) : nullptr;
            Glyph* layer = m_document ? m_document->GetDecorationLayer(m_firstShown + i) : nullptr;
            // Pages are set side by side, each one page width and one gap after the last: with
            // width 800 and gap 20 they start at 0, 820 and 1640.
            m_layout.AddPage(root, layer, static_cast<int32_t>((m_pageGap + m_pageWidth) * i), m_pageTop, m_pageWidth,
                             m_pageHeight);
        }
        m_layout.SetZoom(zoom);
    } else {
        for (int32_t i = 0; i < m_layout.GetPageCount(); ++i) {
            m_layout.SetRoot(i, m_document ? m_document->GetPage(m_firstShown + i) : nullptr);
            m_layout.SetLayer(i, m_document ? m_document->GetDecorationLayer(m_firstShown + i) : nullptr);
        }
    }
    m_layout.SelectPage(offset);
    for (int32_t i = 0; i < m_layout.GetPageCount(); ++i)
        m_layout.GetPage(i)->Invalidate(nullptr);
}

// Makes a document page current, with the index clamped to the pages there are. A page already in
// the row only moves the selection within it: with page 3 shown first, index 4 selects row entry
// 1. Any other page rebuilds the row around itself.
void DrawWnd::SelectPage(int32_t index)
{
    const int32_t count = m_document ? m_document->GetPageCount() : 0;
    if (count <= 0)
        return;
    index = std::clamp(index, 0, count - 1);
    // The pen stroke or typed text is closed while its own page is still current; after the switch
    // it would meet a different page.
    RefreshTool();
    m_documentPage = index;
    if (!IsPageShown(index)) {
        BuildPages();
    } else {
        SelectedGlyph::Instance().Clear();
        m_tracker.UpdateFromSelection();
        m_layout.SelectPage(index - m_firstShown);
    }
    if (PageView* page = m_layout.GetCurrentPage(); page && GetSafeHwnd()) {
        SetScrollPos(SCROLLWND_HORZ, page->GetPosition().x, TRUE);
        Invalidate(FALSE);
    }
}

void DrawWnd::SetPagesPerView(int32_t count)
{
    m_pagesPerView = count;
    if (GetSafeHwnd())
        BuildPages();
}

void DrawWnd::ShowPageFrame(bool show)
{
    m_layout.SetFrameCurrentPage(show);
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void DrawWnd::SetPageFrameColor(COLORREF color)
{
    m_layout.SetFrameColor(color);
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

bool DrawWnd::IsPageShown(int32_t index) const
{
    return m_firstShown <= index && index < m_firstShown + m_layout.GetPageCount();
}

void DrawWnd::Refresh(bool rebuild)
{
    if (rebuild)
        BuildPages();
    else
        m_layout.RenderAll();
}

void DrawWnd::ResizePages(int32_t width, int32_t height, int32_t gap, int32_t top)
{
    if (m_layout.GetPageCount() == 0 || width <= 0 || height <= 0)
        return;
    gap = gap == -1 ? 0 : gap;
    top = top == -1 ? 0 : top;
    if (width == m_pageWidth && height == m_pageHeight && gap == m_pageGap && top == m_pageTop) {
        BuildPages();
        return;
    }
    // The scales change against the size, so that size times scale stays the same: going from
    // width 1000 at scale 2 to width 500 gives scale 4. They must be computed before the stored
    // size is overwritten, and the row is then built without reuse because kept views would have
    // the old measures.
    m_scaleY = m_scaleY * static_cast<float>(m_pageHeight) / static_cast<float>(height);
    m_scaleX = m_scaleX * static_cast<float>(m_pageWidth) / static_cast<float>(width);
    m_pageWidth = width;
    m_pageHeight = height;
    m_pageGap = gap;
    m_pageTop = top;
    BuildRow(false);
}

// Switches the current tool and answers the kind of the one before. Choosing the create, select or
// move tool again leaves it running undisturbed, while the pen is always switched off and on so
// that it takes up the current pen settings. A mode without a tool here, such as 0, keeps the
// current tool but is still reported to the palette host.
int32_t DrawWnd::SetTool(int32_t mode)
{
    const int32_t previous = m_currentTool ? m_currentTool->GetKind() : kToolNone;
    DrawTool* next = nullptr;
    switch (mode) {
    case kToolCreate: next = previous == kToolCreate ? nullptr : &m_createTool; break;
    case kToolSelect: next = previous == kToolSelect ? nullptr : &m_selectTool; break;
    case TOOL_FREE_HAND: next = &m_penTool; break;
    case kToolKeyMove: next = previous == kToolKeyMove ? nullptr : &m_moveTool; break;
    default: break;
    }
    if (next) {
        if (m_currentTool)
            m_currentTool->Activate(false);
        m_currentTool = next;
        m_currentTool->Activate(true);
        if (mode == TOOL_FREE_HAND && ToolSettings::Instance().mode == ToolSettings::kPen) {
            const PenStyle& pen = ToolSettings::Instance().GetPen();
            m_penTool.SetBrush(pen.brushMode, pen.color, pen.texturePath.c_str());
            m_penTool.SetColor(pen.color);
            m_penTool.SetWidth(pen.width);
            m_penTool.SetBorderColor(pen.borderColor);
            m_penTool.SetBorderWidth(pen.borderWidth);
        }
    }
    // The tablet's packets come here while the pen draws.
    if (m_currentTool == &m_penTool)
        lum::user::SetTabletWindow(m_hWnd);
    else if (m_hWnd && lum::user::GetTabletWindow() == m_hWnd)
        lum::user::SetTabletWindow(nullptr);
    if (mode != previous && m_paletteHost) {
        m_paletteHost->OnEditModeChanged(mode);
        if (GetSafeHwnd())
            SetFocus();
    }
    return previous;
}

// Closes what is under way before the view or the content changes beneath it. Switching the pen
// off and on ends its stroke but leaves it the current tool, and an open text box is ended, in
// contrast to CancelTextEdit, which cancels it.
void DrawWnd::RefreshTool()
{
    if (m_currentTool == &m_penTool) {
        m_penTool.Activate(false);
        m_penTool.Activate(true);
    }
    if (IsInPlaceVisible())
        m_inPlace->EndEdit();
}

bool DrawWnd::CanUndo() const
{
    // A stroke the pen still holds counts as undoable although the controller doesn't know it yet.
    // The undo command therefore refreshes the tool first and asks the controller again
    // afterwards.
    return EditController::Instance().CanUndo() || (m_currentTool == &m_penTool && m_penTool.HasStrokeToCommit());
}

void DrawWnd::CancelTextEdit()
{
    if (IsInPlaceVisible())
        m_inPlace->CancelEdit();
}

int32_t DrawWnd::FitZoom(int32_t width, int32_t height) { return m_layout.FitZoom(width, height); }

void DrawWnd::DrawOverlay(HDC dc) { m_tracker.Draw(dc); }

// The create tool answers 1 or 0 for an open or closed text box instead of its own kind, 2. Other
// tools answer their kind, so a caller can't read 1 as the tracker without further thought.
int32_t DrawWnd::IsToolEditing() const
{
    if (!m_currentTool)
        return kToolNone;
    if (m_currentTool == &m_createTool)
        return IsInPlaceVisible() ? 1 : 0;
    return m_currentTool->GetKind();
}

bool DrawWnd::CanEditObjects() const { return m_currentTool != &m_penTool && !IsInPlaceVisible(); }

void DrawWnd::OnDraw(CDC* dc)
{
    // Pages and overlay go into the same memory surface, the overlay last so that the selection's
    // handles lie on top of the pages.
    UIMemDC memory(dc, FALSE);
    m_layout.Paint(memory.GetSafeHdc());
    DrawOverlay(memory.GetSafeHdc());
}

POINT DrawWnd::ClientToPage(POINT client) const
{
    if (PageView* page = m_layout.GetCurrentPage())
        page->WindowToPage(&client, 1);
    return client;
}

// Makes the shown page under the pointer current; a point outside the pages, or on the current
// one, changes nothing. The selection belongs to the old page, so it is dropped, and an active pen
// closes its stroke before the layout moves on.
void DrawWnd::SwitchToPageAt(POINT client)
{
    const int32_t target = m_layout.PageAtWindowPoint(client.x, client.y);
    const int32_t current = m_layout.GetCurrentIndex();
    if (target < 0 || target == current)
        return;
    SelectedGlyph::Instance().Clear();
    m_tracker.UpdateFromSelection();
    if (m_currentTool == &m_penTool && m_penTool.IsActive())
        RefreshTool();
    // Row and document indices differ by a fixed offset, so the same step applies to both: with
    // document pages 3 and 4 shown and 3 current, a press on the second moves the row from 0 to 1
    // and the document page from 3 to 4.
    m_documentPage += target - current;
    m_layout.SelectPage(target);
}

void DrawWnd::OnLeftDown(UINT flags, POINT client)
{
    m_leftDown = true;
    // A press while text is typed in place only ends the typing; it isn't passed on, so it neither
    // selects nor creates anything.
    if (IsInPlaceVisible()) {
        m_inPlace->EndEdit();
        return;
    }
    // A press on a handle stays with the current page even if the handle reaches over a neighbour.
    // Switching there would clear the selection that is about to be sized or turned.
    if (m_tracker.HitHandle(ClientToPage(client)) == kHandleNone)
        SwitchToPageAt(client);
    // The point is converted again here because SwitchToPageAt may have changed the current page,
    // and page units are counted from that page.
    if (m_currentTool)
        m_currentTool->ButtonDown(flags, ClientToPage(client));
}

void DrawWnd::OnLeftUp(UINT flags, POINT client)
{
    if (!m_leftDown)
        return;
    // Cleared before the tool's release, which gives back the mouse and so triggers
    // WM_CAPTURECHANGED. With the flag still set, that message would run a second release.
    m_leftDown = false;
    const POINT point = ClientToPage(client);
    m_modeBeforeRelease = ToolSettings::Instance().mode;
    if (m_currentTool)
        m_currentTool->ButtonUp(flags, point);
    // The mode is compared across the release: a change from nonzero to 0 means the gesture used
    // up the chosen creation mode, so the palette drops its choice as well.
    if (m_modeBeforeRelease != 0 && ToolSettings::Instance().mode == 0) {
        if (m_paletteHost)
            m_paletteHost->CancelTool();
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

void DrawWnd::OnRightDown(UINT flags, POINT client)
{
    m_rightDown = true;
    if (IsInPlaceVisible()) {
        m_inPlace->EndEdit();
        return;
    }
    // The pen stays the current tool on a right click. The release still opens the menu, which in
    // pen mode offers just the one entry that leaves the pen.
    if (m_currentTool == &m_penTool)
        return;
    SwitchToPageAt(client);
    SetTool(kToolSelect);
    const POINT point = ClientToPage(client);
    m_selectTool.ButtonDown(flags, point);
    m_selectTool.ButtonUp(flags, point);
    // The press only selects what lies under the pointer for the menu: on a
    // text already selected it is no second click that opens the text for
    // typing, which would put a box behind the menu that refuses its commands.
    m_selectTool.StopTextEditTimer();
}

// The tracker's handles win over the tool, and opposite handles share one cursor since they size
// along the same line. An answer of 0 leaves the choice to the window's default handling.
int32_t DrawWnd::CursorIdAt(POINT pagePoint) const
{
    switch (m_tracker.CursorCode(pagePoint)) {
    case kHandleMove: return IDC_DRAW_MOVE;
    case kHandleRotate: return IDC_DRAW_ROTATE;
    case kHandleTop:
    case kHandleBottom: return IDC_DRAW_SIZE_NS;
    case kHandleLeft:
    case kHandleRight: return IDC_DRAW_SIZE_WE;
    case kHandleTopLeft:
    case kHandleBottomRight: return IDC_DRAW_SIZE_NWSE;
    case kHandleTopRight:
    case kHandleBottomLeft: return IDC_DRAW_SIZE_NESW;
    default: break;
    }
    if (m_currentTool == &m_createTool) {
        switch (ToolSettings::Instance().mode) {
        case ToolSettings::kText:
        case ToolSettings::kDecoratedText: return IDC_DRAW_CREATE_TEXT;
        case ToolSettings::kPicture: return IDC_DRAW_CREATE_PICTURE;
        case ToolSettings::kStamp:
        case ToolSettings::kPostmark: return IDC_DRAW_CREATE_STAMP;
        case ToolSettings::kShape: return IDC_DRAW_CREATE_SHAPE;
        case ToolSettings::kPen: return PenCursorId(ToolSettings::Instance().penCursorKind);
        default: return 0;
        }
    }
    if (m_currentTool == &m_penTool)
        return PenCursorId(ToolSettings::Instance().penCursorKind);
    return 0;
}

bool DrawWnd::OnSetCursorMessage()
{
    if (IsInPlaceVisible())
        return false;
    POINT point {};
    ::GetCursorPos(&point);
    ::ScreenToClient(m_hWnd, &point);
    const int32_t id = CursorIdAt(ClientToPage(point));
    if (id == 0)
        return false;
    HCURSOR cursor = DrawingCursor(id);
    if (!cursor)
        return false;
    ::SetCursor(cursor);
    return true;
}

// Recalculates the calendar glyphs collected from every shown page, then renders once at the end,
// and only if there was at least one.
void DrawWnd::RefreshCalendars()
{
    bool any = false;
    for (int32_t i = 0; i < m_layout.GetPageCount(); ++i) {
        GlyphComposite* root = AsContainer(m_layout.GetRoot(i));
        if (!root)
            continue;
        GlyphList all;
        root->CollectChildren(all, true);
        for (Glyph* glyph : all)
            if (glyph && (glyph->GetType() == kCalendarKind || glyph->GetType() == kCalendarCellKind)) {
                glyph->Recalc(true);
                any = true;
            }
    }
    if (any)
        m_layout.RenderAll();
}

void DrawWnd::ShowContextMenu(int x, int y)
{
    // The coordinates -1, -1 mark a context menu asked for by keyboard, which opens nothing here.
    if (x == -1 && y == -1)
        return;
    // Set until the chosen command has run, because the menu or a message box may take the focus:
    // WM_KILLFOCUS then leaves the pen alone instead of restarting it.
    m_menuOpen = true;
    FlatPopupMenuManager* manager = FlatPopupMenuManager::Instance();
    // Each popup made below, submenus included, is recorded here and deleted once Track has
    // returned.
    std::vector<FlatPopupMenu*> popups;
    const auto make = [&] {
        FlatPopupMenu* popup = manager->CreatePopup();
        popups.push_back(popup);
        return popup;
    };
    const auto flagsFor = [](bool enabled) { return enabled ? 0u : FlatPopupMenu::kDisabled; };
    const auto add = [&](FlatPopupMenu* menu, UINT id, bool enabled, UINT extra = 0) {
        menu->AppendItem(flagsFor(enabled) | extra, ResourceText(id).c_str(), id, 0);
    };
    const auto separator = [](FlatPopupMenu* menu) { menu->AppendItem(FlatPopupMenu::kSeparator, "", 0, 0); };
    FlatPopupMenu* root = make();
    EditController& controller = EditController::Instance();
    const GlyphList& selection = SelectedGlyph::Instance().GetList();
    const bool any = !selection.IsEmpty();
    const size_t siblings = CountSiblingsInList(selection);
    if (ToolSettings::Instance().mode == ToolSettings::kPen) {
        add(root, 30125, true);
    } else {
        const bool text = selection.GetCount() == 1 && ResolveTextGlyph(selection.GetFirst());
        add(root, 30124, text, text ? FlatPopupMenu::kDefault : 0);
        separator(root);
        add(root, 30102, CanCopySelection());
        add(root, 30101, controller.CanCut());
        add(root, 30127, controller.CanPaste());
        separator(root);
        add(root, 30103, any);
        separator(root);
        FlatPopupMenu* rotate = make();
        add(rotate, 30105, true);
        add(rotate, 30106, true);
        root->AppendSubmenu(flagsFor(any), ResourceText(30104).c_str(), rotate);
        FlatPopupMenu* order = make();
        const bool forward = controller.CanBringForward();
        const bool backward = controller.CanSendBackward();
        add(order, 30110, forward);
        add(order, 30111, backward);
        add(order, 30108, forward);
        add(order, 30109, backward);
        root->AppendSubmenu(flagsFor(siblings > 0 && (forward || backward)), ResourceText(30107).c_str(), order);
        // Aligning needs two siblings, even spacing three: between two glyphs there is no third
        // whose place could be evened out.
        FlatPopupMenu* align = make();
        add(align, 30113, siblings >= 2);
        add(align, 30114, siblings >= 2);
        add(align, 30115, siblings >= 2);
        separator(align);
        add(align, 30116, siblings >= 2);
        add(align, 30118, siblings >= 2);
        add(align, 30117, siblings >= 2);
        separator(align);
        add(align, 30119, siblings >= 3);
        add(align, 30120, siblings >= 3);
        root->AppendSubmenu(flagsFor(siblings > 1), ResourceText(30112).c_str(), align);
        // The siblings are picked out of a copy, since selection refers to the live list and
        // trimming it would change what the user has selected.
        GlyphList kept = selection;
        KeepSiblingsInList(kept);
        bool unbreakable = false;
        for (Glyph* glyph : kept)
            if (glyph && (glyph->GetType() == kCalendarKind || glyph->GetBool(tag::PhotoObject)))
                unbreakable = true;
        // Ungrouping is offered when the selection holds more entries than siblings: with 3
        // selected and 1 sibling, Ungroup is enabled and Group is not. With 3 and 3 it is the
        // reverse, and with a single plain glyph the whole submenu is disabled. A calendar or
        // photo object among the siblings rules out ungrouping altogether.
        bool ungroup = false;
        bool groupMenu = false;
        if (unbreakable) {
            groupMenu = siblings > 1;
        } else {
            ungroup = siblings != selection.GetCount();
            groupMenu = !(siblings == 0 || (siblings == 1 && !ungroup));
        }
        FlatPopupMenu* group = make();
        add(group, 30121, siblings > 1);
        add(group, 30122, ungroup);
        root->AppendSubmenu(flagsFor(groupMenu), ResourceText(30128).c_str(), group);
    }
    const UINT chosen = root->Track(x, y, m_hWnd, TRUE, FALSE, FALSE, FALSE);
    for (FlatPopupMenu* popup : popups)
        delete popup;
    SetFocus();
    RECT bounds {};
    switch (chosen) {
    case 0: break;
    case 30125:
        if (m_paletteHost)
            m_paletteHost->SelectTool(0);
        break;
    case 30124: RunCommand(kCmdTextEdit); break;
    case 30102: RunCommand(ID_EDIT_COPY); break;
    case 30101: RunCommand(ID_EDIT_CUT); break;
    case 30127: RunCommand(ID_EDIT_PASTE); break;
    case 30103: RunCommand(kCmdDelete); break;
    case 30105:
    case 30106:
        // Both entries turn the selection about the middle of its bounds, by the same amount in
        // opposite directions: bounds from 100 to 300 give a centre of 200. The tracker is updated
        // afterwards so its frame follows the turned glyphs. Without bounds nothing happens.
        if (SelectedGlyph::Instance().GetBounds(&bounds)) {
            controller.Rotate((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2,
                              chosen == 30105 ? 900 : -900);
            m_tracker.UpdateFromSelection();
        }
        break;
    case 30110: RunCommand(kCmdToFront); SelectedGlyph::Instance().Notify(); break;
    case 30111: RunCommand(kCmdToBack); SelectedGlyph::Instance().Notify(); break;
    case 30108: RunCommand(kCmdForward); SelectedGlyph::Instance().Notify(); break;
    case 30109: RunCommand(kCmdBackward); SelectedGlyph::Instance().Notify(); break;
    case 30113: controller.AlignLeft(); break;
    case 30114: controller.AlignHCenter(); break;
    case 30115: controller.AlignRight(); break;
    case 30116: controller.AlignTop(); break;
    case 30118: controller.AlignVCenter(); break;
    case 30117: controller.AlignBottom(); break;
    case 30119: controller.AlignHEqual(); break;
    case 30120: controller.AlignVEqual(); break;
    case 30121: RunCommand(kCmdGroup); break;
    case 30122: RunCommand(kCmdUngroup); break;
    default: break;
    }
    m_menuOpen = false;
}

BOOL DrawWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The menu bar names the main window as the sender, the scene's buttons
    // and menus none; only a notification of one of this window's own
    // controls (the text typed in place) is no command.
    const HWND from = reinterpret_cast<HWND>(lParam);
    const bool command = !from || !::IsChild(m_hWnd, from);
    if (command && RunCommand(id))
        return TRUE;
    return CScrollWnd::OnCommand(wParam, lParam);
}

// Answers whether the id is one of the window's commands (handled even when
// its condition fails); nothing is handled while text is typed in place or a
// drag runs.
bool DrawWnd::RunCommand(UINT id)
{
    if (IsInPlaceVisible() || m_tracker.IsPressed() || (m_currentTool && m_currentTool->IsPressed()))
        return false;
    EditController& controller = EditController::Instance();
    SelectedGlyph& selection = SelectedGlyph::Instance();
    const bool any = !selection.GetList().IsEmpty();
    HWND host = m_paletteHost ? m_paletteHost->GetHostWindow() : nullptr;
    switch (id) {
    case kCmdTextEdit:
        // Returns at once, since the SetFocus at the end would take the focus away from the text
        // box just opened.
        if (m_inPlace && m_selectTool.CanEditText() && m_selectTool.BeginTextEdit())
            return true;
        break;
    case kCmdZoomIn:
        // The tool is refreshed only when the zoom can change, so a refused zoom doesn't break off
        // a pen stroke or typing.
        if (controller.CanZoomIn()) {
            RefreshTool();
            controller.ZoomIn();
        }
        break;
    case kCmdZoomOut:
        if (controller.CanZoomOut()) {
            RefreshTool();
            controller.ZoomOut();
        }
        break;
    case kCmdClearSelection:
        selection.Clear();
        m_tracker.UpdateFromSelection();
        break;
    case kCmdGroup:
        if (controller.HasMultipleSelection())
            controller.MakeGroup();
        break;
    case kCmdUngroup:
        if (controller.CanBreakGroup())
            controller.BreakGroup();
        break;
    case kCmdToFront:
        if (any)
            controller.BringToFront();
        break;
    case kCmdForward:
        if (any)
            controller.BringForward();
        break;
    case kCmdBackward:
        if (any)
            controller.SendBackward();
        break;
    case kCmdToBack:
        if (any)
            controller.SendToBack();
        break;
    case kCmdGrid: {
        // The grid's display and the snapping to it are switched together, following the display's
        // state.
        const bool on = !m_layout.IsGridVisible();
        m_layout.SetGridVisible(on);
        m_layout.SetSnap(on);
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        break;
    }
    case kCmdDelete:
        RefreshTool();
        controller.DeleteSelection();
        break;
    case ID_EDIT_COPY:
        if (CanCopySelection()) {
            CancelTextEdit();
            controller.Copy();
        }
        break;
    case ID_EDIT_CUT:
        if (controller.CanCut()) {
            CancelTextEdit();
            controller.Cut();
        }
        break;
    case ID_EDIT_PASTE:
        if (controller.CanPaste()) {
            RefreshTool();
            controller.Paste(AsContainer(m_layout.GetCurrentLayer()));
            if (PageView* page = m_layout.GetCurrentPage())
                page->Invalidate(nullptr);
            ToolSettings::Instance().TakeMode();
            // At most one message appears: a damaged paste is reported first, and the number of
            // pictures left out only when the paste was not damaged.
            if (controller.WasPasteDamaged()) {
                ShowDecorMessage(this, ResourceText(IDS_DECOR_PASTE_DAMAGED), MB_ICONWARNING);
            } else if (const int32_t leftOut = controller.GetPicturesLeftOut(); leftOut > 0) {
                CString text;
                text.Format(ResourceText(IDS_DECOR_PASTE_LEFT_OUT).c_str(), int(leftOut));
                ShowDecorMessage(this, static_cast<LPCSTR>(text), MB_ICONWARNING);
            }
        }
        break;
    case ID_EDIT_SELECT_ALL: {
        // The refresh closes a pen stroke before the glyphs are collected, and the select tool
        // then takes over. An empty layer leaves the selection as it was.
        RefreshTool();
        SetTool(kToolSelect);
        if (GlyphComposite* layer = AsContainer(m_layout.GetCurrentLayer())) {
            GlyphList all;
            layer->CollectChildren(all, true);
            if (!all.IsEmpty())
                selection.SelectList(all);
        }
        m_tracker.UpdateFromSelection();
        ToolSettings::Instance().TakeMode();
        break;
    }
    case ID_EDIT_UNDO:
        // The refresh may hand the pen's stroke to the controller, so CanUndo is asked again
        // before Undo. The begin and end messages are posted, so this code doesn't wait for the
        // host, which receives them in that order.
        if (CanUndo()) {
            if (host)
                ::PostMessage(host, WM_UNDO_REDO_BEGIN, 0, 0);
            RefreshTool();
            if (controller.CanUndo())
                controller.Undo();
            if (m_paletteHost)
                m_paletteHost->SetToolMode(3, 0);
            ToolSettings::Instance().TakeMode();
            if (host)
                ::PostMessage(host, WM_UNDO_REDO_END, 0, 0);
        }
        break;
    case kEditRedo:
        if (controller.CanRedo()) {
            if (host)
                ::PostMessage(host, WM_UNDO_REDO_BEGIN, 0, 0);
            CancelTextEdit();
            controller.Redo();
            ToolSettings::Instance().TakeMode();
            if (host)
                ::PostMessage(host, WM_UNDO_REDO_END, 0, 0);
        }
        break;
    default: return false;
    }
    // Reached for each known command, even one whose condition failed, so the keyboard returns to
    // the drawing after a click on a button elsewhere.
    SetFocus();
    return true;
}

bool DrawWnd::IsWheelOverPage(POINT screen) const
{
    // While this window holds the mouse, a wheel turn belongs to it wherever the pointer is.
    if (::GetCapture() == m_hWnd)
        return true;
    const HWND under = ::WindowFromPoint(screen);
    if (!under)
        return false;
    const auto isOrHolds = [under](HWND window) { return window && (window == under || ::IsChild(window, under)); };
    if (isOrHolds(m_hWnd))
        return true;
    // The scroll bars may be windows outside this one, so they are asked for separately.
    for (int bar : { SCROLLWND_HORZ, SCROLLWND_VERT }) {
        ScrollBarAdapter* adapter = GetScrollBarAdapter(bar);
        CWnd* barWindow = adapter ? adapter->GetWnd() : nullptr;
        if (barWindow && isOrHolds(barWindow->GetSafeHwnd()))
            return true;
    }
    return false;
}

LRESULT DrawWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The coordinates are read as signed 16-bit values, because a captured mouse can lie left of
    // or above the window: a low word of 0xFFF6 means -10, not 65526. Messages that carry no point
    // simply don't use this value.
    const POINT client { static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)) };
    switch (message) {
    case WM_CREATE: {
        const LRESULT result = CScrollWnd::WindowProc(message, wParam, lParam);
        // A base class that refuses creation ends it here, before anything is registered for the
        // window.
        if (result == -1)
            return result;
        SetNotifierWindow(m_hWnd);
        EditController::Instance().SetPageLayout(&m_layout);
        ModifyStyle(0, WS_CLIPCHILDREN);
        m_inPlace = std::make_unique<UIInPlaceWnd>();
        // Without its text box the window still works: the pointer stays null, and
        // IsInPlaceVisible and the text command test it.
        if (m_inPlace->Create(this))
            m_inPlace->SetLimitText(EditIMEHook::kMaxChars);
        else
            m_inPlace.reset();
        m_dropTarget->Register(this);
        if (ApplicationStack* stack = ApplicationStack::GetInstance())
            stack->RegisterMain(m_hWnd);
        return result;
    }
    case WM_DESTROY: {
        if (lum::user::GetTabletWindow() == m_hWnd)
            lum::user::SetTabletWindow(nullptr);
        if (ApplicationStack* stack = ApplicationStack::GetInstance())
            stack->Unregister(m_hWnd);
        m_selectTool.StopTextEditTimer();
        // The base class runs while tools and layout are still whole; the teardown after it goes
        // from users to used. The tools are switched off before the layout they point to is
        // emptied, and the select and pen tools are told once the text box is gone.
        const LRESULT result = CScrollWnd::WindowProc(message, wParam, lParam);
        m_dropTarget->Revoke();
        // The controller is shared, and another drawing window may already have put its own layout
        // there; only this window's entry is taken out.
        if (EditController::Instance().GetPageLayout() == &m_layout)
            EditController::Instance().SetPageLayout(nullptr).SetTracker(nullptr);
        if (m_currentTool)
            m_currentTool->Activate(false);
        m_currentTool = nullptr;
        m_tracker.Activate(false);
        m_layout.Clear();
        m_inPlace.reset();
        m_selectTool.OnWindowGone();
        m_penTool.OnWindowGone();
        // What the next click on this window was to make (the pen taken up, a
        // text or shape chosen) goes with the window: a drawing window made
        // later starts with the select tool, and a mode left behind made its
        // right click offer only the pen's entry and its cursor the pen's.
        ToolSettings::Instance().TakeMode();
        return result;
    }
    case WM_SIZE: {
        const LRESULT result = CScrollWnd::WindowProc(message, wParam, lParam);
        // A stroke is closed before the layout takes its new size, as its points were taken with
        // the old one.
        RefreshTool();
        m_layout.OnSize(LOWORD(lParam), HIWORD(lParam));
        return result;
    }
    case WM_ERASEBKGND: return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // The stroke ends before the page moves beneath it. The base class scrolls first, so the
        // position read afterwards for the layout is the new one.
        RefreshTool();
        const LRESULT result = CScrollWnd::WindowProc(message, wParam, lParam);
        if (message == WM_HSCROLL)
            m_layout.OnHScroll(LOWORD(wParam), GetScrollPos(SCROLLWND_HORZ));
        else
            m_layout.OnVScroll(LOWORD(wParam), GetScrollPos(SCROLLWND_VERT));
        return result;
    }
    case WM_MOUSEWHEEL:
        // The window system hands a wheel that no pane under the pointer took
        // (a palette, the toolbar) on to the focus: the page is scrolled only
        // by a wheel turned over it, its bars, or while it holds the mouse.
        if (!IsWheelOverPage(POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) }))
            return 0;
        if (m_currentTool == &m_penTool)
            RefreshTool();
        break;
    case WM_LBUTTONDOWN:
        // Kept so that a gesture whose mouse is taken away can be finished at the last point seen.
        m_lastPointer = client;
        OnLeftDown(static_cast<UINT>(wParam), client);
        break;
    case WM_LBUTTONUP:
        OnLeftUp(static_cast<UINT>(wParam), client);
        break;
    case WM_CAPTURECHANGED:
        // A press whose mouse another window took (a message box, another
        // program) gets no release here: the gesture ends where the pointer
        // was last shown, or the tool would stay pressed, refuse every
        // command and finish the old gesture at the next click anywhere.
        if (m_leftDown && reinterpret_cast<HWND>(lParam) != m_hWnd)
            OnLeftUp(0, m_lastPointer);
        break;
    case WM_MOUSEMOVE:
        m_lastPointer = client;
        if (m_currentTool)
            m_currentTool->MouseMove(static_cast<UINT>(wParam), ClientToPage(client));
        break;
    case WM_LBUTTONDBLCLK:
        // The first click of the pair may have started the timer that opens a text for typing. It
        // is stopped because the double click asks the host to edit instead.
        if (m_currentTool == &m_selectTool)
            m_selectTool.StopTextEditTimer();
        if (!SelectedGlyph::Instance().GetList().IsEmpty() && m_paletteHost)
            ::PostMessage(m_paletteHost->GetHostWindow(), WM_EDIT_TEXT_REQUEST, 0, 0);
        break;
    case WM_TIMER:
        if (wParam == RubberBand::kTextEditTimer) {
            m_selectTool.OnTextEditTimer();
            return 0;
        }
        break;
    case WM_KEYDOWN: {
        const UINT key = static_cast<UINT>(wParam);
        const UINT repeat = LOWORD(lParam);
        const UINT flags = HIWORD(lParam);
        // A tool that answers true has consumed the key, and DrawTool does so by default; Delete
        // reaches the check below only if the current tool lets it through or there is none.
        if (m_currentTool && m_currentTool->OnKeyDown(key, repeat, flags))
            return 0;
        // Only the high bit says a key is down; the low bit is its toggle,
        // set by every odd press of Shift.
        if ((key & 0xFF) == VK_DELETE && ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_SHIFT) >= 0)
            RunCommand(kCmdDelete);
        break;
    }
    case WM_KEYUP:
        if (m_currentTool && m_currentTool->OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)))
            return 0;
        break;
    case WM_KILLFOCUS: {
        const LRESULT result = CScrollWnd::WindowProc(message, wParam, lParam);
        if (!m_menuOpen && m_currentTool == &m_penTool)
            RefreshTool();
        return result;
    }
    case WM_SETCURSOR:
        if (OnSetCursorMessage())
            return TRUE;
        break;
    case WM_CONTEXTMENU:
        ShowContextMenu(static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
        return 0;
    case WM_RBUTTONDOWN:
        OnRightDown(static_cast<UINT>(wParam), client);
        break;
    case WM_RBUTTONUP: {
        // A release whose press didn't begin in this window opens no menu.
        if (!m_rightDown)
            return 0;
        m_rightDown = false;
        // The window layer makes no context-menu message of a right click:
        // the button's release opens the menu, as the system's would.
        POINT screen = client;
        ::ClientToScreen(m_hWnd, &screen);
        ::SendMessage(m_hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(screen.x, screen.y));
        return 0;
    }
    case WM_SET_EDIT_TOOL: SetTool(static_cast<int32_t>(wParam)); return 0;
    case WM_PAGE_CHANGED: {
        // The message carries the index within the row: with document page 3 shown first, row
        // entry 1 is document page 4.
        const int32_t page = static_cast<int32_t>(wParam) + m_firstShown;
        if (page != m_documentPage)
            m_documentPage = page;
        if (GetParent()) {
            // Notify does nothing unless SetChanged came before it. The record is sent and not
            // posted, so window observers have handled the new page before this returns.
            SetChanged();
            NotifyMessage(WM_VIEW_PAGE_CHANGED, static_cast<WPARAM>(page), 0, false, nullptr);
        }
        return 0;
    }
    case WM_CALENDAR_OBJECTS_REFRESH: RefreshCalendars(); return 0;
    case WT_PACKET: {
        PenTablet& tablet = m_penTool.GetTablet();
        tablet.SetActive(true);
        tablet.Push(TabletPacket { LOWORD(lParam), HIWORD(lParam), static_cast<int32_t>(wParam) });
        return 0;
    }
    default: break;
    }
    return CScrollWnd::WindowProc(message, wParam, lParam);
}

} // namespace lum::editor
