// Every drop-down of the menu bar in every scene, opened with the mouse on the
// program's real main frame: each entry shows a word (no empty entry, no
// number or id's name), and a picture of each open menu, and of its first
// submenu, is left in the test output for a person to look at.
#include "RealScenes.h"

#include "appframe/SceneTable.h"
#include "browser/LumarcSceneBrowse.h"
#include "comctl.h"
#include "test_wait.h"
#include "editor_ui/DrawWnd.h"
#include "uikit/UIFlatToolbarChild.h"
#include "uikit/UIFlatToolbarMenu.h"
#include "uikit/tests/MenuWalk.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The tooltip texts of the tools whose windows show, each with a fault: empty,
// a number or an id's name. Texts the tool gives when asked are not read.
std::vector<std::string> TooltipProblems(const std::string& scene)
{
    std::vector<HWND> tips;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM param) -> BOOL {
            char name[32] = {};
            GetClassName(window, name, sizeof name);
            if (std::string(name) == TOOLTIPS_CLASS)
                reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&tips));
    std::vector<std::string> problems;
    for (HWND tip : tips) {
        const int count = static_cast<int>(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[256] = {};
            TTTOOLINFO info;
            info.lpszText = text;
            if (!SendMessage(tip, TTM_ENUMTOOLS, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info)) ||
                info.lpszText == LPSTR_TEXTCALLBACK || !IsWindowVisible(info.hwnd))
                continue;
            const std::string problem = menuwalk::TextProblem(text, "");
            if (!problem.empty()) {
                char owner[64] = {};
                GetClassName(info.hwnd, owner, sizeof owner);
                problems.push_back(scene + ": the tooltip of a " + owner + " (tool " + std::to_string(info.uId) +
                                   ", \"" + text + "\") " + problem);
            }
        }
    }
    return problems;
}

class SceneMenusTest : public realscenes::RealScenesTest {
protected:
    UIFlatToolbarMenu* Bar() const { return View()->GetMenuBar(); }

    // Opens the drop-down of title `index` with a click and looks at it.
    menuwalk::Look OpenTitle(int index, const std::string& scene)
    {
        CWnd* title = Bar()->GetChild(index);
        CString text;
        title->GetWindowText(text);
        menuwalk::Look look;
        look.name = scene + ": " + menuwalk::Readable(static_cast<const char*>(text));
        RECT bar {};
        Bar()->GetWindowRect(&bar);
        {
            modalsteps::WhileModal modal(
                menuwalk::LookAtNextMenu(look, "menu-" + scene + "-" + std::to_string(index + 1), bar));
            shelltest::QueueClickAtMiddle(title->GetSafeHwnd());
            lum::test::WaitFor(
                [] {
                    uitest::Pump();
                    return modalsteps::WhileModal::Done();
                },
                8000, "the menu walk's steps");
        }
        uitest::Pump();
        // The bar keeps its keyboard mode after Escape closed the drop-down.
        for (int i = 0; i < 3 && Bar()->GetCurrentIndex() >= 0; ++i) {
            menuwalk::PressKey(VK_ESCAPE);
            uitest::Pump();
        }
        return look;
    }

