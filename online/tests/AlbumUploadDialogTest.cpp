// The album upload dialog as the user meets it, against the tests' own
// client core: the albums listed in their order, OK only once one is chosen,
// and the chosen photos uploaded into that album through the batch dialog,
// which a cancel stops quietly; the wait window over the owner of a request.
#include "FakeGPCore.h"
#include "OnlineTestSupport.h"
#include "online/AlbumUploadDlg.h"
#include "online/GlimmerpostService.h"
#include "online/GlimmerpostWaitDlg.h"
#include "render/WrapCore.h"
#include "resources/online_ids.h"
#include "resources/render_ids.h"
#include "uikit/UITreeCtrl.h"
#include "uikit/tests/DialogsTestUtil.h"
#include "uikit/tests/ModalSteps.h"
#include "uikit/tests/UiTest.h"

#include "afxwin.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Stands in for the application object, where message boxes end up. Each prompt is noted and
// answered with OK at once, so a box cannot hold up a test, and an empty `shown` proves that the
// user saw no message.
class AlbumApp : public CWinApp {
public:
    int DoMessageBox(LPCSTR prompt, UINT, UINT) override
    {
        shown.push_back(prompt);
        return IDOK;
    }
    std::vector<std::string> shown;
};

// A local photo that needs nothing before it is uploaded.
class LocalPhoto : public WrapCore {
public:
    explicit LocalPhoto(const char* path) : WrapCore(path, nullptr, nullptr) { }
    int GetItemType() const override { return ItemType::Image; }
    BOOL CreateThumbnail() override { return FALSE; }
    // Ready from the start, so the batch has nothing to fetch before the upload itself.
    BOOL IsReady() override { return TRUE; }
};

// Each test gets a fresh core and a restarted service. Tests call SetAlbums before SignIn, because
// signing in already asks for the album list.
class AlbumUpload : public ::testing::Test {
protected:
    uitest::PrivateRegistry m_registry;
    void SetUp() override
    {
        onlinetest::StartDisplayOnce();
        GlimmerpostService::AllowRestart();
        core = std::make_unique<FakeGPCore>();
    }
    void TearDown() override
    {
        // The service goes before the core, since its requests are answered by that core. The
        // restart is allowed again so that the next test can get a service from Instance().
        GlimmerpostService::Shutdown();
        GlimmerpostService::AllowRestart();
        core.reset();
    }
    // Signs in without an owner window, so no wait window comes up. A failed login is recorded but
    // does not end the test, as the helper still has to return the service.
    GlimmerpostService* SignIn()
    {
        GlimmerpostService* service = GlimmerpostService::Instance();
        int count = 0;
        EXPECT_EQ(service->Login("", "member", "secret", nullptr, &count), 0);
        return service;
    }
    // Lists the first text of each upload command, in the order the core got them; the tests find
    // the album's id there. A command without texts gives an empty entry, so the size still equals
    // the number of uploads.
    std::vector<std::string> Uploads()
    {
        std::vector<std::string> uploads;
        for (auto& command : core->Commands())
            if (command->type == kGPCmdUpload)
                uploads.push_back(command->texts.empty() ? std::string() : command->texts[0]);
        return uploads;
    }
    AlbumApp app;
    std::unique_ptr<FakeGPCore> core;
};

