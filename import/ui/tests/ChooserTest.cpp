// Choosing single files: the chooser of a card folder opened from its cell's
// link, a camera's pictures with the camera's own previews, and the picked
// device found again by its identity when the device list changed.
#include "WizardTestSupport.h"

#include "ExifPhotos.h"
#include "ImportPictures.h"
#include "ImportTestSupport.h"

#include "appframe/SceneTable.h"
#include "import/CameraSource.h"
#include "import/ImportFileItem.h"
#include "import/SourceManager.h"
#include "import/ui/ImportFileSelectDlg.h"
#include "import/ui/LumarcSceneAcquisition.h"
#include "import/ui/LumarcSceneAcquisition2.h"
#include "import/ui/SelectCameraWnd.h"
#include "render/RenderCell.h"
#include "resources/import_wizard_ids.h"

#include "env/RegKey.h"

#include <cstdlib>

using shelltest::QueueClickAtMiddle;
using shelltest::ShownWindow;
using shelltest::WhenReady;

namespace {

// Drives the file chooser through real windows and clicks, then a camera source, the chooser's
// grid and the lookup of a picked device directly. The fixture makes the wizard window, waits for
// the scan of its temporary folder and clicks the link of the single cell found; what is to happen
// inside the dialog is queued before that click. What was chosen is then read from the acquisition
// interface's photo folder data, once the wizard has reached its next step. The device test needs
// no fixture: it builds lists from a fake camera source and asks each for the same identity.
class FileChooser : public wiztest::WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        // ChooseFrom counts on exactly one cell, so no camera model may be left in the settings
        // when the window is made.
        RegKey(RegKey::UserProgram, "Acquire").SetString("CameraModel", "");
        MakeWizardWindow();
    }
    void TearDown() override
    {
        WizardTest::TearDown();
    }
    // Opens the chooser from the folder cell's link; `inDialog` runs in it.
    void ChooseFrom(const std::function<void(HWND, ImportImageSelectWnd*)>& inDialog)
    {
        Manager()->ChangeScene(scenes::kImportSelectDevice);
        auto* step = Current<LumarcSceneAcquisition>();
        // A failed ASSERT leaves only this helper, not the calling test, which goes on to its own
        // checks.
        ASSERT_NE(step, nullptr);
        // The cells are complete only once the scan has ended, so neither the count nor the link's
        // place may be read earlier.
        ASSERT_TRUE(PumpUntil([step] { return !step->GetChooser()->IsScanning(); }));
        ASSERT_EQ(step->GetChooser()->GetCellList().size(), 1u);
        // This has to be queued before the click below, because it is the click that brings the
        // dialog up.
        WhenReady([] { return ShownWindow("Choose Pictures") != nullptr; }, [inDialog] {
            HWND dialog = ShownWindow("Choose Pictures");
            inDialog(dialog, static_cast<ImportImageSelectWnd*>(CWnd::FromHandle(::GetDlgItem(dialog, IDC_IMPORT_FILE_GRID))));
        });
        const CRect link(step->GetChooser()->ButtonAreaOf(*step->GetChooser()->GetCellList()[0]));
        uitest::Click(step->GetChooser()->GetSafeHwnd(), link.CenterPoint());
        uitest::Pump();
    }
    // The test framework builds a new fixture for each test, so no card or camera folder carries
    // over to the next one.
    ImportTempDir dir;
};

