// A media-server cache folder ("VLQVCache/%05d" in the temporary folder) of
// one test's own. Tests running side by side share the temporary folder,
// and a media node takes the first number nobody has made yet and deletes
// its folder, files and all, when it goes: a test that wrote into a number
// fixed in advance could lose its files to a node of another test, or hand
// them to it. The number is claimed the way the nodes claim theirs, by
// making the folder; it is removed with everything in it.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

class MediaCacheFolder {
public:
    // `temp`: the program's temporary folder.
    explicit MediaCacheFolder(const std::filesystem::path& temp)
    {
        const std::string root = (temp / "VLQVCache").string();
        std::error_code ec;
        std::filesystem::create_directories(root, ec);
        for (int n = 0; n < 100000 && m_path.empty(); ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "/%05d", n);
            if (::mkdir((root + name).c_str(), 0700) == 0)
                m_path = root + name;
            else if (errno != EEXIST)
                break;
        }
    }
    MediaCacheFolder(const MediaCacheFolder&) = delete;
    MediaCacheFolder& operator=(const MediaCacheFolder&) = delete;
    ~MediaCacheFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    // Empty when no folder could be made.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
