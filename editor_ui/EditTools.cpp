/*
 * Implements the drawing window's tools: dragging out a new glyph, selecting and moving, pen
 * strokes, and moving the selection by arrow keys. A tool is attached to its window, then receives
 * presses, drags and releases in that order. Boxes and preview lines are drawn in XOR, so drawing
 * one again at the same points erases it. Document changes go through EditController, while the
 * selection and the tracker's frame are shared by the tools. Text is typed in an in-place window
 * that reports through a static callback, and the tool holds the glyph concerned until then.
 */
#include "editor_ui/EditTools.h"

#include "editor_ui/DecorScene.h"
#include "editor_ui/DrawWnd.h"
#include "editor_ui/EditController.h"
#include "editor_ui/ObjectTracker.h"
#include "editor_ui/PageLayout.h"

#include "editor/EditHistory.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphProxy.h"
#include "editor/PenStroke.h"
#include "editor/SelectedGlyph.h"
#include "editor/ToolSettings.h"

#include "env/PrivateMessages.h"
#include "env/Rotation.h"
#include "resources/editor_ids.h"
#include "uikit/MouseHook.h"
#include "uikit/UIInPlaceWnd.h"

#include "duzo_brush.h"
#include "duzo_image.h"
#include "gdi.h"
#include "kernel_system.h"
#include "user.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace lum::editor {

namespace {

// The first four kinds carry editable text, see ResolveTextGlyph. CreateTool opens the in-place
// editor for GTXT and GETX alone; other kinds are inserted at once.
constexpr int32_t kTextKind = GlyphTag("GTXT");
constexpr int32_t kTextExKind = GlyphTag("GETX");
constexpr int32_t kTrackTextKind = GlyphTag("GTRK");
constexpr int32_t kWordArtKind = GlyphTag("GWRD");
constexpr int32_t kBitmapPenKind = GlyphTag("PNAP");

// Accepts the corners in either order: (30,10) and (5,40) give left 5, top 10, right 30, bottom
// 40.
RECT NormalizedRect(POINT a, POINT b)
{
    return RECT { std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y) };
}

// The glyph with all its descendants.
GlyphList WithToolDescendants(Glyph* glyph)
{
    GlyphList list { glyph };
    if (GlyphComposite* container = AsContainer(glyph))
        container->CollectChildren(list, true);
    return list;
}

std::string WindowText(HWND window)
{
    // The buffer allows four bytes for each reported character plus the terminator. A length of 0
    // leaves one zero byte, which yields an empty string.
    const int length = ::GetWindowTextLength(window);
    std::vector<char> text(static_cast<size_t>(std::max(length, 0)) * 4 + 1, '\0');
    ::GetWindowText(window, text.data(), static_cast<int>(text.size()));
    return text.data();
}

// A device context of the tool's window with the current page's origin.
class PageDC {
public:
    // The device context is taken only when the tool has both a window and a page. Otherwise Get
    // returns null, which the drawing helpers check before using it.
    PageDC(const DrawTool& tool) : m_window(tool.GetWindowHandle()), m_page(tool.GetPageView())
    {
        if (m_window && m_page) {
            m_dc = ::GetDC(m_window);
            m_page->PrepareDC(m_dc);
        }
    }
    ~PageDC()
    {
        if (m_dc)
            ::ReleaseDC(m_window, m_dc);
    }
    // Not copyable, since two copies would release the same device context twice.
    PageDC(const PageDC&) = delete;
    PageDC& operator=(const PageDC&) = delete;
    HDC Get() const { return m_dc; }
    PageView* Page() const { return m_page; }

private:
    HWND m_window;
    PageView* m_page;
    HDC m_dc { nullptr };
};

RECT ToViewRect(PageView* page, POINT from, POINT to)
{
    // Sorts the corners after the conversion, so a drag up or to the left still gives a proper
    // rectangle.
    POINT points[2] = { from, to };
    page->LogicalToView(points, 2);
    return NormalizedRect(points[0], points[1]);
}

} // namespace

Glyph* ResolveTextGlyph(Glyph* glyph)
{
    // Answers the glyph behind a proxy, not the proxy itself, so callers can read the text
    // directly from the result. Null when there is no glyph or its kind holds no text.
    Glyph* resolved = ResolveProxyGlyph(glyph);
    if (!resolved)
        return nullptr;
    const int32_t kind = resolved->GetType();
    return kind == kTextKind || kind == kTextExKind || kind == kTrackTextKind || kind == kWordArtKind ? resolved
                                                                                                       : nullptr;
}

// ---- CreateTool

CreateTool::CreateTool() = default;
CreateTool::~CreateTool() = default;

void CreateTool::Attach(CWnd* window, ObjectTracker* tracker, UIInPlaceWnd* inPlace)
{
    m_window = window;
    m_tracker = tracker;
    m_inPlace = inPlace;
    m_defaultSize = false;
    m_textChanged = false;
    m_mode = 0;
}

POINT CreateTool::Snapped(POINT point) const
{
    PageView* page = GetPageView();
    return page && page->snap ? page->SnapPoint(point) : point;
}

