// The scene switch on the real main window: windows made, shown, placed and
// destroyed in order; the wizard's reset and enabling rules; refusals that
// change nothing.
#include "ShellTest.h"

#include "appframe/SceneTable.h"
#include "resources/app_ids.h"

#include "uikit/UIBitmapButton.h"

#include "env/AppEnv.h"
#include "env/RegKey.h"
#include "kernel.h"
#include "test_wait.h"

#include <filesystem>
#include <fstream>
#include "uikit/UIFlatToolbarMenu.h"

using shelltest::BehaviourOf;
using shelltest::Events;

namespace {

// Index into the factory table that TestScenes fills, so it must match the place of SELECT_DEVICE
// in scenes::kRows. Passing it as a missing row leaves that scene without a factory.
constexpr int kImportSelectDeviceRow = 4;

class SceneSwitch : public shelltest::ShellTest {
protected:
    // Group and step are joined so that one comparison checks both. A null scene name becomes "-",
    // because a std::string cannot be built from a null pointer.
    std::string Current() const
    {
        const char* scene = Manager()->GetCurrentScene();
        return std::string(Manager()->GetCurrentGroup()) + "/" + (scene ? scene : "-");
    }
    // The step is a zero-based index into the group's scenes: in ACQUISITION, 0 is SELECT_DEVICE,
    // 1 SELECT_FOLDER and 2 EDIT. The group must exist and the step must lie in its list, as
    // neither is checked here.
    bool StepEnabled(const char* group, int step) const
    {
        return Manager()->FindGroup(group)->GetScenes()[static_cast<size_t>(step)].enabled;
    }
    // Opens the import wizard at its third step.
    void EnterImportEdit()
    {
        // The wizard is walked from its first step, SELECT_DEVICE, through SELECT_FOLDER to EDIT,
        // because a later step is refused until it has been reached. A failed ASSERT ends only
        // this helper, not the test that called it.
        Manager()->ChangeScene(scenes::kImportSelectDevice);
        ASSERT_TRUE(Manager()->NextScene());
        ASSERT_TRUE(Manager()->NextScene());
        ASSERT_EQ(Current(), "ACQUISITION/EDIT");
        uitest::Pump();
        // The walk itself logs events; they are dropped so that a caller sees just what its own
        // switch causes.
        Events().clear();
    }
};

TEST_F(SceneSwitch, TheFirstSceneFillsTheViewBelowTheMenuBarAndGetsCommandsFirst)
{
    MakeMainWindow(shelltest::TestScenes());
    // Here 0 does not mean a refusal: the switch happens, as the checks below show. Elsewhere in
    // these tests a ChangeScene that gives 0 leaves the current scene as it was, so the result has
    // to be read together with Current().
    EXPECT_EQ(Manager()->ChangeScene(scenes::kBrowse), 0) << "the first switch leaves no scene";
    uitest::Pump();
    EXPECT_EQ(Current(), "BROWSE/BROWSE_FILES");
    EXPECT_EQ(Events(), (std::vector<std::string> { "created BROWSE_FILES window", "activated BROWSE_FILES" }));

    SceneWnd* scene = Manager()->GetCurrentSceneWnd();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetDlgCtrlID(), 125);
    CString text;
    scene->GetWindowText(text);
    EXPECT_STREQ(text, "Scene Window");
    CRect client;
    View()->GetClientRect(&client);
    // The top 20 pixels are left to the menu bar. For a view client of 800 by 600 the scene window
    // is expected at (0, 20, 800, 600), in the view's own coordinates.
    EXPECT_EQ(shelltest::RectInParent(scene), CRect(0, 20, client.Width(), client.Height()));

    // A menu command reaches the scene window and still the frame's own routing.
    Frame()->SendMessage(WM_COMMAND, 777);
    // Both the test scene window and TestFrame map command 777. A count of one on each side shows
    // that the scene does not swallow the command and that neither gets it twice.
    EXPECT_EQ(BehaviourOf("BROWSE_FILES").commands, 1);
    EXPECT_EQ(Frame()->frameCommands, 1);
    SaveShot(Frame()->GetSafeHwnd(), "scene_in_main_window");
}

