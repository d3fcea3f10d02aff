/*
 * Swaps a dialog's placeholder control for a coloured tree in the same place.
 */
#include "online/ChoiceTree.h"

#include "uikit/UITreeCtrl.h"

#include <memory>

UITreeCtrl* MakeChoiceTree(CWnd* dialog, int placeholderId, UINT treeId, int treeStyle)
{
    // Used only when the dialog has no such placeholder.
    CRect place(10, 30, 300, 250);
    if (CWnd* placeholder = dialog->GetDlgItem(placeholderId)) {
        // Read before the placeholder is destroyed, then converted from screen to client
        // coordinates, which a child window's position needs.
        placeholder->GetWindowRect(&place);
        dialog->ScreenToClient(&place);
        placeholder->DestroyWindow();
    }
    auto tree = std::make_unique<UITreeCtrl>();
    if (!tree->Create(place, dialog, treeId, treeStyle))
        return nullptr;
    tree->SetBkColor(RGB(255, 255, 255));
    tree->SetSelectedBkColor(RGB(185, 184, 255));
    tree->SetHotBkColor(RGB(209, 208, 255));
    tree->SetInsertMarkColor(RGB(0, 0, 255));
    return tree.release();
}
