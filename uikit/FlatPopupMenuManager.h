// The process-wide maker and owner of popup-menu trees: it turns a menu
// resource or a menu handle into a root popup with one sub-popup per submenu,
// gives every popup it makes the same colours, font and smallest icon cell,
// remembers which popups make up each tree and deletes a tree on request. It
// also acts on every item of a tree that has a given command id. User-interface
// thread only.
#pragma once

#include "afxstr.h"
#include "user.h"

#include <map>
#include <vector>

class FlatPopupMenu;

class FlatPopupMenuManager {
public:
    // Made on first use; at process exit the registrations are forgotten
    // without deleting the popups (their windows may outlive the window system).
    static FlatPopupMenuManager* Instance();

    // A new empty popup with the manager's look; not registered: the caller
    // fills, tracks and deletes it.
    FlatPopupMenu* CreatePopup();
    // The tree of the first submenu of a menu resource, registered; null when
    // the resource does not load.
    FlatPopupMenu* LoadMenu(const char* resource, int iconSize);
    FlatPopupMenu* LoadMenu(UINT resourceId, int iconSize);
    // The tree of a menu handle, registered; the popups keep the handle as their source menu.
    FlatPopupMenu* CreateFromMenu(HMENU menu, int iconSize);
    // Deletes every popup of a registered tree; FALSE (nothing deleted) for a
    // popup the manager does not know.
    BOOL DestroyPopup(FlatPopupMenu* root);

    // For popups made afterwards.
    void SetColors(const COLORREF text[4], const COLORREF back[4], COLORREF frame, COLORREF iconBand, COLORREF spare);
    void SetIconWidth(int width) { m_iconWidth = width; }
    void SetIconHeight(int height) { m_iconHeight = height; }

    // Every item of the tree with the id (items that open a submenu never match).
    void EnableMenuItem(FlatPopupMenu* root, UINT id, BOOL enable);
    // The label of the first item with the id, depth first; empty when none.
    CString GetMenuItemText(FlatPopupMenu* root, UINT id);
    // Renames the first item with the id; FALSE when none.
    BOOL SetMenuItemText(FlatPopupMenu* root, UINT id, const char* text);

private:
    FlatPopupMenuManager();
    void GiveLook(FlatPopupMenu* popup) const;

    // Root -> every popup of its tree, the root first.
    std::map<FlatPopupMenu*, std::vector<FlatPopupMenu*>> m_trees;
    // Menus that LoadMenu detached from their resource menus, destroyed with their trees.
    std::map<FlatPopupMenu*, HMENU> m_ownedMenus;
    COLORREF m_text[4];
    COLORREF m_back[4];
    COLORREF m_frame;
    COLORREF m_iconBand { 0 };
    COLORREF m_spare { 0 };
    LOGFONT m_font {};
    int m_iconWidth { 16 };
    int m_iconHeight { 15 };
};