TEST_F(SceneSwitch, TheLauncherButtonSitsAtTheTopRightAndStartsTheSuitesLauncher)
{
    // The suite's launcher: a program of the test's own that leaves a mark. The
    // environment keeps the path it first finds for the process's lifetime.
    static const std::string folder = [] {
        // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer and
        // not a literal. The static runs this once per process, so a repeated test finds the same
        // folder again.
        std::string pattern = (std::filesystem::temp_directory_path() / "foyer.XXXXXX").string();
        return std::string(mkdtemp(pattern.data()));
    }();
    const std::string program = folder + "/foyer";
    const std::string mark = folder + "/started";
    // A mark left by an earlier run in this process would let the wait at the end succeed without
    // any launch.
    std::filesystem::remove(mark);
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before it is made executable and started.
    std::ofstream(program) << "#!/bin/sh\ntouch '" << mark << "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_TRUE(RegKey(RegKey::MachineProduct, "Foyer").SetString("RootPath", program.c_str()));
    // Had something else in the process asked for the path first, the click below would start that
    // other program. The test is then skipped, since the result would say nothing about the
    // button.
    if (AppEnv::Instance()->GetFoyerRootPath() != program)
        GTEST_SKIP() << "this process found another launcher earlier";

    MakeMainWindow(shelltest::TestScenes());
    Manager()->ChangeScene(scenes::kBrowse);
    uitest::Pump();
    SceneWnd* scene = Manager()->GetCurrentSceneWnd();
    UIBitmapButton* launcher = scene->GetLauncherButton();
    ASSERT_NE(launcher, nullptr);
    CRect client;
    scene->GetClientRect(&client);
    // The button is 42 wide and 32 high against the right edge: in a client 800 wide it spans 758
    // to 800.
    EXPECT_EQ(shelltest::RectInParent(launcher), CRect(client.Width() - 42, 0, client.Width(), 32));
    // The frame is resized after the button was placed, to show that the button follows the right
    // edge and does not keep its first position.
    Frame()->SetWindowPos(nullptr, 0, 0, 900, 640, SWP_NOMOVE | SWP_NOZORDER);
    uitest::Pump();
    scene->GetClientRect(&client);
    EXPECT_EQ(shelltest::RectInParent(launcher), CRect(client.Width() - 42, 0, client.Width(), 32));

    // The point lies close to the middle of the 42 by 32 button.
    uitest::Click(launcher->GetSafeHwnd(), POINT { 20, 16 });
    // The launcher runs as a process of its own and writes its mark some time after the click
    // returns, so the file is waited for and not checked at once.
    EXPECT_TRUE(lum::test::WaitFor([&] { return std::filesystem::exists(mark); }, 5000, "the launched program's mark"));
}

TEST_F(SceneSwitch, WithinAWizardTheNewStepShowsBeforeTheOldOneGoes)
{
    MakeMainWindow(shelltest::TestScenes());
    Manager()->ChangeScene(scenes::kImportSelectDevice);
    // Drops the creation and activation of SELECT_DEVICE, which would otherwise head the list
    // compared below.
    Events().clear();
    EXPECT_EQ(Manager()->NextScene(), 1);
    // The old window goes at all because TestScene::OnDeactivate answers destroyOnLeave, which is
    // TRUE by default; that is why its "deactivated" entry comes before "destroyed".
    EXPECT_EQ(Events(), (std::vector<std::string> { "created SELECT_FOLDER window", "activated SELECT_FOLDER",
                                                     "deactivated SELECT_DEVICE", "destroyed SELECT_DEVICE window" }));
    EXPECT_EQ(Manager()->PreviousScene(), 1);
    EXPECT_EQ(Current(), "ACQUISITION/SELECT_DEVICE");
    EXPECT_EQ(Manager()->PreviousScene(), 0) << "nothing before the first step";
    EXPECT_EQ(Current(), "ACQUISITION/SELECT_DEVICE");
}

