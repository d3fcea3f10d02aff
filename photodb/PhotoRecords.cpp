/*
 * Builds the SQL commands for rows of the Photo table and takes in what the queries return. Each
 * constructor prepares a statement with bound values or adds child commands. The OnResult methods
 * copy the rows into members before they call TellCallbackOnly, so the getters hold an answer only
 * once the command has run. An AdoError while reading ends the loop: what was read so far stays,
 * and TellCallbackOnly still follows.
 */
#include "photodb/PhotoRecords.h"

#include <strings.h>

GetPhotoID::GetPhotoID(const ListenerList* listeners, ADODBAccessor* callback, const char* fullPath)
    : IntByTextKeyAccessor(listeners, callback, "PhotoID", "Photo", "FullPath", fullPath)
{
}

GetPhotoPhotoDate::GetPhotoPhotoDate(const char* fullPath, ADODBAccessor* callback) : ADODBAccessor(nullptr, callback)
{
    SetSql("SELECT PhotoDate FROM Photo WHERE FullPath = ?", { AdoValue::Text(fullPath ? fullPath : "") });
}

BOOL GetPhotoPhotoDate::OnResult(Recordset* rs)
{
    if (rs) {
        try {
            for (; !rs->IsEOF(); rs->MoveNext()) {
                // Cleared for each row, so that a row without a date leaves zeros and not the date
                // of the row before; with several rows the last one counts.
                m_date = SYSTEMTIME {};
                AdoValue v = rs->GetField("PhotoDate");
                if (v.GetKind() == AdoValue::Kind::Date)
                    v.AsSystemTime(m_date);
            }
            rs->Close();
        } catch (const AdoError&) {
        }
    }
    return TellCallbackOnly(rs);
}

GetPhotoKeyword::GetPhotoKeyword(const char* fullPath, ADODBAccessor* callback) : ADODBAccessor(nullptr, callback)
{
    // The inner query collects the ids linked to the photo and IN only tests membership, so a
    // keyword linked twice still comes back once.
    SetSql("SELECT KeywordID, DisplayName FROM KeywordList WHERE KeywordID in (SELECT KeywordID  FROM Keyword, Photo  "
           "WHERE (Photo.FullPath = ?) AND (Keyword.PhotoID = Photo.PhotoID))",
           { AdoValue::Text(fullPath ? fullPath : "") });
}

BOOL GetPhotoKeyword::OnResult(Recordset* rs)
{
    if (rs) {
        try {
            for (; !rs->IsEOF(); rs->MoveNext()) {
                if (!m_keywords)
                    m_keywords = std::make_unique<std::vector<PhotoKeywordEntry>>();
                m_keywords->emplace_back(TextField(rs, "DisplayName"), IntField(rs, "KeywordID"));
            }
            rs->Close();
        } catch (const AdoError&) {
        }
    }
    return TellCallbackOnly(rs);
}

GetPhotoData::GetPhotoData(const char* fullPath, ADODBAccessor* callback)
    : ADODBAccessor(nullptr, callback), m_fullPath(fullPath ? fullPath : "")
{
    // GetResult finds these two by the text of their GetName and then casts them, so a renamed
    // class needs the same change there.
    AddChild(new GetPhotoPhotoDate(fullPath, nullptr));
    AddChild(new GetPhotoKeyword(fullPath, nullptr));
}

// Joins what the two children read into one PhotoData. The first call fixes the answer: called
// before the children have run, it would keep a zero date and no keywords for good.
PhotoData* GetPhotoData::GetResult()
{
    AccessorList* children = GetChildren();
    if (!children || m_data)
        return m_data.get();
    SYSTEMTIME date {};
    for (int i = 0; i < children->GetCount(); ++i) {
        ADODBAccessor* child = children->GetAt(i);
        if (strcasecmp(child->GetName(), "GetPhotoPhotoDate") == 0) {
            date = static_cast<GetPhotoPhotoDate*>(child)->GetDate();
            break;
        }
    }
    m_data = std::make_unique<PhotoData>(m_fullPath, date);
    for (int i = 0; i < children->GetCount(); ++i) {
        ADODBAccessor* child = children->GetAt(i);
        if (strcasecmp(child->GetName(), "GetPhotoKeyword") != 0)
            continue;
        if (const auto* keywords = static_cast<GetPhotoKeyword*>(child)->GetKeywords())
            for (const auto& k : *keywords)
                m_data->AddKeyword(k.DisplayName.c_str(), k.KeywordID);
    }
    return m_data.get();
}

// The insert selects its own bound values as a single row, which the NOT EXISTS test drops when
// the path is taken, so adding a path twice adds nothing. The path is bound twice, first as the
// value and last for that test.
CreatePhotoRecord::CreatePhotoRecord(const ListenerList* listeners, const PhotoRow* row) : ADODBAccessor(listeners)
{
    if (!row)
        return;
    // A date that does not convert is stored as NULL rather than failing the insert.
    AdoValue photoDate = DateValue(&row->PhotoDate);
    AdoValue createDate = DateValue(&row->CreateDate);
    // A path already in the library keeps its row (and its links): a second
    // row would show the photo twice.
    if (row->PhotoComment)
        SetSql("INSERT INTO Photo (FullPath, PhotoDate, PhotoComment, FileSize, CreateDate, IsPrivate) "
               "SELECT ?,?,?,?,?,? WHERE NOT EXISTS (SELECT 1 FROM Photo WHERE FullPath = ?)",
               { AdoValue::Text(row->FullPath), photoDate, AdoValue::Text(*row->PhotoComment),
                 AdoValue::Int64(row->FileSize), createDate, AdoValue::Bool(row->IsPrivate != 0),
                 AdoValue::Text(row->FullPath) });
    else
        SetSql("INSERT INTO Photo (FullPath, PhotoDate, FileSize, CreateDate, IsPrivate) "
               "SELECT ?,?,?,?,? WHERE NOT EXISTS (SELECT 1 FROM Photo WHERE FullPath = ?)",
               { AdoValue::Text(row->FullPath), photoDate, AdoValue::Int64(row->FileSize), createDate,
                 AdoValue::Bool(row->IsPrivate != 0), AdoValue::Text(row->FullPath) });
}

