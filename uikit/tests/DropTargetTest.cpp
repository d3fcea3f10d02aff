/*
 * Checks the path of an OLE drop from the target adapter to a handler that takes plain x and y
 * values. The first tests call the adapter directly, without a window, and compare its answers
 * with and without a handler. The last one runs a real drag and drop loop over a view that is its
 * own handler, with a drop source that injects the pointer's moves as the loop asks for them. The
 * view is registered only after its window exists, and the left button is pressed before the drag
 * begins.
 */
#include "ScrollTestUtil.h"
#include "afxole.h"
#include "uikit/DropScrollWnd.h"
#include "uikit/UIDropTargetAdapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using lum::user::InjectMouse;
using lum::user::PumpUntilIdle;

// Records each callback with its point.
class RecordingHandler : public UIDropTargetHandler {
public:
    std::vector<std::string> calls;

    DROPEFFECT OnDragEnter(COleDataObject*, DWORD, int x, int y) override { return Note("enter", x, y, DROPEFFECT_COPY); }
    DROPEFFECT OnDragOver(COleDataObject*, DWORD, int x, int y) override { return Note("over", x, y, DROPEFFECT_COPY); }
    BOOL OnDrop(COleDataObject*, DROPEFFECT, int x, int y) override { return Note("drop", x, y, TRUE); }
    // Answers with a move while the other callbacks answer copy or none, so a test can tell that
    // this very answer came back.
    DROPEFFECT OnDropEx(COleDataObject*, DROPEFFECT, DROPEFFECT, int x, int y) override
    {
        return Note("dropex", x, y, DROPEFFECT_MOVE);
    }
    void OnDragLeave() override { calls.push_back("leave"); }
    DROPEFFECT OnDragScroll(DWORD, int x, int y) override { return Note("scroll", x, y, DROPEFFECT_NONE); }

private:
    // Returns the answer as a DWORD, which converts to both DROPEFFECT and BOOL, so one helper
    // serves the callbacks of either type.
    DWORD Note(const char* name, int x, int y, DWORD answer)
    {
        calls.push_back(std::string(name) + " " + std::to_string(x) + "," + std::to_string(y));
        return answer;
    }
};

TEST(UIDropTargetAdapter, WithoutAHandlerEveryCallbackRefuses)
{
    UIDropTargetAdapter adapter;
    COleDataObject data;
    EXPECT_EQ(adapter.OnDragEnter(nullptr, &data, 0, CPoint(1, 2)), DROPEFFECT(DROPEFFECT_NONE));
    EXPECT_EQ(adapter.OnDragOver(nullptr, &data, 0, CPoint(1, 2)), DROPEFFECT(DROPEFFECT_NONE));
    EXPECT_FALSE(adapter.OnDrop(nullptr, &data, DROPEFFECT_COPY, CPoint(1, 2)));
    EXPECT_EQ(adapter.OnDropEx(nullptr, &data, DROPEFFECT_COPY, DROPEFFECT_COPY, CPoint(1, 2)),
              DROPEFFECT(DROPEFFECT_NONE));
    EXPECT_EQ(adapter.OnDragScroll(nullptr, 0, CPoint(1, 2)), DROPEFFECT(DROPEFFECT_NONE));
    // Returns nothing to compare; the call just has to come back without a handler to go to.
    adapter.OnDragLeave(nullptr);

    // The handler's defaults refuse as well.
    UIDropTargetHandler defaults;
    adapter.SetHandler(&defaults);
    EXPECT_EQ(adapter.OnDropEx(nullptr, &data, DROPEFFECT_COPY, DROPEFFECT_COPY, CPoint(1, 2)),
              DROPEFFECT(DROPEFFECT_NONE));
}

TEST(UIDropTargetAdapter, HandsEveryCallbackToTheHandlerWithTheSplitPoint)
{
    UIDropTargetAdapter adapter;
    RecordingHandler handler;
    adapter.SetHandler(&handler);
    COleDataObject data;
    EXPECT_EQ(adapter.OnDragEnter(nullptr, &data, 0, CPoint(3, 4)), DROPEFFECT(DROPEFFECT_COPY));
    adapter.OnDragOver(nullptr, &data, 0, CPoint(5, 6));
    adapter.OnDragScroll(nullptr, 0, CPoint(7, 8));
    // The proposed effect is a copy, so the move that comes back can only be the handler's own
    // answer.
    EXPECT_EQ(adapter.OnDropEx(nullptr, &data, DROPEFFECT_COPY, DROPEFFECT_COPY | DROPEFFECT_MOVE, CPoint(9, 10)),
              DROPEFFECT(DROPEFFECT_MOVE));
    EXPECT_TRUE(adapter.OnDrop(nullptr, &data, DROPEFFECT_COPY, CPoint(11, 12)));
    adapter.OnDragLeave(nullptr);
    EXPECT_EQ(handler.calls, (std::vector<std::string> { "enter 3,4", "over 5,6", "scroll 7,8", "dropex 9,10",
                                                         "drop 11,12", "leave" }));
    // Taking the handler away brings the refusals back, as for an adapter that never had one.
    adapter.SetHandler(nullptr);
    EXPECT_EQ(adapter.OnDragEnter(nullptr, &data, 0, CPoint(3, 4)), DROPEFFECT(DROPEFFECT_NONE));
}

