#include "env/VolumeId.h"

#include "env/FolderFunctions.h"
#include "env/PathFunctions.h"
#include "kernel_files.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

namespace {

std::string VolumeMountPointOf(const char* path)
{
    char mount[4096];
    if (!path || *path != '/' || !GetVolumePathName(path, mount, sizeof mount))
        return {};
    return mount; // with its final '/'
}

// A random (version 4) GUID in its registry form: braces, 8-4-4-4-12 upper-case
// hexadecimal digits.
std::string NewGuidText()
{
    std::random_device random;
    unsigned char b[16];
    for (int i = 0; i < 16; i += 4) {
        const unsigned value = random();
        std::memcpy(b + i, &value, 4);
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char text[40];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

}

DWORD GetVolumeId(const char* path, char* buffer)
{
    if (!buffer)
        return 0;
    const std::string root = VolumeMountPointOf(path);
    if (root.empty())
        return 0;
    DWORD serial = 0;
    char name[MAX_PATH], fileSystem[MAX_PATH];
    if (!GetVolumeInformation(root.c_str(), name, sizeof name, &serial, nullptr, nullptr, fileSystem, sizeof fileSystem))
        return 0;
    if (serial != 0) {
        std::snprintf(buffer, kVolumeIdSize, "%4X-%4X", serial >> 16, serial & 0xFFFF);
        return serial;
    }
    return ReadVolumeIdFile(root.c_str(), buffer);
}

BOOL ReadVolumeIdFile(const char* root, char* buffer)
{
    if (!root || !buffer)
        return FALSE;
    std::string file = AddBackslash(root) + "fwvolid";
    if (!IsExistingFile(file.c_str()))
        file = AddBackslash(root) + "Framewright/identifier";
    // A FIFO or device planted under the name would hold the caller for ever.
    const int fd = lum::OpenRegularFile(file.c_str());
    if (fd < 0)
        return FALSE;
    char raw[kVolumeIdSize - 1];
    const ssize_t read = ::read(fd, raw, sizeof raw);
    ::close(fd);
    if (read < 0)
        return FALSE;
    const size_t got = static_cast<size_t>(read);
    // Read as the suite's other programs read it, in text mode: CR LF becomes
    // LF and a Ctrl-Z ends the text.
    size_t n = 0;
    char text[kVolumeIdSize];
    for (size_t i = 0; i < got; ++i) {
        if (raw[i] == 0x1A)
            break;
        if (raw[i] == '\r' && i + 1 < got && raw[i + 1] == '\n')
            continue;
        text[n++] = raw[i];
    }
    if (n == 0)
        return FALSE;
    text[n] = 0;
    std::memcpy(buffer, text, n + 1);
    return TRUE;
}

BOOL CreateVolumeIdFile(const char* path)
{
    const std::string root = VolumeMountPointOf(path);
    if (root.empty())
        return FALSE;
    const std::string file = root + "fwvolid";
    // Exclusive: a second program creating one at the same time must not
    // replace the identifier the first one already uses.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return FALSE;
    const std::string guid = NewGuidText();
    const bool written = ::write(fd, guid.c_str(), guid.size() + 1) == static_cast<ssize_t>(guid.size() + 1);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(file.c_str());
        return FALSE;
    }
    return SetFileAttributes(file.c_str(), FILE_ATTRIBUTE_HIDDEN);
}