void CreateTool::AdjustPoint(UINT flags, POINT* point)
{
    if (!(flags & MK_SHIFT))
        return;
    // Starts from the snapped press point, the same corner OnDrag and OnRelease use. The larger
    // distance becomes both sides: with a start of (100,100) and a point of (130,110), d is 30 and
    // case 1 moves the point to (130,130).
    const POINT s = Snapped(GetStartPoint());
    const int32_t d = std::max(std::abs(point->x - s.x), std::abs(point->y - s.y));
    switch (GetRotatedQuadrant(*point, s, 0)) {
    case 1: *point = POINT { s.x + d, s.y + d }; break;
    case 2: *point = POINT { s.x - d, s.y + d }; break;
    case 3: *point = POINT { s.x + d, s.y - d }; break;
    default: *point = POINT { s.x - d, s.y - d }; break;
    }
}

bool CreateTool::OnPress(UINT flags, POINT point)
{
    // The mode is copied for the whole drag, because a frame must be erased in the way it was
    // drawn. The zero-sized preview glyph exists just to draw the frame and may be null.
    m_mode = ToolSettings::Instance().mode;
    m_preview = ToolSettings::Instance().CreateGlyph(0, 0, 0, 0, 0);
    return false;
}

void CreateTool::DrawRubberBand(HDC dc, POINT from, POINT to)
{
    PageView* page = GetPageView();
    if (!dc || !page)
        return;
    RECT rect = ToViewRect(page, from, to);
    // Both DrawFocusRect and the preview's frame are XOR drawing, so a second call with the same
    // points restores the page. A mode without a case shows no frame.
    switch (m_mode) {
    case ToolSettings::kText:
    case ToolSettings::kDecoratedText:
    case ToolSettings::kPostmark: ::DrawFocusRect(dc, &rect); break;
    case ToolSettings::kPicture:
    case ToolSettings::kStamp:
    case ToolSettings::kShape:
    case ToolSettings::kCalendar:
        if (m_preview)
            m_preview->DrawXorFrame(dc, &rect);
        break;
    default: break;
    }
}

bool CreateTool::OnDrag(UINT flags, POINT point)
{
    PageDC dc(*this);
    const POINT start = Snapped(GetStartPoint());
    // Erases the frame of the previous drag before drawing the new one. m_drawn says whether a
    // frame is on the screen; without the test the first drag would draw a stray one. Both points
    // pass through Snapped, so the erased frame matches the drawn one.
    if (m_drawn)
        DrawRubberBand(dc.Get(), start, Snapped(GetPreviousPoint()));
    DrawRubberBand(dc.Get(), start, Snapped(GetCurrentPoint()));
    m_drawn = true;
    return false;
}

bool CreateTool::OnRelease(UINT flags, POINT point)
{
    const POINT start = Snapped(GetStartPoint());
    // Takes the last frame off the page before any glyph is made. The inner scope releases the
    // device context before the insertion or the message below.
    if (m_drawn) {
        PageDC dc(*this);
        DrawRubberBand(dc.Get(), start, Snapped(GetPreviousPoint()));
        m_drawn = false;
    }
    m_newGlyph.reset();
    const RotatedRect box(NormalizedRect(start, Snapped(GetCurrentPoint())), 0);
    // Glyphs are placed by centre and size: a box from x 100 to x 300 gives cx 200 and w 200.
    const int32_t cx = (box.bounds.left + box.bounds.right) / 2;
    const int32_t cy = (box.bounds.top + box.bounds.bottom) / 2;
    int32_t w = box.bounds.right - box.bounds.left;
    int32_t h = box.bounds.bottom - box.bounds.top;
    m_defaultSize = false;
    const SIZE drag = GetDragPixels();
    // A movement under 4 pixels in both directions counts as a click: 3 by 3 is a click, 3 by 4 a
    // drag. A click gets the standard width and a height of 0, and m_defaultSize tells the commit
    // to take the real box from the edit window.
    if (drag.cx < 4 && drag.cy < 4) {
        w = kClickTextWidth;
        h = 0;
        m_defaultSize = true;
    }
    std::unique_ptr<Glyph> glyph = ToolSettings::Instance().CreateGlyph(cx, cy, w, h, 0);
    if (!glyph) {
        const int32_t mode = ToolSettings::Instance().TakeMode();
        // A picture or illustration that cannot be read (damaged, cut short,
        // gone since it was chosen) is placed as nothing; the click says why
        // rather than seeming to be ignored.
        if (mode == ToolSettings::kPicture || mode == ToolSettings::kStamp) {
            const std::string& path = mode == ToolSettings::kPicture ? ToolSettings::Instance().GetImageFile()
                                                                     : ToolSettings::Instance().GetStampFile();
            CString format;
            format.LoadString(IDS_DECOR_CANNOT_PLACE);
            CString text;
            text.Format(static_cast<LPCSTR>(format), std::filesystem::path(path).filename().string().c_str());
            ShowDecorMessage(GetWindow(), static_cast<LPCSTR>(text), MB_ICONWARNING);
        }
        return false;
    }
    const int32_t kind = glyph->GetType();
    // A text glyph is not inserted yet. It waits in m_newGlyph until InPlaceCallback commits or
    // drops it, so a cancelled text never becomes an undo step.
    if ((kind == kTextKind || kind == kTextExKind) && m_inPlace) {
        // Frame the dragged box while the text is typed.
        Glyph typed;
        // A stand-alone glyph on the stack lends its box to the selection so that the tracker can
        // frame it. It must be deselected before this block ends, or the selection would point at
        // a destroyed object; the tracker is not updated again, so its frame stays.
        typed.SetInt(tag::PX, cx);
        typed.SetInt(tag::PY, cy);
        typed.SetInt(tag::PW, w);
        typed.SetInt(tag::PH, h);
        typed.SetInt(tag::PA, 0);
        SelectedGlyph& selection = SelectedGlyph::Instance();
        selection.SelectOne(&typed, false);
        if (m_tracker && !m_defaultSize)
            m_tracker->UpdateFromSelection();
        selection.SelectOne(nullptr, false);
        EditHistory::Instance().DropRedo();
        POINT at { cx, cy };
        if (PageView* page = GetPageView())
            page->PageToWindow(&at, 1);
        m_textChanged = false;
        // The pointer stays valid across the move below: the unique_ptr changes hands, but the
        // glyph and its string stay where they are.
        const char* text = glyph->GetString(tag::Text);
        m_newGlyph = std::move(glyph);
        m_inPlace->BeginEdit(at.x, at.y, text ? text : "", &CreateTool::InPlaceCallback, this);
        return false;
    }
    EditController::Instance().InsertGlyph(GetLayer(), glyph.release());
    return false;
}

