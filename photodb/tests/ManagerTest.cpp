/*
 * Exercises the library manager on a library file: which keyword names and places it accepts, how
 * photo files become rows and links, and how its process-wide instance starts and ends. Both
 * fixtures first create the keyword for all photos, since it has to receive id 1, and then build
 * their own keywords or files on top. Checks compare a call's result and message text, or run a
 * record directly to read back what was stored. Once a test stops the database thread, only
 * refusals are expected.
 */
#include "DbTestSupport.h"
#include "PhotoFiles.h"

#include "photodb/DbStrings.h"
#include "photodb/KeywordTreeCache.h"
#include "env/AppEnv.h"
#include "photodb/KeywordRecords.h"
#include "photodb/LinkRecords.h"
#include "photodb/PhotoRecords.h"

#include "kernel.h"
#include "test_exit_watch.h"
#include "test_wait.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace phototest;

namespace {

// Keywords as the first run leaves them, and a three-level branch.
class KeywordChecks : public LibraryTest {
protected:
    // Creation order matters: the first keyword of a new library gets id 1, which the tests need
    // for All Photos. Alps and Zermatt each take the id returned just before as their parent, so
    // the branch is exactly three levels deep.
    void SetUp() override
    {
        LibraryTest::SetUp();
        m_all = Db().CreateKeyword(0, LoadDbString(IDS_KEYWORD_ALL_PHOTOS).c_str());
        Db().CreateKeyword(0, LoadDbString(IDS_KEYWORD_SAMPLES).c_str());
        m_folders = Db().CreateKeyword(0, LoadDbString(IDS_KEYWORD_FOLDERS).c_str());
        m_trips = Db().CreateKeyword(0, "Trips");
        m_alps = Db().CreateKeyword(m_trips, "Alps");
        m_zermatt = Db().CreateKeyword(m_alps, "Zermatt");
    }
    std::string Uri(std::initializer_list<int> ids)
    {
        std::string uri = "KEY:/";
        for (int id : ids)
            uri += "/" + std::to_string(id);
        return uri;
    }
    int m_all {}, m_folders {}, m_trips {}, m_alps {}, m_zermatt {};
};

struct Outcome {
    BOOL result;
    UINT message; // 0: none
};

// A wanted message of 0 requires an empty text, so a silent refusal { 0, 0 } is told apart from
// one that gives a reason.
void Expect(BOOL result, const std::string& message, Outcome want, const std::string& what)
{
    EXPECT_EQ(result, want.result) << what;
    EXPECT_EQ(message, want.message ? LoadDbString(want.message) : std::string()) << what;
}

TEST_F(KeywordChecks, ChildrenAreRefusedUnderTheReservedKeywordAndBelowThreeLevels)
{
    ASSERT_EQ(m_all, 1);
    struct Case {
        std::string uri;
        Outcome want;
    } cases[] = {
        { Uri({ m_trips }), { 1, 0 } },
        { Uri({ m_trips, m_alps }), { 1, 0 } },
        { Uri({ m_trips, m_alps, m_zermatt }), { 0, IDS_KEYWORD_TOO_DEEP } },
        { Uri({ m_all }), { 0, IDS_KEYWORD_RESERVED_PARENT } },
        { "KEY://", { 0, IDS_KEYWORD_RESERVED_PARENT } },
        { "KEY://7x", { 0, IDS_KEYWORD_RESERVED_PARENT } },
    };
    for (const Case& c : cases) {
        std::string message;
        // Arguments may be evaluated in any order, yet Expect sees the text the call wrote,
        // because it takes message by reference and reads it only in its body.
        Expect(Db().CanAddChildKeyword(c.uri.c_str(), message), message, c.want, c.uri);
    }
    std::string message;
    EXPECT_FALSE(Db().CanAddChildKeyword(nullptr, message));
    EXPECT_TRUE(message.empty());
}

TEST_F(KeywordChecks, NewNamesMustBeFreeAnywhereInTheLibrary)
{
    struct Case {
        const char* parentName; // null: CheckNewKeyword without a parent
        const char* name;
        Outcome want;
    } cases[] = {
        { nullptr, "Alps", { 0, IDS_KEYWORD_EXISTS } },
        { nullptr, "Lakes", { 1, 0 } },
        { "Trips", "Lakes", { 1, 0 } },
        { "Folders", "Alps", { 0, IDS_KEYWORD_EXISTS } },
        { "Alps", "Lakes", { 1, 0 } },
        { "Zermatt", "Lakes", { 0, IDS_KEYWORD_TOO_DEEP } },
        { "All Photos", "Lakes", { 0, IDS_KEYWORD_RESERVED_PARENT } },
        { "Nowhere", "Lakes", { 0, 0 } },
        { "Trips", nullptr, { 0, 0 } },
    };
    for (const Case& c : cases) {
        std::string message;
        // A null parentName picks the call that takes a parent URI, here null too, so one table
        // covers both entry points. An unknown parent or a null name is refused without text.
        BOOL result = c.parentName ? Db().CheckNewKeywordUnderName(c.parentName, c.name, message)
                                   : Db().CheckNewKeyword(nullptr, c.name, message);
        Expect(result, message, c.want, std::string(c.parentName ? c.parentName : "-") + " / " + (c.name ? c.name : "-"));
    }
    std::string message;
    Expect(Db().CheckNewKeyword(Uri({ m_trips, m_alps }).c_str(), "Alps", message), message,
           { 0, IDS_KEYWORD_EXISTS }, "by URI");
}

TEST_F(KeywordChecks, ReservedNamesAndRenames)
{
    EXPECT_FALSE(Db().IsNotReservedKeywordName("All Photos"));
    EXPECT_FALSE(Db().IsNotReservedKeywordName("Folders"));
    EXPECT_FALSE(Db().IsNotReservedKeywordName(nullptr));
    // This check lets the name through, but the rename table below refuses it, so
    // CheckKeywordRename rejects more than the names reserved here.
    EXPECT_TRUE(Db().IsNotReservedKeywordName("Sample Photos"));
    EXPECT_TRUE(Db().IsNotReservedKeywordName("all photos")) << "exact comparison";

    struct Case {
        int id;
        const char* name;
        Outcome want;
    } cases[] = {
        { m_trips, "Voyages", { 1, 0 } },
        { m_trips, "Sample Photos", { 0, IDS_KEYWORD_RENAME_REFUSED } },
        { m_trips, "All Photos", { 0, IDS_KEYWORD_RENAME_REFUSED } },
        { m_trips, "Alps", { 0, IDS_KEYWORD_RENAME_REFUSED } },
        { 9999, "Voyages", { 0, 0 } },
        { 0, "Voyages", { 0, 0 } },
        { m_trips, nullptr, { 0, 0 } },
    };
    for (const Case& c : cases) {
        std::string message;
        Expect(Db().CheckKeywordRename(c.id, c.name, message), message, c.want,
               std::to_string(c.id) + " -> " + (c.name ? c.name : "-"));
    }
}

TEST_F(KeywordChecks, ALibraryThatCannotBeAskedRefusesWithoutClaimingTheNameIsTaken)
{
    Db().StopThread();
    std::string message;
    EXPECT_FALSE(Db().CheckNewKeyword(nullptr, "Lakes", message));
    EXPECT_TRUE(message.empty()) << "callers retry other names on the name-taken text";
    EXPECT_FALSE(Db().CheckKeywordRename(m_trips, "Voyages", message));
    EXPECT_TRUE(message.empty());
}

TEST_F(KeywordChecks, AsynchronousCreationPlacesAfterTheLastSiblingAndNotifies)
{
    // Made before the listener is added, so it is in place when posts arrive. The handle is a
    // made-up number; no window stands behind it.
    RecordingPoster poster;
    HWND w = reinterpret_cast<HWND>(0x20);
    Db().AddListener(w);
    // The two forms differ in how the parent is given and in the last argument: TRUE posts to
    // listeners, FALSE does not, which is why one post is expected for two creations.
    EXPECT_TRUE(Db().CreateKeywordAsync(m_trips, "Coast", TRUE));
    EXPECT_TRUE(Db().CreateKeywordUnderNameAsync("Trips", "Lakes", FALSE));
    // A synchronous lookup overtakes queued work; wait for the queue to drain first.
    ASSERT_TRUE(lum::test::WaitFor([&] { return !Db().GetThread()->HasEntries(); }, 30000, "the queue to drain"));
    auto* order = Run(new GetKeywordUIOrder(nullptr, nullptr, "Lakes"));
    EXPECT_EQ(order->GetResult(), 3) << "after Alps and Coast";
    EXPECT_GT(Db().GetKeywordID("Coast", TRUE), 0);
    auto posted = poster.Posted();
    ASSERT_EQ(posted.size(), 1u) << "only the notifying form posts";
    EXPECT_EQ(posted[0].name, "CreateKeywordRecord");
    EXPECT_FALSE(Db().CreateKeywordAsync(0, nullptr, TRUE));
}

TEST_F(KeywordChecks, CreationAnswersTheRowItInsertedWhenTheNameIsTakenElsewhere)
{
    // The older version's folder groups and other programs of the suite file
    // keywords of one name under several parents.
    const int topSummer = Db().CreateKeyword(0, "Summer");
    ASSERT_GT(topSummer, 0);
    struct Case {
        const char* what;
        std::function<int()> create;
        int parent;
    } cases[] = {
        { "by parent id", [&] { return Db().CreateKeyword(m_alps, "Summer"); }, m_alps },
        { "by parent name", [&] { return Db().CreateKeywordUnderName("Trips", "Summer"); }, m_trips },
    };
    // Starts with the top-level Summer, so a call that looked its answer up by name and returned
    // that older row would be caught. Each new id joins the list, and the next case must differ
    // from it as well.
    std::vector<int> made { topSummer };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = c.create();
        ASSERT_GT(id, 0);
        EXPECT_EQ(std::count(made.begin(), made.end(), id), 0) << "a new row, not the first of that name";
        made.push_back(id);
        KeywordTreeCache tree(&Db());
        std::string uri, parentUri;
        ASSERT_TRUE(tree.GetURIByID(id, uri));
        ASSERT_TRUE(tree.GetURIByID(c.parent, parentUri));
        EXPECT_EQ(uri, parentUri + "/" + std::to_string(id)) << "under its parent";
    }
    Db().StopThread();
    EXPECT_EQ(Db().CreateKeyword(m_alps, "Winter"), 0) << "nothing was created";
}

