// The first import step on the real main window: the chooser's scan of the
// mounted volumes (the platform's test mounts) and devices, its cells and
// counts, a pick that moves to the destination, and the options dialog's
// rescan.
#include "WizardTestSupport.h"

#include "ImportPictures.h"
#include "ImportTestSupport.h"

#include "appframe/SceneParts.h"
#include "appframe/SceneTable.h"
#include "import/ImportFileItem.h"
#include "import/ImportLog.h"
#include "import/ui/LumarcSceneAcquisition.h"
#include "import/ui/LumarcSceneAcquisition2.h"
#include "import/ui/SelectCameraWnd.h"
#include "resources/import_wizard_ids.h"

#include "env/PrivateMessages.h"
#include "env/RegKey.h"
#include "device_hotplug.h"
#include "test_fifo_watch.h"
#include "user_harness.h"

#include <cstdlib>

using shelltest::QueueClickAtMiddle;
using shelltest::ShownWindow;
using shelltest::WhenReady;

namespace {

// No camera (and, as in every wizard test, no scanner).
void NoDevices()
{
    // The chooser's camera comes from these two values, as the tests that set them show. Both are
    // cleared together, so a model or port left from before cannot put a camera cell into a test
    // that expects none.
    RegKey acquire(RegKey::UserProgram, "Acquire");
    acquire.SetString("CameraModel", "");
    acquire.SetString("CameraPort", "");
}

// Fixture for tests that start on the main window with no camera configured. A test puts its card
// or device in place first, then calls OpenDeviceStep, then WaitForCells, and only then reads the
// cell list: opening the step starts a scan, and what is added later is not seen until another
// scan runs.
class DeviceStep : public wiztest::WizardTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, and the camera values are cleared before the window is made,
        // so no scan of this window can find an earlier camera.
        WizardTest::SetUp();
        NoDevices();
        MakeWizardWindow();
    }
    // Returns while the scan is still running, so the cells are not ready yet. The result is null
    // when the current scene is not the device step, which is why the callers assert on it before
    // they use it.
    LumarcSceneAcquisition* OpenDeviceStep()
    {
        Manager()->ChangeScene(scenes::kImportSelectDevice);
        return Current<LumarcSceneAcquisition>();
    }
    // Pumps messages until the running scan is over. It looks at the scanning flag alone, so it
    // proves nothing about a scan that has yet to start; where a rescan comes from a device event,
    // the tests wait for the scan count as well.
    bool WaitForCells(LumarcSceneAcquisition* step)
    {
        return PumpUntil([step] { return !step->GetChooser()->IsScanning(); });
    }
    // Clicks at a point of the chooser's client area.
    static void ClickChooser(SelectCameraWnd* chooser, POINT point)
    {
        uitest::Click(chooser->GetSafeHwnd(), point);
    }

    // The test framework builds a new fixture object for every test, so cards and camera folders
    // made under this directory are not shared between tests.
    ImportTempDir dir;
};

TEST_F(DeviceStep, WithNoCardAndNoDeviceTheScanEndsSayingSoAndTheRefreshButtonWakes)
{
    LumarcSceneAcquisition* step = OpenDeviceStep();
    ASSERT_NE(step, nullptr);
    ASSERT_NE(step->GetChooser(), nullptr);
    ASSERT_NE(step->GetRefreshButton(), nullptr);
    // Has to be checked before any messages are pumped, as the scan could end during the pumping
    // and enable the button.
    EXPECT_FALSE(step->GetRefreshButton()->IsEnabled()) << "disabled while the scan runs";
    ASSERT_TRUE(WaitForCells(step));
    SelectCameraWnd* chooser = step->GetChooser();
    // Progress must reach its total even though nothing was found; an empty result is a finished
    // scan, not one broken off.
    EXPECT_EQ(chooser->GetProgress(), 26);
    EXPECT_EQ(chooser->GetProgressTotal(), 26);
    EXPECT_TRUE(chooser->GetCellList().empty());
    EXPECT_TRUE(chooser->IsNothingFound());
    EXPECT_TRUE(step->GetRefreshButton()->IsEnabled());
    uitest::Pump();
    EXPECT_FALSE(SavePicture(Frame()->GetSafeHwnd(), "device-step-nothing").empty());

    // The refresh button scans again.
    const int scans = chooser->GetScanCount();
    uitest::Click(step->GetRefreshButton()->GetSafeHwnd(), POINT { 20, 10 });
    // The count goes up when a scan starts, not when it ends, so it can be compared straight after
    // the click, before the wait for the cells.
    EXPECT_EQ(chooser->GetScanCount(), scans + 1);
    ASSERT_TRUE(WaitForCells(step));
    EXPECT_TRUE(step->GetRefreshButton()->IsEnabled());
}

