// A private X server (Xvfb) for tests that need two processes to share the
// desktop's clipboard or drag and drop, and children of this test executable
// that run one named test on it.
#pragma once

#include "test_xserver.h"

#include <string>
#include <vector>

#include <sys/types.h>

namespace oletest {

// The private X server the tests share with the program's tests.
using XServer = lum::test::XvfbServer;

// Starts this test executable running only `test` on the display, with the
// environment variables given ("NAME=value") added. Answers the child's pid.
pid_t StartChildTest(const std::string& display, const std::string& test, const std::vector<std::string>& environment);
// Waits for the child; true when it exited with status 0 within the time.
bool WaitChild(pid_t pid, int timeoutMs);
// Waits until a file exists (a child's signal); false on time-out.
bool WaitForFile(const std::string& path, int timeoutMs);
// Pumps Qt's events until the file exists or the time is up.
bool PumpUntilFile(const std::string& path, int timeoutMs);

// The pointer of the X server moved and pressed through its test extension,
// loaded at run time (no development headers needed), as a person would.
class FakePointer {
public:
    FakePointer();
    bool Usable() const { return m_display != nullptr; }
    void Move(int x, int y);
    void Button(bool down);

private:
    void* m_display { nullptr };
    int (*m_flush)(void*) { nullptr };
    int (*m_motion)(void*, int, int, int, unsigned long) { nullptr };
    int (*m_button)(void*, unsigned, int, unsigned long) { nullptr };
};

} // namespace oletest
