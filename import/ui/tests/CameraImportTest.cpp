// Whole imports from devices on the real main window. A camera: the camera
// library's folder camera with twelve photos is picked, five are ticked, the
// destination is named, the pictures are transferred, the review shows the
// five, one is turned and saved; the library holds the five with their Exif
// dates and the turned file is turned on disk. A scanner: the scanner
// library's test flatbed is picked, its page is scanned into the named folder
// and reviewed.
#include "WizardTestSupport.h"

#include "ExifPhotos.h"
#include "ImportTestSupport.h"

#include "appframe/LumarchiveSceneManager.h"
#include "appframe/SceneTable.h"
#include "import/CameraSource.h"
#include "import/ui/ImportFileSelectDlg.h"
#include "import/ui/ImportSelectDstWnd.h"
#include "import/ui/LumarcSceneAcquisition.h"
#include "import/ui/LumarcSceneAcquisition2.h"
#include "import/ui/LumarcSceneAcquisition3.h"
#include "import/ui/ReviewSave.h"
#include "import/ui/SelectCameraWnd.h"
#include "resources/import_ids.h"
#include "resources/import_wizard_ids.h"
#include "resources/resource.h"

#include "photodb/PhotoRecords.h"
#include "render/WrapCoreList.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIComboBox.h"

#include "duzo_exif.h"
#include "scanners.h"
#include "env/RegKey.h"
#include "env/TextFunctions.h"
#include "env/tests/FileSizeLimit.h"
#include "env/tests/FullDisk.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

using shelltest::QueueClickAtMiddle;
using shelltest::ShownWindow;
using shelltest::WhenReady;

namespace {

// `count` camera pictures of width x height, named by `pattern` from 1 on
// ("/DCIM/100TEST/IMG_0001.JPG"), the i-th of level i * `levelStep`, all
// shot at one time; their paths on the camera.
std::vector<std::string> WriteCameraPhotos(const std::string& camera, int count, int width, int height,
                                           int levelStep, bool withThumbnail = false,
                                           const char* pattern = "/DCIM/100TEST/IMG_%04d.JPG")
{
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, pattern, i);
        wiztest::WriteExifPhoto(camera + name, width, height, i * levelStep, "2004:01:01 10:20:30", withThumbnail);
        names.emplace_back(name);
    }
    return names;
}