// A droppable view as the trees build it: the adapter registered for the
// window, the window its own handler.
class DropView : public DropScrollWnd {
public:
    ~DropView() override { ++destroyed; }
    // Static, so that it can still be read after the view it counts is gone.
    static inline int destroyed = 0;

    UIDropTargetAdapter target;
    std::vector<std::string> calls;
    CPoint droppedAt;

    DROPEFFECT OnDragEnter(COleDataObject*, DWORD, int, int) override { return DROPEFFECT_COPY; }
    DROPEFFECT OnDragOver(COleDataObject*, DWORD, int, int) override { return DROPEFFECT_COPY; }
    // Looks for text while the drop is in progress and keeps the point, which arrives in the
    // view's client coordinates.
    DROPEFFECT OnDropEx(COleDataObject* data, DROPEFFECT, DROPEFFECT, int x, int y) override
    {
        calls.push_back(data->IsDataAvailable(CF_TEXT) ? "dropex text" : "dropex");
        droppedAt = CPoint(x, y);
        return DROPEFFECT_COPY;
    }
};

// Presses once, then each time the drag asks, moves on by one scripted step.
class ScriptedSource : public COleDropSource {
public:
    std::vector<POINT> points;
    // The base class decides first, from the escape key and the button state, and a step is
    // injected only while the drag goes on. The button must already be down, as only moves and the
    // final release are made here.
    SCODE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        const SCODE decision = COleDropSource::QueryContinueDrag(escape, keys);
        if (decision == S_OK && m_next < points.size()) {
            // The index has moved on before it is compared, so it equals the size at the last
            // point: of four points, three become moves and the fourth the release.
            const POINT p = points[m_next++];
            InjectMouse(m_next == points.size() ? WM_LBUTTONUP : WM_MOUSEMOVE, p, m_next == points.size() ? 0 : MK_LBUTTON);
        }
        return decision;
    }

private:
    // Never goes back to 0, so one source plays its script for a single drag.
    size_t m_next { 0 };
};

TEST(DropScrollWnd, RegisteredViewTakesADropThroughItsHandlerAndDeletesWhole)
{
    scrolltest::RecordingFrame frame;
    ASSERT_TRUE(frame.CreateFrame(400, 300));
    // Made on the heap because the test itself deletes it at the end, through another base class.
    auto* view = new DropView;
    ASSERT_TRUE(view->Create(nullptr, "view", WS_CHILD | WS_VISIBLE, CRect(200, 0, 400, 200), &frame, 1));
    EXPECT_TRUE(view->IsKindOf(RUNTIME_CLASS(CScrollWnd)));
    EXPECT_STREQ(view->GetRuntimeClass()->m_lpszClassName, "CScrollWnd");
    view->target.SetHandler(view);
    ASSERT_TRUE(view->target.Register(view));
    PumpUntilIdle();

    InjectMouse(WM_LBUTTONDOWN, scrolltest::ToScreen(frame.m_hWnd, { 50, 50 }));
    PumpUntilIdle();
    auto* source = new COleDataSource;
    // Six bytes hold the five letters and the terminating zero that CF_TEXT needs.
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(GlobalLock(text), "photo", 6);
    GlobalUnlock(text);
    // The data source owns the memory block from here on, so the test does not free it.
    source->CacheGlobalData(CF_TEXT, text);
    ScriptedSource script;
    // The first point lies on the frame to the left of the view, the others inside it, so the drag
    // enters the view on the way. The last two are equal: the pointer arrives, then the button is
    // released there.
    script.points = { scrolltest::ToScreen(frame.m_hWnd, { 100, 50 }), scrolltest::ToScreen(frame.m_hWnd, { 260, 40 }),
                      scrolltest::ToScreen(frame.m_hWnd, { 270, 45 }), scrolltest::ToScreen(frame.m_hWnd, { 270, 45 }) };
    EXPECT_EQ(source->DoDragDrop(DROPEFFECT_COPY, nullptr, &script), DROPEFFECT(DROPEFFECT_COPY));
    // The data source is reference counted, so the test drops its reference instead of deleting
    // it.
    source->InternalRelease();
    EXPECT_EQ(view->calls, std::vector<std::string> { "dropex text" });
    // The view starts at x 200, y 0 in the frame, so the release at (270, 45) is (70, 45) in the
    // view.
    EXPECT_EQ(view->droppedAt, CPoint(70, 45));

    // Deleting through the handler base ends the whole window object.
    const int before = DropView::destroyed;
    UIDropTargetHandler* handler = view;
    // The window goes first, while the object is still whole. Destroying it must not delete the
    // view, because the next line does; the counter then shows that the destructor ran exactly
    // once, reached through the handler's virtual destructor.
    view->DestroyWindow();
    delete handler;
    EXPECT_EQ(DropView::destroyed, before + 1);
}

} // namespace
