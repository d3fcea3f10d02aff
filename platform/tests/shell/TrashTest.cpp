// Deleting to the trash of a second volume (a memory disk of the test's own
// mount namespace): which trash folder is used, and which are refused because
// another user could have planted them to read what is deleted into them.
#include "kernel.h"
#include "shell.h"
#include "user.h"
#include "user/Harness.h"
#include "user_harness.h"

#include "../kernel/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Mounts a fresh memory disk, puts a photo in a private folder on it, prepares trash folders there
// and deletes the photo with SHFileOperation. One test walks a table of prepared folders and
// checks where the photo lands or that it stays; the other lets the error box open and reads it
// from a timer callback. A test skips when the disk cannot be mounted, and it must ask that before
// it creates anything below the mount point. Giving folders to another user needs root's rights in
// the namespace.
constexpr uid_t kOtherUser = 4321;

// A volume of its own, removed with the folder it is mounted on.
class SecondVolume {
public:
    SecondVolume()
    {
        // The variable's value is the reason shown when the test skips.
        if (const char* why = std::getenv("LUM_NO_MOUNT_NAMESPACE")) {
            m_problem = why;
            return;
        }
        if (::mount("lumtrash", m_dir.path().c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
            m_problem = "no memory disk could be mounted";
    }
    ~SecondVolume()
    {
        // Unmounts only what was mounted. This body runs before m_dir is destroyed, so the folder
        // is no longer a mount point when it is removed; MNT_DETACH works even while a file on the
        // disk is open.
        if (m_problem.empty())
            ::umount2(m_dir.path().c_str(), MNT_DETACH);
    }
    const std::string& Problem() const { return m_problem; }
    std::string operator/(const std::string& name) const { return m_dir / name; }

private:
    TempFolder m_dir;
    // Empty means that the disk is mounted; the destructor relies on it too.
    std::string m_problem;
};

std::string Uid() { return std::to_string(::getuid()); }

// The text with a final "U" standing for the user's number.
std::string WithUid(std::string text)
{
    // Only the last character counts: for user 1000 ".Trash-U" becomes ".Trash-1000", while
    // ".Trash" stays as it is.
    if (!text.empty() && text.back() == 'U')
        text.replace(text.size() - 1, 1, Uid());
    return text;
}

bool IsPrivateFolder(const std::string& path)
{
    struct stat st {};
    // lstat does not follow a link, so a link to a private folder fails the S_ISDIR check.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 0777) == 0700;
}

void MakeFolder(const std::string& path, mode_t mode, uid_t owner)
{
    // The mode is set by a separate chmod because the umask would cut bits from the one given at
    // creation.
    fs::create_directory(path);
    ::chmod(path.c_str(), mode);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
}

// The photo to delete, in a folder only the user may open.
std::string PrivatePhoto(const SecondVolume& volume)
{
    MakeFolder(volume / "photos", 0700, ::geteuid());
    const std::string photo = volume / "photos/a.jpg";
    // The temporary stream closes at the end of the statement, so the photo is on disk before it
    // is deleted.
    std::ofstream(photo) << "photo";
    return photo;
}

int DeleteToTrash(const std::string& path, WORD flags = FOF_NOERRORUI)
{
    // pFrom is a list of names closed by an empty one, hence the two zero characters.
    const std::string list = path + '\0' + '\0';
    SHFILEOPSTRUCT op {};
    op.wFunc = FO_DELETE;
    op.pFrom = list.c_str();
    // FOF_ALLOWUNDO asks for the trash instead of final deletion; the other fixed flags keep the
    // call from waiting for an answer.
    op.fFlags = static_cast<FILEOP_FLAGS>(FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | flags);
    return SHFileOperation(&op);
}

// One row of the table. prepare is a plain function pointer, so its lambdas capture nothing and
// work only through the volume passed in.
struct TrashCase {
    const char* name;
    void (*prepare)(const SecondVolume& volume);
    const char* trash; // where the photo goes, below the volume's top; null: refused
};

} // namespace

TEST(VolumeTrash, OnlyAFolderOfTheUserClosedToOthersReceivesDeletedPhotos)
{
    const TrashCase cases[] = {
        { "none yet: the user's own is made", [](const SecondVolume&) { }, ".Trash-U" },
        { "another user's planted in its place",
          [](const SecondVolume& v) { MakeFolder(v / WithUid(".Trash-U"), 0777, kOtherUser); }, nullptr },
        { "the user's own, open to others",
          [](const SecondVolume& v) { MakeFolder(v / WithUid(".Trash-U"), 0755, ::geteuid()); }, nullptr },
        { "a link in its place",
          [](const SecondVolume& v) {
              // The target is private and the user's own, so only the link can be the reason for
              // the refusal.
              MakeFolder(v / "elsewhere", 0700, ::geteuid());
              fs::create_directory_symlink(v / "elsewhere", v / WithUid(".Trash-U"));
          },
          nullptr },
        { "the volume's shared trash with its sticky bit",
          [](const SecondVolume& v) { MakeFolder(v / ".Trash", 01777, 0); }, ".Trash/U" },
        { "a shared trash without its sticky bit",
          [](const SecondVolume& v) { MakeFolder(v / ".Trash", 0777, kOtherUser); }, ".Trash-U" },
        { "a link to a sticky folder in place of the shared trash",
          [](const SecondVolume& v) {
              // The target has the sticky bit, so only the link rules it out as shared trash.
              MakeFolder(v / "sticky", 01777, 0);
              fs::create_directory_symlink(v / "sticky", v / ".Trash");
          },
          ".Trash-U" },
        { "another user's folder planted in the shared trash",
          [](const SecondVolume& v) {
              MakeFolder(v / ".Trash", 01777, 0);
              MakeFolder(v / WithUid(".Trash/U"), 0777, kOtherUser);
          },
          ".Trash-U" },
    };
    for (const TrashCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new disk for each row, so no trash folder is left over from the row before.
        SecondVolume volume;
        if (!volume.Problem().empty())
            GTEST_SKIP() << "SKIPPED LOUDLY: no second volume to delete from: " << volume.Problem();
        const std::string photo = PrivatePhoto(volume);
        c.prepare(volume);

        const int result = DeleteToTrash(photo);
        if (!c.trash) {
            EXPECT_NE(result, 0);
            EXPECT_TRUE(fs::exists(photo)) << "a refused photo stays where it is";
            // Looks in the link's target as well as under the planted name; a folder that a row
            // never made simply holds no photo.
            for (const std::string& planted : { volume / "elsewhere", volume / WithUid(".Trash-U") })
                EXPECT_FALSE(fs::exists(planted + "/files/a.jpg")) << planted;
            continue;
        }
        const std::string trash = volume / WithUid(c.trash);
        ASSERT_EQ(result, 0);
        EXPECT_FALSE(fs::exists(photo));
        EXPECT_TRUE(fs::exists(trash + "/files/a.jpg"));
        EXPECT_TRUE(fs::exists(trash + "/info/a.jpg.trashinfo"));
        EXPECT_TRUE(IsPrivateFolder(trash)) << trash << " is the user's and closed to others";
    }
}

namespace {

// A timer callback has no parameter for the test's own data, so the text travels through this
// global.
std::string g_boxText;

// Runs inside the box's message loop while the deletion is still waiting. It returns at each tick
// until a window is active, then collects the static texts and presses Enter.
void CALLBACK ReadAndCloseBox(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND box = GetActiveWindow();
    if (!box)
        return;
    // Stopped first, so that no later tick reads the box a second time.
    KillTimer(nullptr, id);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[32], text[1024];
        GetClassName(child, cls, sizeof cls);
        GetWindowText(child, text, sizeof text);
        if (std::string(cls) == "Static")
            g_boxText += text;
    }
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(box), "TrashTest-refused-trash-folder");
    lum::user::InjectKey(VK_RETURN, true, U"\r");
    lum::user::InjectKey(VK_RETURN, false);
}

} // namespace

TEST(VolumeTrash, ARefusedTrashFolderIsNamedToTheUser)
{
    SecondVolume volume;
    if (!volume.Problem().empty())
        GTEST_SKIP() << "SKIPPED LOUDLY: no second volume to delete from: " << volume.Problem();
    const std::string photo = PrivatePhoto(volume);
    const std::string planted = volume / WithUid(".Trash-U");
    MakeFolder(planted, 0777, kOtherUser);

    g_boxText.clear();
    // Must be set before the deletion, which does not return until the box is closed.
    SetTimer(nullptr, 0, 10, ReadAndCloseBox);
    // Passing 0 leaves out FOF_NOERRORUI, so the box may open.
    EXPECT_NE(DeleteToTrash(photo, 0), 0);
    EXPECT_NE(g_boxText.find(planted), std::string::npos) << g_boxText;
    EXPECT_NE(g_boxText.find("another user"), std::string::npos) << g_boxText;
    EXPECT_NE(g_boxText.find("\"a.jpg\" was not moved to the trash"), std::string::npos) << g_boxText;
    EXPECT_TRUE(fs::exists(photo));
    lum::user::PumpUntilIdle();
}
