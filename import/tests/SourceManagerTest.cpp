/*
 * Drives the import's drive, scanner and camera sources against devices that need no hardware: a
 * test-mounted card folder, the scanner library's test backend and a folder posing as a camera. A
 * test first writes the configuration, then creates a SourceManager or a single source, enumerates
 * its devices, picks one by index and sets the destination before a transfer starts. Results are
 * read back from the transferred file list, the files on disk, the messages posted to the owner
 * window and the prompts recorded. The scanner and camera settings live outside the test objects,
 * so the fixture resets them after each of its tests. The last test needs no device and checks
 * only how picture numbers are chosen.
 */
#include "import/CameraSource.h"
#include "import/DriveSource.h"
#include "import/ScannerSource.h"
#include "import/SourceManager.h"

#include "ImportPictures.h"
#include "ImportTestSupport.h"
#include "env/PrivateMessages.h"
#include "env/RegKey.h"

#include "resources/import_ids.h"

#include "user.h"
#include "test_oriented_photos.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The library's folder camera over a folder of JPEGs, named in the settings.
void ConfigureCamera(const std::string& folder)
{
    RegKey acquire(RegKey::UserProgram, "Acquire");
    // An empty folder stores empty strings in both values, which is how a test asks for no camera.
    // A folder "/tmp/x/camera" gives the port "disk:/tmp/x/camera".
    acquire.SetString("CameraModel", folder.empty() ? "" : "Directory Browse");
    acquire.SetString("CameraPort", folder.empty() ? "" : ("disk:" + folder).c_str());
}

// Stands in for the program's window as the target of transfer messages. It is created without
// WS_VISIBLE, so it does not show, and it lives as long as the test that owns it.
class OwnerWindow {
public:
    OwnerWindow() { m_hwnd = CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr); }
    ~OwnerWindow() { DestroyWindow(m_hwnd); }
    HWND hwnd() const { return m_hwnd; }
    // The messages posted to the window until WM_TRANSFER_DONE (or 60 s).
    std::vector<MSG> WaitForDone()
    {
        std::vector<MSG> seen;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The deadline is checked between bursts of messages, so a transfer that never reports
        // done ends the wait instead of hanging the test.
        while (std::chrono::steady_clock::now() < deadline) {
            MSG message;
            // The null window takes messages of every window of this thread, which keeps other
            // windows and timers working while the test waits.
            while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
                // Only the two transfer messages sent to this window are kept. A failure is
                // recorded and the wait goes on, while a done message ends it at once and leaves
                // later messages in the queue.
                if (message.hwnd == m_hwnd && (message.message == WM_TRANSFER_DONE || message.message == WM_TRANSFER_FAILED)) {
                    seen.push_back(message);
                    if (message.message == WM_TRANSFER_DONE)
                        return seen;
                }
                DispatchMessage(&message);
            }
            // Sleeps until input arrives, but at most 20 ms, so the deadline is looked at again
            // even when the queue stays empty.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        // After a timeout the caller gets whatever was seen, perhaps nothing, and its check for
        // exactly one message fails.
        return seen;
    }

private:
    HWND m_hwnd;
};

class SourceManagerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Neither the stored settings nor the environment variable is undone by a member's
        // destructor. Without this reset the next test could find this one's camera or scanner
        // configuration.
        ConfigureCamera("");
        unsetenv("SANE_CONFIG_DIR");
    }
    // The order of these members matters: the card is built inside the folder's path, and
    // destruction in reverse takes down the window and the mount before the folder object goes.
    ImportTempDir dir;
    TestCard card { dir.path() };
    OwnerWindow owner;
};

TEST_F(SourceManagerTest, WithNoScannerAndNoCameraTheListHoldsOnlyTheCameraDrives)
{
    ConfigureScanners(false);
    ConfigureCamera("");
    card.Put("DCIM/100CANON/IMG_0001.JPG");
    SourceManager manager;
    ASSERT_TRUE(manager.Init(owner.hwnd()));
    int count = manager.BuildDeviceList();
    // The machine running the test may have drives of its own, so the count is only bounded from
    // below and the card is looked up by name further down.
    ASSERT_GE(count, 1);
    EXPECT_EQ(count, manager.GetDeviceCount());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(manager.GetDeviceType(i), DeviceEntry::kDrive) << manager.GetDevice(i)->name;
    // An index just past the end or below zero gives type 0 rather than reading outside the list.
    EXPECT_EQ(manager.GetDeviceType(count), 0);
    EXPECT_EQ(manager.GetDeviceType(-1), 0);
    std::vector<std::string> names = manager.GetDeviceNames();
    EXPECT_NE(std::find(names.begin(), names.end(), card.root()), names.end());
}

