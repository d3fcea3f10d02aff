#include "env/ReplaceFile.h"

#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace lum {

namespace fs = std::filesystem;

std::string TemporaryBeside(const std::string& target)
{
    const fs::path path(target);
    return (path.parent_path() / (".~" + std::to_string(::getpid()) + "-" + path.filename().string())).string();
}

bool ReplaceWithTemporary(const std::string& temporary, const std::string& target)
{
    std::error_code error;
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    const bool flushed = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (flushed)
        fs::rename(temporary, target, error);
    if (!flushed || error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace lum
