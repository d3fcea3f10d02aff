// A card made elsewhere (an ext4 stick, a share) may carry links: a camera
// folder that is a link to a folder of the user's, a photo that is a link to
// a private file. The card is a real file system here, an ext2 image mounted
// below /media in the test's own mount namespace (scripts/in-mount-namespace),
// which the desktop's volume monitor lists as it lists a card. The wizard lists
// only the card's own folders and files, imports only them, and the deletion
// of the originals never deletes through a link, even one put in a listed
// folder's place after the listing.
#include "WizardTestSupport.h"

#include "ImportPictures.h"
#include "ImportTestSupport.h"

#include "appframe/SceneTable.h"
#include "import/DcfRules.h"
#include "import/DriveSource.h"
#include "import/ImportFileItem.h"
#include "import/ui/ImportSelectDstWnd.h"
#include "import/ui/LumarcSceneAcquisition.h"
#include "import/ui/LumarcSceneAcquisition2.h"
#include "import/ui/SelectCameraWnd.h"
#include "resources/import_ids.h"
#include "resources/resource.h"

#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIComboBox.h"

#include "env/RegKey.h"
#include "kernel_files.h"
#include "user_harness.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

int Shell(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()); }

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CardLinks : public wiztest::WizardTest {
protected:
    void SetUp() override
    {
        if (const char* why = std::getenv("LUM_NO_MOUNT_NAMESPACE"))
            GTEST_SKIP() << "SKIPPED LOUDLY: the card must be a real mount: " << why;
        WizardTest::SetUp();
        RegKey(RegKey::UserProgram, "Acquire").SetString("CameraModel", "");
        RegKey(RegKey::UserProgram, "Acquire").SetString("CameraPort", "");
        home = std::getenv("HOME");
        scans = home + "/Documents/scans";
        // The user's own files, which the card's links point at.
        WriteTestJpeg(scans + "/DSC00002.JPG", 90);
        ImportTempDir::Write(home + "/secret.txt", "the user's secret");

        // The card, filled before it is made: one real camera folder, a camera
        // folder that is a link to the scans, one holding a link to the secret.
        const std::string content = dir / "content";
        WriteTestJpeg(content + "/DCIM/100CANON/DSC00001.JPG", 40);
        fs::create_directories(content + "/DCIM/101LINKS");
        fs::create_symlink(scans, content + "/DCIM/100LINKS");
        fs::create_symlink(home + "/secret.txt", content + "/DCIM/101LINKS/DSC00003.JPG");
        mountPoint = "/media/lumarchive-links-" + std::to_string(getpid());
        const std::string image = dir / "card.img";
        if (Shell("mkfs.ext2 -q -F -L CARD -d '" + content + "' '" + image + "' 2048") != 0)
            GTEST_SKIP() << "SKIPPED LOUDLY: mkfs.ext2 cannot make the card image";
        ASSERT_EQ(Shell("mkdir -p '" + mountPoint + "'"), 0);
        mounted = Shell("mount -o loop '" + image + "' '" + mountPoint + "'") == 0;
        if (!mounted)
            GTEST_SKIP() << "SKIPPED LOUDLY: no loop device to mount the card image on";
        MakeWizardWindow();
    }
    void TearDown() override
    {
        WizardTest::TearDown();
        if (mounted)
            Shell("umount '" + mountPoint + "'");
        if (!mountPoint.empty())
            rmdir(mountPoint.c_str());
    }
    // The device step's scan, its one cell clicked, a new folder of the name
    // started: the copies made and the review's items handed over.
    void ImportTheCardsCell(const std::string& folder)
    {
        const int keyword = DbManager::Instance()->CreateKeyword(0, LoadImportString(IDS_KEYWORD_FOLDERS).c_str());
        ASSERT_TRUE(keyword > 0 || DbManager::Instance()->GetKeywordID(LoadImportString(IDS_KEYWORD_FOLDERS).c_str(), TRUE) > 0);
        wiztest::ScriptedPrompts prompts;
        Manager()->ChangeScene(scenes::kImportSelectDevice);
        auto* step0 = Current<LumarcSceneAcquisition>();
        ASSERT_NE(step0, nullptr);
        ASSERT_TRUE(PumpUntil([step0] { return !step0->GetChooser()->IsScanning(); }, 20000));
        const auto& cells = step0->GetChooser()->GetCellList();
        ASSERT_EQ(cells.size(), 1u) << "neither the linked folder nor the folder of a linked file is a camera folder";
        const std::string name = cells[0]->GetName();
        EXPECT_EQ(name.substr(name.size() - 11), " (100CANON)") << name;
        EXPECT_EQ(cells[0]->toImport, 1);
        uitest::Pump();
        EXPECT_FALSE(SavePicture(Frame()->GetSafeHwnd(), "card-links-device-step").empty());
        uitest::Click(step0->GetChooser()->GetSafeHwnd(), CRect(step0->GetChooser()->PictureAreaOf(*cells[0])).CenterPoint());
        ASSERT_TRUE(PumpUntil([this] { return Current<LumarcSceneAcquisition2>() != nullptr; }));
        ImportSelectDstWnd* destination = Current<LumarcSceneAcquisition2>()->GetDestinationWindow();
        ASSERT_NE(destination, nullptr);
        destination->GetFolderCombo()->SetCurSel(-1);
        destination->GetFolderCombo()->SetWindowText(folder.c_str());
        uitest::Click(destination->GetStartButton()->GetSafeHwnd(), POINT { 60, 25 });
        GlobalValues& values = Values();
        ASSERT_TRUE(PumpUntil([&values] { return values.GetCurrentItems() != nullptr; }));
    }
    static std::vector<std::string> Imported(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(wiztest::PictureFolder() + "/" + folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ImportTempDir dir;
    std::string home, scans, mountPoint;
    bool mounted { false };
};

TEST_F(CardLinks, OnlyTheCardsOwnPhotosAreListedImportedAndDeleted)
{
    // The drive source's listing (the lenient names) as the wizard's scan.
    DriveSource drives;
    drives.EnumerateDevices();
    int index = -1;
    for (int i = 0; i < drives.GetDeviceCount(); ++i)
        if (drives.GetDeviceName(i) == mountPoint)
            index = i;
    ASSERT_GE(index, 0);
    EXPECT_EQ(ListCameraFiles(mountPoint.c_str()).GetPaths(), (std::vector<std::string> { mountPoint + "/DCIM/100CANON/DSC00001.JPG" }));

    ImportTheCardsCell("Holiday");
    EXPECT_EQ(Imported("Holiday"), (std::vector<std::string> { "DSC00001.JPG" })) << "no file of the user's came in as a photo";

    // The originals deleted at the end: the card's own photo goes, the
    // user's files stay.
    Values().SetBool("Import File Delete", TRUE);
    std::vector<std::string> listed;
    Values().GetStringList("Import File List to Delete", listed);
    ASSERT_EQ(listed, (std::vector<std::string> { mountPoint + "/DCIM/100CANON/DSC00001.JPG" }));
    wiztest::ScriptedPrompts prompts({ IDYES });
    DeleteImportedSources();
    EXPECT_FALSE(fs::exists(mountPoint + "/DCIM/100CANON/DSC00001.JPG"));
    EXPECT_TRUE(fs::exists(scans + "/DSC00002.JPG"));
    EXPECT_EQ(ReadAll(home + "/secret.txt"), "the user's secret");
}

// The card changes between the listing and the deletion (a share another
// user writes to): its camera folder is now a link to the user's scans,
// which hold a file of the same name. Deleting the originals deletes nothing
// of the user's, and says it could not delete.
TEST_F(CardLinks, AFolderSwappedForALinkAfterTheListingIsNeverDeletedThrough)
{
    ImportTheCardsCell("Trip");
    const std::string camera = mountPoint + "/DCIM/100CANON";
    fs::rename(camera, mountPoint + "/DCIM/100MOVED");
    fs::create_symlink(scans, camera);
    WriteTestJpeg(scans + "/DSC00001.JPG", 70);
    const std::string precious = ReadAll(scans + "/DSC00001.JPG");

    Values().SetBool("Import File Delete", TRUE);
    wiztest::ScriptedPrompts prompts({ IDYES, IDOK });
    DeleteImportedSources();
    EXPECT_EQ(ReadAll(scans + "/DSC00001.JPG"), precious) << "the user's file of the same name stays";
    EXPECT_TRUE(fs::exists(mountPoint + "/DCIM/100MOVED/DSC00001.JPG"));

    // So does the item of an automatic import, deleting its source after the copy.
    ImportFileItem item(camera + "/DSC00001.JPG");
    ASSERT_TRUE(item.CopyTo((wiztest::PictureFolder() + "/Trip").c_str()));
    EXPECT_FALSE(item.DeleteSource());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadAll(scans + "/DSC00001.JPG"), precious);
}

} // namespace