// The dialog runs three times over the same card: one file ticked, none ticked with Yes, and
// Cancel. Stepping back to the first scene in between lets ChooseFrom start afresh.
TEST_F(FileChooser, OpensWithNothingTickedAndOkWithNothingTickedOffersEveryFile)
{
    TestCard card(dir.path());
    std::vector<std::string> files;
    for (int i = 1; i <= 3; ++i) {
        files.push_back(card.root() + "/DCIM/100MSDCF/DSC0000" + std::to_string(i) + ".JPG");
        // Levels 50, 100 and 150 give each picture a brightness of its own.
        WriteTestJpeg(files.back(), i * 50);
    }

    // No keeps the dialog open; one ticked file is then what goes on.
    wiztest::ScriptedPrompts prompts({ IDNO });
    // Results are gathered inside the dialog and checked after it closes. The starting values fail
    // those checks, so a handler that never ran cannot pass: -1 is neither the 0 nor the 1
    // expected.
    int checkedAtFirst = -1;
    bool stayedOpen = false;
    bool thumbnailsShown = false;
    int checkedAfterClicks = -1;
    CSize grown;
    CRect okBefore;
    CRect okAfter;
    HICON taskBarIcon = nullptr;
    ChooseFrom([&](HWND dialog, ImportImageSelectWnd* grid) {
        taskBarIcon = reinterpret_cast<HICON>(::SendMessage(dialog, WM_GETICON, ICON_BIG, 0));
        checkedAtFirst = grid->GetCheckedCount();
        // Thumbnails arrive while messages are pumped, so this waits for the last cell but gives
        // up after a limit and reports false.
        thumbnailsShown = PumpUntil([grid] {
            for (RenderCell* cell : grid->GetCells())
                if (!cell->GetItem()->HasThumbnail())
                    return false;
            return true;
        }, 5000);
        uitest::Pump();
        SavePicture(dialog, "file-chooser");
        ::SendMessage(dialog, WM_COMMAND, IDC_IMPORT_FILE_OK, 0);
        // SendMessage returns only when OK has been handled, so the question was already answered
        // No by now.
        stayedOpen = ::IsWindow(dialog) && ::IsWindowVisible(dialog);
        // A click ticks a cell, a second click unticks it again.
        uitest::Click(grid->GetSafeHwnd(), CRect(grid->GetCellRect(0)).CenterPoint());
        // With the click before and the one after, the ticked cells go from {0} to {0, 1} to {1}:
        // one stays ticked, and it is the second file.
        uitest::Click(grid->GetSafeHwnd(), CRect(grid->GetCellRect(1)).CenterPoint());
        uitest::Click(grid->GetSafeHwnd(), CRect(grid->GetCellRect(0)).CenterPoint());
        checkedAfterClicks = grid->GetCheckedCount();
        // A wider and taller dialog: the grid stretches, OK and Cancel keep to the corner.
        CRect frame;
        CRect gridBefore;
        ::GetWindowRect(dialog, &frame);
        ::GetWindowRect(grid->GetSafeHwnd(), &gridBefore);
        ::GetWindowRect(::GetDlgItem(dialog, IDC_IMPORT_FILE_OK), &okBefore);
        ::MoveWindow(dialog, frame.left, frame.top, frame.Width() + 200, frame.Height() + 100, TRUE);
        uitest::Pump();
        CRect gridAfter;
        ::GetWindowRect(grid->GetSafeHwnd(), &gridAfter);
        ::GetWindowRect(::GetDlgItem(dialog, IDC_IMPORT_FILE_OK), &okAfter);
        // Only the difference in size counts, so the expected 200 by 100 holds whatever size the
        // dialog opened with.
        grown = gridAfter.Size() - gridBefore.Size();
        SavePicture(dialog, "file-chooser-wide");
        // The click is queued rather than sent, so this handler can finish before OK closes the
        // dialog.
        QueueClickAtMiddle(::GetDlgItem(dialog, IDC_IMPORT_FILE_OK));
    });
    ASSERT_TRUE(PumpUntil([this] { return Current<LumarcSceneAcquisition2>() != nullptr; }));
    EXPECT_EQ(checkedAtFirst, 0);
    EXPECT_NE(taskBarIcon, nullptr) << "the program's icon stands for the dialog in the task bar";
    EXPECT_TRUE(thumbnailsShown) << "every file's thumbnail arrives in its cell";
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(checkedAfterClicks, 1);
    EXPECT_EQ(grown, CSize(200, 100));
    EXPECT_EQ(okAfter.TopLeft() - okBefore.TopLeft(), CSize(200, 100));
    // OK was pressed twice but only one question came: with a file ticked it asks nothing.
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], LoadImportString(IDS_IMPORT_ASK_ALL));
    EXPECT_EQ(GetAcquisitionSceneInterface()->GetPhotoFolderData()->GetPaths(), std::vector<std::string> { files[1] });

    // Back in the first step, Yes takes every file.
    Manager()->PreviousScene();
    // The earlier prompts object is still alive, so this one has to take over the answering; its
    // own count of one text below shows that it did.
    wiztest::ScriptedPrompts all({ IDYES });
    ChooseFrom([](HWND dialog, ImportImageSelectWnd*) { QueueClickAtMiddle(::GetDlgItem(dialog, IDC_IMPORT_FILE_OK)); });
    ASSERT_TRUE(PumpUntil([this] { return Current<LumarcSceneAcquisition2>() != nullptr; }));
    EXPECT_EQ(all.texts.size(), 1u);
    // The comparison is of whole vectors, so the order of the files counts as well as their
    // number.
    EXPECT_EQ(GetAcquisitionSceneInterface()->GetPhotoFolderData()->GetPaths(), files);

    // Cancel keeps the step and hands nothing on.
    Manager()->PreviousScene();
    ChooseFrom([](HWND dialog, ImportImageSelectWnd*) { QueueClickAtMiddle(::GetDlgItem(dialog, IDCANCEL)); });
    EXPECT_NE(Current<LumarcSceneAcquisition>(), nullptr);
    // The Yes run had handed on three files; going back must have dropped that list too, or it
    // would still be found here.
    EXPECT_EQ(GetAcquisitionSceneInterface()->GetPhotoFolderData(), nullptr);
}