TEST_F(SceneSwitch, LeavingTheImportWizardAtItsThirdStepResetsIt)
{
    MakeMainWindow(shelltest::TestScenes());
    EnterImportEdit();
    EXPECT_EQ(Manager()->ChangeScene(scenes::kBrowse), 1);
    EXPECT_EQ(Current(), "BROWSE/BROWSE_FILES");
    // The walk had opened the steps up to index 2. After the reset just the first one is enabled,
    // so the wizard can still be started.
    EXPECT_TRUE(StepEnabled("ACQUISITION", 0));
    EXPECT_FALSE(StepEnabled("ACQUISITION", 1));
    EXPECT_FALSE(StepEnabled("ACQUISITION", 2));

    // The wizard is entered again from its start only.
    EXPECT_EQ(Manager()->ChangeScene(scenes::kImportSelectFolder), 0);
    // The folder step was open before the reset; being disabled now, it refuses the direct jump
    // and the browser stays.
    EXPECT_EQ(Current(), "BROWSE/BROWSE_FILES");
    Manager()->ChangeScene(scenes::kImportSelectDevice);
    EXPECT_EQ(Current(), "ACQUISITION/SELECT_DEVICE");
    // Stepping on from the start reaches the very step that the direct jump was refused a moment
    // ago.
    EXPECT_EQ(Manager()->NextScene(), 1);
    EXPECT_EQ(Current(), "ACQUISITION/SELECT_FOLDER");
}

TEST_F(SceneSwitch, ASceneThatHoldsOnToItsGroupStillStepsWithinIt)
{
    MakeMainWindow(shelltest::TestScenes());
    Manager()->ChangeScene(scenes::kImportSelectDevice);
    // canLeave keeps its default TRUE, so the refusal below can come from the group question
    // alone.
    BehaviourOf("SELECT_DEVICE").canLeaveGroup = FALSE;
    SceneWnd* device = Manager()->GetCurrentSceneWnd();
    EXPECT_EQ(Manager()->ChangeScene(scenes::kBrowse), 0);
    EXPECT_EQ(Current(), "ACQUISITION/SELECT_DEVICE");
    // A refusal must leave the scene usable, so the state of its window is checked as well as its
    // name.
    EXPECT_TRUE(device->IsWindowVisible());
    EXPECT_TRUE(device->IsWindowEnabled());

    // Closing the program asks the same question.
    Frame()->SendMessage(WM_CLOSE);
    uitest::Pump();
    // Frame() turns null once the application has lost its main window, so this is asserted before
    // the handle is taken from it.
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(::IsWindow(Frame()->GetSafeHwnd()));

    // canLeaveGroup is still FALSE for both steps that follow, so the change of canLeave alone
    // decides between refusal and success.
    BehaviourOf("SELECT_DEVICE").canLeave = FALSE;
    EXPECT_EQ(Manager()->NextScene(), 0) << "a step it may not leave";
    BehaviourOf("SELECT_DEVICE").canLeave = TRUE;
    EXPECT_EQ(Manager()->NextScene(), 1);
    EXPECT_EQ(Current(), "ACQUISITION/SELECT_FOLDER");
}