// Receives the tool as userData, as passed to BeginEdit, so the tool has to outlive the edit.
// Changes are only noted; the glyph is filled in and inserted at commit.
void CreateTool::InPlaceCallback(void* userData, HWND edit, int code)
{
    auto* tool = static_cast<CreateTool*>(userData);
    if (!tool || !edit)
        return;
    switch (code) {
    case UIInPlaceWnd::kChanged: tool->m_textChanged = true; break;
    case UIInPlaceWnd::kCommit: {
        // Empty once the glyph has been inserted or dropped, so a repeated commit inserts nothing.
        if (!tool->m_newGlyph)
            break;
        // When nothing was typed the glyph gets an empty text, not the initial text the editor was
        // opened with.
        const std::string text = tool->m_textChanged ? WindowText(edit) : std::string();
        tool->m_textChanged = false;
        Glyph* glyph = tool->m_newGlyph.get();
        glyph->SetString(tag::Text, text.c_str());
        // After a click the edit window's final size decides the box. Its corners go from screen
        // to window to page coordinates, then become centre and size: page corners (100,50) and
        // (300,90) give a centre of (200,70) and a size of 200 by 40.
        if (tool->m_defaultSize) {
            RECT rect {};
            ::GetWindowRect(edit, &rect);
            POINT corners[2] = { { rect.left, rect.top }, { rect.right, rect.bottom } };
            if (HWND window = tool->GetWindowHandle())
                ::MapWindowPoints(nullptr, window, corners, 2);
            if (PageView* page = tool->GetPageView())
                page->WindowToPage(corners, 2);
            glyph->SetInt(tag::PX, (corners[0].x + corners[1].x) / 2);
            glyph->SetInt(tag::PY, (corners[0].y + corners[1].y) / 2);
            glyph->SetInt(tag::PW, corners[1].x - corners[0].x);
            glyph->SetInt(tag::PH, corners[1].y - corners[0].y);
            tool->m_defaultSize = false;
        }
        // Recalculated after text and box are both set and before the document takes ownership
        // through release.
        glyph->Recalc(true);
        EditController::Instance().InsertGlyph(tool->GetLayer(), tool->m_newGlyph.release());
        break;
    }
    case UIInPlaceWnd::kCancel:
        // Destroys the glyph that was never placed, then updates the tracker so that the frame set
        // up in OnRelease does not outlast the edit.
        tool->m_newGlyph.reset();
        SelectedGlyph::Instance().SelectOne(nullptr, false);
        if (tool->m_tracker)
            tool->m_tracker->UpdateFromSelection();
        break;
    default: break;
    }
}

// ---- RubberBand

void RubberBand::Attach(CWnd* window, ObjectTracker* tracker, UIInPlaceWnd* inPlace)
{
    m_window = window;
    m_tracker = tracker;
    m_inPlace = inPlace;
}

bool RubberBand::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // A drag in progress has first claim on the keys: the tracker's own drag handles them, while a
    // press of this tool swallows them so the selection cannot move under the marquee.
    if (m_tracker && m_tracker->IsPressed())
        return m_tracker->OnKeyDown(key, repeat, flags);
    if (IsPressed())
        return true;
    // The four arrow keys have consecutive codes, so one range test covers them. Both messages are
    // sent, not posted: the tool has changed before the key arrives again, and the first stroke
    // already moves the selection. The lParam is rebuilt as Windows packs it, so repeat 1 and
    // flags 0x4B give 0x004B0001.
    if (key >= VK_LEFT && key <= VK_DOWN && !SelectedGlyph::Instance().GetList().IsEmpty()) {
        if (HWND window = GetWindowHandle()) {
            ::SendMessage(window, WM_SET_EDIT_TOOL, 5, 0);
            ::SendMessage(window, WM_KEYDOWN, key, static_cast<LPARAM>(repeat | (flags << 16)));
        }
        return true;
    }
    return false;
}

