/*
 * Tests what becomes of the library file when a manager starts on it: made new, kept, moved aside
 * to a numbered .old copy, or left in place and reported. A test puts the file and the registry
 * values into some state while no manager is open, and the next Db() after m_db.reset() starts one
 * that decides about them. The outcome is read from the file system, the registry and the startup
 * message. Registry values and numbered copies outlast a manager, so the order of steps within a
 * test matters. The last test covers the conversion mutex alone.
 */
#include "DbTestSupport.h"

#include "photodb/ConvertingMutex.h"
#include "photodb/DbStrings.h"
#include "photodb/LibrarySchema.h"

#include "resources/photodb_ids.h"

#include "env/RegKey.h"
#include "kernel.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& p)
{
    // stat follows links, so a link whose target is missing counts as not existing.
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

RegKey SharedSuiteKey() { return RegKey(RegKey::UserSuite, nullptr); }

std::string FileBytes(const std::string& path)
{
    // Binary and unformatted, so the bytes come back exactly as stored. A file that cannot be
    // opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Starts each test with neither the finished mark nor a latest copy in the registry, so that a
// value found later was written during the test.
class LibraryFile : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        SharedSuiteKey().DeleteValue("FinishedInitDB");
        SharedSuiteKey().DeleteValue("LatestMDBFileName");
    }
    // Puts a row into the file over a connection of its own, without starting a manager, which
    // would already decide about the file.
    void AddKeywordByHand(const char* name)
    {
        Connection c;
        c.Open("Data Source=" + m_path + ";");
        c.Execute("INSERT INTO KeywordList (DisplayName, ParentID) VALUES (?, 0)", { AdoValue::Text(name) });
    }
    std::string Latest()
    {
        std::string latest;
        // A missing value reads as "(none)", which keeps it apart from a value that is present but
        // empty.
        return SharedSuiteKey().GetString("LatestMDBFileName", latest) ? latest : "(none)";
    }
};

TEST_F(LibraryFile, NewFileHoldsTheFourTablesWithCascades)
{
    // Db() makes the file, and the thread is stopped before the catalog opens the same file on its
    // own connection.
    Db().StopThread();
    Catalog catalog;
    catalog.SetActiveConnection("Data Source=" + m_path + ";");
    auto tables = catalog.ReadTables();
    // Keeps the columns in the order the catalog reports them, so the comparisons below check the
    // order as well as the names.
    std::map<std::string, std::vector<std::string>> columns;
    for (auto& t : tables)
        for (auto& c : t.Columns)
            columns[t.Name].push_back(c.Name);
    using V = std::vector<std::string>;
    EXPECT_EQ(columns["Photo"], (V { "PhotoID", "FullPath", "PhotoDate", "FileSize", "PhotoComment", "CreateDate", "IsPrivate" }));
    EXPECT_EQ(columns["KeywordList"], (V { "KeywordID", "DisplayName", "ParentID", "UIOrder" }));
    EXPECT_EQ(columns["Keyword"], (V { "PhotoID", "KeywordID" }));
    EXPECT_EQ(columns["RegisteredFolders"], (V { "FolderID", "FolderPath", "bExcept" }));
    EXPECT_EQ(columns.size(), 4u);

    Connection& c = catalog.GetConnection();
    c.Execute("INSERT INTO Photo (FullPath, FileSize) VALUES ('/a', 1)");
    c.Execute("INSERT INTO Photo (FullPath, FileSize) VALUES ('/b', 1)");
    c.Execute("INSERT INTO KeywordList (DisplayName, ParentID) VALUES ('k', 0)");
    c.Execute("INSERT INTO KeywordList (DisplayName, ParentID) VALUES ('l', 0)");
    // Photo 1 has keyword 1, and photo 2 has keywords 1 and 2. Deleting photo 1 must take the
    // first link and deleting keyword 2 the last, which leaves one link, photo 2 with keyword 1.
    c.Execute("INSERT INTO Keyword VALUES (1, 1), (2, 1), (2, 2)");
    // There is no photo 9, so the foreign key must refuse the link.
    EXPECT_THROW(c.Execute("INSERT INTO Keyword VALUES (9, 1)"), AdoError) << "links point at rows";
    c.Execute("DELETE FROM Photo WHERE PhotoID = 1");
    c.Execute("DELETE FROM KeywordList WHERE KeywordID = 2");
    RecordsetPtr rs = c.Execute("SELECT COUNT(*) AS N FROM Keyword");
    EXPECT_EQ(rs->GetField("N").AsInt64(), 1);
}

