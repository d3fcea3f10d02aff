/*
 * Checks how the scene manager registers scenes, switches between groups and tracks the steps of a
 * wizard. Rows of group and scene names are registered first; after that a small subclass enters a
 * group and selects a scene in it, and the tests read the current names and enabled steps back.
 * GetSceneManager hands out one manager for the whole process, so each test lets its managers end
 * before the next begins.
 */
#include "appshared/SceneManager.h"

#include <gtest/gtest.h>

namespace {

// Opens a group and a scene the way the shell's switch names them.
class TestSceneManager : public SceneManager {
public:
    // The group is entered only when it is not current yet, as entering another group resets the
    // one left. The names are compared as strings, not as pointers. The group must be registered,
    // because the result of FindGroup is used unchecked.
    void Enter(const char* group, const char* scene)
    {
        if (GetCurrentGroup() != std::string(group))
            EnterGroup(group);
        FindGroup(group)->SelectScene(scene);
    }
};

// The order within a group gives the step numbers: in ACQUISITION the device is step 0, the folder
// 1 and EDIT 2.
const SceneRow kRows[] = {
    { "BROWSE", "BROWSE_FILES" },
    { "ACQUISITION", "SELECT_DEVICE" },
    { "ACQUISITION", "SELECT_FOLDER" },
    { "ACQUISITION", "EDIT" },
};

} // namespace

TEST(SceneManager, ExistsOnlyWhileTheProcessManagerLives)
{
    EXPECT_EQ(GetSceneManager(), nullptr);
    {
        TestSceneManager manager;
        EXPECT_EQ(GetSceneManager(), &manager);
        TestSceneManager second;
        EXPECT_EQ(GetSceneManager(), &manager) << "a second manager does not replace the first";
    }
    EXPECT_EQ(GetSceneManager(), nullptr);
}

TEST(SceneManager, CurrentNamesBeforeAndAfterTheFirstSwitch)
{
    TestSceneManager manager;
    EXPECT_STREQ(manager.GetCurrentGroup(), "");
    EXPECT_EQ(manager.GetCurrentScene(), nullptr) << "no group of the empty name exists";

    for (const SceneRow& row : kRows)
        EXPECT_TRUE(manager.RegisterScene(row));
    EXPECT_FALSE(manager.RegisterScene(kRows[2])) << "a scene name is unique within its group";
    // A row without a scene name is refused as well.
    EXPECT_FALSE(manager.RegisterScene(SceneRow { "BROWSE", nullptr }));

    manager.Enter("BROWSE", "BROWSE_FILES");
    EXPECT_STREQ(manager.GetCurrentGroup(), "BROWSE");
    EXPECT_STREQ(manager.GetCurrentScene(), "BROWSE_FILES");
}

TEST(SceneManager, TheCurrentScenesValueNameIsSceneThenGroupAndEmptyWithoutOne)
{
    EXPECT_EQ(CurrentSceneValueName(), "") << "no manager";
    TestSceneManager manager;
    for (const SceneRow& row : kRows)
        manager.RegisterScene(row);
    EXPECT_EQ(CurrentSceneValueName(), "") << "no current group";
    manager.Enter("ACQUISITION", "SELECT_FOLDER");
    EXPECT_EQ(CurrentSceneValueName(), "SELECT_FOLDER - ACQUISITION");
    // Reset clears the scene but the group stays current, so this reaches the case of a group
    // without a scene.
    manager.FindGroup("ACQUISITION")->Reset();
    EXPECT_EQ(CurrentSceneValueName(), "") << "no current scene";
}

TEST(SceneManager, LeavingAWizardResetsItsSteps)
{
    TestSceneManager manager;
    for (const SceneRow& row : kRows)
        manager.RegisterScene(row);
    manager.EnableScene("SELECT_DEVICE", TRUE, "ACQUISITION");

    // Jumps straight to step 2, so SELECT_FOLDER is enabled without ever having been selected.
    manager.Enter("ACQUISITION", "EDIT");
    EXPECT_TRUE(manager.IsSceneEnabled("SELECT_FOLDER", FALSE)) << "steps up to the one reached are enabled";
    EXPECT_TRUE(manager.IsSceneEnabled("EDIT", FALSE));
    EXPECT_EQ(manager.FindGroup("ACQUISITION")->GetHighestStep(), 2);
    EXPECT_FALSE(manager.FindGroup("ACQUISITION")->SelectScene("EDIT")) << "already current";

    manager.Enter("BROWSE", "BROWSE_FILES");
    // Entering BROWSE has reset the wizard: no scene is current, the highest step is 0 again, and
    // of the three steps only the first is enabled.
    const SceneGroup* wizard = manager.FindGroup("ACQUISITION");
    EXPECT_EQ(wizard->GetCurrentScene(), "");
    EXPECT_EQ(wizard->GetHighestStep(), 0);
    EXPECT_TRUE(wizard->GetScenes()[0].enabled);
    EXPECT_FALSE(wizard->GetScenes()[1].enabled);
    EXPECT_FALSE(wizard->GetScenes()[2].enabled);
}
