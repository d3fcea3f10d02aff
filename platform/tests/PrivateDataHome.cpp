// Every test program gets a data folder of its own ($XDG_DATA_HOME, which
// holds the photo library, the files the suite's programs share and the
// trash). The test programs of one run share a test home, and ctest runs
// several of them at once: with one data folder they would share one photo
// library, and a test counting the photos of a date or the keywords of the
// library would count another program's too.
//
// Only the shared folder of the test home is replaced: a process started by a
// test (a second program, a child of the test's own executable) inherits the
// folder of the test that started it, as a second program of the suite shares
// the user's, and a test that chose a folder of its own keeps it.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

pid_t g_maker = 0;
std::string g_folder;

void RemoveFolder()
{
    if (getpid() != g_maker)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

// Before main, while the process has one thread: every later reader (the
// environment object, the window system) sees the folder.
struct PrivateDataHome {
    PrivateDataHome()
    {
        const char* home = std::getenv("HOME");
        const char* data = std::getenv("XDG_DATA_HOME");
        if (data && *data && !(home && std::string(data) == std::string(home) + "/.local/share"))
            return;
        const char* temp = std::getenv("TMPDIR");
        std::string pattern = std::string(temp && *temp == '/' ? temp : "/tmp") + "/data-home.XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        g_folder = pattern;
        g_maker = getpid();
        setenv("XDG_DATA_HOME", g_folder.c_str(), 1);
        std::atexit(RemoveFolder);
    }
};

const PrivateDataHome g_home;

} // namespace
