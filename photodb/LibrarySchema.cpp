#include "photodb/LibrarySchema.h"

#include "ado.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ConnectionString(const std::string& path) { return "Provider=Microsoft.JET.OLEDB.4.0;\nData Source=" + path + ";\n"; }

void Integer(CatalogTable& table, const char* name, bool required, bool autoIncrement, bool primaryKey)
{
    CatalogColumn& column = table.AppendColumn(name, adInteger, 0);
    if (!required)
        column.Attributes = adColNullable;
    column.AutoIncrement = autoIncrement;
    if (primaryKey) {
        CatalogKey key;
        key.Name = "PrimaryKey";
        key.Type = adKeyPrimary;
        key.Column = name;
        table.AppendKey(key);
    }
}

void Text(CatalogTable& table, const char* name, bool required)
{
    table.AppendColumn(name, adLongVarWChar, 520).Attributes = required ? 0 : adColNullable;
}

void Date(CatalogTable& table, const char* name) { table.AppendColumn(name, adDate, 20).Attributes = adColNullable; }

void Boolean(CatalogTable& table, const char* name) { table.AppendColumn(name, adBoolean, 0); }

CatalogKey Relation(const char* name, const char* column, const char* relatedTable)
{
    return { name, adKeyForeign, column, relatedTable, column, adRICascade, adRICascade };
}

} // namespace

BOOL CreateLibraryFile(const std::string& path)
{
    Catalog catalog;
    try {
        catalog.Create(ConnectionString(path));
    } catch (const AdoError&) {
        return 0; // an existing file, or none could be made
    }
    try {

        CatalogTable photo;
        photo.Name = "Photo";
        Integer(photo, "PhotoID", true, true, true);
        Text(photo, "FullPath", true);
        Date(photo, "PhotoDate");
        // The whole size: files beyond 4 GB are common for videos and raw scans.
        photo.AppendColumn("FileSize", adBigInt, 0);
        Text(photo, "PhotoComment", false);
        Date(photo, "CreateDate");
        Boolean(photo, "IsPrivate");
        catalog.AppendTable(photo);

        CatalogTable list;
        list.Name = "KeywordList";
        Integer(list, "KeywordID", true, true, true);
        Text(list, "DisplayName", true);
        Integer(list, "ParentID", true, false, false);
        Integer(list, "UIOrder", false, false, false);
        catalog.AppendTable(list);

        CatalogTable link;
        link.Name = "Keyword";
        Integer(link, "PhotoID", true, false, false);
        Integer(link, "KeywordID", true, false, false);
        catalog.AppendTable(link);
        link.AppendKey(Relation("Photo-Keyword", "PhotoID", "Photo"));
        link.AppendKey(Relation("KeywordList-Keyword", "KeywordID", "KeywordList"));

        CatalogTable folders;
        folders.Name = "RegisteredFolders";
        Integer(folders, "FolderID", true, true, true);
        Text(folders, "FolderPath", true);
        Boolean(folders, "bExcept");
        catalog.AppendTable(folders);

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
        catalog.CloseConnection();
        return 1;
    } catch (const AdoError&) {
        // A library without all its tables would be taken for a damaged one at
        // the next start: the half-built file goes (it holds nothing yet).
        catalog.CloseConnection();
        for (const char* suffix : { "-wal", "-shm", "-journal", "" })
            ::unlink((path + suffix).c_str());
        return 0;
    }
}

BOOL ReadLibraryFinishedMark(const std::string& path)
{
    try {
        Connection c;
        c.OpenReadOnly(ConnectionString(path));
        RecordsetPtr rs = c.Execute("PRAGMA user_version");
        return rs && !rs->IsEOF() && rs->GetField(0L).AsInt64() == 1;
    } catch (const AdoError&) {
        return 0;
    }
}

BOOL WriteLibraryFinishedMark(const std::string& path)
{
    try {
        Connection c;
        c.Open(ConnectionString(path));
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
    check.Finished = FirstInteger(c, "PRAGMA user_version") == 1;
    check.HoldsRows = FirstInteger(c, "SELECT EXISTS (SELECT 1 FROM Photo) OR EXISTS (SELECT 1 FROM KeywordList) OR "
                                      "EXISTS (SELECT 1 FROM Keyword) OR EXISTS (SELECT 1 FROM RegisteredFolders)") != 0;
}

} // namespace

LibraryCheck CheckLibraryFile(const std::string& path, bool wholeFile)
{
    LibraryCheck check;
    try {
        Connection c;
        c.OpenReadOnly(ConnectionString(path));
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
