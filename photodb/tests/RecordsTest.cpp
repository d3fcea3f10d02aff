/*
 * Records are run against a library database, and what they stored is read back through another
 * record or through a direct Connection to the same file. Most database tests create keywords and
 * photos with the fixture's helpers, keep the returned ids and use them to link, move, search or
 * delete. Ids depend on creation order, and keyword 1 stands for the whole library, so the order
 * of the first calls in a test matters. The remaining tests need no database: they fill date
 * indexes directly or check date text, list bounds and reference counts.
 */
#include "DbTestSupport.h"

#include "photodb/DateRecords.h"
#include "photodb/DbMessages.h"
#include "photodb/FolderRecords.h"
#include "photodb/KeywordRecords.h"
#include "photodb/LinkRecords.h"
#include "photodb/PhotoRecords.h"

#include "kernel.h"
#include "FileTimes.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

using phototest::Ft;

PhotoRow Row(const std::string& path, FILETIME date, int64_t size = 1000)
{
    PhotoRow row;
    row.FullPath = path;
    row.PhotoDate = date;
    row.CreateDate = date;
    row.FileSize = size;
    return row;
}

class Records : public LibraryTest {
protected:
    int Keyword(int parent, const char* name) { return Db().CreateKeyword(parent, name); }
    // The id comes from a second query by path, so each photo in a test needs a path of its own.
    int AddPhoto(const std::string& path, FILETIME date)
    {
        EXPECT_TRUE(Db().AddPhotoRows({ Row(path, date) }, FALSE));
        return Db().GetPhotoID(path.c_str(), TRUE);
    }
    void Link(int photo, int keyword) { Run(new CreatePhotoKeyword(nullptr, photo, keyword)); }
    // Sorted here so that tests can compare with a literal list without relying on the order in
    // which the query returns its rows.
    std::vector<std::string> PhotosOf(int keyword)
    {
        auto paths = Run(new GetPhotos(keyword, nullptr))->GetPaths();
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

// Quotes, comment marks and pattern characters must be stored and looked up as plain text. The
// doubled quote in "it''s" must stay doubled: a layer that folds or adds quotes would return a
// different name.
TEST_F(Records, HostileTextsRoundTripAsValues)
{
    const char* names[] = { "O'Brien; DROP TABLE Photo", "it''s", "100% [%] _x_", "\"quoted\" -- comment" };
    for (const char* name : names) {
        int id = Keyword(0, name);
        ASSERT_GT(id, 0) << name;
        std::string back;
        ASSERT_TRUE(Db().GetKeywordName(id, back, TRUE));
        EXPECT_EQ(back, name);
        std::string path = std::string("/photos/") + name + ".jpg";
        int photo = AddPhoto(path, Ft(2004, 1, 1));
        EXPECT_GT(photo, 0) << path;
        // The new path ends in a quote and a 2, so the update and the lookup after it both carry a
        // quote. Getting the same id back shows that the existing row was renamed.
        Run(new UpdatePhotoName(nullptr, photo, (path + "'2").c_str()));
        EXPECT_EQ(Db().GetPhotoID((path + "'2").c_str(), TRUE), photo);
    }
    Run(new CreateRegisterFolderRecor(nullptr, "/home/o'neil/Pictures", TRUE));
    auto* folders = Run(new GetRegisteredTableAll(nullptr));
    ASSERT_NE(folders->GetRows(), nullptr);
    ASSERT_EQ(folders->GetRows()->size(), 1u);
    EXPECT_EQ(folders->GetRows()->at(0).FolderPath, "/home/o'neil/Pictures");
    EXPECT_EQ(folders->GetRows()->at(0).bExcept, 1);
    // The first keyword created has id 1, which lists every photo without any link, so one photo
    // per name makes four.
    EXPECT_EQ(PhotosOf(1).size(), 4u) << "the Photo table survived";
}

TEST_F(Records, KeywordsAreOrderedAmongSiblingsAndMoved)
{
    int top = Keyword(0, "Places");
    EXPECT_EQ(top, 1) << "ids count from 1";
    EXPECT_EQ(Keyword(0, "People"), 2);
    Run(new CreateKeywordRecord(nullptr, top, "a", 1));
    Run(new CreateKeywordRecord(nullptr, top, "b", 2));
    // The gap is deliberate: the next sibling gets the highest order plus one, 5 + 1 = 6, where
    // counting the siblings would give 4.
    Run(new CreateKeywordRecord(nullptr, top, "c", 5));
    int d = Keyword(top, "d");
    int e = Db().CreateKeywordUnderName("Places", "e");
    int orphan = Db().CreateKeywordUnderName("Nowhere", "f");
    int firstChild = Keyword(2, "g");

    auto* table = Run(new GetKeywordTableAll(nullptr));
    ASSERT_NE(table->GetRows(), nullptr);
    // Captures the table pointer by reference, so after the table is fetched again below the same
    // lambda searches the new rows. An unknown id gives a default row.
    auto find = [&](int id) {
        for (const KeywordRow& r : *table->GetRows())
            if (r.KeywordID == id)
                return r;
        return KeywordRow {};
    };
    EXPECT_EQ(find(d).UIOrder, 6);
    EXPECT_EQ(find(e).UIOrder, 7);
    EXPECT_EQ(find(e).ParentID, top);
    EXPECT_EQ(find(orphan).ParentID, 0) << "an unknown parent name makes a top keyword";
    EXPECT_EQ(find(orphan).UIOrder, 3) << "after People (its UIOrder is 2)";
    EXPECT_EQ(find(firstChild).UIOrder, 1);

    // Each keyword gets its position in the list as its order, counted from 1 and whatever its
    // parent: e 1, d 2, top 3.
    Run(new UpdateKeywordListUIOrderMulti(nullptr, { e, d, top }));
    // Moving d under People changes only its parent: it keeps order 2 from the call above.
    Run(new UpdateKeywordListParentID(nullptr, d, 2));
    Run(new UpdateKeywordName(nullptr, e, "e'2"));
    table = Run(new GetKeywordTableAll(nullptr));
    EXPECT_EQ(find(e).UIOrder, 1);
    EXPECT_EQ(find(d).UIOrder, 2);
    EXPECT_EQ(find(top).UIOrder, 3);
    EXPECT_EQ(find(d).ParentID, 2);
    EXPECT_EQ(find(e).DisplayName, "e'2");
    EXPECT_EQ(Run(new GetParentKeywordID(nullptr, "e'2", nullptr))->GetResult(), top);
    EXPECT_EQ(Run(new GetKeywordUIOrder(nullptr, nullptr, "e'2"))->GetResult(), 1);
}

TEST_F(Records, SubtreesReachThreeLevels)
{
    Keyword(0, "All photos"); // keyword 1 stands for the whole library
    int top = Keyword(0, "top");
    int child = Keyword(top, "child");
    int grand = Keyword(child, "grand");
    int great = Keyword(grand, "great");
    int other = Keyword(0, "other");
    int p1 = AddPhoto("/p1", Ft(2004, 1, 1));
    int p2 = AddPhoto("/p2", Ft(2004, 1, 2));
    int p3 = AddPhoto("/p3", Ft(2004, 1, 3));
    int p4 = AddPhoto("/p4", Ft(2004, 1, 4));
    // Has no link at all, so it can show up only in the listing of keyword 1 and must have no
    // keyword list of its own.
    AddPhoto("/untagged", Ft(2004, 1, 5));
    Link(p1, top);
    Link(p2, child);
    Link(p2, grand);
    Link(p3, great);
    Link(p4, other);
    // Photos of top, child and grand are found. "/p2" is linked to two of them but listed once,
    // and "/p3" is missing because great lies on the fourth level.
    EXPECT_EQ(PhotosOf(top), (std::vector<std::string> { "/p1", "/p2" }));
    EXPECT_EQ(PhotosOf(1).size(), 5u) << "keyword 1 lists the whole library";

    // Unlike GetPhotos, this query does not descend: grand gives p2 alone, although its child
    // great holds p3.
    auto* ids = Run(new GetPhotoListByKeyword(nullptr, nullptr, grand));
    ASSERT_NE(ids->GetPhotoIDs(), nullptr);
    EXPECT_EQ(*ids->GetPhotoIDs(), std::vector<int32_t> { p2 });
    // Keyword 0 leaves the list pointer null rather than pointing to an empty list, so callers
    // must test it before use.
    EXPECT_EQ(Run(new GetPhotoListByKeyword(nullptr, nullptr, 0))->GetPhotoIDs(), nullptr);

    auto* data = Run(new GetPhotoData("/p2", nullptr));
    PhotoData* result = data->GetResult();
    ASSERT_NE(result, nullptr);
    // Asking twice gives the same object, so the record does not build a new result for each call.
    EXPECT_EQ(result, data->GetResult());
    ASSERT_NE(result->GetKeywords(), nullptr);
    EXPECT_EQ(result->GetKeywords()->size(), 2u);
    EXPECT_EQ(result->GetDate().wDay, 2);
    EXPECT_EQ(Run(new GetPhotoKeyword("/untagged", nullptr))->GetKeywords(), nullptr);

    // Link deletes: one link, then every link of a photo, then a subtree.
    Run(new DeleteKeywordRecordByPhotoID(nullptr, p2, grand));
    EXPECT_EQ(Run(new GetPhotoKeyword("/p2", nullptr))->GetKeywords()->size(), 1u);
    // A keyword id of 0 means every link of the photo, not a keyword numbered 0.
    Run(new DeleteKeywordRecordByPhotoID(nullptr, p2, 0));
    EXPECT_EQ(Run(new GetPhotoKeyword("/p2", nullptr))->GetKeywords(), nullptr);
    Run(new DeleteKeywordRecordByKeywordID(nullptr, top));
    Run(new DeleteKeywordListRecordByKeywordID(nullptr, top));
    auto* table = Run(new GetKeywordTableAll(nullptr));
    std::vector<int> left;
    for (const KeywordRow& r : *table->GetRows())
        left.push_back(r.KeywordID);
    // The delete also reaches three levels: top, child and grand are gone, while great stays
    // behind although its parent no longer exists.
    EXPECT_EQ(left, (std::vector<int> { 1, great, other }));
    EXPECT_EQ(PhotosOf(other), std::vector<std::string> { "/p4" });
}

TEST_F(Records, LinksNeedBothIds)
{
    int k = Keyword(0, "k");
    int p = AddPhoto("/p", Ft(2004, 1, 1));
    // Only this call names a photo and a keyword that both exist. The next three have an unknown
    // path, an unknown keyword name and a zero photo id, and must leave no row under k.
    Run(new CreatePhotoKeyword(nullptr, "/p", "k"));
    Run(new CreatePhotoKeyword(nullptr, "/missing", k));
    Run(new CreatePhotoKeyword(nullptr, p, "missing"));
    Run(new CreatePhotoKeyword(nullptr, 0, k));
    auto* ids = Run(new GetPhotoListByKeyword(nullptr, nullptr, k));
    EXPECT_EQ(*ids->GetPhotoIDs(), std::vector<int32_t> { p }) << "no link row with a zero id";
}

TEST_F(Records, PhotoRowsKeepLargeSizesAndUnconvertibleDates)
{
    // 5 << 30 is 5,368,709,120 bytes, which does not fit in 32 bits, so a narrowed size would come
    // back changed.
    PhotoRow big = Row("/big.mov", Ft(2004, 2, 3, 4, 5, 6), 5LL << 30);
    PhotoRow undated = Row("/undated.jpg", FILETIME { 0xFFFFFFFFu, 0xFFFFFFFFu });
    PhotoRow commented = Row("/c.jpg", Ft(2004, 1, 1));
    commented.PhotoComment = "it's a comment";
    ASSERT_TRUE(Db().AddPhotoRows({ big, undated, commented }, FALSE));
    EXPECT_GT(Db().GetPhotoID("/undated.jpg", TRUE), 0) << "an unconvertible date is stored as NULL";
    // A year of 0 is how the record reports a stored date that is NULL.
    EXPECT_EQ(Run(new GetPhotoPhotoDate("/undated.jpg", nullptr))->GetDate().wYear, 0);
    Connection c;
    c.Open("Data Source=" + m_path);
    RecordsetPtr rs = c.Execute("SELECT FileSize, PhotoComment FROM Photo WHERE FullPath = ?", { AdoValue::Text("/big.mov") });
    EXPECT_EQ(rs->GetField("FileSize").AsInt64(), 5LL << 30);
    rs = c.Execute("SELECT PhotoComment FROM Photo WHERE FullPath = ?", { AdoValue::Text("/c.jpg") });
    EXPECT_EQ(rs->GetField("PhotoComment").AsText(), "it's a comment");
}

// Covers both edges of the range, the filing of each photo under its day, the earliest and latest
// dates, and the counts by month.
TEST_F(Records, DateSearchesBoundRangesAndFileByDay)
{
    AddPhoto("/last-march", Ft(2003, 3, 31, 23, 59, 59));
    AddPhoto("/april", Ft(2003, 4, 1));
    AddPhoto("/first-march", Ft(2003, 3, 1));
    // The path is stored with brackets round the percent sign, but the index hands it out as
    // "/a%b", as checked below.
    AddPhoto("/a[%]b", Ft(2003, 3, 1, 12));
    AddPhoto("/dec", Ft(2003, 12, 31, 23, 59, 59));
    AddPhoto("/jan", Ft(2004, 1, 1));
    {
        // A text another program may have left: a day read just before, with a
        // time that is no time; it files nowhere.
        Connection c;
        c.Open("Data Source=" + m_path);
        // As text this lies between the two bounds, so the range alone would not keep it out. Hour
        // 24 cannot be converted, and 1 March must still list only two photos.
        c.Execute("INSERT INTO Photo (FullPath, PhotoDate, FileSize) VALUES ('/bad-time', '2003/03/01 24:00:00', 1)");
    }
    // The start is included and the end is not: midnight on 1 March is found, 23:59:59 on 31 March
    // is the last second inside, and midnight on 1 April is left out.
    FILETIME from = Ft(2003, 3, 1), to = Ft(2003, 4, 1);
    auto* search = Run(new SearchWithPhotoDate(&from, &to));
    std::vector<PhotoData*> day;
    search->GetIndex().GetPhotosOfDay(day, 2003, 3, 31);
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(day[0]->GetFullPath(), "/last-march");
    // The vector still holds the photo of 31 March. The call replaces the contents, so the size is
    // 2 and not 3, and a day without photos leaves it empty.
    search->GetIndex().GetPhotosOfDay(day, 2003, 3, 1);
    ASSERT_EQ(day.size(), 2u);
    EXPECT_EQ(day[0]->GetFullPath(), "/first-march");
    EXPECT_EQ(day[1]->GetFullPath(), "/a%b");
    EXPECT_EQ(day[1]->GetDate().wHour, 12) << "a day's later photo keeps its own time";
    EXPECT_EQ(day[1]->GetDate().wDayOfWeek, 6) << "1 March 2003 was a Saturday";
    search->GetIndex().GetPhotosOfDay(day, 2003, 4, 1);
    EXPECT_TRUE(day.empty());
    EXPECT_EQ(search->GetIndex().CopyPhotosOfDay(2003, 3, 1).size(), 2u);

    auto* minmax = Run(new SearchMinMaxDate);
    ASSERT_NE(minmax->GetMinDate(), nullptr);
    SYSTEMTIME st;
    FileTimeToSystemTime(minmax->GetMinDate(), &st);
    EXPECT_EQ(st.wMonth, 3);
    FileTimeToSystemTime(minmax->GetMaxDate(), &st);
    EXPECT_EQ(st.wYear, 2004);

    auto* counts = Run(new SearchCountPhotos(2003, 11, 2004, 2));
    ASSERT_NE(counts->GetChildren(), nullptr);
    // One child for each month from November to February, both ends included, makes four.
    // GetMonthCounts then passes over the months without photos, leaving December and January.
    EXPECT_EQ(counts->GetChildren()->GetCount(), 4);
    std::vector<MonthCount> months;
    counts->GetMonthCounts(months);
    ASSERT_EQ(months.size(), 2u);
    EXPECT_EQ(months[0].Month, 12);
    EXPECT_EQ(months[0].Count, 1);
    EXPECT_EQ(months[1].Year, 2004);
    // A range that runs backwards has no children. The record is never run here, so this is
    // settled by its constructor.
    EXPECT_EQ(SearchCountPhotos(2004, 2, 2003, 11).GetChildren(), nullptr);
}

// With no photo there is no date to report, and both getters return null instead of a zero date.
TEST_F(Records, EmptyLibraryAnswersAbsentDates)
{
    auto* minmax = Run(new SearchMinMaxDate);
    EXPECT_EQ(minmax->GetMinDate(), nullptr);
    EXPECT_EQ(minmax->GetMaxDate(), nullptr);
}

TEST_F(Records, TheEarliestAndLatestDatesPassOverRowsWhoseDateIsNoDate)
{
    // The program itself stores a date it cannot convert as NULL; the other
    // rows are what other programs of the suite or a repair tool may leave.
    AddPhoto("/a", Ft(2003, 5, 4, 10, 11, 12));
    AddPhoto("/b", Ft(2010, 1, 2, 3, 4, 5));
    {
        Connection c;
        c.Open("Data Source=" + m_path);
        // Compared as text, the empty string and the years 0001 and 1600 sort before every real
        // date, while 'garbage' and month 13 of 9999 sort after them. A plain minimum and maximum
        // would pick such rows. FILETIME starts at 1601, so the two early years cannot be
        // converted either.
        for (const char* row : { "('/empty', '', 1)", "('/ancient', '0001/01/01 00:00:00', 1)",
                                 "('/before-1601', '1600/12/31 23:59:59', 1)", "('/word', 'garbage', 1)",
                                 "('/month-13', '9999/13/01 00:00:00', 1)", "('/none', NULL, 1)" })
            c.Execute(std::string("INSERT INTO Photo (FullPath, PhotoDate, FileSize) VALUES ") + row);
    }
    auto* minmax = Run(new SearchMinMaxDate);
    ASSERT_NE(minmax->GetMinDate(), nullptr) << "one row that is no date hid every photo from the calendar";
    ASSERT_NE(minmax->GetMaxDate(), nullptr);
    SYSTEMTIME st;
    FileTimeToSystemTime(minmax->GetMinDate(), &st);
    EXPECT_EQ(st.wYear, 2003);
    EXPECT_EQ(st.wMonth, 5);
    FileTimeToSystemTime(minmax->GetMaxDate(), &st);
    EXPECT_EQ(st.wYear, 2010);
}

TEST_F(Records, CompletionsPostNameAndRecordToLiveListenersOnly)
{
    RecordingPoster poster;
    HWND live = reinterpret_cast<HWND>(0x100), dead = reinterpret_cast<HWND>(0x200);
    poster.m_dead = dead;
    ListenerList listeners { live, dead };
    auto* create = Run(new CreateRegisterFolderRecor(&listeners, "/f", FALSE));
    // Added after the record has run, so it brings no further notice; the total below stays at
    // three.
    create->AddListener(live);
    // Photo id 0 names no photo, yet the notice is still posted: listeners hear that a record has
    // finished, whatever its outcome.
    auto* failing = Run(new DeletePhotoRecordByPhotoID(&listeners, 0));
    auto* empty = Run(new CreatePhotoRecords(&listeners, {}));
    // Given the same listeners but posts nothing, which is why four records make only three
    // notices.
    auto* lookup = Run(new GetKeywordID(&listeners, nullptr, "x"));
    (void)lookup;
    auto posted = poster.Posted();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].name, "CreateRegisterFolderRecor");
    EXPECT_EQ(posted[0].record, reinterpret_cast<LPARAM>(create));
    EXPECT_EQ(posted[0].msg, UINT(WM_DB_COMMAND_DONE));
    EXPECT_EQ(posted[1].record, reinterpret_cast<LPARAM>(failing));
    EXPECT_EQ(posted[2].name, "CreatePhotoRecords");
    EXPECT_EQ(posted[2].record, reinterpret_cast<LPARAM>(empty));
    for (const auto& p : posted)
        EXPECT_EQ(p.hwnd, live);
}

