/*
 * Checks drag and drop within one process, and the translation between OLE data objects and Qt
 * mime data. A scripted source injects mouse and key input each time the drag loop asks whether to
 * go on, and a recording target logs the calls it gets, so a test compares the order of calls, the
 * effects and the dropped files. The fixture presses the button before each drag, as DoDragDrop is
 * asked for in the middle of a press. Later tests send Qt drag events straight to a window, or use
 * the mime adapters without a drag. Targets and sources live on the stack, so each target is
 * revoked before its scope ends.
 */
#include "TestDataObject.h"

#include "kernel.h"
#include "ole.h"
#include "shell.h"
#include "test_drop_files.h"
#include "user.h"

#include "ole/DragMimeData.h"
#include "user/Display.h"
#include "user/Harness.h"
#include "user_display.h"

#include "../kernel/TempFolder.h"

#include <QGuiApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using lum::user::InjectKey;
using lum::user::InjectMouse;

// A drop target that records its calls and answers a fixed effect.
class TestDropTarget final : public IDropTarget {
public:
    // Read afresh on each call, so a test can change it in the middle of a drag and the next
    // DragOver gives the new answer.
    DWORD answer { DROPEFFECT_COPY };
    std::vector<std::string> calls;
    std::vector<std::string> droppedFiles;
    DWORD lastKeys { 0 };
    // Starts at 1 for the test itself. Release never deletes, so the count only shows whether
    // registration and revoking are balanced.
    ULONG references { 1 };
    // Settled in DragEnter and kept for DragOver, which is not given the data object.
    bool accepts { false };

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IDropTarget) {
            *object = this;
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL, DWORD* effect) override
    {
        calls.push_back("enter");
        lastKeys = keys;
        FORMATETC format { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
        // Only a file list is accepted. With copy and move offered (3) and copy as the answer (1),
        // the effect becomes 3 & 1 = 1; for other data it is none.
        accepts = data->QueryGetData(&format) == S_OK;
        *effect = accepts ? (*effect & answer) : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT DragOver(DWORD keys, POINTL, DWORD* effect) override
    {
        calls.push_back("over");
        lastKeys = keys;
        *effect = accepts ? (*effect & answer) : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT DragLeave() override
    {
        calls.push_back("leave");
        return S_OK;
    }
    HRESULT Drop(IDataObject* data, DWORD keys, POINTL, DWORD* effect) override
    {
        calls.push_back("drop");
        lastKeys = keys;
        FORMATETC format { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
        STGMEDIUM medium {};
        if (data->GetData(&format, &medium) == S_OK) {
            HDROP drop = static_cast<HDROP>(medium.hGlobal);
            char path[MAX_PATH];
            // Index 0xFFFFFFFF asks for the number of files; the other calls fetch one name each.
            for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
                DragQueryFile(drop, i, path, MAX_PATH);
                droppedFiles.push_back(path);
            }
            ReleaseStgMedium(&medium);
        }
        *effect &= answer;
        return S_OK;
    }
};

// A source that follows the buttons and the escape key, as drag sources do,
// and moves the pointer by a script as each step is asked.
class ScriptedSource final : public IDropSource {
public:
    // Run in order, at most one for each time the drag loop asks. When they run out the drag
    // simply goes on, so a script has to end with a release or with escape.
    std::vector<std::function<void()>> steps;
    std::vector<DWORD> feedback;

    // Called by a step: the next step waits this long, the pointer resting.
    void Rest(int ms) { m_due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IDropSource) {
            *object = this;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        // Escape and the button are checked before the script, so the step that ends the drag
        // takes effect the next time the source is asked, and no later step runs.
        if (escape)
            return DRAGDROP_S_CANCEL;
        if (!(keys & MK_LBUTTON))
            return DRAGDROP_S_DROP;
        // The due time starts at the clock's epoch, so the first step does not wait. The index is
        // raised before the step is called, so a step that led to another question would not be
        // run twice.
        if (m_next < steps.size() && std::chrono::steady_clock::now() >= m_due)
            steps[m_next++]();
        return S_OK;
    }
    HRESULT GiveFeedback(DWORD effect) override
    {
        // Keeps each effect the source was told of, so tests can see what the user would have been
        // shown.
        feedback.push_back(effect);
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }

private:
    size_t m_next { 0 };
    std::chrono::steady_clock::time_point m_due;
};

// Turns a file list block into the string that TestDataObject::Add takes. The size is passed
// along, so the zeros between the names survive.
std::string DropBytes(HGLOBAL block)
{
    std::string bytes(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

// Sets up two windows side by side: the source covers 100 to 299 across, the target 400 to 599,
// and both 100 to 299 down. The button is already pressed on the source when a test body starts.
class DragDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "DragDropTestWindow";
        RegisterClass(&wc);
        m_source = CreateWindow("DragDropTestWindow", "source", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr, nullptr, nullptr);
        m_target = CreateWindow("DragDropTestWindow", "target", WS_POPUP | WS_VISIBLE, 400, 100, 200, 200, nullptr, nullptr, nullptr, nullptr);
        // A child's position counts from its parent, so on the screen it covers 410 to 459 across
        // and 110 to 159 down. No target is registered on it in these tests.
        m_child = CreateWindow("DragDropTestWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, m_target, nullptr, nullptr, nullptr);
        lum::user::PumpUntilIdle();
        // Keyboard input goes to the window with the focus, and one of the tests injects Escape.
        SetFocus(m_source);
        // The user presses the button on the source, as a drag begins.
        InjectMouse(WM_LBUTTONDOWN, { 150, 150 });
        lum::user::PumpUntilIdle();
    }
    void TearDown() override
    {
        // Lets go of the button so that the next test does not start with it held from this one.
        InjectMouse(WM_LBUTTONUP, { 150, 150 });
        lum::user::PumpUntilIdle();
        DestroyWindow(m_source);
        // Destroys the child window as well.
        DestroyWindow(m_target);
    }

    HWND m_source { nullptr };
    HWND m_target { nullptr };
    HWND m_child { nullptr };
};

TEST_F(DragDropTest, TwoPhotosDraggedOntoATargetArriveAsFilesWithCopy)
{
    TestDropTarget target;
    ASSERT_EQ(RegisterDragDrop(m_target, &target), S_OK);
    // A window has one target at a time. The refused call must not keep a reference either, which
    // the count of 1 at the end confirms.
    EXPECT_EQ(RegisterDragDrop(m_target, &target), DRAGDROP_E_ALREADYREGISTERED);
    oletest::TestDataObject data;
    const std::string photos = DropBytes(lum::test::DropFileList({ "/photos/one.jpg", "/photos/two.jpg" }));
    data.Add(CF_HDROP, photos);

    ScriptedSource source;
    // The second point, 430, 130, lies inside the child, so the target must be found by going up
    // to the parent. The third is on the parent itself, and the release there makes the drop.
    source.steps = {
        [] { InjectMouse(WM_MOUSEMOVE, { 200, 150 }, MK_LBUTTON); }, // still over the source
        [] { InjectMouse(WM_MOUSEMOVE, { 430, 130 }, MK_LBUTTON); }, // over the target's child
        [] { InjectMouse(WM_MOUSEMOVE, { 500, 200 }, MK_LBUTTON); },
        [] { InjectMouse(WM_LBUTTONUP, { 500, 200 }); },
    };
    DWORD effect = 0;
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    // Of the offered copy and move only the target's answer is left.
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    ASSERT_FALSE(target.calls.empty());
    EXPECT_EQ(target.calls.front(), "enter") << "the child window's drops go to its parent's target";
    EXPECT_EQ(target.calls.back(), "drop");
    EXPECT_EQ(target.droppedFiles, (std::vector<std::string> { "/photos/one.jpg", "/photos/two.jpg" }));
    EXPECT_EQ(source.feedback.front(), DWORD(DROPEFFECT_NONE)) << "nothing takes the drop over the source";
    EXPECT_EQ(source.feedback.back(), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(RevokeDragDrop(m_target), S_OK);
    EXPECT_EQ(RevokeDragDrop(m_target), DRAGDROP_E_NOTREGISTERED);
    // Revoking has given back the reference that registering took.
    EXPECT_EQ(target.references, 1u);
}

TEST_F(DragDropTest, EscapeCancelsAndATargetThatRefusesGetsNoDrop)
{
    TestDropTarget target;
    RegisterDragDrop(m_target, &target);
    oletest::TestDataObject data;
    data.Add(CF_HDROP, DropBytes(lum::test::DropFileList({ "/photos/one.jpg" })));
    ScriptedSource source;
    source.steps = {
        [] { InjectMouse(WM_MOUSEMOVE, { 450, 150 }, MK_LBUTTON); },
        [] { InjectKey(VK_ESCAPE, true); },
    };
    // A value that is no result, so an effect left untouched by a cancelled drag would be noticed.
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    // The target has been entered and must hear that the drag is gone, even though no drop comes.
    EXPECT_EQ(target.calls.back(), "leave");
    // Releases the key, or the second drag below could begin with Escape still down.
    InjectKey(VK_ESCAPE, false);

    // Text only: the target refuses it, and releasing over it drops nothing.
    target.calls.clear();
    oletest::TestDataObject text;
    text.Add(CF_TEXT, "caption");
    ScriptedSource again;
    again.steps = {
        [] { InjectMouse(WM_MOUSEMOVE, { 450, 150 }, MK_LBUTTON); },
        [] { InjectMouse(WM_LBUTTONUP, { 450, 150 }); },
    };
    // The source answers with a drop when the button comes up, but with no effect agreed the
    // result is a cancel and the target is not asked to take anything.
    EXPECT_EQ(DoDragDrop(&text, &again, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(std::count(target.calls.begin(), target.calls.end(), "drop"), 0);
    RevokeDragDrop(m_target);
    EXPECT_EQ(RegisterDragDrop(nullptr, &target), DRAGDROP_E_INVALIDHWND);
}

TEST_F(DragDropTest, ATargetIsAskedAgainWhileThePointerRestsOnItUntilTheDragEnds)
{
    // Three ways to stop asking: a drop, an escape, and moving off the target while the drag
    // itself goes on. In the last case the pointer rests over the source for 200 ms, during which
    // the target must stay quiet.
    const struct {
        const char* ending;
        // Is given the source so that an ending can also set a pause before the next step.
        std::function<void(ScriptedSource&)> end;
        const char* last; // the target's last call
    } cases[] = {
        { "drop", [](ScriptedSource&) { InjectMouse(WM_LBUTTONUP, { 450, 150 }); }, "drop" },
        { "escape", [](ScriptedSource&) { InjectKey(VK_ESCAPE, true); }, "leave" },
        { "leave, then rest elsewhere",
          [](ScriptedSource& source) {
              InjectMouse(WM_MOUSEMOVE, { 200, 150 }, MK_LBUTTON);
              source.Rest(200);
          },
          "leave" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        // The drag of the previous round used up its press, so each round begins with a new one.
        InjectMouse(WM_LBUTTONDOWN, { 150, 150 });
        lum::user::PumpUntilIdle();
        TestDropTarget target;
        ASSERT_EQ(RegisterDragDrop(m_target, &target), S_OK);
        oletest::TestDataObject data;
        data.Add(CF_HDROP, DropBytes(lum::test::DropFileList({ "/photos/one.jpg" })));
        ScriptedSource source;
        source.steps = {
            [&] {
                InjectMouse(WM_MOUSEMOVE, { 450, 150 }, MK_LBUTTON);
                // No mouse input is injected during this pause, so calls to DragOver in it come
                // from the loop asking again by itself.
                source.Rest(300);
            },
            [&] {
                // Puts a marker into the target's log, so the calls made during the first pause
                // can be counted apart from the later ones.
                target.calls.push_back("rested");
                target.answer = DROPEFFECT_MOVE; // the target changes its mind while the pointer rests
                // Leaves time for another DragOver to give the new answer and for the source to be
                // told of it.
                source.Rest(150);
            },
            [&] { c.end(source); },
            [] { InjectMouse(WM_LBUTTONUP, { 200, 150 }); },
        };
        // Wakes the drag now and then, so that a loop that never asks again fails here rather than hangs.
        const UINT_PTR guard = SetTimer(nullptr, 0, 500, nullptr);
        DWORD effect = 0;
        DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
        KillTimer(nullptr, guard);
        InjectKey(VK_ESCAPE, false);
        // The target stays registered during this wait on purpose: a repeat that outlived the drag
        // would add a call after the expected last one.
        Sleep(150);
        lum::user::PumpUntilIdle();

        const auto rested = std::find(target.calls.begin(), target.calls.end(), "rested");
        // Without the marker the script never got past its first pause, and the counts below would
        // mean nothing.
        ASSERT_NE(rested, target.calls.end());
        EXPECT_EQ(target.calls.front(), "enter");
        EXPECT_GE(std::count(target.calls.begin(), rested, "over"), 2) << "the pointer rested 300 ms without moving";
        EXPECT_TRUE(std::count(source.feedback.begin(), source.feedback.end(), DWORD(DROPEFFECT_MOVE)) > 0)
            << "the source hears of the changed effect without the pointer moving";
        EXPECT_EQ(target.calls.back(), c.last) << "nothing is asked after the drag ended or left";
        // The target of this round ends with the loop body, so it must be off the window by then.
        RevokeDragDrop(m_target);
    }
}

TEST(DesktopDropTest, ADragRestingOnOurWindowAsksItsTargetAgainUntilTheDrop)
{
    // Static, because a Qt application refers to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "platform_ole_tests";
    static char* argv[] = { name, nullptr };
    ASSERT_TRUE(lum::user::StartDisplay(argc, argv));
    // Serves window messages and display events in turn, as the repeated asking needs a running
    // loop while the test waits.
    const auto pumpFor = [](int ms) {
        const DWORD end = GetTickCount() + DWORD(ms);
        while (GetTickCount() < end) {
            lum::user::PumpUntilIdle();
            lum::user::ProcessDisplayEvents();
            Sleep(5);
        }
    };
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "DesktopDropTestWindow";
    RegisterClass(&wc);
    HWND window = CreateWindow("DesktopDropTestWindow", "target", WS_POPUP | WS_VISIBLE, 400, 100, 200, 200, nullptr, nullptr, nullptr, nullptr);
    TestDropTarget target;
    ASSERT_EQ(RegisterDragDrop(window, &target), S_OK);
    pumpFor(50);
    QWindow* shown = lum::user::QtWindowOf(window);
    ASSERT_NE(shown, nullptr);

    // Another program's drag enters our window and the pointer stops there.
    QMimeData mime;
    mime.setUrls({ QUrl::fromLocalFile("/photos/one.jpg") });
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // The event is made here and sent directly to the Qt window, standing in for the other
    // program. No move event follows it, so the DragOver calls counted below do not come from the
    // pointer.
    QDragEnterEvent enter(QPoint(50, 50), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(shown, &enter);
    EXPECT_TRUE(enter.isAccepted());
    pumpFor(300);
    EXPECT_EQ(target.calls.front(), "enter");
    EXPECT_GE(std::count(target.calls.begin(), target.calls.end(), "over"), 2) << "the pointer rested 300 ms without moving";

    // No button is passed, since a drop happens once it has been let go.
    QDropEvent drop(QPointF(50, 50), actions, &mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(shown, &drop);
    // Waits past the drop so that a repeat still running would show up behind it in the log.
    pumpFor(150);
    EXPECT_EQ(target.calls.back(), "drop") << "nothing is asked after the drop";

    // The target comes off while its window exists, and the window goes before the display it is
    // shown on.
    RevokeDragDrop(window);
    DestroyWindow(window);
    lum::user::StopDisplay();
}

TEST(DragMimeDataTest, VirtualFilesBecomeRealFilesOnlyWhenAnotherProgramAsksForThem)
{
    const UINT descriptorFormat = RegisterClipboardFormat(CFSTR_FILEDESCRIPTOR);
    const UINT contentsFormat = RegisterClipboardFormat(CFSTR_FILECONTENTS);
    const UINT credit = RegisterClipboardFormat("VelkVLDragCredit0x1f0x2a");

    // A data object with two virtual photos whose contents it renders by index.
    class VirtualPhotos final : public IDataObject {
    public:
        UINT descriptor { 0 }, contents { 0 }, credit { 0 };
        // Counts only renderings of file contents, which are the costly part that must wait until
        // another program asks.
        int renders { 0 };
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return 2; }
        ULONG Release() override { return 1; }
        HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override
        {
            std::string bytes;
            if (format->cfFormat == descriptor) {
                // The descriptor block is a UINT with the count, followed by the entries one after
                // the other. The second entry therefore starts at sizeof(UINT) +
                // sizeof(FILEDESCRIPTOR).
                std::string group(sizeof(UINT) + 2 * sizeof(FILEDESCRIPTOR), '\0');
                const UINT count = 2;
                memcpy(group.data(), &count, sizeof count);
                // The second name tries to climb out of its folder; the test expects only its last
                // part, escape.jpg, to be used.
                const char* names[] = { "IMG_0001.JPG", "../escape.jpg" };
                for (int i = 0; i < 2; ++i) {
                    FILEDESCRIPTOR d {};
                    strcpy(d.cFileName, names[i]);
                    memcpy(group.data() + sizeof(UINT) + i * sizeof(FILEDESCRIPTOR), &d, sizeof d);
                }
                bytes = group;
            } else if (format->cfFormat == contents && format->lindex >= 0 && format->lindex < 2) {
                ++renders;
                // The text depends on the index, so contents that were swapped between the files
                // would be noticed.
                bytes = "photo " + std::to_string(format->lindex);
            } else if (format->cfFormat == credit) {
                bytes = "x";
            } else {
                return DV_E_FORMATETC;
            }
            medium->tymed = TYMED_HGLOBAL;
            medium->hGlobal = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
            memcpy(GlobalLock(medium->hGlobal), bytes.data(), bytes.size());
            GlobalUnlock(medium->hGlobal);
            // No release object means that the receiver owns the new block and frees it.
            medium->pUnkForRelease = nullptr;
            return S_OK;
        }
        HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
        HRESULT QueryGetData(FORMATETC*) override { return S_OK; }
        HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return DATA_S_SAMEFORMATETC; }
        HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
        HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** formats) override
        {
            *formats = lum::ole::NewFormatEnumerator({ FORMATETC { CLIPFORMAT(descriptor), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL },
                                                       FORMATETC { CLIPFORMAT(contents), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL },
                                                       FORMATETC { CLIPFORMAT(credit), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL } });
            return S_OK;
        }
        HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
        HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
        HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
    } photos;
    photos.descriptor = descriptorFormat;
    photos.contents = contentsFormat;
    photos.credit = credit;

    lum::ole::DragMimeData mime(&photos);
    EXPECT_TRUE(mime.formats().contains("text/uri-list"));
    // Naming the uri-list format must not render a file yet; the request for its data below does
    // that for both.
    EXPECT_EQ(photos.renders, 0);
    // The lines end in a carriage return and a line feed, so trimming removes what the split
    // leaves. A line end after the last address adds an empty piece, which is why at least 2 are
    // asked for.
    const QList<QByteArray> lines = mime.data("text/uri-list").split('\n');
    EXPECT_EQ(photos.renders, 2);
    ASSERT_GE(lines.size(), 2);
    const QString first = QUrl::fromEncoded(lines[0].trimmed()).toLocalFile();
    const QString second = QUrl::fromEncoded(lines[1].trimmed()).toLocalFile();
    EXPECT_TRUE(first.endsWith("/IMG_0001.JPG"));
    EXPECT_TRUE(second.endsWith("/escape.jpg")) << "a name never leaves the folder: " << second.toStdString();
    // Reads the file back from the disk, so the address is shown to lead to real contents and not
    // just to a name.
    std::ifstream in(first.toStdString());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "photo 0");
    // Asking again must be answered from the files already written, so the count stays at 2.
    mime.data("text/uri-list");
    EXPECT_EQ(photos.renders, 2) << "rendered once";

    // Our own programs also get the credit format as itself, marking the drag's origin.
    bool creditSeen = false;
    for (const QString& type : mime.formats())
        creditSeen = creditSeen || (type.contains("VelkVLDragCredit") && mime.data(type) == "x");
    EXPECT_TRUE(creditSeen);
}

TEST(DragMimeDataTest, ADropFromAnotherProgramReachesTheTargetAsFiles)
{
    QMimeData mime;
    mime.setUrls({ QUrl::fromLocalFile("/photos/one.jpg"), QUrl::fromLocalFile("/photos/two.jpg") });
    // The adapter works on the mime object of the test, so it is released at the end while that
    // object still exists.
    IDataObject* data = lum::ole::NewMimeDataObject(&mime);
    FORMATETC format { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
    EXPECT_EQ(data->QueryGetData(&format), S_OK);
    STGMEDIUM medium {};
    ASSERT_EQ(data->GetData(&format, &medium), S_OK);
    // Both addresses must arrive in one list of files, as the target reads it with DragQueryFile.
    EXPECT_EQ(DragQueryFile(static_cast<HDROP>(medium.hGlobal), 0xFFFFFFFF, nullptr, 0), 2u);
    ReleaseStgMedium(&medium);
    format.cfFormat = CF_DIB;
    // A format that the mime data cannot supply is refused, so no medium has to be released
    // afterwards.
    EXPECT_EQ(data->GetData(&format, &medium), DV_E_FORMATETC);
    data->Release();
}

} // namespace