TEST_F(DeviceStep, ACameraPluggedInWhileTheChooserIsOpenGetsItsCell)
{
    LumarcSceneAcquisition* step = OpenDeviceStep();
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(WaitForCells(step));
    SelectCameraWnd* chooser = step->GetChooser();
    EXPECT_TRUE(chooser->GetCellList().empty());
    const int scans = chooser->GetScanCount();

    // What udev tells of a keyboard changes nothing.
    lum::FeedDeviceEvent({ "add", "usb", "usb_device", { { "ID_USB_INTERFACES", ":030101:" } } });
    // Gives a rescan wrongly caused by the keyboard the chance to start; without the pump the
    // unchanged count would prove little.
    uitest::Pump();
    EXPECT_EQ(chooser->GetScanCount(), scans);

    // The camera library's folder camera stands in for the camera plugged in.
    const std::string camera = dir.path() + "/camera";
    ImportTempDir::Write(camera + "/DCIM/100CAMERA/IMG_0001.JPG", "not looked at");
    RegKey acquire(RegKey::UserProgram, "Acquire");
    // Model and port are written before the event is fed, because the rescan that the event sets
    // off reads them. The event itself only says that something changed: the cell found below
    // bears the name from this value.
    acquire.SetString("CameraModel", "Directory Browse");
    acquire.SetString("CameraPort", ("disk:" + camera).c_str());
    lum::FeedDeviceEvent({ "add", "usb", "usb_device", { { "ID_GPHOTO2", "1" }, { "GPHOTO2_DRIVER", "PTP" } } });
    // Both conditions are needed. Right after the event no scan is running yet, so the flag alone
    // would pass on the old empty list; the count alone would pass as soon as the scan starts,
    // before it has any cells.
    ASSERT_TRUE(PumpUntil([&] { return chooser->GetScanCount() == scans + 1 && !chooser->IsScanning(); }));
    ASSERT_EQ(chooser->GetCellList().size(), 1u);
    EXPECT_EQ(chooser->GetCellList()[0]->GetName(), "Directory Browse");
    uitest::Pump();
    EXPECT_FALSE(SavePicture(Frame()->GetSafeHwnd(), "device-step-plugged-in").empty());

    // Pulled out while the chooser is disabled (a transfer under way): the
    // rescan waits for the transfer's end.
    acquire.SetString("CameraModel", "");
    acquire.SetString("CameraPort", "");
    // The disabled window is what marks a transfer as under way here; no real transfer runs.
    chooser->EnableWindow(FALSE);
    lum::FeedDeviceEvent({ "remove", "usb", "usb_device", { { "ID_GPHOTO2", "1" } } });
    uitest::Pump();
    // The removal has been delivered by now, yet the count still stands at the one rescan from
    // plugging in.
    EXPECT_EQ(chooser->GetScanCount(), scans + 1);
    // The message for a failed transfer releases the held rescan too, not just a successful end.
    // SendMessage returns after the handler has run, so the next line can expect the new scan
    // without pumping.
    chooser->SendMessage(WM_TRANSFER_FAILED, 0, 0);
    EXPECT_EQ(chooser->GetScanCount(), scans + 2);
    ASSERT_TRUE(WaitForCells(step));
    EXPECT_TRUE(chooser->GetCellList().empty());
}

