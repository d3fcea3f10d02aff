#include "photodb/LibrarySchema.h"

#include "photodb/ADOThread.h"

#include "ado.h"

#include <cstdio>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ConnectionString(const std::string& path) { return "Provider=Microsoft.JET.OLEDB.4.0;\nData Source=" + path + ";\n"; }

// The file's catalog: makes the file and takes its tables in.
class ADOCatalog {
public:
    explicit ADOCatalog(std::string path) : m_path(std::move(path)) { }

    // Makes the new, empty file; FALSE when it exists already or cannot be made.
    BOOL Create()
    {
        try {
            m_catalog.Create(ConnectionString(m_path));
            return 1;
        } catch (const AdoError&) {
            return 0;
        }
    }
    BOOL Open()
    {
        try {
            m_catalog.SetActiveConnection(ConnectionString(m_path));
            return 1;
        } catch (const AdoError&) {
            return 0;
        }
    }
    void Close() { m_catalog.CloseConnection(); }
    BOOL AppendTable(CatalogTable& table)
    {
        if (m_path.empty())
            return 0;
        try {
            m_catalog.AppendTable(table);
            return 1;
        } catch (const AdoError&) {
            return 0;
        }
    }
    Connection& GetConnection() { return m_catalog.GetConnection(); }

private:
    std::string m_path;
    Catalog m_catalog;
};

// Builds one table column by column, then hands it to the catalog; its
// relations to other tables are added once it is stored.
class ADOConstructorTable {
public:
    ADOConstructorTable(const char* name, ADOCatalog& catalog) : m_name(name), m_catalog(catalog) { CreateTableObject(); }

    BOOL AppendColumn(const char* name, DataTypeEnum type, long definedSize)
    {
        try {
            m_table.AppendColumn(name, type, definedSize);
            return 1;
        } catch (const AdoError&) {
            return 0; // no name, or one the table has already
        }
    }
    BOOL AppendColumnInteger(const char* name, bool required, bool autoIncrement = false, bool primaryKey = false)
    {
        if (!AppendColumn(name, adInteger, 0))
            return 0;
        CatalogColumn& column = m_table.Columns.back();
        if (!required)
            column.Attributes = adColNullable;
        column.AutoIncrement = autoIncrement;
        if (primaryKey) {
            CatalogKey key;
            key.Name = "PrimaryKey";
            key.Type = adKeyPrimary;
            key.Column = name;
            m_table.AppendKey(key);
        }
        return 1;
    }
    BOOL AppendColumnString(const char* name, bool required, long size)
    {
        if (!AppendColumn(name, adLongVarWChar, size))
            return 0;
        m_table.Columns.back().Attributes = required ? 0 : adColNullable;
        return 1;
    }
    BOOL AppendColumnDate(const char* name, bool required)
    {
        if (!AppendColumn(name, adDate, 20))
            return 0;
        m_table.Columns.back().Attributes = required ? 0 : adColNullable;
        return 1;
    }
    BOOL AppendColumnBoolean(const char* name) { return AppendColumn(name, adBoolean, 0); }

    BOOL AppendTableToCatalog() { return m_catalog.AppendTable(m_table); }

    // A foreign key of `column` on `relatedColumn` of `relatedTable`, whose
    // changes and deletions cascade into this table. Only for a stored table.
    BOOL CreateRelationShip(const char* keyName, const char* relatedColumn, const char* relatedTable, const char* column)
    {
        try {
            m_table.AppendKey({ keyName, adKeyForeign, column, relatedTable, relatedColumn, adRICascade, adRICascade });
            return 1;
        } catch (const AdoError&) {
            return 0;
        }
    }

private:
    void CreateTableObject()
    {
        m_table = CatalogTable();
        m_table.Name = m_name;
    }

    std::string m_name;
    ADOCatalog& m_catalog;
    CatalogTable m_table;
};

// The four tables in their order; stops at the first that cannot be stored.
BOOL BuildTables(ADOCatalog& catalog)
{
    ADOConstructorTable photo("Photo", catalog);
    photo.AppendColumnInteger("PhotoID", true, true, true);
    photo.AppendColumnString("FullPath", true, 520);
    photo.AppendColumnDate("PhotoDate", false);
    // The whole size: files beyond 4 GB are common for videos and raw scans.
    photo.AppendColumn("FileSize", adBigInt, 0);
    photo.AppendColumnString("PhotoComment", false, 520);
    photo.AppendColumnDate("CreateDate", false);
    photo.AppendColumnBoolean("IsPrivate");
    if (!photo.AppendTableToCatalog())
        return 0;

    ADOConstructorTable list("KeywordList", catalog);
    list.AppendColumnInteger("KeywordID", true, true, true);
    list.AppendColumnString("DisplayName", true, 520);
    list.AppendColumnInteger("ParentID", true);
    list.AppendColumnInteger("UIOrder", false);
    if (!list.AppendTableToCatalog())
        return 0;

    ADOConstructorTable link("Keyword", catalog);
    link.AppendColumnInteger("PhotoID", true);
    link.AppendColumnInteger("KeywordID", true);
    if (!link.AppendTableToCatalog())
        return 0;
    // A link without its cascades would outlive its photo or keyword: a library
    // that lacks them is not finished.
    if (!link.CreateRelationShip("Photo-Keyword", "PhotoID", "Photo", "PhotoID")
        || !link.CreateRelationShip("KeywordList-Keyword", "KeywordID", "KeywordList", "KeywordID"))
        return 0;

    ADOConstructorTable folders("RegisteredFolders", catalog);
    folders.AppendColumnInteger("FolderID", true, true, true);
    folders.AppendColumnString("FolderPath", true, 520);
    folders.AppendColumnBoolean("bExcept");
    return folders.AppendTableToCatalog();
}

} // namespace

