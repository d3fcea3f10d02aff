/*
 * Turns mounted camera cards into a numbered device list and copies pictures off the chosen one.
 * Enumerating fills m_roots, selecting keeps a copy of one root, and acquiring fills m_items from
 * it. Enumerating appends, so ResetDevices goes before a repeat, or the same drives may be listed
 * twice.
 */
#include "import/DriveSource.h"

#include "import/DcfRules.h"

#include "desktop_volumes.h"
#include "kernel_files.h"
#include "winerror.h"

#include <cstring>

int DriveSource::EnumerateDevices()
{
    int found = 0;
    for (const lum::DesktopVolume& volume : lum::ListDesktopVolumes()) {
        if (m_roots.size() >= kMaxDrives)
            break;
        if (IsRemovableCameraDrive(volume.root.c_str(), volume.driveType) && IsCameraDrive(volume.root.c_str(), volume.driveType)) {
            m_roots.push_back(volume.root);
            ++found;
        }
    }
    return found;
}

const char* DriveSource::GetDeviceName(int index)
{
    return index >= 0 && index < GetDeviceCount() ? m_roots[static_cast<size_t>(index)].c_str() : nullptr;
}

// The old items go first, even when the index is bad. GetDeviceName doubles as the range check: an
// index outside the list leaves an empty root, which fails here without asking for a drive type.
int DriveSource::SelectDevice(int index)
{
    m_items.Clear();
    m_selected = DriveDevice { GetDeviceName(index) ? m_roots[static_cast<size_t>(index)] : std::string() };
    return m_selected.root.empty() || GetDriveType(m_selected.root.c_str()) == DRIVE_NO_ROOT_DIR ? E_UNEXPECTED : 0;
}

int DriveSource::Acquire(HWND)
{
    const DcfFileList files = ListCameraFiles(m_selected.root.c_str());
    size_t position = 0;
    INT_PTR index = 0;
    while (const char* path = files.Read(position)) {
        const char* slash = std::strrchr(path, '/');
        SourceItem* item = m_items.Add(slash ? slash + 1 : path, index++);
        item->SetPath(path);
    }
    return static_cast<int>(m_items.GetCount());
}

bool DriveSource::CopyItem(SourceItem* item, const char* folder)
{
    if (!item || !folder || GetFileAttributes(item->GetPath().c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    // The separator is added only where it is missing: "/a" and "/a/" both give "/a/X.JPG".
    std::string target = folder;
    if (target.empty() || target.back() != '/')
        target += '/';
    return CopyFile(item->GetPath().c_str(), (target + item->GetName()).c_str(), FALSE) != FALSE;
}

bool DriveSource::ResetDevices()
{
    m_roots.clear();
    return true;
}
