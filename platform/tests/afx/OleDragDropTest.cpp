#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "afxole.h"
#include "shell.h"
#include "test_drop_files.h"
#include "user/Harness.h"

namespace {

using lum::user::InjectKey;
using lum::user::InjectMouse;
using lum::user::PumpUntilIdle;

// Records what the class library tells it, in client coordinates.
class PhotoDropTarget : public COleDropTarget {
public:
    std::vector<std::string> calls;
    std::vector<std::string> files;
    CPoint enteredAt;
    DROPEFFECT dropExAnswer { DROPEFFECT(-1) }; // -1: leave the drop to OnDrop

    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint point) override
    {
        calls.push_back("enter");
        enteredAt = point;
        return data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint) override
    {
        calls.push_back("over");
        return data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    DROPEFFECT OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) override
    {
        calls.push_back("dropex");
        return dropExAnswer;
    }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint) override
    {
        calls.push_back("drop");
        HGLOBAL block = data->GetGlobalData(CF_HDROP);
        if (!block)
            return FALSE;
        char path[MAX_PATH];
        for (UINT i = 0; i < DragQueryFile(static_cast<HDROP>(block), 0xFFFFFFFF, nullptr, 0); ++i) {
            DragQueryFile(static_cast<HDROP>(block), i, path, MAX_PATH);
            files.push_back(path);
        }
        GlobalFree(block);
        return TRUE;
    }
    void OnDragLeave(CWnd*) override { calls.push_back("leave"); }
};

// Moves the pointer by a script, one step each time the drag asks whether
// to go on; the decision itself is the class library's.
class ScriptedDropSource : public COleDropSource {
public:
    std::vector<std::function<void()>> steps;

    // Called by a step: the next step waits this long, the pointer resting.
    void Rest(int ms) { m_due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); }

    SCODE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        const SCODE decision = COleDropSource::QueryContinueDrag(escape, keys);
        if (decision == S_OK && m_next < steps.size() && std::chrono::steady_clock::now() >= m_due)
            steps[m_next++]();
        return decision;
    }

private:
    size_t m_next { 0 };
    std::chrono::steady_clock::time_point m_due;
};

class OleDragDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_source.CreateEx(0, nullptr, "source", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr));
        ASSERT_TRUE(m_target.CreateEx(0, nullptr, "target", WS_POPUP | WS_VISIBLE, 400, 100, 200, 200, nullptr, nullptr));
        PumpUntilIdle();
        // The user presses the button on the source, as a drag begins.
        InjectMouse(WM_LBUTTONDOWN, { 150, 150 });
        PumpUntilIdle();
    }
    void TearDown() override
    {
        InjectMouse(WM_LBUTTONUP, { 150, 150 });
        PumpUntilIdle();
    }

    // Drags two photos from the source to (x, y) over the target, then runs `last`.
    DROPEFFECT Drag(std::function<void()> last)
    {
        auto* data = new COleDataSource;
        data->CacheGlobalData(CF_HDROP, lum::test::DropFileList({ "/photos/one.jpg", "/photos/two.jpg" }));
        ScriptedDropSource source;
        source.steps = {
            [] { InjectMouse(WM_MOUSEMOVE, { 200, 150 }, MK_LBUTTON); },
            [] { InjectMouse(WM_MOUSEMOVE, { 450, 130 }, MK_LBUTTON); },
            [] { InjectMouse(WM_MOUSEMOVE, { 470, 140 }, MK_LBUTTON); },
            std::move(last),
        };
        const DROPEFFECT effect = data->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, &source);
        data->InternalRelease();
        return effect;
    }

    CWnd m_source;
    CWnd m_target;
};

