#include "import/VLAutoAcquire.h"

#include "import/ImportLog.h"

#include "ImportPictures.h"
#include "ImportTestSupport.h"
#include "env/AppEnv.h"
#include "env/RegKey.h"
#include "photodb/DbManager.h"
#include "resources/import_ids.h"
#include "env/TextFunctions.h"
#include "env/tests/FullDisk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/mount.h>
#include <iterator>

namespace {

class VLAutoAcquireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegKey(RegKey::UserProgram, "Acquire").SetString("LogFileName", "tester.fws");
        db = std::make_unique<DbManager>(dir / DbManager::kFileName);
        ASSERT_GT(db->CreateKeyword(0, "Folders"), 0);
        pictures = AppEnv::Instance()->GetMyPicturesPath();
    }
    void TearDown() override
    {
        db.reset();
        // The dated folders this test made in the user's pictures.
        for (const std::string& made : madeFolders)
            fs::remove_all(made);
    }
    // One automatic import as the browser runs it; the target folder, "" when
    // nothing was imported.
    std::string Import(bool allTypes = false, bool onlyNew = true)
    {
        VLAutoAcquire acquire(allTypes, onlyNew);
        acquire.SetManager(db.get());
        if (!acquire.SetDrive(card.root().c_str()) || !acquire.MakeFileList())
            return {};
        EXPECT_TRUE(acquire.ImportFile());
        madeFolders.push_back(acquire.GetTargetFolder());
        return acquire.GetTargetFolder();
    }
    // The same with an acquire of the test's own, kept for what follows the
    // copy (deleting the originals); every step must succeed.
    void ImportKeepingTheAcquire(VLAutoAcquire& acquire)
    {
        acquire.SetManager(db.get());
        ASSERT_TRUE(acquire.SetDrive(card.root().c_str()));
        ASSERT_TRUE(acquire.MakeFileList());
        ASSERT_TRUE(acquire.ImportFile());
        madeFolders.push_back(acquire.GetTargetFolder());
    }

    ImportTempDir dir;
    TestCard card { dir.path() };
    std::unique_ptr<DbManager> db;
    std::string pictures;
    std::vector<std::string> madeFolders;
};

TEST_F(VLAutoAcquireTest, ACardIsImportedIntoTheNextFreeDatedFolderAndOnlyOnce)
{
    RecordingPrompts prompts;
    WriteTestJpeg(card.root() + "/DCIM/100CANON/IMG_0001.JPG", 10);
    WriteTestJpeg(card.root() + "/DCIM/100CANON/IMG_0002.JPG", 20);
    WriteTestJpeg(card.root() + "/DCIM/101CANON/IMG_0003.JPG", 30);
    card.Put("DCIM/100CANON/NOTES.TXT", "not a picture");
    WriteTestJpeg(card.root() + "/DCIM/100CANON/.IMG_0004.JPG", 40); // hidden
    WriteTestJpeg(card.root() + "/DCIM/100canon/IMG_0005.JPG", 50);  // no camera folder by the strict rule

    std::string date = VLAutoAcquire::TodayText();
    ASSERT_EQ(date.find('/'), std::string::npos);
    fs::create_directories(pictures + "/" + date);
    fs::create_directories(pictures + "/" + date + " (1)");
    madeFolders = { pictures + "/" + date, pictures + "/" + date + " (1)" };

    std::string target = Import();
    EXPECT_EQ(target, pictures + "/" + date + " (2)");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(target))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG" }));
    EXPECT_TRUE(prompts.texts.empty());
    EXPECT_GT(db->GetPhotoID((target + "/IMG_0001.JPG").c_str(), TRUE), 0);
    EXPECT_TRUE(fs::exists(card.root() + "/tester.fws"));

    EXPECT_EQ(Import(), "") << "a second import of the same card lists nothing new";

    // A picture edited on the card is offered again.
    WriteTestJpeg(card.root() + "/DCIM/100CANON/IMG_0002.JPG", 99);
    VLAutoAcquire again(false, true);
    ASSERT_TRUE(again.SetDrive(card.root().c_str()));
    ASSERT_TRUE(again.MakeFileList());
    ASSERT_EQ(again.GetFileList().size(), 1u);
    EXPECT_EQ(again.GetFileList()[0].GetSource(), card.root() + "/DCIM/100CANON/IMG_0002.JPG");

    VLAutoAcquire everything(true, false);
    ASSERT_TRUE(everything.SetDrive(card.root().c_str()));
    ASSERT_TRUE(everything.MakeFileList());
    EXPECT_EQ(everything.GetFileList().size(), 4u) << "all types: the text file too, never the hidden one";
}

