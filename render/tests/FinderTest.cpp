// Location URIs and the finder factories, the calendar location, the listing
// and re-reading of folders, the sort modes, and what folders and keywords
// offer for dropped and pasted files.
#include "render/DataCacheManager.h"
#include "render/PhotoDateText.h"
#include "render/RenderCellCaption.h"
#include "render/WrapCoreFinderCalendar.h"
#include "render/WrapCoreFinderFactory.h"
#include "render/WrapCoreFinderFolder.h"
#include "render/WrapCoreFinderKeyword.h"
#include "render/WrapCoreForFolder.h"
#include "render/WrapCoreForImage.h"
#include "render/ShellDropBlocks.h"

#include "afxfile.h"
#include "afxstr.h"
#include "afxwin.h"
#include "env/PathFunctions.h"
#include "env/PathUtil.h"
#include "env/PrivateMessages.h"
#include "kernel_locale.h"
#include "resources/render_grid_ids.h"
#include "resources/resource.h"
#include "user_clipboard.h"

#include "RenderTestDir.h"
#include "RenderTestSupport.h"
#include "test_fifo_watch.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

namespace {

std::string LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<LPCSTR>(text);
}

// ---- location URIs

struct ClassifyCase {
    const char* name;
    const char* uri;
    int base;
    int ex;
};

// The two columns are the class numbers each factory returns. Both know plain paths (1), PF (4)
// and KEY (5), in either letter case; only the extended one knows CAL (6), QV (3) and YRK (2),
// where the base one answers 0. Relative paths, a drive letter and an unknown scheme are 0 for
// both.
TEST(LocationUri, EachFactoryClassifiesTheLocationTexts)
{
    const ClassifyCase cases[] = {
        { "absolute path", "/home/user/Pictures", 1, 1 },
        { "volume root", "/", 1, 1 },
        { "relative path", "photos/trip", 0, 0 },
        { "empty text", "", 0, 0 },
        { "drive letter text", "c:photos", 0, 0 },
        { "leading colon", ":photos", 0, 0 },
        { "unknown scheme", "file:///home/user", 0, 0 },
        { "photo folder upper", "PF:///home/user/Pictures", 4, 4 },
        { "photo folder lower", "pf:///home/user/Pictures", 4, 4 },
        { "keyword", "KEY://3/7", 5, 5 },
        { "keyword lower", "key://3", 5, 5 },
        { "calendar mixed case", "Cal://2003/7/14", 0, 6 },
        { "media server", "QV://server\\42", 0, 3 },
        { "online album", "YRK://Summer", 0, 2 },
    };
    WrapCoreFinderFactory base;
    WrapCoreFinderFactoryEx ex;
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base.Classify(c.uri), c.base);
        EXPECT_EQ(ex.Classify(c.uri), c.ex);
        EXPECT_EQ(base.IsFolderUri(c.uri), c.base == 1);
    }
    EXPECT_EQ(base.Classify(nullptr), 0);
}

