// A fresh folder under $TMPDIR for one test, removed with everything in it,
// and small file helpers for the cache tests.
#pragma once

#include "kernel_files.h"
#include "kernel_handles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

// Each object makes its own folder when built, and the destructor removes the whole tree, so files
// a test leaves inside need no cleanup of their own. The static helpers take full paths, usually
// built with operator/.
class RenderTestDir {
public:
    RenderTestDir()
    {
        const char* base = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkdtemp needs the six X's at the very end
        // and overwrites them in place, hence a writable string.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/rendertest.XXXXXX";
        if (char* made = ::mkdtemp(pattern.data()))
            m_path = made;
    }
    ~RenderTestDir()
    {
        // The error_code overload reports a failure here instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    static void Write(const std::string& file, const std::string& bytes)
    {
        // An ofstream creates no folders, so the missing parents are made first.
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    static long long Size(const std::string& file)
    {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        // A missing file gives -1, which differs from the 0 of an empty one.
        return ec ? -1 : static_cast<long long>(size);
    }

    // Gives the file the creation and last-write times of another, as the
    // thumbnail writer does.
    static bool CopyTimes(const std::string& from, const std::string& to)
    {
        WIN32_FILE_ATTRIBUTE_DATA status;
        if (!GetFileAttributesEx(from.c_str(), GetFileExInfoStandard, &status))
            return false;
        HANDLE file = CreateFile(to.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        // The null in the middle leaves the last-access time as it is; only creation and
        // last-write times are carried over.
        const bool set = SetFileTime(file, &status.ftCreationTime, nullptr, &status.ftLastWriteTime);
        CloseHandle(file);
        return set;
    }
    // Moves the file's last-write time by whole seconds.
    static bool ShiftLastWrite(const std::string& file, int seconds)
    {
        std::error_code ec;
        const auto time = std::filesystem::last_write_time(file, ec);
        if (ec)
            return false;
        std::filesystem::last_write_time(file, time + std::chrono::seconds(seconds), ec);
        return !ec;
    }

private:
    std::string m_path;
};
