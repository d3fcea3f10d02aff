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

} // namespace lum::test