TEST(LocationUri, TheFactoriesMakeTheFinderOfTheirLocations)
{
    WrapCoreFinderFactory base;
    WrapCoreFinderFactoryEx ex;
    struct Case {
        const char* uri;
        int baseType; // 0: no finder
        int exType;
    };
    const Case cases[] = {
        { "/tmp", FinderType::Folder, FinderType::Folder },
        { "pf:///tmp", FinderType::PhotoFolder, FinderType::PhotoFolder },
        { "KEY://", FinderType::Keyword, FinderType::Keyword },
        { "CAL://2003", 0, FinderType::Calendar },
        { "YRK://Summer", 0, 0 }, // until the online services register their makers
        { "QV://server\\1", 0, 0 },
        { "photos", 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        // Owns whatever the factory makes. A null result is read as type 0, so one comparison
        // covers both "no finder" and "the wrong finder", and the reset below frees the first
        // finder before the second is looked at.
        std::unique_ptr<WrapCoreFinder> made(base.Create(c.uri));
        EXPECT_EQ(made ? made->GetFinderType() : 0, c.baseType);
        made.reset(ex.Create(c.uri));
        EXPECT_EQ(made ? made->GetFinderType() : 0, c.exType);
    }
}

// The maker below is a lambda without captures, so it reports the album it was asked for through
// this global.
std::string g_albumAsked;

TEST(LocationUri, TheOnlineServicesFillTheirSlotsWithMakers)
{
    SetOnlineAlbumFinderMaker([](const char* album) -> WrapCoreFinder* {
        g_albumAsked = album;
        return new WrapCoreFinderCalendar(nullptr);
    });
    WrapCoreFinderFactoryEx ex;
    std::unique_ptr<WrapCoreFinder> made(ex.Create("yrk://Summer 2003"));
    // Empties the slot again, as it outlives the factory and would otherwise still hold the maker
    // in later tests. The last check shows that a YRK location then gets no finder.
    SetOnlineAlbumFinderMaker(nullptr);
    EXPECT_TRUE(made);
    EXPECT_EQ(g_albumAsked, "Summer 2003");
    EXPECT_FALSE(std::unique_ptr<WrapCoreFinder>(ex.Create("YRK://Summer")));
}

// Builds the expected text with the system's own date formatting for the user's locale, so the
// cases hold in whatever language the tests run. The buffer starts zeroed, so it can be read as a
// string even if nothing is written to it.
std::string DateText(DWORD flags, int year, int month, int day)
{
    SYSTEMTIME date {};
    date.wYear = static_cast<WORD>(year);
    date.wMonth = static_cast<WORD>(month);
    date.wDay = static_cast<WORD>(day);
    char buffer[999] = {};
    GetDateFormat(LOCALE_USER_DEFAULT, flags | LOCALE_USE_CP_ACP, &date, nullptr, buffer, sizeof buffer);
    return buffer;
}

TEST(CalendarFinder, TheUriGivesYearMonthAndDayAndTheirName)
{
    CString year;
    year.Format(IDS_CALENDAR_YEAR, 2003);
    struct Case {
        const char* uri;
        int year, month, day;
        std::string name;
    };
    const Case cases[] = {
        { "CAL://2003/7/14", 2003, 7, 14, DateText(DATE_LONGDATE, 2003, 7, 14) },
        { "CAL://2003/7/14/9", 2003, 7, 14, DateText(DATE_LONGDATE, 2003, 7, 14) },
        { "CAL://2003/7", 2003, 7, 0, DateText(DATE_YEARMONTH, 2003, 7, 1) },
        { "CAL://2003", 2003, 0, 0, static_cast<LPCSTR>(year) },
        { "CAL://x/7", 0, 7, 0, DateText(DATE_YEARMONTH, 0, 7, 1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        WrapCoreFinderCalendar finder(c.uri);
        EXPECT_EQ(finder.GetYear(), c.year);
        EXPECT_EQ(finder.GetMonth(), c.month);
        EXPECT_EQ(finder.GetDay(), c.day);
        ASSERT_TRUE(finder.GetDisplayName());
        EXPECT_EQ(std::string(finder.GetDisplayName()), c.name);
        EXPECT_EQ(finder.StartToFind(nullptr, nullptr), 0);
    }
    // Guards the year case above: if the resource did not take the number, the expected and the
    // actual name would lack it alike and still be equal.
    EXPECT_NE(std::string(year).find("2003"), std::string::npos) << "string 10200 takes the year";
    WrapCoreFinderCalendar empty(nullptr);
    EXPECT_EQ(empty.GetYear(), 0);
    EXPECT_EQ(empty.GetDisplayName(), nullptr);
}

// ---- sort modes

class SortItem : public WrapCore {
public:
    SortItem(const char* path, int type) : WrapCore(path, nullptr, nullptr), m_type(type) { }
    int GetItemType() const override { return m_type; }
    BOOL CreateThumbnail() override { return FALSE; }

private:
    int m_type;
};

// Splits a plain number into the two halves of a FILETIME, so the tests can write small numbers as
// times: 500 becomes low 500, high 0. A value of 0 gives the all-zero time, which as a photo date
// means undated.
FILETIME Time(ULONGLONG value)
{
    return FILETIME { static_cast<DWORD>(value), static_cast<DWORD>(value >> 32) };
}

// The cells a sort works on. The sorts reorder the raw pointers in m_cells, while m_owned keeps
// the cells alive in the order they were added and is never reordered. First and Last point into
// the vector's storage, so they must be asked for after the last Add, which may move it.
class Cells {
public:
    RenderCell* Add(const char* path, int type, ULONGLONG created, ULONGLONG written, ULONGLONG photoDate, ULONGLONG size)
    {
        auto* item = new SortItem(path, type);
        item->SetFileTimes(Time(created), Time(written));
        item->SetPhotoDate(Time(photoDate));
        item->SetFileSize(size);
        auto cell = std::make_unique<RenderCellCaption>();
        cell->SetItem(item);
        m_cells.push_back(cell.get());
        m_owned.push_back(std::move(cell));
        return m_cells.back();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (RenderCell* cell : m_cells)
            names.push_back(cell->GetItem()->GetName());
        return names;
    }
    RenderCell** First() { return m_cells.data(); }
    RenderCell** Last() { return m_cells.data() + m_cells.size(); }

private:
    std::vector<RenderCell*> m_cells;
    std::vector<std::unique_ptr<RenderCell>> m_owned;
};

using Names = std::vector<std::string>;

TEST(FinderSort, TheSixModesOrderFoldersFirstThenByTheirKey)
{
    struct Case {
        const char* name;
        int mode;
        Names ascending;
        Names descending;
    };
    // Ties and case decide much of this table. By last-write time a, B and d all have 10 and go by
    // path regardless of case, and c with 20 follows. By descending photo date the folder loses
    // its first place: a (200), c (100), then Sub although its date is 500, and the undated B and
    // d stay at the end in path order in both directions.
    const Case cases[] = {
        { "path", 1, { "Sub", "a.jpg", "B.jpg", "c.jpg", "d.jpg" }, { "d.jpg", "c.jpg", "B.jpg", "a.jpg", "Sub" } },
        { "creation time", 2, { "Sub", "c.jpg", "a.jpg", "d.jpg", "B.jpg" }, { "B.jpg", "d.jpg", "a.jpg", "c.jpg", "Sub" } },
        { "last-write time, ties by path", 3, { "Sub", "a.jpg", "B.jpg", "d.jpg", "c.jpg" },
          { "c.jpg", "d.jpg", "B.jpg", "a.jpg", "Sub" } },
        { "photo date, undated last", 4, { "Sub", "c.jpg", "a.jpg", "B.jpg", "d.jpg" },
          { "a.jpg", "c.jpg", "Sub", "B.jpg", "d.jpg" } },
        { "size", 5, { "Sub", "d.jpg", "c.jpg", "B.jpg", "a.jpg" }, { "a.jpg", "B.jpg", "c.jpg", "d.jpg", "Sub" } },
        { "name", 6, { "Sub", "a.jpg", "B.jpg", "c.jpg", "d.jpg" }, { "d.jpg", "c.jpg", "B.jpg", "a.jpg", "Sub" } },
    };
    WrapCoreFinderFolder finder("/photos");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool descending : { false, true }) {
            // Built anew for each direction, so that both sorts start from the same unsorted order
            // and not from the result of the one before.
            Cells cells;
            //        path                  type                created written date size
            cells.Add("/photos/d.jpg", ItemType::Image, 30, 10, 0, 10);
            cells.Add("/photos/B.jpg", ItemType::Image, 40, 10, 0, 30);
            cells.Add("/photos/Sub", ItemType::Folder, 50, 50, 500, 0);
            cells.Add("/photos/a.jpg", ItemType::Image, 20, 10, 200, 40);
            cells.Add("/photos/c.jpg", ItemType::Image, 10, 20, 100, 20);
            // SortDescending takes the ends of the range swapped, the end first and the beginning
            // second, unlike SortAscending.
            const BOOL sorted = descending ? finder.SortDescending(cells.Last(), cells.First(), c.mode)
                                           : finder.SortAscending(cells.First(), cells.Last(), c.mode);
            EXPECT_TRUE(sorted);
            EXPECT_EQ(cells.Names(), descending ? c.descending : c.ascending) << (descending ? "descending" : "ascending");
        }
    }
    Cells cells;
    cells.Add("/photos/b.jpg", ItemType::Image, 0, 0, 0, 0);
    cells.Add("/photos/a.jpg", ItemType::Image, 0, 0, 0, 0);
    // The modes run from 1 to 6, so 7 and 0 lie just outside on either side. Both calls must
    // refuse and leave b.jpg before a.jpg, as the check below shows.
    EXPECT_FALSE(finder.SortAscending(cells.First(), cells.Last(), 7));
    EXPECT_FALSE(finder.SortDescending(cells.Last(), cells.First(), 0));
    EXPECT_EQ(cells.Names(), (Names { "b.jpg", "a.jpg" })) << "an unknown mode leaves the cells";
    EXPECT_TRUE(finder.SortAscending(cells.First(), cells.First(), 1)) << "an empty range is sorted";
}

// A listing handed over in parts, each merged into the cells sorted so far,
// ends as one sort of all of them would leave it, in every mode and
// direction: keys shared by many items (sizes, times, dates, undated photos,
// names that differ only in case, the same name in two folders), parts of
// every size landing anywhere among the cells, and parts not sorted before.
TEST(FinderSort, PartsMergedOneAfterAnotherStandAsOneSortOfAll)
{
    // The fixed seed gives the same sequence of random numbers at each run, so a failure can be
    // repeated.
    std::mt19937 random(49);
    auto pick = [&](int n) { return static_cast<ULONGLONG>(random() % static_cast<unsigned>(n)); };
    for (int mode = SortMode::Path; mode <= SortMode::Name; ++mode)
        for (bool descending : { false, true }) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (descending ? " descending" : " ascending"));
            Cells cells;
            // Four neighbours share one number: 4 and 5 become img_1.JPG and IMG_1.jpg in folder
            // a, 6 and 7 the same two names in folder b. Every fiftieth entry is a folder, so 50
            // is /photos/b/Sub_12.d. No two paths are equal to the letter, which lets the
            // comparison at the end tell all the cells apart.
            for (int i = 0; i < 400; ++i) {
                const bool folder = i % 50 == 0;
                char path[64];
                // "IMG_7.jpg" and "img_7.JPG" in one folder, and the same
                // names again in a second one.
                std::snprintf(path, sizeof path, "/photos/%s/%s_%d.%s", i % 4 < 2 ? "a" : "b",
                              folder ? "Sub" : (i % 2 ? "IMG" : "img"), static_cast<int>(i / 4),
                              folder ? "d" : (i % 2 ? "jpg" : "JPG"));
                // The keys come from very small ranges, five creation times and eight sizes for
                // 400 items, and about a third of the items have no photo date. Most comparisons
                // by key therefore end in a tie, and the order has to come from the rules that
                // break ties.
                cells.Add(path, folder ? ItemType::Folder : ItemType::Image, 100 + pick(5), 200 + pick(5),
                          pick(3) == 0 ? 0 : 300 + pick(6), 10 * pick(8));
            }
            std::vector<RenderCell*> all(cells.First(), cells.Last());
            std::shuffle(all.begin(), all.end(), random);
            // The reference: the same shuffled cells sorted in one go. It works on a copy, because
            // the parts are cut from the shuffled order in `all`.
            std::vector<RenderCell*> once = all;
            ASSERT_TRUE(SortCells(once.data(), once.data() + once.size(), mode, descending));

            std::vector<RenderCell*> merged;
            size_t next = 0;
            bool landedInside = false;
            while (next < all.size()) {
                // A part has 1 to 60 cells, the last one what is left. It is never empty, so there
                // is always a new cell in it and merged[firstMoved] below stays within the vector.
                const size_t part = std::min(all.size() - next, 1 + static_cast<size_t>(pick(60)));
                const size_t kept = merged.size();
                merged.insert(merged.end(), all.begin() + static_cast<std::ptrdiff_t>(next),
                              all.begin() + static_cast<std::ptrdiff_t>(next + part));
                next += part;
                // Most parts come sorted, as the listing thread sorts them.
                if (pick(4) != 0)
                    SortCells(merged.data() + kept, merged.data() + merged.size(), mode, descending);
                const std::vector<RenderCell*> before = merged;
                size_t firstMoved = 0;
                // The cells before `kept` are sorted from the earlier turns and the new part lies
                // behind them. firstMoved reports the first place whose cell changed. If the whole
                // part belongs behind the old cells, that is `kept` itself; in the first turn,
                // with nothing kept, it is 0.
                ASSERT_TRUE(MergeCells(merged.data(), merged.data() + kept, merged.data() + merged.size(), mode,
                                       descending, &firstMoved));
                ASSERT_LE(firstMoved, kept);
                EXPECT_TRUE(std::equal(merged.begin(), merged.begin() + static_cast<std::ptrdiff_t>(firstMoved),
                                       before.begin()))
                    << "the cells before the first moved one stay";
                EXPECT_TRUE(std::find(before.begin() + static_cast<std::ptrdiff_t>(kept), before.end(),
                                      merged[firstMoved])
                            != before.end())
                    << "the first cell that moved is a new one";
                // Remembers whether some part began strictly between old cells. Without this the
                // test could pass on parts that all landed at the front or the back, where the
                // merge has little to do.
                landedInside = landedInside || (firstMoved > 0 && firstMoved < kept);
            }
            EXPECT_TRUE(landedInside) << "a part landed among the cells";
            std::vector<std::string> expected, got;
            for (RenderCell* cell : once)
                expected.push_back(cell->GetItem()->GetPath());
            for (RenderCell* cell : merged)
                got.push_back(cell->GetItem()->GetPath());
            // Compares the full paths, so cells with equal keys must stand in the same order too.
            // That holds only if the tie-breaking gives one order for all the cells, whatever
            // order they arrived in.
            EXPECT_EQ(got, expected);
        }
    Cells cells;
    cells.Add("/photos/a.jpg", ItemType::Image, 0, 0, 0, 0);
    // The kept range is empty here and firstMoved is null; the call must still fail on the mode
    // alone.
    EXPECT_FALSE(MergeCells(cells.First(), cells.First(), cells.Last(), 7, false, nullptr)) << "an unknown mode";
}

