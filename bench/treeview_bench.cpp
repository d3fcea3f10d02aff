// Tree-view operations on trees of growing size: the cost of a hit-test, a
// scroll to a row, an expand/collapse and a paint should not grow with the
// number of items (the control walks the rows on screen and one path down).
// Arguments: the number of items (parents of 99 children each).
#include "comctl.h"
#include "gdi.h"
#include "user.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Handles what is queued for this thread and returns once the queue is empty, so the tree's first
// paint is done before a benchmark starts timing.
void PumpPending()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Owns a shown tree in which every parent is open, so each item counts as a row. Building it takes
// place before the timed loops, which leaves its cost out of the results.
struct BenchTree {
    HWND parent { nullptr };
    HWND tree { nullptr };
    std::vector<HTREEITEM> parents;
    int rows { 0 };

    explicit BenchTree(int items)
    {
        parent = CreateWindowEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 320, 420, nullptr, nullptr, nullptr, nullptr);
        tree = CreateWindowEx(0, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                              0, 0, 300, 400, parent, nullptr, nullptr, nullptr);
        // Redraw stays off during the fill, so thousands of inserts don't each repaint or update
        // the view.
        SendMessage(tree, WM_SETREDRAW, FALSE, 0);
        // Whole hundreds only: 1000 gives 10 parents and 1000 rows, 1050 gives the same. Below 100
        // there are no parents, and CollapseAndExpand needs at least one to index.
        for (int p = 0; p < items / 100; ++p) {
            std::string name = "parent " + std::to_string(p);
            TVINSERTSTRUCT ins;
            ins.hParent = TVI_ROOT;
            ins.hInsertAfter = TVI_LAST;
            ins.item.mask = TVIF_TEXT;
            ins.item.pszText = name.data();
            HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
            parents.push_back(item);
            for (int c = 0; c < 99; ++c) {
                std::string child = "child " + std::to_string(c);
                ins.hParent = item;
                ins.item.pszText = child.data();
                SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins));
            }
            // Comes after the children are inserted, as an item without children has nothing to
            // expand.
            SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        }
        SendMessage(tree, WM_SETREDRAW, TRUE, 0);
        rows = static_cast<int>(parents.size()) * 100;
        PumpPending();
    }
    // Destroying the parent window destroys the child tree with it.
    ~BenchTree() { DestroyWindow(parent); }
};

void HitTest(benchmark::State& state)
{
    BenchTree t(static_cast<int>(state.range(0)));
    // Scrolled to the middle once, before timing, so the hit-test works with many rows above the
    // view.
    SendMessage(t.tree, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, t.rows / 2), 0);
    TVHITTESTINFO hit;
    hit.pt = { 60, 300 };
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessage(t.tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

void ScrollToRow(benchmark::State& state)
{
    BenchTree t(static_cast<int>(state.range(0)));
    int flip = 0;
    for (auto _ : state) {
        // flip alternates 1, 0, so every iteration really moves the view: with 1000 rows the
        // targets are 550, 500, 550 and so on.
        int row = t.rows / 2 + (flip ^= 1) * 50;
        SendMessage(t.tree, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, row & 0xFFFF), 0);
    }
}

// Each iteration times a collapse and an expand together, which leaves the tree as it was for the
// next one.
void CollapseAndExpand(benchmark::State& state)
{
    BenchTree t(static_cast<int>(state.range(0)));
    HTREEITEM middle = t.parents[t.parents.size() / 2];
    SendMessage(t.tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(middle));
    for (auto _ : state) {
        SendMessage(t.tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(middle));
        SendMessage(t.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(middle));
    }
}

void Paint(benchmark::State& state)
{
    BenchTree t(static_cast<int>(state.range(0)));
    SendMessage(t.tree, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, t.rows / 2), 0);
    for (auto _ : state) {
        // UpdateWindow paints only if there is an invalid region, so without this line later
        // iterations would time nothing.
        InvalidateRect(t.tree, nullptr, TRUE);
        UpdateWindow(t.tree);
    }
}

} // namespace

// Row numbers of the scroll messages are 16 bits: the largest tree stays below 65,536 rows.
BENCHMARK(HitTest)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScrollToRow)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK(CollapseAndExpand)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Paint)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // text needs the fonts of a GUI application
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
