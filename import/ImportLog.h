// The per-user list of pictures already imported from one medium, kept in a
// hidden file in the medium's root ("<log name>.fws") so that a later import
// offers only what is new. A file that changed since (size or either time)
// counts as new again.
//
// File layout, little-endian, records back to back:
//   header  0xF7, version 2, uint16 N, the log name (UTF-16LE, NUL, N bytes)
//   folder  0xC3, 0, uint16 N, folder text (UTF-16LE, NUL)
//   file    0xE2, 0, 0, 0, uint32 size, FILETIME creation, FILETIME last
//           write, uint16 N, 0, 0, file name (UTF-16LE, NUL)
// A file record belongs to the last folder record before it (the empty folder
// when none). Folders are the path below the medium's root with a leading
// and a trailing '/'.
//
// No lock: one import uses its log on the user-interface thread, or on its
// copy's worker while the copy runs (Append) and the user-interface thread
// waits for it.
#pragma once

#include "kernel_files.h"
#include "wintypes.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct ImportLogEntry {
    std::string drive;  // the medium's root, not stored in the file
    std::string folder; // "/DCIM/100ABCDE/"
    std::string name;
    uint32_t size { 0 };
    FILETIME creation {};
    FILETIME lastWrite {};

    std::string FullPath() const { return drive + folder + name; }
};

class ImportLog {
public:
    static constexpr BYTE kHeaderTag = 0xF7;
    static constexpr BYTE kVersion = 2;
    static constexpr BYTE kFolderTag = 0xC3;
    static constexpr BYTE kFileTag = 0xE2;

    // Settles the user's log name at once, so that a generated one is stored
    // before the first use. The path names the medium (its root or a path on
    // it); callers usually pass none and set the drive later.
    explicit ImportLog(const char* path = nullptr);
    virtual ~ImportLog() = default;

    // "LogFileName" of the user's "Acquire" key; else the identity of the
    // user's "Identities" key (unless it holds "0000"), else a new UUID, with
    // ".fws" appended to those two; stored back in "LogFileName".
    static std::string GetLogFileName();

    // The medium's root becomes the drive; a different medium empties the
    // entries. None or "" empties the drive and keeps the entries.
    void SetDrive(const char* path);
    const std::string& GetDrive() const { return m_drive; }
    std::string GetLogPath() const;
    std::string GetTempPath() const;

    // Reads the medium's log; a missing log is an empty one (true). Entries
    // whose files are gone or changed stay until the next save. A damaged
    // log, another user's or another version's is refused (false, no
    // entries): unless quiet the user is warned and the file is set aside so
    // that the next save starts afresh; quiet leaves it where it is, and a
    // later save still sets it aside rather than overwrite it.
    bool Load(bool quiet);
    // Writes the entries (pruned, sorted by folder then name, without regard
    // to case) to "~tmp.fws", made anew (whatever had its name is removed,
    // a link is never followed), and renames it over the log.
    bool Save(bool quiet);
    // Logs the file with its current size and times (zeros when unreadable).
    bool AddFile(const char* path);
    // Logs the file and writes it to the log on the medium at once (quietly:
    // the first one saves the whole log, each later one adds its records at
    // the end), so that an import cut off by a kill has its copied pictures
    // logged. An import calls it as each picture is copied and saves at the end.
    bool Append(const char* path);
    // Drops the path's entries (its copy went again): the next save leaves it out.
    void Forget(const char* path);
    // The path is logged and its file has the logged size and times.
    bool Contains(const char* path) const;
    // The same for a file just listed: its listing entry gives its size and
    // times, so that checking a card asks the disk nothing more.
    bool Contains(const char* path, const WIN32_FIND_DATA& listed) const;
    // Drops entries whose file is gone, is a folder or changed; true when any was.
    bool Prune();

    const std::vector<ImportLogEntry>& GetEntries() const { return m_entries; }
    void Clear();

private:
    enum class WriteResult { kWritten, kNotMedium, kNoTemporary, kNotWritten, kNotReplaced };
    // Save without a word to the user.
    WriteResult Write();
    // The entry's records, its folder's first when the last folder written
    // (`folder`, which follows) is another.
    static void PutEntry(std::vector<BYTE>& bytes, const ImportLogEntry& entry, std::string& folder);
    bool Parse(const std::vector<BYTE>& bytes);
    void Refuse(bool quiet);
    void Warn() const;
    // The file at the path has the entry's size and times.
    static bool Matches(const std::string& path, const ImportLogEntry& entry);
    static bool Matches(const WIN32_FILE_ATTRIBUTE_DATA& data, const ImportLogEntry& entry);
    // Moves the log to the first free "<log>.damaged-N".
    static bool SetAside(const std::string& log);
    void Index();

    std::string m_drive;
    std::string m_logName;
    std::vector<ImportLogEntry> m_entries;
    // Entry positions by their full path folded to lower case, for the
    // questions of a large card.
    std::unordered_multimap<std::string, size_t> m_index;
    // The log on the medium was refused and is still there.
    bool m_refusedOnDisk { false };
    // The log on the medium holds every entry, the last folder record written
    // naming m_lastFolder: Append may add to its end.
    bool m_appendable { false };
    std::string m_lastFolder;
    // Append wrote the whole log once, or tried to.
    bool m_appendTried { false };
};
