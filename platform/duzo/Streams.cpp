/*
 * Gives a file descriptor and a growable byte buffer the same stream operations: read, write and
 * seek with 64-bit counts, where -1 reports failure. The file stream lets the system keep the
 * position, while the memory stream keeps its own in m_position, which may lie beyond the data.
 * Opening or destroying a file stream closes the descriptor it held.
 */
#include "duzo_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TStreamFile::~TStreamFile()
{
    Close();
}

BOOL TStreamFile::Open(const char* path, int mode)
{
    Close();
    if (!path || !*path)
        return FALSE;
    int flags = O_CLOEXEC;
    switch (mode) {
    case kRead: flags |= O_RDONLY; break;
    case kWrite: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    // Unlike kWrite, this mode keeps what an existing file holds.
    case kReadWrite: flags |= O_RDWR | O_CREAT; break;
    default: return FALSE;
    }
    m_fd = ::open(path, flags, 0666);
    return m_fd >= 0 ? TRUE : FALSE;
}

void TStreamFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

LONGLONG TStreamFile::Read(void* buffer, LONGLONG count)
{
    if (m_fd < 0 || count < 0)
        return -1;
    LONGLONG done = 0;
    auto* out = static_cast<BYTE*>(buffer);
    while (done < count) {
        ssize_t n = ::read(m_fd, out + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes already read are returned in place of the error, so a short count can mean end of
        // file or a failure; -1 comes back just when nothing was read.
        if (n < 0)
            return done ? done : -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

LONGLONG TStreamFile::Write(const void* buffer, LONGLONG count)
{
    if (m_fd < 0 || count < 0)
        return -1;
    LONGLONG done = 0;
    auto* in = static_cast<const BYTE*>(buffer);
    while (done < count) {
        ssize_t n = ::write(m_fd, in + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that stops partway is reported as a failure, though the bytes written so far
        // stay in the file and the position has moved.
        if (n <= 0)
            return -1;
        done += n;
    }
    return done;
}

LONGLONG TStreamFile::Seek(LONGLONG offset, int origin)
{
    if (m_fd < 0 || origin < 0 || origin > 2)
        return -1;
    static const int whence[] = { SEEK_SET, SEEK_CUR, SEEK_END };
    off_t at = ::lseek(m_fd, offset, whence[origin]);
    return at < 0 ? -1 : at;
}

LONGLONG TStreamFile::GetPosition() const
{
    if (m_fd < 0)
        return -1;
    off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    return at < 0 ? -1 : at;
}

LONGLONG TStreamFile::GetLength() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

TStreamMemory::TStreamMemory(const void* data, LONGLONG size)
{
    if (data && size > 0)
        m_data.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
}

LONGLONG TStreamMemory::Read(void* buffer, LONGLONG count)
{
    if (count < 0)
        return -1;
    // After a seek past the end the difference is negative; it counts as zero bytes left, so the
    // read returns 0 and the position stays.
    LONGLONG available = std::max<LONGLONG>(0, GetLength() - m_position);
    LONGLONG n = std::min(count, available);
    if (n > 0)
        std::memcpy(buffer, m_data.data() + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

LONGLONG TStreamMemory::Write(const void* buffer, LONGLONG count)
{
    if (count < 0)
        return -1;
    if (count == 0)
        return 0;
    // Old bytes are overwritten in place and the buffer grows just for the part beyond its end: 4
    // bytes at position 8 of a 10-byte buffer make it 12.
    LONGLONG end = m_position + count;
    if (end > GetLength())
        m_data.resize(static_cast<size_t>(end));
    std::memcpy(m_data.data() + m_position, buffer, static_cast<size_t>(count));
    m_position = end;
    return count;
}

LONGLONG TStreamMemory::Seek(LONGLONG offset, int origin)
{
    LONGLONG base = 0;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = m_position; break;
    case 2: base = GetLength(); break;
    default: return -1;
    }
    LONGLONG at = base + offset;
    if (at < 0)
        return -1;
    // Seeking past the end is allowed; a later write fills the gap with zeros.
    m_position = at;
    return at;
}

void TStreamMemory::Clear()
{
    m_data.clear();
    m_position = 0;
}