TEST_F(DeviceStep, ACameraPluggedInWhileFilesAreChosenGetsItsCellWhenTheChoiceIsCancelled)
{
    TestCard card(dir.path(), "CARD");
    WriteTestJpeg(card.root() + "/DCIM/100MSDCF/DSC00001.JPG", 40);
    LumarcSceneAcquisition* step = OpenDeviceStep();
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(WaitForCells(step));
    SelectCameraWnd* chooser = step->GetChooser();
    ASSERT_EQ(chooser->GetCellList().size(), 1u);
    const int scans = chooser->GetScanCount();

    // The camera comes while the user ticks the card's files; the user then
    // thinks better of it and cancels.
    const std::string camera = dir.path() + "/camera";
    ImportTempDir::Write(camera + "/DCIM/100CAMERA/IMG_0001.JPG", "not looked at");
    RegKey acquire(RegKey::UserProgram, "Acquire");
    // Stays at -1 if the dialog never opens, so the comparison with the real count fails instead
    // of passing by chance.
    int scansInDialog = -1;
    // Set up before the click that opens the dialog, because these steps have to run while it is
    // open. They plug the camera in, record the scan count and then cancel.
    WhenReady([] { return ShownWindow("Choose Pictures") != nullptr; }, [&] {
        acquire.SetString("CameraModel", "Directory Browse");
        acquire.SetString("CameraPort", ("disk:" + camera).c_str());
        lum::FeedDeviceEvent({ "add", "usb", "usb_device", { { "ID_GPHOTO2", "1" }, { "GPHOTO2_DRIVER", "PTP" } } });
        // The device event must be handled while the dialog is still up, before the count is read;
        // otherwise the count would be unchanged merely because nothing had been delivered.
        uitest::Pump();
        scansInDialog = chooser->GetScanCount();
        QueueClickAtMiddle(::GetDlgItem(ShownWindow("Choose Pictures"), IDCANCEL));
    });
    // The click goes to the cell's button, which opens the choice of files. A click on the picture
    // would take the whole folder and move on to the destination step.
    ClickChooser(chooser, CRect(chooser->ButtonAreaOf(*chooser->GetCellList()[0])).CenterPoint());
    uitest::Pump();
    EXPECT_EQ(scansInDialog, scans) << "no rescan under the open dialog";
    EXPECT_EQ(Current<LumarcSceneAcquisition>(), step);
    ASSERT_TRUE(PumpUntil([&] { return chooser->GetScanCount() == scans + 1 && !chooser->IsScanning(); }))
        << "the change waits for the choice, not for ever";
    // The rescan lists the card again as well as the new camera. The card's cell comes first, so
    // the camera is at index 1.
    ASSERT_EQ(chooser->GetCellList().size(), 2u);
    EXPECT_EQ(chooser->GetCellList()[1]->GetName(), "Directory Browse");
    acquire.SetString("CameraModel", "");
    acquire.SetString("CameraPort", "");
}

TEST_F(DeviceStep, ACameraCellHasTheButtonToChoosePicturesAScannerCellHasNone)
{
    // The scanner library's test backend with one flatbed, and the camera
    // library's folder camera.
    ConfigureScanners(true);
    const std::string camera = dir.path() + "/camera";
    ImportTempDir::Write(camera + "/DCIM/100CAMERA/IMG_0001.JPG", "not looked at");
    RegKey acquire(RegKey::UserProgram, "Acquire");
    acquire.SetString("CameraModel", "Directory Browse");
    acquire.SetString("CameraPort", ("disk:" + camera).c_str());

    LumarcSceneAcquisition* step = OpenDeviceStep();
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(WaitForCells(step));
    SelectCameraWnd* chooser = step->GetChooser();
    const SelectCameraWnd::Cell* scanner = nullptr;
    const SelectCameraWnd::Cell* cameraCell = nullptr;
    // Sorts the two cells by whether they hold a camera, without relying on their order. Two cells
    // of the same sort would leave one pointer null and fail the assertions below. The pointers
    // are borrowed from the chooser's list and serve only while that list stands.
    for (const auto& cell : chooser->GetCellList())
        (cell->camera ? cameraCell : scanner) = cell.get();
    ASSERT_EQ(chooser->GetCellList().size(), 2u);
    ASSERT_NE(scanner, nullptr);
    ASSERT_NE(cameraCell, nullptr);
    // Scanner and camera share the same kind, so the kind cannot decide about the button; the
    // difference lies in the cell's camera member.
    EXPECT_EQ(scanner->GetKind(), 1);
    EXPECT_EQ(cameraCell->GetKind(), 1);
    EXPECT_FALSE(scanner->HasButton());
    EXPECT_TRUE(cameraCell->HasButton());
    uitest::Pump();
    EXPECT_FALSE(SavePicture(Frame()->GetSafeHwnd(), "device-step-devices").empty());

    // Where a button would be, the scanner's cell takes no click.
    ClickChooser(chooser, CRect(chooser->ButtonAreaOf(*scanner)).CenterPoint());
    uitest::Pump();
    EXPECT_EQ(Current<LumarcSceneAcquisition>(), step);
    // Its picture is the pick of the scanner.
    const int index = scanner->GetIndex();
    ClickChooser(chooser, CRect(chooser->PictureAreaOf(*scanner)).CenterPoint());
    ASSERT_TRUE(PumpUntil([this] { return Current<LumarcSceneAcquisition2>() != nullptr; }));
    int type = -1;
    int picked = -1;
    EXPECT_TRUE(Values().GetInt32("Import Device Type", &type));
    EXPECT_TRUE(Values().GetInt32("Import Device Index", &picked));
    // A device pick stores type 1 and the index of the device; the pick of a card folder stores
    // type 0, as the test of the destination step checks.
    EXPECT_EQ(type, 1);
    EXPECT_EQ(picked, index);
    acquire.SetString("CameraModel", "");
    acquire.SetString("CameraPort", "");
}

