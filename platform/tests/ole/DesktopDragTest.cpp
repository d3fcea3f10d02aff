// A drag between two processes on a private X server: a window of one drags
// two photos onto a drop target of the other. The pointer is moved and the
// button pressed through the X server's test extension, as a person would.
#include "XServer.h"

#include "kernel.h"
#include "ole.h"
#include "shell.h"
#include "test_drop_files.h"
#include "user.h"
#include "user_display.h"
#include "gdi.h"

#include "user/Harness.h"

#include "../kernel/TempFolder.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <string>

namespace {

// The folder is handed over in the environment by the parent test. The children leave their
// handshake and result files in it.
std::string DragChildDir()
{
    const char* dir = std::getenv("LUM_CHILD_DIR");
    return dir ? dir : "";
}

void WriteDragFile(const std::string& path, const std::string& contents) { std::ofstream(path, std::ios::binary) << contents; }

// Keeps both the window messages of the platform layer and the Qt events moving for the given
// time. Changes made through the X server come back as events, so the children call this after
// each step that has to take effect before the next. The short sleep keeps the loop from using a
// whole processor.
void PumpFor(int ms)
{
    const DWORD end = GetTickCount() + DWORD(ms);
    while (GetTickCount() < end) {
        lum::user::PumpUntilIdle();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        Sleep(5);
    }
}

// The window covers 300 by 300 pixels from x, y: at 400, 100 that is 400 to 699 across and 100 to
// 399 down. The pointer positions in the children are chosen from these ranges. The pumping gives
// the window time to appear before it is used.
HWND ShowWindowAt(int x, int y)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "DesktopDragTestWindow";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClass(&wc);
    HWND hwnd = CreateWindow("DesktopDragTestWindow", "drag test", WS_POPUP | WS_VISIBLE, x, y, 300, 300, nullptr, nullptr, nullptr, nullptr);
    PumpFor(300);
    return hwnd;
}

