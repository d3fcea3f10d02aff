/*
 * Hosts the tool selector, the floating select palette and one property palette at a time, which
 * is replaced as the tool or the selection changes. A click in the selector reaches SelectTool,
 * which sets the mode and shows the palette for a new object. A selection notice reaches
 * OnSelectionChanged, which shows the palette for what is selected. Both turn redrawing off first
 * and end in RedrawAll. They share m_toolMode: 2 while an object is being created, 3 for
 * selecting, 4 for the pen; it decides whether an empty selection may take the palette away.
 */
#include "palettes/ToolPaletteWnd.h"

#include "palettes/PaletteEditing.h"
#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"
#include "palettes/SelectToolPalette.h"
#include "palettes/ToolSelectorDlg.h"

#include "uikit/UIMemDC.h"

#include "editor/EditDataStore.h"
#include "editor/Glyph.h"
#include "editor/GlyphProxy.h"
#include "editor/SelectedGlyph.h"
#include "editor/ToolSettings.h"

using namespace lum::palettes;
using lum::editor::Glyph;
using lum::editor::GlyphTag;
using lum::editor::SelectedGlyph;
using lum::editor::ToolSettings;

BEGIN_MESSAGE_MAP(ToolPaletteWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_MESSAGE(WM_GLYPH_SELECTION_CHANGED, OnSelectionChanged)
    ON_MESSAGE(WM_EDIT_TEXT_REQUEST, OnEditTextRequest)
    ON_MESSAGE(WM_UNDO_REDO_BEGIN, OnUndoRedo)
    ON_MESSAGE(WM_UNDO_REDO_END, OnUndoRedo)
END_MESSAGE_MAP()

ToolPaletteWnd::ToolPaletteWnd() = default;

// The window must go while this object is still whole: OnDestroy uses the members, and by the time
// CWnd's own destructor ran they would be gone.
ToolPaletteWnd::~ToolPaletteWnd()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL ToolPaletteWnd::Create(const RECT& rect, CWnd* drawingWindow, CWnd* parent, UINT id)
{
    // Both pointers are stored before CWnd::Create because OnCreate runs inside that call and
    // needs them.
    m_drawingWindow = drawingWindow;
    m_parent = parent;
    LPCSTR className = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    return CWnd::Create(className, "Tool Palette Window", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

int ToolPaletteWnd::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    SelectedGlyph::Instance().AddListener(m_hWnd);
    POINT position {};
    // Without a saved position the selector opens at an offset from the parent's top left corner,
    // or at the bare offset when there is no parent.
    if (!lum::editor::EditDataStore::Instance().LoadToolSelectorPos(&position)) {
        RECT parentRect {};
        if (m_parent)
            m_parent->GetWindowRect(&parentRect);
        position = POINT { parentRect.left + kSelectorOffset.x, parentRect.top + kSelectorOffset.y };
    }
    // The callback captures this object, so the selector must not outlive it; OnDestroy removes
    // it.
    m_selector = std::make_unique<ToolSelectorDlg>(this, [this](int type) { SelectTool(type); }, position);
    m_selector->CreateFloating(this);
    m_selectPalette = std::make_unique<SelectToolPalette>(this, m_drawingWindow);
    m_selectPalette->CreateFloating(this);
    FocusDrawingWindow();
    // Sets the mode to 3 beforehand, so that SelectTool(0) below finds no change of mode and
    // builds no property palette itself.
    OnEditModeChanged(3);
    SelectedGlyph::Instance().Clear();
    Editing().UpdateTracker();
    SelectTool(0);
    return 0;
}

void ToolPaletteWnd::OnDestroy()
{
    // Done first, while the handle still names this window, so that no further notices are
    // directed to it.
    SelectedGlyph::Instance().RemoveListener(m_hWnd);
    Default();
    DestroyChild(m_selector.get());
    m_selector.reset();
    DestroyChild(m_palette.get());
    m_palette.reset();
    DestroyChild(m_selectPalette.get());
    m_selectPalette.reset();
}

BOOL ToolPaletteWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void ToolPaletteWnd::OnPaint()
{
    CPaintDC paint(this);
    UIMemDC dc(&paint, FALSE);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    DrawPanelExact(&dc, client);
}

void ToolPaletteWnd::OnSize(UINT, int, int)
{
    Default();
    LayoutPalettes();
}

// Runs from OnSize too, which can come before the palettes exist, hence the checks on each pointer
// and handle.
void ToolPaletteWnd::LayoutPalettes()
{
    CRect client;
    GetClientRect(&client);
    // Leaves a margin of 2 pixels on the left and 1 on the other sides: a client area of 300 by
    // 500 gives a palette of 297 by 498 at (2, 1).
    if (m_palette && m_palette->GetSafeHwnd())
        m_palette->MoveWindow(client.left + 2, client.top + 1, client.Width() - 3, client.Height() - 2, TRUE);
    if (m_selectPalette && m_selectPalette->GetSafeHwnd() && m_drawingWindow && m_drawingWindow->GetSafeHwnd()) {
        // The select palette floats, so it is placed in screen coordinates, with its lower right
        // corner on that of this window.
        RECT window {};
        GetWindowRect(&window);
        const SIZE size = SelectToolPalette::kSize;
        m_selectPalette->SetWindowPos(nullptr, window.right - size.cx, window.bottom - size.cy, size.cx, size.cy,
                                      SWP_NOZORDER | SWP_NOACTIVATE);
        m_selectPalette->KeepOnScreen();
    }
}

// Ends the pause begun with WM_SETREDRAW FALSE. Turning redrawing on repaints nothing by itself,
// so the window and all its children are invalidated as well.
void ToolPaletteWnd::RedrawAll()
{
    SendMessage(WM_SETREDRAW, TRUE, 0);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void ToolPaletteWnd::SelectTool(int type)
{
    if (type != 0) {
        SelectedGlyph::Instance().Clear();
        Editing().UpdateTracker();
        // Nothing is left for the arrangement buttons to act on, and the
        // floating panel at the host's corner would lie over the New palette's
        // lower controls (its colour picker); the notice of the cleared
        // selection arrives once the tool is no longer the select tool and
        // would leave it up.
        if (m_selectPalette && m_selectPalette->GetSafeHwnd())
            m_selectPalette->ShowPalette(FALSE);
    }
    // Keeps the exchange of palettes off the screen until RedrawAll. Every path from here has to
    // reach that call, or the window stays frozen.
    SendMessage(WM_SETREDRAW, FALSE, 0);
    switch (type) {
    case PaletteType::kNone: {
        // The old mode is read before it is overwritten. Coming from another tool drops that
        // tool's palette, while choosing select again keeps the palette of the object now
        // selected.
        const int old = m_toolMode;
        m_toolMode = 3;
        SetToolMode(3, 0);
        ToolSettings::Instance().TakeMode();
        if (old != 3)
            ShowPropertyPalette(0, true);
        break;
    }
    case PaletteType::kPen:
        m_toolMode = 4;
        SetToolMode(4, 1);
        ShowPropertyPalette(1, true);
        break;
    case PaletteType::kText:
    case PaletteType::kShape:
    case PaletteType::kCalendar:
        m_toolMode = 2;
        SetToolMode(2, type);
        ShowPropertyPalette(type, true);
        break;
    case PaletteType::kStamp:
    case PaletteType::kPostmark:
        // The stamp palette arms the tool itself, with what it shows.
        m_toolMode = 2;
        ShowPropertyPalette(type, true);
        break;
    default: break;
    }
    RedrawAll();
}

// Takes two separate numbers: the mode for the drawing window and the button to show pressed.
// Text, shapes and calendars share mode 2 but each press their own button.
void ToolPaletteWnd::SetToolMode(int mode, int buttonType)
{
    if (m_drawingWindow && m_drawingWindow->GetSafeHwnd())
        m_drawingWindow->SendMessage(WM_SET_EDIT_TOOL, static_cast<WPARAM>(mode), 0);
    PressToolButton(buttonType);
}

// Resets the drawing window and hands back the result of TakeMode. Neither m_toolMode nor the
// pressed button changes.
int ToolPaletteWnd::CancelTool()
{
    if (m_drawingWindow && m_drawingWindow->GetSafeHwnd())
        m_drawingWindow->SendMessage(WM_SET_EDIT_TOOL, 0, 0);
    return ToolSettings::Instance().TakeMode();
}

// The drawing window goes to mode 3 while m_toolMode stays at 4, so OnSelectionChanged does not
// treat the select tool as current and an empty selection leaves the pen palette up.
void ToolPaletteWnd::SuspendPenTool()
{
    if (m_drawingWindow && m_drawingWindow->GetSafeHwnd())
        m_drawingWindow->SendMessage(WM_SET_EDIT_TOOL, 3, 0);
    ToolSettings::Instance().TakeMode();
    // Set last, so that an OnEditModeChanged(3) arriving during the send cannot leave 3 behind.
    m_toolMode = 4;
}

void ToolPaletteWnd::PressToolButton(int type)
{
    if (m_selector && m_selector->GetSafeHwnd())
        m_selector->PressToolButton(type);
}

void ToolPaletteWnd::FocusDrawingWindow()
{
    if (m_drawingWindow && m_drawingWindow->GetSafeHwnd())
        m_drawingWindow->SetFocus();
}

// Follows the mode without sending anything back. Mode 2 is taken over only for the creation modes
// listed; otherwise the old value stays, as it does for modes other than 2, 3 and 4.
void ToolPaletteWnd::OnEditModeChanged(int mode)
{
    if (mode == 2) {
        const int32_t creation = ToolSettings::Instance().mode;
        if (creation == 1 || creation == 2 || creation == 6 || creation == GlyphTag("gCAL")
            || creation == GlyphTag("GMAT"))
            m_toolMode = 2;
    } else if (mode == 3 || mode == 4) {
        m_toolMode = mode;
    }
}

// Replaces the property palette; the old window is destroyed before the new one is made. With
// isNew false the new palette is filled from the selection.
void ToolPaletteWnd::ShowPropertyPalette(int type, bool isNew)
{
    if (m_palette) {
        DestroyChild(m_palette.get());
        m_palette.reset();
    }
    m_palette = MakePropertyPalette(type, isNew);
    if (m_palette) {
        const BOOL created = m_palette->CreatePalette(this, this);
        if (created && !isNew) {
            m_palette->UpdateFromSelection();
            if (type == PaletteType::kCalendar)
                FocusDrawingWindow();
        }
    }
    // The palette is placed before it is shown, so it does not appear at its creation position
    // first.
    LayoutPalettes();
    if (m_palette && m_palette->GetSafeHwnd())
        m_palette->ShowWindow(SW_SHOW);
    // Recorded even when no palette was made for the type.
    m_paletteType = type;
}

void ToolPaletteWnd::ShowSelectPalette()
{
    if (!m_selectPalette || !m_selectPalette->GetSafeHwnd())
        return;
    LayoutPalettes();
    m_selectPalette->ShowPalette(TRUE);
    // Showing the floating palette must not keep the keyboard from the page, so the focus goes
    // back there.
    FocusDrawingWindow();
}

// Shows the palette for a single object and returns its type. A result of 0 tells
// OnSelectionChanged that no type was settled, and in select mode it then presses the select
// button itself.
int ToolPaletteWnd::ChangePaletteForOne(Glyph* glyph)
{
    int32_t kind = 0, material = 0;
    GlyphKinds(glyph, &kind, &material);
    if (kind == GlyphTag("GMAT")) {
        if (material == GlyphTag("MPTH")) {
            ShowPropertyPalette(PaletteType::kPen, false);
            return PaletteType::kPen; // the pen tool may stay
        }
        if (material == GlyphTag("MPSM") || material == GlyphTag("MSHP")) {
            const int type = material == GlyphTag("MPSM") ? PaletteType::kPostmark : PaletteType::kShape;
            ShowPropertyPalette(type, false);
            SetToolMode(3, 0);
            return type;
        }
        if (material == GlyphTag("MPHO") || material == GlyphTag("MPCT") || material == GlyphTag("MSTP")) {
            // These materials get palette 0, yet a type other than 0 is returned so that the
            // caller counts the selection as handled.
            ShowPropertyPalette(0, false);
            SetToolMode(3, 0);
            return material == GlyphTag("MSTP") ? PaletteType::kStamp : PaletteType::kPhoto;
        }
        // Other materials leave the current palette and tool as they are.
        return 0;
    }
    if (IsTextKind(kind) || kind == GlyphTag("GWRD")) {
        const int type = kind == GlyphTag("GWRD") ? PaletteType::kWord : PaletteType::kText;
        ShowPropertyPalette(type, false);
        SetToolMode(3, 0);
        return type;
    }
    if (kind == GlyphTag("gCAL")) {
        // Calendars with layout 3 or 4 get no calendar palette and count as unhandled.
        const int32_t layout = glyph->GetInt(GlyphTag("PCTY"));
        if (layout == 3 || layout == 4) {
            ShowPropertyPalette(0, false);
            return 0;
        }
        ShowPropertyPalette(PaletteType::kCalendar, false);
        SetToolMode(3, 0);
        return PaletteType::kCalendar;
    }
    ShowSelectPalette();
    ShowPropertyPalette(0, false);
    return 0;
}

LRESULT ToolPaletteWnd::OnSelectionChanged(WPARAM, LPARAM)
{
    // The notice was posted: the selection may have changed since (the
    // creation tool frames a new text with a passing selection while its
    // in-place box opens). The host follows the selection as it is now, never
    // the counts of a list that no longer exists.
    const WPARAM wParam = SelectedGlyph::Instance().GetCountsWord();
    const LPARAM lParam = SelectedGlyph::Instance().GetSiblingCountsWord();
    // A text fitted to its box learns its size as the page draws it: what
    // waits to be drawn is drawn first, so that the palette reads the text's
    // size as it shows (a text just typed, or just resized with its frame).
    if (m_drawingWindow && m_drawingWindow->GetSafeHwnd())
        m_drawingWindow->UpdateWindow();
    // Cleared for each notice, so the test further down sees only what this selection settled.
    m_changeType = 0;
    SendMessage(WM_SETREDRAW, FALSE, 0);
    const int selected = LOWORD(wParam);
    const lum::editor::GlyphList& list = SelectedGlyph::Instance().GetList();
    if (selected != 0) {
        if (lParam == 1) {
            m_changeType = ChangePaletteForOne(list.GetFirst());
        } else if (selected > 1) {
            int texts = 0, groups = 0;
            for (Glyph* glyph : list) {
                texts += IsTextKind(glyph->GetType());
                groups += glyph->GetType() == GlyphTag("gGRP");
            }
            // The arrangement buttons are offered only when the sibling count is above 1.
            if (lParam > 1)
                ShowSelectPalette();
            // Groups are left out of the comparison: 4 selected with 1 group and 3 texts gives 3
            // == 4 - 1 and the text palette, while a shape in place of one text gives 2 and
            // palette 0.
            if (texts == selected - groups) {
                m_changeType = PaletteType::kText;
                ShowPropertyPalette(PaletteType::kText, false);
            } else {
                ShowPropertyPalette(0, false);
            }
        }
    }
    // Applies to the select tool only. Choosing the text tool clears the selection, and the notice
    // of that arrives when the mode is already 2; without this test it would remove the palette
    // just opened for the new text.
    if (m_toolMode == 3 && m_changeType == 0) {
        SetToolMode(3, 0);
        if (wParam == 0) {
            if (m_selectPalette && m_selectPalette->GetSafeHwnd())
                m_selectPalette->ShowPalette(FALSE);
            ShowPropertyPalette(0, false);
        }
    }
    if (m_selectPalette && m_selectPalette->GetSafeHwnd())
        m_selectPalette->OnSelectionChanged(selected, lParam);
    RedrawAll();
    return 1;
}

// Decides whether the selection is text that can be edited in place and, if so, asks the drawing
// window to begin.
LRESULT ToolPaletteWnd::OnEditTextRequest(WPARAM, LPARAM)
{
    const lum::editor::GlyphList& list = SelectedGlyph::Instance().GetList();
    bool edit = false;
    // A proxy whose target is gone (every proxy read from a page or the
    // clipboard) shows no text: there is nothing to edit.
    auto kindShown = [](Glyph* glyph) {
        Glyph* shown = lum::editor::ResolveProxyGlyph(glyph);
        return shown ? shown->GetType() : 0;
    };
    if (list.GetCount() == 1) {
        const int32_t kind = kindShown(list.GetFirst());
        edit = IsTextKind(kind) || kind == GlyphTag("GWRD");
    } else if (list.GetCount() == 2) {
        // Two objects qualify in one arrangement only: a group with FLPO set, followed by a proxy
        // that shows a GWRD glyph. The order in the list matters.
        Glyph* first = list[0];
        Glyph* second = list[1];
        edit = first->GetType() == GlyphTag("gGRP") && first->GetBool(GlyphTag("FLPO"))
            && second->GetType() == GlyphTag("GPXY") && kindShown(second) == GlyphTag("GWRD");
    }
    // Posted so that this handler returns before editing starts.
    if (edit && m_drawingWindow && m_drawingWindow->GetSafeHwnd())
        m_drawingWindow->PostMessage(WM_COMMAND, 30001, 0);
    return 1;
}

// The palettes follow an undo through the selection notices it brings; the
// notices around it change nothing here.
LRESULT ToolPaletteWnd::OnUndoRedo(WPARAM, LPARAM) { return 0; }
