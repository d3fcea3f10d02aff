// A media-server cache folder ("VLQVCache/%05d" in the temporary folder) of
// one test's own. Tests running side by side share the temporary folder,
// and a media node takes the first number nobody has made yet and deletes
// its folder, files and all, when it goes: a test that wrote into a number
// fixed in advance could lose its files to a node of another test, or hand
// them to it. The number is claimed the way the nodes claim theirs, by
// making the folder; it is removed with everything in it.
//
// While it exists the folder takes its part in the cache as a running program
// does (a shared lock on "VLQVCache.running"): a program that another test
// starts meanwhile removes the folders of earlier runs when it finds nobody
// holding the cache, and took this one, photo and all, with them.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
        m_mark = ::open((root + ".running").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        while (m_mark >= 0 && ::flock(m_mark, LOCK_SH) != 0 && errno == EINTR) { }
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
        if (m_mark >= 0)
            ::close(m_mark);
    }
    // Empty when no folder could be made.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_mark { -1 };
};