class CameraImport : public wiztest::WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        MakeWizardWindow();
        db = DbManager::Instance();
        if (db->GetKeywordID(LoadImportString(IDS_KEYWORD_FOLDERS).c_str(), TRUE) <= 0) {
            ASSERT_GT(db->CreateKeyword(0, LoadImportString(IDS_KEYWORD_FOLDERS).c_str()), 0);
        }
    }
    // The device step's chooser once its scan has ended; null when it did not.
    SelectCameraWnd* ScannedChooser()
    {
        Manager()->ChangeScene(scenes::kImportSelectDevice);
        auto* step = Current<LumarcSceneAcquisition>();
        if (!step || !PumpUntil([step] { return !step->GetChooser()->IsScanning(); }, 30000))
            return nullptr;
        return step->GetChooser();
    }
    // The library's folder camera over `camera`, named in the settings.
    static void UseFolderCamera(const std::string& camera)
    {
        RegKey acquire(RegKey::UserProgram, "Acquire");
        acquire.SetString("CameraModel", "Directory Browse");
        acquire.SetString("CameraPort", ("disk:" + camera).c_str());
    }
    // The camera's cell of the device step's chooser; null when none is listed.
    static const SelectCameraWnd::Cell* CameraCell(SelectCameraWnd* chooser)
    {
        for (const auto& cell : chooser->GetCellList())
            if (cell->camera)
                return cell.get();
        return nullptr;
    }
    // In the device step: a tap on a device's picture, which takes all of its
    // pictures; true once the destination step shows.
    bool TapDevicePicture(SelectCameraWnd* chooser, const SelectCameraWnd::Cell& cell)
    {
        uitest::Click(chooser->GetSafeHwnd(), CRect(chooser->PictureAreaOf(cell)).CenterPoint());
        return PumpUntil([this] { return Current<LumarcSceneAcquisition2>() != nullptr; });
    }
    // From the device step to the destination step with all of the folder
    // camera's pictures.
    void PickAllOfTheCamera()
    {
        SelectCameraWnd* chooser = ScannedChooser();
        ASSERT_NE(chooser, nullptr);
        const SelectCameraWnd::Cell* cameraCell = CameraCell(chooser);
        ASSERT_NE(cameraCell, nullptr) << "the folder camera is listed";
        ASSERT_TRUE(TapDevicePicture(chooser, *cameraCell));
    }
    // From the device step to the destination step with the test flatbed,
    // which must be the only device listed.
    void PickTheFlatbed()
    {
        SelectCameraWnd* chooser = ScannedChooser();
        ASSERT_NE(chooser, nullptr);
        ASSERT_EQ(chooser->GetCellList().size(), 1u) << "the test flatbed alone";
        const SelectCameraWnd::Cell& scanner = *chooser->GetCellList()[0];
        EXPECT_FALSE(scanner.camera);
        ASSERT_TRUE(TapDevicePicture(chooser, scanner));
    }
    // Once the chooser of pictures shows: the pictures at `indices` ticked by
    // taps on their cells, `then` (given the dialog and its grid), and OK.
    static void TickWhenChooserShows(std::vector<int> indices,
                                     std::function<void(HWND, ImportImageSelectWnd*)> then = nullptr)
    {
        WhenReady([] { return ShownWindow("Choose Pictures") != nullptr; }, [indices, then] {
            HWND dialog = ShownWindow("Choose Pictures");
            auto* grid = static_cast<ImportImageSelectWnd*>(CWnd::FromHandle(::GetDlgItem(dialog, IDC_IMPORT_FILE_GRID)));
            for (int index : indices)
                uitest::Click(grid->GetSafeHwnd(), CRect(grid->GetCellRect(index)).CenterPoint());
            if (then)
                then(dialog, grid);
            QueueClickAtMiddle(::GetDlgItem(dialog, IDC_IMPORT_FILE_OK));
        });
    }
    // The test flatbed's page of 200 x 200 mm at 300 dpi, read in small pieces
    // with a pause after each: half a minute to scan.
    static void SlowFlatbedPage()
    {
        ImportTempDir::Write(std::string(std::getenv("SANE_CONFIG_DIR")) + "/test.conf",
                             "number_of_devices 1\nmode Color\ndepth 8\nresolution 300.0\n"
                             "test-picture \"Color pattern\"\nbr_x 200.0\nbr_y 200.0\n"
                             "read-limit true\nread-limit-size 65536\nread-delay true\nread-delay-duration 100000\n");
    }
    // The destination step's window; null when the step is not shown.
    ImportSelectDstWnd* Destination()
    {
        auto* step = Current<LumarcSceneAcquisition2>();
        return step ? step->GetDestinationWindow() : nullptr;
    }
    // In the destination step: names a new folder (without pressing Start).
    static void NameFolder(ImportSelectDstWnd* destination, const char* folder)
    {
        destination->GetFolderCombo()->SetCurSel(-1);
        destination->GetFolderCombo()->SetWindowText(folder);
    }
    // In the destination step: names a new folder and taps Start; the step's
    // window, null when the step is not shown.
    ImportSelectDstWnd* StartTransferInto(const char* folder)
    {
        ImportSelectDstWnd* destination = Destination();
        if (!destination)
            return nullptr;
        NameFolder(destination, folder);
        uitest::Click(destination->GetStartButton()->GetSafeHwnd(), POINT { 60, 25 });
        return destination;
    }
    // The same, then the review once it shows.
    LumarcSceneAcquisition3* StartInto(const char* folder)
    {
        if (!StartTransferInto(folder))
            return nullptr;
        PumpUntil([this] { return Current<LumarcSceneAcquisition3>() != nullptr; }, 60000);
        return Current<LumarcSceneAcquisition3>();
    }
    // The lone test flatbed chosen and its page started into a new `folder`:
    // the destination step's window; null when the flatbed was not alone or
    // the step did not come.
    ImportSelectDstWnd* ScanInto(const char* folder)
    {
        SelectCameraWnd* chooser = ScannedChooser();
        if (!chooser || chooser->GetCellList().size() != 1u || !TapDevicePicture(chooser, *chooser->GetCellList()[0]))
            return nullptr;
        return StartTransferInto(folder);
    }
    void TearDown() override
    {
        RegKey acquire(RegKey::UserProgram, "Acquire");
        acquire.SetString("CameraModel", "");
        acquire.SetString("CameraPort", "");
        WizardTest::TearDown();
    }
    ImportTempDir dir;
    DbManager* db { nullptr };
};