// ---- folders

class FolderFinder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_dir / "photos/sub");
        std::filesystem::create_directories(m_dir / "card");
        // b.jpg is written before a.jpg, so an order by name cannot come from the order of
        // creation. The text file must never turn up in a listing, and the photo in "sub" is there
        // for the folder's preview.
        ASSERT_TRUE(rendertest::WriteJpeg(m_dir / "photos/b.jpg", 40, 30));
        ASSERT_TRUE(rendertest::WriteJpeg(m_dir / "photos/a.jpg", 30, 40));
        ASSERT_TRUE(rendertest::WriteJpeg(m_dir / "photos/sub/inner.jpg", 20, 20));
        RenderTestDir::Write(m_dir / "photos/notes.txt", "not a picture");
        m_folder = m_dir / "photos";
    }
    // The items a listing hands the view, as paths relative to the folder.
    static Names Relative(const WrapCoreList& items, const std::string& folder)
    {
        Names names;
        // Cuts the folder and the slash behind it, so "<folder>/sub" becomes "sub". Each item must
        // therefore lie below the folder, and the folder must be given without a trailing slash.
        for (const WrapCoreRef& item : items)
            names.push_back(std::string(item->GetPath()).substr(folder.size() + 1));
        return names;
    }
    int ItemsFoundPosted()
    {
        int count = 0;
        MSG msg;
        // Takes every waiting WM_ITEMS_FOUND from the queue but counts only those with wParam 1.
        // Tests also call it to clear the post of StartToFind before they look for later ones.
        while (PeekMessage(&msg, m_listener.Window(), WM_ITEMS_FOUND, WM_ITEMS_FOUND, PM_REMOVE))
            count += msg.wParam == 1;
        return count;
    }
    // Takes the parts of a listing as the view does, at each WM_ITEMS_FOUND,
    // until it ended (or 30 s passed); the kinds of the posts, in order.
    std::vector<WPARAM> TakeParts(WrapCoreFinder& finder, WrapCoreList& found, WrapCoreList* removed = nullptr)
    {
        std::vector<WPARAM> posts;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (finder.IsFinding() && std::chrono::steady_clock::now() < deadline) {
            MSG msg;
            // Without a post the loop sleeps for 10 ms at most and then asks again whether the
            // finder is still finding and the deadline has passed, so a listing that ends without
            // a further post cannot hang the test.
            if (!PeekMessage(&msg, m_listener.Window(), WM_ITEMS_FOUND, WM_ITEMS_FOUND, PM_REMOVE)) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE);
                continue;
            }
            posts.push_back(msg.wParam);
            // Refresh queues the parts that the listing thread has ready, and TakeFound then moves
            // the queue to the caller. `found` is added to and not replaced, so a list that
            // already holds the first part grows to the whole listing.
            finder.Refresh(&finder);
            finder.TakeFound(&found);
            if (removed)
                finder.TakeRemoved(removed);
        }
        return posts;
    }

    // The order of these members matters. The manager's cache folder is named from m_dir, which
    // must be built before it; on the way out the manager goes first, while the listener's window
    // and the folder object still exist. Finders are locals of the tests and so are gone before
    // any of them.
    RenderTestDir m_dir;
    std::string m_folder;
    rendertest::Listener m_listener;
    std::unique_ptr<DataCacheManager> m_manager { std::make_unique<DataCacheManager>((m_dir / "cache").c_str()) };
};

TEST_F(FolderFinder, ListsSubFoldersFirstThenImagesAndPostsOnce)
{
    WrapCoreFinderFolder finder(m_folder.c_str());
    ASSERT_EQ(finder.StartToFind(m_listener.Window(), m_manager.get()), 1);
    // A folder this small is listed completely within StartToFind, so the single post is already
    // waiting when it returns.
    EXPECT_EQ(ItemsFoundPosted(), 1);
    WrapCoreList found;
    EXPECT_TRUE(finder.TakeFound(&found));
    EXPECT_EQ(Relative(found, m_folder), (Names { "sub", "a.jpg", "b.jpg" }));
    for (const WrapCoreRef& item : found) {
        EXPECT_GE(item->GetId(), 0) << "registered with the manager";
        EXPECT_EQ(item->GetUserValue(), reinterpret_cast<LPARAM>(&finder));
        EXPECT_EQ(item->GetOwner(), m_listener.Window());
    }
    EXPECT_EQ(found.At(1)->GetFileSize(), static_cast<ULONGLONG>(RenderTestDir::Size(m_folder + "/a.jpg")));

    WrapCoreList again;
    EXPECT_FALSE(finder.TakeFound(&again)) << "the queue was taken";
    EXPECT_EQ(again.Count(), 0);
    EXPECT_FALSE(finder.TakeFound(nullptr));
    // TakeFound empties only the queue for the view. The finder keeps its own list of everything
    // found, which a later re-read is compared with.
    EXPECT_EQ(finder.GetAllItems().Count(), 3);

    // The trailing slash of the location does not reach GetPath, as the last check of this test
    // shows.
    WrapCoreFinderPhotoFolder photos(("PF://" + m_folder + "/").c_str());
    ASSERT_EQ(photos.StartToFind(m_listener.Window(), m_manager.get()), 1);
    WrapCoreList images;
    photos.TakeFound(&images);
    EXPECT_EQ(Relative(images, m_folder), (Names { "a.jpg", "b.jpg" })) << "a photo folder lists images only";
    EXPECT_STREQ(photos.GetPath(), m_folder.c_str());
}