TEST_F(LibraryFile, UnfinishedFileMovesToTheFirstFreeBackupName)
{
    ASSERT_TRUE(CreateLibraryFile(m_path));
    AddKeywordByHand("left by another program");
    // The temporary stream is closed at the end of the statement, so .old0 is taken before the
    // manager looks for a free name and .old1 is the next one.
    std::ofstream(m_path + ".old0") << "older";
    Db();
    EXPECT_TRUE(Exists(m_path + ".old1"));
    EXPECT_TRUE(Exists(m_path));
    std::string latest;
    EXPECT_TRUE(SharedSuiteKey().GetString("LatestMDBFileName", latest));
    EXPECT_EQ(latest, m_path + ".old1");
    // The library made in its place is itself unfinished, so the first run is still to do.
    EXPECT_TRUE(Db().NeedsFirstRun());
}

TEST_F(LibraryFile, FinishedFileStaysEvenWhenTheRegistryForgot)
{
    int id = Db().CreateKeyword(0, "kept");
    ASSERT_TRUE(Db().MarkFirstRunFinished());
    m_db.reset();
    // Only the registry's mark goes. The file must carry a mark of its own, or the library would
    // be taken for an unfinished one and moved to .old0.
    SharedSuiteKey().DeleteValue("FinishedInitDB");
    EXPECT_EQ(Db().GetKeywordID("kept", TRUE), id);
    EXPECT_FALSE(Exists(m_path + ".old0"));
    EXPECT_FALSE(Db().NeedsFirstRun());
}

// A later version of the suite may mark its library with a higher number: the
// library is still finished, and is never set aside for an empty one.
TEST_F(LibraryFile, ALibraryALaterVersionMarkedStaysWhenTheRegistryForgot)
{
    const int id = Db().CreateKeyword(0, "kept");
    ASSERT_TRUE(Db().MarkFirstRunFinished());
    m_db.reset();
    {
        Connection c;
        c.Open("Data Source=" + m_path + ";");
        // Written on a separate connection after the manager is gone, so the manager started below
        // meets the higher number already in the file.
        c.Execute("PRAGMA user_version = 2");
    }
    SharedSuiteKey().DeleteValue("FinishedInitDB");
    EXPECT_EQ(Db().GetKeywordID("kept", TRUE), id);
    EXPECT_FALSE(Exists(m_path + ".old0"));
    EXPECT_FALSE(Db().NeedsFirstRun());
}