TEST_F(AlbumUpload, WithoutAlbumsTheListIsEmptyAndOkStaysOff)
{
    core->SetAlbums({});
    SignIn();
    WrapCoreList items;
    items.Add(new LocalPhoto("/photos/a.jpg"));
    AlbumUploadDlg dialog(&items);
    const INT_PTR answer = dialogs_test::RunModal(dialog, [&](CDialog& shown) {
        auto& self = static_cast<AlbumUploadDlg&>(shown);
        ASSERT_NE(self.GetTree(), nullptr);
        EXPECT_EQ(self.GetTree()->GetCount(), 0);
        EXPECT_FALSE(shown.GetDlgItem(IDOK)->IsWindowEnabled());
        // Nothing in this dialog can be confirmed, so the step has to cancel it, or the modal call
        // would not come back.
        shown.SendMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(AlbumUpload, TheChosenAlbumTakesThePhotosThroughTheBatchDialog)
{
    // Ids and names differ on purpose: the tree is checked by name and the uploads by id.
    core->SetAlbums({ { "abc", "Summer" }, { "x2", "Winter" } });
    SignIn();
    WrapCoreList items;
    items.Add(new LocalPhoto("/photos/Beach.jpg"));
    items.Add(new LocalPhoto("/photos/Hut.jpg"));
    AlbumUploadDlg dialog(&items);
    const INT_PTR answer = dialogs_test::RunModal(dialog, [&](CDialog& shown) {
        UITreeCtrl* tree = static_cast<AlbumUploadDlg&>(shown).GetTree();
        ASSERT_NE(tree, nullptr);
        UITreeItem* summer = tree->GetRootItem();
        ASSERT_NE(summer, nullptr);
        UITreeItem* winter = tree->GetNextSiblingItem(summer);
        ASSERT_NE(winter, nullptr);
        EXPECT_STREQ(summer->GetText(), "Summer");
        EXPECT_STREQ(winter->GetText(), "Winter");
        EXPECT_FALSE(shown.GetDlgItem(IDOK)->IsWindowEnabled());
        // The rows must be laid out before their rectangles are read for the click.
        tree->Relayout();
        const CRect row = winter->GetItemRect();
        // The middle of the row's height: a row from 20 to 40 is clicked at 30.
        const POINT at { row.left + 60, row.top + row.Height() / 2 };
        POINT screen = at;
        tree->ClientToScreen(&screen);
        // A whole click as the mouse would make it: move, press with the button flag set, release
        // with the flag already cleared. The positions are in screen coordinates, hence the
        // conversion above.
        lum::user::InjectMouse(WM_MOUSEMOVE, screen, 0);
        lum::user::InjectMouse(WM_LBUTTONDOWN, screen, MK_LBUTTON);
        lum::user::InjectMouse(WM_LBUTTONUP, screen, 0);
        // The injected input has to be handled before the OK button can show its effect.
        lum::user::PumpUntilIdle();
        EXPECT_TRUE(shown.GetDlgItem(IDOK)->IsWindowEnabled());
#ifdef LUM_TEST_OUTPUT_DIR
        // The last argument 0 keeps a folder already set in the environment; the built-in one is
        // only a fallback.
        setenv("LUM_TEST_OUTPUT", LUM_TEST_OUTPUT_DIR, 0);
#endif
        lum::user::SaveTestPicture(lum::user::GrabWindowPixels(shown.m_hWnd), "album_upload");
        CRect ok;
        shown.GetDlgItem(IDOK)->GetClientRect(&ok);
        // The click is queued rather than made here, so this step can return before OK starts the
        // batch.
        dialogs_test::QueueClick(shown.GetDlgItem(IDOK)->m_hWnd, ok.Width() / 2, ok.Height() / 2);
    });
    EXPECT_EQ(answer, IDOK);
    // One entry for each photo, both with the id of the second album, so neither the first album
    // nor the album's name was used.
    EXPECT_EQ(Uploads(), (std::vector<std::string> { "x2", "x2" })) << "both photos went into Winter";
    EXPECT_TRUE(app.shown.empty());
}

TEST_F(AlbumUpload, AWaitWindowCoversTheOwnerWhileARequestRunsAndGivesItBack)
{
    core->SetAlbums({ { "abc", "Summer" } });
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 60, 60, 420, 260, nullptr, nullptr));

    // On its own: the text, the owner disabled, Escape noted, the owner back.
    {
        GlimmerpostWaitDlg wait;
        ASSERT_TRUE(wait.Open(owner.m_hWnd, "Contacting the online album service. Please wait..."));
        lum::user::PumpUntilIdle();
        EXPECT_TRUE(wait.IsWindowVisible());
        EXPECT_FALSE(owner.IsWindowEnabled());
        EXPECT_FALSE(wait.GetDlgItem(IDCANCEL)->IsWindowVisible()) << "no request offers a cancel yet";
#ifdef LUM_TEST_OUTPUT_DIR
        setenv("LUM_TEST_OUTPUT", LUM_TEST_OUTPUT_DIR, 0);
#endif
        lum::user::SaveTestPicture(lum::user::GrabWindowPixels(wait.m_hWnd), "online_wait");
        // Cancel is only noted: the window stays up and the owner stays disabled until Close is
        // called.
        wait.SendMessage(WM_COMMAND, IDCANCEL);
        EXPECT_TRUE(wait.IsCancelPressed());
        EXPECT_TRUE(wait.IsWindowVisible()) << "the request decides what a cancel means";
        wait.Close(IDOK);
        EXPECT_TRUE(owner.IsWindowEnabled());
        EXPECT_EQ(::GetFocus(), owner.m_hWnd);
    }

    // Around a request with an owner: shown while the service is asked.
    GlimmerpostService* service = GlimmerpostService::Instance();
    ASSERT_NE(service, nullptr);
    // Both flags start at the opposite of what is expected, so the checks below also fail if the
    // script never runs. They are atomic because the script need not run on the test's thread.
    std::atomic<bool> shown { false }, ownerEnabled { true };
    // Runs in the middle of Login, which asks for the albums, so it sees the windows as they are
    // while the request is still open. It then gives the usual answer so that Login can end.
    core->SetScript(kGPCmdListAlbums, [&](GPCommand& c, FakeGPCore& fake) {
        shown = service->GetCommands()->GetWaitWindow() != nullptr;
        ownerEnabled = ::IsWindowEnabled(owner.m_hWnd) != FALSE;
        fake.Answer(c);
    });
    int count = 0;
    ASSERT_EQ(service->Login("", "member", "secret", owner.m_hWnd, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_EQ(service->GetCommands()->GetWaitWindow(), nullptr);
    EXPECT_TRUE(owner.IsWindowEnabled());
    // Without an owner nothing is shown.
    shown = true;
    // The flag was set to true just before, so only a script that ran and found no wait window can
    // turn it to false.
    ASSERT_EQ(service->RefreshAlbums(&count, nullptr), 0);
    EXPECT_FALSE(shown);
    owner.DestroyWindow();
}

// Cancel pressed while the third of sixty photos is on its way: that upload
// is stopped and no other starts, and the batch ends as the user asked,
// without a message that photos failed.
TEST_F(AlbumUpload, CancelMidUploadStopsTheBatchWithoutCallingItAFailure)
{
    core->SetAlbums({ { "abc", "Summer" } });
    std::atomic<int> started { 0 };
    // Each upload reports in steps until it is done or the set is aborted.
    core->SetScript(kGPCmdUpload, [&](GPCommand& c, FakeGPCore& fake) {
        // Counted before the first report, so the step that cancels can wait for the third upload
        // to be running.
        ++started;
        c.Report(kGPStarted);
        // Ten steps of 20 ms make an upload last about 200 ms, long enough for the cancel to
        // arrive in the middle of one.
        for (int step = 1; step <= 10; ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Asked again at every step, so an abort is noticed within about 20 ms. The upload
            // then ends as failed and skips the usual answer, so it reports only one end.
            const std::vector<uint32_t> asked = fake.Asked();
            if (std::find(asked.begin(), asked.end(), kGPCmdAbort) != asked.end()) {
                c.Report(kGPFailed);
                return;
            }
            c.progress = { step * 10, 100 };
            c.Report(kGPProgress);
        }
        fake.Answer(c);
    });
    SignIn();
    WrapCoreList items;
    // Sixty uploads of about 200 ms would take some 12 seconds, so the batch cannot run out of
    // photos before the cancel.
    for (int i = 0; i < 60; ++i)
        items.Add(new LocalPhoto(("/photos/IMG_" + std::to_string(i) + ".jpg").c_str()));
    AlbumUploadDlg dialog(&items);
    bool cancelled = false;
    // DoModal blocks, so the steps are set up before it. A step that returns false is not finished
    // and is tried again; the next one begins only after it returns true.
    modalsteps::WhileModal steps({
        [&] {
            // The first tries may come before the dialog, its tree or its rows exist.
            if (!dialog.m_hWnd || !dialog.IsWindowVisible() || !dialog.GetTree() || !dialog.GetTree()->GetRootItem())
                return false;
            dialog.GetTree()->Relayout();
            const CRect row = dialog.GetTree()->GetRootItem()->GetItemRect();
            dialogs_test::QueueClick(dialog.GetTree()->m_hWnd, row.left + 60, row.top + row.Height() / 2);
            return true;
        },
        [&] {
            // OK is enabled only once the queued click on the album has been handled.
            if (!dialog.GetDlgItem(IDOK)->IsWindowEnabled())
                return false;
            uitest::ClickMiddle(dialog.GetDlgItem(IDOK)->m_hWnd);
            return true;
        },
        [&] {
            // The batch dialog over the album dialog, once the third upload runs.
            HWND batch = ::GetActiveWindow();
            // The batch dialog is recognised as an active window other than the album dialog that
            // has the counter control.
            if (!batch || batch == dialog.m_hWnd || !::GetDlgItem(batch, IDC_ITEM_BATCH_COUNTER) || started.load() < 3)
                return false;
#ifdef LUM_TEST_OUTPUT_DIR
            setenv("LUM_TEST_OUTPUT", LUM_TEST_OUTPUT_DIR, 0);
#endif
            lum::user::SaveTestPicture(lum::user::GrabWindowPixels(batch), "album_upload_cancel");
            uitest::ClickMiddle(::GetDlgItem(batch, IDCANCEL));
            cancelled = true;
            return true;
        },
    });
    dialog.DoModal();
    // Without this check a run in which the cancel step was never reached could pass for a good
    // one.
    ASSERT_TRUE(cancelled);
    // The cancel is pressed once three uploads have started. A fourth is allowed because the third
    // may end while the click is still on its way.
    EXPECT_GE(Uploads().size(), 3u);
    EXPECT_LE(Uploads().size(), 4u) << "no upload starts after the cancel";
    EXPECT_TRUE(app.shown.empty()) << (app.shown.empty() ? "" : app.shown[0]);
}

} // namespace
