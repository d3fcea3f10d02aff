/*
 * Connects the main view with the scene manager: the constructor makes the manager if needed and
 * registers the view.
 */
#include "appframe/LumarchiveView.h"

#include "appframe/LumarchiveSceneManager.h"
#include "resources/app_ids.h"

IMPLEMENT_DYNCREATE(CLumarchiveView, VLMainView)

BEGIN_MESSAGE_MAP(CLumarchiveView, VLMainView)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CLumarchiveView::CLumarchiveView()
{
    m_menuId = IDR_MAINFRAME;
    CLumarchiveSceneManager::GetInstance()->SetView(this);
}

CLumarchiveView::~CLumarchiveView()
{
    // Existing is used so that destruction never makes a new manager, and a different view
    // registered since then stays registered.
    if (CLumarchiveSceneManager* manager = CLumarchiveSceneManager::Existing(); manager && manager->GetView() == this)
        manager->SetView(nullptr);
}

void CLumarchiveView::OnSize(UINT type, int cx, int cy)
{
    VLMainView::OnSize(type, cx, cy);
    CLumarchiveSceneManager* manager = CLumarchiveSceneManager::Existing();
    if (SceneWnd* scene = manager ? manager->GetCurrentSceneWnd() : nullptr) {
        CRect client;
        GetClientRect(&client);
        // The scene starts below the menu bar, so its height is the client height less
        // kMenuBarHeight.
        scene->MoveWindow(0, kMenuBarHeight, client.Width(), client.Height() - kMenuBarHeight, TRUE);
    }
}