    // Right-clicks the middle of `window` and looks at the menu it opens.
    static menuwalk::Look RightClickMiddle(HWND window, const std::string& name)
    {
        menuwalk::Look look;
        look.name = name;
        RECT rect {};
        ::GetWindowRect(window, &rect);
        {
            modalsteps::WhileModal modal(menuwalk::LookAtNextMenu(look, name));
            const POINT at { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
            lum::user::InjectMouse(WM_MOUSEMOVE, at);
            lum::user::InjectMouse(WM_RBUTTONDOWN, at, MK_RBUTTON);
            lum::user::InjectMouse(WM_RBUTTONUP, at);
            lum::test::WaitFor(
                [] {
                    uitest::Pump();
                    return modalsteps::WhileModal::Done();
                },
                8000, "the menu walk's steps");
        }
        uitest::Pump();
        return look;
    }
};

TEST_F(SceneMenusTest, EveryMenuOfEverySceneShowsItsEntriesTexts)
{
    MakeMainWindow(realscenes::ProgramScenes());
    Frame()->SetForegroundWindow();

    ShareOnePhoto("Lake.jpg");

    const struct {
        SceneRow row;
        const char* name;
        int titles; // the least the bar shows
    } cases[] = {
        { scenes::kBrowse, "browse", 7 },
        { scenes::kView, "view", 3 },
        { scenes::kDecor, "decor", 3 },
        { scenes::kPrintSelectPhotos, "print", 2 },
        { scenes::kPrintSelectForm, "print-form", 1 },
        { scenes::kImportSelectDevice, "import", 3 },
        { scenes::kImportSelectFolder, "import-folder", 3 },
        { scenes::kImportEdit, "import-review", 5 },
    };
    std::vector<std::string> problems;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Manager()->EnableScene(c.row.scene, TRUE, c.row.group);
        Manager()->ChangeScene(c.row);
        uitest::Pump();
        ASSERT_STREQ(Manager()->GetCurrentScene(), c.row.scene);
        ASSERT_STREQ(Manager()->GetCurrentGroup(), c.row.group);
        ASSERT_GE(Bar()->GetChildCount(), c.titles);
        const std::vector<std::string> tips = TooltipProblems(c.name);
        problems.insert(problems.end(), tips.begin(), tips.end());
        EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), std::string("scene-") + c.name).empty());
        for (int i = 0; i < Bar()->GetChildCount(); ++i) {
            const menuwalk::Look look = OpenTitle(i, c.name);
            EXPECT_TRUE(look.opened) << look.name << " did not open";
            EXPECT_GT(look.entries, 0) << look.name << " is empty";
            problems.insert(problems.end(), look.problems.begin(), look.problems.end());
            // A photo just opened for decoration has nothing to undo or redo:
            // its Edit menu says so, as its tool buttons do.
            if (std::string(c.name) == "decor" && i == 1) {
                int checked = 0;
                for (const auto& [label, flags] : look.items) {
                    const bool grey = (flags & FlatPopupMenu::kGrayed) != 0;
                    if (label == "Undo" || label == "Redo") {
                        EXPECT_TRUE(grey) << label << " is offered with nothing to take back";
                        ++checked;
                    } else if (label == "Select All") {
                        EXPECT_FALSE(grey) << "Select All is greyed";
                        ++checked;
                    }
                }
                EXPECT_EQ(checked, 3) << "the decoration scene's Edit menu lacks Undo, Redo or Select All";
            }
            // The pointer went on to this title: the one before is no longer lit.
            if (i > 0) {
                const auto* before = static_cast<UIFlatToolbarChild*>(Bar()->GetChild(i - 1));
                EXPECT_TRUE(before->GetState() == UIFlatToolbarChild::kNormal && !before->IsKeyboardHighlight())
                    << look.name << ": the title before stays highlighted";
            }
        }
        // The drawing window's own menu, on the page.
        if (auto* decor = dynamic_cast<lum::editor::LumarcSceneDecor*>(Manager()->GetCurrentSceneWnd())) {
            ASSERT_NE(decor->GetDrawWnd(), nullptr);
            const menuwalk::Look look = RightClickMiddle(decor->GetDrawWnd()->GetSafeHwnd(), "menu-decor-drawing");
            EXPECT_TRUE(look.opened) << "the drawing window's menu did not open";
            EXPECT_GT(look.entries, 3);
            problems.insert(problems.end(), look.problems.begin(), look.problems.end());
        }
    }
    std::ostringstream report;
    for (const std::string& problem : problems)
        report << problem << "\n";
    EXPECT_TRUE(problems.empty()) << report.str();
}

} // namespace
