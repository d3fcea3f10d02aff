// Small stand-ins for the standard controls, answering WM_GETDLGCODE and the
// button messages as the real ones do, so that the dialog manager can be tested
// on its own. Each records the order in which controls got the focus.
#pragma once

#include "user.h"

#include <string>
#include <vector>

namespace dialogtest {

inline constexpr UINT BM_GETCHECK_ = 0x00F0;
inline constexpr UINT BM_SETCHECK_ = 0x00F1;
inline constexpr UINT BM_SETSTYLE_ = 0x00F4;
inline constexpr UINT BM_CLICK_ = 0x00F5;
inline constexpr UINT EM_SETSEL_ = 0x00B1;
inline constexpr DWORD BS_DEFPUSHBUTTON_ = 0x1;
inline constexpr DWORD BS_AUTOCHECKBOX_ = 0x3;
inline constexpr DWORD BS_AUTORADIOBUTTON_ = 0x9;

// "TestButton" (push, default push, auto check box, auto radio by the style's
// low nibble), "TestEdit" (wants characters and arrows, selects all on
// EM_SETSEL), "TestStatic" (a label).
void RegisterTestControls();

std::vector<int>& FocusOrder();  // control ids in the order they got the focus
std::vector<int>& EditSelects(); // ids of edits that got EM_SETSEL 0, -1

// Handles what the queue holds, offering each message to the dialog first.
void PumpDialog(HWND dialog);
// Presses and releases a key (with the text it types) and handles it.
void PressKey(HWND dialog, UINT vk, const std::u32string& text = {});
void PressWithModifier(HWND dialog, UINT modifier, UINT vk, const std::u32string& text = {});

} // namespace dialogtest
