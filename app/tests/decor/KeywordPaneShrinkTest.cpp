// The browser's keyword pane when the main window shrinks from 1024 x 768 to
// 800 x 600 with a keyword tree taller than the pane: below and beside the
// panes' frame nothing of what the tree showed at the larger size is left.
#include "RealScenes.h"

#include "appframe/SceneTable.h"
#include "browser/KeywordBarWnd.h"
#include "browser/LumarcSceneBrowse.h"
#include "photodb/DbManager.h"
#include "uikit/UISplitterWnd.h"
#include "uikit/UITheme.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class KeywordPaneShrinkTest : public realscenes::RealScenesTest { };

TEST_F(KeywordPaneShrinkTest, TheSplittersEdgesShowNoRowsOfTheTreeAfterTheWindowShrinks)
{
    MakeMainWindow(realscenes::ProgramScenes());
    Manager()->EnableScene(scenes::kBrowse.scene, TRUE, scenes::kBrowse.group);
    Manager()->ChangeScene(scenes::kBrowse);
    uitest::Pump();
    auto* browse = dynamic_cast<LumarcSceneBrowse*>(Manager()->GetCurrentSceneWnd());
    ASSERT_NE(browse, nullptr);
    DbManager* library = DbManager::Instance();
    const int events = library->CreateKeyword(0, ("Events " + std::to_string(getpid())).c_str());
    ASSERT_GT(events, 0);
    for (const char* name : { "Birthday", "Beach", "Garden", "Summer", "Concert", "Wedding", "Harbour", "Winter",
                              "Friends", "Autumn", "Spring", "Party", "Picnic", "Zoo", "Museum", "Holiday", "Sunset",
                              "Snow" })
        library->CreateKeyword(events, name);
    browse->ShowKeywordPane();
    const HWND tree = browse->GetKeywordTree()->GetSafeHwnd();
    browse->GetKeywordTree()->Reload();
    uitest::Pump();
    uitest::Click(tree, POINT { 6, 14 }); // opens the keyword, a tree taller than the pane
    // The splitter lies under the panes, the last of the scene's children.
    const HWND last = ::GetWindow(::GetWindow(browse->GetSafeHwnd(), GW_CHILD), GW_HWNDLAST);
    auto* splitter = dynamic_cast<UISplitterWnd*>(CWnd::FromHandlePermanent(last));
    ASSERT_NE(splitter, nullptr);

    Frame()->SetWindowPos(nullptr, 0, 0, 1024, 768, SWP_NOZORDER | SWP_NOACTIVATE);
    uitest::Pump();
    SaveShot(Frame()->GetSafeHwnd(), "keyword-pane-1024x768");
    Frame()->SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
    uitest::Pump();
    SaveShot(Frame()->GetSafeHwnd(), "keyword-pane-800x600");

    // The splitter's last row and column, under the tree's pane and beside
    // the photos, are the band the frame lies on, as its first ones are.
    const uitest::Shot shot(last);
    CRect client;
    splitter->GetClientRect(&client);
    const CRect treeRect = shelltest::RectInParent(browse->GetKeywordTree());
    CRect splitterRect = shelltest::RectInParent(splitter);
    int wrongInRow = 0, wrongInColumn = 0;
    for (int x = 16; x < client.right - 16; ++x)
        wrongInRow += shot.Client(x, client.bottom - 1) != HeaderBandColor;
    for (int y = 16; y < client.bottom - 16; ++y)
        wrongInColumn += shot.Client(client.right - 1, y) != HeaderBandColor;
    EXPECT_EQ(wrongInRow, 0) << "pixels of the bottom row (the tree's pane spans " << treeRect.left - splitterRect.left
                             << " to " << treeRect.right - splitterRect.left << ")";
    EXPECT_EQ(wrongInColumn, 0) << "pixels of the right column";
}

} // namespace