TEST_F(CameraImport, FiveOfTwelveCameraPhotosAreImportedReviewedAndOneIsTurned)
{
    const std::string camera = dir / "camera";
    for (int i = 1; i <= 12; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/DCIM/100TEST/IMG_%04d.JPG", i);
        char time[32];
        std::snprintf(time, sizeof time, "2004:01:%02d 10:20:30", i);
        wiztest::WriteExifPhoto(camera + name, 32, 16, i * 20, time, true);
    }
    UseFolderCamera(camera);
    wiztest::ScriptedPrompts prompts;

    // The device step: the camera's cell, and its button to choose pictures.
    SelectCameraWnd* chooser = ScannedChooser();
    ASSERT_NE(chooser, nullptr);
    const SelectCameraWnd::Cell* cameraCell = CameraCell(chooser);
    ASSERT_NE(cameraCell, nullptr) << "the folder camera is listed";
    uitest::Pump();
    SavePicture(Frame()->GetSafeHwnd(), "camera-device-step");

    // The chooser: five of the twelve ticked, by clicks on their cells.
    bool chooserShown = false;
    int total = 0;
    TickWhenChooserShows({ 0, 2, 4, 6, 8 }, [&](HWND dialog, ImportImageSelectWnd* grid) {
        chooserShown = true;
        total = grid->GetCount();
        uitest::Pump();
        SavePicture(dialog, "camera-chooser");
    });
    const CRect link(chooser->ButtonAreaOf(*cameraCell));
    uitest::Click(chooser->GetSafeHwnd(), link.CenterPoint());
    ASSERT_TRUE(PumpUntil([this] { return Current<LumarcSceneAcquisition2>() != nullptr; }));
    EXPECT_TRUE(chooserShown);
    EXPECT_EQ(total, 12);
    EXPECT_EQ(GetAcquisitionSceneInterface()->GetPickedPictures().size(), 5u);

    // The destination: a new folder named by the user; the transfer runs.
    LumarcSceneAcquisition3* review = StartInto("Camera Day");
    ASSERT_NE(review, nullptr);

    // The review shows the five; the first is turned and saved.
    ASSERT_EQ(review->GetItems()->Count(), 5);
    ASSERT_TRUE(PumpUntil([review] { return review->GetDecodedImage() != nullptr; }));
    review->SendMessage(WM_COMMAND, ID_REVIEW_ROTATE_LEFT, 0);
    uitest::Pump();
    SavePicture(Frame()->GetSafeHwnd(), "camera-review");
    review->SendMessage(WM_COMMAND, ID_REVIEW_SAVE, 0);

    const std::string folder = wiztest::PictureFolder() + "/Camera Day";
    std::vector<std::string> imported;
    for (int i = 0; i < 5; ++i)
        imported.push_back(review->GetItems()->At(i)->GetPath());
    for (size_t i = 0; i < imported.size(); ++i) {
        SCOPED_TRACE(imported[i]);
        EXPECT_EQ(fs::path(imported[i]).parent_path().string(), folder);
        EXPECT_GT(db->GetPhotoID(imported[i].c_str(), TRUE), 0) << "in the library";
        RecordRef date(new GetPhotoPhotoDate(imported[i].c_str(), nullptr));
        db->Submit(date.Get(), nullptr, TRUE);
        const SYSTEMTIME& shot = static_cast<GetPhotoPhotoDate*>(date.Get())->GetDate();
        EXPECT_EQ(shot.wYear, 2004);
        EXPECT_EQ(shot.wDay, 1 + 2 * i) << "its own shooting day, from the Exif block";
    }
    EXPECT_EQ(TExifFile(imported[0].c_str()).GetOrientation(), TExifFile::TurnedOrientation(1, 1)) << "turned on disk";
    EXPECT_EQ(TExifFile(imported[1].c_str()).GetOrientation(), 0);
    std::string uri;
    Values().GetString("Current URI", uri);
    EXPECT_EQ(uri.rfind("KEY://", 0), 0u) << uri;
}

// The destination takes no file as large as the third picture (a size limit,
// as a FAT disk's): that picture is passed over, the others, before and
// after it, are transferred and reviewed, and the user is told which picture
// is still only on the camera. (A full disk stops the transfer instead: see
// APictureThatDoesNotFitOnAFullDiskSaysTheDiskIsFull.)
TEST_F(CameraImport, APictureTheDestinationRefusesIsNamedAndTheOthersAreReviewed)
{
    const std::string camera = dir / "camera";
    WriteCameraPhotos(camera, 5, 32, 16, 20);
    // The third is larger than the disk will take.
    {
        std::ofstream grow(camera + "/DCIM/100TEST/IMG_0003.JPG", std::ios::binary | std::ios::app);
        grow << std::string(400000, '\0');
    }
    UseFolderCamera(camera);
    wiztest::ScriptedPrompts prompts;

    ASSERT_NO_FATAL_FAILURE(PickAllOfTheCamera());

    LumarcSceneAcquisition3* review = nullptr;
    {
        lum::test::FileSizeLimit full(200000);
        review = StartInto("Full Day");
    }
    ASSERT_NE(review, nullptr);
    ASSERT_EQ(review->GetItems()->Count(), 4) << "the pictures before and after the one refused";
    const std::string folder = wiztest::PictureFolder() + "/Full Day";
    for (int i = 0; i < 4; ++i) {
        const int source = i < 2 ? i + 1 : i + 2;
        EXPECT_EQ(ImportTempDir::Read(review->GetItems()->At(i)->GetPath()),
                  ImportTempDir::Read(camera + "/DCIM/100TEST/IMG_000" + std::to_string(source) + ".JPG"));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4)
        << "nothing half-written is left beside them";
    ASSERT_FALSE(prompts.texts.empty()) << "the import is not passed over as done";
    EXPECT_EQ(prompts.texts[0], KeptOnMediumText({ "/DCIM/100TEST/IMG_0003.JPG" }, IDS_IMPORT_CAMERA_SKIPPED));
}