TEST_F(DeviceStep, EachCameraFolderOfACardIsACellWithItsOwnCounts)
{
    TestCard card(dir.path(), "CARD");
    for (int i = 1; i <= 5; ++i)
        WriteTestJpeg(card.root() + "/DCIM/100MSDCF/DSC0000" + std::to_string(i) + ".JPG", i * 20);
    // Together with the five pictures this makes six files seen and five to import. The hidden
    // file below enters neither number, although its extension is that of a picture.
    card.Put("DCIM/100MSDCF/NOTES.TXT", "not a picture");
    card.Put("DCIM/100MSDCF/.hidden.jpg", "hidden");
    WriteTestJpeg(card.root() + "/DCIM/101MSDCF/DSC00006.JPG", 30);
    WriteTestJpeg(card.root() + "/DCIM/101MSDCF/DSC00007.JPG", 40);
    // Set before the step is opened, because opening it starts the scan that these counts come
    // from.
    Values().SetBool("Import File Difference", FALSE);

    LumarcSceneAcquisition* step = OpenDeviceStep();
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(WaitForCells(step));
    const auto& cells = step->GetChooser()->GetCellList();
    ASSERT_EQ(cells.size(), 2u) << "the card drive itself is no device cell";
    EXPECT_EQ(cells[0]->GetName(), "CARD (100MSDCF)");
    EXPECT_EQ(cells[0]->toImport, 5);
    EXPECT_EQ(cells[0]->seen, 6) << "the text file is seen and skipped; the hidden file is not counted";
    // The thumbnails are a sample of the folder: five files are to be imported but four items are
    // held, so the item count must not be used as the number of files.
    EXPECT_EQ(cells[0]->GetItemCount(), 4u) << "four thumbnails at most";
    EXPECT_EQ(cells[1]->GetName(), "CARD (101MSDCF)");
    EXPECT_EQ(cells[1]->toImport, 2);
    EXPECT_EQ(cells[1]->seen, 2);
    // The wait serves the saved picture, which should show the thumbnails. Its result is not
    // checked: after five seconds the test goes on with those that are there.
    PumpUntil([&] {
        for (const auto& cell : cells)
            for (int i = 0; i < cell->GetItemCount(); ++i)
                if (!cell->GetItem(i)->HasThumbnail())
                    return false;
        return true;
    }, 5000);
    uitest::Pump();
    EXPECT_FALSE(SavePicture(Frame()->GetSafeHwnd(), "device-step-card").empty());

    // With every type wanted the text file counts too.
    Values().SetBool("Import File All Types", TRUE);
    // The changed value does not rescan by itself; the refresh command does. It is sent, not
    // posted, so the command has been handled before WaitForCells looks at the scanning flag.
    step->SendMessage(WM_COMMAND, ID_IMPORT_REFRESH);
    ASSERT_TRUE(WaitForCells(step));
    ASSERT_EQ(step->GetChooser()->GetCellList().size(), 2u);
    // The five pictures and the text file make six. The hidden file stays out even when every type
    // is wanted.
    EXPECT_EQ(step->GetChooser()->GetCellList()[0]->toImport, 6);
}