// A write cut off by a kill leaves its whole picture under a temporary name
// beside the photo: neither the folder, its photo-folder listing nor the
// folder's previews take it for a photo.
TEST_F(FolderFinder, TemporariesOfWritesCutOffAreNeverListedAsPhotos)
{
    // Full copies of a valid JPEG, so their content gives no reason to leave them out. The first
    // two end in an unknown extension, but the third ends in .JPG, so the extension alone would
    // let it in and its name has to be recognised.
    for (const char* name : { "a.jpg.lumtmp-Ab12Cd", "c.JPG.lumcopy-x9y8z7", "$00001a2f00$.JPG" })
        std::filesystem::copy_file(m_folder + "/a.jpg", m_folder + "/" + name);
    std::filesystem::copy_file(m_folder + "/sub/inner.jpg", m_folder + "/sub/inner.jpg.lumtmp-Zz9Yy8");
    WrapCoreFinderFolder finder(m_folder.c_str());
    ASSERT_EQ(finder.StartToFind(m_listener.Window(), m_manager.get()), 1);
    WrapCoreList found;
    finder.TakeFound(&found);
    EXPECT_EQ(Relative(found, m_folder), (Names { "sub", "a.jpg", "b.jpg" }));
    WrapCoreFinderPhotoFolder photos(("PF://" + m_folder + "/").c_str());
    ASSERT_EQ(photos.StartToFind(m_listener.Window(), m_manager.get()), 1);
    WrapCoreList images;
    photos.TakeFound(&images);
    EXPECT_EQ(Relative(images, m_folder), (Names { "a.jpg", "b.jpg" }));
    // The sub-folder holds inner.jpg and a temporary copy of it, so exactly one preview shows that
    // the previews skip temporaries as the listing does.
    RecordRef<WrapCoreForFolder> sub(new WrapCoreForFolder((m_folder + "/sub").c_str(), nullptr, nullptr));
    ASSERT_EQ(sub->GetPreviews().Count(), 1);
    EXPECT_EQ(std::string(sub->GetPreviews().At(0)->GetPath()), m_folder + "/sub/inner.jpg");
}

// A folder larger than what is listed at once: the first part is queued by
// StartToFind in listing order, the rest comes from the listing thread in
// parts that Refresh queues, and nothing is listed twice.
TEST_F(FolderFinder, ALargeFolderIsListedInParts)
{
    const std::string big = m_dir / "big";
    std::filesystem::create_directories(big + "/zz-sub");
    const size_t photos = WrapCoreFinderFolder::kListedAtOnce + 40;
    for (size_t i = 0; i < photos; ++i) {
        char name[32];
        // Counts down, so the file with the highest number is created first and order of creation
        // is the reverse of order by name. That first file is the source of all the copies. Its
        // name is put together below without padding, which matches %03zu only while photos - 1
        // has at least three digits.
        std::snprintf(name, sizeof name, "/P%03zu.jpg", photos - 1 - i); // written in reverse
        if (i == 0)
            ASSERT_TRUE(rendertest::WriteJpeg(big + name, 8, 8));
        else
            std::filesystem::copy_file(big + "/P" + std::to_string(photos - 1) + ".jpg", big + name);
    }
    RenderTestDir::Write(big + "/zz-notes.txt", "not a picture"); // skipped by the listing thread
    // The sub-folder leads although its name sorts last, since folders come before photos. The
    // first part is thus "zz-sub" and kListedAtOnce - 1 photos, and 41 photos are left for the
    // later parts.
    Names expected { "zz-sub" };
    for (size_t i = 0; i < photos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "P%03zu.jpg", i);
        expected.push_back(name);
    }

    WrapCoreFinderFolder finder(big.c_str());
    ASSERT_EQ(finder.StartToFind(m_listener.Window(), m_manager.get()), 1);
    WrapCoreList found;
    finder.TakeFound(&found);
    EXPECT_EQ(Relative(found, big), Names(expected.begin(), expected.begin() + WrapCoreFinderFolder::kListedAtOnce))
        << "the sub-folder, then the first photos by name";

    // The parts that follow, as the view takes them.
    const std::vector<WPARAM> posts = TakeParts(finder, found);
    int listedPosts = 0;
    for (const WPARAM post : posts) {
        // Exactly one post of the kind Listed may come; the others announce a further part with
        // More. Any third kind fails the test with its value.
        listedPosts += post == ItemsFound::Listed;
        EXPECT_TRUE(post == ItemsFound::Listed || post == ItemsFound::More) << post;
    }
    ASSERT_FALSE(finder.IsFinding()) << "the listing ended";
    EXPECT_EQ(listedPosts, 1);
    EXPECT_EQ(Relative(found, big), expected);
    EXPECT_EQ(finder.GetAllItems().Count(), static_cast<int>(expected.size())) << "the last re-read added nothing twice";
    // The last item found comes from a later part, so these checks show that the listing thread's
    // items are set up like those of the first part. Its size can be compared with P000.jpg
    // because all the photos are copies of one file.
    const WrapCore* late = found.At(found.Count() - 1);
    EXPECT_GE(late->GetId(), 0) << "an item of a later part is registered with the manager";
    EXPECT_EQ(late->GetUserValue(), reinterpret_cast<LPARAM>(&finder));
    EXPECT_TRUE(late->GetDiskCacheFlag());
    EXPECT_EQ(late->GetFileSize(), static_cast<ULONGLONG>(RenderTestDir::Size(big + "/P000.jpg")));

    // A finder stopped, or deleted, in the middle of a listing ends its thread.
    WrapCoreFinderPhotoFolder stopped(("PF://" + big).c_str());
    ASSERT_EQ(stopped.StartToFind(m_listener.Window(), m_manager.get()), 1);
    EXPECT_TRUE(stopped.IsFinding());
    EXPECT_TRUE(stopped.StopFinding());
    EXPECT_FALSE(stopped.IsFinding());
    // After a stop no thread is left to list, so this Refresh reads the folder itself. The finder
    // lists images only, so the count is that of the photos without the sub-folder.
    stopped.Refresh(&stopped);
    EXPECT_EQ(stopped.GetAllItems().Count(), static_cast<int>(photos)) << "a re-read after a stop lists the rest";
    // Deleted straight after the start, with the listing still under way. The manager and the
    // window belong to the fixture and outlive the finder.
    auto deleted = std::make_unique<WrapCoreFinderFolder>(big.c_str());
    deleted->StartToFind(m_listener.Window(), m_manager.get());
    deleted.reset();
}

