// The display (part of user.h): the program's start-up shows its windows
// through it.
#pragma once

namespace lum::user {

// Starts the display on the calling thread, which becomes the GUI thread
// (the main thread): makes the Qt GUI application when there is none (with
// Qt's xcb platform on a Wayland desktop that offers XWayland), shows every
// visible top-level window, turns Qt's input into messages and lets Qt run
// while this thread waits for messages. Answers false when no display can
// run here. Call once, before the first window shows.
bool StartDisplay(int& argc, char** argv);
// Hides every Qt window and stops the display (at the end of the program).
void StopDisplay();

} // namespace lum::user