// A FIFO named like a photo on a card held the scan in its open for ever.
TEST_F(DeviceStep, AFifoNamedLikeAPhotoIsNeitherCountedNorWaitedOn)
{
    TestCard card(dir.path(), "CARD");
    WriteTestJpeg(card.root() + "/DCIM/100MSDCF/IMG_0001.JPG", 20);
    const std::string fifo = card.root() + "/DCIM/100MSDCF/IMG_0002.JPG";
    ASSERT_TRUE(lum::test::MakeFifo(fifo));
    Values().SetBool("Import File Difference", FALSE);
    // Created before the step is opened, so the watch covers the first scan as well as the two
    // refreshes in the loop.
    lum::test::FifoWatch watch({ fifo });

    LumarcSceneAcquisition* step = OpenDeviceStep();
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(WaitForCells(step));
    for (BOOL allTypes : { FALSE, TRUE }) {
        SCOPED_TRACE(allTypes ? "every type" : "pictures");
        Values().SetBool("Import File All Types", allTypes);
        step->SendMessage(WM_COMMAND, ID_IMPORT_REFRESH);
        ASSERT_TRUE(WaitForCells(step));
        const auto& cells = step->GetChooser()->GetCellList();
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_EQ(cells[0]->toImport, 1) << "a FIFO is no file to import, whatever the types wanted";
        // The FIFO is not even counted as seen, unlike the text file of the card test, which is
        // seen and then skipped.
        EXPECT_EQ(cells[0]->seen, 1);
    }
    EXPECT_FALSE(watch.Waited());
}

TEST_F(DeviceStep, AFolderWhoseFilesAreAllImportedCountsNoneAndAClickSaysSo)
{
    TestCard card(dir.path(), "CARD");
    const std::string picture = card.root() + "/DCIM/100MSDCF/DSC00001.JPG";
    WriteTestJpeg(picture, 20);
    ImportLog log;
    log.SetDrive(card.root().c_str());
    log.AddFile(picture.c_str());
    // The log has to be written out before the step is opened, because the scan works from the
    // saved log and not from this object.
    ASSERT_TRUE(log.Save(true));
    // Must exist before the click, so that the message is caught in its list of texts and can be
    // compared.
    wiztest::ScriptedPrompts prompts;

    LumarcSceneAcquisition* step = OpenDeviceStep();
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(WaitForCells(step));
    SelectCameraWnd* chooser = step->GetChooser();
    ASSERT_EQ(chooser->GetCellList().size(), 1u);
    // The file is still seen but no longer to be imported, and the folder keeps its cell: a count
    // of zero does not remove it.
    EXPECT_EQ(chooser->GetCellList()[0]->toImport, 0);
    EXPECT_EQ(chooser->GetCellList()[0]->seen, 1);
    const CRect area(chooser->PictureAreaOf(*chooser->GetCellList()[0]));
    ClickChooser(chooser, area.CenterPoint());
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], LoadImportString(IDS_IMPORT_NOTHING_IN_FOLDER));
    EXPECT_EQ(Current<LumarcSceneAcquisition>(), step) << "the step stays";
}

