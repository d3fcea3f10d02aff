// Special folders on the desktop's (XDG) folders. Every one can be moved with
// the XDG variables, so tests run in a home of their own.
#include "shell.h"
#include "kernel.h"

#include "shell/FolderLocations.h"
#include "shell/UserFolders.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace lum::shell {

std::string SpecialFolderPath(int folder)
{
    using namespace UserFolders;
    switch (folder & ~CSIDL_FLAG_MASK) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        return UserDir("DESKTOP", "Desktop");
    case CSIDL_PERSONAL:
        return UserDir("DOCUMENTS", "Documents");
    case CSIDL_MYPICTURES:
        return UserDir("PICTURES", "Pictures");
    case CSIDL_MYMUSIC:
        return UserDir("MUSIC", "Music");
    case CSIDL_MYVIDEO:
        return UserDir("VIDEOS", "Videos");
    case CSIDL_TEMPLATES:
        return UserDir("TEMPLATES", "Templates");
    case CSIDL_PROFILE:
        return Home();
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
        return DataHome();
    case CSIDL_COMMON_APPDATA: {
        // The first system data folder the desktop names.
        const char* dirs = std::getenv("XDG_DATA_DIRS");
        std::string first = dirs && *dirs == '/' ? std::string(dirs).substr(0, std::string(dirs).find(':')) : "/usr/local/share";
        return first;
    }
    case CSIDL_PROGRAM_FILES: {
        // Programs of the suite are installed side by side: the folder above
        // the one holding this program.
        if (const char* override = std::getenv("LUM_PROGRAM_FILES_DIR"); override && *override == '/')
            return override;
        char exe[MAX_PATH];
        const DWORD length = GetModuleFileName(nullptr, exe, MAX_PATH);
        if (!length || length >= MAX_PATH)
            return {};
        return std::filesystem::path(exe).parent_path().parent_path().string();
    }
    default:
        return {}; // CSIDL_DRIVES and CSIDL_NETWORK are not paths; no common pictures or documents
    }
}

} // namespace lum::shell

HRESULT SHGetFolderPath(HWND, int folder, HANDLE, DWORD, LPSTR path)
{
    if (!path)
        return E_INVALIDARG;
    path[0] = '\0';
    const std::string found = lum::shell::SpecialFolderPath(folder);
    if (found.empty() || found.size() >= MAX_PATH)
        return E_FAIL;
    struct stat st {};
    if (::stat(found.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (!(folder & CSIDL_FLAG_CREATE)) {
            memcpy(path, found.c_str(), found.size() + 1);
            return S_FALSE;
        }
        std::error_code ec;
        std::filesystem::create_directories(found, ec);
        if (ec)
            return E_FAIL;
    }
    memcpy(path, found.c_str(), found.size() + 1);
    return S_OK;
}

BOOL SHGetSpecialFolderPath(HWND owner, LPSTR path, int folder, BOOL create)
{
    return SHGetFolderPath(owner, folder | (create ? CSIDL_FLAG_CREATE : 0), nullptr, 0, path) == S_OK;
}
