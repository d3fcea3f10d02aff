// A second start hands its line over while the user decorates a photo: with
// changes not saved the user is asked first, and only "No" (do not go on
// decorating) lets the line take the window elsewhere.
#include "AppTestSupport.h"

#include "uikit/tests/UiTest.h"

#include "app/LumarchiveApp.h"
#include "app/MainFrame.h"
#include "app/SecondStart.h"
#include "appframe/LumarchiveSceneManager.h"
#include "appframe/SceneTable.h"
#include "editor_ui/DecorScene.h"
#include "editor_ui/SaveChangesDlg.h"
#include "editor_ui/tests/EditorUiTestSupport.h"
#include "resources/app_ids.h"

#include "env/PrivateMessages.h"

namespace {

// Answers message boxes in code: each prompt and style is recorded and the preset answer returned
// at once, so no modal box holds up the test.
class DecoratingApp : public CLumarchiveApp {
public:
    int DoMessageBox(LPCSTR prompt, UINT type, UINT) override
    {
        boxes.push_back(prompt);
        styles.push_back(type);
        return answer;
    }
    std::vector<std::string> boxes;
    std::vector<UINT> styles;
    int answer { IDOK };
};

// Leaving the decoration drops its changes without a question of its own.
class DroppingDecorPrompts : public lum::editor::DecorPrompts {
public:
    // Registered for exactly the object's lifetime. The test declares it before the app, so it is
    // destroyed after the app and still answers while the app is torn down.
    DroppingDecorPrompts() { lum::editor::SetDecorPrompts(this); }
    ~DroppingDecorPrompts() override { lum::editor::SetDecorPrompts(nullptr); }
    int AskSaveChanges(CWnd*) override { return SaveChangesDlg::kDontSave; }
};

std::string CurrentScene()
{
    CLumarchiveSceneManager* manager = CLumarchiveSceneManager::Existing();
    // Without a manager the text matches no scene name, so a comparison fails instead of following
    // a null pointer.
    return manager ? std::string(manager->GetCurrentGroup()) : "(none)";
}

TEST(DecorationHandOver, AnUnsavedDecorationIsLeftOnlyWhenTheUserSaysSo)
{
    uitest::PrivateRegistry registry;
    DroppingDecorPrompts decorPrompts;
    const std::string photo = apptest::NewFolder("decorated") + "/photo.jpg";
    ASSERT_TRUE(edtest::WriteTestPhoto(photo, 1200, 900, RGB(230, 200, 120)));
    DecoratingApp app;
    ASSERT_TRUE(app.InitInstance());
    CLumarchiveSceneManager* manager = CLumarchiveSceneManager::GetInstance();
    CString question;
    // The expected text comes from the same resource, so rewording the question does not break the
    // test.
    question.LoadString(IDS_DECORATION_UNSAVED);

    // The order counts, because each case starts where the last one ended. The first leaves for
    // BROWSE, so the second enters DECOR again; the third and fourth find the decoration still
    // open with its earlier changes.
    const struct {
        bool modified;
        int answer;
        const char* group; // where the window is afterwards
    } cases[] = {
        { false, IDYES, "BROWSE" }, // nothing to lose: no question
        { true, IDYES, "DECOR" },   // go on decorating
        { true, IDCANCEL, "DECOR" },
        { true, IDNO, "BROWSE" },
    };
    // Every case gets its own id, and so its own hand-off file.
    DWORD thread = 0x74000001;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.modified ? "changed" : "unchanged") + ", answer " + std::to_string(c.answer));
        if (CurrentScene() != "DECOR") {
            // The photo's path is stored before the scene changes, so it is there when the
            // decoration starts.
            manager->GetValues().SetString(lum::editor::LumarcSceneDecor::kImagePathKey, photo.c_str());
            manager->EnableScene(scenes::kDecor.scene, TRUE, scenes::kDecor.group);
            ASSERT_TRUE(manager->ChangeScene(scenes::kDecor));
            uitest::Pump();
        }
        ASSERT_EQ(CurrentScene(), "DECOR");
        if (c.modified) {
            ASSERT_NE(edtest::AddShape(14000, 10500, 6000, 4000), nullptr);
        }
        uitest::Pump();
        // Cleared after the pump, so that only boxes raised by the hand-over are counted.
        app.boxes.clear();
        app.styles.clear();
        app.answer = c.answer;

        LumarchiveCommandLineInfo line;
        line.m_strFileName = "holiday.jpg";
        ASSERT_TRUE(second_start::WriteHandOff(line, second_start::HandOffPath(thread)));
        // SendMessage returns only after the line is handled, question included, so the file must
        // be written first. The id moves on after its use here.
        const LRESULT result = app.m_pMainWnd->SendMessage(WM_SECOND_INSTANCE_ARGS, 0, static_cast<LPARAM>(thread++));
        uitest::Pump();
        if (c.modified) {
            EXPECT_EQ(app.boxes, std::vector<std::string> { std::string(question) });
            ASSERT_EQ(app.styles.size(), 1u);
            // The low four bits of the style hold the button set; icon flags above them are
            // ignored.
            EXPECT_EQ(app.styles[0] & 0xF, static_cast<UINT>(MB_YESNOCANCEL));
        } else {
            EXPECT_TRUE(app.boxes.empty());
        }
        EXPECT_EQ(result, std::string(c.group) == "DECOR" ? 0 : TRUE);
        EXPECT_EQ(CurrentScene(), c.group);
        if (std::string(c.group) == "DECOR") {
            EXPECT_TRUE(lum::editor::DecorCore::Instance().IsModified()) << "the decoration is kept";
        }
    }
    // Posted, not sent, so the close waits in the queue until Run's loop takes it.
    app.m_pMainWnd->PostMessage(WM_CLOSE);
    EXPECT_EQ(app.Run(), 0);
}

} // namespace
