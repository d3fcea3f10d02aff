#include "import/ImportCopyDlg.h"
#include "import/ImportFiling.h"

#include "ImportPictures.h"
#include "ImportTestSupport.h"
#include "env/RegKey.h"
#include "env/tests/FullDisk.h"
#include "photodb/DbManager.h"
#include "photodb/LinkRecords.h"
#include "photodb/RecordRef.h"
#include "resources/import_ids.h"

#include "kernel/CopyHook.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ImportCopyDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<DbManager>(dir / DbManager::kFileName);
        ASSERT_GT(db->CreateKeyword(0, "Folders"), 0);
    }
    void TearDown() override { db.reset(); }

    std::vector<ImportFileItem> Pictures(int count, const std::string& folder = "card/DCIM/100CANON")
    {
        std::vector<ImportFileItem> items;
        for (int i = 1; i <= count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
            std::string path = dir / (folder + "/" + name);
            WriteTestJpeg(path, i * 10);
            items.emplace_back(path);
        }
        return items;
    }

    int Run(std::vector<ImportFileItem>& items, const std::string& destination, bool registerThem = true)
    {
        ImportCopyDlg dialog;
        dialog.SetFileList(&items);
        dialog.SetDestination(destination.c_str());
        dialog.SetRegister(registerThem);
        dialog.SetManager(db.get());
        int result = static_cast<int>(dialog.DoModal());
        uri = dialog.GetKeywordUri();
        return result;
    }

    ImportTempDir dir;
    std::unique_ptr<DbManager> db;
    std::string uri;
};

TEST_F(ImportCopyDlgTest, CopiesEveryFileRegistersTheFolderAndFilesThePhotosUnderItsKeyword)
{
    RecordingPrompts prompts;
    auto items = Pictures(3);
    std::string destination = dir / "Pictures/2026-12-15";
    fs::create_directories(destination);
    ImportTempDir::Write(destination + "/IMG_0002.JPG", "already there");

    EXPECT_EQ(Run(items, destination), IDOK);
    EXPECT_TRUE(prompts.texts.empty());
    for (const ImportFileItem& item : items) {
        SCOPED_TRACE(item.GetSource());
        EXPECT_TRUE(item.IsCopied());
        EXPECT_EQ(ImportTempDir::Read(item.GetTarget()), ImportTempDir::Read(item.GetSource()));
    }
    EXPECT_EQ(items[1].GetTarget(), destination + "/IMG_0002_1.JPG");
    EXPECT_EQ(ImportTempDir::Read(destination + "/IMG_0002.JPG"), "already there");

    int keyword = db->GetKeywordID("2026-12-15", TRUE);
    ASSERT_GT(keyword, 0);
    EXPECT_FALSE(uri.empty());
    std::vector<RegisteredFolderRow> folders;
    ASSERT_TRUE(db->GetRegisteredFolders(folders));
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].FolderPath, destination);
    for (const ImportFileItem& item : items)
        EXPECT_GT(db->GetPhotoID(item.GetTarget().c_str(), TRUE), 0) << item.GetTarget();
}

TEST_F(ImportCopyDlgTest, AFileThatCannotBeCopiedStopsTheCopyAndIsNamedToTheUser)
{
    RecordingPrompts prompts;
    auto items = Pictures(3);
    std::string destination = dir / "Pictures/out";
    fs::create_directories(destination);
    fs::remove(items[1].GetSource()); // the card lost it

    EXPECT_EQ(Run(items, destination, false), IDCANCEL);
    EXPECT_TRUE(items[0].IsCopied());
    EXPECT_FALSE(items[1].IsCopied());
    EXPECT_FALSE(items[2].IsCopied()) << "the rest is not copied";
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_NE(prompts.texts[0].find(items[1].GetSource()), std::string::npos);
}

// A disk that fills up part way says so: the user is to make room, not to
// look for a fault of the card.
TEST_F(ImportCopyDlgTest, ADiskThatFillsUpStopsTheCopyAndSaysTheDiskIsFull)
{
    RecordingPrompts prompts;
    auto items = Pictures(3);
    {
        std::ofstream grow(items[1].GetSource(), std::ios::binary | std::ios::app);
        grow << std::string(400000, '\0');
    }
    const std::string destination = dir / "Pictures/full";
    lum::test::FullDisk disk(destination, 262144);
    if (!disk.Why().empty())
        GTEST_SKIP() << "no small disk to import to: " << disk.Why();

    EXPECT_EQ(Run(items, destination, false), IDCANCEL);
    EXPECT_TRUE(items[0].IsCopied());
    EXPECT_FALSE(items[1].IsCopied());
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], FormatImportString(IDS_IMPORT_DISK_FULL, items[1].GetSource()));
}

