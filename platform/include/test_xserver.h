// For tests: a private X server (Xvfb) that a test starts for the programs it
// runs, stopped with the object. Without Xvfb, or when it does not come up,
// Running() answers false and the test says so.
#pragma once

#include <string>

#include <sys/types.h>

namespace lum::test {

class XvfbServer {
public:
    // A 1280x1024x24 screen on a free display, listening on no network.
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Running() const { return m_pid > 0 && !m_display.empty(); }
    // ":<number>", for DISPLAY.
    const std::string& Display() const { return m_display; }
    // The whole screen as a PNG at `path` (ImageMagick's import); false when
    // it could not be taken.
    bool Screenshot(const std::string& path) const;

private:
    pid_t m_pid { -1 };
    std::string m_display;
};

// A window manager (openbox) on a display, for tests of how the program's
// windows behave where one places, stacks and moves them; stopped with the
// object. It counts as running once it has announced itself on the display's
// root window. When it cannot start, Running() answers false and Failure()
// says why, for the test to fail with.
class WindowManager {
public:
    explicit WindowManager(const std::string& display);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Running() const { return m_running; }
    const std::string& Failure() const { return m_failure; }

private:
    pid_t m_pid { -1 };
    bool m_running { false };
    std::string m_failure;
};

} // namespace lum::test
