// Every dialog a person opens from the scenes' menus and buttons, opened by
// its command on the program's real main frame and scenes, as the dialog's
// own class shows it: no label, button, check box or group box cuts its text
// off, none shows a number or an id's name where a word belongs, no control
// reaches out of the dialog or covers another, and the title says something.
// A picture of each is left in the test output for a person to look at.
#include "RealScenes.h"

#include "app/AboutDlg.h"
#include "appframe/SceneTable.h"
#include "browser/LumarcSceneBrowse.h"
#include "browser/UIThumbnailListWnd.h"
#include "editor_ui/SaveChangesDlg.h"
#include "resources/app_ids.h"
#include "resources/browser_ids.h"
#include "resources/calendar_ids.h"
#include "resources/converter_ids.h"
#include "resources/handover_ids.h"
#include "resources/import_wizard_ids.h"
#include "resources/viewer_ids.h"
#include "uikit/tests/DialogLayoutCheck.h"
#include "uikit/tests/DialogsTestUtil.h"
#include "uikit/tests/ModalSteps.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

// A dialog the table opens: from `row`'s scene, `open` runs the command (or
// the dialog) and returns once it has closed; `inner` is a button of the
// dialog that opens another, looked at too.
struct DialogCase {
    const char* name;
    SceneRow row;
    std::function<void()> open;
    int inner { 0 };
};

class SceneDialogsTest : public realscenes::RealScenesTest {
protected:
    // The window this thread shows on top other than the main frame, or null.
    HWND TopDialog() const
    {
        HWND active = ::GetActiveWindow();
        if (!active || active == Frame()->GetSafeHwnd() || !IsWindowVisible(active))
            return nullptr;
        return active;
    }

    // Checks the dialog's title and controls and keeps its picture.
    void Look(HWND dialog, const std::string& name)
    {
        ++m_looked;
        uitest::Pump();
        const std::string title = dialogcheck::TextOf(dialog);
        if (title.empty() || dialogcheck::LooksLikeId(title))
            m_problems.push_back(name + ": the title is \"" + title + "\"");
        const std::string problems = dialogcheck::Problems(dialog);
        if (!problems.empty())
            m_problems.push_back(name + " (\"" + title + "\"):\n" + problems);
        EXPECT_FALSE(SaveShot(dialog, "scene-dialog-" + name).empty()) << name;
    }

    // Runs the case and looks at what it opens, then cancels it.
    void Walk(const DialogCase& c)
    {
        m_looked = 0;
        HWND outer = nullptr;
        std::vector<std::function<bool()>> steps;
        steps.push_back([this, &c, &outer] {
            outer = TopDialog();
            if (!outer)
                return false;
            Look(outer, c.name);
            if (c.inner)
                dialogs_test::QueueClick(::GetDlgItem(outer, c.inner), 8, 6);
            else
                PostMessage(outer, WM_COMMAND, IDCANCEL, 0);
            return true;
        });
        if (c.inner) {
            steps.push_back([this, &c, &outer] {
                HWND dialog = TopDialog();
                if (!dialog || dialog == outer)
                    return false;
                Look(dialog, std::string(c.name) + "-inner");
                PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
                return true;
            });
            steps.push_back([this, &outer] {
                if (TopDialog() != outer)
                    return false;
                PostMessage(outer, WM_COMMAND, IDCANCEL, 0);
                return true;
            });
        }
        {
            modalsteps::WhileModal modal(std::move(steps));
            // A dialog that ignores Cancel is closed, so that the walk goes on.
            const UINT_PTR guard = SetTimer(nullptr, 0, 15000, [](HWND, UINT, UINT_PTR, DWORD) {
                if (HWND active = GetActiveWindow())
                    PostMessage(active, WM_CLOSE, 0, 0);
            });
            c.open();
            // A modeless window shows after the command returns.
            for (int i = 0; i < 100 && !modalsteps::WhileModal::Done(); ++i) {
                uitest::Pump();
                Sleep(20);
            }
            KillTimer(nullptr, guard);
        }
        uitest::Pump();
        EXPECT_EQ(m_looked, c.inner ? 2 : 1) << c.name << " did not open what it should";
    }

    void SendToScene(UINT command)
    {
        Manager()->GetCurrentSceneWnd()->SendMessage(WM_COMMAND, command, 0);
    }