TEST_F(SourceManagerTest, TheDriveSourceListsTheChosenCardsCameraFilesAsItems)
{
    card.Put("DCIM/100xyzab/DSC00001.JPG", "one");
    card.Put("DCIM/100xyzab/DSC00002.JPG", "two");
    card.Put("DCIM/100xyzab/notes.txt");
    DriveSource drives;
    ASSERT_GE(drives.EnumerateDevices(), 1);
    // The card's position is not fixed when other drives are present, so it is found by its name,
    // which is the mount's root path.
    int index = -1;
    for (int i = 0; i < drives.GetDeviceCount(); ++i)
        if (drives.GetDeviceName(i) == card.root())
            index = i;
    ASSERT_GE(index, 0);
    EXPECT_EQ(drives.GetDeviceName(drives.GetDeviceCount()), nullptr);
    ASSERT_EQ(drives.SelectDevice(index), 0);
    // Of the three files put on the card two count, since notes.txt is no camera file. No owner
    // window is needed for this.
    EXPECT_EQ(drives.Acquire(nullptr), 2);
    SourceItemCursor* cursor = drives.BeginItemEnum();
    ASSERT_NE(cursor, nullptr);
    SourceItem* item = nullptr;
    // The return value says whether another item follows, not whether one was delivered. With two
    // files the first call gives true, and the second gives false yet still hands out
    // DSC00002.JPG.
    EXPECT_TRUE(drives.NextItem(cursor, &item));
    EXPECT_EQ(item->GetName(), "DSC00001.JPG");
    EXPECT_EQ(item->GetKind(), SourceItem::kDrive);
    EXPECT_FALSE(drives.NextItem(cursor, &item));
    EXPECT_EQ(item->GetName(), "DSC00002.JPG");
    // The caller deletes the cursor. The items do not go with it, as the copy below still uses the
    // last one.
    delete cursor;
    fs::create_directories(dir / "dest");
    EXPECT_TRUE(item->CopyTo((dir / "dest").c_str()));
    EXPECT_EQ(ImportTempDir::Read(dir / "dest/DSC00002.JPG"), "two");

    // A source on which nothing was enumerated or selected has no items to walk and returns a null
    // cursor.
    DriveSource empty;
    EXPECT_EQ(empty.BeginItemEnum(), nullptr);
}