bool RubberBand::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    if (m_tracker && m_tracker->IsPressed())
        return m_tracker->OnKeyUp(key, repeat, flags);
    return IsPressed();
}

bool RubberBand::OnPress(UINT flags, POINT point)
{
    // Only remembers what was hit. Whether the press selects, drags or edits text is decided in
    // OnDrag and OnRelease, once it is known how far the mouse moved.
    m_pressedGlyph = HitTopLevelGlyph(GetLayer(), point);
    return false;
}

void RubberBand::DrawMarquee(HDC dc, POINT from, POINT to)
{
    PageView* page = GetPageView();
    if (!dc || !page)
        return;
    // An empty rectangle is skipped both when drawing and when erasing, as the same points give
    // the same result, so the XOR calls remain paired.
    const RECT rect = ToViewRect(page, from, to);
    if (rect.right - rect.left == 0 && rect.bottom - rect.top == 0)
        return;
    ::DrawFocusRect(dc, &rect);
}

bool RubberBand::OnDrag(UINT flags, POINT point)
{
    if (m_tracker && m_tracker->IsPressed()) {
        m_tracker->MouseMove(flags, point);
        return false;
    }
    const POINT start = GetStartPoint();
    // Handles are tested at the press point, not the current one, and win over a glyph lying
    // beneath them.
    const bool onHandle = m_tracker && m_tracker->HitHandle(start) != kHandleNone;
    if (onHandle || m_pressedGlyph) {
        const SIZE drag = GetDragPixels();
        // Up to 3 pixels in both directions is still a click, which keeps a slightly shaky click
        // from moving a glyph; 4 pixels in one direction starts the drag.
        if (drag.cx <= 3 && drag.cy <= 3)
            return false;
        if (onHandle) {
            m_tracker->ButtonDown(flags, start);
        } else if (m_tracker) {
            // Dragging a glyph selects it with its descendants first, because the tracker moves
            // the selection and takes its frame from it. The key-drag flag is set for this one
            // ButtonDown call and cleared at once, as in KeyMoveTool::Activate.
            const GlyphList list = WithToolDescendants(m_pressedGlyph);
            SelectedGlyph::Instance().Toggle(&list, false);
            m_tracker->UpdateFromSelection();
            m_tracker->SetKeyDrag(true);
            m_tracker->ButtonDown(flags, start);
            m_tracker->SetKeyDrag(false);
        }
        // Cleared so that OnRelease does not take the end of this drag for a click. The tracker
        // was pressed at the start point, so the move that follows covers the distance already
        // travelled.
        m_pressedGlyph = nullptr;
        if (m_tracker)
            m_tracker->MouseMove(flags, point);
        return false;
    }
    PageDC dc(*this);
    if (m_drawn)
        DrawMarquee(dc.Get(), start, GetPreviousPoint());
    DrawMarquee(dc.Get(), start, GetCurrentPoint());
    m_drawn = true;
    return false;
}

bool RubberBand::OnRelease(UINT flags, POINT point)
{
    // True when the pressed glyph was already the selected text, so this must be tested before the
    // selection changes below. A first click therefore selects and a second one starts the edit;
    // after a drag m_pressedGlyph is null and the test fails.
    if (m_pressedGlyph && m_pressedGlyph == CanEditText()) {
        StartTextEditTimer();
        return false;
    }
    if (m_tracker && m_tracker->IsPressed()) {
        m_tracker->ButtonUp(flags, point);
        return false;
    }
    const POINT start = GetStartPoint();
    if (m_drawn) {
        PageDC dc(*this);
        DrawMarquee(dc.Get(), start, GetPreviousPoint());
        m_drawn = false;
    }
    const bool shift = ::GetAsyncKeyState(VK_SHIFT) != 0;
    SelectedGlyph& selection = SelectedGlyph::Instance();
    GlyphList list;
    if (m_pressedGlyph) {
        // Without Shift, a click inside an already selected glyph leaves the selection as it is,
        // even if several glyphs are selected.
        if (!shift) {
            for (Glyph* glyph : selection.GetList())
                if (glyph && glyph->HitTest(&start))
                    return false;
        }
        list = WithToolDescendants(m_pressedGlyph);
        m_pressedGlyph = nullptr;
    } else if (m_tracker && m_tracker->HitHandle(start) != kHandleNone) {
        // A click on a handle of the frame that lies off the glyphs (a corner
        // handle's outer half, a turned frame's corner) is aimed at the
        // selection, not at empty page: the selection stays for the drag.
        return false;
    } else if (GlyphComposite* layer = GetLayer()) {
        // The marquee tests the layer's direct children only; a child that is hit brings its
        // descendants along, so containers are selected whole.
        const RECT rect = NormalizedRect(start, GetCurrentPoint());
        for (size_t i = 0; i < layer->GetChildCount(); ++i) {
            Glyph* child = layer->GetChild(i);
            if (child && child->HitTestRect(&rect))
                list.Append(WithToolDescendants(child));
        }
    }
    selection.Toggle(&list, shift);
    if (m_tracker)
        m_tracker->UpdateFromSelection();
    return false;
}

