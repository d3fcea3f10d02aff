// Private to the registry: one hive file and its parsed tree, shared by every
// thread of the process.
//
// Readers never lock the file: writers replace it by rename, so any open of the
// path gives a complete hive. The parsed tree is kept while the file at the
// path is the one it came from; the open descriptor of that file keeps its
// inode alive, so a new file can never reuse its number and pass for it.
// Writers hold an flock on "<hive>.lock", re-read the file if another process
// replaced it, change the tree and write it to "<hive>.tmp", which is renamed
// over the hive.
#pragma once

#include "registry/HiveTree.h"
#include "winerror.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <mutex>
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
    // Runs fn on the current tree under the cross-process lock and writes the
    // hive when fn says it changed something (whatever its result).
    LONG Modify(const std::function<LONG(HiveKey&, bool& changed)>& fn);

    // Whether the program may change this hive: always for the user's; for the
    // machine's, when its file (or, while there is none, its folder) is writable.
    bool IsWritable() const;
    LONG Flush();

    // The message about the latest damaged file set aside; false when none.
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
    };
    static FileId IdOf(const struct stat& st);

    LONG Refresh(bool lockHeld);                                      // m_mutex held
    LONG SetAside(const FileId& damaged, const std::string& reason, bool lockHeld); // m_mutex held
    void Forget();                                                    // m_mutex held
    LONG Save();                                                      // m_mutex and file lock held

    const std::string m_path;
    const Kind m_kind;

    std::mutex m_mutex;
    HiveKey m_root;             // guarded by m_mutex
    FileId m_id;                // guarded by m_mutex; the file m_root came from
    int m_fd { -1 };            // guarded by m_mutex; open on that file
    bool m_loaded { false };    // guarded by m_mutex
    // A damaged file that could not be moved aside: the tree stays empty, and
    // no write may replace the file until it has been moved.
    bool m_damagedInPlace { false }; // guarded by m_mutex
    std::string m_recoveryMessage;   // guarded by m_mutex
};

// The hive of a predefined root (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE) at
// the location the environment names now; null for any other key.
Hive* HiveOf(HKEY root);

} // namespace lum::registry