TEST_F(SourceManagerTest, TheTestScannerAppearsOnceAndScansAPageIntoTheNextPictureName)
{
    ConfigureScanners(true);
    SourceManager manager;
    ASSERT_TRUE(manager.Init(owner.hwnd()));
    manager.BuildDeviceList();
    int scanner = -1, scanners = 0, drives = 0;
    for (int i = 0; i < manager.GetDeviceCount(); ++i) {
        if (manager.GetDeviceType(i) == DeviceEntry::kScanner) {
            // Keeps the index of the first scanner while the count goes on, so that a scanner
            // listed twice shows up in the check after the loop.
            scanner = scanner < 0 ? i : scanner;
            ++scanners;
            EXPECT_EQ(manager.GetDevice(i)->index, scanners - 1) << "numbered from 0 within the source";
        }
        drives += manager.GetDeviceType(i) == DeviceEntry::kDrive;
        // Until the first scanner is met, each entry has to be a drive.
        if (scanner < 0) {
            EXPECT_EQ(manager.GetDeviceType(i), DeviceEntry::kDrive) << "drives come first";
        }
    }
    ASSERT_EQ(scanners, 1) << "the scanner library's test backend";

    std::string destination = dir / "scans";
    fs::create_directories(destination);
    // The highest number already in the folder is 41, so the scanned page must become
    // PIC00042.jpg. The lower number 7 must not draw the numbering back.
    ImportTempDir::Write(destination + "/PIC00041.jpg", "earlier");
    ImportTempDir::Write(destination + "/PIC00007.tif", "earlier");
    manager.SetDestination(destination.c_str());
    manager.Import(scanner, owner.hwnd());
    std::vector<MSG> seen = owner.WaitForDone();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_TRANSFER_DONE));
    // The done message carries the source that made the transfer, so its receiver can tell whose
    // files are ready.
    EXPECT_EQ(seen[0].lParam, reinterpret_cast<LPARAM>(manager.GetSelectedSource()));
    const std::vector<std::string>* files = manager.GetTransferredFiles();
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->size(), 1u) << "a flatbed gives one page";
    EXPECT_EQ((*files)[0], destination + "/PIC00042.jpg");
    TImage scanned;
    ASSERT_GE(scanned.Open((*files)[0].c_str(), DUZO_OPEN_PATH), 0);
    ASSERT_GE(scanned.GetImage(0), 0);
    // At the configured 50 dpi, 100 pixels are two inches, so this tells a real page from an empty
    // or tiny picture without fixing the page size.
    EXPECT_GT(scanned.GetWidth(), 100);
    EXPECT_EQ(scanned.GetBitCount(), 24);

    // The scanner stays open until the transfer is taken, then is let go.
    auto* source = dynamic_cast<ScannerSource*>(manager.GetSource(DeviceEntry::kScanner));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetState(), ScannerSource::kOpen);
    manager.CloseTwainSource();
    EXPECT_EQ(source->GetState(), ScannerSource::kReady);
    // The list is fetched again after closing, to show that letting the scanner go does not
    // discard the result.
    files = manager.GetTransferredFiles();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->size(), 1u) << "the transferred files stay";
}

TEST_F(SourceManagerTest, TheFolderCameraAppearsAndItsPicturesImport)
{
    ConfigureScanners(false);
    std::string camera = dir / "camera";
    WriteTestJpeg(camera + "/DCIM/100TEST/IMG_0001.JPG", 10);
    WriteTestJpeg(camera + "/DCIM/100TEST/IMG_0002.JPG", 20);
    ImportTempDir::Write(camera + "/DCIM/100TEST/INFO.TXT", "not a picture");
    ConfigureCamera(camera);

    SourceManager manager;
    ASSERT_TRUE(manager.Init(owner.hwnd()));
    manager.BuildDeviceList();
    int index = -1, cameras = 0;
    for (int i = 0; i < manager.GetDeviceCount(); ++i)
        if (manager.GetDeviceType(i) == DeviceEntry::kCamera) {
            index = i;
            ++cameras;
        }
    ASSERT_EQ(cameras, 1);
    EXPECT_EQ(manager.GetDevice(index)->name, "Directory Browse");

    std::string destination = dir / "photos";
    fs::create_directories(destination);
    ImportTempDir::Write(destination + "/PIC00003.jpg", "earlier");
    ImportTempDir::Write(destination + "/PIC00010.jpg", "earlier");
    ImportTempDir::Write(destination + "/PIC00011.tif", "not counted");
    // Prompts are answered from here on by this object, so an unexpected question is recorded and
    // fails the last check instead of waiting for a person.
    RecordingPrompts prompts;
    manager.SetDestination(destination.c_str());
    // The pictures get the mode of a new file of the user.
    const mode_t savedMask = ::umask(027);
    // The mask belongs to the whole process. It stays set until the transfer has reported done and
    // is restored before the first ASSERT, which could otherwise leave the test with the mask
    // still changed.
    manager.Import(index, owner.hwnd());
    std::vector<MSG> seen = owner.WaitForDone();
    ::umask(savedMask);
    ASSERT_EQ(seen.size(), 1u);
    const std::vector<std::string>* files = manager.GetTransferredFiles();
    ASSERT_NE(files, nullptr);
    // Numbering goes on from the highest .jpg, which is 10. The gap after 3 is not filled, and
    // PIC00011.tif does not keep PIC00011.jpg from being used.
    ASSERT_EQ(*files, (std::vector<std::string> { destination + "/PIC00011.jpg", destination + "/PIC00012.jpg" }));
    EXPECT_EQ(ImportTempDir::Read((*files)[0]), ImportTempDir::Read(camera + "/DCIM/100TEST/IMG_0001.JPG"));
    for (const std::string& file : *files) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // A new file's usual 0666 with the mask 027 taken off is 0640. The 07777 drops the file
        // type bits and keeps the permission and special bits.
        EXPECT_EQ(st.st_mode & 07777, 0640u) << file;
    }
    EXPECT_TRUE(prompts.texts.empty());
}

