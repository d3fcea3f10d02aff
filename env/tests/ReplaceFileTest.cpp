// Replacing a photo through a temporary beside it: the temporary's name, its
// writes through its own descriptor, what the replaced photo keeps, and the
// failures that leave the photo as it was.
#include "env/ReplaceFile.h"

#include "TempDir.h"

#include "duzo_system.h"
#include "kernel.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct stat StatOf(const std::string& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

bool Put(lum::ReplacementFile& file, const std::string& text)
{
    return file.Stream().Write(text.data(), static_cast<LONGLONG>(text.size())) == static_cast<LONGLONG>(text.size());
}

TEST(ReplacementFile, TheTemporaryIsANewFileBesideThePhotoUnderAnUnguessableName)
{
    TempDir dir;
    const std::string target = dir / "beach.jpg";
    lum::ReplacementFile first(target);
    lum::ReplacementFile second(target);
    ASSERT_TRUE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen());
    EXPECT_NE(first.Path(), second.Path());
    for (const lum::ReplacementFile* file : { &first, &second }) {
        const fs::path path(file->Path());
        EXPECT_EQ(path.parent_path(), dir.path());
        EXPECT_EQ(path.filename().string().rfind("beach.jpg.lumtmp-", 0), 0u) << path;
        EXPECT_EQ(path.filename().string().size(), std::string("beach.jpg.lumtmp-XXXXXX").size());
        EXPECT_TRUE(S_ISREG(StatOf(file->Path()).st_mode));
    }
    EXPECT_FALSE(fs::exists(target)) << "nothing under the photo's name before a commit";

    // A name at the file system's limit, of characters of several bytes, is
    // cut to make room, on a character's boundary.
    std::string longName;
    while (longName.size() + 3 <= NAME_MAX - 4)
        longName += "\xE5\x86\x99"; // 写
    longName += ".jpg";
    lum::ReplacementFile cut(dir / longName);
    ASSERT_TRUE(cut.IsOpen());
    const std::string name = fs::path(cut.Path()).filename().string();
    EXPECT_LE(name.size(), static_cast<size_t>(NAME_MAX));
    const std::string kept = name.substr(0, name.find(".lumtmp-"));
    EXPECT_EQ(kept.size() % 3, 0u) << "no character cut in half";
    EXPECT_EQ(longName.rfind(kept, 0), 0u);

    // Dropped unused: nothing stays behind.
    std::string dropped;
    {
        lum::ReplacementFile unused(target);
        dropped = unused.Path();
    }
    EXPECT_FALSE(fs::exists(dropped));
}

// Another user who may write to the folder swaps the temporary for a link to
// a file of the victim's: the write goes on into the file made, the victim's
// file keeps its bytes, and nothing is renamed over the photo.
TEST(ReplacementFile, ATemporarySwappedForALinkIsNeitherWrittenThroughNorCommitted)
{
    TempDir dir;
    const std::string target = dir / "photo.jpg";
    const std::string victim = dir / "private.txt";
    TempDir::Write(target, "the photo");
    TempDir::Write(victim, "the victim's secret");
    lum::ReplacementFile file(target);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(fs::remove(file.Path()));
    fs::create_symlink(victim, file.Path());
    EXPECT_TRUE(Put(file, "new photo bytes"));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(TempDir::Read(victim), "the victim's secret");
    EXPECT_EQ(TempDir::Read(target), "the photo");
    EXPECT_TRUE(S_ISREG(StatOf(target).st_mode));
}

// A photo written over keeps its permissions, owner and group; a new one gets
// what the umask gives a new file.
TEST(ReplacementFile, ThePhotoWrittenOverKeepsItsModeAndOwnerAndANewOneFollowsTheUmask)
{
    TempDir dir;
    const std::string target = dir / "private.jpg";
    TempDir::Write(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const bool mayChown = ::geteuid() == 0;
    if (mayChown) {
        ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
    }
    {
        lum::ReplacementFile file(target);
        ASSERT_TRUE(Put(file, "new"));
        ASSERT_TRUE(file.Commit());
        EXPECT_TRUE(file.Path().empty());
    }
    EXPECT_EQ(TempDir::Read(target), "new");
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u);
    if (mayChown) {
        EXPECT_EQ(StatOf(target).st_uid, 4321u);
        EXPECT_EQ(StatOf(target).st_gid, 4322u);
    }

    const mode_t previous = ::umask(027);
    EXPECT_EQ(lum::NewFileMode(), 0640u);
    const std::string fresh = dir / "fresh.jpg";
    {
        lum::ReplacementFile file(fresh);
        ASSERT_TRUE(Put(file, "x"));
        ASSERT_TRUE(file.Commit());
    }
    ::umask(previous);
    EXPECT_EQ(StatOf(fresh).st_mode & 07777, 0640u);
}

