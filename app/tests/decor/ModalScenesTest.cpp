// A question or a dialog that runs over a scene of the real main frame holds
// the whole frame: the user's clicks and keys on the scene under it do
// nothing (no second question, no changed selection, no scene change, no
// drop-down), and once it is answered the scene takes input again.
#include "RealScenes.h"

#include "browser/LumarcSceneBrowse.h"
#include "browser/UIThumbnailListWnd.h"
#include "browser/tests/BrowserTestSupport.h"
#include "browserview/LumarcSceneViewer.h"
#include "editor_ui/DecorScene.h"
#include "online/MediaTransferDlgs.h"
#include "online/VespraManager.h"
#include "render/RenderCell.h"
#include "resources/browser_ids.h"
#include "resources/viewer_ids.h"
#include "uikit/UIMenuButton.h"
#include "uikit/tests/ModalDialogRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The window the modal loop shows now: the active window when it is another
// than the frame, and shown.
HWND ActiveModal(HWND frame)
{
    HWND active = ::GetActiveWindow();
    return active && active != frame && ::IsWindowVisible(active) ? active : nullptr;
}

POINT MiddleOnScreen(HWND window)
{
    RECT r {};
    ::GetWindowRect(window, &r);
    return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

void ClickOnScreen(POINT at, WPARAM keys = 0)
{
    lum::user::InjectMouse(WM_MOUSEMOVE, at, keys);
    lum::user::InjectMouse(WM_LBUTTONDOWN, at, keys | MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, at, keys);
}

void PressKey(UINT key)
{
    lum::user::InjectKey(key, true);
    lum::user::InjectKey(key, false);
}

// A shown child of `parent` with that text (the scene's text buttons).
HWND ChildWithText(HWND parent, const std::string& text)
{
    struct Search {
        std::string text;
        HWND found;
    } search { text, nullptr };
    ::EnumChildWindows(
        parent,
        [](HWND child, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (uitest::WindowText(child) == s->text && ::IsWindowVisible(child)) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string LoadedText(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<LPCSTR>(text);
}

// A shown popup menu of the program's own kind.
bool AMenuShows()
{
    HWND menu = ::FindWindow("fpmMenuClass", nullptr);
    return menu && ::IsWindowVisible(menu);
}

// Should a step never come true (the test failing), whatever modal window is
// left is cancelled after a while, so that the test ends instead of hanging.
class Unstick {
public:
    explicit Unstick(HWND frame)
    {
        s_frame = frame;
        s_start = ::GetTickCount();
        m_timer = ::SetTimer(nullptr, 0, 500, &Unstick::Tick);
    }
    ~Unstick() { ::KillTimer(nullptr, m_timer); }
    Unstick(const Unstick&) = delete;
    Unstick& operator=(const Unstick&) = delete;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (::GetTickCount() - s_start < 25000)
            return;
        if (HWND left = ActiveModal(s_frame)) {
            ADD_FAILURE() << "\"" << uitest::WindowText(left) << "\" was left open";
            ::PostMessage(left, WM_COMMAND, IDCANCEL, 0);
            ::PostMessage(left, WM_COMMAND, IDOK, 0);
        }
    }
    static inline HWND s_frame = nullptr;
    static inline DWORD s_start = 0;
    UINT_PTR m_timer { 0 };
};

class ModalScenesTest : public realscenes::RealScenesTest {
protected:
    void SetUp() override
    {
        RealScenesTest::SetUp();
        MakeMainWindow(realscenes::ProgramScenes());
        Frame()->SetForegroundWindow();
    }
    void Enter(SceneRow row)
    {
        Manager()->EnableScene(row.scene, TRUE, row.group);
        Manager()->ChangeScene(row);
        uitest::Pump();
        ASSERT_STREQ(Manager()->GetCurrentScene(), row.scene);
    }
    // Until the steps given to WhenReady have all run (or were dropped).
    bool RunSteps(bool* done)
    {
        return browsertest::PumpUntil([&] { return *done; }, 30000);
    }
    HWND FrameWindow() const { return Frame()->GetSafeHwnd(); }
    // Whether the point is on the frame, not covered by the modal window.
    bool OnTheFrame(POINT at) const { return ::GetAncestor(::WindowFromPoint(at), GA_ROOT) == FrameWindow(); }
};

// The view scene's "save the changes?" question, asked as the user leaves a
// turned photo: the scene's Delete button clicked and the Delete key pressed
// under it ask nothing more and delete nothing.
TEST_F(ModalScenesTest, TheViewScenesDeleteDoesNothingUnderTheSaveQuestion)
{
    const std::string photo = ShareOnePhoto("Lake.jpg");
    Enter(scenes::kView);
    auto* viewer = dynamic_cast<LumarcSceneViewer*>(Manager()->GetCurrentSceneWnd());
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return viewer->GetFullImage() && !viewer->GetPreviewImage(); }, 30000));
    viewer->SendMessage(WM_COMMAND, ID_VIEW_ROTATE_RIGHT, 0);
    uitest::Pump();
    ASSERT_TRUE(viewer->IsModified());
    const HWND deleteButton = ChildWithText(viewer->GetSafeHwnd(), LoadedText(IDS_VIEW_DELETE));
    const HWND topButton = ChildWithText(viewer->GetSafeHwnd(), LoadedText(IDS_VIEW_GO_TO_TOP));
    ASSERT_NE(deleteButton, nullptr);
    ASSERT_NE(topButton, nullptr);
    ASSERT_TRUE(::IsWindowEnabled(deleteButton));

    const HWND frame = FrameWindow();
    HWND question = nullptr;
    HWND another = nullptr;
    bool done = false;
    DWORD probed = 0;
    shelltest::WhenReady([&] { return (question = ActiveModal(frame)) != nullptr; },
                         [&] {
                             EXPECT_TRUE(OnTheFrame(MiddleOnScreen(deleteButton))) << "the question covers Delete";
                             SaveScreenShot({ 0, 0, 1280, 1024 }, "modal-view-save-question");
                             ClickOnScreen(MiddleOnScreen(deleteButton));
                             PressKey(VK_DELETE);
                             probed = ::GetTickCount();
                         });
    // Whatever the clicks opened has had time to come up.
    shelltest::WhenReady([&] { return probed && ::GetTickCount() - probed > 600; },
                         [&] {
                             if (HWND active = ActiveModal(frame); active && active != question) {
                                 another = active;
                                 ::PostMessage(another, WM_COMMAND, IDNO, 0);
                             }
                         });
    shelltest::WhenReady([&] { return ActiveModal(frame) == question; },
                         [&] {
                             ::PostMessage(question, WM_COMMAND, IDCANCEL, 0);
                             done = true;
                         });
    Unstick unstick(frame);
    ClickOnScreen(MiddleOnScreen(topButton));
    EXPECT_TRUE(RunSteps(&done)) << "the question did not come up or go";
    uitest::Pump();

    EXPECT_EQ(another, nullptr) << "Delete asked \"" << uitest::WindowText(another) << "\" under the question";
    EXPECT_TRUE(std::filesystem::exists(photo)) << "the photo was deleted under the question";
    EXPECT_STREQ(Manager()->GetCurrentScene(), scenes::kView.scene) << "Cancel keeps the scene";
    EXPECT_TRUE(viewer->IsModified()) << "the turn is still there to save";
    EXPECT_EQ(::GetActiveWindow(), frame);
    EXPECT_TRUE(::IsWindowEnabled(frame));
}