// Each case replaces a working library with damaged bytes while no manager is open, then checks
// that the next start keeps those bytes in a copy, names the copy in the registry and tells the
// user once.
TEST_F(LibraryFile, DamagedFilesAreMovedAsideNotDeleted)
{
    struct Damage {
        const char* what;
        bool finished; // the registry says the first run finished
        size_t keep;   // bytes kept of a real library; 0: garbage instead
    };
    // The 6000 bytes keep the start of a real database, with SQLite's 100-byte header, but not its
    // later pages. Both values of the registry mark are tried with garbage, as the mark must not
    // save a damaged file from being replaced.
    const Damage cases[] = { { "garbage", false, 0 }, { "garbage, finished", true, 0 }, { "truncated, finished", true, 6000 } };
    // Numbers the expected copy. Copies of earlier cases stay in the folder, so the cases end up
    // in .old0, .old1 and .old2.
    int n = 0;
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        m_db.reset();
        ::unlink(m_path.c_str());
        // The previous case's library has just been unlinked. Left there unfinished and with its
        // "fresh" row, it would be moved aside here and shift the numbers expected of the copies.
        for (int i = 0; i < 200; ++i)
            Db().CreateKeyword(0, ("keyword " + std::to_string(i)).c_str());
        m_db.reset();
        std::string content;
        if (d.keep) {
            std::ifstream in(m_path);
            content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // resize would pad a shorter file with zeros, so this is a truncation only as long as
            // the 200 keywords make the library longer than 6000 bytes.
            content.resize(d.keep);
        } else {
            content = "garbage, not a database at all" + std::string(5000, 'x');
        }
        std::ofstream(m_path, std::ios::trunc) << content;
        if (d.finished)
            SharedSuiteKey().SetDWORD("FinishedInitDB", 1);
        else
            SharedSuiteKey().DeleteValue("FinishedInitDB");
        // The id 1 shows that the keyword went into an empty table and not into something rescued
        // from the damaged file.
        EXPECT_EQ(Db().CreateKeyword(0, "fresh"), 1) << "a new library works";
        const std::string backup = m_path + ".old" + std::to_string(n++);
        EXPECT_EQ(FileBytes(backup), content);
        EXPECT_EQ(Latest(), backup);
        // The user is told once, in words naming the copy.
        std::string message;
        ASSERT_TRUE(Db().TakeStartupMessage(message));
        EXPECT_EQ(message, FormatDbString(IDS_LIBRARY_DAMAGED, backup));
        EXPECT_FALSE(Db().TakeStartupMessage(message));
    }
}

