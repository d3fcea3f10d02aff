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
//
// The folder stays when the program ends, and goes with the test home: the
// suite's shared objects (the window registry's table) are made by whichever
// program comes first and name a file in its data folder, which the programs
// after it go on opening.
#include <cstdlib>
#include <string>

namespace {

// Before main, while the process has one thread: every later reader (the
// environment object, the window system) sees the folder.
struct PrivateDataHome {
    PrivateDataHome()
    {
        // Outside a test home there is no one to remove the folder.
        const char* temp = std::getenv("TMPDIR");
        if (!temp || *temp != '/')
            return;
        const char* home = std::getenv("HOME");
        const char* data = std::getenv("XDG_DATA_HOME");
        if (data && *data && !(home && std::string(data) == std::string(home) + "/.local/share"))
            return;
        std::string pattern = std::string(temp) + "/data-home.XXXXXX";
        if (mkdtemp(pattern.data()))
            setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    }
};

const PrivateDataHome g_home;

} // namespace
