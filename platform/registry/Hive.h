// Private to the registry: one hive, its files and its parsed tree, shared by
// every thread of the process.
//
// The files, beside the hive file "<hive>" (HiveFile.h):
//   <hive>.journal  the changes made since <hive> was written (HiveJournal.h)
//   <hive>.lock     the writers' flock, and a change counter every process maps
//   <hive>.tmp      where a new hive file or journal is made before its rename
//
// A writer holds the flock: it catches up with the files, applies its change,
// appends it to the journal with one write and then bumps the counter, so a
// change costs the same in a small hive as in a large one, and a change that
// was answered survives the process being killed. When the journal has grown
// as large as the hive file, the writer folds it into a new hive file
// (compaction: written to <hive>.tmp, flushed to the disk, renamed over the
// hive, then the journal removed); a process that wrote does the same at exit,
// so a hive at rest is one file a person can read and mend. A power loss can
// cost the journal's last records, never the hive file.
//
// Readers take no lock. The tree is kept while stat of <hive> shows the file
// it came from and the counter has not moved; a moved counter reads only the
// journal's new records. A replaced hive file is read again whole, the journal
// opened first: if a compaction replaces both in between, the new hive file
// already holds that journal's records, and the journal, naming the old file,
// is left unread. The open descriptor of the hive file keeps its inode from
// being reused, so a replaced file is always noticed.
#pragma once

#include "registry/HiveJournal.h"
#include "registry/HiveTree.h"
#include "checked_mutex.h"
#include "winerror.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

namespace lum::registry {

class Hive {
public:
    enum class Kind { User, Machine };
    Hive(std::string path, Kind kind);
    ~Hive();
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    const std::string& Path() const { return m_path; }
    Kind GetKind() const { return m_kind; }

    // Runs fn on the current tree. Answers ERROR_REGISTRY_RECOVERED instead,
    // without running fn, when loading found the file damaged.
    LONG Read(const std::function<LONG(const HiveKey&)>& fn);
    // Applies the change under the cross-process lock and records it when it
    // changed the tree; answers what applying it answered (ApplyChange).
    LONG Modify(const HiveChange& change, bool* changed = nullptr);

    // Whether the program may change this hive: always for the user's; for the
    // machine's, when its file (or, while there is none, its folder) is writable.
    bool IsWritable() const;
    // Folds the journal into the hive file and flushes both to the disk.
    LONG Flush();
    // At exit: folds the records this process wrote into the hive file.
    void CompactAtExit();

    // The message about the latest damaged file set aside, or a settings
    // folder refused; false when none. Loads the hive first, so damage is
    // found by this call if nothing has read the hive yet.
    bool RecoveryMessage(std::string& message);

private:
    struct FileId {
        bool exists { false };
        dev_t dev { 0 };
        ino_t ino { 0 };
        off_t size { 0 };
        int64_t mtimeNs { 0 };
        int64_t ctimeNs { 0 };
        bool operator==(const FileId&) const = default;
        bool SameFile(const FileId& other) const { return exists == other.exists && dev == other.dev && ino == other.ino; }
    };
    static FileId IdOf(const struct stat& st);
    static FileId IdOfPath(const std::string& path, int& error);

    // All m_mutex held; lockHeld tells whether this process holds the flock.
    LONG Refresh(bool lockHeld) REQUIRES(m_mutex);
    bool JournalUnchanged() REQUIRES(m_mutex);
    LONG CatchUp(bool lockHeld) REQUIRES(m_mutex);
    LONG SettleJournal() REQUIRES(m_mutex);
    LONG Load(bool lockHeld) REQUIRES(m_mutex);
    int OpenJournalFile() const REQUIRES(m_mutex);
    LONG OpenJournal(int fd, bool lockHeld) REQUIRES(m_mutex);
    LONG ReadRecords(bool lockHeld) REQUIRES(m_mutex);
    LONG SetAside(const FileId& damaged, const std::string& reason, bool lockHeld) REQUIRES(m_mutex);
    LONG KeepNewer() REQUIRES(m_mutex);
    void Forget() REQUIRES(m_mutex);
    void ForgetJournal() REQUIRES(m_mutex);
    int OpenLock(bool create) REQUIRES(m_mutex);
    uint64_t Counter() const REQUIRES(m_mutex);
    void BumpCounter() REQUIRES(m_mutex);
    LONG CheckFolder(bool create) REQUIRES(m_mutex);
    // The flock held by this process as well: records a change or compacts.
    LONG Record(const HiveChange& change) REQUIRES(m_mutex);
    LONG Compact() REQUIRES(m_mutex);
    LONG CreateJournal() REQUIRES(m_mutex);
    LONG SetAsideJournal() REQUIRES(m_mutex);
    int CreateTemp(int& error) REQUIRES(m_mutex);

    const std::string m_path;
    const std::string m_journalPath;
    const std::string m_lockPath;
    const std::string m_tempPath;
    const Kind m_kind;

    lum::Mutex m_mutex;
    bool m_loaded GUARDED_BY(m_mutex) { false };
    HiveKey m_root GUARDED_BY(m_mutex);
    // The hive file m_root came from: identity, open descriptor, size and hash.
    FileId m_id GUARDED_BY(m_mutex);
    int m_fd GUARDED_BY(m_mutex) { -1 };
    uint64_t m_size GUARDED_BY(m_mutex) { 0 };
    uint64_t m_hash GUARDED_BY(m_mutex) { 0 };
    // The journal at its path when it was last looked at; its records up to
    // m_journalEnd are in m_root when it names the hive file (m_journalMatches).
    FileId m_journalId GUARDED_BY(m_mutex);
    int m_journalFd GUARDED_BY(m_mutex) { -1 };
    bool m_journalMatches GUARDED_BY(m_mutex) { false };
    uint64_t m_journalEnd GUARDED_BY(m_mutex) { 0 };
    // Found with the flock held: the journal ends in an incomplete record (a
    // writer killed while writing it), or is damaged beyond m_journalEnd.
    bool m_journalCut GUARDED_BY(m_mutex) { false };
    bool m_journalDamaged GUARDED_BY(m_mutex) { false };
    bool m_wroteRecords GUARDED_BY(m_mutex) { false }; // this process appended
    // The lock file, and its counter mapped shared (null until mapped).
    int m_lockFd GUARDED_BY(m_mutex) { -1 };
    uint64_t* m_counter GUARDED_BY(m_mutex) { nullptr }; // read and bumped atomically
    bool m_counterWritable GUARDED_BY(m_mutex) { false };
    uint64_t m_seenCounter GUARDED_BY(m_mutex) { 0 };
    // A damaged file that could not be moved aside: the tree stays empty, and
    // no write may replace the file until it has been moved.
    bool m_damagedInPlace GUARDED_BY(m_mutex) { false };
    // The file in place is a later version's: left as it is, never set aside
    // nor replaced, so that the newer program finds its settings again.
    bool m_newerInPlace GUARDED_BY(m_mutex) { false };
    bool m_folderChecked GUARDED_BY(m_mutex) { false };
    std::string m_recoveryMessage GUARDED_BY(m_mutex);
};

// The hive of a predefined root (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE) at
// the location the environment names now; null for any other key.
Hive* HiveOf(HKEY root);

} // namespace lum::registry