// Damages a closed library in a way that size and modification time do not show. The stamp
// recorded at the clean close must no longer match, and that mismatch must lead to the check of
// the whole file.
TEST_F(LibraryFile, AFileChangedSinceItsCleanCloseIsCheckedWholeThoughItKeepsItsSizeAndTime)
{
    // Enough rows to spread the library over many pages, so that the last page lies outside what a
    // quick look reads.
    for (int i = 0; i < 2000; ++i)
        Db().CreateKeyword(0, ("keyword " + std::to_string(i)).c_str());
    ASSERT_TRUE(Db().MarkFirstRunFinished());
    m_db.reset();
    std::string closed;
    ASSERT_TRUE(SharedSuiteKey().GetString("ClosedLibraryStamp", closed)) << "a clean close records the file";
    EXPECT_EQ(closed, LibraryFileStamp(m_path));
    EXPECT_GT(Db().GetKeywordID("keyword 7", TRUE), 0) << "the unchanged library opens as it is";
    m_db.reset();
    // Read again, because the manager opened for the lookup above has closed the file a second
    // time and the comparison below needs the stamp of that close.
    ASSERT_TRUE(SharedSuiteKey().GetString("ClosedLibraryStamp", closed));

    // The last page damaged in place: the size stays, the modification time
    // is put back. Only the whole-file check can see it.
    struct stat before {};
    ASSERT_EQ(::stat(m_path.c_str(), &before), 0);
    ::usleep(20000); // the change time moves with the kernel's clock tick
    const std::string garbage(4096, '\xA5');
    const int fd = ::open(m_path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Writing 4096 bytes from st_size - 4096 ends exactly at the old end of the file, so the size
    // does not change.
    ASSERT_EQ(::pwrite(fd, garbage.data(), garbage.size(), before.st_size - 4096), 4096);
    ::close(fd);
    // Access and modification time can be put back, but the kernel sets the change time itself at
    // each such call. The stamp must therefore differ although size and modification time agree.
    const timespec times[2] = { before.st_atim, before.st_mtim };
    ASSERT_EQ(::utimensat(AT_FDCWD, m_path.c_str(), times, 0), 0);
    EXPECT_NE(LibraryFileStamp(m_path), closed);

    EXPECT_EQ(Db().CreateKeyword(0, "fresh"), 1) << "a new library works";
    const std::string backup = m_path + ".old0";
    EXPECT_TRUE(Exists(backup)) << "the damaged library is set aside";
    // With false as second argument the check is the quick one. It finds the copy sound while the
    // whole check below finds it damaged, which proves that the start did not rely on the quick
    // one.
    EXPECT_EQ(CheckLibraryFile(backup, false).State, LibraryState::Sound) << "a quick look misses the damage";
    EXPECT_EQ(CheckLibraryFile(backup).State, LibraryState::Damaged);
}

// A stamp describes the main file alone, so it is empty while a log or journal lies beside it that
// may hold changes the main file lacks.
TEST_F(LibraryFile, AFileWithALogBesideItHasNoStamp)
{
    Db().CreateKeyword(0, "kept");
    EXPECT_EQ(LibraryFileStamp(m_path), "") << "the running library's log holds changes";
    m_db.reset();
    EXPECT_NE(LibraryFileStamp(m_path), "");
    std::ofstream(m_path + "-journal") << "left by a crash";
    EXPECT_EQ(LibraryFileStamp(m_path), "");
}

// Files without any row are moved aside like others, but must not replace the registry's pointer
// to a copy that does hold something, and the user is not told of them.
TEST_F(LibraryFile, ACopyHoldingNothingIsNeverNamedTheLatest)
{
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        { "zero-length file", [&] { std::ofstream(m_path, std::ios::trunc); } },
        { "database without tables",
          [&] {
              Connection c;
              c.Open("Data Source=" + m_path + ";", true);
          } },
        { "unfinished library without rows", [&] { ASSERT_TRUE(CreateLibraryFile(m_path)); } },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_db.reset();
        // Companions left from the previous case would belong to another database than the file
        // made next.
        for (const char* suffix : { "", "-wal", "-shm" })
            ::unlink((m_path + suffix).c_str());
        // A marker value that no start would write by itself. Finding it unchanged at the end
        // shows that the empty copy was not recorded.
        SharedSuiteKey().SetString("LatestMDBFileName", "/the/copy/with/the/photos");
        SharedSuiteKey().DeleteValue("FinishedInitDB");
        c.make();
        // Read before the manager starts, to prove afterwards that examining the file did not
        // write to it.
        const std::string content = FileBytes(m_path);
        EXPECT_GT(Db().CreateKeyword(0, "fresh"), 0) << "a new library works";
        const std::string backup = m_path + ".old" + std::to_string(n++);
        const std::string kept = FileBytes(backup);
        // Compared as a plain condition, so that a failure prints the two sizes and not the binary
        // contents.
        EXPECT_TRUE(kept == content) << "the check changed the file: " << kept.size() << " bytes, were "
                                     << content.size();
        EXPECT_EQ(Latest(), "/the/copy/with/the/photos");
        std::string message;
        EXPECT_FALSE(Db().TakeStartupMessage(message)) << "nothing was lost to tell of: " << message;
    }
}