// Rows come in date order from a bounded search but in any order from the
// others; each day must list its photos in filing order either way, across
// the index's storage blocks, and photos handed out must stay put as it grows.
TEST(DateIndex, DaysKeepFilingOrderWhateverTheRowOrder)
{
    // Day 0 leaves the whole SYSTEMTIME zero, which stands for a photo without a date.
    auto date = [](int day) {
        SYSTEMTIME st {};
        if (day) {
            st.wYear = 2003;
            st.wMonth = 6;
            st.wDay = static_cast<WORD>(day);
        }
        return st;
    };
    PhotoDateIndex index;
    std::map<int, std::vector<std::string>> expected;
    int n = 0;
    // The counter n runs on across calls, so every path is unique and a photo filed under the
    // wrong day or out of order shows up in the comparison.
    auto file = [&](int day, int count) {
        for (int i = 0; i < count; ++i, ++n) {
            std::string path = "/p" + std::to_string(n);
            index.Add(path, date(day));
            if (day)
                expected[day].push_back(path);
        }
    };
    file(1, 40); // a run across the first block's end
    // These pointers are taken before the index grows and compared at the end, so an index that
    // moved its photos while growing would fail there.
    std::vector<PhotoData*> early;
    index.GetPhotosOfDay(early, 2003, 6, 1);
    file(2, 5);
    file(1, 3); // the day again after another
    file(0, 2); // no date: filed nowhere
    // Days 3, 4 and 5 alternate with runs of one or two photos, 150 for each day in the end, so no
    // day's photos lie together in filing order.
    for (int i = 0; i < 300; ++i)
        file(3 + i % 3, 1 + i % 2); // days taking turns
    file(1, 1);

    // Five days: the two undated photos add none.
    EXPECT_EQ(index.GetDayCount(), expected.size());
    for (const auto& [day, paths] : expected) {
        std::vector<PhotoData*> photos;
        index.GetPhotosOfDay(photos, 2003, 6, day);
        std::vector<std::string> got;
        for (const PhotoData* photo : photos) {
            got.emplace_back(photo->GetFullPath());
            EXPECT_EQ(photo->GetDate().wDay, day);
        }
        EXPECT_EQ(got, paths) << "day " << day;
        EXPECT_EQ(index.CopyPhotosOfDay(2003, 6, day).size(), paths.size());
    }
    ASSERT_EQ(early.size(), 40u);
    for (size_t i = 0; i < early.size(); ++i)
        EXPECT_EQ(early[i]->GetFullPath(), expected[1][i]);
}

