// What tells a camera's pictures on a medium: the folder and file names of
// the camera file system (a DCIM folder holding numbered camera folders), in
// two sets. The lenient set lists a chosen drive's pictures; the strict set
// decides whether a medium holds camera pictures at all (automatic import,
// the device chooser's scan). The two differ on purpose; each user keeps its own.
//
// A "drive" is a mounted volume's root (its mount point); its pictures lie
// below "<root>/DCIM". Only the medium's own entries are listed: real folders
// and regular files of the root's file system, never a link (a medium made
// elsewhere may carry links to anywhere, the user's own files among them), a
// mount of another file system, a FIFO or a device. No state: any thread may
// call these.
#pragma once

#include "wintypes.h"

#include <functional>
#include <string>
#include <vector>

struct WIN32_FIND_DATA;

// Lenient: 8 characters, three digits then five letters or digits.
bool IsCameraFolderName(const char* name);
// Lenient: four letters or digits, four digits, a dot; the rest is not tested.
bool IsCameraFileName(const char* name);
// Strict: 8 characters, a digit 1-9, two digits, then five of 0-9, A-Z or '_'.
bool IsDcfFolderName(const char* name);
// Strict: 12 characters, four of 0-9, A-Z or '_', four digits not all zero;
// the last four (the extension with its dot) are not tested.
bool IsDcfFileName(const char* name);

// The volume holding the path answers (a medium is in it).
bool IsVolumeMounted(const char* path);
// Some strict camera folder of the root's DCIM folder holds a strict camera file.
bool HasDcfImages(const char* root);
// Appends "<root>/DCIM/<folder>" for every strict camera folder holding a
// strict camera file, in listing order.
void CollectDcfFolders(const char* root, std::vector<std::string>& folders);

// Media classes of a volume.
enum MediaClass {
    kMediaUnknown = 0,
    kMediaFixed = 1,
    kMediaRemovable = 2, // also optical, network and RAM volumes
    kMediaFloppy525 = 525,
    kMediaFloppy350 = 350,
    kMediaFloppy800 = 800,
};
int GetMediaClass(const char* root);
// A removable volume, or one of a kind not known, that is not a floppy. The
// drive type is the desktop's word for the volume (DRIVE_UNKNOWN when it
// knows no drive behind it).
bool IsRemovableCameraDrive(const char* root, UINT driveType);
// A removable camera drive with a DCIM entry in its root.
bool IsCameraDrive(const char* root, UINT driveType);
// A mounted volume whose root has strict camera pictures.
bool IsImportMedium(const char* root);
// The camera files of one drive: its root and the full paths of its files in
// listing order.
class DcfFileList {
public:
    explicit DcfFileList(std::string root) : m_root(std::move(root)) { }
    const std::string& GetRoot() const { return m_root; }
    void Add(std::string path) { m_paths.push_back(std::move(path)); }
    // The path at the position (from 0), advancing the position; null at the end.
    const char* Read(size_t& position) const
    {
        return position < m_paths.size() ? m_paths[position++].c_str() : nullptr;
    }
    const std::vector<std::string>& GetPaths() const { return m_paths; }

private:
    std::string m_root;
    std::vector<std::string> m_paths;
};

// The lenient camera files below "<root>/DCIM", folder by folder in listing order.
DcfFileList ListCameraFiles(const char* root);

// The regular files of a folder on a medium (a camera folder that the
// listings above gave), in listing order, each with its find data: only the
// folder's own files, never through a link nor on another file system.
void ForEachMediumFile(const std::string& folder,
                       const std::function<void(const std::string& path, const WIN32_FIND_DATA& data)>& visit);

// Deletes a file that a listing above gave, folder by folder from its
// medium's root (the mount point holding it), never through a link nor onto
// another file system, and only a regular file: a card made elsewhere never
// makes the deletion of its originals delete a file of the user's. FALSE with
// the last error set otherwise (ERROR_ACCESS_DENIED for a link, another file
// system or what is no file; ERROR_FILE_NOT_FOUND when it is gone;
// ERROR_WRITE_PROTECT on a medium mounted read-only, a card with its lock
// switch set).
BOOL DeleteMediumFile(const char* path);

// The path is on a file system mounted read-only (a card with its lock
// switch set): nothing on it can be deleted or written.
bool IsOnReadOnlyMedium(const char* path);