// ---- Photos ---------------------------------------------------------------------

std::string Text(const FILETIME& t)
{
    // Dates are compared as text because FILETIME has no equality operator, and a failed check
    // then prints a readable date.
    std::string text;
    ADODBAccessor::DateText(&t, text);
    return text;
}

class Photos : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // Keyword 1 stands for every photo; the tests' keywords come after it.
        Db().CreateKeyword(0, LoadDbString(IDS_KEYWORD_ALL_PHOTOS).c_str());
        m_photos = m_dir + "/photos";
        mkdir(m_photos.c_str(), 0700);
        // The names sort from a to e, which fixes the order of the expected lists. This file has
        // two dates, 2003 and 2001, so taking the wrong one shows; the next has only the digitized
        // date and an upper-case extension. An import must leave out the text file and the
        // directory with an image's extension.
        WriteBytes(m_photos + "/a exif.jpg", ExifJpeg("2003:05:04 10:11:12", "2001:01:01 01:01:01", ""));
        WriteBytes(m_photos + "/b digitized.JPG", ExifJpeg("", "", "2002:02:02 02:02:02"));
        WriteBytes(m_photos + "/c plain.jpeg", PlainJpeg());
        WriteBytes(m_photos + "/d notes.txt", { 'h', 'i' });
        mkdir((m_photos + "/e folder.jpg").c_str(), 0700);
    }
    WIN32_FIND_DATA Entry(const std::string& path)
    {
        WIN32_FIND_DATA entry {};
        HANDLE find = FindFirstFile(path.c_str(), &entry);
        EXPECT_NE(find, INVALID_HANDLE_VALUE) << path;
        FindClose(find);
        return entry;
    }
    std::vector<std::string> PathsOfKeyword(int keyword)
    {
        // Sorted, because no order of rows is assumed. Keyword 1 lists photos whether they are
        // linked or not, so it also serves to count rows.
        auto paths = Run(new GetPhotos(keyword, nullptr))->GetPaths();
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    std::string m_photos;
};