// Answers the selected top-level glyph, since OnRelease compares it with the glyph that was
// pressed. Two selections qualify: a single text glyph, or a photo-object group followed by a
// proxy of a word-art glyph, in which case the group is the answer.
Glyph* RubberBand::CanEditText() const
{
    const GlyphList& list = SelectedGlyph::Instance().GetList();
    if (list.GetCount() == 1)
        return ResolveTextGlyph(list.GetFirst()) ? list.GetFirst() : nullptr;
    if (list.GetCount() == 2) {
        Glyph* first = list[0];
        Glyph* second = list[1];
        Glyph* resolved = second && second->GetType() == tag::Proxy ? ResolveProxyGlyph(second) : nullptr;
        if (first && first->GetType() == tag::Group && first->GetBool(tag::PhotoObject) && resolved
            && resolved->GetType() == kWordArtKind)
            return first;
    }
    return nullptr;
}

bool RubberBand::BeginTextEdit()
{
    Glyph* target = CanEditText();
    if (!target || !m_inPlace)
        return false;
    const GlyphList& list = SelectedGlyph::Instance().GetList();
    // With the group and its proxy selected, the edit belongs to the second glyph: its text fills
    // the editor and its centre places it. InPlaceProc finds the same glyph in m_pressedGlyph
    // later.
    m_pressedGlyph = list.GetCount() == 2 ? list[1] : target;
    Glyph* text = ResolveTextGlyph(m_pressedGlyph);
    const char* current = text ? text->GetString(tag::Text) : nullptr;
    POINT at { m_pressedGlyph->GetInt(tag::PX), m_pressedGlyph->GetInt(tag::PY) };
    if (PageView* page = GetPageView())
        page->PageToWindow(&at, 1);
    m_inPlace->BeginEdit(at.x, at.y, current ? current : "", &RubberBand::InPlaceProc, this);
    return true;
}

void RubberBand::StartTextEditTimer()
{
    // Waits for the system's double-click time, so a double click can arrive before the editor
    // opens.
    if (HWND window = GetWindowHandle())
        ::SetTimer(window, kTextEditTimer, ::GetDoubleClickTime(), nullptr);
}

void RubberBand::StopTextEditTimer()
{
    if (HWND window = GetWindowHandle())
        ::KillTimer(window, kTextEditTimer);
}

void RubberBand::OnTextEditTimer()
{
    // A Windows timer repeats until it is killed, so it is stopped first and one click leads to
    // one edit command.
    StopTextEditTimer();
    if (HWND window = GetWindowHandle())
        ::SendMessage(window, WM_COMMAND, kCmdTextEdit, 0);
}

void RubberBand::InPlaceProc(void* userData, HWND edit, int code)
{
    auto* tool = static_cast<RubberBand*>(userData);
    if (!tool || !edit)
        return;
    if (code == UIInPlaceWnd::kCommit && tool->m_pressedGlyph) {
        Glyph* text = ResolveProxyGlyph(tool->m_pressedGlyph);
        const char* old = text ? text->GetString(tag::Text) : nullptr;
        const std::string edited = WindowText(edit);
        // Unchanged text issues no command, so opening and closing the editor adds no undo step.
        // The change is applied to the selection, not directly to the glyph held here.
        if (edited != (old ? old : ""))
            EditController::Instance().ChangeStringProperty(tag::Text, edited.c_str());
        tool->m_pressedGlyph = nullptr;
    } else if (code == UIInPlaceWnd::kCancel) {
        tool->m_pressedGlyph = nullptr;
    }
}

// ---- PenTool

bool PenTablet::GetNextInfo(TabletPacket* packet)
{
    if (m_packets.empty())
        return false;
    *packet = m_packets.front();
    m_packets.erase(m_packets.begin());
    return true;
}

PenTool::PenTool() : m_penKind(GlyphTag("PNSD")) { }

PenTool::~PenTool() = default;

void PenTool::Attach(CWnd* window, ObjectTracker* tracker)
{
    m_window = window;
    m_tracker = tracker;
}

bool PenTool::Activate(bool active)
{
    if (!active) {
        // Leaving the tool turns what was drawn into a glyph. Releases do not commit, so several
        // presses gather in one stroke until CommitStroke runs. It has to come before the reset,
        // which discards the points.
        CommitStroke();
        // A press that made no stroke (a single click) leaves no change behind.
        if (m_stroke)
            EditHistory::Instance().DropChangePending();
        m_stroke.reset();
        m_shiftLine = 0;
        return DrawTool::Activate(false);
    }
    DrawTool::Activate(true);
    ToolSettings& settings = ToolSettings::Instance();
    m_penKind = settings.GetPen().kind;
    // Created before the setters below, which pass their values on to it. The width must also be
    // set before the border width, because the border is limited by it.
    m_stroke = CreatePenStroke(m_penKind);
    uint32_t color = 0;
    int32_t width = 0;
    int32_t borderWidth = 0;
    uint32_t borderColor = 0;
    settings.GetPenValues(&color, &width, &borderWidth, &borderColor);
    int32_t brushMode = 0;
    std::string texture;
    settings.GetPenTexture(&brushMode, &texture);
    m_brushMode = brushMode;
    m_texturePath = texture;
    SetBrush(brushMode, color, texture.c_str());
    SetColor(color);
    SetWidth(width);
    SetBorderColor(borderColor);
    SetBorderWidth(borderWidth);
    return false;
}