// A JPEG whose Exif block holds only its shooting date (DateTimeOriginal,
// "YYYY:MM:DD hh:mm:ss"), right after the start marker.
bool WriteJpegTakenOn(const std::string& path, const char* date)
{
    if (!rendertest::WriteJpeg(path, 8, 8))
        return false;
    std::string jpeg = RenderTestDir::Read(path);
    std::string tiff { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    // Both helpers write the low byte first, as the "II" at the start of the TIFF block announces.
    auto put16 = [&](unsigned v) { tiff += static_cast<char>(v & 0xFF), tiff += static_cast<char>(v >> 8); };
    auto put32 = [&](unsigned v) { put16(v & 0xFFFF), put16(v >> 16); };
    // The offsets count from the start of the TIFF block. Its header takes 8 bytes, and a
    // directory with one entry takes 2 + 12 + 4 = 18. The first directory at 8 therefore ends at
    // 26, where the Exif directory starts, and that one ends at 44, where the date text follows.
    // An added entry shifts both numbers.
    put16(1), put16(34665), put16(4), put32(1), put32(26), put32(0); // IFD0: where the Exif IFD is
    put16(1), put16(36867), put16(2), put32(20), put32(44), put32(0); // the Exif IFD: the date
    // Copies 20 bytes without looking for an end: the 19 characters of the date and the closing
    // zero. The text must therefore be exactly 19 characters long, as a shorter one would be read
    // past its end.
    tiff.append(date, 20);
    std::string segment { '\xFF', '\xE1', 0, 0, 'E', 'x', 'i', 'f', 0, 0 };
    segment += tiff;
    // The segment's length has its high byte first, unlike the TIFF block, and counts itself but
    // not the two marker bytes. Here the segment has 10 + 64 = 74 bytes, so the length is 72,
    // written as 0 and 72.
    segment[2] = static_cast<char>((segment.size() - 2) >> 8);
    segment[3] = static_cast<char>((segment.size() - 2) & 0xFF);
    RenderTestDir::Write(path, jpeg.substr(0, 2) + segment + jpeg.substr(2));
    return true;
}

// A new folder of `photos` copies of one photo taken on 7 June 2021,
// "P000.jpg" on; false when the first could not be written.
bool WriteDatedCopies(const std::string& folder, size_t photos)
{
    // The folder must not hold these files yet, since copy_file fails on an existing target. All
    // the photos end up with the same size and the same shooting date.
    std::filesystem::create_directories(folder);
    if (!WriteJpegTakenOn(folder + "/P000.jpg", "2021:06:07 08:09:10"))
        return false;
    for (size_t i = 1; i < photos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/P%03zu.jpg", i);
        std::filesystem::copy_file(folder + "/P000.jpg", folder + name);
    }
    return true;
}

// Listed in parts, the first part's dates are read by the listing thread (the
// view sorts by them once they arrive with a part), and the re-read that ends
// the listing, made on that thread too, sees what changed meanwhile: a photo
// gone, one rewritten, one come.
TEST_F(FolderFinder, AListingInPartsDatesItsFirstPartAndSeesWhatChangedMeanwhile)
{
    const std::string big = m_dir / "dated";
    const size_t photos = WrapCoreFinderFolder::kListedAtOnce + 40;
    ASSERT_TRUE(WriteDatedCopies(big, photos));
    WrapCoreFinderFolder finder(big.c_str());
    ASSERT_EQ(finder.StartToFind(m_listener.Window(), m_manager.get()), 1);
    // Meanwhile: the listing thread has the first part's dates to read first.
    std::filesystem::remove(big + "/P005.jpg");
    ASSERT_TRUE(rendertest::WriteJpeg(big + "/P010.jpg", 40, 30));
    // Moves the last-write time as well, so that the rewritten photo counts as changed even if
    // both writes fall into the same clock step.
    ASSERT_TRUE(RenderTestDir::ShiftLastWrite(big + "/P010.jpg", 1));
    ASSERT_TRUE(rendertest::WriteJpeg(big + "/new.jpg", 8, 8));

    WrapCoreList found;
    WrapCoreList removed;
    finder.TakeFound(&found);
    TakeParts(finder, found, &removed);
    ASSERT_FALSE(finder.IsFinding()) << "the listing ended";
    ASSERT_EQ(removed.Count(), 1);
    EXPECT_STREQ(GetFileNamePtr(removed.At(0)->GetPath()), "P005.jpg");
    const WrapCore* come = nullptr;
    for (const WrapCoreRef& item : found) {
        const std::string name = GetFileNamePtr(item->GetPath());
        const FILETIME date = item->GetStoredPhotoDate();
        // Three photos are left out of the date check. new.jpg and the rewritten P010.jpg carry no
        // Exif date, and P005.jpg, though deleted, is still in `found` because the first part
        // handed it over before it vanished. All the others must have a date by now.
        if (name == "new.jpg") {
            come = item.Get();
        } else if (name == "P010.jpg") {
            EXPECT_EQ(item->GetFileSize(), static_cast<ULONGLONG>(RenderTestDir::Size(big + "/P010.jpg")))
                << "the rewritten photo's item has its new size";
        } else if (name != "P005.jpg") {
            EXPECT_TRUE(date.dwLowDateTime != 0 || date.dwHighDateTime != 0) << name << " has its shooting date";
        }
    }
    ASSERT_NE(come, nullptr) << "the photo that came during the listing is found";
    // Items of the listing itself have this flag set, so its absence shows that the closing
    // re-read found this photo and not the listing.
    EXPECT_FALSE(come->GetDiskCacheFlag()) << "as a re-read finds it";
    EXPECT_EQ(finder.GetAllItems().Count(), static_cast<int>(photos)) << "one gone, one come";
}

// On a cold disk the listing thread's reads of the files further down (each
// one's type and Exif date) came between the decoders and the files of the
// first screen: the rest of a listing waits while the thumbnails the view
// asked for are being made, and goes on when they are; never longer than
// 3 s, and not at all in an order by shooting date, which the first screen
// waits for.
TEST_F(FolderFinder, TheRestOfAListingWaitsWhileTheFirstScreensThumbnailsAreMade)
{
    const std::string big = m_dir / "cold";
    const size_t photos = WrapCoreFinderFolder::kListedAtOnce + 40;
    ASSERT_TRUE(WriteDatedCopies(big, photos));
    // Looks at the next post without removing it, so TakeParts still gets it later. Only the first
    // waiting post is seen, which is why the post of StartToFind must be taken out by
    // ItemsFoundPosted before this is asked.
    auto morePosted = [&] {
        MSG msg;
        return PeekMessage(&msg, m_listener.Window(), WM_ITEMS_FOUND, WM_ITEMS_FOUND, PM_NOREMOVE) != FALSE
            && msg.wParam == ItemsFound::More;
    };
    struct Case {
        const char* name;
        int order;
        bool waits;
    } cases[] = { { "by path", SortMode::Path, true }, { "by shooting date", SortMode::PhotoDate, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WrapCoreFinderFolder finder(big.c_str());
        finder.SetListOrder(c.order, FALSE);
        WrapCoreList found;
        {
            // The worker makes nothing while this is held: the thumbnails asked for stay pending.
            RenderThreadSuspender held(m_manager.get());
            ASSERT_EQ(finder.StartToFind(m_listener.Window(), m_manager.get()), 1);
            EXPECT_EQ(ItemsFoundPosted(), 1);
            finder.TakeFound(&found);
            ASSERT_EQ(found.Count(), static_cast<int>(WrapCoreFinderFolder::kListedAtOnce));
            // The view draws its first screen.
            for (int i = 0; i < 3; ++i)
                found.At(i)->DrawIntoDC(nullptr, RECT { 0, 0, 80, 80 }, nullptr);
            if (c.waits) {
                // Half a second is long enough for an unhindered listing thread to post a part,
                // and well below the 3 s after which the rest comes in any case.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                EXPECT_FALSE(morePosted()) << "nothing further read while the first screen is made";
                EXPECT_TRUE(finder.IsFinding());
            } else {
                EXPECT_TRUE(lum::test::WaitFor(morePosted, 10000, "a part of the rest"));
            }
        }
        // The thumbnails are made: the rest comes.
        const auto released = std::chrono::steady_clock::now();
        TakeParts(finder, found);
        EXPECT_FALSE(finder.IsFinding()) << "the listing ended";
        EXPECT_EQ(found.Count(), static_cast<int>(photos));
        EXPECT_LT(std::chrono::steady_clock::now() - released, std::chrono::seconds(20));
        // Lets the work of this case run out before the next one starts, so that no leftover
        // request counts as a pending thumbnail there.
        m_manager->GetScheduler().WaitUntilDrained(10000);
    }

    // Thumbnails kept pending (a slow card, or scrolling at once) hold the
    // rest back for 3 s at most.
    WrapCoreFinderFolder finder(big.c_str());
    WrapCoreList found;
    {
        RenderThreadSuspender held(m_manager.get());
        ASSERT_EQ(finder.StartToFind(m_listener.Window(), m_manager.get()), 1);
        EXPECT_EQ(ItemsFoundPosted(), 1);
        finder.TakeFound(&found);
        // Takes the items 3 to 5, since the first three of the listing already got their
        // thumbnails in the cases above. Fresh ones are sure to be asked for and to stay pending.
        for (int i = 3; i < 6; ++i)
            found.At(i)->DrawIntoDC(nullptr, RECT { 0, 0, 80, 80 }, nullptr);
        // The worker is still held at this point, so only the 3 s limit can let the part through.
        // The 10 s allowed leave room for a slow machine.
        EXPECT_TRUE(lum::test::WaitFor(morePosted, 10000, "a part of the rest while the thumbnails are pending"));
    }
    TakeParts(finder, found);
    EXPECT_FALSE(finder.IsFinding());
    EXPECT_EQ(found.Count(), static_cast<int>(photos));
}

TEST_F(FolderFinder, NamesItsLocation)
{
    std::filesystem::create_directories(m_dir / "Trip.2003");
    struct Case {
        std::string uri;
        bool photoFolder;
        std::string name;
        std::string uriKept;
    };
    // A folder finder drops the trailing slash from name and URI, except for the root, which is
    // nothing but a slash. A photo-folder finder keeps the URI as given and cuts the name at the
    // last dot: "Trip.2003" is shown as "Trip", and with a slash at the end the last part, and so
    // the name, is empty.
    const Case cases[] = {
        { m_dir / "Trip.2003", false, "Trip.2003", m_dir / "Trip.2003" },
        { m_dir / "Trip.2003/", false, "Trip.2003", m_dir / "Trip.2003" },
        { "PF://" + (m_dir / "Trip.2003"), true, "Trip", "PF://" + (m_dir / "Trip.2003") },
        { "PF://" + (m_dir / "Trip.2003/"), true, "", "PF://" + (m_dir / "Trip.2003/") },
        { "/", false, "/", "/" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        // The cast gives both branches of the conditional one common pointer type, as the two
        // finder classes are otherwise different types to it.
        std::unique_ptr<WrapCoreFinder> finder(c.photoFolder ? static_cast<WrapCoreFinder*>(new WrapCoreFinderPhotoFolder(c.uri.c_str()))
                                                            : new WrapCoreFinderFolder(c.uri.c_str()));
        EXPECT_EQ(std::string(finder->GetDisplayName()), c.name);
        EXPECT_EQ(std::string(finder->GetUri()), c.uriKept);
    }
    WrapCoreFinderFolder empty(nullptr);
    EXPECT_EQ(empty.StartToFind(m_listener.Window(), m_manager.get()), 0);
    EXPECT_EQ(ItemsFoundPosted(), 0) << "a finder without a location posts nothing";
}

TEST_F(FolderFinder, SelectPathsAreCopiedAndEmptiedByNull)
{
    WrapCoreFinderFolder finder(m_folder.c_str());
    EXPECT_EQ(finder.GetSelectPaths(), nullptr);
    const std::vector<std::string> paths { m_folder + "/a.jpg" };
    finder.SetSelectPaths(&paths);
    ASSERT_NE(finder.GetSelectPaths(), nullptr);
    EXPECT_EQ(*finder.GetSelectPaths(), paths);
    finder.SetSelectPaths(nullptr);
    // A finder that was never given paths answers null, while one that was given null has an empty
    // list. Callers have to deal with both.
    ASSERT_NE(finder.GetSelectPaths(), nullptr);
    EXPECT_TRUE(finder.GetSelectPaths()->empty());
}

// Moves the file's last-write time a second on, as a later save would.
void Touch(const std::string& path)
{
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(1));
}

TEST_F(FolderFinder, ARefreshKeepsChangedItemsQueuesVanishedAndNewOnes)
{
    WrapCoreFinderFolder finder(m_folder.c_str());
    ASSERT_EQ(finder.StartToFind(m_listener.Window(), m_manager.get()), 1);
    WrapCoreList shown;
    finder.TakeFound(&shown);
    // The listing is sub, a.jpg, b.jpg, so index 1 is a and 2 is b. The list `shown` holds
    // references to the items, which keeps both pointers valid after the finder has dropped b.
    WrapCore* a = shown.At(1);
    WrapCore* b = shown.At(2);
    ASSERT_STREQ(GetFileNamePtr(a->GetPath()), "a.jpg");
    // Both get their thumbnails and cache files.
    for (WrapCore* item : { a, b }) {
        RECT cell { 0, 0, 72, 72 };
        item->DrawIntoDC(nullptr, cell, nullptr);
        ASSERT_TRUE(m_listener.WaitFor(WM_THUMBNAIL_READY, item->GetId()));
    }
    ASSERT_TRUE(m_manager->WaitIdle(2000) || m_manager->WaitIdle(5000));
    // The name is asked for while the file is unchanged, so that the check after the re-read looks
    // for the very cache file made for the old picture.
    std::string cacheOfA;
    ASSERT_TRUE(m_manager->GetDiskCache().GetCacheName(&cacheOfA, a->GetPath(), FALSE));
    ASSERT_TRUE(m_manager->GetDiskCache().HasValidCache(a->GetPath()));

    ASSERT_TRUE(rendertest::WriteJpeg(m_folder + "/a.jpg", 64, 48)); // another size
    Touch(m_folder + "/a.jpg");
    std::filesystem::remove(m_folder + "/b.jpg");
    ASSERT_TRUE(rendertest::WriteJpeg(m_folder + "/c.jpg", 30, 30));

    finder.Refresh(&finder);
    WrapCoreList removed;
    WrapCoreList found;
    EXPECT_TRUE(finder.TakeRemoved(&removed));
    EXPECT_TRUE(finder.TakeFound(&found));
    ASSERT_EQ(removed.Count(), 1);
    // Compares the objects and not the paths: the view must get back the item it is showing, to
    // find its cell. The changed a.jpg is in neither queue, as its item stays and is updated in
    // place.
    EXPECT_EQ(removed.At(0), b);
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(Relative(found, m_folder), (Names { "c.jpg" }));
    EXPECT_FALSE(found.At(0)->GetDiskCacheFlag()) << "a file found by a re-read is not cached on disk";
    EXPECT_TRUE(found.At(0)->GetDateText().empty());

    EXPECT_FALSE(a->HasThumbnail()) << "the changed file gets a new thumbnail";
    EXPECT_EQ(a->GetFileSize(), static_cast<ULONGLONG>(RenderTestDir::Size(m_folder + "/a.jpg")));
    EXPECT_FALSE(RenderTestDir::Exists(cacheOfA)) << "its stale cache file is gone";
    EXPECT_EQ(finder.GetAllItems().Count(), 3); // sub, a, c

    finder.Refresh(&finder);
    EXPECT_FALSE(finder.TakeRemoved(&removed));
    EXPECT_FALSE(finder.TakeFound(&found)) << "nothing changed since";
}

// A photo that a re-read finds (copied in by another program) and one that was
// rewritten with another date show their shooting dates once their thumbnails
// are made, as the listed ones do: before, the details view and the date sort
// saw them undated until the folder was opened again.
TEST_F(FolderFinder, PhotosComeOrChangedUnderneathGetTheirDatesWithTheirThumbnails)
{
    ASSERT_TRUE(WriteJpegTakenOn(m_folder + "/a.jpg", "2019:03:04 05:06:07"));
    WrapCoreFinderFolder finder(m_folder.c_str());
    ASSERT_EQ(finder.StartToFind(m_listener.Window(), m_manager.get()), 1);
    WrapCoreList shown;
    finder.TakeFound(&shown);
    WrapCore* a = shown.At(1);
    ASSERT_STREQ(GetFileNamePtr(a->GetPath()), "a.jpg");
    ASSERT_FALSE(a->GetDateText().empty());

    ASSERT_TRUE(WriteJpegTakenOn(m_folder + "/a.jpg", "2020:08:09 10:11:12"));
    Touch(m_folder + "/a.jpg");
    // Written after the listing, so only the re-read can find it. Both photos carry years that
    // differ from each other and from the first date of a.jpg, which tells a stale date from a new
    // one.
    ASSERT_TRUE(WriteJpegTakenOn(m_folder + "/new.jpg", "2018:01:02 03:04:05"));
    finder.Refresh(&finder);
    WrapCoreList found;
    ASSERT_TRUE(finder.TakeFound(&found));
    ASSERT_EQ(Relative(found, m_folder), (Names { "new.jpg" }));
    WrapCore* appeared = found.At(0);

    const struct {
        WrapCore* item;
        int year;
    } cases[] = { { a, 2020 }, { appeared, 2018 } };
    // The date is checked only after the item was drawn and WM_THUMBNAIL_READY arrived for it,
    // because the re-read itself leaves a new item without one. The text must be the one made from
    // the stored date, so the two cannot drift apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item->GetPath());
        RECT cell { 0, 0, 72, 72 };
        c.item->DrawIntoDC(nullptr, cell, nullptr);
        ASSERT_TRUE(m_listener.WaitFor(WM_THUMBNAIL_READY, c.item->GetId()));
        FILETIME date = c.item->GetStoredPhotoDate();
        SYSTEMTIME taken {};
        ASSERT_TRUE(FileTimeToSystemTime(&date, &taken));
        EXPECT_EQ(taken.wYear, c.year);
        EXPECT_EQ(c.item->GetDateText(), MakePhotoDateText(date));
    }
}

TEST_F(FolderFinder, AFileRewrittenWithTheSameSizeAndTimeKeepsItsThumbnail)
{
    WrapCoreFinderPhotoFolder finder(("PF://" + m_folder).c_str());
    ASSERT_EQ(finder.StartToFind(m_listener.Window(), m_manager.get()), 1);
    WrapCoreList shown;
    finder.TakeFound(&shown);
    WrapCore* a = shown.At(0);
    RECT cell { 0, 0, 72, 72 };
    a->DrawIntoDC(nullptr, cell, nullptr);
    ASSERT_TRUE(m_listener.WaitFor(WM_THUMBNAIL_READY, a->GetId()));
    const auto written = std::filesystem::last_write_time(m_folder + "/a.jpg");
    // The same 30 by 40 picture as in SetUp, which gives a file of the same length. With the old
    // last-write time put back below, nothing that the re-read compares has changed, and so the
    // thumbnail stays.
    ASSERT_TRUE(rendertest::WriteJpeg(m_folder + "/a.jpg", 30, 40));
    std::filesystem::last_write_time(m_folder + "/a.jpg", written);
    finder.Refresh(&finder);
    EXPECT_TRUE(a->HasThumbnail());
}

// A FIFO named like a photo (planted in Pictures, or on a card) held the
// listing in its open for ever, and the program with it at every start.
TEST_F(FolderFinder, AFifoOrDeviceNamedLikeAPhotoIsNeitherListedNorWaitedOn)
{
    const std::string fifo = m_folder + "/fifo.jpg";
    ASSERT_TRUE(lum::test::MakeFifo(fifo));
    std::filesystem::create_symlink("/dev/zero", m_folder + "/zero.jpg");
    // Set up before the first listing and asked after the last, so it covers both kinds of finder.
    lum::test::FifoWatch watch({ fifo });
    for (bool photoFolder : { false, true }) {
        SCOPED_TRACE(photoFolder ? "photo folder" : "folder");
        std::unique_ptr<WrapCoreFinderFolder> finder;
        if (photoFolder)
            finder = std::make_unique<WrapCoreFinderPhotoFolder>(("PF://" + m_folder).c_str());
        else
            finder = std::make_unique<WrapCoreFinderFolder>(m_folder.c_str());
        ASSERT_EQ(finder->StartToFind(m_listener.Window(), m_manager.get()), 1);
        WrapCoreList found;
        finder->TakeFound(&found);
        // A re-read must skip the two as well. `found` is added to, so if the listing or the
        // re-read let one of them in, the comparison below would show one name more.
        finder->Refresh(finder.get());
        finder->TakeFound(&found);
        EXPECT_EQ(Relative(found, m_folder), photoFolder ? (Names { "a.jpg", "b.jpg" }) : (Names { "sub", "a.jpg", "b.jpg" }));
    }
    EXPECT_FALSE(watch.Waited());
}

// A data object holding a CF_HDROP list of the paths.
class DroppedFiles {
public:
    explicit DroppedFiles(const std::vector<std::string>& paths)
    {
        CStringArray names;
        for (const std::string& path : paths)
            names.Add(path.c_str());
        CSharedFile block(GMEM_MOVEABLE | GMEM_SHARE, 4096);
        WriteHDrop(names, block);
        // Detach hands the memory block over to the data source, which from then on serves it as
        // the drop's CF_HDROP data.
        m_source->CacheGlobalData(CF_HDROP, block.Detach());
        m_data.Attach(m_source->GetDataObject());
    }
    // The data source is counted by references like other OLE objects, so its reference is
    // released here and it is not deleted directly.
    ~DroppedFiles() { m_source->InternalRelease(); }
    COleDataObject* Data() { return &m_data; }

private:
    COleDataSource* m_source { new COleDataSource };
    COleDataObject m_data;
};

// A path on another volume than the test's folder.
std::string OtherVolumePath(const std::string& folder)
{
    PathUtil util;
    // Files of the kernel's own file systems, tried in turn until one lies on another volume than
    // the folder. If none does, the result is empty and the caller's assertion stops the test. The
    // path is only ever used for DragOver, which copies nothing.
    for (const char* candidate : { "/proc/self/status", "/sys/kernel/notes", "/dev/null" })
        if (!util.IsSameVolume(candidate, folder.c_str()))
            return candidate;
    return {};
}

TEST_F(FolderFinder, DropEffectsFollowTheSourceFolderAndTheKeys)
{
    const std::string other = OtherVolumePath(m_folder);
    ASSERT_FALSE(other.empty());
    WrapCoreFinderFolder finder(m_folder.c_str());
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        DWORD keys;
        DROPEFFECT effect;
    };
    // Ctrl asks for a copy and Shift for a move, whatever the source, and Ctrl wins when both are
    // held. Without keys the source decides: nothing from the folder itself, a move within the
    // volume, a copy from another one. A single path from another volume makes the whole drop a
    // copy. "elsewhere" does not exist, so the answer rests on the paths alone.
    const Case cases[] = {
        { "from its own folder", { m_folder + "/a.jpg" }, 0, DROPEFFECT_NONE },
        { "own folder with Ctrl", { m_folder + "/a.jpg" }, MK_CONTROL, DROPEFFECT_COPY },
        { "own folder with Shift", { m_folder + "/a.jpg" }, MK_SHIFT, DROPEFFECT_MOVE },
        { "same volume", { m_dir / "elsewhere/x.jpg" }, 0, DROPEFFECT_MOVE },
        { "same volume with Ctrl", { m_dir / "elsewhere/x.jpg" }, MK_CONTROL, DROPEFFECT_COPY },
        { "Ctrl wins over Shift", { m_dir / "elsewhere/x.jpg" }, MK_CONTROL | MK_SHIFT, DROPEFFECT_COPY },
        { "other volume", { other }, 0, DROPEFFECT_COPY },
        { "other volume with Shift", { other }, MK_SHIFT, DROPEFFECT_MOVE },
        { "first from the same volume, then another", { m_dir / "elsewhere/x.jpg", other }, 0, DROPEFFECT_COPY },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DroppedFiles files(c.paths);
        EXPECT_EQ(finder.DragOver(files.Data(), c.keys, 0, 0), c.effect);
    }

    WrapCoreFinderKeyword allPhotos("KEY://");
    EXPECT_EQ(allPhotos.GetDisplayName(), LoadText(IDS_KEYWORD_ALL_PHOTOS));
    DroppedFiles files({ m_folder + "/a.jpg" });
    EXPECT_EQ(allPhotos.DragOver(files.Data(), 0, 0, 0), DROPEFFECT_COPY) << "a keyword takes a copy";
    WrapCoreFinderKeyword everyPhoto("KEY://1");
    EXPECT_EQ(everyPhoto.DragOver(files.Data(), 0, 0, 0), DROPEFFECT_NONE) << "every photo has the keyword of all photos";
}

