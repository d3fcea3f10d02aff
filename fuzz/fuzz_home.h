// A private home for fuzz targets that reach the settings or write files: made
// once under TMPDIR and named by the XDG variables before anything reads them,
// so that a run never touches the user's own settings, pictures or caches.
// A shell that sourced scripts/test-env already has one, which is kept.
#pragma once

#include <cstdlib>
#include <string>
#include <sys/stat.h>

inline const std::string& FuzzHome()
{
    static const std::string home = [] {
        if (const char* given = std::getenv("LUM_TEST_HOME"))
            return std::string(given);
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumarchive-fuzz.XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        const std::string root = pattern;
        const std::string user = root + "/home";
        for (const char* sub : { "/home", "/home/.config", "/home/.local", "/home/.local/share", "/home/.cache",
                                 "/run", "/tmp", "/machine" })
            ::mkdir((root + sub).c_str(), 0700);
        setenv("LUM_TEST_HOME", root.c_str(), 1);
        setenv("HOME", user.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (user + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (user + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (user + "/.cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        setenv("LUM_MACHINE_REGISTRY", (root + "/machine/registry.json").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return root;
    }();
    return home;
}

// A folder of the private home for the target's own files.
inline std::string FuzzFolder(const char* name)
{
    const std::string folder = FuzzHome() + "/" + name;
    ::mkdir(folder.c_str(), 0700);
    return folder;
}
