// Private to the platform layer: running work on Qt's GUI thread, where Qt's
// clipboard and drag and drop must be used.
#pragma once

#include <functional>

namespace lum::ole {

// True when a Qt GUI application exists.
bool HaveGuiApplication();
// Runs `work` on the GUI thread: at once on it, else queued to its event loop,
// waiting up to `timeoutMs` for it to finish. False (the work may still run
// later, so it must own what it touches) when there is no GUI application or
// the GUI thread did not get to it in time.
bool RunOnGuiThread(std::function<void()> work, int timeoutMs = 3000);
// Runs `work` on the GUI thread without waiting for it (at once when called
// there). False when there is no GUI application.
bool PostToGuiThread(std::function<void()> work);

} // namespace lum::ole