// A picture that no longer fits on the disk stops the import, and the user is
// told that the disk is full, the picture named by its path on the camera (a
// picture in the camera's root folder with a single slash).
TEST_F(CameraImport, APictureThatDoesNotFitOnAFullDiskSaysTheDiskIsFull)
{
    const std::string camera = dir / "camera";
    wiztest::WriteExifPhoto(camera + "/BIG_0001.JPG", 32, 16, 40, "2004:01:01 10:20:30");
    {
        std::ofstream grow(camera + "/BIG_0001.JPG", std::ios::binary | std::ios::app);
        grow << std::string(400000, '\0');
    }
    UseFolderCamera(camera);
    wiztest::ScriptedPrompts prompts;
    ASSERT_NO_FATAL_FAILURE(PickAllOfTheCamera());

    lum::test::FullDisk disk(wiztest::PictureFolder(), 262144);
    if (!disk.Why().empty())
        GTEST_SKIP() << "no small disk to import to: " << disk.Why();
    ASSERT_NE(StartTransferInto("Full Day"), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !prompts.texts.empty(); }, 60000)) << "the import is not passed over as done";
    EXPECT_EQ(prompts.texts[0], FormatImportString(IDS_IMPORT_DISK_FULL, "/BIG_0001.JPG"));
    EXPECT_FALSE(fs::exists(wiztest::PictureFolder() + "/Full Day"))
        << "nothing half-written is left, nor the folder made for the pictures, empty";
}

// Three pictures are chosen; the camera goes before Start (its folder gone):
// the user is told that it has none of them, and stays to try again. With the
// camera back, but two of the three deleted on it meanwhile, the one left is
// imported and the user told that two were not.
TEST_F(CameraImport, ChosenPicturesTheCameraNoLongerHasAreToldNotPassedOver)
{
    const std::string camera = dir / "camera";
    WriteCameraPhotos(camera, 6, 64, 48, 30, true);
    UseFolderCamera(camera);
    wiztest::ScriptedPrompts prompts;
    SelectCameraWnd* chooser = ScannedChooser();
    ASSERT_NE(chooser, nullptr);
    const SelectCameraWnd::Cell* cameraCell = CameraCell(chooser);
    ASSERT_NE(cameraCell, nullptr) << "the folder camera is listed";
    TickWhenChooserShows({ 1, 3, 5 });
    uitest::Click(chooser->GetSafeHwnd(), CRect(chooser->ButtonAreaOf(*cameraCell)).CenterPoint());
    ASSERT_TRUE(PumpUntil([this] { return Current<LumarcSceneAcquisition2>() != nullptr; }));
    ASSERT_EQ(GetAcquisitionSceneInterface()->GetPickedPictures().size(), 3u);
    ImportSelectDstWnd* destination = Current<LumarcSceneAcquisition2>()->GetDestinationWindow();
    ASSERT_NE(destination, nullptr);

    // The camera is gone.
    const std::string away = dir / "away";
    fs::rename(camera, away);
    ASSERT_EQ(StartTransferInto("Gone Day"), destination);
    ASSERT_TRUE(PumpUntil([&] { return !prompts.texts.empty() && !destination->IsTransferring(); }))
        << "the user is told";
    EXPECT_EQ(prompts.texts[0], LoadImportString(IDS_IMPORT_CAMERA_EMPTY));
    EXPECT_EQ(Current<LumarcSceneAcquisition2>()->GetDestinationWindow(), destination) << "the step stays";
    EXPECT_FALSE(fs::exists(wiztest::PictureFolder() + "/Gone Day")) << "the empty folder goes again";

    // Back, with two of the chosen pictures deleted on it.
    fs::rename(away, camera);
    fs::remove(camera + "/DCIM/100TEST/IMG_0002.JPG");
    fs::remove(camera + "/DCIM/100TEST/IMG_0006.JPG");
    prompts.texts.clear();
    LumarcSceneAcquisition3* review = StartInto("Back Day");
    ASSERT_NE(review, nullptr);
    ASSERT_EQ(review->GetItems()->Count(), 1);
    EXPECT_EQ(ImportTempDir::Read(review->GetItems()->At(0)->GetPath()),
              ImportTempDir::Read(camera + "/DCIM/100TEST/IMG_0004.JPG"));
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], FormatImportString(IDS_IMPORT_CAMERA_MISSING, "2"));
}

// Something done to the camera once its first picture came in (after the
// transfer listed them), from a timer that the transfer hears between pictures.
struct {
    std::string received;
    std::function<bool()> act;
    bool done;
} g_onceAPictureCame {};
void CALLBACK ActOnceAPictureCame(HWND, UINT, UINT_PTR timer, DWORD)
{
    std::error_code error;
    if (!fs::exists(g_onceAPictureCame.received, error) || fs::is_empty(g_onceAPictureCame.received, error))
        return;
    ::KillTimer(nullptr, timer);
    g_onceAPictureCame.done = g_onceAPictureCame.act();
}

// Camera pictures large enough that the transfer hears its messages between
// them: "/DCIM/100TEST/IMG_0001.JPG" and on, their paths on the camera.
std::vector<std::string> WriteLargeCameraPhotos(const std::string& camera, int count)
{
    const std::vector<std::string> names = WriteCameraPhotos(camera, count, 320, 240, 10);
    for (const std::string& name : names) {
        std::ofstream grow(camera + name, std::ios::binary | std::ios::app);
        grow << std::string(3 << 20, '\0');
    }
    return names;
}