// A file that cannot be read is not known to be damaged, so it is neither moved nor replaced. The
// manager then runs without a library: no thread, no first run, and a new keyword gets id 0.
TEST_F(LibraryFile, AFileThatCannotBeReadIsLeftWhereItIsAndReported)
{
    struct Case {
        const char* what;
        std::function<bool()> make; // false: cannot be made here
        UINT message;
    } cases[] = {
        { "a folder in the library's place", [&] { return mkdir(m_path.c_str(), 0700) == 0; },
          IDS_LIBRARY_UNREADABLE },
        // The administrator (of this process's namespace too) reads any file:
        // this case needs an ordinary user.
        { "a library the user may not read",
          [&] {
              Db().CreateKeyword(0, "kept");
              Db().MarkFirstRunFinished();
              m_db.reset();
              if (chmod(m_path.c_str(), 0) != 0)
                  return false;
              // Tries the file for real, as a privileged user can open it in spite of mode 0. A
              // successful open means that the case cannot be made here.
              const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
              if (fd >= 0)
                  close(fd);
              return fd < 0;
          },
          IDS_LIBRARY_ACCESS_DENIED },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_db.reset();
        // The first case leaves a folder at this path, which unlink would not remove.
        std::system(("rm -rf '" + m_path + "'").c_str());
        if (!c.make()) {
            std::printf("SKIPPED CASE \"%s\": the administrator reads every file\n", c.what);
            continue;
        }
        struct stat before {};
        ASSERT_EQ(stat(m_path.c_str(), &before), 0);
        EXPECT_EQ(Db().GetThread(), nullptr) << "no library, no thread";
        struct stat after {};
        ASSERT_EQ(stat(m_path.c_str(), &after), 0) << "left where it is";
        // The same inode proves that the original stayed, not that it was moved and another made
        // under its name.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_FALSE(Exists(m_path + ".old0"));
        EXPECT_EQ(Latest(), "(none)");
        std::string message;
        ASSERT_TRUE(Db().TakeStartupMessage(message));
        EXPECT_EQ(message, FormatDbString(c.message, m_path));
        EXPECT_FALSE(Db().TakeStartupMessage(message)) << "told once";
        EXPECT_FALSE(Db().InitDB()) << "no first run into a library that is not there";
        EXPECT_EQ(Db().CreateKeyword(0, "lost"), 0);
        chmod(m_path.c_str(), 0600);
    }
}