void PenTool::SetBrush(int32_t mode, uint32_t color, const char* path)
{
    if (!m_stroke)
        return;
    // A colour below 0x1000000 has an empty alpha byte and is made opaque: 0x00FF8000 becomes
    // 0xFFFF8000. Other colours keep their alpha.
    if (mode == 1) {
        const TBrushSolid brush(TColor(color < 0x1000000 ? color | 0xFF000000 : color));
        m_stroke->SetTexture(&brush);
    } else if (mode == 4 && path && *path) {
        std::unique_ptr<TImage> image(m_penKind == kBitmapPenKind ? TImageGenerator::CreateByType(DUZO_IMAGE_BMP)
                                                                 : TImageGenerator::CreateInstance(path));
        // Any failure to read the picture leaves the stroke without this texture; the press and
        // drag handlers then rely on CanDraw to refuse a pen that cannot be used.
        if (!image || image->Open(path, DUZO_OPEN_PATH) < 0 || image->GetImage(0) < 0)
            return;
        image->Close();
        TBrushTexture brush;
        if (brush.SetTextureImage(image.get()))
            m_stroke->SetTexture(&brush);
    }
}

void PenTool::SetColor(uint32_t color)
{
    m_color = color;
    if (m_stroke)
        m_stroke->SetColor(color);
}

void PenTool::SetWidth(int32_t width)
{
    m_width = width;
    if (m_stroke)
        m_stroke->SetWidth(width);
}

void PenTool::SetBorderColor(uint32_t color)
{
    m_borderColor = color;
    if (m_stroke)
        m_stroke->SetBorderColor(color);
}

void PenTool::SetBorderWidth(int32_t width)
{
    // The border is never set wider than the current pen: a width of 10 and a requested border of
    // 15 store 10.
    m_borderWidth = std::min(m_width, width);
    if (m_stroke)
        m_stroke->SetBorderWidth(m_borderWidth);
}

void PenTool::AddPoint(POINT point, int32_t width)
{
    if (!m_stroke)
        return;
    PageDC dc(*this);
    m_stroke->AddPoint(dc.Get(), dc.Page(), point, width);
}

void PenTool::DrawLinePreview()
{
    PageDC dc(*this);
    if (!dc.Get())
        return;
    // One call shows the line and the next removes it, so m_lineStart and m_lineEnd must not
    // change between the two. Previous pen and drawing mode are put back before the device context
    // is released.
    POINT ends[2] = { m_lineStart, m_lineEnd };
    dc.Page()->LogicalToView(ends, 2);
    const int rop = ::SetROP2(dc.Get(), R2_XORPEN);
    HGDIOBJ old = ::SelectObject(dc.Get(), ::GetStockObject(WHITE_PEN));
    ::MoveToEx(dc.Get(), ends[0].x, ends[0].y, nullptr);
    ::LineTo(dc.Get(), ends[1].x, ends[1].y);
    ::SelectObject(dc.Get(), old);
    ::SetROP2(dc.Get(), rop);
}

// The tablet's packets as page points near `point`; at a press only the end
// of the run of usable packets counts. Answers the packets' count (at a
// press, the usable ones).
int32_t PenTool::ReadTablet(POINT point, bool atPress)
{
    const int32_t waiting = m_tablet.OnPeekMessage();
    // While a straight line is being dragged the packets are not read and the answer is 0.
    // OnRelease depends on this to add the line's end from the mouse.
    if (m_shiftLine && !atPress)
        return 0;
    if (waiting <= 0)
        return waiting;
    HWND window = GetWindowHandle();
    PageView* page = GetPageView();
    RECT windowRect {};
    if (window)
        ::GetWindowRect(window, &windowRect);
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    std::vector<POINT> points;
    std::vector<int32_t> widths;
    TabletPacket packet;
    for (int32_t i = 0; i < waiting && m_tablet.GetNextInfo(&packet); ++i) {
        // Scales tablet positions from a range of 4096 to the screen, then makes them relative to
        // the window: x 2048 on a screen 1920 wide is 960, less the window's left edge.
        POINT p { screenWidth * packet.x / 4096 - windowRect.left, screenHeight * packet.y / 4096 - windowRect.top };
        if (page)
            page->WindowToPage(&p, 1);
        // Drops packets 1000 or more page units from the mouse in either direction, which cannot
        // belong to the present movement.
        if (std::abs(p.x - point.x) >= 1000 || std::abs(p.y - point.y) >= 1000)
            continue;
        points.push_back(p);
        // Pressure scales the pen's width: width 20 at pressure 128 gives 10 in integer
        // arithmetic.
        widths.push_back(m_width * packet.pressure / 255);
    }
    size_t first = 0;
    if (atPress) {
        // Searches back from the newest packet for the last one that is over 100 units away or has
        // no width, and begins there. With five packets and a zero width at index 2, packets 2 to
        // 4 are added; with no such packet all are.
        for (size_t i = points.size(); i-- > 0;) {
            if (std::abs(points[i].x - point.x) > 100 || std::abs(points[i].y - point.y) > 100 || widths[i] == 0) {
                first = i;
                break;
            }
        }
    }
    if (m_stroke && first < points.size()) {
        PageDC dc(*this);
        m_stroke->AddPoints(dc.Get(), dc.Page(), points.data() + first, widths.data() + first,
                            static_cast<int32_t>(points.size() - first));
    }
    // During a drag the count includes dropped packets, so the caller adds no mouse point as long
    // as the tablet is delivering.
    return atPress ? static_cast<int32_t>(points.size()) : waiting;
}

