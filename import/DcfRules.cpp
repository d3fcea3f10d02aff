#include "import/DcfRules.h"

#include "kernel_files.h"

#include <cstring>
#include <functional>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsLetterOrDigit(char c) { return IsDigit(c) || IsAsciiLetter(c); }
bool IsDcfChar(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || c == '_'; }

// Calls `visit` with each entry name of the pattern's listing (dots left
// out) until it answers false.
void ForEachEntry(const std::string& pattern, const std::function<bool(const char*)>& visit)
{
    WIN32_FIND_DATA data {};
    HANDLE find = FindFirstFile(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!std::strcmp(data.cFileName, ".") || !std::strcmp(data.cFileName, ".."))
            continue;
        if (!visit(data.cFileName))
            break;
    } while (FindNextFile(find, &data));
    FindClose(find);
}

std::string WithSlash(const char* root)
{
    std::string text = root;
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

bool FolderHasDcfFile(const std::string& folder)
{
    bool found = false;
    ForEachEntry(folder + "/*.*", [&](const char* name) {
        found = IsDcfFileName(name);
        return !found;
    });
    return found;
}

// Visits "<root>/DCIM/<name>" of every strict camera folder with a strict
// camera file until `visit` answers false.
void ForEachDcfFolder(const char* root, const std::function<bool(const std::string&)>& visit)
{
    if (!root)
        return;
    std::string dcim = WithSlash(root) + "DCIM";
    ForEachEntry(dcim + "/*.*", [&](const char* name) {
        if (!IsDcfFolderName(name))
            return true;
        std::string folder = dcim + "/" + name;
        return FolderHasDcfFile(folder) ? visit(folder) : true;
    });
}

} // namespace

bool IsCameraFolderName(const char* name)
{
    if (!name || std::strlen(name) != 8)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!IsDigit(name[i]))
            return false;
    for (int i = 3; i < 8; ++i)
        if (!IsLetterOrDigit(name[i]))
            return false;
    return true;
}

bool IsCameraFileName(const char* name)
{
    if (!name || std::strlen(name) < 9)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!IsLetterOrDigit(name[i]))
            return false;
    for (int i = 4; i < 8; ++i)
        if (!IsDigit(name[i]))
            return false;
    return name[8] == '.';
}

bool IsDcfFolderName(const char* name)
{
    if (!name || std::strlen(name) != 8)
        return false;
    if (name[0] < '1' || name[0] > '9' || !IsDigit(name[1]) || !IsDigit(name[2]))
        return false;
    for (int i = 3; i < 8; ++i)
        if (!IsDcfChar(name[i]))
            return false;
    return true;
}

bool IsDcfFileName(const char* name)
{
    if (!name || std::strlen(name) != 12)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!IsDcfChar(name[i]))
            return false;
    for (int i = 4; i < 8; ++i)
        if (!IsDigit(name[i]))
            return false;
    return std::strncmp(name + 4, "0000", 4) != 0;
}

bool IsVolumeMounted(const char* path)
{
    if (!path || !*path || GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        return false;
    char volume[MAX_PATH] = {};
    if (!GetVolumePathName(path, volume, sizeof volume))
        return false;
    return GetVolumeInformation(volume, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0) != FALSE;
}

bool HasDcfImages(const char* root)
{
    bool found = false;
    ForEachDcfFolder(root, [&](const std::string&) {
        found = true;
        return false;
    });
    return found;
}

void CollectDcfFolders(const char* root, std::vector<std::string>& folders)
{
    ForEachDcfFolder(root, [&](const std::string& folder) {
        folders.push_back(folder);
        return true;
    });
}

int GetMediaClass(const char* root)
{
    if (!root)
        return kMediaUnknown;
    switch (GetDriveType(root)) {
    case DRIVE_REMOVABLE:
    case DRIVE_REMOTE:
    case DRIVE_CDROM:
    case DRIVE_RAMDISK:
        return kMediaRemovable;
    case DRIVE_FIXED:
        return kMediaFixed;
    default:
        return kMediaUnknown;
    }
}

bool IsRemovableCameraDrive(const char* root, UINT driveType)
{
    if (!root || !*root)
        return false;
    if (driveType != DRIVE_UNKNOWN && driveType != DRIVE_REMOVABLE)
        return false;
    int media = GetMediaClass(root);
    return media == kMediaUnknown || media == kMediaFixed || media == kMediaRemovable;
}

bool IsCameraDrive(const char* root, UINT driveType)
{
    return IsRemovableCameraDrive(root, driveType) && GetFileAttributes((WithSlash(root) + "DCIM").c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsImportMedium(const char* root)
{
    if (!root || !*root)
        return false;
    UINT type = GetDriveType(root);
    if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR)
        return false;
    return IsVolumeMounted(root) && HasDcfImages(root);
}

DcfFileList ListCameraFiles(const char* root)
{
    DcfFileList files(root ? root : "");
    if (!root)
        return files;
    std::string dcim = WithSlash(root) + "DCIM";
    if (GetFileAttributes(dcim.c_str()) == INVALID_FILE_ATTRIBUTES)
        return files;
    // No attribute test: a file with a folder's name yields an empty listing.
    ForEachEntry(dcim + "/*", [&](const char* folder) {
        if (IsCameraFolderName(folder)) {
            std::string base = dcim + "/" + folder;
            ForEachEntry(base + "/*.*", [&](const char* file) {
                if (IsCameraFileName(file))
                    files.Add(base + "/" + file);
                return true;
            });
        }
        return true;
    });
    return files;
}