// Accepts copies only and writes down what was dropped. It lives on the stack and its reference
// counts are constants, so registration does not keep it alive: RevokeDragDrop has to run before
// it goes out of scope.
class RecordingTarget final : public IDropTarget {
public:
    // Stays empty until a drop. Drop appends the effect line even when no files could be read, so
    // a non-empty text is a sure sign that a drop took place, and TakesDrops ends its loop on
    // that.
    std::string result;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override
    {
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragOver(DWORD, POINTL, DWORD* effect) override
    {
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        *effect &= DROPEFFECT_COPY;
        FORMATETC format { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
        STGMEDIUM medium {};
        if (data->GetData(&format, &medium) == S_OK) {
            char path[MAX_PATH];
            HDROP drop = static_cast<HDROP>(medium.hGlobal);
            // Index 0xFFFFFFFF asks for the number of files instead of a name.
            for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
                DragQueryFile(drop, i, path, MAX_PATH);
                result += std::string(path) + "\n";
            }
            ReleaseStgMedium(&medium);
        }
        result += "effect " + std::to_string(*effect) + "\n";
        return S_OK;
    }
};

// Offers a list of two files and no other format. Like the target it is a stack object with
// constant counts, so it must outlive the DoDragDrop call that uses it.
class PhotoData final : public IDataObject {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (format->cfFormat != CF_HDROP)
            return DV_E_FORMATETC;
        // The paths are built from the shared folder so that the parent can predict them. Nothing
        // here creates the two files, as only their names travel.
        const std::string dir = DragChildDir();
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = lum::test::DropFileList({ dir + "/one.jpg", dir + "/two.jpg" });
        // With no release object the receiver owns the block and frees it through
        // ReleaseStgMedium. That is why each call builds a new one.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* format) override { return format->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return DATA_S_SAMEFORMATETC; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** formats) override;
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

class QuietSource final : public IDropSource {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        // Escape is looked at first, so it cancels even when the button comes up at the same
        // moment. With keys at 0 the answer is a drop, with MK_LBUTTON set the drag goes on.
        return escape ? DRAGDROP_S_CANCEL : !(keys & MK_LBUTTON) ? DRAGDROP_S_DROP : S_OK;
    }
    HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

} // namespace

#include "ole/FormatEnumerator.h"

// Defined here because it needs the enumerator's header, which has to be included outside the
// unnamed namespace, or its declarations would land inside it.
HRESULT PhotoData::EnumFormatEtc(DWORD, IEnumFORMATETC** formats)
{
    *formats = lum::ole::NewFormatEnumerator({ FORMATETC { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL } });
    return S_OK;
}

namespace {

// These are globals because a Qt application keeps using argc and argv for as long as it lives.
int g_argc = 1;
char g_name[] = "platform_ole_tests";
char* g_argv[] = { g_name, nullptr };

TEST(DISABLED_DragChild, TakesDrops)
{
    const std::string dir = DragChildDir();
    ASSERT_TRUE(lum::user::StartDisplay(g_argc, g_argv));
    HWND window = ShowWindowAt(400, 100);
    RecordingTarget target;
    ASSERT_EQ(RegisterDragDrop(window, &target), S_OK);
    // Gives the registration time to take effect before the parent is told to start the source.
    PumpFor(200);
    WriteDragFile(dir + "/target-ready", "");
    const DWORD end = GetTickCount() + 20000;
    // Ends at the drop or after 20 seconds. The file below is written in both cases, so the source
    // stops waiting and a missed drop shows up as empty text.
    while (target.result.empty() && GetTickCount() < end)
        PumpFor(20);
    WriteDragFile(dir + "/dropped", target.result);
    RevokeDragDrop(window);
}

TEST(DISABLED_DragChild, DragsTwoPhotos)
{
    const std::string dir = DragChildDir();
    oletest::FakePointer pointer;
    ASSERT_TRUE(pointer.Usable());
    ASSERT_TRUE(lum::user::StartDisplay(g_argc, g_argv));
    HWND window = ShowWindowAt(0, 100);
    ASSERT_NE(window, nullptr);
    // Lies inside the source window, which covers 0 to 299 across and 100 to 399 down, so the
    // press belongs to this program.
    pointer.Move(150, 250);
    PumpFor(100);
    // The button has to be down before the drag is asked for; DragsWithEveryButtonUp shows the
    // other case, where the drag is cancelled.
    pointer.Button(true);
    PumpFor(200);
    // Once the drag runs, the pointer travels to the other program's window and lets go.
    int step = 0;
    // DoDragDrop returns only when the drag is over, so the pointer is moved from a timer that
    // fires while it runs.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++step;
        // One step takes 50 ms. Step 1 goes to x 190, step 7 to 430 and so into the target window
        // that starts at 400, step 10 to 550. After a pause, step 16 moves by one pixel to cause a
        // fresh motion over the target, and step 22 lets go 300 ms later.
        if (step <= 10)
            pointer.Move(150 + step * 40, 250);
        else if (step == 16)
            pointer.Move(551, 251);
        else if (step == 22)
            pointer.Button(false);
    });
    timer.start(50);
    PhotoData data;
    QuietSource source;
    DWORD effect = 0;
    // Copy and move are both offered, and the target masks the choice down to copy, so the result
    // also shows that its answer came back across the processes.
    const HRESULT result = DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    WriteDragFile(dir + "/dragged", std::to_string(result) + " " + std::to_string(effect));
    // The other program reads the data from us after the drop: stay until it has.
    oletest::PumpUntilFile(dir + "/dropped", 20000);
}

// A drag asked for while every button is up (the release of its press was
// taken by another loop): the desktop's drag would drop at the next click.
TEST(DISABLED_DragChild, DragsWithEveryButtonUp)
{
    const std::string dir = DragChildDir();
    oletest::FakePointer pointer;
    ASSERT_TRUE(pointer.Usable());
    ASSERT_TRUE(lum::user::StartDisplay(g_argc, g_argv));
    // Both windows belong to this process, so the target's record can be read directly after the
    // click.
    HWND window = ShowWindowAt(0, 100);
    HWND other = ShowWindowAt(400, 100);
    RecordingTarget target;
    ASSERT_EQ(RegisterDragDrop(other, &target), S_OK);
    pointer.Move(150, 250);
    PumpFor(200);
    // The next click lands on the other window.
    int step = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++step;
        // Step 6 moves at about 300 ms, and steps 10 and 11 click at about 500 and 550 ms. A drag
        // that ended at once is over long before that, while one still running would take the
        // click as its drop.
        if (step == 6)
            pointer.Move(551, 251);
        else if (step == 10)
            pointer.Button(true);
        else if (step == 11)
            pointer.Button(false);
    });
    timer.start(50);
    PhotoData data;
    QuietSource source;
    DWORD effect = 0;
    const HRESULT result = DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    // The timer still has its click to make after DoDragDrop has returned. 1500 ms covers it, so
    // an unwanted drop would be recorded before the result is written.
    PumpFor(1500);
    WriteDragFile(dir + "/dragged", std::to_string(result) + " " + std::to_string(effect));
    WriteDragFile(dir + "/dropped", target.result);
    RevokeDragDrop(other);
    DestroyWindow(window);
    DestroyWindow(other);
}

