// The edit's context menu: a popup tracked in its own loop, answering the
// chosen item, which is then sent to the edit as a message of its own.
#include "controls/EditMenu.h"

namespace lum::controls {

void RunEditMenu(HWND edit, POINT screen, const EditMenuState& state)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    // The item ids are the messages they send.
    auto add = [&](UINT id, const char* text, bool enabled) {
        AppendMenu(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id, text);
    };
    bool canChange = !state.readOnly;
    add(WM_UNDO, "&Undo", canChange && state.canUndo);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    add(WM_CUT, "Cu&t", canChange && state.hasSelection && !state.password);
    add(WM_COPY, "&Copy", state.hasSelection && !state.password);
    add(WM_PASTE, "&Paste", canChange && IsClipboardFormatAvailable(CF_TEXT));
    add(WM_CLEAR, "&Delete", canChange && state.hasSelection);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    add(EM_SETSEL, "Select &All", !state.empty && !state.allSelected);
    UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0, edit, nullptr));
    DestroyMenu(menu);
    if (!chosen || !IsWindow(edit))
        return;
    if (chosen == EM_SETSEL)
        SendMessage(edit, EM_SETSEL, 0, -1);
    else
        SendMessage(edit, chosen, 0, 0);
}

} // namespace lum::controls