// A copied photo gets the mode a new file of the user gets, whatever mode the
// card shows its files with (a card mounted for its owner alone shows 0600,
// one mounted without the executable test 0755); a read-only one stays so.
TEST_F(ImportCopyDlgTest, ACopiedPhotoGetsTheModeOfANewFileOfTheUser)
{
    const struct {
        mode_t umask, card, photo;
    } cases[] = {
        { 022, 0600, 0644 },
        { 027, 0755, 0640 },
        { 077, 0644, 0600 },
        { 022, 0444, 0444 },
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.umask) + "-" + std::to_string(c.card);
        SCOPED_TRACE(name);
        auto items = Pictures(1, "card-" + name);
        ASSERT_EQ(::chmod(items[0].GetSource().c_str(), c.card), 0);
        const std::string destination = dir / ("Pictures/" + name);
        fs::create_directories(destination);
        const mode_t saved = ::umask(c.umask);
        const int result = Run(items, destination, false);
        ::umask(saved);
        ASSERT_EQ(result, IDOK);
        struct stat st {};
        ASSERT_EQ(::stat(items[0].GetTarget().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.photo);
    }
}

// A library whose disk is full refuses what the import files in it. The copy
// itself goes well and ends so, but no refused photo passes for filed: the
// user is told which photos are not in the library, and once the disk has
// room again the next start files them under the folder's keyword.
TEST_F(ImportCopyDlgTest, PhotosTheLibraryRefusesAreNamedAndFiledAtTheNextStart)
{
    SmallDisk disk(dir / "library", 1 << 20);
    if (!disk.Why().empty())
        GTEST_SKIP() << "no disk to fill under the library: " << disk.Why();
    for (const bool newFolder : { true, false }) {
        const std::string name = newFolder ? "Trip" : "Earlier";
        SCOPED_TRACE(newFolder ? "into a new folder" : "into an earlier import's folder");
        db.reset();
        disk.Free();
        const std::string library = dir / ("library/" + name + "/" + DbManager::kFileName);
        fs::create_directories(fs::path(library).parent_path());
        db = std::make_unique<DbManager>(library);
        // A library in use, which the next start keeps as it is.
        ASSERT_TRUE(db->MarkFirstRunFinished());
        RegKey(RegKey::UserSuite, nullptr).DeleteValue("FinishedInitDB");
        const int folders = db->CreateKeyword(0, "Folders");
        ASSERT_GT(folders, 0);
        const std::string destination = dir / ("Pictures/" + name);
        fs::create_directories(destination);
        if (!newFolder) {
            ASSERT_GT(db->CreateKeyword(folders, name.c_str()), 0);
        }
        auto items = Pictures(3, "card-" + name);
        disk.Fill();
        RecordingPrompts prompts;

        EXPECT_EQ(Run(items, destination, newFolder), IDOK) << "every photo was copied";

        ASSERT_EQ(prompts.texts.size(), 1u) << "the refusal is told";
        int refused = 0;
        for (const ImportFileItem& item : items) {
            ASSERT_TRUE(item.IsCopied());
            const std::string photo = fs::path(item.GetTarget()).filename().string();
            if (db->GetPhotoID(item.GetTarget().c_str(), TRUE) < 1) {
                ++refused;
                EXPECT_NE(prompts.texts[0].find("\n" + photo), std::string::npos) << photo << " is named";
            }
        }
        EXPECT_GT(refused, 0) << "the full disk refused the photos";

        // The next start, with room again.
        disk.Free();
        db.reset();
        db = std::make_unique<DbManager>(library);
        EXPECT_EQ(ImportFiling::FileEarlierRefusals(db.get()), 0);
        const int keyword = db->GetKeywordID(name.c_str(), TRUE);
        ASSERT_GT(keyword, 0);
        RecordRef filed(new GetPhotoListByKeyword(nullptr, nullptr, keyword));
        ASSERT_TRUE(db->Submit(filed.Get(), nullptr, TRUE) && filed->GetPhotoIDs());
        for (const ImportFileItem& item : items) {
            const int photo = db->GetPhotoID(item.GetTarget().c_str(), TRUE);
            EXPECT_GT(photo, 0) << item.GetTarget();
            EXPECT_EQ(std::count(filed->GetPhotoIDs()->begin(), filed->GetPhotoIDs()->end(), photo), 1)
                << item.GetTarget() << " is filed under the folder's keyword, once";
        }
        std::vector<RegisteredFolderRow> registered;
        db->GetRegisteredFolders(registered);
        EXPECT_EQ(registered.size(), newFolder ? 1u : 0u) << "a new folder is registered";
        std::vector<std::string> left;
        RegKey(RegKey::UserProgram, "Acquire\\Library Refused Photos").EnumStringValues(left);
        EXPECT_TRUE(left.empty()) << "nothing is left to file";
        EXPECT_EQ(ImportFiling::FileEarlierRefusals(db.get()), 0);
    }
}