CreatePhotoRecords::CreatePhotoRecords(const ListenerList* listeners, const std::vector<PhotoRow>& rows)
    : ADODBAccessor(listeners)
{
    for (const PhotoRow& row : rows)
        AddChild(new CreatePhotoRecord(nullptr, &row));
}

UpdatePhotoDate::UpdatePhotoDate(const char* fullPath, const FILETIME* date) : ADODBAccessor(nullptr)
{
    AdoValue value = DateValue(date);
    // Without a usable date no statement is set, so the stored date is kept; CreatePhotoRecord by
    // contrast stores NULL.
    if (fullPath && !value.IsNull())
        SetSql("UPDATE Photo SET PhotoDate = ? WHERE FullPath = ?", { value, AdoValue::Text(fullPath) });
}

UpdatePhotoName::UpdatePhotoName(const ListenerList* listeners, int photoId, const char* fullPath)
    : ADODBAccessor(listeners)
{
    // Keyed by the id, so the row keeps its PhotoID and with it its keyword links. Other rows at
    // the new path are not looked for; DeletePhotoRecordsAtPathExcept removes those.
    SetSql("UPDATE Photo SET FullPath = ? WHERE PhotoID = ?",
           { AdoValue::Text(fullPath ? fullPath : ""), AdoValue::Int32(photoId) });
}

DeletePhotoRecordByPhotoID::DeletePhotoRecordByPhotoID(const ListenerList* listeners, int photoId)
    : ADODBAccessor(listeners)
{
    if (photoId > 0)
        SetSql("DELETE FROM Photo WHERE PhotoID = ?", { AdoValue::Int32(photoId) });
}

// The path must come without a trailing slash. For "/photos/a" the range runs from "/photos/a/" up
// to "/photos/a0": "/photos/a/x.jpg" is inside, "/photos/ab.jpg" and "/photos/a-1.jpg" are not. A
// range, unlike LIKE, needs no escaping of % or _ in folder names.
GetPhotosAtPath::GetPhotosAtPath(const std::string& path) : ADODBAccessor(nullptr)
{
    // Below the folder: every path that begins with "<folder>/", the range
    // up to the next byte after "/" in the texts' own byte order.
    SetSql("SELECT PhotoID, FullPath, FileSize FROM Photo WHERE FullPath = ? OR (FullPath >= ? AND FullPath < ?)",
           { AdoValue::Text(path), AdoValue::Text(path + '/'), AdoValue::Text(path + char('/' + 1)) });
}

BOOL GetPhotosAtPath::OnResult(Recordset* rs)
{
    if (rs) {
        try {
            const long id = ColumnIndex(rs, "PhotoID");
            const long fullPath = ColumnIndex(rs, "FullPath");
            for (; !rs->IsEOF(); rs->MoveNext()) {
                const AdoValue size = rs->GetField("FileSize");
                m_rows.push_back({ IntColumn(rs, id), TextColumn(rs, fullPath), size.IsNull() ? 0 : size.AsInt64() });
            }
            rs->Close();
        } catch (const AdoError&) {
        }
    }
    return TellCallbackOnly(rs);
}

// For "/photos/a/x.jpg" the inner replace gives "photosax.jpg"; rtrim takes off trailing
// characters found in that set and stops at the slash, leaving "/photos/a/".
GetPhotoFolders::GetPhotoFolders() : ADODBAccessor(nullptr)
{
    // A path cut after its last slash: trimming from the right every byte
    // but the slash leaves the folder with its slash.
    SetSql("SELECT DISTINCT rtrim(FullPath, replace(FullPath, '/', '')) AS Folder FROM Photo", {});
}

BOOL GetPhotoFolders::OnResult(Recordset* rs)
{
    if (rs) {
        try {
            const long folder = ColumnIndex(rs, "Folder");
            for (; !rs->IsEOF(); rs->MoveNext()) {
                std::string path = TextColumn(rs, folder);
                // The size test keeps the root: "/photos/a/" becomes "/photos/a", but "/" stays.
                while (path.size() > 1 && path.back() == '/')
                    path.pop_back();
                if (!path.empty())
                    m_folders.push_back(std::move(path));
            }
            rs->Close();
        } catch (const AdoError&) {
        }
    }
    return TellCallbackOnly(rs);
}

// Compares the whole path, so rows below a folder of that name stay. If keptPhotoId is no row at
// the path, every row there goes.
DeletePhotoRecordsAtPathExcept::DeletePhotoRecordsAtPathExcept(const std::string& path, int keptPhotoId)
    : ADODBAccessor(nullptr)
{
    SetSql("DELETE FROM Photo WHERE FullPath = ? AND PhotoID <> ?",
           { AdoValue::Text(path), AdoValue::Int32(keptPhotoId) });
}

UpdatePhotoFileSize::UpdatePhotoFileSize(const std::string& path, int64_t size) : ADODBAccessor(nullptr)
{
    SetSql("UPDATE Photo SET FileSize = ? WHERE FullPath = ?", { AdoValue::Int64(size), AdoValue::Text(path) });
}
