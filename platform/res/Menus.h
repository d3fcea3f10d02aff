// Private to the platform layer: menu objects, shared by the menu calls, the
// template loader and popup tracking. One lock guards every menu, since a menu
// may be changed by one thread while another shows it.
#pragma once

#include "user.h"
#include "checked_mutex.h"

#include <memory>
#include <string>
#include <vector>

namespace lum::res {

// Guards every menu (their items, kind and bar owner) and the menu table.
lum::RecursiveMutex& MenuLock();

struct MenuItem {
    UINT type { MFT_STRING };
    UINT state { 0 };
    UINT id { 0 };
    HMENU submenu { nullptr };
    std::string text;
    ULONG_PTR data { 0 };
    HBITMAP bitmap { nullptr };
    HBITMAP checked { nullptr };
    HBITMAP unchecked { nullptr };
};

struct Menu {
    bool popup GUARDED_BY(MenuLock()) { false };
    std::vector<MenuItem> items GUARDED_BY(MenuLock());
    HWND barOwner GUARDED_BY(MenuLock()) { nullptr }; // the window whose bar this menu is
};

std::shared_ptr<Menu> FindMenu(HMENU menu);

struct ItemRef {
    std::shared_ptr<Menu> menu; // null when not found
    HMENU handle { nullptr };
    size_t index { 0 };
};
// By position in `menu`, or by command anywhere in its tree (depth first); call with MenuLock held.
ItemRef FindItem(HMENU menu, UINT item, UINT flags, int depth = 0) REQUIRES(MenuLock());
void ApplyItemInfo(MenuItem& item, const MENUITEMINFO& info);
// `size` bounds the reads (SIZE_MAX for a caller's template).
HMENU LoadMenuFromBytes(const void* data, size_t size);
// The window a popup menu of this thread is tracked for, or null.
HWND TrackedPopupOwner();

} // namespace lum::res
