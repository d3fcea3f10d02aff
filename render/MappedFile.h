// A whole file mapped into memory, read and written through a cursor. Writes
// inside the file go into the view; a write that reaches past the end goes
// through ordinary file output and the grown file is mapped again, so a file
// that is only ever appended to (the disk cache's folder map) stays mapped.
#pragma once

#include "wintypes.h"

#include <string>

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // The mode holds "r" and/or "w": with "w" the file is created when missing
    // and mapped read-write, with "r" alone it must exist and is mapped
    // read-only. TRUE when a view exists; an empty file has none, but path and
    // mode are kept so that Write can still grow it.
    BOOL Open(const char* path, const char* mode);
    void Close();

    // Puts the cursor at the offset from the start; -1 when nothing is mapped
    // (the cursor is placed all the same, for a Write to come).
    LONGLONG Seek(LONGLONG offset);
    // The file's size from its status, read once until Close; -1 when it
    // cannot be read.
    LONGLONG GetSize();
    // Copies up to `length` bytes from the cursor, never past the end of the
    // view; answers the count (0 when nothing is mapped).
    LONGLONG Read(LONGLONG length, void* destination);
    // Answers `length`, or -1 when nothing could be written.
    LONGLONG Write(LONGLONG length, const void* source);

    BOOL IsMapped() const { return m_view != nullptr; }
    const BYTE* GetView() const { return m_view; }
    LONGLONG GetViewSize() const { return m_viewSize; }

private:
    BOOL WriteThroughFile(LONGLONG length, const void* source);

    std::string m_path;
    std::string m_mode;
    LONGLONG m_size { -1 }; // from the status, -1 until read
    BYTE* m_view { nullptr };
    LONGLONG m_viewSize { 0 };
    LONGLONG m_cursor { 0 };
    HANDLE m_file { nullptr };
    HANDLE m_mapping { nullptr };
};
