// The start-up sequence against a library file, a pictures folder and a
// registry of the test's own, with the dialogs answered as a person would:
// a timer inside their modal loops clicks and posts their commands.
#include "photodb/tests/FolderListBytes.h"
#include "photodb/tests/PhotoFiles.h"

#include "photodb/DbManager.h"
#include "photodb/KeywordRecords.h"
#include "photodb/LinkRecords.h"
#include "photodb/RecordRef.h"
#include "photodb/ui/DbDialogs.h"
#include "photodb/ui/UIFolderChecklistDlg.h"
#include "photodb/ui/UIVLADOProgressDlg.h"

#include "resources/photodb_ids.h"
#include "test_fifo_watch.h"
#include "uikit/tests/DialogLayoutCheck.h"

#include "env/AppEnv.h"
#include "env/RegKey.h"
#include "comctl.h"
#include "kernel.h"
#include "user.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

// Acts once on every window of this thread that shows while modal loops run.
// A loop still running after ten seconds is ended with WM_QUIT, so that a
// failing test does not hang.
class DialogWatcher {
public:
    // Only one watcher may live at a time: Tick and Visit are plain callbacks and reach the object
    // through the single static pointer set here. Tests that need two watchers give the first its
    // own block, so that its destructor clears the pointer before the next constructor sets it.
    explicit DialogWatcher(std::function<void(HWND)> act) : m_act(std::move(act))
    {
        s_current = this;
        m_start = GetTickCount();
        // A timer without a window delivers WM_TIMER to this thread's queue, and dispatching that
        // message calls Tick. Any modal loop dispatches it, so the watcher works inside DoModal
        // without the dialog knowing. When no loop runs, nothing is called.
        m_timer = SetTimer(nullptr, 0, 25, Tick);
    }
    ~DialogWatcher()
    {
        KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }
    // Counts visible top-level windows of any kind, the job dialog as well as the checklist. Tests
    // use it to prove that nothing, or only one dialog, appeared.
    int Shown() const { return m_shown; }
    bool TimedOut() const { return m_timedOut; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        DialogWatcher* self = s_current;
        if (!self)
            return;
        // The unsigned difference stays right when the tick count wraps. The flag is set before
        // WM_QUIT is posted, so later ticks post no second one that could end the next modal loop.
        if (GetTickCount() - self->m_start > 10000 && !self->m_timedOut) {
            self->m_timedOut = true;
            PostQuitMessage(0);
            return;
        }
        // Window handles can be reused after a window is destroyed. Without forgetting the dead
        // ones, a new dialog that gets an old handle would count as already handled, and its loop
        // would run until the timeout.
        std::erase_if(self->m_seen, [](HWND h) { return !IsWindow(h); });
        EnumThreadWindows(GetCurrentThreadId(), Visit, 0);
    }
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM)
    {
        DialogWatcher* self = s_current;
        // The handle goes into the set before the action runs, so a tick that arrives while the
        // action itself pumps messages doesn't act on the same window twice. A window still hidden
        // isn't recorded and gets its turn at a later tick.
        if (self && IsWindowVisible(hwnd) && self->m_seen.insert(hwnd).second) {
            ++self->m_shown;
            self->m_act(hwnd);
        }
        return TRUE;
    }

    // Shared by both callbacks and null while no watcher exists, which Tick and Visit check before
    // they touch anything.
    static inline DialogWatcher* s_current = nullptr;
    std::function<void(HWND)> m_act;
    std::set<HWND> m_seen;
    UINT_PTR m_timer { 0 };
    DWORD m_start { 0 };
    int m_shown { 0 };
    bool m_timedOut { false };
};

// Tells the checklist from the job dialog by the list control that only the checklist has, so a
// test can use one action for both windows.
bool IsChecklist(HWND dialog) { return GetDlgItem(dialog, IDC_FOLDER_CHECKLIST_LIST) != nullptr; }

// A click queued for the running loop, at a client point of the window.
void QueueClick(HWND window, POINT client)
{
    // The injected mouse messages take screen coordinates. The move comes first to put the pointer
    // on the target, then the press and the release make one click. All are only queued, so the
    // watcher's action returns before the dialog handles them.
    ClientToScreen(window, &client);
    lum::user::InjectMouse(WM_MOUSEMOVE, client);
    lum::user::InjectMouse(WM_LBUTTONDOWN, client, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, client);
}

// Clicks the middle of the button through the mouse path instead of sending its command, so the
// button must be visible, enabled and uncovered for the test to go on.
void QueueButtonClick(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    RECT r {};
    GetClientRect(button, &r);
    QueueClick(button, { (r.left + r.right) / 2, (r.top + r.bottom) / 2 });
}

