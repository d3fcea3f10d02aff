// Shared pieces of the program's tests: each test process gets data,
// pictures and runtime folders of its own (set before anything reads them),
// the real executable can be run on a private X server, and what it shows is
// kept as a screenshot in the tests' output folder.
#pragma once

#include "test_wait.h"
#include "test_xserver.h"
#include "wintypes.h"

#include <string>
#include <vector>

#include <sys/types.h>

namespace apptest {

// The process's private folders (made before main); a process started with
// kSharedAreaVariable naming another's area root works in that area.
inline constexpr const char* kSharedAreaVariable = "LUM_APP_TESTS_AREA";
const std::string& AreaRoot();
const std::string& DataHome();
const std::string& RuntimeFolder();
// A new empty folder inside the process's private area.
std::string NewFolder(const std::string& name);

// The private X server the program's tests run it on.
using XServer = lum::test::XvfbServer;

// The program built with the tests, started on `display` with a home of its
// own under `home` (settings, data, pictures, temporary files) and the test
// process's runtime folder and window desktop, so that the test sees its
// windows. `arguments` follow the program's name; `environment` ("NAME=value")
// replaces or adds variables last (another runtime folder: another login).
class Program {
public:
    Program(const std::string& display, const std::string& home, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment = {});
    ~Program(); // a program still running is killed
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    bool Started() const { return m_pid > 0; }
    // Waits for the program to end; its exit code, or -1 after the time-out
    // (the program is then killed) or when it did not exit normally.
    int Wait(int timeoutMs);
    bool Running();
    // Ends the program at once (SIGKILL), as a crash or a power cut would.
    void Kill();

private:
    pid_t m_pid { -1 };
};

// The program's visible main window on the test's desktop (it carries the
// property named after the executable), or null.
HWND FindMainWindow();

// The tests' one bounded wait (test_wait.h).
using lum::test::WaitFor;

// Clicks the middle of the dialog's control `id` as a person would, through
// the input harness (queued for whichever loop runs: a modal dialog's own).
void ClickDialogItem(HWND dialog, int id);

// The folder where the tests leave their screenshots.
std::string OutputFolder();
// The names in a folder, recursively, relative to it.
std::vector<std::string> ListFolder(const std::string& folder);

} // namespace apptest
