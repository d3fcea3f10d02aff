#include "import/DcfRules.h"

#include "kernel_files.h"
#include "kernel_handles.h"
#include "winerror.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsLetterOrDigit(char c) { return IsDigit(c) || IsAsciiLetter(c); }
bool IsDcfChar(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || c == '_'; }

// What a medium's entry is, looked at without following a link. Only the
// medium's own real folders and regular files count: a link (a card made
// elsewhere may point one at the user's own files), a mount of another file
// system, a FIFO or a device is none of them.
enum class MediumEntry { Other, Folder, File };

MediumEntry MediumEntryOf(const std::string& path, dev_t device)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || st.st_dev != device)
        return MediumEntry::Other;
    return S_ISDIR(st.st_mode) ? MediumEntry::Folder : S_ISREG(st.st_mode) ? MediumEntry::File : MediumEntry::Other;
}

// The file system a medium's root (or a folder on it) is on; false when it is gone.
bool MediumDeviceOf(const std::string& path, dev_t& device)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    device = st.st_dev;
    return true;
}

// Calls `visit` with the name and find data of each entry of `folder` that
// matches the pattern and is of the kind, on the file system `device`, until
// it answers false.
void ForEachMediumEntry(const std::string& folder, const char* pattern, dev_t device, MediumEntry kind,
                  const std::function<bool(const char*, const WIN32_FIND_DATA&)>& visit)
{
    WIN32_FIND_DATA data {};
    HANDLE find = FindFirstFile((folder + "/" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!std::strcmp(data.cFileName, ".") || !std::strcmp(data.cFileName, ".."))
            continue;
        if (MediumEntryOf(folder + "/" + data.cFileName, device) != kind)
            continue;
        if (!visit(data.cFileName, data))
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

bool FolderHasDcfFile(const std::string& folder, dev_t device)
{
    bool found = false;
    ForEachMediumEntry(folder, "*.*", device, MediumEntry::File, [&](const char* name, const WIN32_FIND_DATA&) {
        found = IsDcfFileName(name);
        return !found;
    });
    return found;
}

// "<root>/DCIM" when it is a real folder of the root's file system, with that
// file system; false otherwise.
bool FindDcim(const char* root, std::string& dcim, dev_t& device)
{
    if (!root || !*root || !MediumDeviceOf(root, device))
        return false;
    dcim = WithSlash(root) + "DCIM";
    return MediumEntryOf(dcim, device) == MediumEntry::Folder;
}

// Visits "<root>/DCIM/<name>" of every strict camera folder with a strict
// camera file until `visit` answers false.
void ForEachDcfFolder(const char* root, const std::function<bool(const std::string&)>& visit)
{
    std::string dcim;
    dev_t device {};
    if (!FindDcim(root, dcim, device))
        return;
    ForEachMediumEntry(dcim, "*.*", device, MediumEntry::Folder, [&](const char* name, const WIN32_FIND_DATA&) {
        if (!IsDcfFolderName(name))
            return true;
        std::string folder = dcim + "/" + name;
        return FolderHasDcfFile(folder, device) ? visit(folder) : true;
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
    std::string dcim;
    dev_t device {};
    if (!FindDcim(root, dcim, device))
        return files;
    // The lenient names: a folder named like a file, or a file like a folder,
    // is passed over by its kind.
    ForEachMediumEntry(dcim, "*", device, MediumEntry::Folder, [&](const char* folder, const WIN32_FIND_DATA&) {
        if (IsCameraFolderName(folder)) {
            std::string base = dcim + "/" + folder;
            ForEachMediumEntry(base, "*.*", device, MediumEntry::File, [&](const char* file, const WIN32_FIND_DATA&) {
                if (IsCameraFileName(file))
                    files.Add(base + "/" + file);
                return true;
            });
        }
        return true;
    });
    return files;
}

void ForEachMediumFile(const std::string& folder, const std::function<void(const std::string&, const WIN32_FIND_DATA&)>& visit)
{
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    ForEachMediumEntry(folder, "*.*", st.st_dev, MediumEntry::File, [&](const char* name, const WIN32_FIND_DATA& data) {
        visit(folder + "/" + name, data);
        return true;
    });
}

BOOL DeleteMediumFile(const char* path)
{
    char volume[MAX_PATH] = {};
    if (!path || *path != '/' || !GetVolumePathName(path, volume, sizeof volume)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string root = volume;
    if (root.size() > 1 && root.back() == '/')
        root.pop_back();
    const std::string whole = path;
    if (whole.compare(0, root.size(), root) != 0 || (root != "/" && whole[root.size()] != '/')) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (folder < 0 || fstat(folder, &st) != 0) {
        if (folder >= 0)
            close(folder);
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const dev_t device = st.st_dev;
    // Folder by folder from the root, never through a link nor onto another
    // file system: what is deleted is the medium's own file.
    size_t at = root == "/" ? 1 : root.size() + 1;
    DWORD error = ERROR_SUCCESS;
    for (;;) {
        const size_t slash = whole.find('/', at);
        const std::string name = whole.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (name.empty() || name == "." || name == "..") {
            error = ERROR_PATH_NOT_FOUND;
            break;
        }
        if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
            break;
        }
        if (st.st_dev != device) {
            error = ERROR_ACCESS_DENIED;
            break;
        }
        if (slash == std::string::npos) {
            if (!S_ISREG(st.st_mode))
                error = ERROR_ACCESS_DENIED;
            else if (unlinkat(folder, name.c_str(), 0) != 0)
                // A card with its lock switch set (a file system mounted
                // read-only) is told as such: the user unlocks it, rather
                // than look for rights on the file.
                error = errno == ENOENT  ? ERROR_FILE_NOT_FOUND
                        : errno == EROFS ? ERROR_WRITE_PROTECT
                                         : ERROR_ACCESS_DENIED;
            break;
        }
        const int next = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            error = errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
            break;
        }
        close(folder);
        folder = next;
        at = slash + 1;
    }
    close(folder);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

bool IsOnReadOnlyMedium(const char* path)
{
    struct statvfs volume {};
    return path && statvfs(path, &volume) == 0 && (volume.f_flag & ST_RDONLY);
}