TEST_F(SceneSwitch, ATargetThatCannotBeReachedChangesNothing)
{
    struct Case {
        const char* what;
        SceneRow target;
    };
    // Each target is refused for a different reason while the wizard stands at EDIT.
    const Case cases[] = {
        { "a step not reached yet", scenes::kPrint },
        { "a scene not built", scenes::kImportSelectDevice },
        { "a scene the group lacks", SceneRow { "PRINTPHOTO", "NO_SUCH_STEP" } },
        { "a group that does not exist", SceneRow { "NOWHERE", "NOTHING" } },
        { "the scene already shown", scenes::kImportEdit },
    };
    // The import wizard's first step is a scene not built; its later steps are.
    MakeMainWindow(shelltest::TestScenes({ kImportSelectDeviceRow }));
    // Without its first step the wizard cannot be walked from the start. Its second step is
    // enabled by hand and entered directly, and one NextScene then reaches EDIT.
    Manager()->EnableScene("SELECT_FOLDER", TRUE, "ACQUISITION");
    Manager()->ChangeScene(scenes::kImportSelectFolder);
    ASSERT_EQ(Manager()->NextScene(), 1);
    ASSERT_EQ(Current(), "ACQUISITION/EDIT");
    // Kept so that each refusal can be shown to leave the same window in place, not one made anew.
    SceneWnd* edit = Manager()->GetCurrentSceneWnd();
    Events().clear();
    for (const Case& c : cases) {
        EXPECT_EQ(Manager()->ChangeScene(c.target), 0) << c.what;
        EXPECT_EQ(Current(), "ACQUISITION/EDIT") << c.what;
        // A reset disables step 1, as the test of leaving the wizard shows, so finding it enabled
        // proves that the refused switch did not get that far.
        EXPECT_TRUE(StepEnabled("ACQUISITION", 1)) << c.what << ": the wizard was not reset";
        EXPECT_EQ(Manager()->GetCurrentSceneWnd(), edit) << c.what;
        EXPECT_TRUE(edit->IsWindowEnabled()) << c.what;
    }
    // The log was cleared before the loop, so one check covers all the refusals: no scene was
    // created, activated, deactivated or destroyed on the way.
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(Manager()->IsSceneEnabled("SELECT_DEVICE", FALSE)) << "a scene not built stays disabled";
}

TEST_F(SceneSwitch, AWindowMadeAgainTakesCommandsOnceAndAKeptOneComesBack)
{
    MakeMainWindow(shelltest::TestScenes());
    Manager()->ChangeScene(scenes::kBrowse);
    Manager()->ChangeScene(scenes::kView);
    // This return makes the browser's window a second time. Commands are counted by scene name and
    // not by window, so a first window still listed would raise the count to 2.
    Manager()->ChangeScene(scenes::kBrowse);
    Frame()->SendMessage(WM_COMMAND, 777);
    EXPECT_EQ(BehaviourOf("BROWSE_FILES").commands, 1);
    EXPECT_EQ(BehaviourOf("VIEW").commands, 0) << "a destroyed window leaves the command list";

    // A scene that keeps its window when left: hidden meanwhile, shown and
    // enabled again on return.
    BehaviourOf("BROWSE_FILES").destroyOnLeave = FALSE;
    // The pointer is used after the scene is left, which relies on destroyOnLeave being FALSE by
    // then.
    SceneWnd* browse = Manager()->GetCurrentSceneWnd();
    Manager()->ChangeScene(scenes::kView);
    EXPECT_TRUE(::IsWindow(browse->GetSafeHwnd()));
    EXPECT_FALSE(browse->IsWindowVisible());
    Manager()->ChangeScene(scenes::kBrowse);
    EXPECT_EQ(Manager()->GetCurrentSceneWnd(), browse);
    EXPECT_TRUE(browse->IsWindowVisible());
    EXPECT_TRUE(browse->IsWindowEnabled());
}

TEST_F(SceneSwitch, TheSameMenuIsNotBuiltAgain)
{
    MakeMainWindow(shelltest::TestScenes());
    ASSERT_NE(Manager()->GetMenuBar(), nullptr);
    const HWND bar = Manager()->GetMenuBar()->GetSafeHwnd();
    // The main window already shows this menu, so an unchanged bar handle proves that the call did
    // not rebuild it.
    Manager()->SetMenu(IDR_MAINFRAME);
    EXPECT_EQ(Manager()->GetMenuBar()->GetSafeHwnd(), bar);
    Manager()->SetMenu(IDD_PREFERENCES); // no menu of that number: an empty bar
    EXPECT_NE(Manager()->GetMenuBar()->GetSafeHwnd(), bar);
    // The view reports the number that was asked for, even though no menu was found for it.
    EXPECT_EQ(View()->GetMenuId(), static_cast<UINT>(IDD_PREFERENCES));
}

} // namespace