TEST_F(Photos, RowsTakeTheFirstExifDateAsWrittenElseTheLocalFileTime)
{
    // The camera's wall clock must not move with the zone the library is used in.
    const char* zone = std::getenv("TZ");
    // Copied at once, since setenv may invalidate the pointer getenv returned; later, zone only
    // tells whether the variable was set.
    std::string saved = zone ? zone : "";
    // Tokyo is nine hours ahead of UTC, so a camera date wrongly converted would show: 10:11:12
    // would become 19:11:12 or 01:11:12. tzset makes the C library take up the new zone.
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    struct Case {
        const char* file;
        std::string want; // empty: the local last-write time
    } cases[] = {
        { "a exif.jpg", "2003/05/04 10:11:12" },
        { "b digitized.JPG", "2002/02/02 02:02:02" },
        { "c plain.jpeg", "" },
    };
    for (const Case& c : cases) {
        std::string path = m_photos + "/" + c.file;
        WIN32_FIND_DATA entry = Entry(path);
        PhotoRow row;
        ASSERT_TRUE(DbManager::BuildPhotoRow(path.c_str(), &entry, &row));
        EXPECT_EQ(row.FullPath, path);
        FILETIME localWrite {}, localCreate {};
        FileTimeToLocalFileTime(&entry.ftLastWriteTime, &localWrite);
        FileTimeToLocalFileTime(&entry.ftCreationTime, &localCreate);
        EXPECT_EQ(Text(row.PhotoDate), c.want.empty() ? Text(localWrite) : c.want) << c.file;
        EXPECT_EQ(Text(row.CreateDate), Text(localCreate)) << c.file;
        EXPECT_EQ(row.FileSize, int64_t(entry.nFileSizeLow));
        EXPECT_FALSE(row.PhotoComment.has_value());
    }
    // Later tests in this process share the environment, so the zone is put back, or removed if it
    // was not set before.
    if (zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    // An invented entry for a small real file: the size must come from the entry, with the high
    // half counted. 1 * 4294967296 + 0x40000000 (1073741824) is 5368709120, or 0x140000000.
    WIN32_FIND_DATA big {};
    big.nFileSizeHigh = 1;
    big.nFileSizeLow = 0x40000000;
    PhotoRow row;
    ASSERT_TRUE(DbManager::BuildPhotoRow((m_photos + "/c plain.jpeg").c_str(), &big, &row));
    EXPECT_EQ(row.FileSize, 0x140000000LL) << "5 GB stays 5 GB";
    EXPECT_FALSE(DbManager::BuildPhotoRow(nullptr, &big, &row));
    EXPECT_FALSE(DbManager::BuildPhotoRow("x", nullptr, &row));
}

TEST_F(Photos, AddingAKeywordEntersThePhotoFirstAndRefusesTwiceAndNonImages)
{
    int keyword = Db().CreateKeyword(0, "Trips");
    const std::string photo = m_photos + "/a exif.jpg";
    std::string message;
    EXPECT_TRUE(Db().AddKeywordToPhoto(photo.c_str(), keyword, message)) << message;
    int id = Db().GetPhotoID(photo.c_str(), TRUE);
    ASSERT_GT(id, 0);
    EXPECT_EQ(PathsOfKeyword(keyword), std::vector<std::string> { photo });

    EXPECT_FALSE(Db().AddKeywordToPhoto(photo.c_str(), keyword, message));
    EXPECT_EQ(message, LoadDbString(IDS_PHOTO_HAS_KEYWORD));

    const std::string notes = m_photos + "/d notes.txt";
    EXPECT_FALSE(Db().AddKeywordToPhoto(notes.c_str(), keyword, message));
    EXPECT_EQ(message, FormatDbString(IDS_PHOTO_NOT_ADDED, notes));
    EXPECT_NE(message.find(notes), std::string::npos);
    EXPECT_EQ(Db().GetPhotoID(notes.c_str(), TRUE), 0);

    // A wildcard in a name is a character of that name, never a pattern.
    const std::string star = m_photos + "/*.jpg";
    // Read as a pattern, *.jpg would match "a exif.jpg" and could succeed.
    EXPECT_FALSE(Db().AddKeywordToPhoto(star.c_str(), keyword, message));
    EXPECT_EQ(Db().GetPhotoID(star.c_str(), TRUE), 0);

    // A null path or keyword 0 counts as nothing to do and is answered with success, not refused.
    EXPECT_TRUE(Db().AddKeywordToPhoto(nullptr, keyword, message));
    EXPECT_TRUE(Db().AddKeywordToPhoto(photo.c_str(), 0, message));

    Db().StopThread();
    message.clear();
    EXPECT_FALSE(Db().AddKeywordToPhoto(photo.c_str(), keyword, message)) << "no library, no success";
    EXPECT_FALSE(message.empty());
}

TEST_F(Photos, ImportingAFolderEntersEveryImageOnceAndLinksIt)
{
    RecordingPoster poster;
    HWND w = reinterpret_cast<HWND>(0x30);
    Db().AddListener(w);
    int keyword = Db().CreateKeyword(0, "Imported");
    // The notifying form posts once for the whole folder, not once for each of the three photos.
    ASSERT_TRUE(Db().ImportFolderPhotos(m_photos.c_str(), keyword, TRUE));
    std::vector<std::string> want = { m_photos + "/a exif.jpg", m_photos + "/b digitized.JPG",
                                      m_photos + "/c plain.jpeg" };
    EXPECT_EQ(PathsOfKeyword(1), want) << "images only, no text file, no folder";
    EXPECT_EQ(PathsOfKeyword(keyword), want);
    auto posted = poster.Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, "CreatePhotoRecords");

    // Without a keyword the photos are entered and linked to nothing.
    std::string other = m_dir + "/other";
    mkdir(other.c_str(), 0700);
    WriteBytes(other + "/x.jpg", PlainJpeg());
    ASSERT_TRUE(Db().ImportFolderPhotos(other.c_str(), 0, FALSE));
    EXPECT_GT(Db().GetPhotoID((other + "/x.jpg").c_str(), TRUE), 0);
    EXPECT_EQ(poster.Posted().size(), 1u);
    EXPECT_EQ(PathsOfKeyword(keyword).size(), 3u);
}