// A media-server copy dialog over the browser, with its "could not be copied"
// message over it (a message box over a dialog): a click on a thumbnail and
// one on the View button change neither the selection nor the scene.
TEST_F(ModalScenesTest, TheBrowserTakesNoClickUnderAMediaServerCopyDialog)
{
    const std::string folder = (m_folder.Path() / "photos").string();
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(folder + "/photo" + std::to_string(i + 1) + ".jpg");
        ASSERT_TRUE(browsertest::WriteJpeg(paths.back(), 320, 240, static_cast<BYTE>(50 + 60 * i)));
    }
    Enter(scenes::kBrowse);
    auto* browse = dynamic_cast<LumarcSceneBrowse*>(Manager()->GetCurrentSceneWnd());
    ASSERT_NE(browse, nullptr);
    browse->Navigate(folder.c_str(), TRUE, nullptr);
    UIThumbnailListWnd& list = *browse->GetThumbnailList();
    ASSERT_TRUE(browsertest::PumpUntil([&] { return list.Count() == 3; }));
    auto cellMiddle = [&](int index) {
        const RECT& r = *list.GetCells()[static_cast<size_t>(index)]->GetHitRect();
        return browsertest::ToScreen(list.m_hWnd, { (r.left + r.right) / 2, (r.top + r.bottom) / 2 });
    };
    ClickOnScreen(cellMiddle(0));
    uitest::Pump();
    ASSERT_EQ(browse->GatherFacts().selectedFiles, 1);
    CWnd* viewButton = browse->GetToolbarButton(ID_OPEN_VIEWER);
    ASSERT_NE(viewButton, nullptr);
    ASSERT_TRUE(viewButton->IsWindowEnabled());

    const HWND frame = FrameWindow();
    HWND copyDialog = nullptr;
    int probes = 0;
    bool done = false;
    auto probe = [&](const char* shot) {
        EXPECT_TRUE(OnTheFrame(cellMiddle(1))) << "the dialog covers the thumbnail";
        EXPECT_TRUE(OnTheFrame(MiddleOnScreen(viewButton->GetSafeHwnd()))) << "the dialog covers View";
        SaveScreenShot({ 0, 0, 1280, 1024 }, shot);
        ClickOnScreen(cellMiddle(1), MK_CONTROL);
        ClickOnScreen(MiddleOnScreen(viewButton->GetSafeHwnd()));
        ++probes;
    };
    // The message the failed copy shows over the copy dialog: both hold the browser.
    HWND message = nullptr;
    shelltest::WhenReady(
        [&] {
            message = ActiveModal(frame);
            copyDialog = message ? ::GetWindow(message, GW_OWNER) : nullptr;
            return copyDialog && copyDialog != frame && ::GetWindow(copyDialog, GW_OWNER) == frame;
        },
        [&] { probe("modal-browse-copy-dialog"); });
    shelltest::WhenReady([&] { return ActiveModal(frame) == message; },
                         [&] {
                             ::PostMessage(message, WM_COMMAND, IDOK, 0);
                             done = true;
                         });
    {
        Unstick unstick(frame);
        // A server the program does not know: the copy fails at once.
        MediaServerUploadDlg copy(&paths, "No Such Server/0", Frame());
        copy.DoModal();
    }
    VespraManager::DestroyInstance();
    EXPECT_TRUE(RunSteps(&done)) << "the copy dialog or its message did not come up";
    uitest::Pump();

    EXPECT_EQ(probes, 1);
    EXPECT_EQ(browse->GatherFacts().selectedFiles, 1) << "the thumbnail was selected under the dialog";
    EXPECT_STREQ(Manager()->GetCurrentScene(), scenes::kBrowse.scene) << "View switched scenes under the dialog";
    EXPECT_TRUE(::IsWindowEnabled(frame));
    // Once the dialog is gone the list takes the click again.
    ClickOnScreen(cellMiddle(1), MK_CONTROL);
    uitest::Pump();
    EXPECT_EQ(browse->GatherFacts().selectedFiles, 2);
}