// The card is pulled out after the scan listed its two camera folders: a
// click on one says the folder cannot be found (not that it has nothing to
// import), and the cells of the card's folders go; the step stays.
TEST_F(DeviceStep, AClickOnACardPulledOutSinceTheScanSaysItIsGoneAndItsCellGoes)
{
    TestCard card(dir.path(), "CARD");
    WriteTestJpeg(card.root() + "/DCIM/100MSDCF/DSC00001.JPG", 20);
    WriteTestJpeg(card.root() + "/DCIM/101MSDCF/DSC00101.JPG", 20);
    wiztest::ScriptedPrompts prompts;

    LumarcSceneAcquisition* step = OpenDeviceStep();
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(WaitForCells(step));
    SelectCameraWnd* chooser = step->GetChooser();
    ASSERT_EQ(chooser->GetCellList().size(), 2u);
    // Area and path are taken while the cell exists; the click below empties the list.
    const CRect area(chooser->PictureAreaOf(*chooser->GetCellList()[0]));
    std::string folder = chooser->GetCellList()[0]->GetPath();
    // The cell's path may end in a slash, while the message names the folder without one, so one
    // slash is dropped before both comparisons.
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    EXPECT_EQ(folder, card.root() + "/DCIM/100MSDCF");

    // Only the picture folders go; the card's root directory stays. The click must therefore
    // notice that the folder itself is missing.
    fs::remove_all(card.root() + "/DCIM");
    ClickChooser(chooser, area.CenterPoint());
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], FormatImportString(IDS_IMPORT_SOURCE_GONE, folder));
    // Only the first cell was clicked, but the second folder's cell goes too, and no new scan is
    // waited for.
    EXPECT_TRUE(chooser->GetCellList().empty()) << "the pulled card's cells go";
    EXPECT_TRUE(chooser->IsNothingFound());
    uitest::Pump();
    EXPECT_EQ(Current<LumarcSceneAcquisition>(), step) << "the step stays";
    SavePicture(Frame()->GetSafeHwnd(), "device-card-pulled");
}

// The back and next buttons' arrows are part of their pictures, beside the
// word: a gap of blank columns keeps arrow and word apart, in the resting
// back button and the disabled next button alike.
TEST_F(DeviceStep, TheBackAndNextButtonsKeepTheirArrowApartFromTheWord)
{
    LumarcSceneAcquisition* step = OpenDeviceStep();
    ASSERT_NE(step, nullptr);
    const sceneparts::WizardButtons& buttons = step->GetButtons();
    ASSERT_TRUE(buttons.back && buttons.next);
    uitest::Pump();
    // The runs of columns whose inner rows hold something else than the face,
    // as [first, last] pairs from left to right.
    auto inkRuns = [](HWND button) {
        const lum::user::WindowPixels pixels = lum::user::GrabWindowPixels(button);
        // The face colour is sampled at the middle near the top edge, where no ink is expected.
        // Every pixel that differs from it counts as ink, so the same code serves the resting and
        // the disabled button.
        const COLORREF face = pixels.ColorAt(pixels.width / 2, 2);
        std::vector<std::pair<int, int>> runs;
        // The outermost column on either side and two rows at top and bottom are left out, so that
        // the button's border is not taken for ink.
        for (int x = 1; x < pixels.width - 1; ++x) {
            bool ink = false;
            for (int y = 2; y < pixels.height - 2 && !ink; ++y)
                ink = pixels.ColorAt(x, y) != face;
            if (!ink)
                continue;
            // A column next to the end of the last run lengthens it; otherwise a new run begins.
            // Ink in columns 5, 6, 7 and 12 gives [5,7] and [12,12].
            if (!runs.empty() && runs.back().second == x - 1)
                runs.back().second = x;
            else
                runs.emplace_back(x, x);
        }
        return runs;
    };
    const auto back = inkRuns(buttons.back->GetSafeHwnd());
    ASSERT_GE(back.size(), 2u);
    // The arrow is the first run from the left and the word starts with the second. With the arrow
    // ending at column 14 and the word starting at 19, the gap is 19 - 14 - 1 = 4, the least that
    // passes. Later runs are the gaps between letters and are not judged.
    EXPECT_GE(back[1].first - back[0].second - 1, 4) << "blank columns between the arrow and Back";
    const auto next = inkRuns(buttons.next->GetSafeHwnd());
    ASSERT_GE(next.size(), 2u);
    // Here the arrow stands at the right, so the gap is taken between the last two runs. The size
    // check above keeps the index size() - 2 in range.
    EXPECT_GE(next.back().first - next[next.size() - 2].second - 1, 4) << "blank columns between Next and the arrow";
    EXPECT_FALSE(SavePicture(Frame()->GetSafeHwnd(), "device-step-wizard-buttons").empty());
}