bool PenTool::OnPress(UINT flags, POINT point)
{
    // A pen that cannot draw (its texture missing or unusable) makes no
    // invisible stroke and takes no undo step.
    if (!m_stroke || !m_stroke->CanDraw())
        return false;
    EditHistory& history = EditHistory::Instance();
    history.DropRedo();
    // Modified until the stroke is a command: then undoing it brings the
    // document back to its saved state, with nothing left to save.
    history.SetChangePending();
    if (m_shiftLine)
        DrawLinePreview();
    m_shiftLine = static_cast<int32_t>(flags & MK_SHIFT);
    // The mouse supplies the first point only if the tablet gave no usable packet. That point has
    // width 0, unlike the later ones, which use the pen's width.
    if (!(m_tablet.IsActive() && ReadTabletAtPress(point) > 0))
        AddPoint(point, 0);
    // The straight-line preview starts as a line of no length at the stroke's last point, ready
    // for Shift to be pressed.
    if (m_stroke && m_stroke->GetCount() > 0)
        m_lineStart = m_lineEnd = m_stroke->GetPoints()[m_stroke->GetCount() - 1];
    return false;
}

bool PenTool::OnDrag(UINT flags, POINT point)
{
    if (!m_stroke || !m_stroke->CanDraw())
        return false;
    if (m_shiftLine) {
        // Erases the old line, moves its end and draws it again; changing m_lineEnd before the
        // first call would leave the old line on the page.
        DrawLinePreview();
        m_lineEnd = point;
        DrawLinePreview();
    }
    const int32_t old = m_shiftLine;
    m_shiftLine = static_cast<int32_t>(flags & MK_SHIFT);
    // A change of Shift falls through and adds a point: pressing it fixes the start of the
    // straight line, releasing it fixes the end. While Shift stays down no points are added, so
    // the stroke runs straight between the two.
    if (m_shiftLine != old) {
        DrawLinePreview();
        m_lineStart = m_lineEnd = point;
    } else if (m_shiftLine) {
        return true;
    }
    if (m_tablet.IsActive() && ReadTabletPackets(point) > 0)
        return false;
    AddPoint(point, m_width);
    return false;
}

bool PenTool::OnRelease(UINT flags, POINT point)
{
    if (!m_stroke || !m_stroke->CanDraw())
        return false;
    if (m_shiftLine)
        DrawLinePreview();
    const int32_t packets = m_tablet.IsActive() ? ReadTabletPackets(point) : 0;
    // Closes a straight line that was still being dragged at the mouse's position. A freehand
    // stroke needs no extra point here.
    if (m_shiftLine && packets <= 0)
        AddPoint(point, m_width);
    m_shiftLine = 0;
    // A stroke drawn can be undone (Undo lets the tool go first, which
    // makes it a glyph): the scene's Undo button and menu say so now.
    if (HasStrokeToCommit())
        EditController::Instance().NotifyListeners();
    return false;
}

bool PenTool::HasStrokeToCommit() const
{
    // One point is a mere click; a glyph needs at least two points and a pen able to draw.
    return m_stroke && m_stroke->GetCount() >= 2 && m_stroke->CanDraw();
}

void PenTool::CommitStroke()
{
    if (!HasStrokeToCommit())
        return;
    RECT bounds {};
    m_stroke->GetBounds(&bounds);
    const int32_t cx = (bounds.left + bounds.right) / 2;
    const int32_t cy = (bounds.top + bounds.bottom) / 2;
    // Packs the stroke's centre into one value, x in the low word and y in the high word:
    // (300,200) gives 0x00C8012C. Done before the glyph is made from the stroke, so that the glyph
    // sees it.
    if (TBrush* texture = const_cast<TBrush*>(m_stroke->GetTexture()); texture && m_brushMode == 4)
        texture->SetExtraType(static_cast<DWORD>(cx) | (static_cast<DWORD>(cy) << 16));
    std::unique_ptr<Glyph> glyph
        = CreatePenPathGlyph(cx, cy, bounds.right - bounds.left, bounds.bottom - bounds.top, 0, *m_stroke);
    // Replaced only after the glyph has been built from the old points, and before the insertion,
    // so the same points cannot be committed twice.
    m_stroke = CreatePenStroke(m_penKind);
    if (m_stroke) {
        // The next stroke draws with the same pen.
        m_stroke->SetColor(m_color);
        m_stroke->SetWidth(m_width);
        m_stroke->SetBorderColor(m_borderColor);
        m_stroke->SetBorderWidth(m_borderWidth);
        SetBrush(m_brushMode, m_color, m_texturePath.c_str());
    }
    if (!glyph)
        return;
    EditController::Instance().InsertGlyph(GetLayer(), glyph.release());
    // InsertGlyph leaves the new glyph selected; this undoes that so drawing can go on, and the
    // tracker is updated to match.
    SelectedGlyph::Instance().Toggle(nullptr, false);
    if (m_tracker)
        m_tracker->UpdateFromSelection();
}