// The decoration scene's Save drop-down, clicked under a message box of the
// scene, does not open.
TEST_F(ModalScenesTest, TheDecorationSaveDropDownStaysShutUnderAMessageBox)
{
    ShareOnePhoto("Lake.jpg");
    Enter(scenes::kDecor);
    auto* decor = dynamic_cast<lum::editor::LumarcSceneDecor*>(Manager()->GetCurrentSceneWnd());
    ASSERT_NE(decor, nullptr);
    ASSERT_NE(decor->GetSaveButton(), nullptr);
    const HWND save = decor->GetSaveButton()->GetSafeHwnd();
    uitest::Pump();

    const HWND frame = FrameWindow();
    HWND box = nullptr;
    bool menuOpened = false;
    bool done = false;
    DWORD probed = 0;
    shelltest::WhenReady([&] { return (box = ActiveModal(frame)) != nullptr; },
                         [&] {
                             EXPECT_TRUE(OnTheFrame(MiddleOnScreen(save))) << "the box covers Save";
                             ClickOnScreen(MiddleOnScreen(save));
                             probed = ::GetTickCount();
                         });
    shelltest::WhenReady([&] { return probed && ::GetTickCount() - probed > 600; },
                         [&] {
                             SaveScreenShot({ 0, 0, 1280, 1024 }, "modal-decor-message-box");
                             menuOpened = AMenuShows();
                             if (menuOpened)
                                 PressKey(VK_ESCAPE);
                         });
    shelltest::WhenReady([&] { return !AMenuShows() && ActiveModal(frame) == box; },
                         [&] {
                             ::PostMessage(box, WM_COMMAND, IDCANCEL, 0);
                             done = true;
                         });
    Unstick unstick(frame);
    lum::editor::DecorPrompts prompts;
    prompts.Show(decor, "The file already exists. Replace it?", MB_ICONWARNING | MB_OKCANCEL);
    EXPECT_TRUE(RunSteps(&done)) << "the message box did not come up or go";
    uitest::Pump();
    EXPECT_FALSE(menuOpened) << "the Save drop-down opened under the message box";
    EXPECT_TRUE(::IsWindowEnabled(frame));
}

} // namespace
