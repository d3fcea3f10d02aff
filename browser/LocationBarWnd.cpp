/*
 * Ties a location tree to the library and the suite while its window exists: StartListening
 * registers the handle with both, and OnDestroy removes it from both.
 */
#include "browser/LocationBarWnd.h"

#include "appshared/ApplicationStack.h"
#include "env/PrivateMessages.h"
#include "photodb/DbManager.h"

#include "afxmsg.h"

BEGIN_MESSAGE_MAP(LocationBarWnd, TreeWndBase)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_PHOTO_INDEX_CHANGED, OnPhotoIndexChanged)
    ON_MESSAGE(WM_TREE_ITEM_ACTIVATED, OnItemActivated)
END_MESSAGE_MAP()

LocationBarWnd::LocationBarWnd() : TreeWndBase(FALSE) { }

void LocationBarWnd::StartListening()
{
    DbManager::Instance()->AddListener(m_hWnd);
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->RegisterMain(m_hWnd);
}

void LocationBarWnd::OnDestroy()
{
    TreeWndBase::OnDestroy();
    DbManager::Instance()->RemoveListener(m_hWnd);
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->Unregister(m_hWnd);
}

std::string LocationBarWnd::GetCurrentUri() const
{
    TreeWndItem* selected = GetSelectedItem();
    return selected ? std::string(selected->GetText().GetString()) : std::string();
}

LRESULT LocationBarWnd::OnPhotoIndexChanged(WPARAM wParam, LPARAM)
{
    // A bar that announces its own change with its handle in wParam does not reload itself;
    // another window's handle, or 0, does cause a reload.
    if (reinterpret_cast<HWND>(wParam) != m_hWnd)
        Reload();
    return 0;
}

LRESULT LocationBarWnd::OnItemActivated(WPARAM, LPARAM)
{
    if (TreeWndItem* selected = GetSelectedItem()) {
        m_remembered = selected->GetText().GetString();
        // SendMessage returns only after the parent has handled the navigation, so the pointer
        // goes to a local copy that stays valid even if m_remembered changes meanwhile.
        const std::string uri = m_remembered;
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_NAVIGATE_URI, reinterpret_cast<WPARAM>(uri.c_str()), 0);
    }
    return 0;
}
