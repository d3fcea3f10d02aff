// The library while another program holds its file locked: a write of its own
// in progress (an sqlite3 shell in a transaction, a tool that copies the
// library). Reads go on, a synchronous change is refused at once and never done
// later, the user is told why, and changes queued meanwhile are done once the
// file is free.
#include "DbTestSupport.h"

#include "photodb/ADOThread.h"
#include "photodb/DbStrings.h"
#include "photodb/KeywordRecords.h"
#include "photodb/LibrarySchema.h"

#include "resources/photodb_ids.h"

#include "ado.h"
#include "env/RegKey.h"
#include "kernel.h"
#include "user.h"

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Another program's connection in a write transaction of its own: it holds the
// file's write lock until it is let go (or destroyed). Exclusive, it keeps even
// readers out; it can only start so while no other connection reads the file.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& path, bool exclusive = false)
    {
        m_connection.Open("Data Source=" + path + ";");
        if (exclusive)
            m_connection.Execute("PRAGMA locking_mode = EXCLUSIVE");
        m_connection.Execute(exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE");
        m_connection.Execute("INSERT INTO KeywordList (DisplayName, ParentID) VALUES ('theirs', 0)");
    }
    ~OtherProgram() { LetGo(); }
    void LetGo()
    {
        if (m_connection.IsOpen()) {
            m_connection.Execute("ROLLBACK");
            m_connection.Close();
        }
    }

private:
    Connection m_connection;
};

class HeldLibrary : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        m_telling = new ShowingManager(m_path);
        m_db.reset(m_telling);
        m_kept = Db().CreateKeyword(0, "Kept");
        ASSERT_GT(m_kept, 0);
    }
    // Lets the interface thread's loop run, as the program's does between actions.
    static void Pump(int milliseconds)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < until) {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
            Sleep(5);
        }
    }
    // The keyword's id, asked again until it appears or the patience is over.
    int AwaitKeyword(const char* name)
    {
        for (int i = 0; i < 200; ++i) {
            const int id = Db().GetKeywordID(name, TRUE);
            if (id > 0)
                return id;
            Sleep(25);
        }
        return 0;
    }
    static long long MsSince(Clock::time_point start)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }
    ShowingManager* m_telling { nullptr };
    int m_kept { 0 };
};

TEST_F(HeldLibrary, AChangeIsRefusedAtOnceNeverDoneLaterAndTheUserIsToldOnce)
{
    OtherProgram other(m_path);
    auto start = Clock::now();
    EXPECT_EQ(Db().GetKeywordID("Kept", TRUE), m_kept) << "reading goes on";
    EXPECT_LT(MsSince(start), 2000);

    // A keyword made, renamed and deleted, each a synchronous change of the
    // interface: refused, none taking more than a moment.
    start = Clock::now();
    EXPECT_EQ(Db().CreateKeyword(0, "Refused"), 0);
    RecordRef<ADODBAccessor> rename(new UpdateKeywordName(nullptr, m_kept, "Renamed"));
    EXPECT_FALSE(Db().Submit(rename.Get(), nullptr, TRUE));
    RecordRef<ADODBAccessor> remove(new DeleteKeywordListRecordByKeywordID(nullptr, m_kept));
    EXPECT_FALSE(Db().Submit(remove.Get(), nullptr, TRUE));
    EXPECT_LT(MsSince(start), 6000) << "the interface waited on the other program";

    EXPECT_TRUE(m_telling->m_shown.empty()) << "told once the interface is back in its loop";
    Pump(100);
    EXPECT_EQ(m_telling->m_shown, std::vector<std::string> { FormatDbString(IDS_LIBRARY_LOCKED, m_path) })
        << "one message for the action's refusals";

    other.LetGo();
    // Nothing refused is done once the file is free: it was reported as not done.
    Sleep(1200);
    EXPECT_EQ(Db().GetKeywordID("Refused", TRUE), 0);
    EXPECT_EQ(Db().GetKeywordID("Renamed", TRUE), 0);
    EXPECT_EQ(Db().GetKeywordID("Kept", TRUE), m_kept);
    EXPECT_GT(Db().CreateKeyword(0, "Free again"), 0) << "the library works once the file is free";
    Pump(100);
    EXPECT_EQ(m_telling->m_shown.size(), 1u);
}

TEST_F(HeldLibrary, QueuedChangesWaitInOrderAndAreDoneOnceTheFileIsFree)
{
    {
        OtherProgram other(m_path);
        EXPECT_TRUE(Db().CreateKeywordAsync(0, "First", FALSE));
        EXPECT_TRUE(Db().CreateKeywordAsync(0, "Second", FALSE));
        Sleep(700);
        // A read of the interface overtakes the waiting changes without waiting for them.
        const auto start = Clock::now();
        EXPECT_EQ(Db().GetKeywordID("Kept", TRUE), m_kept);
        EXPECT_LT(MsSince(start), 2000);
        EXPECT_EQ(Db().GetKeywordID("First", TRUE), 0) << "not done while the file is held";
    }
    const int first = AwaitKeyword("First");
    const int second = AwaitKeyword("Second");
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first) << "in the order they were made";
    Pump(50);
    EXPECT_TRUE(m_telling->m_shown.empty()) << "nothing refused, nothing to tell";
}