// One picture cannot be had from the camera (deleted on it after the
// transfer listed it, while the first pictures came in): the others are transferred
// and reviewed, and the user is told which picture was not.
TEST_F(CameraImport, APictureTheCameraCannotGiveIsSkippedAndNamedTheRestAreImported)
{
    const std::string camera = dir / "camera";
    const std::vector<std::string> names = WriteLargeCameraPhotos(camera, 10);
    UseFolderCamera(camera);
    wiztest::ScriptedPrompts prompts;
    ASSERT_NO_FATAL_FAILURE(PickAllOfTheCamera());

    const std::string gone = camera + names[7];
    const std::string kept = dir / "kept.jpg";
    g_onceAPictureCame = { wiztest::PictureFolder() + "/Skip Day", [gone, kept] {
                              std::error_code error;
                              fs::rename(gone, kept, error);
                              return !error;
                          },
                           false };
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 1, ActOnceAPictureCame);
    LumarcSceneAcquisition3* review = StartInto("Skip Day");
    ::KillTimer(nullptr, timer);
    ASSERT_TRUE(g_onceAPictureCame.done);
    ASSERT_NE(review, nullptr) << (prompts.texts.empty() ? "" : prompts.texts[0]);
    if (prompts.texts.empty() && review->GetItems()->Count() == 10)
        GTEST_SKIP() << "the transfer took the eighth picture before the timer was heard";
    ASSERT_EQ(review->GetItems()->Count(), 9) << "the pictures after the one gone came too";
    for (int i = 0; i < 9; ++i) {
        const size_t source = i < 7 ? static_cast<size_t>(i) : static_cast<size_t>(i + 1);
        EXPECT_EQ(ImportTempDir::Read(review->GetItems()->At(i)->GetPath()), ImportTempDir::Read(camera + names[source]));
        EXPECT_GT(db->GetPhotoID(review->GetItems()->At(i)->GetPath(), TRUE), 0) << "in the library";
    }
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], KeptOnMediumText({ names[7] }, IDS_IMPORT_CAMERA_SKIPPED));
    EXPECT_EQ(std::distance(fs::directory_iterator(wiztest::PictureFolder() + "/Skip Day"), fs::directory_iterator()), 9)
        << "nothing half-written is left";
}

// The camera goes in the middle of its transfer: the pictures that came are
// filed and reviewed, the user is told which stayed on the camera, and the
// transfer does not wait on the rest one by one.
TEST_F(CameraImport, ACameraPulledOutMidTransferKeepsWhatCameAndNamesTheRest)
{
    const std::string camera = dir / "camera";
    constexpr int kPictures = 6;
    const std::vector<std::string> names = WriteLargeCameraPhotos(camera, kPictures);
    UseFolderCamera(camera);
    wiztest::ScriptedPrompts prompts;
    ASSERT_NO_FATAL_FAILURE(PickAllOfTheCamera());

    const std::string away = dir / "away";
    g_onceAPictureCame = { wiztest::PictureFolder() + "/Pulled Day", [camera, away] {
                              std::error_code error;
                              fs::rename(camera, away, error);
                              return !error;
                          },
                           false };
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 1, ActOnceAPictureCame);
    LumarcSceneAcquisition3* review = StartInto("Pulled Day");
    ::KillTimer(nullptr, timer);
    ASSERT_NE(review, nullptr) << (prompts.texts.empty() ? "" : prompts.texts[0]);
    const int came = review->GetItems()->Count();
    if (came == kPictures)
        GTEST_SKIP() << "the transfer ended before the timer was heard";
    ASSERT_TRUE(g_onceAPictureCame.done);
    ASSERT_GE(came, 1);
    for (int i = 0; i < came; ++i) {
        EXPECT_EQ(ImportTempDir::Read(review->GetItems()->At(i)->GetPath()),
                  ImportTempDir::Read(away + names[static_cast<size_t>(i)]));
        EXPECT_GT(db->GetPhotoID(review->GetItems()->At(i)->GetPath(), TRUE), 0) << "in the library";
    }
    ASSERT_EQ(prompts.texts.size(), 1u);
    const std::vector<std::string> rest(names.begin() + came, names.end());
    EXPECT_EQ(prompts.texts[0], KeptOnMediumText(rest, IDS_IMPORT_CAMERA_SKIPPED));
    EXPECT_EQ(std::distance(fs::directory_iterator(g_onceAPictureCame.received), fs::directory_iterator()), came)
        << "nothing half-written is left";
}