// ---- KeyMoveTool

void KeyMoveTool::Attach(CWnd* window, ObjectTracker* tracker)
{
    m_window = window;
    m_tracker = tracker;
}

bool KeyMoveTool::Activate(bool active)
{
    // Imitates a mouse drag: the tracker is pressed at the centre of the selection, Nudge moves
    // it, and deactivation releases it at m_movePoint. All nudges in between thus belong to one
    // press and release. Without a tracker or selection bounds nothing is pressed.
    if (active) {
        RECT bounds {};
        if (m_tracker && SelectedGlyph::Instance().GetBounds(&bounds)) {
            m_pressPoint = m_movePoint = POINT { (bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2 };
            m_tracker->SetKeyDrag(true);
            m_tracker->ButtonDown(0, m_pressPoint);
            m_tracker->SetKeyDrag(false);
        }
        // IsActive is asked before the base class changes the state below, so a second
        // deactivation neither releases the tracker nor unregisters again.
        RegisterMouseHookCallback(this, &KeyMoveTool::MouseHookProc);
    } else if (IsActive()) {
        if (m_tracker)
            m_tracker->ButtonUp(0, m_movePoint);
        UnregisterMouseHookCallback(this);
    }
    return DrawTool::Activate(active);
}

bool KeyMoveTool::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    switch (key) {
    case VK_ESCAPE:
        // Escape goes to the tracker first and then leaves the tool like Return; in the other
        // order the tool switch would come before the tracker saw the key.
        if (m_tracker)
            m_tracker->OnKeyDown(key, repeat, flags);
        [[fallthrough]];
    case VK_RETURN:
        if (HWND window = GetWindowHandle())
            ::SendMessage(window, WM_SET_EDIT_TOOL, kToolSelect, 0);
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: Nudge(key); return true;
    default: return false;
    }
}

void KeyMoveTool::Nudge(UINT key)
{
    PageView* page = GetPageView();
    if (!page || !m_tracker)
        return;
    const SHORT shift = ::GetAsyncKeyState(VK_SHIFT);
    const SHORT ctrl = ::GetAsyncKeyState(VK_CONTROL);
    // With the grid a step is half its pitch. Otherwise it is 10 view pixels, or 1 with Shift, in
    // page units: a page 2100 wide shown 700 wide gives 30 or 3. The lower limit of 1 keeps MulDiv
    // from dividing by zero.
    const int32_t step = page->snap ? page->gridPitch / 2
                                    : ::MulDiv(shift ? 1 : 10, page->GetLogicalWidth(), std::max(1, page->GetViewWidth()));
    int32_t dx = 0;
    int32_t dy = 0;
    // With Ctrl held both distances stay 0, and the key moves nothing.
    if (!ctrl) {
        dx = key == VK_LEFT ? -step : key == VK_RIGHT ? step : 0;
        dy = key == VK_UP ? -step : key == VK_DOWN ? step : 0;
    }
    if (dx == 0 && dy == 0)
        return;
    // With the grid, repeat until the snapped frame reaches the next grid position.
    for (int guard = 0; guard < 1000; ++guard) {
        // Kept as a copy, because MouseMove changes the tracker's frame and the two centres are
        // compared afterwards. With a pitch of 20 the step is 10, so a snapped frame may need more
        // than one pass; without the grid the loop ends after the first.
        const RotatedRect before = m_tracker->GetResultFrame();
        m_movePoint.x += dx;
        m_movePoint.y += dy;
        m_tracker->MouseMove(0, m_movePoint);
        const RotatedRect& after = m_tracker->GetResultFrame();
        const bool moved = (before.bounds.left + before.bounds.right) / 2 != (after.bounds.left + after.bounds.right) / 2
            || (before.bounds.top + before.bounds.bottom) / 2 != (after.bounds.top + after.bounds.bottom) / 2;
        if (!page->snap || moved)
            break;
    }
}

int KeyMoveTool::MouseHookProc(void* owner, UINT message, MOUSEHOOKSTRUCT* data)
{
    auto* tool = static_cast<KeyMoveTool*>(owner);
    switch (message) {
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
        // Releasing the left button anywhere ends the keyboard move as Return does. The other
        // listed mouse messages are answered 1 without action, and the rest 0.
        if (tool)
            tool->OnKeyDown(VK_RETURN, 0, 0);
        return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP: return 1;
    default: return 0;
    }
}

} // namespace lum::editor