TEST_F(Photos, ImportingAFolderAgainAddsNoSecondRowAndKeepsTheLinks)
{
    const int first = Db().CreateKeyword(0, "First");
    const int second = Db().CreateKeyword(0, "Second");
    ASSERT_TRUE(Db().ImportFolderPhotos(m_photos.c_str(), first, FALSE));
    const std::string photo = m_photos + "/a exif.jpg";
    const int id = Db().GetPhotoID(photo.c_str(), TRUE);
    ASSERT_GT(id, 0);
    auto links = [&](int keyword) {
        auto ids = *Run(new GetPhotoListByKeyword(nullptr, nullptr, keyword))->GetPhotoIDs();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const std::vector<int32_t> linked = links(first);
    ASSERT_EQ(linked.size(), 3u);

    // The same folder once more, with the keyword it has and with another one.
    ASSERT_TRUE(Db().ImportFolderPhotos(m_photos.c_str(), first, FALSE));
    ASSERT_TRUE(Db().ImportFolderPhotos(m_photos.c_str(), second, FALSE));
    EXPECT_EQ(PathsOfKeyword(1).size(), 3u) << "one row a photo";
    EXPECT_EQ(Db().GetPhotoID(photo.c_str(), TRUE), id);
    EXPECT_EQ(links(first), linked) << "the links kept, none doubled";
    EXPECT_EQ(links(second), linked);
    // The rows a caller hands in are not doubled either.
    PhotoRow row;
    // The path is already stored and appears twice in one call, so both kinds of duplicate are
    // covered: against the library and within the list.
    row.FullPath = photo;
    ASSERT_TRUE(Db().AddPhotoRows({ row, row }, FALSE));
    EXPECT_EQ(PathsOfKeyword(1).size(), 3u);
}

TEST_F(Photos, AddingAKeywordToAFolderShowsEachRefusal)
{
    // Takes the place of the fixture's manager on the same library file. m_db owns it; the plain
    // pointer serves only to read m_shown.
    auto* manager = new ShowingManager(m_path);
    m_db.reset(manager);
    int keyword = Db().CreateKeyword(0, "Trips");
    std::string message;
    // Linked beforehand, so the folder call meets one refusal among three images: a and c are
    // linked, b is shown. The call still returns TRUE.
    ASSERT_TRUE(Db().AddKeywordToPhoto((m_photos + "/b digitized.JPG").c_str(), keyword, message));
    EXPECT_TRUE(Db().AddKeywordToFolderPhotos(m_photos.c_str(), keyword));
    EXPECT_EQ(PathsOfKeyword(keyword).size(), 3u);
    EXPECT_EQ(manager->m_shown, std::vector<std::string> { LoadDbString(IDS_PHOTO_HAS_KEYWORD) });
    // Now all three images have the keyword; with FALSE none of the refusals is shown, and the
    // count stays 1.
    EXPECT_TRUE(Db().AddKeywordToFolderPhotos(m_photos.c_str(), keyword, FALSE));
    EXPECT_EQ(manager->m_shown.size(), 1u) << "quiet when asked";
}

} // namespace