// The camera is a local folder, so the test can compare what was transferred with the original
// bytes. Its three parts share one source: listing with previews, the grid, and the transfer.
TEST_F(FileChooser, ACamerasPicturesComeWithItsPreviewsAndOnlyTheChosenOnesAreTransferred)
{
    const std::string camera = dir / "camera";
    wiztest::WriteExifPhoto(camera + "/DCIM/100TEST/IMG_0001.JPG", 32, 16, 40, "2004:01:01 10:00:00", true);
    wiztest::WriteExifPhoto(camera + "/DCIM/100TEST/IMG_0002.JPG", 32, 16, 80, "2004:01:02 10:00:00", false);
    wiztest::WriteExifPhoto(camera + "/DCIM/100TEST/IMG_0003.JPG", 32, 16, 120, "2004:01:03 10:00:00", true);
    RegKey acquire(RegKey::UserProgram, "Acquire");
    // This model with a "disk:" port serves a folder as if it were a camera. Both settings must be
    // written before the manager builds its device list.
    acquire.SetString("CameraModel", "Directory Browse");
    acquire.SetString("CameraPort", ("disk:" + camera).c_str());
    SourceManager manager;
    manager.Init(Frame()->GetSafeHwnd());
    manager.BuildDeviceList();
    auto* source = dynamic_cast<CameraSource*>(manager.GetSource(DeviceEntry::kCamera));
    ASSERT_NE(source, nullptr);
    int index = -1;
    // The entry's own index is kept, not its place i in the manager's list, since SelectDevice is
    // asked of the camera source alone.
    for (int i = 0; i < manager.GetDeviceCount(); ++i)
        if (manager.GetDeviceType(i) == DeviceEntry::kCamera)
            index = manager.GetDevice(i)->index;
    ASSERT_GE(index, 0);
    ASSERT_EQ(source->SelectDevice(index), 0);
    ASSERT_EQ(source->ListItems(), 3);
    std::vector<SourceItem*> items;
    SourceItemCursor* cursor = source->BeginItemEnum();
    ASSERT_NE(cursor, nullptr);
    // The item is looked at whatever the return value says, so one handed out together with the
    // final false is still taken, and a call that gives none adds nothing.
    for (bool more = true; more;) {
        SourceItem* item = nullptr;
        more = source->NextItem(cursor, &item);
        if (item)
            items.push_back(item);
    }
    // The cursor is the caller's to delete. The items are not: they are used further down, so the
    // manager must outlive them.
    delete cursor;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->GetPath(), "/DCIM/100TEST/IMG_0001.JPG");
    EXPECT_TRUE(items[0]->LoadThumbnail()) << "the Exif thumbnail the camera hands out";
    EXPECT_EQ(items[0]->GetHeader().biWidth, 16);
    // Scaling the 32 by 16 picture to a width of 16 would give a height of 8, so 12 shows that the
    // preview itself was loaded.
    EXPECT_EQ(items[0]->GetHeader().biHeight, 12);
    EXPECT_FALSE(items[1]->LoadThumbnail()) << "no preview: drawn blank";

    // The chooser's grid: a file that vanished leaves it, a camera's pictures
    // (places on the camera, not files here) stay.
    {
        const std::string gone = dir / "gone.jpg";
        const std::string kept = dir / "kept.jpg";
        WriteTestJpeg(gone, 10);
        WriteTestJpeg(kept, 20);
        ImportImageSelectWnd files(RGB(255, 255, 255), TRUE);
        ASSERT_TRUE(files.Create(CRect(0, 0, 400, 300), Frame(), 1));
        const std::vector<std::string> paths { gone, kept };
        files.SetFiles(&paths, FALSE, TRUE);
        // The file goes only after the grid has taken it in, so there is a cell for
        // RemoveMissingFiles to drop.
        fs::remove(gone);
        files.RemoveMissingFiles(FALSE);
        std::vector<std::string> left;
        files.GetCheckedPaths(&left);
        // Nothing was clicked: the files came in ticked, which lets the checked paths stand for
        // what is left in the grid.
        EXPECT_EQ(left, std::vector<std::string> { kept });
        ImportImageSelectWnd pictures(RGB(255, 255, 255), FALSE);
        ASSERT_TRUE(pictures.Create(CRect(0, 0, 400, 300), Frame(), 2));
        pictures.SetSourceItems(items);
        pictures.RemoveMissingFiles(FALSE);
        // A path such as /DCIM/100TEST/IMG_0001.JPG is not found on this machine, so a plain test
        // for the file would have emptied this grid.
        EXPECT_EQ(pictures.GetCount(), 3);
    }

    const std::string folder = wiztest::PictureFolder() + "/chosen";
    fs::create_directories(folder);
    source->SetDestination(folder.c_str());
    // Pictures are chosen by their path on the camera; here the third of the three.
    source->SetChosenPictures({ items[2]->GetPath() });
    EXPECT_EQ(source->Acquire(Frame()->GetSafeHwnd()), 1);
    const std::vector<std::string>* transferred = source->GetTransferredFiles();
    ASSERT_EQ(transferred->size(), 1u);
    // Equal bytes show that the right picture came and that it was copied unchanged.
    EXPECT_EQ(ImportTempDir::Read(transferred->front()), ImportTempDir::Read(camera + "/DCIM/100TEST/IMG_0003.JPG"));
    // The settings outlast the manager, so they are emptied for the tests that follow.
    acquire.SetString("CameraModel", "");
    acquire.SetString("CameraPort", "");
}

