// The windows to which the main window offers every WM_COMMAND before its own
// command handling: scene windows while they exist and the toolkit's edit
// controls while they have the focus, so that menu and accelerator commands
// reach the window the user works in although the class library's command
// routing does not know it. User-interface thread only.
#pragma once

#include "user.h"

#include <vector>

class CommandWindowList {
public:
    // The list, made on first use.
    static CommandWindowList* Instance();
    // Deletes the list (the main frame at its destruction); a later Instance
    // makes a new empty one.
    static void DestroyInstance();

    // Puts the window at the front unless it is listed already (then its place is kept).
    void Add(HWND hwnd);
    void Remove(HWND hwnd);
    // Sends WM_COMMAND to the listed windows, newest first, skipping destroyed
    // and hidden ones; 1 as soon as one answers nonzero, else 0.
    int RouteCommand(WPARAM wParam, LPARAM lParam);

private:
    CommandWindowList() = default;

    std::vector<HWND> m_windows; // newest first
};