// A camera that keeps raw pictures only: imported into a new folder, then
// again into that earlier import. The second import numbers its pictures
// past the raw ones already there, rather than stopping at the first name
// taken.
TEST_F(CameraImport, RawPicturesImportedAgainIntoAnEarlierImportTakeFreeNames)
{
    const std::string camera = dir / "camera";
    WriteCameraPhotos(camera, 3, 64, 48, 40, false, "/DCIM/100TEST/DSC_%04d.NEF");
    UseFolderCamera(camera);
    wiztest::ScriptedPrompts prompts;
    ASSERT_NO_FATAL_FAILURE(PickAllOfTheCamera());
    LumarcSceneAcquisition3* review = StartInto("Raw Day");
    ASSERT_NE(review, nullptr);
    ASSERT_EQ(review->GetItems()->Count(), 3);
    const std::string folder = wiztest::PictureFolder() + "/Raw Day";
    EXPECT_TRUE(fs::exists(folder + "/PIC00003.nef"));

    // Again, into the earlier import.
    ASSERT_NO_FATAL_FAILURE(PickAllOfTheCamera());
    ImportSelectDstWnd* destination = Current<LumarcSceneAcquisition2>()->GetDestinationWindow();
    ASSERT_NE(destination, nullptr);
    uitest::Click(destination->GetKeywordRadio()->GetSafeHwnd(), POINT { 10, 10 });
    const int entry = destination->GetKeywordCombo()->FindStringExact(-1, "Raw Day");
    ASSERT_GE(entry, 0);
    destination->GetKeywordCombo()->SetCurSel(entry);
    uitest::Click(destination->GetStartButton()->GetSafeHwnd(), POINT { 60, 25 });
    PumpUntil([&] { return Current<LumarcSceneAcquisition3>() != nullptr || !prompts.texts.empty(); }, 60000);
    EXPECT_TRUE(prompts.texts.empty()) << (prompts.texts.empty() ? "" : prompts.texts[0]);
    review = Current<LumarcSceneAcquisition3>();
    ASSERT_NE(review, nullptr);
    ASSERT_EQ(review->GetItems()->Count(), 3);
    for (int i = 1; i <= 3; ++i) {
        const std::string copy = review->GetItems()->At(i - 1)->GetPath();
        EXPECT_EQ(fs::path(copy).parent_path().string(), folder);
        EXPECT_EQ(ImportTempDir::Read(copy), ImportTempDir::Read(camera + "/DCIM/100TEST/DSC_000" + std::to_string(i) + ".NEF"));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 6);
}

// The main window, closed by a timer (which runs once) while a transfer runs.
struct {
    HWND frame;
    bool duringTransfer;
} g_closeDuringTransfer {};
void CALLBACK CloseTheFrame(HWND, UINT, UINT_PTR timer, DWORD)
{
    ::KillTimer(nullptr, timer);
    auto* step = dynamic_cast<LumarcSceneAcquisition2*>(CLumarchiveSceneManager::GetInstance()->GetCurrentSceneWnd());
    g_closeDuringTransfer.duringTransfer = step && step->GetDestinationWindow()->IsTransferring();
    ::SendMessage(g_closeDuringTransfer.frame, WM_CLOSE, 0, 0);
}

// The user closes the main window while the camera's pictures come in (the
// transfer keeps the window alive between pictures, so the close reaches the
// frame in the middle of it). The window stays until the transfer has ended:
// every picture is copied, filed in the library under the new folder's
// keyword and reviewed, none left on disk outside the library.
TEST_F(CameraImport, ClosingTheWindowDuringATransferLeavesNoPictureOutOfTheLibrary)
{
    const std::string camera = dir / "camera";
    constexpr int kPictures = 24;
    WriteCameraPhotos(camera, kPictures, 320, 240, 10, true);
    UseFolderCamera(camera);
    wiztest::ScriptedPrompts prompts;

    ASSERT_NO_FATAL_FAILURE(PickAllOfTheCamera());
    ImportSelectDstWnd* destination = Destination();
    ASSERT_NE(destination, nullptr);
    NameFolder(destination, "Closed Day");

    // A quick tap on Start; the close comes from a timer, which the thread
    // hears only after its input: in the transfer's first dispatch of the
    // waiting messages.
    const HWND frame = Frame()->GetSafeHwnd();
    g_closeDuringTransfer = { frame, false };
    ::SetTimer(nullptr, 0, 0, CloseTheFrame);
    POINT start { 60, 25 };
    ::ClientToScreen(destination->GetStartButton()->GetSafeHwnd(), &start);
    lum::user::InjectMouse(WM_MOUSEMOVE, start);
    lum::user::InjectMouse(WM_LBUTTONDOWN, start, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, start);
    PumpUntil([this, frame] { return !::IsWindow(frame) || Current<LumarcSceneAcquisition3>() != nullptr; }, 60000);
    ASSERT_TRUE(g_closeDuringTransfer.duringTransfer) << "the close came while the pictures came in";
    ASSERT_TRUE(::IsWindow(frame)) << "the window stays while the transfer runs";
    LumarcSceneAcquisition3* review = Current<LumarcSceneAcquisition3>();
    ASSERT_NE(review, nullptr);
    ASSERT_EQ(review->GetItems()->Count(), kPictures);
    const std::string folder = wiztest::PictureFolder() + "/Closed Day";
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), kPictures);
    const int keyword = db->GetKeywordID("Closed Day", TRUE);
    EXPECT_GT(keyword, 0);
    for (int i = 0; i < kPictures; ++i) {
        const std::string path = review->GetItems()->At(i)->GetPath();
        EXPECT_GT(db->GetPhotoID(path.c_str(), TRUE), 0) << path << " is in the library";
    }
    EXPECT_TRUE(prompts.texts.empty()) << (prompts.texts.empty() ? "" : prompts.texts[0]);
}