namespace {

TEST(ManagerInstance, OneManagerOfTheLibraryInTheUserDataFolder)
{
    DbManager* db = DbManager::Instance();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(DbManager::Instance(), db);
    const char* folder = AppEnv::Instance()->GetUserDataPath();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(db->GetPath(), std::string(folder) + "/" + DbManager::kFileName);
    struct stat st {};
    EXPECT_EQ(stat(db->GetPath().c_str(), &st), 0);
    EXPECT_NE(db->GetThread(), nullptr);
    // A cache without a manager of its own asks this one.
    KeywordTreeCache cache;
    std::string uri;
    // The library in the tests' shared home may hold other tests' keywords;
    // none has this number.
    EXPECT_FALSE(cache.GetURIByID(0x7FFFFFFF, uri));
    DbManager::DestroyInstance();
    DbManager::DestroyInstance();
}

} // namespace

namespace {

// Marks the moment the statics made before the process's manager go.
lum::test::StaticsExitWatch g_managerExitWatch;

// A record that takes a moment, and ends the process with 3 when the
// database thread runs it while statics are being destroyed.
class SlowRecord : public ADODBAccessor {
public:
    const char* GetName() const override { return "SlowRecord"; }
    BOOL OnResult(Recordset* recordset) override
    {
        // _exit ends the process at once, without the exit handlers and static destructors that
        // std::exit is already running. Code 3 lets the parent tell this case from a normal end.
        if (lum::test::StaticsExitWatch::Going())
            _exit(3);
        // At 2 ms each, the 2000 queued records need at least 4 s, so the queue is still long when
        // std::exit runs.
        Sleep(2);
        if (recordset)
            recordset->Release();
        return 1;
    }
};

TEST(ManagerInstanceExit, TheDatabaseThreadRunsNoRecordOnceStaticsAreBeingDestroyed)
{
    // The threadsafe style starts the test program afresh for the child instead of only forking,
    // so the child inherits no threads or manager from earlier tests and builds its own statics.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Submissions with FALSE do not wait, so std::exit begins destroying statics while records are
    // still queued. Code 0 means none of them ran after that point.
    EXPECT_EXIT(
        {
            lum::test::StaticsExitWatch::Arm();
            DbManager* db = DbManager::Instance();
            for (int i = 0; i < 2000; ++i)
                db->Submit(new SlowRecord, nullptr, FALSE);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << "3: the database thread ran a record during static destruction";
}

} // namespace
