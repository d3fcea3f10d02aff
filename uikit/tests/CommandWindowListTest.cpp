// The list of windows offered every command first: order, duplicates, hidden
// and destroyed windows, and the answer that ends the walk.
#include "uikit/CommandWindowList.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Windows that got WM_COMMAND, in the order they got it.
std::vector<HWND> g_received;
std::map<HWND, LRESULT> g_answers;

LRESULT CALLBACK TargetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        g_received.push_back(hwnd);
        // A window without an entry answers 0, which the list takes as not handled.
        return g_answers[hwnd];
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class CommandWindowListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = TargetProc;
        wc.lpszClassName = "CommandListTarget";
        // From the second test on the class already exists and this call fails; the class from the
        // first test serves on.
        RegisterClass(&wc);
        // The list is shared by the whole process, so each test starts by dropping what an earlier
        // one left.
        CommandWindowList::DestroyInstance();
        g_received.clear();
        g_answers.clear();
    }
    void TearDown() override
    {
        for (HWND hwnd : windows)
            DestroyWindow(hwnd);
        CommandWindowList::DestroyInstance();
    }
    HWND Make(LRESULT answer, bool visible = true)
    {
        HWND hwnd = CreateWindowEx(0, "CommandListTarget", "", WS_POPUP | (visible ? WS_VISIBLE : 0), 0, 0, 10, 10,
                                   nullptr, nullptr, nullptr, nullptr);
        g_answers[hwnd] = answer;
        windows.push_back(hwnd);
        return hwnd;
    }
    // Windows that TearDown has to destroy; a test that destroys one itself must take it out.
    std::vector<HWND> windows;
};

} // namespace

TEST_F(CommandWindowListTest, NewestVisibleWindowFirstAndAnAnswerEndsTheWalk)
{
    HWND older = Make(1);
    HWND hidden = Make(1, false);
    HWND passes = Make(0);
    auto* list = CommandWindowList::Instance();
    list->Add(older);
    list->Add(hidden);
    list->Add(passes);
    // Had this moved the window to the front, its answer of 1 would have ended the walk before the
    // other one was asked.
    list->Add(older); // already listed: keeps its place at the back

    // The newest answers 0 and the walk goes on, the hidden one is passed over, and the oldest
    // answers 1, which ends it.
    EXPECT_EQ(list->RouteCommand(MAKEWPARAM(40001, 0), 0), 1);
    EXPECT_EQ(g_received, (std::vector<HWND> { passes, older }));

    g_received.clear();
    list->Remove(older);
    // The hidden window is still listed and would answer 1, but it is not asked, so the walk runs
    // out and gives 0.
    EXPECT_EQ(list->RouteCommand(40001, 0), 0);
    EXPECT_EQ(g_received, (std::vector<HWND> { passes }));
}

TEST_F(CommandWindowListTest, EmptyOrDestroyedWindowsAnswerZeroAndANewListStartsEmpty)
{
    EXPECT_EQ(CommandWindowList::Instance()->RouteCommand(1, 0), 0);
    HWND gone = Make(1);
    CommandWindowList::Instance()->Add(gone);
    // The window is destroyed without being removed from the list first.
    DestroyWindow(gone);
    windows.clear();
    EXPECT_EQ(CommandWindowList::Instance()->RouteCommand(1, 0), 0);
    EXPECT_TRUE(g_received.empty());

    HWND taker = Make(1);
    CommandWindowList::Instance()->Add(taker);
    CommandWindowList::DestroyInstance();
    // The window still exists and would answer 1, so 0 shows that the new list does not know it.
    EXPECT_EQ(CommandWindowList::Instance()->RouteCommand(1, 0), 0);
}
