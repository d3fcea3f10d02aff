/*
 * Fills the "open with" menu with applications, making each change twice: in the source menu and
 * in the popup shown for it. Both must keep the same entries at the same positions, since the
 * submenu is looked up by one index in both. An entry's id is a base id plus the application's
 * index in its list.
 */
#include "browser/OpenWithMenu.h"

#include "apphandover/ExternalApp.h"
#include "resources/browser_handover_ids.h"
#include "resources/browser_ids.h"
#include "uikit/FlatPopupMenu.h"

#include "afxstr.h"
#include "user.h"

#include <algorithm>

namespace {

void Insert(HMENU source, FlatPopupMenu* popup, int at, const char* text, UINT id, HICON icon)
{
    InsertMenu(source, static_cast<UINT>(at), MF_BYPOSITION | MF_STRING, id, text);
    popup->InsertItem(static_cast<UINT>(at), 0, text, id, 0);
    if (icon)
        popup->SetItemIcon(id, icon, FALSE);
}

} // namespace

void FillKnownApps(const OpenWithMenu& menu, ExternalApps& known)
{
    if (!menu.IsValid())
        return;
    const int at = menu.popup->FindItem(ID_OPEN_WITH_FIRST);
    if (at < 0)
        return;
    // The label is copied before the entry goes, as it is the format for the new ones. The first
    // application reuses the placeholder's id, so a second call would take that application's
    // label for the format.
    char format[256] {};
    menu.popup->GetItemText(ID_OPEN_WITH_FIRST, format, sizeof format, FALSE);
    DeleteMenu(menu.source, ID_OPEN_WITH_FIRST, MF_BYCOMMAND);
    menu.popup->RemoveItem(ID_OPEN_WITH_FIRST, FALSE);
    const int count = std::min(known.GetCount(), static_cast<int>(KnownExternalApps::kMaxKnown));
    // Without a known application, the separator under them would open the menu.
    if (count == 0 && at == 0 && (menu.popup->GetItemFlags(0) & FlatPopupMenu::kSeparator)) {
        DeleteMenu(menu.source, 0, MF_BYPOSITION);
        menu.popup->RemoveItem(0, TRUE);
    }
    for (int i = 0; i < count; ++i) {
        // With the placeholder at position 1 and two applications, they land at 1 and 2 with the
        // ids ID_OPEN_WITH_FIRST and the next one.
        CString label;
        label.Format(format, known.GetAt(i).GetName().c_str());
        Insert(menu.source, menu.popup, at + i, label, ID_OPEN_WITH_FIRST + static_cast<UINT>(i),
               known.GetAt(i).GetIcon());
    }
}

void FillRegisteredApps(const OpenWithMenu& menu, ExternalApps& registered)
{
    if (!menu.IsValid() || menu.popup->GetItemCount() == 0)
        return;
    const int last = menu.popup->GetItemCount() - 1;
    FlatPopupMenu* popup = menu.popup->GetSubmenu(last);
    HMENU source = GetSubMenu(menu.source, last);
    if (!popup || !source)
        return;
    popup->SetIconSize(20, 22);
    // Entry 0 is removed until none is left, because the rest move up each time. Emptying first
    // lets the list be filled again.
    while (popup->GetItemCount() > 0)
        popup->RemoveItem(0, TRUE);
    while (GetMenuItemCount(source) > 0)
        DeleteMenu(source, 0, MF_BYPOSITION);
    const int count = std::min(registered.GetCount(), static_cast<int>(ExternalApps::kMaxRegistered));
    for (int i = 0; i < count; ++i)
        Insert(source, popup, i, registered.GetAt(i).GetName().c_str(), ID_REGISTERED_APP_FIRST + static_cast<UINT>(i),
               registered.GetAt(i).GetIcon());
    // An empty submenu would not open at all: it says that there is none,
    // greyed, with no command.
    if (count == 0) {
        CString none;
        none.LoadString(IDS_NO_REGISTERED_APPS);
        InsertMenu(source, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, 0, none);
        popup->InsertItem(0, FlatPopupMenu::kDisabled, none, 0, 0);
    }
}
