#include "photodb/LibrarySchema.h"

#include "ado.h"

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
    try {
        Catalog catalog;
        catalog.Create(ConnectionString(path));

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
        return 0;
    }
}

BOOL ReadLibraryFinishedMark(const std::string& path)
{
    try {
        Connection c;
        c.Open(ConnectionString(path));
        RecordsetPtr rs = c.Execute("PRAGMA user_version");
        BOOL finished = rs && !rs->IsEOF() && rs->GetField(0L).AsInt64() == 1;
        rs = RecordsetPtr();
        c.Close();
        return finished;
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

BOOL IsLibraryFileSound(const std::string& path)
{
    try {
        Connection c;
        c.Open(ConnectionString(path));
        RecordsetPtr rs = c.Execute("PRAGMA quick_check");
        BOOL sound = rs && !rs->IsEOF() && rs->GetField(0L).AsText() == "ok";
        rs = RecordsetPtr();
        if (sound) {
            RecordsetPtr tables = c.Execute("SELECT COUNT(*) AS N FROM sqlite_master WHERE type = 'table' AND name IN "
                                            "('Photo', 'KeywordList', 'Keyword', 'RegisteredFolders')");
            sound = tables && tables->GetField("N").AsInt64() == 4;
        }
        c.Close();
        return sound;
    } catch (const AdoError&) {
        return 0;
    }
}
