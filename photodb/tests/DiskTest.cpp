// The library on a disk that refuses writes: a full disk at start-up leaves the
// library where it is and says so, and every write the library acknowledges
// while the disk is full is stored. The disk is a small tmpfs mounted in a
// mount namespace of this process (the administrator's, or that of a user
// namespace of its own for an ordinary user where the system allows one);
// without one a library file made read-only refuses the writes instead.
#include "DbTestSupport.h"
#include "PhotoFiles.h"

#include "photodb/DbStrings.h"
#include "photodb/LinkRecords.h"
#include "photodb/RecordRef.h"

#include "resources/photodb_ids.h"

#include "env/RegKey.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace phototest;

namespace {

RegKey Shared() { return RegKey(RegKey::UserSuite, nullptr); }

std::string DiskFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A folder on a file system of its own, `bytes` large, that the test can fill.
class SmallDisk {
public:
    // Empty when the disk was made; otherwise why not.
    std::string Make(const std::string& folder, size_t bytes)
    {
        if (mkdir(folder.c_str(), 0700) != 0)
            return std::string("mkdir: ") + std::strerror(errno);
        // The namespace is this thread's (and that of the threads it starts,
        // the database thread among them); mounts made in it stay private to
        // it and vanish with the process, whatever happens to the test.
        if (unshare(CLONE_NEWNS) != 0) {
            const std::string why = std::string("a mount namespace of its own: ") + std::strerror(errno);
            // An ordinary user may mount a tmpfs inside a user namespace of its
            // own, in which it stays itself.
            if (errno != EPERM || !EnterOwnUserNamespace())
                return why + "; nor in a user namespace of its own: " + std::strerror(errno);
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("private mounts: ") + std::strerror(errno);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            return std::string("mount tmpfs: ") + std::strerror(errno);
        m_folder = folder;
        return std::string();
    }
    ~SmallDisk() { Unmount(); }
    void Unmount()
    {
        if (!m_folder.empty())
            umount2(m_folder.c_str(), MNT_DETACH);
        m_folder.clear();
    }
    // Takes every free byte with a file of its own.
    void Fill()
    {
        int fd = open((m_folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        std::vector<char> block(4096, 'f');
        for (size_t size = block.size(); size > 0; size /= 2)
            while (write(fd, block.data(), size) == ssize_t(size)) { }
        EXPECT_EQ(errno, ENOSPC);
        close(fd);
    }
    void Free() { unlink((m_folder + "/filler").c_str()); }
    // The disk mounted again, read-only or writable.
    bool SetReadOnly(bool readOnly)
    {
        const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
        return mount(nullptr, m_folder.c_str(), nullptr, flags, nullptr) == 0;
    }

private:
    static bool WriteProc(const char* file, const std::string& text)
    {
        int fd = open(file, O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
        close(fd);
        return written;
    }
    // Needs a process of one thread, and a system that lets users make them.
    static bool EnterOwnUserNamespace()
    {
        const std::string uid = std::to_string(geteuid());
        const std::string gid = std::to_string(getegid());
        return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && WriteProc("/proc/self/setgroups", "deny") &&
               WriteProc("/proc/self/uid_map", uid + " " + uid + " 1") &&
               WriteProc("/proc/self/gid_map", gid + " " + gid + " 1");
    }
    std::string m_folder;
};

class FullDisk : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        m_why = m_disk.Make(m_dir + "/disk", 1 << 20);
        m_path = m_dir + "/disk/" + DbManager::kFileName;
        Shared().DeleteValue("LatestMDBFileName");
    }
    void TearDown() override
    {
        m_db.reset();
        m_disk.Unmount();
        LibraryTest::TearDown();
    }
    // A finished library with a few photos.
    void MakeLibrary()
    {
        ASSERT_TRUE(Db().MarkFirstRunFinished());
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(AddRows(i, 1));
        ASSERT_GT(Db().CreateKeyword(0, "kept"), 0);
    }
    BOOL AddRows(int first, int count)
    {
        std::vector<PhotoRow> rows(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            rows[size_t(i)].FullPath = "/photos/" + std::to_string(first + i) + ".jpg";
            rows[size_t(i)].FileSize = 1000 + first + i;
        }
        return Db().AddPhotoRows(rows, FALSE);
    }
    std::set<std::string> Stored()
    {
        RecordRef all(new GetPhotos(1, nullptr));
        EXPECT_TRUE(Db().Submit(all.Get(), nullptr, TRUE));
        return std::set<std::string>(all->GetPaths().begin(), all->GetPaths().end());
    }
    SmallDisk m_disk;
    std::string m_why;
};

TEST_F(FullDisk, AtStartUpTheLibraryIsLeftWhereItIsAndTheUserIsTold)
{
    if (!m_why.empty())
        GTEST_SKIP() << "no small disk could be made here (" << m_why << ")";
    MakeLibrary();
    m_db.reset();
    const std::string before = DiskFileBytes(m_path);
    ASSERT_FALSE(before.empty());
    m_disk.Fill();

    EXPECT_EQ(Db().GetThread(), nullptr) << "nothing can be stored";
    std::string message;
    ASSERT_TRUE(Db().TakeStartupMessage(message));
    EXPECT_EQ(message, FormatDbString(IDS_LIBRARY_DISK_FULL, m_path));
    EXPECT_FALSE(Db().TakeStartupMessage(message)) << "told once";
    EXPECT_EQ(DiskFileBytes(m_path), before) << "the library is untouched";
    struct stat st {};
    EXPECT_NE(stat((m_path + ".old0").c_str(), &st), 0) << "nothing was moved aside";
    std::string latest;
    EXPECT_FALSE(Shared().GetString("LatestMDBFileName", latest)) << latest;
    EXPECT_EQ(Db().AddPhotoRows({ PhotoRow {} }, FALSE), FALSE);

    // With room again the library opens as it was.
    m_db.reset();
    m_disk.Free();
    ASSERT_NE(Db().GetThread(), nullptr);
    EXPECT_FALSE(Db().TakeStartupMessage(message)) << message;
    EXPECT_EQ(Stored().size(), 20u);
    EXPECT_GT(Db().GetKeywordID("kept", TRUE), 0);
}

TEST_F(FullDisk, AFolderThatCanOnlyBeReadIsNamedAsSuchAndItsLibraryKept)
{
    if (!m_why.empty())
        GTEST_SKIP() << "no small disk could be made here (" << m_why << ")";
    MakeLibrary();
    m_db.reset();
    const std::string before = DiskFileBytes(m_path);
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(m_disk.SetReadOnly(true)) << std::strerror(errno);

    EXPECT_EQ(Db().GetThread(), nullptr);
    std::string message;
    ASSERT_TRUE(Db().TakeStartupMessage(message));
    EXPECT_EQ(message, FormatDbString(IDS_LIBRARY_ACCESS_DENIED, m_path)) << "not a failing disk to go and check";
    EXPECT_EQ(DiskFileBytes(m_path), before);
    std::string latest;
    EXPECT_FALSE(Shared().GetString("LatestMDBFileName", latest)) << latest;

    m_db.reset();
    ASSERT_TRUE(m_disk.SetReadOnly(false)) << std::strerror(errno);
    ASSERT_NE(Db().GetThread(), nullptr);
    EXPECT_FALSE(Db().TakeStartupMessage(message)) << message;
    EXPECT_EQ(Stored().size(), 20u);
}

TEST_F(FullDisk, ADamagedLibraryStaysWhereItIsWhenNoNewOneFitsBesideIt)
{
    if (!m_why.empty())
        GTEST_SKIP() << "no small disk could be made here (" << m_why << ")";
    const std::string damaged = "not a library at all" + std::string(8000, 'x');
    std::ofstream(m_path, std::ios::binary) << damaged;
    Shared().SetDWORD("FinishedInitDB", 1);
    m_disk.Fill();

    EXPECT_EQ(Db().GetThread(), nullptr);
    std::string message;
    ASSERT_TRUE(Db().TakeStartupMessage(message));
    EXPECT_EQ(message, FormatDbString(IDS_LIBRARY_DAMAGED_KEPT, m_path));
    EXPECT_TRUE(DiskFileBytes(m_path) == damaged) << "the damaged library went back where it was";
    struct stat st {};
    EXPECT_NE(stat((m_path + ".old0").c_str(), &st), 0);
    std::string latest;
    EXPECT_FALSE(Shared().GetString("LatestMDBFileName", latest)) << latest;

    // With room, the damaged library is set aside and a new one started.
    m_db.reset();
    m_disk.Free();
    ASSERT_NE(Db().GetThread(), nullptr);
    EXPECT_TRUE(DiskFileBytes(m_path + ".old0") == damaged);
    ASSERT_TRUE(Db().TakeStartupMessage(message));
    EXPECT_EQ(message, FormatDbString(IDS_LIBRARY_DAMAGED, m_path + ".old0"));
}

TEST_F(FullDisk, EveryWriteAcknowledgedWhileTheDiskFillsIsStored)
{
    if (!m_why.empty() && geteuid() == 0)
        GTEST_SKIP() << "no small disk could be made here (" << m_why
                     << "), and the administrator writes to a read-only file";
    const bool full = m_why.empty();
    if (!full) {
        // An ordinary user: the library's file refuses the writes instead.
        m_path = m_dir + "/" + DbManager::kFileName;
        std::printf("no small disk (%s): the library is made read-only instead\n", m_why.c_str());
    }
    MakeLibrary();
    if (full) {
        m_disk.Fill();
    } else {
        m_db.reset();
        ASSERT_EQ(chmod(m_path.c_str(), 0400), 0);
    }

    // Batches of rows as an import makes them, then single rows.
    std::vector<std::string> acknowledged;
    int refused = 0;
    int next = 1000;
    for (int count : { 50, 50, 50, 50, 50, 1, 1, 1, 1, 1 }) {
        for (int attempt = 0; attempt < 4; ++attempt, next += count) {
            if (!AddRows(next, count)) {
                ++refused;
                continue;
            }
            for (int i = 0; i < count; ++i)
                acknowledged.push_back("/photos/" + std::to_string(next + i) + ".jpg");
        }
    }
    EXPECT_GT(refused, 0) << "the disk never refused a write: the test proves nothing";

    // An import of a folder of photos answers the same.
    const std::string photos = m_dir + "/photos";
    mkdir(photos.c_str(), 0700);
    for (const char* name : { "a.jpg", "b.jpg" })
        WriteBytes(photos + "/" + name, PlainJpeg());
    const BOOL imported = Db().ImportFolderPhotos(photos.c_str(), 0, FALSE);
    if (imported)
        for (const char* name : { "a.jpg", "b.jpg" })
            acknowledged.push_back(photos + "/" + name);

    // Every acknowledged row is there, also after the library was closed and
    // opened again with room on the disk.
    m_db.reset();
    if (full)
        m_disk.Free();
    else
        chmod(m_path.c_str(), 0600);
    ASSERT_NE(Db().GetThread(), nullptr);
    const std::set<std::string> stored = Stored();
    for (const std::string& path : acknowledged)
        EXPECT_TRUE(stored.count(path)) << path << " was acknowledged but not stored";
    if (!full) {
        EXPECT_FALSE(imported);
        EXPECT_TRUE(acknowledged.empty());
    }
}

} // namespace