// Reads one cell through the control's message interface. The buffer starts zeroed, so a cell that
// can't be read comes back as an empty string, and a text of 512 bytes or more is cut to fit.
std::string ListText(HWND list, int row, int column)
{
    char text[512] = {};
    LVITEM item {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

// What the checklist showed: per row its name, its path and whether it was checked.
struct ChecklistRow {
    std::string name;
    std::string path;
    bool checked;
    bool operator==(const ChecklistRow&) const = default;
};

// Must run while the dialog exists, so tests call it from the watcher's action and compare the
// copied rows after the loop has ended. The rows keep the order of the list, which follows the
// scan.
std::vector<ChecklistRow> ReadChecklist(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_FOLDER_CHECKLIST_LIST);
    std::vector<ChecklistRow> rows;
    const int count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const UINT state = static_cast<UINT>(SendMessage(list, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK));
        // A list view with check boxes uses state image 1 for unchecked and 2 for checked, stored
        // in bits 12 to 15. Checked is therefore 2 << 12, or 0x2000, after the mask has removed
        // the other state bits.
        rows.push_back({ ListText(list, i, 0), ListText(list, i, 1), state == INDEXTOSTATEIMAGEMASK(2) });
    }
    return rows;
}

// Queues a click on the check box of a row of the checklist.
void QueueUncheck(HWND dialog, int row)
{
    HWND list = GetDlgItem(dialog, IDC_FOLDER_CHECKLIST_LIST);
    RECT box {};
    // The message reads the wanted part of the row from the left field and then overwrites the
    // whole rectangle with the answer. Eight pixels in from the row's left edge lies on the check
    // box. The click toggles, so the row must be checked beforehand for this to uncheck it.
    box.left = LVIR_BOUNDS;
    SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&box));
    QueueClick(list, { box.left + 8, (box.top + box.bottom) / 2 });
}

// A job dialog that keeps what it showed, and is asked to close as soon as it shows.
class WatchedJob : public UIVLADOProgressDlg {
public:
    void SetRange(int low, int high) override
    {
        // The base class goes first so that the caption is in its control when it is read back. A
        // later call replaces the range and the caption, so the tests see those of the last one.
        UIVLADOProgressDlg::SetRange(low, high);
        m_range = { low, high };
        CString caption;
        GetDlgItemText(IDC_DB_JOB_CAPTION, caption);
        m_caption = caption.GetString();
    }
    void SetPos(int position) override
    {
        // The counter text is read after the base class has moved the position, so each entry is
        // what a user would read at that step, for instance " 1/ 4" for the first of four.
        UIVLADOProgressDlg::SetPos(position);
        m_counters.push_back(GetCounterText().GetString());
    }
    BOOL OnInitDialog() override
    {
        BOOL result = UIVLADOProgressDlg::OnInitDialog();
        // This thread lags behind the worker, as on a busy machine: every step
        // is queued before the first is handled.
        if (m_lag)
            Sleep(m_lag);
        // Both ways of cancelling are tried, the Esc key and the Cancel command. They're queued
        // and not handled here, so they reach the dialog once its modal loop runs, with the job
        // already under way.
        lum::user::InjectKey(VK_ESCAPE, true);
        lum::user::InjectKey(VK_ESCAPE, false);
        PostMessage(WM_COMMAND, IDCANCEL, 0);
        return result;
    }
    // Milliseconds to block in OnInitDialog; 0 means no delay.
    DWORD m_lag { 0 };
    std::pair<int, int> m_range { 0, 0 };
    std::string m_caption;
    std::vector<std::string> m_counters;
};

// A library that answers the yes/no question from a field instead of showing a box, and counts how
// often it was asked. The default answer is no.
class TestDb : public DbManager {
public:
    using DbManager::DbManager;
    BOOL m_answer { 0 };
    int m_asked { 0 };

protected:
    BOOL AskYesNo(const std::string&) override
    {
        ++m_asked;
        return m_answer;
    }
};

class FirstRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp ? tmp : "/tmp") + "/firstrun.XXXXXX";
        // mkdtemp replaces the X's in the string itself, so the root is taken from the pattern
        // only after the call. The fatal assertion leaves SetUp before any path is built from a
        // folder that wasn't made.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        // The environment object answers the user's folders as they were when
        // first asked, for the life of the process: the tests of one process
        // share a pictures and a data folder, emptied before each test.
        for (const fs::path& shared : { Pictures(), UserData() }) {
            std::error_code ignored;
            fs::remove_all(shared, ignored);
            fs::create_directories(shared);
        }
        // The variables must be set before the library object is made and before any registry key
        // is opened. The pictures and data folders are shared by the tests of the process, while
        // both registry locations lie in this test's own root, so values such as FinishedInitDB
        // don't carry over.
        setenv("XDG_PICTURES_DIR", Pictures().c_str(), 1);
        setenv("XDG_DATA_HOME", UserData().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        setenv("LUM_MACHINE_REGISTRY", (m_root / "machine.json").c_str(), 1);
        // Without this the library has no dialogs to show from InitDB, and the watchers would have
        // nothing to act on.
        InstallDbDialogs();
        m_db = std::make_unique<TestDb>((m_root / DbManager::kFileName).string());
    }
    void TearDown() override
    {
        // The library object goes before its folder, so the database is let go before its file is
        // deleted.
        m_db.reset();
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // Writes a real JPEG, since the scan looks at the content and not only at the extension. The
    // temporary stream closes at the end of the statement, so the file is complete on return.
    // Missing parent folders are created.
    static void Jpeg(const fs::path& file)
    {
        fs::create_directories(file.parent_path());
        const std::vector<BYTE> bytes = phototest::PlainJpeg();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    static const fs::path& SharedRoot()
    {
        // A static local is initialised once, so each call in the process gives the same folder,
        // whereas m_root changes with each test.
        static const fs::path root = [] {
            const char* tmp = std::getenv("TMPDIR");
            std::string pattern = std::string(tmp ? tmp : "/tmp") + "/firstrun-shared.XXXXXX";
            return fs::path(mkdtemp(pattern.data()) ? pattern : std::string());
        }();
        return root;
    }
    static fs::path Pictures() { return SharedRoot() / "Pictures"; }
    static fs::path UserData() { return SharedRoot() / "data"; }
    // A sample folder with one photo, named where the installation says.
    fs::path SetSamples()
    {
        const fs::path samples = m_root / "Samples";
        Jpeg(samples / "sample.jpg");
        // The path is stored under both machine keys, so a lookup under either finds the same
        // folder. Tests call this before the library runs; those that leave it out test an
        // installation without samples.
        RegKey(RegKey::MachineFixedProgramVersion, nullptr).SetString("SamplePath", samples.c_str());
        RegKey(RegKey::MachineProgramVersion, nullptr).SetString("SamplePath", samples.c_str());
        return samples;
    }
    // The older version's folder list in the per-user data folder.
    static void WriteOldList(const std::vector<BYTE>& bytes)
    {
        const fs::path folder = AppEnv::Instance()->GetUserDataPath();
        fs::create_directories(folder); // emptied since the environment object made it
        std::ofstream(folder / "PhotoFolders.lst", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string SelectedFolder() const
    {
        std::string value;
        RegKey(RegKey::UserProgramVersion, nullptr).GetString("SelectedFolder", value);
        return value;
    }
    // The rows are read straight after Submit, so the call has to have carried out the record by
    // then. Sorting by ID lets tests address rows by position: in a new library the IDs count from
    // 1, so index 5 is the keyword with ID 6.
    std::vector<KeywordRow> Keywords()
    {
        RecordRef table(new GetKeywordTableAll(nullptr));
        EXPECT_TRUE(m_db->Submit(table.Get(), nullptr, TRUE));
        std::vector<KeywordRow> rows = table->GetRows() ? *table->GetRows() : std::vector<KeywordRow>();
        std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.KeywordID < b.KeywordID; });
        return rows;
    }
    // Returns the first row with exactly this name, or null. The pointer leads into the caller's
    // vector, so that vector has to outlive it unchanged.
    const KeywordRow* Keyword(const std::vector<KeywordRow>& rows, const std::string& name)
    {
        auto it = std::find_if(rows.begin(), rows.end(), [&](auto& row) { return row.DisplayName == name; });
        return it == rows.end() ? nullptr : &*it;
    }
    // A keyword without a photo list counts as 0, so a test can compare numbers without caring
    // whether the record delivered an empty list or none.
    size_t PhotosOf(int keywordId)
    {
        RecordRef photos(new GetPhotoListByKeyword(nullptr, nullptr, keywordId));
        m_db->Submit(photos.Get(), nullptr, TRUE);
        return photos->GetPhotoIDs() ? photos->GetPhotoIDs()->size() : 0;
    }
    // Registrations per path: how many rows, and how many of them excluded.
    std::map<std::string, std::pair<int, int>> Registered()
    {
        std::vector<RegisteredFolderRow> rows;
        m_db->GetRegisteredFolders(rows);
        std::map<std::string, std::pair<int, int>> byPath;
        for (const RegisteredFolderRow& row : rows) {
            // The table may hold several rows for one path. A folder registered twice, once as
            // excluded, gives {2, 1}. Tests that index the result with a path not registered get
            // {0, 0}, which fails a comparison with real counts.
            ++byPath[row.FolderPath].first;
            byPath[row.FolderPath].second += row.bExcept != 0;
        }
        return byPath;
    }
    static std::vector<std::string> Names(const std::vector<KeywordRow>& rows)
    {
        std::vector<std::string> names;
        for (const KeywordRow& row : rows)
            names.push_back(row.DisplayName);
        return names;
    }

    // Declared before the library, so it is destroyed after it.
    fs::path m_root;
    std::unique_ptr<TestDb> m_db;
};

// ---- The folder scan and the comparison with the registered folders ----

TEST_F(FirstRun, TheScanFindsTheFirstLevelFoldersHoldingAnImage)
{
    // One folder for each rule: Trips holds a photo, Mixed a photo beside a text, Notes only text
    // of which one file is named .jpg, Deep a photo one level too far down, and the root a loose
    // photo. Only Trips and Mixed may come back.
    const fs::path root = m_root / "scan";
    Jpeg(root / "Trips" / "a.jpg");
    Jpeg(root / "Mixed" / "b.jpg");
    std::ofstream(root / "Mixed" / "notes.txt") << "text";
    fs::create_directories(root / "Notes");
    std::ofstream(root / "Notes" / "readme.txt") << "not a picture";
    std::ofstream(root / "Notes" / "fake.jpg") << "not a picture either";
    Jpeg(root / "Deep" / "inner" / "c.jpg");
    Jpeg(root / "loose.jpg");

    std::vector<std::string> found;
    EXPECT_TRUE(DbManager::ScanPictureFolders(root.c_str(), found));
    // The scan promises no order, so the result is sorted before it is compared.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string> { (root / "Mixed").string(), (root / "Trips").string() }))
        << "images in the root, deeper folders and files that only look like images do not count";

    // The return value tells whether anything was added. Here found still holds both folders from
    // the first scan, so the second adds none and returns false.
    EXPECT_FALSE(DbManager::ScanPictureFolders(root.c_str(), found)) << "a folder already listed is not added again";
    std::vector<std::string> upper { (root / "TRIPS").string(), (root / "MIXED").string() };
    EXPECT_FALSE(DbManager::ScanPictureFolders((root.string() + "/").c_str(), upper))
        << "the list is compared without regard to case, and a final separator is accepted";
    EXPECT_EQ(upper.size(), 2u);

    // A missing folder and a null path are both answered with false and leave the list as it was,
    // without an exception.
    std::vector<std::string> none;
    EXPECT_FALSE(DbManager::ScanPictureFolders((m_root / "missing").c_str(), none));
    EXPECT_FALSE(DbManager::ScanPictureFolders(nullptr, none));
    EXPECT_TRUE(none.empty());
}

// The scan follows no link: a loop back into Pictures was offered as a folder
// of its own (its photos filed under the loop's path), a link out of Pictures
// brought in photos kept elsewhere, and a link to a device named like a photo
// was filed as a photo.
TEST_F(FirstRun, TheScanFollowsNoLinkAndRegistersOnlyPlainFiles)
{
    const fs::path trips = Pictures() / "Trips";
    // The loose photo gives the self loop something to find: selfloop resolves to Pictures itself,
    // so a scan that followed it would see an image directly inside and offer it as a folder.
    Jpeg(Pictures() / "loose.jpg");
    Jpeg(trips / "a.jpg");
    Jpeg(m_root / "Elsewhere" / "e.jpg");
    fs::create_directory_symlink(".", Pictures() / "selfloop");
    fs::create_directory_symlink(trips, Pictures() / "Again");
    fs::create_directory_symlink(m_root / "Elsewhere", Pictures() / "Outside");
    fs::create_symlink("/dev/zero", trips / "zero.jpg");
    fs::create_symlink(m_root / "Elsewhere" / "e.jpg", trips / "linked.jpg");
    const fs::path fifo = trips / "fifo.jpg";
    // Opening a FIFO for reading blocks until a writer comes, so code that opened this one by its
    // photo-like name would stall. The watch is set up before the library looks at the folder.
    ASSERT_TRUE(lum::test::MakeFifo(fifo));
    lum::test::FifoWatch watch({ fifo.string() });

    std::vector<ChecklistRow> offered;
    {
        DialogWatcher watcher([&](HWND dialog) {
            if (!IsChecklist(dialog))
                return;
            offered = ReadChecklist(dialog);
            QueueButtonClick(dialog, IDOK);
        });
        m_db->InitDB();
        EXPECT_FALSE(watcher.TimedOut());
    }
    // One row for four entries that lead to folders: selfloop, Again and Outside are links and
    // aren't offered, though each leads to a folder that holds a photo.
    EXPECT_EQ(offered, (std::vector<ChecklistRow> { { "Trips", trips.string(), true } }));
    EXPECT_EQ(Registered(), (std::map<std::string, std::pair<int, int>> { { trips.string(), { 2, 0 } } }));
    EXPECT_GT(m_db->GetPhotoID((trips / "a.jpg").c_str(), TRUE), 0);
    for (const char* name : { "zero.jpg", "linked.jpg", "fifo.jpg" })
        EXPECT_EQ(m_db->GetPhotoID((trips / name).c_str(), TRUE), 0) << name << " is no photo of the folder";
    const KeywordRow* folder = Keyword(Keywords(), "Trips");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(PhotosOf(folder->KeywordID), 1u);
    EXPECT_FALSE(watch.Waited());
}

TEST_F(FirstRun, RegisteredPathsAreRemovedByExactComparisonInCandidateOrder)
{
    // Of the four candidates only "/p/b" equals a registered path, and it is dropped although it's
    // registered as excluded. That is what keeps an unchecked folder from being offered again.
    // "/p/A" and "/p/a/" differ from "/p/a" by case and by a final separator, so they stay.
    std::vector<RegisteredFolderRow> registered { { 4, "/p/a", 0 }, { 5, "/p/b", 1 } };
    std::vector<RegisteredFolderRow> out;
    EXPECT_TRUE(DbManager::RemoveRegisteredFolders({ "/p/C", "/p/A", "/p/b", "/p/a/" }, registered, out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].FolderPath, "/p/C");
    EXPECT_EQ(out[1].FolderPath, "/p/A") << "the comparison is case-sensitive";
    EXPECT_EQ(out[2].FolderPath, "/p/a/");
    for (const RegisteredFolderRow& row : out) {
        // Rows that come out are new: -1 stands in for the ID that a stored registration would
        // have, and they start as not excluded.
        EXPECT_EQ(row.FolderID, -1);
        EXPECT_EQ(row.bExcept, 0);
    }
}

// ---- The first run of a new library ----

TEST_F(FirstRun, WithoutFoldersTheDefaultsAreCreatedAndTheFinishedRunIsRecordedTwice)
{
    SetSamples();
    {
        // The action only checks that no checklist comes up. The job dialog may still show, and
        // the watcher ends the loop if it hangs.
        DialogWatcher watcher([](HWND dialog) { EXPECT_FALSE(IsChecklist(dialog)) << "no folder to offer"; });
        ASSERT_TRUE(m_db->NeedsFirstRun());
        EXPECT_EQ(m_db->InitDB(), 1);
        EXPECT_FALSE(watcher.TimedOut());
    }

    const std::vector<KeywordRow> keywords = Keywords();
    EXPECT_EQ(Names(keywords), (std::vector<std::string> { "All Photos", "Sample Photos", "Family", "Travel", "Events",
                                                           "Folders" }));
    // IDs and display order both run from 1 to 6 in the order the keywords are created, and all
    // six are top-level. Other tests rely on this when they use 2 for the samples and 6 for the
    // folders.
    for (size_t i = 0; i < keywords.size(); ++i) {
        EXPECT_EQ(keywords[i].KeywordID, static_cast<int>(i + 1));
        EXPECT_EQ(keywords[i].UIOrder, static_cast<int>(i + 1));
        EXPECT_EQ(keywords[i].ParentID, 0);
    }
    EXPECT_EQ(PhotosOf(2), 1u) << "the sample photo is linked with the samples keyword";
    EXPECT_EQ(SelectedFolder(), "KEY://2");
    EXPECT_EQ(m_db->m_asked, 0) << "without an older folder list nothing is asked";

    EXPECT_FALSE(m_db->NeedsFirstRun());
    DWORD finished = 0;
    EXPECT_TRUE(RegKey(RegKey::UserSuite, nullptr).GetDWORD("FinishedInitDB", &finished));
    EXPECT_EQ(finished, 1u);
    // With the registry value gone, only the record in the library can still say that the first
    // run is done. NeedsFirstRun must be content with either of them.
    RegKey(RegKey::UserSuite, nullptr).DeleteValue("FinishedInitDB");
    EXPECT_FALSE(m_db->NeedsFirstRun()) << "the library itself records the finished first run";
}

TEST_F(FirstRun, WithoutSamplesTheDefaultJobTakesOneStepAndStoresNoLocation)
{
    // SetSamples isn't called, so the second of the two steps in the range is never reported. The
    // counter shows " 1/ 2" and stops there, no start location is stored, and the six keywords are
    // created all the same.
    WatchedJob job;
    job.SetManager(m_db.get());
    job.SetJobMode(UIVLADOProgressDlg::ModeDefaults);
    EXPECT_EQ(job.DoModal(), IDOK);
    EXPECT_EQ(job.m_range, std::make_pair(0, 2));
    EXPECT_EQ(job.m_counters, std::vector<std::string> { " 1/ 2" });
    EXPECT_EQ(SelectedFolder(), "");
    EXPECT_EQ(Keywords().size(), 6u);
}

// An older list that imports nothing: the picture folders bring the initial keywords.
struct UnusedListCase {
    const char* what;
    BOOL answer;
    // A function and not the bytes themselves, because the cases are built before a test runs,
    // when its root folder isn't there yet. The lambdas below capture nothing and so convert to
    // this pointer.
    std::vector<BYTE> (*bytes)(const fs::path& oldFolder);
};

// Found by googletest through the argument's namespace; otherwise it would print the raw bytes of
// the struct when a case fails.
void PrintTo(const UnusedListCase& c, std::ostream* os) { *os << c.what; }

class UnusedOldList : public FirstRun, public ::testing::WithParamInterface<UnusedListCase> { };

TEST_P(UnusedOldList, LeavesThePictureFoldersToBringTheInitialKeywords)
{
    // Everything must be in place before InitDB: the samples, the old list and the photos. Beach
    // gets two photos and Hills one, so the counts checked below can't be mixed up.
    SetSamples();
    fs::create_directories(m_root / "Old");
    WriteOldList(GetParam().bytes(m_root / "Old"));
    Jpeg(Pictures() / "Beach" / "1.jpg");
    Jpeg(Pictures() / "Beach" / "2.jpg");
    Jpeg(Pictures() / "Hills" / "3.jpg");
    m_db->m_answer = GetParam().answer;

    std::vector<ChecklistRow> offered;
    std::string looks;
    {
        // Each window is checked and pictured before the click is queued, while it still looks as
        // it first came up. The problems of all windows add up in one string, so an empty string
        // clears them all at once.
        DialogWatcher watcher([&](HWND dialog) {
            // The first run's windows, as the user first sees them.
            looks += dialogcheck::Problems(dialog);
            lum::user::SaveTestPicture(lum::user::GrabWindowPixels(dialog),
                                       IsChecklist(dialog) ? "first-run-checklist" : "first-run-job");
            if (IsChecklist(dialog)) {
                offered = ReadChecklist(dialog);
                QueueButtonClick(dialog, IDOK);
            }
        });
        m_db->InitDB();
        EXPECT_FALSE(watcher.TimedOut());
    }
    EXPECT_EQ(looks, "");
    EXPECT_EQ(m_db->m_asked, 1) << "the older list is asked about";
    // The rows come in the order of the scan, which isn't fixed, so they're sorted by name first.
    std::sort(offered.begin(), offered.end(), [](auto& a, auto& b) { return a.name < b.name; });
    EXPECT_EQ(offered, (std::vector<ChecklistRow> { { "Beach", (Pictures() / "Beach").string(), true },
                                                    { "Hills", (Pictures() / "Hills").string(), true } }));

    const std::vector<KeywordRow> keywords = Keywords();
    // Six initial keywords and the two folders make eight. The check stops the test before an
    // index runs past the end.
    ASSERT_GE(keywords.size(), 8u);
    EXPECT_EQ(keywords[5].DisplayName, "Folders") << "no keyword for older folders without the older list";
    for (const char* name : { "Beach", "Hills" }) {
        const KeywordRow* folder = Keyword(keywords, name);
        ASSERT_NE(folder, nullptr) << name;
        // Parent 6 is "Folders", the sixth keyword here. After an accepted old list that ID
        // belongs to another keyword, as the test of that case shows.
        EXPECT_EQ(folder->ParentID, 6) << name;
        EXPECT_EQ(PhotosOf(folder->KeywordID), std::string(name) == "Beach" ? 2u : 1u) << name;
    }
    EXPECT_EQ(PhotosOf(2), 1u);
    // Confirmed at the checklist and again by the import.
    EXPECT_EQ(Registered()[(Pictures() / "Beach").string()], std::make_pair(2, 0));
    EXPECT_FALSE(m_db->NeedsFirstRun());
}

INSTANTIATE_TEST_SUITE_P(
    FirstRun, UnusedOldList,
    ::testing::Values(
        UnusedListCase { "Declined", 0,
                         [](const fs::path& old) {
                             // A usable list that is refused. The nested record with a path is the
                             // folder, and the outer one without a path is the group around it.
                             // The other two cases are accepted but give nothing to import: bytes
                             // that form no list, and a file of length zero.
                             return List({ Record(2, "Family", "", { Record(1, "Old", old.string()) }) });
                         } },
        UnusedListCase { "Damaged", 1,
                         [](const fs::path&) { return std::vector<BYTE> { 'P', 'A', 'T', 'H', 0xFF, 0xFF, 0xFF }; } },
        UnusedListCase { "Empty", 1, [](const fs::path&) { return std::vector<BYTE>(); } }),
    [](const ::testing::TestParamInfo<UnusedListCase>& one) { return std::string(one.param.what); });


TEST_F(FirstRun, AnOlderListAcceptedFillsItsGroupsAndSkipsTheSampleFolder)
{
    const fs::path samples = SetSamples();
    Jpeg(m_root / "Home" / "h1.jpg");
    // The group holds one ordinary folder and one whose path is the installed sample folder. The
    // second must be left out, as its photo already belongs to the samples keyword.
    WriteOldList(List({ Record(2, "Relatives", "",
                               { Record(1, "Home", (m_root / "Home").string()),
                                 Record(1, "Samples", samples.string()) }) }));
    m_db->m_answer = 1;
    {
        // An empty action still has a use: the watcher's timeout ends a job dialog that doesn't
        // close by itself.
        DialogWatcher watcher([](HWND) { });
        m_db->InitDB();
        EXPECT_FALSE(watcher.TimedOut());
    }
    const std::vector<KeywordRow> keywords = Keywords();
    ASSERT_GE(keywords.size(), 7u);
    // The accepted list adds a keyword at position 6 and moves "Folders" to 7. The imported group
    // hangs below 6, and the group's folders hang below the group, so Home is two levels deep.
    EXPECT_EQ(keywords[5].DisplayName, "Earlier Folders");
    EXPECT_EQ(keywords[6].DisplayName, "Folders");
    EXPECT_EQ(keywords[6].UIOrder, 7);
    const KeywordRow* group = Keyword(keywords, "Relatives");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->ParentID, 6);
    const KeywordRow* home = Keyword(keywords, "Home");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->ParentID, group->KeywordID);
    EXPECT_EQ(PhotosOf(home->KeywordID), 1u);
    EXPECT_EQ(Keyword(keywords, "Samples"), nullptr) << "the sample folder is not imported a second time";
    EXPECT_EQ(PhotosOf(2), 1u);
    EXPECT_EQ(Registered().count(samples.string()), 0u);
    // Registered once, by the import alone; the folder never went through the checklist, which
    // would have added a second row.
    EXPECT_EQ(Registered()[(m_root / "Home").string()], std::make_pair(1, 0));
    EXPECT_EQ(SelectedFolder(), "KEY://2");
}