TEST_F(DeviceStep, AClickOnAFolderHandsItsFilesToTheDestinationStep)
{
    TestCard card(dir.path(), "CARD");
    WriteTestJpeg(card.root() + "/DCIM/100MSDCF/DSC00001.JPG", 20);
    WriteTestJpeg(card.root() + "/DCIM/100MSDCF/DSC00002.JPG", 30);
    card.Put("DCIM/100MSDCF/NOTES.TXT", "not a picture");

    LumarcSceneAcquisition* step = OpenDeviceStep();
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(WaitForCells(step));
    SelectCameraWnd* chooser = step->GetChooser();
    ASSERT_EQ(chooser->GetCellList().size(), 1u);
    ClickChooser(chooser, CRect(chooser->PictureAreaOf(*chooser->GetCellList()[0])).CenterPoint());
    ASSERT_TRUE(PumpUntil([this] { return Current<LumarcSceneAcquisition2>() != nullptr; }));

    int type = -1;
    EXPECT_TRUE(Values().GetInt32("Import Device Type", &type));
    EXPECT_EQ(type, 0);
    FilePathList* list = GetAcquisitionSceneInterface()->GetPhotoFolderData();
    ASSERT_NE(list, nullptr);
    // The base path of this list holds the cell's display name, not a directory; the files
    // themselves carry full paths.
    EXPECT_STREQ(list->GetBasePath(), "CARD (100MSDCF)");
    // Compares the order too: the pictures come sorted by name, and the text file is left out.
    EXPECT_EQ(list->GetPaths(), (std::vector<std::string> { card.root() + "/DCIM/100MSDCF/DSC00001.JPG",
                                                            card.root() + "/DCIM/100MSDCF/DSC00002.JPG" }));
    uitest::Pump();
    EXPECT_FALSE(SavePicture(Frame()->GetSafeHwnd(), "destination-step").empty());

    // Back to the first step: the held list goes when its window is made again.
    Manager()->PreviousScene();
    EXPECT_NE(Current<LumarcSceneAcquisition>(), nullptr);
    // Asks for the list again instead of using the earlier pointer, which must not be touched once
    // the step has been remade.
    EXPECT_EQ(GetAcquisitionSceneInterface()->GetPhotoFolderData(), nullptr);
}

TEST_F(DeviceStep, TheOptionsRescanOnlyWhenAListingRuleChanged)
{
    LumarcSceneAcquisition* step = OpenDeviceStep();
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(WaitForCells(step));
    SelectCameraWnd* chooser = step->GetChooser();
    // Clicks one control of the options dialog and then OK. The clicks are arranged before the
    // command is sent, because the dialog opens inside that call and the code after it continues
    // once the dialog is closed.
    auto runOptions = [&](int control) {
        WhenReady([] { return ShownWindow("Import Options") != nullptr; }, [control] {
            HWND dialog = ShownWindow("Import Options");
            QueueClickAtMiddle(::GetDlgItem(dialog, control));
            QueueClickAtMiddle(::GetDlgItem(dialog, IDOK));
        });
        step->SendMessage(WM_COMMAND, ID_IMPORT_OPTIONS);
        uitest::Pump();
    };
    const int scans = chooser->GetScanCount();
    runOptions(IDC_IMPORT_SETTINGS_DELETE);
    EXPECT_TRUE(Values().GetBool("Import File Delete"));
    EXPECT_EQ(chooser->GetScanCount(), scans) << "deleting is no listing rule";
    runOptions(IDC_IMPORT_SETTINGS_IMAGES_ONLY);
    // The control and the value run opposite ways: clicking the images-only control turns the
    // value for all types on.
    EXPECT_TRUE(Values().GetBool("Import File All Types"));
    // Counts the scan that was started without waiting for its end; the next run of the dialog may
    // begin while it is still going, and the count still rises by exactly one.
    EXPECT_EQ(chooser->GetScanCount(), scans + 1);
    runOptions(IDC_IMPORT_SETTINGS_DIFFERENCE);
    EXPECT_EQ(chooser->GetScanCount(), scans + 2);
    // Lets the last scan finish before the test ends and its window and folders are taken down.
    ASSERT_TRUE(WaitForCells(step));
}

} // namespace
