// Running the adjustment dialogs without a person: a dialog runs modally and
// the test acts inside its loop, through input or the controls' notifications.
#pragma once

#include "afxdlg.h"
#include "user.h"
#include "user_harness.h"

#include <functional>
#include <string>

namespace lum::adjust::test {

// Runs `dialog` modally; `act` runs once inside its loop as soon as the dialog
// shows, and should end it (input it injects is handled by that loop). A
// dialog still open after ten seconds ends with -2.
INT_PTR RunModal(CDialog& dialog, std::function<void()> act);

// A click on a window's client point, handled by the loop that runs next.
void QueueClick(HWND window, int x = 5, int y = 5);
// Types text into the dialog's control `id` over its whole text, as keys.
void TypeInto(CDialog& dialog, UINT id, const std::string& text);
// Moves the dialog's track bar `id` to a position as a drag would report it.
void MoveSlider(CDialog& dialog, UINT id, int position);
std::string TextOf(HWND window);

} // namespace lum::adjust::test
