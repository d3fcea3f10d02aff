// A browse scene in a visible frame, as the tests drive it: its tabs, a
// folder shown, a right click on a photo.
#pragma once

#include "BrowserTestSupport.h"
#include "appshared/NavigationHistory.h"
#include "browser/LumarcSceneBrowse.h"
#include "browser/UICategoryBar.h"
#include "browser/UIThumbnailListWnd.h"
#include "render/RenderCell.h"
#include "render/WrapCore.h"

#include <string>

namespace browsertest {

struct SceneWindow {
    SceneWindow() : scene(&history)
    {
        made = frame.Make(980, 620) && scene.CreateScene(nullptr, &frame, 125);
        if (made)
            scene.MoveWindow(0, 0, 980, 620);
        lum::user::PumpUntilIdle();
    }
    ~SceneWindow()
    {
        if (scene.GetSafeHwnd())
            scene.DestroyWindow();
        lum::user::PumpUntilIdle();
    }
    SceneWindow(const SceneWindow&) = delete;
    SceneWindow& operator=(const SceneWindow&) = delete;

    void ClickTab(int index)
    {
        Settle(400); // the tabs glide to their places first
        UICategoryBar* bar = scene.GetCategoryBar();
        const RECT& tab = bar->GetItem(index)->GetCurrentRect();
        Click(bar->m_hWnd, { (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2 });
    }
    UIThumbnailListWnd& List() { return *scene.GetThumbnailList(); }
    // Shows the folder; true once its list holds `count` cells.
    bool ShowFolder(const std::string& folder, int count)
    {
        scene.Navigate(folder.c_str(), TRUE, nullptr);
        const bool listed = PumpUntil([&] { return List().Count() == count; });
        Settle(300);
        return listed;
    }
    // The cell of the path; the first cell for an empty path.
    RenderCell* CellOf(const std::string& path)
    {
        for (RenderCell* cell : List().GetCells())
            if (path.empty() || (cell->GetItem() && cell->GetItem()->GetPath() && path == cell->GetItem()->GetPath()))
                return cell;
        return nullptr;
    }
    // The middle of the cell in the list's client coordinates.
    POINT MiddleOf(const std::string& path)
    {
        RenderCell* cell = CellOf(path);
        if (!cell)
            return { -1, -1 };
        const RECT& rect = *cell->GetHitRect();
        return { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    }
    // A right click on the cell; the menu it opens runs inside.
    void RightClickCell(const std::string& path = {})
    {
        const POINT at = ToScreen(List().m_hWnd, MiddleOf(path));
        lum::user::InjectMouse(WM_MOUSEMOVE, at, 0);
        lum::user::InjectMouse(WM_RBUTTONDOWN, at, MK_RBUTTON);
        lum::user::InjectMouse(WM_RBUTTONUP, at, 0);
        lum::user::PumpUntilIdle();
    }

    RecordingFrame frame { 0, 0 };
    NavigationHistory history;
    LumarcSceneBrowse scene;
    bool made { false };
};

} // namespace browsertest