// A large search reuses the storage blocks a finished one left: the new index
// must hold only its own photos, and an index still alive must keep its own.
TEST(DateIndex, AnIndexFilledFromAFinishedOnesBlocksHoldsOnlyItsOwnPhotos)
{
    // Files 1000 photos a day from 1 June, so the largest fill here, 21,000 photos, ends on 21
    // June. Returns what each day should list.
    auto fill = [](PhotoDateIndex& index, const std::string& prefix, int photos) {
        std::map<int, std::vector<std::string>> filed;
        for (int i = 0; i < photos; ++i) {
            SYSTEMTIME st {};
            st.wYear = 2003;
            st.wMonth = 6;
            st.wDay = static_cast<WORD>(1 + i / 1000);
            // Now and then a path longer than a whole path block.
            std::string path = prefix + std::to_string(i) + (i % 4999 == 7 ? std::string(70000, 'x') : "");
            index.Add(path, st);
            filed[st.wDay].push_back(path);
        }
        return filed;
    };
    auto check = [](const PhotoDateIndex& index, const std::map<int, std::vector<std::string>>& filed) {
        EXPECT_EQ(index.GetDayCount(), filed.size());
        for (const auto& [day, paths] : filed) {
            std::vector<PhotoData*> photos;
            index.GetPhotosOfDay(photos, 2003, 6, day);
            std::vector<std::string> got;
            for (const PhotoData* photo : photos)
                got.emplace_back(photo->GetFullPath());
            EXPECT_EQ(got, paths) << "day " << day;
        }
    };
    // Filled first and checked last, so that it stays alive while other indexes are destroyed and
    // filled.
    PhotoDateIndex kept;
    const auto keptPhotos = fill(kept, "/kept/", 12000);
    // The finished index shrinks from 20,000 to 10,000 photos while the next grows from 15,000 to
    // 21,000, so the new one is smaller in the first round and larger in the later ones. Each has
    // its own path prefix, which would give away a leftover photo.
    for (int round = 0; round < 3; ++round) {
        auto finished = std::make_unique<PhotoDateIndex>();
        fill(*finished, "/old/", 20000 - 5000 * round);
        // Must be destroyed before the next index is created, or there would be no finished index
        // whose blocks could be reused.
        finished.reset();
        PhotoDateIndex next;
        check(next, fill(next, "/new" + std::to_string(round) + "/", 15000 + 3000 * round));
    }
    check(kept, keptPhotos);
}

