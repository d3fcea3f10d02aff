// A disk cache whose volumes are folders of the test: each "mount point" has an
// identifier (empty: none), a drive type and a device number of its own (new
// at every mount), so that tests can move a memory card from one mount point
// to another, mount one volume inside another, and count how often volumes
// are asked for their identifiers.
#pragma once

#include "render/DiskCache.h"

#include "env/VolumeId.h"
#include "kernel_files.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

class FakeVolumeCache : public DiskCache {
public:
    struct Volume {
        std::string id;
        UINT type { DRIVE_FIXED };
        unsigned long long device { 0 };
    };

    void Mount(const std::string& root, const std::string& id, UINT type = DRIVE_FIXED)
    {
        m_volumes[root] = { id, type, ++m_lastDevice };
    }
    void Unmount(const std::string& root) { m_volumes.erase(root); }
    int idQueries { 0 };

protected:
    int GetDriveLength(const char* path) override
    {
        const std::string text(path);
        int best = -1;
        for (const auto& [root, volume] : m_volumes) {
            if (text.compare(0, root.size(), root) == 0 && (text.size() == root.size() || text[root.size()] == '/')
                && static_cast<int>(root.size()) > best)
                best = static_cast<int>(root.size());
        }
        return best;
    }
    DWORD QueryVolumeId(const char* path, char* id) override
    {
        ++idQueries;
        const int length = GetDriveLength(path);
        if (length < 0)
            return 0;
        const Volume& volume = m_volumes.at(std::string(path, static_cast<size_t>(length)));
        if (volume.id.empty())
            return 0;
        std::snprintf(id, kVolumeIdSize, "%s", volume.id.c_str());
        return 1;
    }
    UINT QueryDriveType(const char* root) override
    {
        std::string text(root);
        if (!text.empty() && text.back() == '/')
            text.pop_back();
        const auto found = m_volumes.find(text);
        return found == m_volumes.end() ? DRIVE_NO_ROOT_DIR : found->second.type;
    }

    BOOL QueryDevice(const char* path, unsigned long long& device) override
    {
        const int length = GetDriveLength(path);
        std::error_code error;
        if (length < 0 || !std::filesystem::exists(path, error))
            return FALSE;
        device = m_volumes.at(std::string(path, static_cast<size_t>(length))).device;
        return TRUE;
    }

private:
    std::map<std::string, Volume> m_volumes;
    unsigned long long m_lastDevice { 0 };
};