    int m_looked { 0 };
    std::vector<std::string> m_problems;
};

TEST_F(SceneDialogsTest, EveryDialogOfTheScenesShowsItsControlsWholeAndInPlace)
{
    MakeMainWindow(realscenes::ProgramScenes());
    Frame()->SetForegroundWindow();
    ShareOnePhoto("Lake.jpg");

    auto command = [this](UINT id) { return [this, id] { SendToScene(id); }; };
    const DialogCase cases[] = {
        { "import-options", scenes::kBrowse, command(ID_IMPORT_OPTIONS) },
        { "new-folder", scenes::kBrowse, command(ID_NEW_FOLDER) },
        { "rename", scenes::kBrowse, command(ID_RENAME_PHOTO) },
        { "shooting-date", scenes::kBrowse, command(ID_SHOOTING_DATE) },
        { "file-information", scenes::kBrowse, command(ID_FILE_INFORMATION) },
        { "exif-information", scenes::kBrowse, command(ID_EXIF_INFORMATION) },
        { "send-mail", scenes::kBrowse, command(ID_SEND_MAIL) },
        { "wallpaper", scenes::kBrowse, command(ID_WALLPAPER) },
        { "convert", scenes::kBrowse, command(ID_IMAGE_CONVERTER), IDC_CONV_OPTIONS },
        { "external-applications", scenes::kBrowse, command(ID_EXTERNAL_APPS), IDC_EXTAPPS_ADD },
        { "holidays", scenes::kBrowse, command(ID_HOLIDAY_LIST), IDC_HOLIDAY_ADD },
        { "preferences", scenes::kBrowse, command(ID_PREFERENCES) },
        { "about", scenes::kBrowse, [] { AboutDlg().DoModal(); } },
        { "view-trim", scenes::kView, command(ID_VIEW_TRIM) },
        { "view-brightness", scenes::kView, command(ID_VIEW_BRIGHTNESS) },
        { "view-hue", scenes::kView, command(ID_VIEW_HLS) },
        { "view-gamma", scenes::kView, command(ID_VIEW_GAMMA) },
        { "view-sharpness", scenes::kView, command(ID_VIEW_SHARPNESS) },
        { "view-red-eye", scenes::kView, command(ID_VIEW_RED_EYE) },
        { "view-save-as", scenes::kView, command(ID_VIEW_SAVE_AS) },
        { "import-device-options", scenes::kImportSelectDevice, command(ID_IMPORT_OPTIONS) },
        { "import-review-trim", scenes::kImportEdit, command(ID_REVIEW_TRIM) },
        { "decor-save-as", scenes::kDecor, command(ID_VIEW_SAVE_AS) },
        { "decor-save-changes", scenes::kDecor, [this] { SaveChangesDlg(Frame()).DoModal(); } },
    };
    std::string prepared;
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (prepared != c.row.scene) {
            prepared = c.row.scene;
            // The browser lets go of the photo last handed on when it is
            // entered: it is handed on again, as the browser does, for the
            // scenes that work on it.
            if (std::string(c.row.scene) != scenes::kBrowse.scene)
                ShareOnePhoto("Lake.jpg");
            Manager()->EnableScene(c.row.scene, TRUE, c.row.group);
            Manager()->ChangeScene(c.row);
            uitest::Pump();
            ASSERT_STREQ(Manager()->GetCurrentScene(), c.row.scene);
            if (auto* browse = dynamic_cast<LumarcSceneBrowse*>(Manager()->GetCurrentSceneWnd())) {
                browse->Navigate(m_folder.Path().c_str(), TRUE, nullptr);
                for (int i = 0; i < 200 && browse->GetThumbnailList()->Count() == 0; ++i) {
                    uitest::Pump();
                    Sleep(20);
                }
                ASSERT_GT(browse->GetThumbnailList()->Count(), 0) << "the photo's folder shows";
                SendToScene(ID_BROWSE_SELECT_ALL);
            }
        }
        Walk(c);
    }
    std::ostringstream report;
    for (const std::string& problem : m_problems)
        report << problem << "\n";
    EXPECT_TRUE(m_problems.empty()) << m_problems.size() << " faults:\n" << report.str();
}

} // namespace
