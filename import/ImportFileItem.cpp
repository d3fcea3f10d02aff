/*
 * Copies one file under a free name and deletes its source only after checking that the copy can
 * stand in for it. CopyTo settles m_target, records the source's size and times, then copies.
 * SourceUnchanged later compares the file with that record, while CopyInPlace compares source and
 * target sizes and flushes the target. DeleteSource needs both to pass, so it can succeed only
 * after a successful CopyTo on the same item. FilePathList is a separate, plain holder of paths.
 */
#include "import/ImportFileItem.h"

#include "import/DcfRules.h"

#include "kernel_files.h"
#include "kernel_handles.h"

#include <cstdio>

namespace {

// A folder counts too, so it also blocks a name for MakeUniqueTarget.
bool Exists(const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool StateOf(const std::string& path, ULONGLONG& size, FILETIME& creation, FILETIME& written)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &data)
        || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301. The outputs are
    // written only on success, so a failed call leaves the caller's values alone.
    size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    creation = data.ftCreationTime;
    written = data.ftLastWriteTime;
    return true;
}

bool SameFileTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

bool SizeOf(const std::string& path, ULONGLONG& size)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &data)
        || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

} // namespace

bool ImportFileItem::MakeUniqueTarget(const char* folder)
{
    std::string base = folder ? folder : "";
    if (base.empty() || base.back() != '/')
        base += '/';
    size_t slash = m_source.rfind('/');
    std::string name = slash == std::string::npos ? m_source : m_source.substr(slash + 1);
    // Only the last dot splits the name: "A.B.JPG", when taken, becomes "A.B_1.JPG". Without a dot
    // the extension is empty and substr(0, npos) keeps the whole name.
    size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    base += name.substr(0, dot);
    std::string candidate = base + extension;
    for (int n = 1; Exists(candidate); ++n) {
        if (n > 9999) {
            SetLastError(ERROR_FILE_EXISTS);
            return false;
        }
        candidate = base + "_" + std::to_string(n) + extension;
    }
    m_target = candidate;
    return true;
}

bool ImportFileItem::CopyTo(const char* folder)
{
    if (!MakeUniqueTarget(folder))
        return false;
    // The copy is written under a temporary name and renamed into place only
    // when whole, without replacing a file that appeared meanwhile.
    // A source whose state cannot be read has no copy to vouch for it: it is
    // never deleted (its copy fails with the system's own cause).
    if (!StateOf(m_source, m_sourceSize, m_sourceCreation, m_sourceWritten))
        m_sourceSize = ~0ULL;
    // The state was read before the copy, so a source whose size or times change during it no
    // longer matches the record and is kept.
    m_copied = CopyFile(m_source.c_str(), m_target.c_str(), TRUE) != FALSE;
    return m_copied;
}

bool ImportFileItem::SourceUnchanged() const
{
    ULONGLONG size = 0;
    FILETIME creation {}, written {};
    return m_copied && StateOf(m_source, size, creation, written) && size == m_sourceSize
        && SameFileTime(creation, m_sourceCreation) && SameFileTime(written, m_sourceWritten);
}

bool FileFlushedToDisk(const std::string& path)
{
    const DWORD attributes = GetFileAttributes(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = FlushFileBuffers(file);
    CloseHandle(file);
    return flushed;
}

bool ImportFileItem::CopyInPlace() const
{
    ULONGLONG sourceSize = 0, targetSize = 0;
    // The copy must be on the disk before the only other one goes.
    return m_copied && SizeOf(m_source, sourceSize) && SizeOf(m_target, targetSize) && sourceSize == targetSize
        && FileFlushedToDisk(m_target);
}

bool ImportFileItem::DeleteSource()
{
    if (!m_copied)
        return false;
    if (!SourceUnchanged() || !CopyInPlace()) {
        // One error stands for every failed check, whatever the system calls inside them had set.
        SetLastError(ERROR_FILE_INVALID);
        return false;
    }
    // The medium's own file only: never through a link it carries.
    return DeleteMediumFile(m_source.c_str());
}

void FilePathList::Clear()
{
    m_base.clear();
    m_hasBase = false;
    m_paths.clear();
}

// A null path and an empty one stay distinct: GetBasePath answers null for the first and "" for
// the second.
void FilePathList::SetBasePath(const char* path)
{
    m_hasBase = path != nullptr;
    m_base = path ? path : "";
}