// A photo made read-only (by its owner, or another program meanwhile) is not
// written over, as a write to it would be refused: the rename behind every
// replacement would take its name whatever its protection. The temporary goes
// and the photo keeps its bytes and mode; a photo writable by its group only
// is still replaced.
TEST(ReplacementFile, AReadOnlyPhotoIsNotWrittenOver)
{
    TempDir dir;
    const std::string target = dir / "kept.jpg";
    TempDir::Write(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    std::string temporary;
    {
        lum::ReplacementFile file(target);
        ASSERT_TRUE(Put(file, "new"));
        temporary = file.Path();
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(TempDir::Read(target), "old");
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0444u);
    EXPECT_FALSE(fs::exists(temporary));

    ASSERT_EQ(::chmod(target.c_str(), 0464), 0);
    {
        lum::ReplacementFile file(target);
        ASSERT_TRUE(Put(file, "new"));
        EXPECT_TRUE(file.Commit());
    }
    EXPECT_EQ(TempDir::Read(target), "new");
}

// A photo shown through a link (a folder of favourites linking into the
// archive) is written where the link leads: the photo turns, and the link
// stays a link instead of becoming a turned copy beside the unturned photo.
TEST(ReplacementFile, APhotoReachedThroughALinkIsWrittenWhereTheLinkLeads)
{
    TempDir dir;
    fs::create_directory(dir / "archive");
    fs::create_directory(dir / "favourites");
    const std::string photo = dir / "archive/beach.jpg";
    const std::string link = dir / "favourites/beach.jpg";
    TempDir::Write(photo, "old");
    ASSERT_EQ(::chmod(photo.c_str(), 0640), 0);
    fs::create_symlink("../archive/beach.jpg", link);
    {
        lum::ReplacementFile file(link);
        ASSERT_TRUE(Put(file, "new"));
        EXPECT_EQ(fs::path(file.Path()).parent_path(), fs::path(dir / "archive")) << "made beside the photo";
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(TempDir::Read(photo), "new");
    EXPECT_EQ(StatOf(photo).st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "favourites"), fs::directory_iterator()), 1);
}

// A second user's turn or save of a photo in a folder both may write to (a
// shared folder of a group, no sticky bit): a photo of the first user that the
// second may read but not write stays as it was, with its owner, as a write to
// it would be refused; one the second may write is written. The second user is
// a child process given another uid, which only root may do.
TEST(ReplacementFile, AnotherUsersPhotoThisUserMayNotWriteIsNotWrittenOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string kept = dir / "kept.jpg";
    const std::string shared = dir / "shared.jpg";
    TempDir::Write(kept, "old");
    TempDir::Write(shared, "old");
    ASSERT_EQ(::chmod(kept.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0646), 0);

    constexpr uid_t kSecondUser = 65534;
    const pid_t child = fork();
    if (child == 0) {
        // Relative names from inside the folder: the test's own folders above
        // it may be closed to the second user.
        if (::chdir(dir.path().c_str()) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(kSecondUser) != 0
            || ::setuid(kSecondUser) != 0)
            _exit(10);
        int result = 0;
        {
            lum::ReplacementFile file("kept.jpg");
            if (!Put(file, "new") || file.Commit())
                result |= 1;
            else if (GetLastError() != static_cast<DWORD>(ERROR_ACCESS_DENIED))
                result |= 2;
        }
        {
            lum::ReplacementFile file("shared.jpg");
            if (!Put(file, "new") || !file.Commit())
                result |= 4;
        }
        _exit(result);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the commit over the photo the user may not write succeeded";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the refusal is not told as access denied";
    EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "the photo the user may write was not written";
    EXPECT_NE(WEXITSTATUS(status), 10) << "could not become the second user";
    EXPECT_EQ(TempDir::Read(kept), "old");
    EXPECT_EQ(StatOf(kept).st_uid, 0u);
    EXPECT_EQ(TempDir::Read(shared), "new");
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".lumtmp-"), std::string::npos) << entry.path();
}

// A folder open to all users with the sticky bit (a shared drop folder):
// another user plants a link under the name a converted photo is to take,
// leading to a file of this user elsewhere. The link is not followed, as the
// system would not open through it, so that file stays as it was; a link the
// user made there is followed as anywhere. Three users take part (the folder's
// owner, the one who plants, the one who writes), which only root may set up.
// The folders above a test's folder opened for others to pass through (the
// test's private home is closed to them) while it lives, as they were after.
class PassableAncestors {
public:
    explicit PassableAncestors(const fs::path& folder)
    {
        for (fs::path at = folder.parent_path(); !at.empty() && at != at.root_path(); at = at.parent_path()) {
            struct stat st {};
            if (::stat(at.c_str(), &st) == 0 && !(st.st_mode & S_IXOTH) && ::chmod(at.c_str(), st.st_mode | S_IXOTH) == 0)
                m_opened.emplace_back(at, st.st_mode & 07777);
        }
    }
    ~PassableAncestors()
    {
        for (const auto& [path, mode] : m_opened)
            (void)::chmod(path.c_str(), mode);
    }
    PassableAncestors(const PassableAncestors&) = delete;
    PassableAncestors& operator=(const PassableAncestors&) = delete;

private:
    std::vector<std::pair<fs::path, mode_t>> m_opened;
};

