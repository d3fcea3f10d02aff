// Every menu resource of the library, built into the program's popup menus as
// the menu bar and the context menus build them: each entry of each level
// shows a word, never an empty entry, a number, an id's name or an unfilled
// placeholder (how a missing or mistyped string shows).
#include "UiTest.h"

#include "uikit/FlatPopupMenu.h"
#include "uikit/FlatPopupMenuManager.h"
#include "uikit/tests/MenuWalk.h"
#include "user_resource.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

BOOL CALLBACK CollectMenu(HMODULE, LPCSTR, LPSTR name, LONG_PTR param)
{
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<int>*>(param)->push_back(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

class MenuTextsTest : public uitest::UiTest { };

TEST_F(MenuTextsTest, TheCheckFindsEmptyNumberedAndIdEntries)
{
    const struct {
        const char* label;
        const char* accelerator;
        bool fault;
    } cases[] = {
        { "&Open", "", false },         { "Save &As...", "Ctrl+S", false }, { "Fish && Chips", "", false },
        { "", "", true },               { "&", "", true },                  { "33111", "", true },
        { "ID_VIEW_FIT", "", true },    { "Open with %s", "", true },       { "&Copy", "57634", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(!menuwalk::TextProblem(c.label, c.accelerator).empty(), c.fault) << c.label << " / " << c.accelerator;
    EXPECT_TRUE(menuwalk::TextProblem("Open with %s", "", menuwalk::kPatternsAllowed).empty());
}

TEST_F(MenuTextsTest, EveryMenuResourceShowsItsEntriesTexts)
{
    std::vector<int> menus;
    ASSERT_TRUE(EnumResourceNames(nullptr, RT_MENU, CollectMenu, reinterpret_cast<LONG_PTR>(&menus)))
        << "the resource library holds no menus";
    std::vector<std::string> problems;
    for (int id : menus) {
        HMENU menu = LoadMenu(nullptr, MAKEINTRESOURCE(id));
        ASSERT_TRUE(menu) << "menu " << id;
        FlatPopupMenu* popup = FlatPopupMenuManager::Instance()->CreateFromMenu(menu, 16);
        ASSERT_NE(popup, nullptr) << "menu " << id;
        EXPECT_GT(popup->GetItemCount(), 0) << "menu " << id << " is empty";
        // A pattern such as "Open with %s" is the program's to fill in before the menu shows.
        menuwalk::CollectTextProblems(*popup, "menu " + std::to_string(id), problems, menuwalk::kPatternsAllowed);
        FlatPopupMenuManager::Instance()->DestroyPopup(popup);
        DestroyMenu(menu);
    }
    std::ostringstream report;
    for (const std::string& problem : problems)
        report << problem << "\n";
    EXPECT_TRUE(problems.empty()) << report.str();
    EXPECT_GT(menus.size(), 10u);
}

} // namespace