// The user's picture folder is on a disk mounted read-only: the dated folder
// cannot be made, and the user is told so with the cause, not that the
// first picture could not be copied; nothing is logged as imported.
TEST_F(VLAutoAcquireTest, AFolderThatCannotBeMadeIsToldWithItsCause)
{
    RecordingPrompts prompts;
    WriteTestJpeg(card.root() + "/DCIM/100CANON/IMG_0001.JPG", 10);
    lum::test::FullDisk disk(pictures);
    if (!disk.Why().empty())
        GTEST_SKIP() << "no disk of the test's own: " << disk.Why();
    ASSERT_EQ(::mount(nullptr, pictures.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr), 0)
        << std::strerror(errno);
    VLAutoAcquire acquire(false, true);
    acquire.SetManager(db.get());
    ASSERT_TRUE(acquire.SetDrive(card.root().c_str()));
    ASSERT_TRUE(acquire.MakeFileList());
    EXPECT_FALSE(acquire.ImportFile());
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], WithSystemCause(FormatImportString(IDS_IMPORT_AUTO_NOT_MADE, acquire.GetTargetFolder()),
                                                ERROR_WRITE_PROTECT));
    EXPECT_FALSE(acquire.GetFileList()[0].IsCopied());
    VLAutoAcquire again(false, true);
    ASSERT_TRUE(again.SetDrive(card.root().c_str()));
    EXPECT_TRUE(again.MakeFileList()) << "the picture is still offered as new";
}

TEST_F(VLAutoAcquireTest, OnlyAnImportMediumIsAccepted)
{
    VLAutoAcquire acquire(false, true);
    EXPECT_FALSE(acquire.SetDrive(card.root().c_str())) << "no camera pictures yet";
    EXPECT_FALSE(acquire.MakeFileList());
    EXPECT_FALSE(acquire.SetDrive((dir / "gone").c_str()));
    card.Put("DCIM/100CANON/IMG_0001.JPG", "not really a picture");
    EXPECT_TRUE(acquire.SetDrive((card.root() + "/DCIM").c_str())) << "any path on the medium names it";
    EXPECT_FALSE(acquire.MakeFileList()) << "a file that is not an image is left out";

    RecordingPrompts prompts;
    EXPECT_TRUE(acquire.ImportFile()) << "nothing listed, nothing failed";
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], LoadImportString(IDS_IMPORT_NOTHING_NEW));
}

TEST_F(VLAutoAcquireTest, OriginalsAreDeletedOnlyWhenTheirCopiesAreWhole)
{
    RecordingPrompts prompts;
    for (int i = 1; i <= 3; ++i)
        WriteTestJpeg(card.root() + "/DCIM/100CANON/IMG_000" + std::to_string(i) + ".JPG", i * 10);
    VLAutoAcquire acquire(false, true);
    ASSERT_NO_FATAL_FAILURE(ImportKeepingTheAcquire(acquire));

    // One copy was damaged after the import, another removed: their
    // originals must stay, and the user is told which and why.
    ImportTempDir::Write(acquire.GetTargetFolder() + "/IMG_0002.JPG", "cut");
    fs::remove(acquire.GetTargetFolder() + "/IMG_0003.JPG");
    EXPECT_FALSE(acquire.DeleteOriginals());
    EXPECT_FALSE(fs::exists(card.root() + "/DCIM/100CANON/IMG_0001.JPG"));
    EXPECT_TRUE(fs::exists(card.root() + "/DCIM/100CANON/IMG_0002.JPG"));
    EXPECT_TRUE(fs::exists(card.root() + "/DCIM/100CANON/IMG_0003.JPG"));
    ASSERT_EQ(prompts.texts.size(), 1u) << "the reason is shown once";
    EXPECT_NE(prompts.texts[0].find(LoadImportString(IDS_IMPORT_COPY_GONE_KEPT)), std::string::npos) << prompts.texts[0];
    EXPECT_NE(prompts.texts[0].find("IMG_0002.JPG"), std::string::npos) << prompts.texts[0];
    EXPECT_NE(prompts.texts[0].find("IMG_0003.JPG"), std::string::npos) << prompts.texts[0];
}

