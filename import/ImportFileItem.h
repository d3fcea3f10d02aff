// One file to import: where it comes from, where it went, and whether it was
// copied. Import never overwrites: a name already taken in the destination
// gets "_1" .. "_9999" before its extension.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

class ImportFileItem {
public:
    ImportFileItem() = default;
    explicit ImportFileItem(std::string source) : m_source(std::move(source)) { }
    virtual ~ImportFileItem() = default;
    ImportFileItem(const ImportFileItem&) = default;
    ImportFileItem& operator=(const ImportFileItem&) = default;

    // Picks the first free name in the folder: "<base><ext>", then
    // "<base>_<n><ext>" for n up to 9999. False (target unchanged) when all
    // are taken.
    bool MakeUniqueTarget(const char* folder);
    // Copies the source to a new unique target. The bytes go to a temporary
    // name in the folder and get the photo's name only once complete, so an
    // interrupted copy never leaves a cut-off photo behind. Answers copied.
    bool CopyTo(const char* folder);
    // Deletes the source, only when it was copied, is still the file copied
    // (SourceUnchanged) and the copy on disk is whole (same size, flushed).
    // False, touching nothing, otherwise.
    bool DeleteSource();
    // The source has the size and times it had when its copy began: a card
    // changed since (another card of the same name in the reader, a camera
    // writing to it) may hold a picture never imported under its name.
    bool SourceUnchanged() const;
    // The copy is in its place, of the source's size, and on the disk (its
    // bytes flushed): the source may go. False when it was never made, was
    // removed, cut or replaced by a folder since, or cannot be flushed.
    bool CopyInPlace() const;

    const std::string& GetSource() const { return m_source; }
    const std::string& GetTarget() const { return m_target; }
    bool IsCopied() const { return m_copied; }

private:
    std::string m_source;
    std::string m_target;
    bool m_copied { false };
    // The source as the copy found it.
    ULONGLONG m_sourceSize { 0 };
    FILETIME m_sourceCreation {};
    FILETIME m_sourceWritten {};
};

// A base path and a list of file paths, handed between the import windows.
// The file at `path` is a file (no folder) and its bytes are on its disk,
// not only in the system's memory: flushed now. What a medium's original may
// be deleted for.
bool FileFlushedToDisk(const std::string& path);

class FilePathList {
public:
    virtual ~FilePathList() = default;

    void Clear();
    void SetBasePath(const char* path);
    const char* GetBasePath() const { return m_hasBase ? m_base.c_str() : nullptr; }
    void Add(const char* path) { m_paths.emplace_back(path ? path : ""); }
    const std::vector<std::string>& GetPaths() const { return m_paths; }
    size_t GetCount() const { return m_paths.size(); }

private:
    std::string m_base;
    bool m_hasBase { false };
    std::vector<std::string> m_paths;
};