// What a window of the dragging program saw while its own drag ran.
struct SeenWhileDragging {
    bool dragging { false };
    int paints { 0 };
    int timers { 0 };
} g_seen;

LRESULT CALLBACK HighlightingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // The pair marks the window as painted. Without it WM_PAINT would keep coming and the
        // count would say nothing about the drag.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        // The flag is added as 0 or 1, so paints outside the drag leave the count alone.
        g_seen.paints += g_seen.dragging;
        return 0;
    }
    if (msg == WM_TIMER) {
        // Makes the timer fire once for each time it is set.
        KillTimer(hwnd, wParam);
        g_seen.timers += g_seen.dragging;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A target that shows where a drop would land (it repaints) and opens what
// is held over it after a while (a timer), as the program's trees do.
class HighlightingTarget final : public IDropTarget {
public:
    explicit HighlightingTarget(HWND window) : m_window(window) { }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override
    {
        // This only marks the window for repainting. The paint itself is counted when WM_PAINT
        // reaches HighlightingProc, so it depends on messages being dispatched during the drag.
        InvalidateRect(m_window, nullptr, FALSE);
        // With no callback given the timer arrives as WM_TIMER in the window procedure, about 100
        // ms after the pointer came in.
        SetTimer(m_window, 7, 100, nullptr);
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragOver(DWORD, POINTL, DWORD* effect) override
    {
        InvalidateRect(m_window, nullptr, FALSE);
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override
    {
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }

private:
    HWND m_window;
};

TEST(DISABLED_DragChild, DragsOntoItsOwnWindow)
{
    const std::string dir = DragChildDir();
    oletest::FakePointer pointer;
    ASSERT_TRUE(pointer.Usable());
    ASSERT_TRUE(lum::user::StartDisplay(g_argc, g_argv));
    HWND from = ShowWindowAt(0, 100);
    WNDCLASS wc {};
    wc.lpfnWndProc = HighlightingProc;
    wc.lpszClassName = "DesktopDragTestTarget";
    RegisterClass(&wc);
    HWND window = CreateWindow("DesktopDragTestTarget", "target", WS_POPUP | WS_VISIBLE, 400, 100, 300, 300, nullptr,
                               nullptr, nullptr, nullptr);
    PumpFor(300);
    HighlightingTarget target(window);
    ASSERT_EQ(RegisterDragDrop(window, &target), S_OK);
    pointer.Move(150, 250);
    PumpFor(100);
    pointer.Button(true);
    PumpFor(200);
    int step = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++step;
        // Steps 1 to 10 carry the pointer from x 190 to 550. Steps 11 to 29 switch between 552 and
        // 551, so the target keeps getting motion for about 950 ms, far longer than its 100 ms
        // timer. Step 30 lets go.
        if (step <= 10)
            pointer.Move(150 + step * 40, 250);
        else if (step < 30)
            pointer.Move(551 + step % 2, 251); // held over the target a while
        else if (step == 30)
            pointer.Button(false);
    });
    timer.start(50);
    PhotoData data;
    QuietSource source;
    DWORD effect = 0;
    g_seen.dragging = true;
    DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect);
    g_seen.dragging = false;
    // How many paints and timers arrive depends on timing, so each count is reduced to 1 for some
    // or 0 for none before the parent compares it.
    WriteDragFile(dir + "/seen", "paints " + std::to_string(g_seen.paints > 0) + " timers "
                                     + std::to_string(g_seen.timers > 0) + " effect " + std::to_string(effect));
    // The target is taken off while both it and its window still exist.
    RevokeDragDrop(window);
    DestroyWindow(window);
    DestroyWindow(from);
}