TEST_F(OleDragDropTest, PhotosDroppedOnARegisteredWindowArriveAsFiles)
{
    PhotoDropTarget target;
    ASSERT_TRUE(target.Register(&m_target));

    EXPECT_EQ(Drag([] { InjectMouse(WM_LBUTTONUP, { 470, 140 }); }), DROPEFFECT(DROPEFFECT_COPY));
    ASSERT_GE(target.calls.size(), 3u);
    EXPECT_EQ(target.calls.front(), "enter");
    EXPECT_EQ(std::vector<std::string>(target.calls.end() - 2, target.calls.end()),
              (std::vector<std::string> { "dropex", "drop" }));
    EXPECT_EQ(target.enteredAt, CPoint(50, 30)) << "points are in the window's client coordinates";
    EXPECT_EQ(target.files, (std::vector<std::string> { "/photos/one.jpg", "/photos/two.jpg" }));

    // A target that handles the drop in OnDropEx decides the effect itself.
    target.calls.clear();
    target.dropExAnswer = DROPEFFECT_MOVE;
    InjectMouse(WM_LBUTTONDOWN, { 150, 150 });
    PumpUntilIdle();
    EXPECT_EQ(Drag([] { InjectMouse(WM_LBUTTONUP, { 470, 140 }); }), DROPEFFECT(DROPEFFECT_MOVE));
    EXPECT_EQ(target.calls.back(), "dropex");

    // Escape over the target: it hears the drag leave, nothing is dropped.
    target.calls.clear();
    InjectMouse(WM_LBUTTONDOWN, { 150, 150 });
    PumpUntilIdle();
    EXPECT_EQ(Drag([] { InjectKey(VK_ESCAPE, true); }), DROPEFFECT(DROPEFFECT_NONE));
    InjectKey(VK_ESCAPE, false);
    EXPECT_EQ(target.calls.back(), "leave");
}

TEST_F(OleDragDropTest, TheTargetIsRevokedWhenItsWindowIsDestroyed)
{
    PhotoDropTarget target;
    ASSERT_TRUE(target.Register(&m_target));
    EXPECT_FALSE(target.Register(&m_target)) << "one window per target";
    const HWND hwnd = m_target.GetSafeHwnd();
    m_target.DestroyWindow();
    EXPECT_EQ(target.m_pWnd, nullptr);
    EXPECT_NE(RevokeDragDrop(hwnd), S_OK) << "nothing is left registered for the dead window";

    // A window made again at the same place takes no drop meant for the old one.
    CWnd again;
    ASSERT_TRUE(again.CreateEx(0, nullptr, "again", WS_POPUP | WS_VISIBLE, 400, 100, 200, 200, nullptr, nullptr));
    PumpUntilIdle();
    EXPECT_EQ(Drag([] { InjectMouse(WM_LBUTTONUP, { 470, 140 }); }), DROPEFFECT(DROPEFFECT_NONE));
    EXPECT_TRUE(target.calls.empty());
}

TEST_F(OleDragDropTest, ATargetThatScrollsNearItsEdgeIsAskedAgainWhileThePointerRestsThere)
{
    // Scrolls while the pointer is within 10 pixels of the left edge.
    class ScrollingTarget final : public PhotoDropTarget {
    public:
        int scrolls { 0 };
        DROPEFFECT OnDragScroll(CWnd*, DWORD, CPoint point) override
        {
            if (point.x >= 10)
                return DROPEFFECT_NONE;
            ++scrolls;
            return DROPEFFECT_SCROLL | DROPEFFECT_COPY;
        }
    } target;
    ASSERT_TRUE(target.Register(&m_target));

    auto* data = new COleDataSource;
    data->CacheGlobalData(CF_HDROP, lum::test::DropFileList({ "/photos/one.jpg" }));
    ScriptedDropSource source;
    int scrollsWhileResting = 0;
    source.steps = {
        [&] {
            InjectMouse(WM_MOUSEMOVE, { 405, 150 }, MK_LBUTTON);
            source.Rest(300);
        },
        [&] {
            scrollsWhileResting = target.scrolls;
            InjectMouse(WM_MOUSEMOVE, { 470, 150 }, MK_LBUTTON);
        },
        [] { InjectMouse(WM_LBUTTONUP, { 470, 150 }); },
    };
    // Wakes the drag now and then, so that a loop that never asks again fails here rather than hangs.
    const UINT_PTR guard = ::SetTimer(nullptr, 0, 500, nullptr);
    EXPECT_EQ(data->DoDragDrop(DROPEFFECT_COPY, nullptr, &source), DROPEFFECT(DROPEFFECT_COPY));
    ::KillTimer(nullptr, guard);
    data->InternalRelease();
    EXPECT_GE(scrollsWhileResting, 3) << "asked on entering and again while resting near the edge";
    EXPECT_EQ(target.files, (std::vector<std::string> { "/photos/one.jpg" })) << "away from the edge it takes the drop";
}

} // namespace