// A slow scan, and the user closes the main window while it runs: the scan
// stops, and the window stays until it has and the import is wound up (the
// folder made for the page goes again, empty); then it closes as ever.
TEST_F(CameraImport, ClosingTheWindowDuringAScanStopsTheScanFirst)
{
    ConfigureScanners(true);
    SlowFlatbedPage();
    wiztest::ScriptedPrompts prompts;
    ImportSelectDstWnd* destination = ScanInto("Stopped Scan");
    ASSERT_NE(destination, nullptr) << "the test flatbed alone, chosen";
    ASSERT_TRUE(destination->IsTransferring()) << "the scan runs";

    const HWND frame = Frame()->GetSafeHwnd();
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(::PostMessage(frame, WM_CLOSE, 0, 0));
    PumpUntil([&] { return !::IsWindow(frame) || !destination->IsTransferring(); }, 20000);
    ASSERT_TRUE(::IsWindow(frame)) << "the window stays while the scan runs";
    EXPECT_FALSE(destination->IsTransferring()) << "the scan stopped";
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(15)) << "stopped, not scanned to its end";
    uitest::Pump();
    EXPECT_FALSE(fs::exists(wiztest::PictureFolder() + "/Stopped Scan")) << "the empty folder goes again";
    EXPECT_LE(db->GetKeywordID("Stopped Scan", TRUE), 0) << "and its keyword";
}

// A slow scan shows its own window while it runs, its page count and a
// Cancel that asks first: No goes on scanning, OK stops the scan at once, the
// window goes, the empty folder goes again and nothing more is said.
TEST_F(CameraImport, AScanShowsItsProgressAndItsCancelStopsIt)
{
    ConfigureScanners(true);
    SlowFlatbedPage();
    wiztest::ScriptedPrompts prompts({ IDCANCEL, IDOK });
    ImportSelectDstWnd* destination = ScanInto("Called Off");
    ASSERT_NE(destination, nullptr) << "the test flatbed alone, chosen";
    ASSERT_TRUE(destination->IsTransferring()) << "the scan runs";
    CWnd* progress = destination->GetScanProgress();
    ASSERT_NE(progress, nullptr) << "the scan shows a window of its own";
    const HWND window = progress->GetSafeHwnd();
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_TRUE(::IsWindowEnabled(window)) << "its Cancel can be reached";
    char status[256] = {};
    ::GetDlgItemText(window, IDC_IMPORT_COPY_STATUS, status, sizeof status);
    char expected[256];
    std::snprintf(expected, sizeof expected, LoadImportString(IDS_IMPORT_SCAN_PROGRESS).c_str(), 0, 1);
    EXPECT_STREQ(status, expected) << "pages scanned, not pictures copied";
    uitest::Pump();
    SavePicture(window, "scan-progress");

    // Cancel, then No: the scan goes on.
    const HWND cancel = ::GetDlgItem(window, IDC_IMPORT_COPY_CANCEL);
    ASSERT_NE(cancel, nullptr);
    CRect button;
    ::GetClientRect(cancel, &button);
    uitest::Click(cancel, button.CenterPoint());
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], LoadImportString(IDS_IMPORT_ASK_CANCEL));
    uitest::Pump();
    EXPECT_TRUE(destination->IsTransferring()) << "No leaves the scan running";
    EXPECT_TRUE(::IsWindowEnabled(cancel)) << "and Cancel can be asked again";

    // Cancel, then OK: stopped, not scanned to its end.
    const auto asked = std::chrono::steady_clock::now();
    uitest::Click(cancel, button.CenterPoint());
    ASSERT_EQ(prompts.texts.size(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return !destination->IsTransferring(); }, 20000));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(15)) << "stopped, not scanned to its end";
    uitest::Pump();
    EXPECT_FALSE(::IsWindow(window)) << "the scan's window goes with it";
    EXPECT_EQ(destination->GetScanProgress(), nullptr);
    EXPECT_EQ(prompts.texts.size(), 2u) << "a scan the user stopped is not reported as nothing come: "
                                         << prompts.texts.back();
    EXPECT_FALSE(fs::exists(wiztest::PictureFolder() + "/Called Off")) << "the empty folder goes again";
    EXPECT_NE(Current<LumarcSceneAcquisition2>(), nullptr) << "the step stays, to scan again";
}

