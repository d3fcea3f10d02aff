/*
 * Exercises the ADO-style database layer against real files, from SQL translation and schema
 * building down to what a commit has put on disk. Tests on the AdoFile fixture work in a fresh
 * temporary directory; most of them build the same three-table library through a Catalog, then use
 * its connection or close it and open their own. Rows come back as reference-counted recordsets,
 * and some tests drop one on purpose before the next step. The later tests look at the database
 * from outside, through stat, second connections and forked children, because in write-ahead mode
 * a commit lands in the log before the main file shows it.
 */
#include "ado.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test owns a whole directory rather than one file, so the -wal and -shm files beside the
// database disappear with it and runs side by side do not meet.
class AdoFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = std::string(tmp ? tmp : "/tmp") + "/adotest.XXXXXX";
        // mkdtemp rewrites the X's in place, so the template needs a writable buffer, and one with
        // its own terminator.
        std::vector<char> dir(base.begin(), base.end());
        dir.push_back('\0');
        // A failure here leaves SetUp with m_dir still empty; gtest then skips the test body but
        // still runs TearDown.
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        m_dir = dir.data();
        // Only a name so far. Nothing creates the file here, and the tests about missing files
        // depend on that.
        m_path = m_dir + "/library.mdb";
    }
    // The quotes keep a TMPDIR with spaces in it one argument for the shell.
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
    // The line breaks after the semicolons are part of the string, so every open that uses it also
    // parses across them.
    std::string ConnectionString() const { return "Provider=Engine;\nData Source=" + m_path + ";\n"; }

    // The photo library's tables, built the way the database manager builds them:
    // each table appended, then the links added to the stored Keyword table.
    void BuildLibrary(Catalog& catalog)
    {
        // Create makes the file and leaves the catalog connected; tests then take that connection
        // with GetConnection.
        catalog.Create(ConnectionString());
        CatalogTable photo;
        photo.Name = "Photo";
        // AppendColumn hands back the new column, so its flags can be set at once. That has to
        // happen before AppendTable stores the table.
        photo.AppendColumn("PhotoID", adInteger, 0).AutoIncrement = true;
        photo.AppendKey(PrimaryKey("PhotoID"));
        photo.AppendColumn("FullPath", adLongVarWChar, 520);
        // The only column marked nullable: an insert may omit it and it reads back as NULL, while
        // an insert without FullPath is refused. IsPrivate is not marked either, yet it may be
        // omitted and still reads back as a Bool.
        photo.AppendColumn("PhotoDate", adDate, 20).Attributes = adColNullable;
        photo.AppendColumn("FileSize", adBigInt, 0);
        photo.AppendColumn("IsPrivate", adBoolean, 0);
        catalog.AppendTable(photo);

        CatalogTable list;
        list.Name = "KeywordList";
        list.AppendColumn("KeywordID", adInteger, 0).AutoIncrement = true;
        list.AppendKey(PrimaryKey("KeywordID"));
        list.AppendColumn("DisplayName", adLongVarWChar, 520);
        catalog.AppendTable(list);

        CatalogTable link;
        link.Name = "Keyword";
        link.AppendColumn("PhotoID", adInteger, 0);
        link.AppendColumn("KeywordID", adInteger, 0);
        // Photo and KeywordList are stored by now, so the foreign keys added next have tables to
        // refer to.
        catalog.AppendTable(link);
        // Key name, type and own column, then the table and column referred to. Both rules
        // cascade, so the order of the last two makes no difference.
        link.AppendKey({ "Photo-Keyword", adKeyForeign, "PhotoID", "Photo", "PhotoID", adRICascade, adRICascade });
        link.AppendKey({ "KeywordList-Keyword", adKeyForeign, "KeywordID", "KeywordList", "KeywordID", adRICascade,
                         adRICascade });
    }

    // Leaves the related table, the related column and the rules at their defaults, since they
    // only matter to foreign keys.
    static CatalogKey PrimaryKey(const char* column)
    {
        CatalogKey key;
        key.Name = "PrimaryKey";
        key.Type = adKeyPrimary;
        key.Column = column;
        return key;
    }

    // The table name is pasted into the SQL, so callers pass plain literals. COUNT(*) yields a row
    // even for an empty table, which is why no IsEOF check comes before the read.
    static int64_t Count(Connection& c, const std::string& table)
    {
        RecordsetPtr rs = c.Execute("SELECT COUNT(*) AS N FROM " + table);
        return rs->GetField("N").AsInt64();
    }

    std::string m_dir;
    std::string m_path;
};

} // namespace

