// Small text helpers of the browser's dialogs.
#pragma once

#include "wintypes.h"

#include <string>

class CWnd;

namespace browserdlg {

// A string of the resource library; empty when it has none of that number.
std::string LoadText(UINT id);
// The text of a dialog's control.
std::string ItemText(CWnd* dialog, int id);
// Puts the focus on an edit with all of its text selected and in view.
void FocusAndSelectAll(CWnd* dialog, int id);
// printf-style formatting into a string.
std::string Format(const char* format, ...);

} // namespace browserdlg