TEST_F(SourceManagerTest, ACamerasPreviewsStandAsItsPhotosOrientationShowsThem)
{
    // Grey photos whose embedded thumbnails, the previews the folder camera
    // hands out, show the quarters as stored; the photos' Exif orientation
    // says how they stand.
    ConfigureScanners(false);
    const std::string camera = dir / "camera";
    // Exif defines the orientations 1 to 8. Each goes into the file name too, so the loop below
    // can tell which photo an item came from.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::vector<BYTE> photo = lum::test::JpegWithEmbeddedThumbnail(orientation, 320, 160, 64, 32);
        ImportTempDir::Write(camera + "/DCIM/100TEST/IMG_000" + std::to_string(orientation) + ".JPG",
                             std::string(photo.begin(), photo.end()));
    }
    ConfigureCamera(camera);
    CameraSource source(owner.hwnd());
    ASSERT_EQ(source.EnumerateDevices(), 1);
    ASSERT_EQ(source.SelectDevice(0), 0);
    ASSERT_EQ(source.ListItems(), 8);
    SourceItemCursor* cursor = source.BeginItemEnum();
    ASSERT_NE(cursor, nullptr);
    // The last item arrives together with a false return, so it is handled inside the pass that
    // ends the loop. Testing the return value first would skip it.
    for (bool more = true; more;) {
        SourceItem* item = nullptr;
        more = source.NextItem(cursor, &item);
        if (!item)
            continue;
        // In "IMG_0003.JPG" the character at position 7 is '3', which gives orientation 3. This
        // works because the numbers have a single digit.
        const int orientation = item->GetName()[7] - '0';
        SCOPED_TRACE(item->GetName());
        ASSERT_TRUE(item->LoadThumbnail());
        TImage preview;
        ASSERT_TRUE(preview.Create(&item->GetHeader()));
        // The copy below reads as many bytes as the picture made from the header needs, so the
        // item's pixels must hold at least that many.
        ASSERT_LE(preview.GetSize(), item->GetPixels().size());
        std::copy_n(item->GetPixels().data(), preview.GetSize(), preview.GetBits());
        // The stored thumbnail is 64 by 32. A quarter turn swaps its sides, so a photo shown
        // upright has a preview 32 wide.
        EXPECT_EQ(preview.GetWidth(), lum::test::ShownUpright(orientation) ? 32 : 64);
        EXPECT_EQ(lum::test::SeePhoto(preview).corners, lum::test::ShownCorners(orientation))
            << lum::test::SeePhoto(preview).Text();
    }
    delete cursor;
}