TEST(ReplacementFile, ALinkAnotherUserPlantedInAFolderSharedByAllIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    constexpr uid_t kWriter = 65534;
    constexpr uid_t kPlanter = 65533;
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    fs::create_directory(dir / "drop");
    fs::create_directory(dir / "mine");
    ASSERT_EQ(::chmod((dir / "drop").c_str(), 01777), 0);
    ASSERT_EQ(::chown((dir / "mine").c_str(), kWriter, kWriter), 0);
    const std::string precious = dir / "mine/precious.png";
    const std::string own = dir / "mine/own.png";
    TempDir::Write(precious, "precious");
    TempDir::Write(own, "old");
    ASSERT_EQ(::chown(precious.c_str(), kWriter, kWriter), 0);
    fs::create_symlink("../mine/precious.png", dir / "drop/photo.png");
    ASSERT_EQ(::lchown((dir / "drop/photo.png").c_str(), kPlanter, kPlanter), 0);
    fs::create_symlink("../mine/own.png", dir / "drop/mylink.png");
    // Followed, the link would be within reach of the writer.
    const PassableAncestors passable(dir.path());

    const pid_t child = fork();
    if (child == 0) {
        // Relative names from inside the folder: the test's own folders above
        // it may be closed to the other users.
        if (::chdir(dir.path().c_str()) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(kWriter) != 0
            || ::setuid(kWriter) != 0)
            _exit(10);
        lum::ReplacementFile file("drop/photo.png");
        // The planted link is not this user's to replace either.
        _exit(!Put(file, "converted") || file.Commit() ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 10) << "could not become the second user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the commit through the planted link succeeded";
    EXPECT_EQ(TempDir::Read(precious), "precious") << "written through another user's link";
    EXPECT_TRUE(fs::is_symlink(dir / "drop/photo.png"));

    // The user's own link there is followed as anywhere.
    {
        lum::ReplacementFile file(dir / "drop/mylink.png");
        ASSERT_TRUE(Put(file, "new"));
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(TempDir::Read(own), "new");
    EXPECT_TRUE(fs::is_symlink(dir / "drop/mylink.png"));
}

// A photo's creation time is shown and sorted by: writing the photo over, as
// saving an adjusted or turned photo does, keeps the time it had, whether the
// system stores it for the file or it is the file's own birth time.
TEST(ReplacementFile, ThePhotoWrittenOverKeepsItsCreationTime)
{
    TempDir dir;
    const std::string given = dir / "given.jpg";
    TempDir::Write(given, "old");
    FILETIME old {};
    old.dwHighDateTime = 0x01C0D5A0; // years before the test ran
    {
        HANDLE handle = CreateFile(given.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(SetFileTime(handle, &old, nullptr, nullptr));
        CloseHandle(handle);
    }
    const std::string born = dir / "born.jpg";
    TempDir::Write(born, "old");
    for (const std::string& target : { given, born }) {
        WIN32_FILE_ATTRIBUTE_DATA before {}, after {};
        ASSERT_TRUE(GetFileAttributesEx(target.c_str(), GetFileExInfoStandard, &before));
        ::usleep(20000);
        lum::ReplacementFile file(target);
        ASSERT_TRUE(Put(file, "new"));
        ASSERT_TRUE(file.Commit());
        ASSERT_EQ(TempDir::Read(target), "new");
        ASSERT_TRUE(GetFileAttributesEx(target.c_str(), GetFileExInfoStandard, &after));
        EXPECT_EQ(CompareFileTime(&after.ftCreationTime, &before.ftCreationTime), 0) << target;
        EXPECT_NE(CompareFileTime(&after.ftLastWriteTime, &before.ftLastWriteTime), 0) << target;
    }
}

// A failed rename (the target is a folder that is not empty) leaves the
// target as it was and no temporary; a copy takes the whole source.
TEST(ReplacementFile, CopiesWholeAndCleansUpOnFailure)
{
    TempDir dir;
    const std::string source = dir / "source.jpg";
    std::string bytes;
    for (int i = 0; i < 300000; ++i)
        bytes += static_cast<char>(i * 7);
    TempDir::Write(source, bytes);
    const std::string target = dir / "copy.jpg";
    TempDir::Write(target, "a longer old content than the new one would be");
    {
        lum::ReplacementFile file(target);
        ASSERT_TRUE(Put(file, "start"));
        ASSERT_TRUE(file.CopyFrom(source.c_str()));
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(TempDir::Read(target), bytes);

    const std::string folder = dir / "folder.jpg";
    fs::create_directory(folder);
    TempDir::Write(folder + "/inside", "x");
    std::string temporary;
    {
        lum::ReplacementFile file(folder);
        temporary = file.Path();
        ASSERT_TRUE(Put(file, "new"));
        EXPECT_FALSE(file.Commit());
        EXPECT_FALSE(file.CopyFrom((dir / "missing.jpg").c_str()));
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(temporary));

    lum::ReplacementFile nowhere(dir / "no such folder/photo.jpg");
    EXPECT_FALSE(nowhere.IsOpen());
    EXPECT_FALSE(nowhere.Commit());
}

} // namespace
