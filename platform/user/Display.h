// Private to the platform layer: the display of top-level windows on Qt.
//
// Qt's GUI thread (the main thread, which made the QGuiApplication) owns one
// Qt window per visible top-level window of ours and shows its backing image.
// Every other thread only tells the display what changed (the calls below
// queue the work for the GUI thread and return at once), so a worker's window
// never waits for the GUI thread. Qt's input enters through the Inject
// functions of Harness.h, as tests' input does.
#pragma once

#include "kernel_handles.h"
#include "user.h"

#include <QImage>

#include <string>
#include <vector>

class QWindow;

namespace lum::user {

// StartDisplay and StopDisplay are in user_display.h.
bool DisplayRunning();

// Tells the display that a window's position, size, visibility, enabled
// state, z-order, text or pixels changed (no-op when no display runs).
void DisplayWindowChanged(HWND hwnd);

// Fades the window in over `ms` (AnimateWindow's AW_BLEND); no-op without a display.
void DisplayFadeIn(HWND hwnd, DWORD ms);

// Hands a move (edge 0) or resize (a WMSZ_ edge) of a top-level window to the
// window manager, as the user's drag started it. Answers false when the
// window manager cannot (no display, the offscreen platform, not on the GUI
// thread): the caller runs its own loop then.
bool DisplayStartSystemMove(HWND hwnd, int edge);

// Moves the pointer on the screen (SetCursorPos); no-op without a display.
void DisplayMoveCursor(POINT screen);

// The Qt window showing a top-level window (null when it has none, or when
// called off the GUI thread before the display made it). GUI thread only.
QWindow* QtWindowOf(HWND hwnd);
// The top-level window a Qt window shows (null for any other). GUI thread only.
HWND WindowOfQtWindow(const QWindow* window);

// What the Qt window shows now (its last painted frame), for tests. GUI thread only.
QImage DisplayedImage(HWND hwnd);
// How many frames the Qt window of `hwnd` has painted. GUI thread only.
int DisplayedFrames(HWND hwnd);
// Handles what the display has queued (Qt's posted events and ours) until
// nothing is left. GUI thread only.
void ProcessDisplayEvents();

// The screens as monitors: one entry per Qt screen (the primary first), or
// the fixed 1280 x 1024 screen without a display or under the offscreen
// platform. Any thread.
struct ScreenFacts {
    RECT rect {};
    RECT work {};
    std::string name;
};
std::vector<ScreenFacts> DisplayScreens();

} // namespace lum::user