// A card whose lock switch is set (its file system mounted read-only) keeps
// its pictures, and the user is told it is write-protected, not only that
// access was denied.
TEST_F(VLAutoAcquireTest, AWriteProtectedCardKeepsItsOriginalsAndIsToldAsSuch)
{
    SmallDisk disk(card.root(), 8 << 20);
    if (!disk.Why().empty())
        GTEST_SKIP() << "no card of its own to lock: " << disk.Why();
    RecordingPrompts prompts;
    const std::string picture = card.root() + "/DCIM/100CANON/IMG_0001.JPG";
    WriteTestJpeg(picture, 10);
    VLAutoAcquire acquire(false, true);
    ASSERT_NO_FATAL_FAILURE(ImportKeepingTheAcquire(acquire));
    ASSERT_TRUE(disk.MakeReadOnly());

    EXPECT_FALSE(acquire.DeleteOriginals());
    EXPECT_TRUE(fs::exists(picture));
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_NE(prompts.texts[0].find("write protected"), std::string::npos) << prompts.texts[0];
}

// The card changes between the copy and the user's yes to deleting the
// originals (another card of the same name put in the reader, the camera
// writing to it): a picture under an imported one's name, even of the same
// size, is not the one imported and stays, named to the user.
TEST_F(VLAutoAcquireTest, AnOriginalReplacedAfterItsCopyIsNeverDeleted)
{
    RecordingPrompts prompts;
    const std::string first = card.root() + "/DCIM/100CANON/IMG_0001.JPG";
    const std::string second = card.root() + "/DCIM/100CANON/IMG_0002.JPG";
    WriteTestJpeg(first, 10);
    WriteTestJpeg(second, 20);
    VLAutoAcquire acquire(false, true);
    ASSERT_NO_FATAL_FAILURE(ImportKeepingTheAcquire(acquire));

    const auto size = fs::file_size(second);
    fs::remove(second);
    WriteTestJpeg(second, 200);
    ASSERT_EQ(fs::file_size(second), size) << "a picture the size check alone lets through";
    std::ifstream in(second, std::ios::binary);
    const std::string newPicture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    EXPECT_FALSE(acquire.DeleteOriginals());
    EXPECT_FALSE(fs::exists(first));
    ASSERT_TRUE(fs::exists(second)) << "a picture never imported was deleted";
    std::ifstream after(second, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), newPicture);
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_NE(prompts.texts[0].find("IMG_0002.JPG"), std::string::npos) << prompts.texts[0];
}

// The card is not the user's to trust: whatever already has the name of the
// log's temporary file (a link planted to a file of the user, a file a killed
// save left) is never written through, and the log is written all the same.
TEST_F(VLAutoAcquireTest, TheLogIsNeverWrittenThroughWhatTheCardHoldsUnderItsTemporaryName)
{
    const std::string secret = dir / "secret.txt";
    for (const bool link : { true, false }) {
        SCOPED_TRACE(link ? "a planted link" : "a leftover file");
        ImportTempDir::Write(secret, "the user's own");
        const std::string temporary = card.root() + "/~tmp.fws";
        fs::remove(temporary);
        if (link)
            fs::create_symlink(secret, temporary);
        else
            ImportTempDir::Write(temporary, "cut off");
        fs::remove(card.root() + "/tester.fws");
        const std::string picture = card.root() + "/DCIM/100CANON/IMG_000" + std::to_string(link ? 1 : 2) + ".JPG";
        WriteTestJpeg(picture, link ? 10 : 20);
        RecordingPrompts prompts;

        EXPECT_NE(Import(), "");

        EXPECT_TRUE(prompts.texts.empty());
        EXPECT_EQ(ImportTempDir::Read(secret), "the user's own");
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(card.root() + "/tester.fws"))) << "not the planted link";
        ImportLog log;
        log.SetDrive(card.root().c_str());
        ASSERT_TRUE(log.Load(true));
        EXPECT_TRUE(log.Contains(picture.c_str()));
    }
}

} // namespace