// A camera list of the test's own: each device a name and an identity.
class ListedCameras : public AcquisitionSource {
public:
    explicit ListedCameras(std::vector<std::pair<std::string, std::string>> devices) : m_devices(std::move(devices)) { }
    int EnumerateDevices() override { return static_cast<int>(m_devices.size()); }
    int GetDeviceCount() override { return static_cast<int>(m_devices.size()); }
    // The pointer stays valid as long as this object, because the list never changes after
    // construction. The index is not checked and must lie between 0 and the count less one.
    const char* GetDeviceName(int index) override { return m_devices[static_cast<size_t>(index)].first.c_str(); }
    std::string GetDeviceIdentity(int index) override { return m_devices[static_cast<size_t>(index)].second; }

private:
    std::vector<std::pair<std::string, std::string>> m_devices;
};

// Gives a real SourceManager whose camera source is the fake one, with its list already built. The
// caller owns it; a temporary used within one expression lives to the end of that expression.
std::unique_ptr<SourceManager> ListOf(std::vector<std::pair<std::string, std::string>> cameras)
{
    auto list = std::make_unique<SourceManager>();
    list->SetSource(DeviceEntry::kCamera, std::make_unique<ListedCameras>(std::move(cameras)));
    list->BuildDeviceList();
    return list;
}

// Both cameras are called "Cam", so only the identity tells them apart. The one ending in 007 is
// picked at place 1, then stands at 0, then at 2; in the last list it is missing, and -1 must come
// back although a "Cam" is still there.
TEST(PickedDevice, IsFoundAgainByItsIdentityNotByItsPlace)
{
    AcquisitionSceneInterface step;
    // Two cameras of one model; the second is picked.
    std::unique_ptr<SourceManager> chooser = ListOf({ { "Cam", "Cam@usb:001,004" }, { "Cam", "Cam@usb:001,007" } });
    const DeviceEntry* picked = chooser->GetDevice(1);
    // The type and identity are what is remembered; the place in the chooser's list is not passed
    // on here.
    step.SetPickedDevice(picked->type, picked->identity);
    // The first was unplugged before the destination step listed them.
    EXPECT_EQ(step.ResolveDeviceIndex(*ListOf({ { "Cam", "Cam@usb:001,007" } }), 1), 0);
    // Another camera came in front of it.
    EXPECT_EQ(step.ResolveDeviceIndex(*ListOf({ { "Other", "Other@usb:002,002" }, { "Cam", "Cam@usb:001,004" },
                                               { "Cam", "Cam@usb:001,007" } }),
                                      1),
              2);
    // It is gone: no device rather than another one.
    EXPECT_EQ(step.ResolveDeviceIndex(*ListOf({ { "Cam", "Cam@usb:001,004" } }), 1), -1);
}

} // namespace
