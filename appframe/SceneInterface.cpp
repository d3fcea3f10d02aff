/*
 * Runs a scene window's life for its controller: Activate creates or shows it again, and
 * Deactivate destroys or hides it as OnDeactivate decides.
 */
#include "appframe/SceneInterface.h"

#include "appframe/LumarchiveSceneManager.h"
#include "appframe/VLMainView.h"

SceneInterface::~SceneInterface()
{
    if (m_window && m_window->GetSafeHwnd())
        m_window->DestroyWindow();
}

SceneWnd* SceneInterface::Prepare(CWnd** parent, UINT menuId)
{
    CLumarchiveSceneManager* manager = CLumarchiveSceneManager::GetInstance();
    if (parent)
        *parent = manager->GetView();
    manager->SetMenu(menuId);
    return m_window.get();
}

BOOL SceneInterface::Activate(CWnd** parent)
{
    CWnd* view = nullptr;
    SceneWnd* window = Create(&view);
    if (parent)
        *parent = view;
    if (!window)
        return 0;
    // The window object can outlive its native window, so the handle decides between creating and
    // showing again.
    if (!window->GetSafeHwnd()) {
        if (!window->CreateScene(this, view, kSceneWindowId))
            return 0;
        window->ShowWindow(SW_SHOW);
    } else {
        // A window kept from the last time the scene was left.
        window->EnableWindow(TRUE);
        window->ShowWindow(SW_SHOW);
    }
    if (view && view->GetSafeHwnd()) {
        CRect client;
        view->GetClientRect(&client);
        // The view's own size has not changed, so WM_SIZE is sent by hand to make its OnSize place
        // the new scene window.
        view->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    }
    OnActivated();
    return 1;
}

BOOL SceneInterface::Deactivate()
{
    if (m_window && m_window->GetSafeHwnd()) {
        // Nonzero destroys the native window, and the next Activate creates it afresh.
        if (OnDeactivate())
            m_window->DestroyWindow();
        else
            m_window->ShowWindow(SW_HIDE); // kept, but never in front of the scene that follows
    }
    return AfterDeactivate();
}
