// Every test program gets a data folder ($XDG_DATA_HOME, which holds the photo
// library, the files the suite's programs share and the trash) and a
// configuration folder ($XDG_CONFIG_HOME, which holds the user's hive of
// settings) of its own. The test programs of one run share a test home, and
// ctest runs several of them at once: with one data folder they would share
// one photo library, and a test counting the photos of a date or the keywords
// of the library would count another program's too; with one configuration
// folder a setting one test writes (the library's first-run flag, the name of
// the latest library copy) would change what the test beside it reads.
//
// Only the shared folders of the test home are replaced: a process started by
// a test (a second program, a child of the test's own executable) inherits the
// folders of the test that started it, as a second program of the suite shares
// the user's, and a test that chose a folder of its own keeps it.
//
// The folders stay when the program ends, and go with the test home: the
// suite's shared objects (the window registry's table) are made by whichever
// program comes first and name a file in its data folder, which the programs
// after it go on opening.
#include <cstdlib>
#include <string>

namespace {

// Before main, while the process has one thread: every later reader (the
// environment object, the registry, the window system) sees the folders.
struct PrivateHomes {
    PrivateHomes()
    {
        // Outside a test home there is no one to remove the folders.
        const char* temp = std::getenv("TMPDIR");
        if (!temp || *temp != '/')
            return;
        const char* home = std::getenv("HOME");
        Replace("XDG_DATA_HOME", home, "/.local/share", temp, "/data-home.XXXXXX");
        Replace("XDG_CONFIG_HOME", home, "/.config", temp, "/config-home.XXXXXX");
    }

    // Gives `variable` a new folder under temp when it names the test home's
    // shared one (home + shared) or nothing.
    static void Replace(const char* variable, const char* home, const char* shared, const char* temp,
                        const char* pattern)
    {
        const char* value = std::getenv(variable);
        if (value && *value && !(home && std::string(value) == std::string(home) + shared))
            return;
        std::string folder = std::string(temp) + pattern;
        if (mkdtemp(folder.data()))
            setenv(variable, folder.c_str(), 1);
    }
};

const PrivateHomes g_homes;

} // namespace