// ---- Later starts ----

TEST_F(FirstRun, ALaterStartOffersOnlyTheNewFolderAndRemembersAnUncheckedOne)
{
    // The first start registers Known and completes the first run. New is created only afterwards,
    // so the second start has exactly one folder to offer.
    Jpeg(Pictures() / "Known" / "k.jpg");
    {
        DialogWatcher watcher([](HWND dialog) {
            if (IsChecklist(dialog))
                QueueButtonClick(dialog, IDOK);
        });
        m_db->InitDB();
    }
    ASSERT_FALSE(m_db->NeedsFirstRun());
    Jpeg(Pictures() / "New" / "n.jpg");

    std::vector<ChecklistRow> offered;
    {
        DialogWatcher watcher([&](HWND dialog) {
            if (!IsChecklist(dialog))
                return;
            offered = ReadChecklist(dialog);
            // The clicks are handled in the order they are queued, so the row is unchecked before
            // OK reads the boxes.
            QueueUncheck(dialog, 0);
            QueueButtonClick(dialog, IDOK);
        });
        m_db->InitDB();
        EXPECT_FALSE(watcher.TimedOut());
    }
    EXPECT_EQ(offered, (std::vector<ChecklistRow> { { "New", (Pictures() / "New").string(), true } }));
    EXPECT_EQ(Registered()[(Pictures() / "New").string()], std::make_pair(1, 1)) << "registered once, as excluded";
    EXPECT_EQ(Keyword(Keywords(), "New"), nullptr) << "an unchecked folder is not imported";

    // The excluded registration from the second start now takes New out of the candidates. A count
    // of 0 covers the job dialog too, so nothing is imported without being offered.
    DialogWatcher watcher([](HWND) { });
    m_db->InitDB();
    EXPECT_EQ(watcher.Shown(), 0) << "nothing is offered again";
}