TEST(AccessorBase, DatesAndListBounds)
{
    std::string text;
    // Single-digit month, day, hour, minute and second show that each is padded to two digits,
    // which keeps text order equal to date order.
    FILETIME ft = Ft(2004, 1, 1, 9, 5, 3);
    EXPECT_TRUE(ADODBAccessor::DateText(&ft, text));
    EXPECT_EQ(text, "2004/01/01 09:05:03");
    EXPECT_FALSE(ADODBAccessor::DateText(nullptr, text));
    // The output is cleared on failure, so the earlier date does not linger in it.
    EXPECT_EQ(text, "");
    EXPECT_TRUE(ADODBAccessor::DateValue(nullptr).IsNull());

    AccessorList list;
    auto* record = new GetKeywordID(nullptr, nullptr, "x");
    list.Add(record);
    // A new record starts without a reference, so the list holds the only one; the copy below adds
    // its own.
    EXPECT_EQ(record->GetRefCount(), 1);
    {
        AccessorList copy(list);
        EXPECT_EQ(record->GetRefCount(), 2);
    }
    EXPECT_EQ(list.GetAt(0), record);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.GetAt(1), nullptr);
    HWND w = reinterpret_cast<HWND>(0x10);
    EXPECT_EQ(record->AddListener(w), 1);
    // Adding a window the record already has returns 0 and leaves one entry.
    EXPECT_EQ(record->AddListener(w), 0);
    EXPECT_EQ(record->GetListeners().size(), 1u);
}

} // namespace