TEST_F(ImportCopyDlgTest, NothingToCopyEndsAsCancelledWithAMessage)
{
    RecordingPrompts prompts;
    std::vector<ImportFileItem> none;
    EXPECT_EQ(Run(none, dir / "Pictures/empty", false), IDCANCEL);
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], LoadImportString(IDS_IMPORT_NOTHING_COPIED));
}

// Answers the question to stop with the given reply. The copy of the first
// picture is held, once under way, until the question is asked: the worker is
// then in the middle of a copy, the click is taken while it copies, and the
// dialog's picture shows the copy under way. The copy ends while the question
// is open, and the worker is held before the next file.
//
// The click waits until the worker holds in the first picture's copy: a click
// before the worker reached the first file would hold it before that file.
class CancellingPrompts : public RecordingPrompts {
public:
    CancellingPrompts(int reply, std::string first, std::string picture)
        : RecordingPrompts(reply), m_first(std::move(first)), m_picture(std::move(picture))
    {
        s_current = this;
        lum::kernel::SetCopyHook(HoldTheFirstCopyUntilAsked);
    }
    ~CancellingPrompts() override
    {
        lum::kernel::SetCopyHook(nullptr);
        s_current = nullptr;
    }
    int Show(const std::string& text, UINT style) override
    {
        if (texts.empty()) {
            if (HWND dialog = GetActiveWindow())
                saved = lum::user::SaveTestPicture(lum::user::GrabWindowPixels(dialog), m_picture);
            m_asked.store(true);
        }
        return RecordingPrompts::Show(text, style);
    }
    // A timer procedure that presses Cancel once the worker is held in the first copy.
    static void CALLBACK ClickCancelWhileTheFirstFileIsCopied(HWND window, UINT message, UINT_PTR id, DWORD time)
    {
        if (s_current && s_current->m_underWay.load())
            ClickCancelWhenShown(window, message, id, time);
    }
    std::string saved;

private:
    // The worker's copy hook: holds the first picture's copy, once begun,
    // until the question was asked (for ten seconds at most, should no one ask).
    static void HoldTheFirstCopyUntilAsked(const char* source, long long copied)
    {
        CancellingPrompts* self = s_current;
        if (!self || copied != 0 || self->m_first != source)
            return;
        self->m_underWay.store(true);
        for (int waited = 0; !self->m_asked.load() && waited < 10000; waited += 5)
            ::Sleep(5);
    }

    static inline CancellingPrompts* s_current = nullptr;
    const std::string m_first;
    std::string m_picture;
    std::atomic<bool> m_underWay { false };
    std::atomic<bool> m_asked { false };
};

TEST_F(ImportCopyDlgTest, CancelHoldsTheCopyBeforeTheNextFileWhileTheUserIsAsked)
{
    for (int reply : { IDCANCEL, IDOK }) {
        SCOPED_TRACE(reply == IDOK ? "cancel confirmed" : "cancel withdrawn");
        std::string folder = reply == IDOK ? "confirmed" : "withdrawn";
        auto items = Pictures(10, "card-" + folder);
        ImportTempDir::Write(items[0].GetSource(), "first picture");
        CancellingPrompts prompts(reply, items[0].GetSource(), "import-copy-" + folder);
        std::string destination = dir / ("Pictures/" + folder);
        fs::create_directories(destination);

        ImportCopyDlg dialog;
        dialog.SetFileList(&items);
        dialog.SetDestination(destination.c_str());
        SetTimer(nullptr, 0, 10, CancellingPrompts::ClickCancelWhileTheFirstFileIsCopied);
        int result = static_cast<int>(dialog.DoModal());

        ASSERT_EQ(prompts.texts.size(), 1u);
        EXPECT_EQ(prompts.texts[0], LoadImportString(IDS_IMPORT_ASK_CANCEL));
        EXPECT_FALSE(prompts.saved.empty());
        int copied = 0;
        for (const ImportFileItem& item : items) {
            copied += item.IsCopied();
            EXPECT_EQ(fs::exists(destination + "/" + fs::path(item.GetSource()).filename().string()), item.IsCopied());
        }
        EXPECT_EQ(ImportTempDir::Read(destination + "/IMG_0001.JPG"), "first picture");
        if (reply == IDCANCEL) {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(copied, 10) << "the copy went on";
        } else {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(copied, 1) << "the file under way was finished, no other begun";
        }
    }
}

} // namespace