TEST_F(HeldLibrary, AnImportIsRefusedWholeWhileTheFileIsHeld)
{
    std::vector<PhotoRow> rows(3);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].FullPath = m_dir + "/photo" + std::to_string(i) + ".jpg";
    {
        OtherProgram other(m_path);
        const auto start = Clock::now();
        EXPECT_FALSE(Db().AddPhotoRows(rows, FALSE));
        EXPECT_LT(MsSince(start), 4000);
    }
    Sleep(1200);
    for (const PhotoRow& row : rows)
        EXPECT_EQ(Db().GetPhotoID(row.FullPath.c_str(), TRUE), 0) << row.FullPath;
    EXPECT_TRUE(Db().AddPhotoRows(rows, FALSE));
}

// The check at start-up waits for the engine's patience (half a minute) before
// it gives up on a file another program keeps to itself.
TEST_F(LibraryTest, AStartWhileAnotherProgramKeepsTheLibraryToItselfSaysSoNotTheDisk)
{
    ASSERT_GT(Db().CreateKeyword(0, "Kept"), 0);
    Db().MarkFirstRunFinished();
    m_db.reset();
    // The user waits for the window meanwhile: a file kept locked is given
    // up on after a moment, never after the engine's default wait of 30 s.
    const auto seconds = [](Clock::time_point since) {
        return std::chrono::duration<double>(Clock::now() - since).count();
    };
    constexpr double kPatience = 5;
    {
        OtherProgram other(m_path, true);
        auto started = Clock::now();
        EXPECT_EQ(Db().GetThread(), nullptr);
        EXPECT_LT(seconds(started), kPatience) << "the start waited out the lock";
        std::string message;
        ASSERT_TRUE(Db().TakeStartupMessage(message));
        EXPECT_EQ(message, FormatDbString(IDS_LIBRARY_IN_USE, m_path));

        started = Clock::now();
        const LibraryCheck check = CheckLibraryFile(m_path);
        EXPECT_LT(seconds(started), kPatience) << "the check waited out the lock";
        EXPECT_EQ(check.State, LibraryState::Unreadable);
        EXPECT_EQ(check.Failure, AdoFailure::Busy);

        // The first run's mark, written on the interface thread, alike.
        started = Clock::now();
        EXPECT_EQ(WriteLibraryFinishedMark(m_path), 0);
        EXPECT_LT(seconds(started), kPatience) << "the mark waited out the lock";
    }
    m_db.reset();
    EXPECT_EQ(Db().GetKeywordID("Kept", TRUE), 1) << "left as it was, whole";
}

// A library whose first-run mark the registry lost, kept to itself by another
// program: reading the mark, and the database thread's first open of the file,
// give up after a moment as the start's check does, and a mark that could not
// be read is not taken for a first run still to do.
TEST_F(LibraryTest, TheFirstRunMarkAndTheThreadsFirstOpenGiveUpOnAHeldFileAtOnce)
{
    ASSERT_GT(Db().CreateKeyword(0, "Kept"), 0);
    ASSERT_TRUE(Db().MarkFirstRunFinished());
    m_db.reset();
    RegKey(RegKey::UserSuite, nullptr).DeleteValue("FinishedInitDB");
    const auto seconds = [](Clock::time_point since) {
        return std::chrono::duration<double>(Clock::now() - since).count();
    };
    constexpr double kPatience = 5;
    {
        OtherProgram other(m_path, true);
        auto started = Clock::now();
        bool locked = false;
        EXPECT_EQ(ReadLibraryFinishedMark(m_path, &locked), 0);
        EXPECT_LT(seconds(started), kPatience) << "reading the mark waited out the lock";
        EXPECT_TRUE(locked) << "the mark is not known, not missing";

        started = Clock::now();
        bool unknown = false;
        EXPECT_TRUE(Db().NeedsFirstRun(&unknown));
        EXPECT_TRUE(unknown);
        EXPECT_LT(seconds(started), kPatience) << "the start waited out the lock";

        // The database thread's own connection, opened when its thread starts.
        AdoCore core(m_path);
        started = Clock::now();
        EXPECT_FALSE(core.CreateConnectionObject());
        EXPECT_LT(seconds(started), kPatience) << "the thread's open waited out the lock";
        EXPECT_TRUE(core.LastFailureWasLock());

        other.LetGo();
        EXPECT_TRUE(core.CreateConnectionObject()) << "opened once the file is free";
        EXPECT_NE(core.GetLogCopier(), nullptr);
    }
    m_db.reset();
    bool locked = true;
    EXPECT_TRUE(ReadLibraryFinishedMark(m_path, &locked));
    EXPECT_FALSE(locked);
    EXPECT_FALSE(Db().NeedsFirstRun()) << "the finished first run is not done again";
    EXPECT_EQ(Db().GetKeywordID("Kept", TRUE), 1) << "left as it was, whole";
}

} // namespace