TEST_F(FolderFinder, ADropCopiesIntoTheFolderAndACopyInPlaceGetsANewName)
{
    ASSERT_TRUE(rendertest::WriteJpeg(m_dir / "card/new.jpg", 20, 20));
    WrapCoreFinderFolder finder(m_folder.c_str());
    finder.StartToFind(m_listener.Window(), m_manager.get());
    // Starts at a value that Drop is not expected to store, so the 0 checked below shows that it
    // was really written.
    int handled = -1;
    {
        DroppedFiles files({ m_dir / "card/new.jpg" });
        EXPECT_EQ(finder.Drop(files.Data(), DROPEFFECT_COPY, DROPEFFECT_COPY, 5, 5, &handled),
                  static_cast<int>(DROPEFFECT_COPY))
            << "the drop's source is told of the copy";
    }
    EXPECT_EQ(handled, 0) << "the view asks for a re-read";
    EXPECT_TRUE(RenderTestDir::Exists(m_folder + "/new.jpg"));
    EXPECT_TRUE(RenderTestDir::Exists(m_dir / "card/new.jpg"));
    {
        DroppedFiles files({ m_folder + "/a.jpg" });
        finder.Drop(files.Data(), DROPEFFECT_COPY, DROPEFFECT_COPY, 5, 5, nullptr);
    }
    int copies = 0;
    // Counts the .jpg files whose names start with "a". Among the files here these are the
    // original and its renamed copy, so the test does not depend on how the new name is formed.
    // new.jpg from the drop before does not count.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        copies += entry.path().filename().string().find("a") == 0 && entry.path().extension() == ".jpg";
    EXPECT_EQ(copies, 2) << "the copy in place was renamed, not written over the original";
    {
        DroppedFiles parent({ m_dir / "card/.." });
        EXPECT_EQ(finder.Drop(parent.Data(), DROPEFFECT_COPY, DROPEFFECT_COPY, 5, 5, nullptr), 0);
        EXPECT_FALSE(RenderTestDir::Exists(m_folder + "/card")) << "a dropped \"..\" names no folder to copy";
        DroppedFiles files({ "relative/x.jpg" });
        // A relative path is refused with 0, as ".." was above. The move and the link must leave
        // the source in place, which the check after this block shows for card/new.jpg.
        EXPECT_EQ(finder.Drop(files.Data(), DROPEFFECT_MOVE, DROPEFFECT_MOVE, 5, 5, nullptr), 0);
        DroppedFiles link({ m_dir / "card/new.jpg" });
        finder.Drop(link.Data(), DROPEFFECT_LINK, DROPEFFECT_LINK, 5, 5, nullptr);
    }
    EXPECT_TRUE(RenderTestDir::Exists(m_dir / "card/new.jpg")) << "only copy and move act";

    // The folder shown was removed meanwhile: a photo moved or copied there
    // would take the folder's name as a file of its own.
    const std::filesystem::path gone = m_dir / "gone";
    std::filesystem::create_directories(gone);
    WrapCoreFinderFolder goneFinder(gone.c_str());
    // Removed after the finder was made, so it still holds the path of a folder that no longer
    // exists. The loop tries the move first; as nothing may be lost, the same source serves for
    // the copy.
    std::filesystem::remove(gone);
    for (DROPEFFECT effect : { DROPEFFECT_MOVE, DROPEFFECT_COPY }) {
        DroppedFiles files({ m_dir / "card/new.jpg" });
        EXPECT_EQ(goneFinder.Drop(files.Data(), effect, effect, 5, 5, nullptr), 0);
        EXPECT_FALSE(std::filesystem::exists(gone)) << "effect " << effect;
        EXPECT_TRUE(RenderTestDir::Exists(m_dir / "card/new.jpg"));
    }
}

