/*
 * Serves reads and in-place writes of a file from one memory view, and falls back to ordinary file
 * output for writes the view cannot hold. Open sets up path, mode, handles and view in stages, and
 * a stage that fails leaves the earlier ones in place until Close. Seek, Read and Write share
 * m_cursor, which neither Open nor Close resets. WriteThroughFile closes everything, writes at the
 * cursor and opens again, so a pointer from GetView does not survive such a write.
 */
#include "render/MappedFile.h"

#include "kernel_files.h"
#include "kernel_handles.h"
#include "kernel_sync.h"

#include <cstring>

MappedFile::~MappedFile()
{
    Close();
}

BOOL MappedFile::Open(const char* path, const char* mode)
{
    // Closing before the checks means that a call with bad arguments also leaves no file open and
    // no path for Write to use.
    Close();
    if (!path || !*path || !mode)
        return FALSE;
    const bool read = std::strchr(mode, 'r') != nullptr;
    const bool write = std::strchr(mode, 'w') != nullptr;
    if (!read && !write)
        return FALSE;
    m_path = path;
    m_mode = mode;

    DWORD access = 0, share = 0;
    if (read) {
        access |= GENERIC_READ;
        share |= FILE_SHARE_READ;
    }
    if (write) {
        access |= GENERIC_WRITE;
        share |= FILE_SHARE_WRITE;
    }
    m_file = CreateFile(path, access, share, nullptr, write ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        // Close tests the handle against null, so the invalid value must not stay in the member.
        m_file = nullptr;
        return FALSE;
    }
    // The view spans the file as it is now; an empty file cannot be mapped.
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(m_file, &size) || size.QuadPart <= 0)
        return FALSE;
    // A mapping wants read access even when only "w" was asked for; without it
    // the file stays unmapped and Write goes through ordinary output.
    m_mapping = CreateFileMapping(m_file, nullptr, write && read ? PAGE_READWRITE : PAGE_READONLY, 0, 0, nullptr);
    if (!m_mapping)
        return FALSE;
    void* view = MapViewOfFile(m_mapping, write && read ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, 0);
    if (!view)
        return FALSE;
    m_view = static_cast<BYTE*>(view);
    m_viewSize = size.QuadPart;
    return TRUE;
}

void MappedFile::Close()
{
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_mapping)
        CloseHandle(m_mapping);
    if (m_file)
        CloseHandle(m_file);
    m_view = nullptr;
    m_viewSize = 0;
    m_mapping = nullptr;
    m_file = nullptr;
    m_size = -1;
    m_path.clear();
    m_mode.clear();
}

LONGLONG MappedFile::Seek(LONGLONG offset)
{
    if (offset >= 0)
        m_cursor = offset;
    return m_view && offset >= 0 ? offset : -1;
}

LONGLONG MappedFile::GetSize()
{
    WIN32_FILE_ATTRIBUTE_DATA status;
    // Both halves are unsigned, so they join without sign extension: high 1 and low 5 give
    // 4294967301.
    if (m_size < 0 && !m_path.empty() && GetFileAttributesEx(m_path.c_str(), GetFileExInfoStandard, &status))
        m_size = (static_cast<LONGLONG>(status.nFileSizeHigh) << 32) | status.nFileSizeLow;
    return m_size;
}

LONGLONG MappedFile::Read(LONGLONG length, void* destination)
{
    if (!m_view || !destination || length <= 0 || m_cursor >= m_viewSize)
        return 0;
    // With a view of 100 bytes and the cursor at 90, a request for 20 copies 10 and leaves the
    // cursor at 100; the next read answers 0.
    const LONGLONG count = length < m_viewSize - m_cursor ? length : m_viewSize - m_cursor;
    std::memcpy(destination, m_view + m_cursor, static_cast<size_t>(count));
    m_cursor += count;
    return count;
}

LONGLONG MappedFile::Write(LONGLONG length, const void* source)
{
    // The upper limit keeps the length within the DWORD that WriteFile takes.
    if (length < 0 || length > 0x7FFFFFFF || (length > 0 && !source) || m_mode.find('w') == std::string::npos)
        return -1;
    // A write is not split: with a view of 100 bytes and the cursor at 90, 10 bytes go into the
    // view, while 11 go through the file as a whole.
    if (m_view && m_cursor + length <= m_viewSize) {
        std::memcpy(m_view + m_cursor, source, static_cast<size_t>(length));
        m_cursor += length;
        return length;
    }
    return WriteThroughFile(length, source) ? length : -1;
}

BOOL MappedFile::WriteThroughFile(LONGLONG length, const void* source)
{
    if (m_path.empty())
        return FALSE;
    // Close forgets path and mode, so keep working copies for the reopening.
    const std::string path = m_path;
    const std::string mode = m_mode;
    const LONGLONG offset = m_cursor;
    Close();

    bool written = false;
    HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER at {};
        at.QuadPart = offset;
        DWORD count = 0;
        written = SetFilePointerEx(file, at, nullptr, FILE_BEGIN)
            && WriteFile(file, source, static_cast<DWORD>(length), &count, nullptr) && count == length;
        CloseHandle(file);
    }
    Open(path.c_str(), mode.c_str());
    m_path = path;
    m_mode = mode;
    // After a failed or short write the cursor is back where it was, so a retry starts at the same
    // offset.
    m_cursor = written ? offset + length : offset;
    return written ? TRUE : FALSE;
}