TEST_F(FirstRun, CancelInTheChecklistOffersTheSameFoldersAtTheNextStart)
{
    // Marks the run as finished without running it, so InitDB takes the path of a later start and
    // no default keywords are made.
    m_db->MarkFirstRunFinished();
    Jpeg(Pictures() / "Later" / "l.jpg");
    for (int start = 0; start < 2; ++start) {
        std::vector<ChecklistRow> offered;
        DialogWatcher watcher([&](HWND dialog) {
            if (!IsChecklist(dialog))
                return;
            offered = ReadChecklist(dialog);
            // Posted and not sent, so the watcher's action returns before the dialog closes.
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        m_db->InitDB();
        EXPECT_EQ(offered.size(), 1u) << "start " << start;
        EXPECT_EQ(watcher.Shown(), 1) << "no job runs after Cancel";
        // Cancel registers nothing, not even as excluded, which is why the second round finds the
        // folder again.
        EXPECT_TRUE(Registered().empty());
    }
}

TEST_F(FirstRun, TheChecklistStretchesItsListAndIsShownAgainAtTheSizeItWasLeft)
{
    m_db->MarkFirstRunFinished();
    Jpeg(Pictures() / "Later" / "l.jpg");
    auto rectOf = [](HWND dialog, int id) {
        RECT r {};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        return r;
    };
    RECT listBefore {}, listAfter {}, okBefore {}, okAfter {}, shownAgain {};
    SIZE grown {};
    {
        DialogWatcher watcher([&](HWND dialog) {
            if (!IsChecklist(dialog))
                return;
            listBefore = rectOf(dialog, IDC_FOLDER_CHECKLIST_LIST);
            okBefore = rectOf(dialog, IDOK);
            RECT window {};
            GetWindowRect(dialog, &window);
            // The outer size grows by 100 and 60 pixels. The position stays fixed, so any change
            // in the controls' screen rectangles comes from the resize alone.
            grown = { window.right - window.left + 100, window.bottom - window.top + 60 };
            SetWindowPos(dialog, nullptr, 0, 0, grown.cx, grown.cy, SWP_NOMOVE | SWP_NOZORDER);
            // SetWindowPos sends its size messages before it returns, so the controls have already
            // been laid out when they are measured here.
            listAfter = rectOf(dialog, IDC_FOLDER_CHECKLIST_LIST);
            okAfter = rectOf(dialog, IDOK);
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        m_db->InitDB();
    }
    EXPECT_EQ(listAfter.right - listAfter.left, listBefore.right - listBefore.left + 100);
    EXPECT_EQ(listAfter.bottom - listAfter.top, listBefore.bottom - listBefore.top + 60);
    EXPECT_EQ(okAfter.left - okBefore.left, 100) << "OK follows the right edge";
    EXPECT_EQ(okAfter.top - okBefore.top, 60) << "and the bottom edge";

    DialogWatcher watcher([&](HWND dialog) {
        if (!IsChecklist(dialog))
            return;
        GetWindowRect(dialog, &shownAgain);
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    // The first dialog was left with Cancel, so its size has to be kept on that way out as well.
    // Outer sizes are compared on both sides, so the frame doesn't matter.
    m_db->InitDB();
    EXPECT_EQ(shownAgain.right - shownAgain.left, grown.cx);
    EXPECT_EQ(shownAgain.bottom - shownAgain.top, grown.cy);
}

// ---- The job dialog on its own ----

TEST_F(FirstRun, TheFolderJobCountsEveryStepOfEachCheckedFolderAndCannotBeCancelled)
{
    SetSamples();
    Jpeg(m_root / "A" / "a.jpg");
    fs::create_directories(m_root / "B"); // no images: still one step
    Jpeg(m_root / "C" / "c.jpg");
    WatchedJob job;
    // With this delay the steps pile up in the queue. All four counter texts must still be shown,
    // one for each step, and not just the last.
    job.m_lag = 300;
    job.SetManager(m_db.get());
    job.SetJobMode(UIVLADOProgressDlg::ModeFolders);
    job.SetInitialKeywords(TRUE);
    job.SetCaptionId(IDS_FIRSTRUN_IMPORTING_FOLDERS);
    // A has a photo, B is empty and C is excluded by the 1 in its last field. The total is 1 for
    // the keywords, 1 for the samples and 2 for A and B; C adds no step, which gives 4.
    job.SetFolderRows({ { -1, (m_root / "A").string(), 0 }, { -1, (m_root / "B").string(), 0 },
                        { -1, (m_root / "C").string(), 1 } });
    DialogWatcher watcher([](HWND) { });
    EXPECT_EQ(job.DoModal(), IDOK) << "Esc and Cancel do not stop the job";
    EXPECT_FALSE(watcher.TimedOut());
    EXPECT_EQ(job.m_caption, "Adding the photos of your picture folders to the library...");
    EXPECT_EQ(job.m_range, std::make_pair(1, 4));
    EXPECT_EQ(job.m_counters, (std::vector<std::string> { " 1/ 4", " 2/ 4", " 3/ 4", " 4/ 4" }))
        << "keywords, samples and two folders";
    EXPECT_EQ(job.GetTotal(), 4);
    EXPECT_EQ(SelectedFolder(), "KEY://2");
    const std::vector<KeywordRow> keywords = Keywords();
    ASSERT_NE(Keyword(keywords, "A"), nullptr);
    EXPECT_EQ(PhotosOf(Keyword(keywords, "A")->KeywordID), 1u);
    // B gets its keyword although there is no photo to put under it.
    EXPECT_NE(Keyword(keywords, "B"), nullptr);
    EXPECT_EQ(Keyword(keywords, "C"), nullptr) << "an excluded folder is not imported";
    auto registered = Registered();
    EXPECT_EQ(registered[(m_root / "A").string()], std::make_pair(1, 0));
    // The job registers only what it imports. Storing an excluded folder is left to the code that
    // runs the checklist, as the test of a later start shows.
    EXPECT_EQ(registered.count((m_root / "C").string()), 0u);
}

TEST_F(FirstRun, AnUnknownJobModeEndsTheDialogAtOnceWithoutAWorker)
{
    UIVLADOProgressDlg job;
    job.SetManager(m_db.get());
    // 7 is no job mode. The dialog has to end by itself, as no worker exists that could finish it,
    // and the library stays without even the default keywords.
    job.SetJobMode(7);
    EXPECT_EQ(job.DoModal(), IDOK);
    EXPECT_FALSE(job.HasWorker());
    EXPECT_EQ(job.GetStepCount(), 0);
    EXPECT_TRUE(Keywords().empty());
}

} // namespace