TEST_F(SourceManagerTest, ACameraItemCopiesUnderItsNameReplacingAnOldFile)
{
    ConfigureScanners(false);
    const std::string camera = dir / "camera";
    WriteTestJpeg(camera + "/DCIM/100TEST/IMG_0001.JPG", 40);
    WriteTestJpeg(camera + "/DCIM/100TEST/IMG_0002.JPG", 200);
    ConfigureCamera(camera);
    CameraSource source(owner.hwnd());
    ASSERT_EQ(source.EnumerateDevices(), 1);
    ASSERT_EQ(source.SelectDevice(0), 0);
    ASSERT_EQ(source.ListItems(), 2);
    SourceItemCursor* cursor = source.BeginItemEnum();
    ASSERT_NE(cursor, nullptr);
    // The items are collected first and used after the cursor is deleted, which relies on the
    // source, not the cursor, keeping them alive.
    std::vector<SourceItem*> items;
    for (bool more = true; more;) {
        SourceItem* item = nullptr;
        more = source.NextItem(cursor, &item);
        if (item)
            items.push_back(item);
    }
    delete cursor;
    ASSERT_EQ(items.size(), 2u);

    const std::string destination = dir / "photos";
    fs::create_directories(destination);
    // An older copy of the second picture is replaced, the folder keeps
    // nothing else beside the two.
    ImportTempDir::Write(destination + "/IMG_0002.JPG", "an older copy");
    for (SourceItem* item : items) {
        SCOPED_TRACE(item->GetName());
        // The destination ends in a slash here, while the drive test passes one without, so both
        // forms are covered.
        ASSERT_TRUE(item->CopyTo((destination + "/").c_str()));
        EXPECT_EQ(ImportTempDir::Read(destination + "/" + item->GetName()),
                  ImportTempDir::Read(camera + "/DCIM/100TEST/" + item->GetName()));
    }
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(destination))
        ++files;
    // Two entries mean the older copy was replaced under its own name and no temporary file was
    // left beside the pictures.
    EXPECT_EQ(files, 2);
    // A destination folder that does not exist is reported by a false return.
    EXPECT_FALSE(items[0]->CopyTo((dir / "no such folder").c_str()));
}

// A folder camera's folder holding a FIFO under a picture's name: reading it
// would wait for a writer for ever, with the program's window frozen on the
// preview or the transfer. Only the real files are offered and imported. (A
// helper plays the writer after a while, so that a reader stuck on the FIFO
// ends the test as a failure rather than hanging it.)
TEST_F(SourceManagerTest, AFolderCamerasFifoIsNeitherListedNorRead)
{
    ConfigureScanners(false);
    const std::string camera = dir / "camera";
    WriteTestJpeg(camera + "/DCIM/100TEST/IMG_0001.JPG", 30);
    const std::string fifo = camera + "/DCIM/100TEST/IMG_0002.JPG";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done { false };
    std::thread writer([&] {
        // The eight seconds are longer than the six allowed below. A reader stuck on the FIFO is
        // let go only after that limit has passed, so the test ends and still fails.
        const auto release = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (std::chrono::steady_clock::now() < release)
                continue;
            // Opens only while a reader waits on the FIFO; closing it ends that read.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    // Stops the helper on every way out, including an ASSERT that returns early, because
    // destroying a thread that is still joinable ends the program. It is declared after the flag
    // and the thread, so it is destroyed before them. The flag is set before the join, or the join
    // would never return.
    struct Stop {
        std::atomic<bool>& done;
        std::thread& writer;
        ~Stop()
        {
            done = true;
            writer.join();
        }
    } stop { done, writer };

    ConfigureCamera(camera);
    CameraSource source(owner.hwnd());
    ASSERT_EQ(source.EnumerateDevices(), 1);
    ASSERT_EQ(source.SelectDevice(0), 0);
    // The measured time covers listing, loading previews and the transfer, the three places where
    // the FIFO could be read.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(source.ListItems(), 1) << "the FIFO is no picture";
    SourceItemCursor* cursor = source.BeginItemEnum();
    ASSERT_NE(cursor, nullptr);
    for (bool more = true; more;) {
        SourceItem* item = nullptr;
        more = source.NextItem(cursor, &item);
        if (item)
            item->LoadThumbnail();
    }
    delete cursor;

    const std::string destination = dir / "photos";
    fs::create_directories(destination);
    source.SetDestination(destination.c_str());
    RecordingPrompts prompts;
    EXPECT_EQ(source.Acquire(owner.hwnd()), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6)) << "nothing waited on the FIFO";
    ASSERT_EQ(source.GetTransferredFiles()->size(), 1u);
    EXPECT_EQ(ImportTempDir::Read(source.GetTransferredFiles()->front()),
              ImportTempDir::Read(camera + "/DCIM/100TEST/IMG_0001.JPG"));
    EXPECT_TRUE(prompts.texts.empty()) << (prompts.texts.empty() ? "" : prompts.texts[0]);
}

// Answers the question to stop, keeping a picture of the window that asked.
class PicturingPrompts : public RecordingPrompts {
public:
    using RecordingPrompts::RecordingPrompts;
    int Show(const std::string& text, UINT style) override
    {
        // The picture is taken before the answer is given, while the asking window is still up.
        // Once one is saved, later prompts do not replace it.
        if (HWND window = GetActiveWindow(); window && saved.empty())
            saved = lum::user::SaveTestPicture(lum::user::GrabWindowPixels(window), "import-camera-transfer");
        return RecordingPrompts::Show(text, style);
    }
    std::string saved;
};

TEST_F(SourceManagerTest, ACancelledCameraTransferStopsBetweenPictures)
{
    ConfigureScanners(false);
    std::string camera = dir / "camera";
    // Enough pictures that the click lands before the last one on a loaded machine.
    constexpr int kPictures = 40;
    for (int i = 1; i <= kPictures; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/DCIM/100TEST/IMG_%04d.JPG", i);
        // The grey levels run from 5 to 200, so they fit a byte and the pictures differ from one
        // another.
        WriteTestJpeg(camera + name, i * 5);
    }
    ConfigureCamera(camera);
    CameraSource source(owner.hwnd());
    ASSERT_EQ(source.EnumerateDevices(), 1);
    ASSERT_EQ(source.SelectDevice(0), 0);
    std::string destination = dir / "photos";
    fs::create_directories(destination);
    source.SetDestination(destination.c_str());

    PicturingPrompts prompts(IDOK);
    // Acquire returns only when the transfer is over, so the click has to be arranged beforehand.
    // The timer fires while the transfer handles messages and does nothing until the progress
    // window is visible.
    const UINT_PTR clicker = SetTimer(nullptr, 0, 0, ClickCancelWhenShown);
    int saved = source.Acquire(owner.hwnd());
    // A click that never came must not press Cancel in a later test's window.
    KillTimer(nullptr, clicker);
    ASSERT_EQ(prompts.texts.size(), 1u) << "asked once";
    EXPECT_FALSE(prompts.saved.empty());
    EXPECT_LT(saved, kPictures) << "stopped before the last picture";
    EXPECT_EQ(static_cast<int>(source.GetTransferredFiles()->size()), saved);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(destination))
        ++files;
    // The folder was empty at the start, so any file beyond the reported count would be a partly
    // written or temporary one.
    EXPECT_EQ(files, saved) << "no half picture left behind";
    MSG message;
    // The click may land before the first picture is saved. With at least one saved the owner gets
    // only the done message, with none only the failed one, so both checks depend on the count.
    EXPECT_EQ(PeekMessage(&message, owner.hwnd(), WM_TRANSFER_DONE, WM_TRANSFER_DONE, PM_REMOVE) != FALSE, saved > 0);
    EXPECT_EQ(PeekMessage(&message, owner.hwnd(), WM_TRANSFER_FAILED, WM_TRANSFER_FAILED, PM_REMOVE) != FALSE, saved == 0);
}