// A scanner whose feeder jams (the test backend's answer to every read): the
// user is told so in the scanner's words, not only that nothing came, and no
// empty folder is left.
TEST_F(CameraImport, AScannerThatStopsWithAProblemSaysWhich)
{
    ConfigureScanners(true);
    ImportTempDir::Write(std::string(std::getenv("SANE_CONFIG_DIR")) + "/test.conf",
                         "number_of_devices 1\nmode Color\ndepth 8\nresolution 50.0\n"
                         "test-picture \"Color pattern\"\nread-status-code \"SANE_STATUS_JAMMED\"\n");
    wiztest::ScriptedPrompts prompts;
    ImportSelectDstWnd* destination = ScanInto("Jammed Scan");
    ASSERT_NE(destination, nullptr) << "the test flatbed alone, chosen";
    ASSERT_TRUE(PumpUntil([&] { return !prompts.texts.empty() && !destination->IsTransferring(); }));
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_NE(prompts.texts[0], LoadImportString(IDS_IMPORT_NO_TRANSFER));
    std::string lower = prompts.texts[0];
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(lower.find("jam"), std::string::npos) << prompts.texts[0];
    EXPECT_FALSE(fs::exists(wiztest::PictureFolder() + "/Jammed Scan")) << "the empty folder goes again";
}

// The flatbed's page is read, but the picture folder's disk is full: the
// user is told that the page could not be saved, where and why, not that
// nothing was transferred, and no empty folder is left.
TEST_F(CameraImport, AScannedPageThatDoesNotFitOnAFullDiskSaysWhy)
{
    ConfigureScanners(true);
    wiztest::ScriptedPrompts prompts;
    ASSERT_NO_FATAL_FAILURE(PickTheFlatbed());

    lum::test::FullDisk disk(wiztest::PictureFolder(), 262144);
    if (!disk.Why().empty())
        GTEST_SKIP() << "no small disk to scan to: " << disk.Why();
    disk.Fill();
    ImportSelectDstWnd* destination = StartTransferInto("Full Scan");
    ASSERT_NE(destination, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !prompts.texts.empty() && !destination->IsTransferring(); }, 60000));
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], WithSystemCause(FormatImportString(IDS_IMPORT_SCAN_NOT_SAVED,
                                                                   wiztest::PictureFolder() + "/Full Scan"),
                                                ERROR_DISK_FULL));
    EXPECT_NE(prompts.texts[0], FormatImportString(IDS_IMPORT_SCAN_NOT_SAVED, wiztest::PictureFolder() + "/Full Scan"))
        << "the cause is told";
    EXPECT_FALSE(fs::exists(wiztest::PictureFolder() + "/Full Scan")) << "the empty folder goes again";
    EXPECT_NE(Current<LumarcSceneAcquisition2>(), nullptr) << "the step stays, to scan again";
}

// The flatbed is in use (another session holds it open) when the scan
// starts: the user is told the scanner could not be opened, not only that
// nothing came, and no empty folder is left.
TEST_F(CameraImport, ABusyScannerSaysItCouldNotBeOpened)
{
    ConfigureScanners(true);
    wiztest::ScriptedPrompts prompts;
    ASSERT_NO_FATAL_FAILURE(PickTheFlatbed());
    const std::vector<lum::ScannerDevice> scanners = lum::ListScanners();
    ASSERT_EQ(scanners.size(), 1u);
    const std::unique_ptr<lum::ScannerSession> holder = lum::ScannerSession::Open(scanners[0].name);
    ASSERT_NE(holder, nullptr);

    ImportSelectDstWnd* destination = StartTransferInto("Busy Scan");
    ASSERT_NE(destination, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !prompts.texts.empty() && !destination->IsTransferring(); }));
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], LoadImportString(IDS_IMPORT_SCANNER_NOT_OPENED));
    EXPECT_FALSE(fs::exists(wiztest::PictureFolder() + "/Busy Scan")) << "the empty folder goes again";
    EXPECT_NE(Current<LumarcSceneAcquisition2>(), nullptr) << "the step stays, to scan again";
}

TEST_F(CameraImport, AScannersPageIsScannedIntoTheNamedFolderAndReviewed)
{
    ConfigureScanners(true);
    wiztest::ScriptedPrompts prompts;

    ASSERT_NO_FATAL_FAILURE(PickTheFlatbed());

    LumarcSceneAcquisition3* review = StartInto("Scan Day");
    ASSERT_NE(review, nullptr);
    ASSERT_EQ(review->GetItems()->Count(), 1) << "one page from the flatbed";
    ASSERT_TRUE(PumpUntil([review] { return review->GetDecodedImage() != nullptr; }));
    uitest::Pump();
    SavePicture(Frame()->GetSafeHwnd(), "scanner-review");
    const std::string page = review->GetItems()->At(0)->GetPath();
    EXPECT_EQ(page, wiztest::PictureFolder() + "/Scan Day/PIC00001.jpg");
    EXPECT_GT(db->GetPhotoID(page.c_str(), TRUE), 0) << "in the library";
    EXPECT_GT(review->GetDecodedImage()->GetWidth(), 0);
    EXPECT_TRUE(prompts.texts.empty()) << (prompts.texts.empty() ? "" : prompts.texts[0]);
}

} // namespace