TEST(AdoDialect, DatesParseAndTranslateOutsideQuotesOnly)
{
    struct Case { const char* in; const char* out; };
    // The first case pads 3 to 03 and 7 to 07 and turns the # marks into quotes. In the third, the
    // doubled quote does not end the string, so #1# stays while the date after it changes.
    // Brackets, and # marks around something that is no date, pass through untouched.
    const Case cases[] = {
        { "SELECT * FROM Photo WHERE PhotoDate >= #2004/3/21 7:05:09#",
          "SELECT * FROM Photo WHERE PhotoDate >= '2004/03/21 07:05:09'" },
        { "SELECT '#2004/03/21#' FROM T", "SELECT '#2004/03/21#' FROM T" },
        { "UPDATE T SET A = 'it''s #1#' WHERE B < #1999/12/31 23:59:59#",
          "UPDATE T SET A = 'it''s #1#' WHERE B < '1999/12/31 23:59:59'" },
        { "SELECT [a#b] FROM T", "SELECT [a#b] FROM T" },
        { "SELECT 1 # not a date #", "SELECT 1 # not a date #" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateSqlDialect(c.in), c.out);

    SYSTEMTIME t;
    // The text names no weekday, so the parser has to work it out; SYSTEMTIME counts weekdays from
    // Sunday as 0.
    EXPECT_TRUE(ParseAdoDate("2004/02/29 00:00:00", t));
    EXPECT_EQ(t.wDayOfWeek, 0) << "29 February 2004 was a Sunday";
    // 2003 is no leap year, and there is no month 13 or hour 25. Such values are refused rather
    // than carried over into the next day or year.
    EXPECT_FALSE(ParseAdoDate("2003/02/29 00:00:00", t));
    EXPECT_FALSE(ParseAdoDate("2004/13/01", t));
    EXPECT_FALSE(ParseAdoDate("2004/01/01 25:00:00", t));
    EXPECT_FALSE(ParseAdoDate("", t));

    // A FILETIME counts 100 ns steps from the start of 1601, so zero is a real date and must not
    // be mistaken for a missing one. The value goes to a SYSTEMTIME and back and must end with
    // both halves zero.
    FILETIME ft { 0, 0 };
    SYSTEMTIME epoch;
    ASSERT_TRUE(AdoValue::Date(ft).AsSystemTime(epoch));
    EXPECT_EQ(FormatAdoDate(epoch), "1601/01/01 00:00:00");
    FILETIME back;
    ASSERT_TRUE(AdoValue::Date(epoch).AsFileTime(back));
    EXPECT_EQ(back.dwLowDateTime, 0u);
    EXPECT_EQ(back.dwHighDateTime, 0u);
}

TEST_F(AdoFile, LibrarySchemaKeepsKeysCountersAndCascades)
{
    Catalog catalog;
    BuildLibrary(catalog);
    Connection& c = catalog.GetConnection();

    c.Execute("INSERT INTO KeywordList (DisplayName) VALUES (?)", { AdoValue::Text("Travel") });
    EXPECT_EQ(c.GetLastInsertId(), 1) << "the first keyword gets id 1";
    // 5,000,000,000 is above 2^32, so a size squeezed into 32 bits would come back as 705,032,704.
    c.Execute("INSERT INTO Photo (FullPath, FileSize) VALUES (?, ?)",
              { AdoValue::Text("/p/a.jpg"), AdoValue::Int64(5'000'000'000) });
    // Literal ids work because both counters start at 1 in a new file.
    c.Execute("INSERT INTO Keyword (PhotoID, KeywordID) VALUES (1, 1)");
    // Keyword 1 exists and photo 7 does not, so the photo key is the one that refuses the row.
    EXPECT_THROW(c.Execute("INSERT INTO Keyword (PhotoID, KeywordID) VALUES (7, 1)"), AdoError)
        << "a link to a missing photo is refused";
    EXPECT_THROW(c.Execute("INSERT INTO Photo (FileSize) VALUES (1)"), AdoError) << "FullPath is required";

    RecordsetPtr rs = c.Execute("SELECT FileSize, IsPrivate, PhotoDate FROM Photo");
    // Field names are matched without regard to case: the column was created as FileSize.
    EXPECT_EQ(rs->GetField("filesize").AsInt64(), 5'000'000'000) << "sizes over 4 GB stay whole";
    EXPECT_EQ(rs->GetField("IsPrivate").GetKind(), AdoValue::Kind::Bool);
    EXPECT_TRUE(rs->GetField("PhotoDate").IsNull());
    EXPECT_THROW(rs->GetField("NoSuchColumn"), AdoError);
    EXPECT_EQ(rs->GetFieldText(rs->GetFieldIndex("FILESIZE")), "5000000000");
    EXPECT_TRUE(rs->GetFieldText(rs->GetFieldIndex("PhotoDate")).empty()) << "NULL reads as no text";
    EXPECT_THROW(rs->GetFieldIndex("NoSuchColumn"), AdoError);
    // Three columns have the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_THROW(rs->GetFieldText(3), AdoError);
    // Starts at 7 so that the check after the two refused reads can show that a refusal leaves the
    // caller's variable alone.
    int32_t number = 7;
    EXPECT_FALSE(rs->GetFieldInt32(rs->GetFieldIndex("IsPrivate"), number)) << "a flag is no number";
    EXPECT_FALSE(rs->GetFieldInt32(rs->GetFieldIndex("PhotoDate"), number)) << "NULL";
    EXPECT_EQ(number, 7);
    // A second recordset on the same connection, opened while rs still stands on its row.
    RecordsetPtr ids = c.Execute("SELECT PhotoID, FileSize FROM Photo");
    EXPECT_TRUE(ids->GetFieldInt32(0, number));
    EXPECT_EQ(number, 1);
    EXPECT_FALSE(ids->GetFieldInt32(1, number)) << "sizes are read whole, as 64-bit numbers";
    std::string text = "untouched";
    EXPECT_FALSE(ids->GetFieldString(0, text)) << "a number is no text";
    EXPECT_EQ(text, "untouched");
    // MAX collapses the result to one row, and SQLite takes the plain columns from the row holding
    // the maximum, here the only photo. Latest is an expression with no declared column type
    // behind it, so its text must be recognised from the value.
    ids = c.Execute("SELECT FullPath, MAX(FullPath) AS Latest, PhotoDate FROM Photo");
    EXPECT_TRUE(ids->GetFieldString(0, text));
    EXPECT_EQ(text, "/p/a.jpg");
    EXPECT_TRUE(ids->GetFieldString(1, text)) << "an expression's text";
    EXPECT_EQ(text, "/p/a.jpg");
    EXPECT_FALSE(ids->GetFieldString(2, text)) << "NULL";
    ids = RecordsetPtr();
    // The result had one row, so this steps past it and leaves nothing to read.
    rs->MoveNext();
    EXPECT_THROW(rs->GetFieldText(0), AdoError) << "no current row";
    // With ids dropped above, this ends the last read on Photo before its row is deleted.
    rs = RecordsetPtr();

    c.Execute("DELETE FROM Photo WHERE PhotoID = 1");
    EXPECT_EQ(Count(c, "Keyword"), 0) << "deleting a photo deletes its links";
    // Photo is empty again here. A counter that took the highest id present plus one would hand
    // out 1 a second time, so the highest id ever used has to be remembered.
    c.Execute("INSERT INTO Photo (FullPath, FileSize) VALUES ('/p/b.jpg', 1)");
    EXPECT_EQ(c.GetLastInsertId(), 2) << "a deleted id is never handed out again";

    // Read back from the stored schema, not from the objects BuildLibrary filled. The indexes
    // below expect the tables in the order they were appended.
    std::vector<CatalogTable> tables = catalog.ReadTables();
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[2].Name, "Keyword");
    int foreign = 0;
    // Each comparison adds 0 or 1, so a key counts only if it is foreign and cascades on both
    // delete and update.
    for (const CatalogKey& key : tables[2].Keys)
        foreign += key.Type == adKeyForeign && key.DeleteRule == adRICascade && key.UpdateRule == adRICascade;
    EXPECT_EQ(foreign, 2);
    EXPECT_TRUE(tables[0].Columns[0].AutoIncrement);
}

TEST_F(AdoFile, ParametersCarryHostileTextAndDatesOrderChronologically)
{
    Catalog catalog;
    BuildLibrary(catalog);
    Connection& c = catalog.GetConnection();
    // Pasted into the SQL, the quote would end the literal and the rest would run as a statement.
    // Bound as a parameter it is only data, and the later count on Photo would throw if the table
    // had gone.
    const std::string hostile = "O'Brien; DROP TABLE Photo; --";
    c.Execute("INSERT INTO KeywordList (DisplayName) VALUES (?)", { AdoValue::Text(hostile) });
    RecordsetPtr rs = c.Execute("SELECT DisplayName FROM KeywordList WHERE DisplayName = ?", { AdoValue::Text(hostile) });
    ASSERT_FALSE(rs->IsEOF());
    EXPECT_EQ(rs->GetField("DisplayName").AsText(), hostile);
    EXPECT_EQ(Count(c, "Photo"), 0) << "the table survives";

    // The fields are year, month, weekday, day, hour, minute, second and millisecond; the weekday
    // is left at 0. The rows go in out of date order, so the sorted result below cannot come from
    // insertion order.
    const SYSTEMTIME dates[] = { { 2004, 12, 0, 1, 9, 0, 0, 0 }, { 2004, 2, 0, 29, 23, 59, 59, 0 },
                                 { 1999, 1, 0, 1, 0, 0, 0, 0 } };
    for (const SYSTEMTIME& d : dates)
        c.Execute("INSERT INTO Photo (FullPath, PhotoDate, FileSize) VALUES ('x', ?, 0)", { AdoValue::Date(d) });
    // The 1999 row falls below the bound, which leaves two. Compared as unpadded text, 2004/2/29
    // would sort after 2004/12/1, so the expected order also depends on two-digit months.
    rs = c.Execute("SELECT PhotoDate FROM Photo WHERE PhotoDate >= #2004/01/01 00:00:00# ORDER BY PhotoDate");
    std::vector<std::string> seen;
    for (; !rs->IsEOF(); rs->MoveNext())
        seen.push_back(rs->GetField("PhotoDate").AsDateText());
    EXPECT_EQ(seen, (std::vector<std::string> { "2004/02/29 23:59:59", "2004/12/01 09:00:00" }));

    rs = c.Execute("SELECT MAX(PhotoDate) AS MaxDate FROM Photo");
    SYSTEMTIME latest;
    ASSERT_TRUE(rs->GetField("MaxDate").AsSystemTime(latest)) << "an aggregate of dates is still a date";
    EXPECT_EQ(latest.wMonth, 12);

    // 30 February: the calendar check happens when the value is made, before any SQL sees it.
    SYSTEMTIME invalid { 2004, 2, 0, 30, 0, 0, 0, 0 };
    EXPECT_TRUE(AdoValue::Date(invalid).IsNull()) << "an impossible date is stored as no date";
}

TEST_F(AdoFile, DamagedOrMissingFilesAreReportedNotUsed)
{
    Connection c;
    EXPECT_THROW(c.Open(ConnectionString()), AdoError) << "a missing file is not created by a plain open";
    {
        // The inner scope closes the stream, so all 4096 bytes are in the file before it is opened
        // as a database.
        std::ofstream garbage(m_path, std::ios::binary);
        garbage << std::string(4096, 'x');
    }
    // SQLite by itself does not look at a file's header until the first access, so Open has to
    // read from the database to refuse it this early.
    EXPECT_THROW(c.Open(ConnectionString()), AdoError);
    EXPECT_FALSE(c.IsOpen());
    Catalog catalog;
    EXPECT_THROW(catalog.Create(ConnectionString()), AdoError) << "creating never overwrites a file";
    // c failed both of its opens, so this checks that Execute on a closed connection throws.
    EXPECT_THROW(c.Execute("SELECT 1"), AdoError);
}

TEST_F(AdoFile, FailuresNameTheirCauseAndAReadOnlyOpenChangesNothing)
{
    // make puts the path into one state, and failure is the cause that both kinds of open must
    // report for it.
    struct Case {
        const char* what;
        std::function<void()> make;
        AdoFailure failure;
    } cases[] = {
        { "missing file", [] {}, AdoFailure::IoError },
        { "not a database", [&] { std::ofstream(m_path, std::ios::binary) << std::string(4096, 'x'); },
          AdoFailure::Damaged },
        { "a folder", [&] { mkdir(m_path.c_str(), 0700); }, AdoFailure::IoError },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // -r because the previous case may have left a folder at this path.
        std::system(("rm -rf '" + m_path + "'").c_str());
        c.make();
        for (bool readOnly : { false, true }) {
            Connection connection;
            try {
                readOnly ? connection.OpenReadOnly(ConnectionString()) : connection.Open(ConnectionString());
                // Not fatal, so an open that wrongly succeeds is recorded and the remaining cases
                // still run.
                ADD_FAILURE() << "opened";
            } catch (const AdoError& error) {
                EXPECT_EQ(error.Failure(), c.failure) << error.Description();
            }
        }
    }
    // An empty file reads as an empty database and stays empty.
    std::system(("rm -rf '" + m_path + "'").c_str());
    // Opening the stream for writing creates the file, and closing it at once leaves it at zero
    // bytes.
    std::ofstream(m_path, std::ios::binary).close();
    {
        // Scoped so that the connection is gone before the size is taken; anything written on
        // closing would show up too.
        Connection connection;
        connection.OpenReadOnly(ConnectionString());
        EXPECT_EQ(connection.Execute("SELECT count(*) AS N FROM sqlite_master")->GetField("N").AsInt64(), 0);
        EXPECT_THROW(connection.Execute("CREATE TABLE t (x)"), AdoError);
    }
    struct stat st {};
    ASSERT_EQ(stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(AdoFile, AnOpenWaitsForAnotherConnectionsLockOnlyAsLongAsItIsTold)
{
    {
        Catalog catalog;
        catalog.Create(ConnectionString());
        catalog.GetConnection().Execute("CREATE TABLE t (x)");
    }
    // Another program's write transaction that keeps even readers out.
    Connection holder;
    // In write-ahead mode BEGIN EXCLUSIVE alone still lets readers in; the exclusive locking mode
    // is what shuts them out. It is set before the transaction because it takes hold at the next
    // access to the file.
    const auto hold = [&] {
        holder.Open(ConnectionString());
        holder.Execute("PRAGMA locking_mode = EXCLUSIVE");
        holder.Execute("BEGIN EXCLUSIVE");
        holder.Execute("INSERT INTO t VALUES (1)");
    };
    // In exclusive locking mode the end of a transaction does not give the file locks back, so the
    // connection has to be closed as well. hold() opens it again.
    const auto letGo = [&] {
        holder.Execute("ROLLBACK");
        holder.Close();
    };
    using Clock = std::chrono::steady_clock;
    hold();
    for (bool readOnly : { false, true }) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        Connection connection;
        const auto started = Clock::now();
        try {
            // 100 is the time-out in milliseconds, far below the bound checked further down.
            readOnly ? connection.OpenReadOnly(ConnectionString(), 100)
                     : connection.Open(ConnectionString(), false, 100);
            ADD_FAILURE() << "opened a file another connection keeps to itself";
        } catch (const AdoError& error) {
            EXPECT_TRUE(error.IsBusy()) << error.Description();
        }
        // A bound against waiting out the default 30 s, not a measurement.
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
        EXPECT_FALSE(connection.IsOpen());
    }
    letGo();
    // A lock let go within the time-out is waited for, not given up on.
    for (bool readOnly : { false, true }) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        hold();
        // Lets go after 200 ms, well inside the 20,000 ms the open may wait. Until the join only
        // this thread touches holder.
        std::thread later([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            letGo();
        });
        Connection connection;
        // Catching the exception here matters beyond the message: one that escaped would destroy a
        // thread not yet joined, and that terminates the process.
        EXPECT_NO_THROW(readOnly ? connection.OpenReadOnly(ConnectionString(), 20000)
                                 : connection.Open(ConnectionString(), false, 20000));
        // The next round's hold() uses holder again, so the thread has to be done with it first.
        later.join();
        EXPECT_TRUE(connection.IsOpen());
    }
}

TEST_F(AdoFile, ANewFileIsPrivateAndNeverMadeThroughALink)
{
    // Under this mask a file created with the usual 0666 would end up as 0644. The 0600 expected
    // below must therefore come from the database layer and not from the environment.
    const mode_t saved = umask(022);
    {
        Catalog catalog;
        catalog.Create(ConnectionString());
        catalog.GetConnection().Execute("CREATE TABLE t (x)");
        // Checked while the catalog is still connected, because SQLite normally removes the log
        // and its index when the last connection closes.
        for (const char* suffix : { "", "-wal", "-shm" }) {
            struct stat st {};
            ASSERT_EQ(stat((m_path + suffix).c_str(), &st), 0) << suffix;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
        }
    }
    umask(saved);
    // The star stands outside the quotes, so the shell expands it and any file with a suffix goes
    // too.
    std::system(("rm -f '" + m_path + "'*").c_str());
    const std::string target = m_dir + "/elsewhere";
    // The link dangles. An ordinary creating open would follow it and make the file at the far
    // end, which is what the last check looks for.
    ASSERT_EQ(symlink(target.c_str(), m_path.c_str()), 0);
    Catalog catalog;
    EXPECT_THROW(catalog.Create(ConnectionString()), AdoError);
    struct stat st {};
    EXPECT_NE(stat(target.c_str(), &st), 0) << "the link's target was made";
}

TEST_F(AdoFile, RecordsetOutlivesItsConnectionObjectAndCountsReferences)
{
    Catalog catalog;
    BuildLibrary(catalog);
    Connection& c = catalog.GetConnection();
    c.Execute("INSERT INTO KeywordList (DisplayName) VALUES ('a')");
    c.Execute("INSERT INTO KeywordList (DisplayName) VALUES ('b')");
    // Detach hands the pointer's reference over to raw, so from here on the test has to balance it
    // with Release.
    Recordset* raw = c.Execute("SELECT DisplayName FROM KeywordList ORDER BY KeywordID").Detach();
    catalog.CloseConnection();
    // One reference came from Detach; this makes two, and the Release after it brings the count
    // back to one.
    EXPECT_EQ(raw->AddRef(), 2u);
    EXPECT_EQ(raw->Release(), 1u);
    EXPECT_EQ(raw->GetField("DisplayName").AsText(), "a");
    raw->MoveNext();
    EXPECT_EQ(raw->GetField(0L).AsText(), "b");
    raw->MoveNext();
    EXPECT_TRUE(raw->IsEOF());
    EXPECT_THROW(raw->MoveNext(), AdoError);
    // The last reference: raw must not be used after this.
    EXPECT_EQ(raw->Release(), 0u);
}

TEST_F(AdoFile, PreparedStatementsAreReusedWithFreshParametersAndSurviveSchemaChanges)
{
    Catalog catalog;
    BuildLibrary(catalog);
    Connection& c = catalog.GetConnection();
    for (const char* name : { "a", "b", "c" })
        c.Execute("INSERT INTO KeywordList (DisplayName) VALUES (?)", { AdoValue::Text(name) });
    // The same text is run again and again below, which is what lets a prepared statement be used
    // more than once.
    const std::string query = "SELECT DisplayName FROM KeywordList WHERE DisplayName >= ? ORDER BY DisplayName";

    // Left after its first row, then the same text again with another value.
    RecordsetPtr first = c.Execute(query, { AdoValue::Text("a") });
    EXPECT_EQ(first->GetField("DisplayName").AsText(), "a");
    // Dropped with rows still unread, so the next run has to start from the top and with its own
    // value.
    first = RecordsetPtr();
    RecordsetPtr again = c.Execute(query, { AdoValue::Text("b") });
    EXPECT_EQ(again->GetField("DisplayName").AsText(), "b");

    // Two open at once each keep their own rows.
    RecordsetPtr other = c.Execute(query, { AdoValue::Text("c") });
    EXPECT_EQ(other->GetField("DisplayName").AsText(), "c");
    // again moves from b to c while other already stands on c: two results of one text must not
    // share a cursor.
    again->MoveNext();
    EXPECT_EQ(again->GetField("DisplayName").AsText(), "c");
    again = RecordsetPtr();
    other = RecordsetPtr();

    // SQLite keeps bound values when a statement is reset, so a check on the number of parameters
    // has to catch this.
    EXPECT_THROW(c.Execute(query), AdoError) << "a missing parameter is refused, not taken from the last run";
    // Changes the table under a statement prepared earlier, which then has to be compiled anew
    // before it runs.
    c.Execute("ALTER TABLE KeywordList ADD COLUMN Extra INTEGER");
    c.Execute("DELETE FROM KeywordList WHERE DisplayName = 'a'");
    RecordsetPtr after = c.Execute(query, { AdoValue::Text("") });
    EXPECT_EQ(after->GetField("DisplayName").AsText(), "b");
}

// A connection with a log watcher leaves the copying of its log to it: its
// commits only tell the log's size, and a copy made on another connection
// puts the pages into the file, after which the next commit starts the log over.
TEST_F(AdoFile, ALogWatcherHearsTheLogGrowAndAnotherConnectionCopiesIt)
{
    Catalog catalog;
    BuildLibrary(catalog);
    // Closing the last connection moves the schema from the log into the file, so the size taken
    // below is a settled starting point.
    catalog.CloseConnection();
    // Declared before writer and so destroyed after it: the connection never holds a pointer to a
    // watcher that is gone.
    struct Heard : LogWatcher {
        void LogGrew(int pages) override { m_pages.push_back(pages); }
        std::vector<int> m_pages;
    } heard;
    Connection writer;
    writer.Open(ConnectionString());
    // The connection's own copy would come after a few pages: the watcher replaces it.
    writer.Execute("PRAGMA wal_autocheckpoint = 4");
    writer.SetLogWatcher(&heard);
    struct stat before {};
    ASSERT_EQ(stat(m_path.c_str(), &before), 0);
    const std::string text(2000, 'x');
    for (int commit = 0; commit < 5; ++commit) {
        writer.BeginTrans();
        for (int i = 0; i < 20; ++i)
            writer.Execute("INSERT INTO KeywordList (DisplayName) VALUES (?)", { AdoValue::Text(text) });
        writer.CommitTrans();
    }
    ASSERT_EQ(heard.m_pages.size(), 5u) << "one notice a commit";
    for (size_t i = 1; i < heard.m_pages.size(); ++i)
        EXPECT_GT(heard.m_pages[i], heard.m_pages[i - 1]) << "the log grows: nobody copied it at " << i;
    struct stat unchanged {};
    ASSERT_EQ(stat(m_path.c_str(), &unchanged), 0);
    EXPECT_EQ(unchanged.st_size, before.st_size) << "the rows are in the log only";

    Connection copier;
    copier.Open(ConnectionString());
    int log = 0, copied = 0;
    // Reports the pages in the log and the pages copied. They are equal when nothing was left
    // behind, as no reader holds an older state here.
    copier.CopyLog(&log, &copied);
    EXPECT_EQ(log, heard.m_pages.back());
    EXPECT_EQ(copied, log);
    struct stat after {};
    ASSERT_EQ(stat(m_path.c_str(), &after), 0);
    // Five commits of 20 rows with 2,000 bytes each: the file must grow by more than 200,000
    // bytes.
    EXPECT_GT(after.st_size, before.st_size + 5 * 20 * 2000) << "the pages reached the file";

    // The whole log has been copied, so this commit writes from its beginning. One small row needs
    // fewer pages than the 20 long ones of the first commit.
    writer.Execute("INSERT INTO KeywordList (DisplayName) VALUES ('last')");
    EXPECT_LT(heard.m_pages.back(), heard.m_pages[0]) << "the log started over after the copy";
    copier.Close();
    writer.Close();
    Connection reader;
    reader.Open(ConnectionString());
    // 5 times 20 rows and the one named last.
    EXPECT_EQ(reader.Execute("SELECT COUNT(*) FROM KeywordList")->GetField(0L).AsInt64(), 101);
}

// The log's frames reach the file in large writes, gathered until a commit:
// a commit must be in the file when it returns, for the other connections that
// read it at once (a copier, a second program) and for a program that dies
// right after it; what a transaction wrote before it died is not there.
// Rows of 3,000 bytes in a page cache of a few pages: the transactions put
// their pages into the log before their commit and read them back, and write
// some frames of the log again in place. The log is never cut back, as during
// an import, where nothing else looks at its size at a commit.
TEST_F(AdoFile, EveryCommitIsInTheFileWhenItReturnsAndNothingElseIs)
{
    {
        Catalog catalog;
        BuildLibrary(catalog);
        // An index, whose pages the rows change all over it.
        catalog.GetConnection().Execute("CREATE INDEX PhotoFullPath ON Photo (FullPath)");
        catalog.CloseConnection();
    }
    const std::string text(3000, 'x');
    // The row number comes first, so text order differs from insertion order, 10 before 2, and new
    // index entries land between old ones.
    auto rowText = [&](int row) { return std::to_string(row) + text; };
    // FileSize carries the row number, which lets the checks below find a missing or doubled row
    // by counting.
    auto insert = [&](Connection& c, int first, int count) {
        for (int row = first; row < first + count; ++row)
            c.Execute("INSERT INTO Photo (FullPath, FileSize) VALUES (?, ?)",
                      { AdoValue::Text(rowText(row)), AdoValue::Int64(row) });
    };
    auto openWriter = [&](Connection& c) {
        c.Open(ConnectionString());
        c.Execute("PRAGMA cache_size = 4");
        c.Execute("PRAGMA journal_size_limit = -1");
    };
    // Transactions of one row, of a few pages, and of far more than a
    // buffer's worth (1 MB), each seen by a reader opened before them.
    int committed = 0;
    {
        Connection writer, reader;
        openWriter(writer);
        reader.Open(ConnectionString());
        // 600 and 450 rows of 3,000 bytes make about 1.8 MB and 1.35 MB. The sizes add up to 1062
        // rows.
        for (int size : { 1, 7, 600, 3, 450, 1 }) {
            writer.BeginTrans();
            insert(writer, committed, size);
            writer.CommitTrans();
            committed += size;
            // seen lives for one round only. Kept open, it would hold the reader on an old
            // snapshot and hide the next commit.
            RecordsetPtr seen = reader.Execute("SELECT COUNT(*), MAX(FileSize) FROM Photo");
            ASSERT_EQ(seen->GetField(0L).AsInt64(), committed) << "after the transaction of " << size;
            // Rows count from 0: after the transactions of 1 and 7 there are 8 rows, and the
            // highest is 7.
            ASSERT_EQ(seen->GetField(1L).AsInt64(), committed - 1);
        }
        RecordsetPtr check = reader.Execute("PRAGMA integrity_check");
        ASSERT_EQ(check->GetField(0L).AsText(), "ok");
    }

    // A program that dies right after its last commit, or in a transaction of
    // its own after a commit; the log stays as it left it (nothing is closed).
    auto dieAfter = [&](std::initializer_list<int> commits, int uncommitted) {
        // Both connections above are out of scope by now; SQLite connections must not be carried
        // across a fork.
        const pid_t child = fork();
        if (child == 0) {
            int status = 1;
            try {
                Connection writer;
                openWriter(writer);
                int next = committed;
                for (int size : commits) {
                    writer.BeginTrans();
                    insert(writer, next, size);
                    writer.CommitTrans();
                    next += size;
                }
                // These rows get no commit. At about 1.5 MB, with so small a page cache, many of
                // their pages go to the log all the same, and a later reader must ignore them.
                if (uncommitted) {
                    writer.BeginTrans();
                    insert(writer, next, uncommitted);
                }
                // Reached only when every step worked; an exception leaves the status at 1.
                status = 0;
            } catch (...) {
            }
            // _exit skips the exit handlers and buffered output the child inherited from the test
            // runner.
            _exit(status);
        }
        int status = -1;
        // child is tested first because waitpid with -1 would wait for any child.
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    ASSERT_TRUE(dieAfter({ 300, 2, 1 }, 0));
    // 300 + 2 + 1. The second child adds only its 2, not its 500, for 1367 rows in the end.
    committed += 303;
    ASSERT_TRUE(dieAfter({ 2 }, 500));
    committed += 2;

    Connection after;
    after.OpenReadOnly(ConnectionString());
    RecordsetPtr check = after.Execute("PRAGMA integrity_check");
    EXPECT_EQ(check->GetField(0L).AsText(), "ok");
    RecordsetPtr rows = after.Execute("SELECT FullPath, FileSize FROM Photo ORDER BY FileSize");
    int row = 0;
    for (; !rows->IsEOF(); rows->MoveNext(), ++row) {
        // Sorted by row number, a gap or a duplicate shows at the first row that is off.
        ASSERT_EQ(rows->GetField("FileSize").AsInt64(), row);
        ASSERT_EQ(rows->GetField("FullPath").AsText(), rowText(row)) << "row " << row;
    }
    EXPECT_EQ(row, committed) << "every commit and nothing of the transaction left open";
}

// A commit whose frames cannot be written (the file may not grow: a full disk)
// fails and leaves nothing of itself; the connection still reads what was
// committed before it, and commits again once the file may grow.
TEST_F(AdoFile, ACommitThatCannotBeWrittenFailsAndTheConnectionGoesOn)
{
    {
        Catalog catalog;
        BuildLibrary(catalog);
        catalog.CloseConnection();
    }
    const std::string text(3000, 'y');
    auto rowText = [&](int row) { return std::to_string(row) + text; };
    // The file size limit applies to a whole process, so a child takes it on and the test runner
    // keeps its own.
    const pid_t child = fork();
    if (child == 0) {
        // 1-99: the commits made before one failed; 200 and up: what went wrong.
        int status = 200;
        try {
            // Without this the signal for exceeding the limit would kill the child; ignored, the
            // write fails with an error instead.
            std::signal(SIGXFSZ, SIG_IGN);
            Connection writer;
            writer.Open(ConnectionString());
            writer.Execute("PRAGMA cache_size = 4");
            writer.Execute("PRAGMA journal_size_limit = -1");
            // The -1 keeps this row out of the numbered ones. The insert also makes sure there is
            // a log to measure.
            writer.Execute("INSERT INTO Photo (FullPath, FileSize) VALUES ('first', -1)");
            struct stat log {};
            stat((m_path + "-wal").c_str(), &log);
            rlimit limit {};
            getrlimit(RLIMIT_FSIZE, &limit);
            // Leaves the log 409,600 bytes to grow. Each commit carries 20 rows of over 3,000
            // bytes, so the room runs out after a handful. The hard limit stays as it was, which
            // lets the soft one be raised again later.
            const rlimit small { rlim_t(log.st_size + 400 * 1024), limit.rlim_max };
            setrlimit(RLIMIT_FSIZE, &small);
            int commits = 0, row = 0;
            for (; commits < 99; ++commits) {
                try {
                    // The whole transaction sits in the try, since pages spill into the log early
                    // and an insert may fail before the commit does.
                    writer.BeginTrans();
                    for (int i = 0; i < 20; ++i, ++row)
                        writer.Execute("INSERT INTO Photo (FullPath, FileSize) VALUES (?, ?)",
                                       { AdoValue::Text(rowText(row)), AdoValue::Int64(row) });
                    writer.CommitTrans();
                } catch (const AdoError&) {
                    // SQLite may already have rolled back by itself after a write error, in which
                    // case this rollback has nothing to end and may throw.
                    try {
                        writer.RollbackTrans();
                    } catch (const AdoError&) {
                    }
                    break;
                }
            }
            // 200 now means that the setup threw, 201 that one of the checks below did not hold.
            status = 201;
            // The row named first plus 20 for each commit, so 101 after five. Nothing of the
            // failed transaction may show, even to its own connection.
            if (commits > 0 && commits < 99
                && writer.Execute("SELECT COUNT(*) FROM Photo")->GetField(0L).AsInt64() == 1 + 20 * commits) {
                setrlimit(RLIMIT_FSIZE, &limit);
                writer.Execute("INSERT INTO Photo (FullPath, FileSize) VALUES ('last', 100000)");
                // An exit status keeps only eight bits; 1 to 98 fit and stay apart from 200 and
                // 201.
                status = commits;
            }
        } catch (...) {
        }
        _exit(status);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int commits = WEXITSTATUS(status);
    ASSERT_GE(commits, 1) << "no commit before the file stopped growing";
    // Also catches 200 and 201, the child's codes for trouble.
    ASSERT_LT(commits, 99) << "the file never stopped growing, or the connection failed after (" << commits << ")";

    Connection after;
    after.OpenReadOnly(ConnectionString());
    EXPECT_EQ(after.Execute("PRAGMA integrity_check")->GetField(0L).AsText(), "ok");
    // Leaves out the row with -1. The one named last has 100000 and sorts behind the numbered
    // rows, so the loop stops on it and the final check can read it.
    RecordsetPtr rows = after.Execute("SELECT FullPath, FileSize FROM Photo WHERE FileSize >= 0 ORDER BY FileSize");
    int row = 0;
    for (; !rows->IsEOF() && rows->GetField("FileSize").AsInt64() < 100000; rows->MoveNext(), ++row) {
        ASSERT_EQ(rows->GetField("FileSize").AsInt64(), row);
        ASSERT_EQ(rows->GetField("FullPath").AsText(), rowText(row));
    }
    EXPECT_EQ(row, 20 * commits) << "the commits made, none of the failed one";
    ASSERT_FALSE(rows->IsEOF());
    EXPECT_EQ(rows->GetField("FullPath").AsText(), "last");
}