BOOL CreateLibraryFile(const std::string& path)
{
    ADOCatalog catalog(path);
    if (!catalog.Create())
        return 0; // an existing file, or none could be made
    BOOL built = catalog.Open() && BuildTables(catalog);
    if (built) {
        try {
            // The lookups by path, by date range, by keyword and by parent.
            Connection& c = catalog.GetConnection();
            c.Execute("CREATE INDEX IF NOT EXISTS PhotoFullPath ON Photo (FullPath)");
            // The path rides along with the date, so that the photos of a date range
            // are read from the index alone, in date order.
            c.Execute("CREATE INDEX IF NOT EXISTS PhotoPhotoDate ON Photo (PhotoDate, FullPath)");
            c.Execute("CREATE INDEX IF NOT EXISTS KeywordPhotoID ON Keyword (PhotoID)");
            c.Execute("CREATE INDEX IF NOT EXISTS KeywordKeywordID ON Keyword (KeywordID)");
            c.Execute("CREATE INDEX IF NOT EXISTS KeywordListParentID ON KeywordList (ParentID)");
            c.Execute("CREATE INDEX IF NOT EXISTS KeywordListDisplayName ON KeywordList (DisplayName)");
        } catch (const AdoError&) {
            built = 0;
        }
    }
    catalog.Close();
    if (built)
        return 1;
    // A library without all its tables would be taken for a damaged one at
    // the next start: the half-built file goes (it holds nothing yet).
    for (const char* suffix : { "-wal", "-shm", "-journal", "" })
        ::unlink((path + suffix).c_str());
    return 0;
}

BOOL ReadLibraryFinishedMark(const std::string& path, bool* locked)
{
    if (locked)
        *locked = false;
    try {
        Connection c;
        // Read on the interface thread at start-up, like the check.
        c.OpenReadOnly(ConnectionString(path), AdoCore::kLockWaitMs);
        RecordsetPtr rs = c.Execute("PRAGMA user_version");
        // A later version may count its own marks on from 1: any of them
        // says the first run finished.
        return rs && !rs->IsEOF() && rs->GetField(0L).AsInt64() >= 1;
    } catch (const AdoError& error) {
        if (locked)
            *locked = error.IsBusy();
        return 0;
    }
}

BOOL WriteLibraryFinishedMark(const std::string& path)
{
    try {
        Connection c;
        // Run on the interface thread: a file another program keeps locked
        // is given up on as quickly as the database thread does.
        c.Open(ConnectionString(path), false, AdoCore::kLockWaitMs);
        c.Execute("PRAGMA user_version = 1");
        c.Close();
        return 1;
    } catch (const AdoError&) {
        return 0;
    }
}

namespace {

int64_t FirstInteger(Connection& c, const char* sql)
{
    RecordsetPtr rs = c.Execute(sql);
    return rs && !rs->IsEOF() ? rs->GetField(0L).AsInt64() : 0;
}

void ReadLibrary(Connection& c, LibraryCheck& check, bool wholeFile)
{
    bool passed = true;
    if (wholeFile) {
        RecordsetPtr rs = c.Execute("PRAGMA quick_check");
        passed = rs && !rs->IsEOF() && rs->GetField(0L).AsText() == "ok";
    }
    const int64_t tables = FirstInteger(c, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                           "('Photo', 'KeywordList', 'Keyword', 'RegisteredFolders')");
    if (!passed || tables != 4) {
        check.State = LibraryState::Damaged;
        check.HoldsRows = !passed || FirstInteger(c, "SELECT COUNT(*) FROM sqlite_master") != 0;
        return;
    }
    check.State = LibraryState::Sound;
    check.Finished = FirstInteger(c, "PRAGMA user_version") >= 1;
    check.HoldsRows = FirstInteger(c, "SELECT EXISTS (SELECT 1 FROM Photo) OR EXISTS (SELECT 1 FROM KeywordList) OR "
                                      "EXISTS (SELECT 1 FROM Keyword) OR EXISTS (SELECT 1 FROM RegisteredFolders)") != 0;
}

} // namespace

LibraryCheck CheckLibraryFile(const std::string& path, bool wholeFile)
{
    LibraryCheck check;
    try {
        Connection c;
        // The start waits on the check: a file another program keeps locked
        // is reported in use at once, not after the engine's default wait.
        c.OpenReadOnly(ConnectionString(path), AdoCore::kLockWaitMs);
        ReadLibrary(c, check, wholeFile);
    } catch (const AdoError& error) {
        check.Failure = error.Failure();
        check.State = error.Failure() == AdoFailure::Damaged ? LibraryState::Damaged : LibraryState::Unreadable;
        check.Finished = false;
        check.HoldsRows = true;
    }
    // An empty file reads as an empty database; it holds nothing to keep.
    struct stat st {};
    if (check.State == LibraryState::Damaged && ::stat(path.c_str(), &st) == 0 && st.st_size == 0)
        check.HoldsRows = false;
    return check;
}

BOOL IsLibraryFileSound(const std::string& path) { return CheckLibraryFile(path).State == LibraryState::Sound; }

std::string LibraryFileStamp(const std::string& path)
{
    struct stat st {};
    for (const char* companion : { "-wal", "-journal" })
        if (::lstat((path + companion).c_str(), &st) == 0)
            return std::string();
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::string();
    char stamp[160];
    std::snprintf(stamp, sizeof stamp, "%llx:%llx:%lld:%lld.%09ld:%lld.%09ld", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                  static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
    return stamp;
}
