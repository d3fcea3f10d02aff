#include "DbTestSupport.h"

#include "photodb/ConvertingMutex.h"
#include "photodb/LibrarySchema.h"

#include "env/RegKey.h"
#include "kernel.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

RegKey Shared() { return RegKey(RegKey::UserSuite, nullptr); }

class LibraryFile : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        Shared().DeleteValue("FinishedInitDB");
    }
};

TEST_F(LibraryFile, NewFileHoldsTheFourTablesWithCascades)
{
    Db().StopThread();
    Catalog catalog;
    catalog.SetActiveConnection("Data Source=" + m_path + ";");
    auto tables = catalog.ReadTables();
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
    c.Execute("INSERT INTO Keyword VALUES (1, 1), (2, 1), (2, 2)");
    EXPECT_THROW(c.Execute("INSERT INTO Keyword VALUES (9, 1)"), AdoError) << "links point at rows";
    c.Execute("DELETE FROM Photo WHERE PhotoID = 1");
    c.Execute("DELETE FROM KeywordList WHERE KeywordID = 2");
    RecordsetPtr rs = c.Execute("SELECT COUNT(*) AS N FROM Keyword");
    EXPECT_EQ(rs->GetField("N").AsInt64(), 1);
}

TEST_F(LibraryFile, UnfinishedFileMovesToTheFirstFreeBackupName)
{
    ASSERT_TRUE(CreateLibraryFile(m_path));
    std::ofstream(m_path + ".old0") << "older";
    Db();
    EXPECT_TRUE(Exists(m_path + ".old1"));
    EXPECT_TRUE(Exists(m_path));
    std::string latest;
    EXPECT_TRUE(Shared().GetString("LatestMDBFileName", latest));
    EXPECT_EQ(latest, m_path + ".old1");
    EXPECT_TRUE(Db().NeedsFirstRun());
}

TEST_F(LibraryFile, FinishedFileStaysEvenWhenTheRegistryForgot)
{
    int id = Db().CreateKeyword(0, "kept");
    ASSERT_TRUE(Db().MarkFirstRunFinished());
    m_db.reset();
    Shared().DeleteValue("FinishedInitDB");
    EXPECT_EQ(Db().GetKeywordID("kept", TRUE), id);
    EXPECT_FALSE(Exists(m_path + ".old0"));
    EXPECT_FALSE(Db().NeedsFirstRun());
}

TEST_F(LibraryFile, DamagedFilesAreMovedAsideNotDeleted)
{
    struct Damage {
        const char* what;
        bool finished; // the registry says the first run finished
        size_t keep;   // bytes kept of a real library; 0: garbage instead
    };
    const Damage cases[] = { { "garbage", false, 0 }, { "garbage, finished", true, 0 }, { "truncated, finished", true, 6000 } };
    int n = 0;
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        m_db.reset();
        ::unlink(m_path.c_str());
        for (int i = 0; i < 200; ++i)
            Db().CreateKeyword(0, ("keyword " + std::to_string(i)).c_str());
        m_db.reset();
        std::string content;
        if (d.keep) {
            std::ifstream in(m_path);
            content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            content.resize(d.keep);
        } else {
            content = "garbage, not a database at all" + std::string(5000, 'x');
        }
        std::ofstream(m_path, std::ios::trunc) << content;
        if (d.finished)
            Shared().SetDWORD("FinishedInitDB", 1);
        else
            Shared().DeleteValue("FinishedInitDB");
        EXPECT_EQ(Db().CreateKeyword(0, "fresh"), 1) << "a new library works";
        std::ifstream backup(m_path + ".old" + std::to_string(n++));
        std::string kept((std::istreambuf_iterator<char>(backup)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, content);
    }
}

TEST(ConvertingMutexTest, ExistenceIsTheSignal)
{
    EXPECT_FALSE(ConvertingMutex::IsConverting());
    EXPECT_FALSE(ConvertingMutex::IsConverting()) << "the probe left no handle open";
    ConvertingMutex held;
    EXPECT_TRUE(held.Acquire());
    EXPECT_FALSE(held.Acquire());
    EXPECT_TRUE(ConvertingMutex::IsConverting());
    EXPECT_TRUE(held.Release());
    EXPECT_FALSE(held.Release());
    EXPECT_FALSE(ConvertingMutex::IsConverting());
}

} // namespace
