// Private to the platform layer: the dialog manager's state per dialog window
// and the helpers that the keyboard handling shares with creation.
#pragma once

#include "user.h"
#include "user_dialog.h"
#include "user_modal.h"

#include <memory>

namespace lum::dialog {

// Button and edit messages the dialog manager sends to its controls.
inline constexpr UINT kBmGetCheck = 0x00F0;
inline constexpr UINT kBmSetCheck = 0x00F1;
inline constexpr UINT kBmSetStyle = 0x00F4;
inline constexpr UINT kBmClick = 0x00F5;
inline constexpr UINT kEmSetSel = 0x00B1;
inline constexpr DWORD kBsPushButton = 0x0;
inline constexpr DWORD kBsDefPushButton = 0x1;
inline constexpr DWORD kSsNoPrefix = 0x80;
inline constexpr WORD kBnClicked = 0;

struct DialogInfo {
    HFONT font { nullptr };
    bool ownsFont { false };
    int baseX { 0 }; // dialog base units: average character width
    int baseY { 0 }; //                     and character height
    WORD defId { 0 };
    HWND savedFocus { nullptr };
    // The owner a modal loop disabled for the dialog, released by EndDialog.
    lum::ModalOwner* modalOwner { nullptr };
    bool ended { false };
    INT_PTR result { 0 };
};

// The state of a dialog window, made on first use; null for a window that is gone.
std::shared_ptr<DialogInfo> Info(HWND dialog);
bool IsDialog(HWND hwnd);

UINT DlgCode(HWND control, const MSG* msg = nullptr);
// Moves the focus to a control as the dialog keys do: selects an edit's text and
// lets the default push button follow the focus.
void DlgSetFocus(HWND dialog, HWND control);
// Registers "#32770" once.
void EnsureDialogClass();
// Base units (average width, height) of a font; the system font's for null.
SIZE FontBaseUnits(HFONT font);

} // namespace lum::dialog
