/*
 * Builds popup trees from menu resources or handles and keeps, for each root, the list of popups
 * that must be deleted with it. The loading paths all end in CreateFromMenu, which styles and
 * registers the tree; DestroyPopup undoes that registration and frees what was recorded. Colours,
 * font and icon sizes are held here and applied as a popup is made, so later changes leave
 * existing popups as they are. The calls that take a command id share one recursive walk over the
 * items.
 */
#include "uikit/FlatPopupMenuManager.h"

#include "uikit/FlatPopupMenu.h"
#include "uikit/FontManager.h"

#include "afxwin.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Visits the items of a tree depth first in item order; an item that opens a
// sub-popup stands for the whole sub-popup at its place. `visit` answers true to stop.
bool WalkItems(FlatPopupMenu* popup, const std::function<bool(FlatPopupMenu*, int)>& visit)
{
    // A null root counts as an empty tree, so the id functions below find nothing instead of
    // failing.
    if (!popup)
        return false;
    for (int i = 0; i < popup->GetItemCount(); ++i) {
        if (FlatPopupMenu* sub = popup->GetSubmenu(i)) {
            // A stop inside a sub-popup is passed up through each level, so no later sibling is
            // visited.
            if (WalkItems(sub, visit))
                return true;
        } else if (visit(popup, i)) {
            return true;
        }
    }
    return false;
}

} // namespace

FlatPopupMenuManager* FlatPopupMenuManager::Instance()
{
    // Deliberately never deleted: see the header.
    static FlatPopupMenuManager* manager = new FlatPopupMenuManager;
    return manager;
}

FlatPopupMenuManager::FlatPopupMenuManager()
    : m_text { GetSysColor(COLOR_MENUTEXT), GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHTTEXT),
               GetSysColor(COLOR_GRAYTEXT) },
      m_back { GetSysColor(COLOR_MENU), GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHT),
               GetSysColor(COLOR_MENU) },
      m_frame(GetSysColor(COLOR_MENUTEXT))
{
    FontManager::Instance()->GetLogFont(&m_font);
}

void FlatPopupMenuManager::SetColors(const COLORREF text[4], const COLORREF back[4], COLORREF frame,
                                     COLORREF iconBand, COLORREF spare)
{
    // Array parameters are plain pointers here, so the caller must supply four entries in each.
    std::copy(text, text + 4, m_text);
    std::copy(back, back + 4, m_back);
    m_frame = frame;
    m_iconBand = iconBand;
    m_spare = spare;
}

void FlatPopupMenuManager::GiveLook(FlatPopupMenu* popup) const
{
    FlatPopupMenu::Colors colors {};
    colors.text = m_text[0];
    colors.highlightedText = m_text[1];
    colors.disabledText = m_text[3];
    colors.background = m_back[0];
    colors.highlight = m_back[1];
    colors.frame = m_frame;
    colors.iconBand = m_iconBand;
    colors.spare = m_spare;
    popup->SetColors(colors);
    popup->SetFont(&m_font);
}

FlatPopupMenu* FlatPopupMenuManager::CreatePopup()
{
    auto* popup = new FlatPopupMenu;
    popup->SetIconSize(m_iconWidth, m_iconHeight);
    GiveLook(popup);
    popup->Init(AfxGetResourceHandle());
    return popup;
}

FlatPopupMenu* FlatPopupMenuManager::LoadMenu(const char* resource, int iconSize)
{
    HMENU top = ::LoadMenu(AfxGetResourceHandle(), resource);
    if (!top)
        return nullptr;
    // The first submenu leaves its resource menu and stays with the tree; a
    // first item that opens no submenu gives an empty popup.
    HMENU first = GetSubMenu(top, 0);
    // DestroyMenu also destroys the submenus still attached, so the first one is detached before
    // its parent goes.
    if (first)
        RemoveMenu(top, 0, MF_BYPOSITION);
    DestroyMenu(top);
    FlatPopupMenu* root = CreateFromMenu(first, iconSize);
    // Recorded under the root so that DestroyPopup can destroy the handle; a handle given straight
    // to CreateFromMenu gets no entry and stays the caller's.
    if (first)
        m_ownedMenus[root] = first;
    return root;
}

FlatPopupMenu* FlatPopupMenuManager::LoadMenu(UINT resourceId, int iconSize)
{
    return LoadMenu(MAKEINTRESOURCE(resourceId), iconSize);
}

FlatPopupMenu* FlatPopupMenuManager::CreateFromMenu(HMENU menu, int iconSize)
{
    auto* root = new FlatPopupMenu;
    GiveLook(root);
    root->BuildFromMenu(AfxGetResourceHandle(), menu, iconSize);

    std::vector<FlatPopupMenu*> tree;
    std::function<void(FlatPopupMenu*)> collect = [&](FlatPopupMenu* popup) {
        tree.push_back(popup);
        // The larger value wins for each dimension: with the default 16 by 15 cell, an iconSize of
        // 24 gives 24 by 24, and 0 gives 16 by 15.
        popup->SetIconSize(std::max(iconSize, m_iconWidth), std::max(iconSize, m_iconHeight));
        GiveLook(popup);
        for (int i = 0; i < popup->GetItemCount(); ++i)
            if (FlatPopupMenu* sub = popup->GetSubmenu(i))
                collect(sub);
    };
    collect(root);
    m_trees[root] = std::move(tree);
    return root;
}

BOOL FlatPopupMenuManager::DestroyPopup(FlatPopupMenu* root)
{
    // Only roots are keys, so a sub-popup or one from CreatePopup is refused here.
    auto found = m_trees.find(root);
    if (found == m_trees.end())
        return FALSE;
    // The list is moved out first because erasing the entry would destroy it before the loop runs.
    std::vector<FlatPopupMenu*> tree = std::move(found->second);
    m_trees.erase(found);
    for (FlatPopupMenu* popup : tree)
        delete popup;
    // The source menu goes last, after the popups that refer to it.
    if (auto owned = m_ownedMenus.find(root); owned != m_ownedMenus.end()) {
        DestroyMenu(owned->second);
        m_ownedMenus.erase(owned);
    }
    return TRUE;
}

void FlatPopupMenuManager::EnableMenuItem(FlatPopupMenu* root, UINT id, BOOL enable)
{
    // The visitor never asks to stop, so duplicates of the id are all changed; only the disabled
    // bit differs afterwards.
    WalkItems(root, [&](FlatPopupMenu* popup, int index) {
        if (popup->GetItemId(index) == id) {
            const UINT flags = popup->GetItemFlags(index);
            popup->SetItemFlags(static_cast<UINT>(index),
                                enable ? flags & ~FlatPopupMenu::kDisabled : flags | FlatPopupMenu::kDisabled, TRUE);
        }
        return false;
    });
}

CString FlatPopupMenuManager::GetMenuItemText(FlatPopupMenu* root, UINT id)
{
    CString text;
    WalkItems(root, [&](FlatPopupMenu* popup, int index) {
        if (popup->GetItemId(index) != id)
            return false;
        text = popup->GetItemLabel(index);
        return true;
    });
    return text;
}

BOOL FlatPopupMenuManager::SetMenuItemText(FlatPopupMenu* root, UINT id, const char* text)
{
    // The walk returns true only when the visitor stopped it, which doubles as the found result.
    return WalkItems(root, [&](FlatPopupMenu* popup, int index) {
        if (popup->GetItemId(index) != id)
            return false;
        popup->SetItemText(static_cast<UINT>(index), text, TRUE);
        return true;
    }) ? TRUE : FALSE;
}
