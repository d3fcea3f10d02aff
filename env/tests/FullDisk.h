// A small disk of the test's own: a tmpfs mounted over a folder in a mount
// namespace of the calling thread (and of the threads it starts afterwards),
// unmounted with the object. Fill() leaves no room on it; a size limit makes
// the first large file fill it. Why() is empty when it was made, else why not
// (no mount namespace or tmpfs for this user): the test says so and skips.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace lum::test {

class FullDisk {
public:
    explicit FullDisk(const std::string& folder, size_t bytes = 524288) : m_folder(folder)
    {
        std::filesystem::create_directories(folder);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            m_why = std::strerror(errno);
    }
    ~FullDisk()
    {
        if (m_why.empty())
            umount2(m_folder.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    const std::string& Why() const { return m_why; }
    void Fill() const
    {
        const int fd = ::open((m_folder + "/.filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        std::vector<char> block(4096, 'f');
        for (size_t size = block.size(); fd >= 0 && size > 0; size /= 2)
            while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) { }
        if (fd >= 0)
            ::close(fd);
    }

private:
    std::string m_folder;
    std::string m_why;
};

} // namespace lum::test