TEST_F(LibraryFile, TheLibraryItsCompanionsAndItsCopiesArePrivateToTheUser)
{
    // Under this mask a file created with the common mode 0666 would come out as 0644, so finding
    // 0600 shows that the library's code narrows the mode itself. The mask belongs to the whole
    // process and is put back below.
    const mode_t saved = umask(022);
    ASSERT_GT(Db().CreateKeyword(0, "private"), 0);
    for (const char* suffix : { "", "-wal", "-shm" }) {
        struct stat st {};
        ASSERT_EQ(stat((m_path + suffix).c_str(), &st), 0) << suffix;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
    // A library an older version left readable by all is copied privately.
    m_db.reset();
    chmod(m_path.c_str(), 0644);
    Db();
    struct stat copy {};
    ASSERT_EQ(stat((m_path + ".old0").c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mode & 0777, 0600u);
    umask(saved);
    // A link planted where the library is to be made is not followed.
    m_db.reset();
    std::system(("rm -f '" + m_path + "'*").c_str());
    const std::string target = m_dir + "/target";
    // The target does not exist. Creating the library through the link would make it, which is
    // what the last check looks for.
    ASSERT_EQ(symlink(target.c_str(), m_path.c_str()), 0);
    EXPECT_FALSE(CreateLibraryFile(m_path));
    EXPECT_FALSE(Exists(target));
}

// Two managers of one file stand for two programs of the suite: the locks that
// tell them of each other belong to the open file, not to the process.
TEST_F(LibraryFile, ALibraryInUseIsNeverSetAsideUnderTheProgramUsingIt)
{
    // An unfinished library, as during the first program's first run.
    ASSERT_GT(Db().CreateKeyword(0, "first program"), 0);
    // Unfinished is the state in which a start moves the file aside when nobody uses it, so only
    // the first manager's use protects it here.
    ASSERT_TRUE(Db().NeedsFirstRun());
    {
        DbManager second(m_path);
        EXPECT_FALSE(Exists(m_path + ".old0")) << "moved aside under the first program";
        EXPECT_GT(second.GetKeywordID("first program", TRUE), 0);
        EXPECT_GT(Db().CreateKeyword(0, "written after the second started"), 0);
        EXPECT_GT(second.GetKeywordID("written after the second started", TRUE), 0) << "a write went elsewhere";
        std::string message;
        EXPECT_FALSE(second.TakeStartupMessage(message)) << message;
    }
    // Once no program uses it, an unfinished library is set aside as ever.
    m_db.reset();
    Db();
    EXPECT_TRUE(Exists(m_path + ".old0"));

    // A file that reads as damaged while another program uses it stays where
    // it is, and this program says why it works without it.
    m_db.reset();
    // The asterisk stands outside the quotes, so the shell expands it and the companions and the
    // .old0 copy from above go too.
    std::system(("rm -f '" + m_path + "'*").c_str());
    ASSERT_GT(Db().CreateKeyword(0, "first program"), 0);
    // Truncates and rewrites the file in place while the first manager still has it open, so the
    // second finds garbage in a file that is in use.
    std::ofstream(m_path, std::ios::trunc) << "garbage, not a database at all" << std::string(5000, 'x');
    DbManager second(m_path);
    EXPECT_FALSE(Exists(m_path + ".old0"));
    EXPECT_EQ(second.GetThread(), nullptr);
    std::string message;
    ASSERT_TRUE(second.TakeStartupMessage(message));
    EXPECT_EQ(message, FormatDbString(IDS_LIBRARY_DAMAGED_IN_USE, m_path));
}

// Programs started together each decide about the file in turn: one makes it,
// the others keep it, and every one of them has a working library.
TEST_F(LibraryFile, ProgramsStartingTogetherShareOneNewLibrary)
{
    constexpr int kPrograms = 6;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        m_db.reset();
        std::system(("rm -f '" + m_path + "'*").c_str());
        // Sized beforehand, so each thread stores into a slot of its own and the vector never
        // grows under them. The joins below make the slots ready to read.
        std::vector<std::unique_ptr<DbManager>> managers(kPrograms);
        std::vector<std::thread> starts;
        // The index is captured by value. By reference, a thread could see the number of a later
        // turn of the loop.
        for (int i = 0; i < kPrograms; ++i)
            starts.emplace_back([&, i] { managers[static_cast<size_t>(i)] = std::make_unique<DbManager>(m_path); });
        for (std::thread& start : starts)
            start.join();
        for (int i = 0; i < kPrograms; ++i) {
            DbManager& manager = *managers[static_cast<size_t>(i)];
            ASSERT_NE(manager.GetThread(), nullptr) << "program " << i << " has no library";
            EXPECT_GT(manager.CreateKeyword(0, ("program " + std::to_string(i)).c_str()), 0) << i;
        }
        // The keywords of all six managers are looked up through the first one, which succeeds
        // only if they all opened the same file.
        for (int i = 0; i < kPrograms; ++i)
            EXPECT_GT(managers[0]->GetKeywordID(("program " + std::to_string(i)).c_str(), TRUE), 0) << i;
        EXPECT_FALSE(Exists(m_path + ".old0"));
    }
}

// The state is carried by whether the mutex exists and not by who owns it, so a probe that kept a
// handle open would itself look like a conversion. The second probe checks for that.
TEST(ConvertingMutexTest, ExistenceIsTheSignal)
{
    EXPECT_FALSE(ConvertingMutex::IsConverting());
    EXPECT_FALSE(ConvertingMutex::IsConverting()) << "the probe left no handle open";
    ConvertingMutex held;
    EXPECT_TRUE(held.Acquire());
    // Acquire and Release are not counted: a second Acquire is refused, and a single Release ends
    // the conversion.
    EXPECT_FALSE(held.Acquire());
    EXPECT_TRUE(ConvertingMutex::IsConverting());
    EXPECT_TRUE(held.Release());
    EXPECT_FALSE(held.Release());
    EXPECT_FALSE(ConvertingMutex::IsConverting());
}

} // namespace
