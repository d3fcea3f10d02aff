/*
 * Finds the user's folders by trying sources in order: an environment variable, then for user
 * directories the user-dirs.dirs file, then a default below the home folder. A variable that is
 * not an absolute path counts as unset. Nothing is cached or created, so each call sees the
 * current environment and file, and an empty string means no folder was found.
 */
#include "shell/UserFolders.h"

#include <cstdlib>
#include <fstream>

namespace lum::shell::UserFolders {
namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string ConfigHome()
{
    const std::string config = Env("XDG_CONFIG_HOME");
    if (!config.empty() && config[0] == '/')
        return config;
    return Home().empty() ? std::string() : Home() + "/.config";
}

// A user-dirs.dirs line: XDG_PICTURES_DIR="$HOME/Pictures" (only "$HOME/..." or
// absolute paths are valid there).
std::string FromUserDirsFile(const std::string& variable)
{
    const std::string config = ConfigHome();
    if (config.empty())
        return {};
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        // The '=' is part of the comparison, so a longer variable name with the same beginning
        // does not match.
        if (line.compare(0, variable.size() + 1, variable + "=") != 0)
            continue;
        std::string value = line.substr(variable.size() + 1);
        // The first matching line decides: if it is malformed, the search ends and UserDir falls
        // back to its default.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            return {};
        value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0)
            value = Home() + value.substr(5);
        if (value.empty() || value[0] != '/')
            return {};
        return value;
    }
    return {};
}

}


std::string Home() { return Env("HOME"); }

std::string DataHome()
{
    const std::string data = Env("XDG_DATA_HOME");
    if (!data.empty() && data[0] == '/')
        return data;
    return Home().empty() ? std::string() : Home() + "/.local/share";
}

std::string UserDir(const char* kind, const char* defaultName)
{
    const std::string variable = std::string("XDG_") + kind + "_DIR";
    std::string dir = Env(variable.c_str());
    if (dir.empty() || dir[0] != '/')
        dir = FromUserDirsFile(variable);
    if (dir.empty() && !Home().empty())
        dir = Home() + "/" + defaultName;
    // A file value of "$HOME/" thus comes out as the home folder without its slash; "/" itself is
    // kept.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

} // namespace lum::shell::UserFolders