// Puts a DIB of a small picture alone on the clipboard.
void PutBitmapOnClipboard()
{
    TImage picture = rendertest::MakePicture(16, 12);
    const BITMAPINFOHEADER* header = picture.GetBITMAPINFOHEADER();
    const size_t headerSize = header->biSize;
    // The block is the header followed directly by the pixels. This layout leaves no place for a
    // colour table, so it fits only pictures that need none.
    const size_t size = headerSize + picture.GetSize();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    std::memcpy(bytes, header, headerSize);
    std::memcpy(bytes + headerSize, picture.GetBits(), picture.GetSize());
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Once this succeeds the block belongs to the clipboard and must not be freed here. It is
    // unlocked before, as the clipboard expects. A failing ASSERT ends only this helper and not
    // the test that called it.
    ASSERT_NE(SetClipboardData(CF_DIB, block), nullptr);
    CloseClipboard();
}

TEST_F(FolderFinder, APastedBitmapBecomesTheNextFreeJpeg)
{
    WrapCoreFinderFolder finder(m_folder.c_str());
    // Its content is plain text, so a name counts as taken because a file has it, whatever is
    // inside. The same text is read back at the end to show that the paste did not write over it.
    RenderTestDir::Write(m_folder + "/DP0001.jpg", "taken");
    // A link to nowhere takes its name too, and nothing is written through it.
    const std::string outside = m_dir / "outside.jpg";
    // A test for existence that follows links would call DP0002.jpg free, since its target is
    // missing, and a write would then create outside.jpg. The name has to be skipped, which leaves
    // DP0003.jpg for the paste.
    std::filesystem::create_symlink(outside, m_folder + "/DP0002.jpg");
    PutBitmapOnClipboard();
    EXPECT_TRUE(finder.CanPaste());
    finder.Paste(nullptr);
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder + "/DP0002.jpg"));
    const std::string pasted = m_folder + "/DP0003.jpg";
    ASSERT_TRUE(RenderTestDir::Exists(pasted)) << "a bitmap is written, never announced and dropped";
    TImage back;
    ASSERT_GE(back.Open(pasted.c_str(), DUZO_OPEN_PATH), 0);
    EXPECT_EQ(back.GetImageType(), DUZO_IMAGE_JPEG);
    LONG width = 0, height = 0;
    // The pasted file is opened and measured again: 16 by 12 is the size of the picture put on the
    // clipboard, so the bitmap itself arrived.
    back.GetDimension(width, height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 12);
    EXPECT_EQ(RenderTestDir::Read(m_folder + "/DP0001.jpg"), "taken");
    // The name is worked out from what is in the folder now. With 1 taken by a file, 2 by the link
    // and 3 by the paste, the next is 4.
    EXPECT_EQ(finder.NextPastedBitmapName(), m_folder + "/DP0004.jpg");

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(finder.CanPaste());
}

} // namespace
