// Menus (part of user.h): menu objects with their items, menus from
// templates and resources, a window's menu bar, and popup menus tracked in a
// modal loop. Item texts are UTF-8; "&" marks the mnemonic and a tab starts the
// accelerator text.
#pragma once

#include "wintypes.h"
#include "user.h" // HWND, RECT, MSG; user.h includes this header at its end

// ---- Item flags of the classic calls (AppendMenu, InsertMenu, ModifyMenu, ...) ----
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_SYSMENU 0x00002000L
#define MF_HELP 0x00004000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_MOUSESELECT 0x00008000L
#define MF_END 0x00000080L

// ---- Item types and states (MENUITEMINFO) ----
#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

struct MENUITEMINFOA {
    UINT cbSize { sizeof(MENUITEMINFOA) };
    UINT fMask { 0 };
    UINT fType { 0 };
    UINT fState { 0 };
    UINT wID { 0 };
    HMENU hSubMenu { nullptr };
    HBITMAP hbmpChecked { nullptr };
    HBITMAP hbmpUnchecked { nullptr };
    ULONG_PTR dwItemData { 0 };
    LPSTR dwTypeData { nullptr };
    UINT cch { 0 };
    HBITMAP hbmpItem { nullptr };
};
using MENUITEMINFO = MENUITEMINFOA;
using LPMENUITEMINFO = MENUITEMINFO*;
using LPCMENUITEMINFO = const MENUITEMINFO*;

// ---- Owner-drawn items ----
#ifndef ODT_MENU
#define ODT_MENU 1
#endif
struct MEASUREITEMSTRUCT;
struct DRAWITEMSTRUCT;

// ---- Menus ----
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its submenus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// `item` for MF_POPUP is the submenu's handle; for MF_OWNERDRAW `text` is item data.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text);
// RemoveMenu keeps a removed submenu; DeleteMenu destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info);
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFO info);
BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info);
// Answers the previous state (MF_GRAYED/MF_DISABLED bits), -1 for a missing item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
// Answers the previous check state, -1 for a missing item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite);
int GetMenuItemCount(HMENU menu);
// The command id at `position`; -1 (as UINT) for a submenu or a missing item.
UINT GetMenuItemID(HMENU menu, int position);
// Copies the text (UTF-8, cut at a character to fit); answers its length in
// bytes. A null `text` answers the length alone.
int GetMenuString(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags);
// Flags of the item; for a submenu the item count in the high byte. -1 when missing.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect);

// Templates: the classic layout (version 0) and the extended one (version 1).
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
HMENU LoadMenuIndirect(const void* menuTemplate);

// ---- Menu bars ----
HMENU GetMenu(HWND hwnd);
// Gives the window its menu bar (its non-client area grows to hold it); the old
// menu is not destroyed.
BOOL SetMenu(HWND hwnd, HMENU menu);
BOOL DrawMenuBar(HWND hwnd);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// ---- Popup menus ----
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L
#define TPM_NOANIMATION 0x4000L
struct TPMPARAMS {
    UINT cbSize { sizeof(TPMPARAMS) };
    RECT rcExclude {};
};
using LPTPMPARAMS = TPMPARAMS*;
// Shows the popup at (x, y) (screen) and runs its own loop until an item is
// chosen or the menu is dismissed (Esc, a click outside, the owner losing the
// activation). Without TPM_RETURNCMD the chosen command is posted to `owner`
// as WM_COMMAND and the answer is TRUE; with it the command id is answered
// (0 when none). TPM_NONOTIFY sends no WM_INITMENUPOPUP/WM_MENUSELECT.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
BOOL EndMenu();

// WM_MENUCHAR results
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3