TEST(PictureNameTest, NumbersGoOnFromTheHighestAndAFullFolderFails)
{
    ImportTempDir dir;
    fs::create_directories(dir.path());
    // A folder without pictures gives 0, the same result as one holding only PIC00000.jpg.
    EXPECT_EQ(HighestPictureNumber(dir.path(), { ".jpg" }), 0);
    ImportTempDir::Write(dir / "PIC99999.jpg", "");
    ImportTempDir::Write(dir / "PIC00000.jpg", "");
    int number = HighestPictureNumber(dir.path(), { ".jpg" });
    EXPECT_EQ(number, 99999);
    std::string name;
    ASSERT_TRUE(NextPictureName(dir.path(), number, name));
    EXPECT_EQ(name, "PIC00001.jpg") << "after 99999 comes 0, taken, then 1";

    // Takes all 100000 five-digit numbers. The names that exist already are simply opened, since
    // O_CREAT without O_EXCL accepts them.
    for (int n = 0; n < 100000; ++n) {
        char text[16];
        std::snprintf(text, sizeof text, "PIC%05d.jpg", n);
        close(open((dir / text).c_str(), O_CREAT | O_WRONLY, 0600));
    }
    // With every number taken, it does not matter where the search starts: it has to give up after
    // one round.
    EXPECT_FALSE(NextPictureName(dir.path(), number, name)) << "a full folder fails instead of looping";
}

} // namespace