TEST(DesktopDragTest, ADragAskedForWithEveryButtonUpEndsAtOnceAndTheNextClickDropsNothing)
{
    oletest::XServer server;
    if (!server.Running())
        GTEST_SKIP() << "needs Xvfb (/usr/bin/Xvfb) for the desktop's drag";
    // Looked for in the parent so that a machine without the library skips the test; in the child
    // the check on the pointer would count as a failure.
    if (!dlopen("libXtst.so.6", RTLD_NOW))
        GTEST_SKIP() << "needs the X test extension library (libXtst.so.6) to move the pointer";
    TempFolder dir;
    const pid_t child = oletest::StartChildTest(server.Display(), "DISABLED_DragChild.DragsWithEveryButtonUp",
                                                { "LUM_CHILD_DIR=" + dir.path() });
    EXPECT_TRUE(oletest::WaitChild(child, 30000));
    // The second number is the effect, and 0 means that nothing was done with the data.
    EXPECT_EQ(dir.read("dragged"), std::to_string(DRAGDROP_S_CANCEL) + " 0");
    EXPECT_EQ(dir.read("dropped"), "");
}

TEST(DesktopDragTest, TwoPhotosDraggedOntoAnotherProcessArriveAsFilesWithCopy)
{
    oletest::XServer server;
    if (!server.Running())
        GTEST_SKIP() << "needs Xvfb (/usr/bin/Xvfb) for a second process to drop onto";
    if (!dlopen("libXtst.so.6", RTLD_NOW))
        GTEST_SKIP() << "needs the X test extension library (libXtst.so.6) to move the pointer";
    TempFolder dir;
    const std::vector<std::string> env { "LUM_CHILD_DIR=" + dir.path() };
    const pid_t target = oletest::StartChildTest(server.Display(), "DISABLED_DragChild.TakesDrops", env);
    // The source may start only when the target is registered, or it could let go over a window
    // that takes no drops.
    ASSERT_TRUE(oletest::WaitForFile(dir / "target-ready", 20000));
    const pid_t source = oletest::StartChildTest(server.Display(), "DISABLED_DragChild.DragsTwoPhotos", env);
    // The source stays until the target has written its file, as it still has to serve the data.
    // The 30 seconds leave room for the children's own waits of 20.
    EXPECT_TRUE(oletest::WaitChild(source, 30000));
    EXPECT_TRUE(oletest::WaitChild(target, 30000));
    // The slash only joins the folder and the text after it, so the line end is part of the name
    // given. Effect 1 is DROPEFFECT_COPY.
    EXPECT_EQ(dir.read("dropped"), dir / "one.jpg\n" + dir / "two.jpg\n" + "effect 1\n");
    EXPECT_EQ(dir.read("dragged"), std::to_string(DRAGDROP_S_DROP) + " " + std::to_string(DROPEFFECT_COPY));
}

} // namespace

namespace {

TEST(DesktopDragTest, OurWindowsRepaintAndTimeWhileOurOwnDragRuns)
{
    oletest::XServer server;
    if (!server.Running())
        GTEST_SKIP() << "needs Xvfb (/usr/bin/Xvfb) for the desktop's drag";
    if (!dlopen("libXtst.so.6", RTLD_NOW))
        GTEST_SKIP() << "needs the X test extension library (libXtst.so.6) to move the pointer";
    TempFolder dir;
    const pid_t child = oletest::StartChildTest(server.Display(), "DISABLED_DragChild.DragsOntoItsOwnWindow",
                                                { "LUM_CHILD_DIR=" + dir.path() });
    EXPECT_TRUE(oletest::WaitChild(child, 30000));
    // One process plays source and target here, so this fails if the drag loop starves the
    // program's own windows.
    EXPECT_EQ(dir.read("seen"), "paints 1 timers 1 effect " + std::to_string(DROPEFFECT_COPY));
}

} // namespace
