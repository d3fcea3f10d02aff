/*
 * Builds the SQL that reads, adds and removes the rows tying photos to keywords. The two reading
 * classes walk their recordset in OnResult, keep the values in a member for the callback to fetch,
 * and end in TellCallbackOnly. CreatePhotoKeyword accepts a path or a name in place of an id; it
 * then adds lookup accessors as children, takes their results in CopyResult, and has an INSERT
 * only while both ids are above zero.
 */
#include "photodb/LinkRecords.h"

#include "photodb/KeywordRecords.h"
#include "photodb/PhotoRecords.h"

#include <cstring>

namespace {

// The subtree statements compare the same id in three places, and each '?' needs a value of its
// own.
std::vector<AdoValue> ThreeTimes(int id) { return { AdoValue::Int32(id), AdoValue::Int32(id), AdoValue::Int32(id) }; }

} // namespace

GetPhotoListByKeyword::GetPhotoListByKeyword(const ListenerList* listeners, ADODBAccessor* callback, int keywordId)
    : ADODBAccessor(listeners, callback)
{
    // An id of zero or less leaves the accessor without a statement.
    if (keywordId > 0)
        SetSql("SELECT PhotoID FROM Keyword WHERE ( Keyword.KeywordID = ?)", { AdoValue::Int32(keywordId) });
}

BOOL GetPhotoListByKeyword::OnResult(Recordset* rs)
{
    if (rs) {
        // Made before the first row is read, so an empty list means no rows, while a null one
        // means no recordset.
        m_ids = std::make_unique<std::vector<int32_t>>();
        // An error midway keeps the ids read so far, and TellCallbackOnly still runs.
        try {
            for (; !rs->IsEOF(); rs->MoveNext())
                m_ids->push_back(IntField(rs, "PhotoID"));
            rs->Close();
        } catch (const AdoError&) {
        }
    }
    return TellCallbackOnly(rs);
}

GetPhotos::GetPhotos(int keywordId, ADODBAccessor* callback) : ADODBAccessor(nullptr, callback)
{
    if (keywordId == 1) {
        SetSql("SELECT FullPath FROM Photo");
        return;
    }
    // For id 5 with child 9 and grandchild 12, KeywordList1 matches 5 by its own id, 9 by its
    // parent, and 12 because its parent 9 appears in KeywordList2 with parent 5. A child of 12 is
    // not matched. A photo linked to both 5 and 9 comes back once, since IN only tests membership.
    SetSql("SELECT Photo.FullPath FROM Photo WHERE PhotoID IN (SELECT DISTINCT Keyword.PhotoID  FROM Keyword  "
           "WHERE KeywordID IN   (SELECT DISTINCT KeywordList1.KeywordID   FROM KeywordList AS KeywordList1, "
           "KeywordList AS KeywordList2   WHERE (KeywordList1.KeywordID = ?) OR (KeywordList1.ParentID = ?) OR "
           "((KeywordList2.ParentID = ?) AND (KeywordList2.KeywordID = KeywordList1.ParentID))   ))",
           ThreeTimes(keywordId));
}

BOOL GetPhotos::OnResult(Recordset* rs)
{
    if (rs) {
        try {
            for (; !rs->IsEOF(); rs->MoveNext()) {
                std::string path = TextField(rs, "FullPath");
                if (!path.empty())
                    m_paths.push_back(std::move(path));
            }
            rs->Close();
        } catch (const AdoError&) {
        }
    }
    return TellCallbackOnly(rs);
}

CreatePhotoKeyword::CreatePhotoKeyword(const ListenerList* listeners, int photoId, int keywordId)
    : ADODBAccessor(listeners), m_photoId(photoId), m_keywordId(keywordId)
{
    Format();
}

CreatePhotoKeyword::CreatePhotoKeyword(const ListenerList* listeners, int photoId, const char* keywordName)
    : ADODBAccessor(listeners), m_photoId(photoId)
{
    // Without a name no lookup is added, so the keyword id stays 0 and no statement is set.
    if (keywordName)
        AddChild(new GetKeywordID(nullptr, this, keywordName));
}

CreatePhotoKeyword::CreatePhotoKeyword(const ListenerList* listeners, const char* fullPath, int keywordId)
    : ADODBAccessor(listeners), m_keywordId(keywordId)
{
    if (fullPath)
        AddChild(new GetPhotoID(nullptr, this, fullPath));
}

CreatePhotoKeyword::CreatePhotoKeyword(const ListenerList* listeners, const char* fullPath, const char* keywordName)
    : ADODBAccessor(listeners)
{
    // Both lookups or neither: one id alone could never give a link.
    if (fullPath && keywordName) {
        AddChild(new GetPhotoID(nullptr, this, fullPath));
        AddChild(new GetKeywordID(nullptr, this, keywordName));
    }
}

// A link needs both ids: a row with a zero id would point at nothing. A link
// made before is not made twice (the photo would be listed twice under the
// keyword); the photo's few links are looked through, not the keyword's many
// (the '+' keeps the engine from choosing the keyword's index).
void CreatePhotoKeyword::Format()
{
    if (m_photoId > 0 && m_keywordId > 0)
        SetSql("INSERT INTO Keyword (PhotoID,KeywordID) SELECT ?,? "
               "WHERE NOT EXISTS (SELECT 1 FROM Keyword WHERE PhotoID = ? AND +KeywordID = ?)",
               { AdoValue::Int32(m_photoId), AdoValue::Int32(m_keywordId), AdoValue::Int32(m_photoId),
                 AdoValue::Int32(m_keywordId) });
    else
        ClearSql();
}

BOOL CreatePhotoKeyword::CopyResult(ADODBAccessor* finished)
{
    if (!finished || finished == this || finished->GetResult() == 0)
        return 0;
    // The result is told apart by the accessor's name, so these strings must match what the lookup
    // classes return from GetName.
    if (std::strcmp(finished->GetName(), "GetKeywordID") == 0)
        m_keywordId = static_cast<int32_t>(finished->GetResult());
    else if (std::strcmp(finished->GetName(), "GetPhotoID") == 0)
        m_photoId = static_cast<int32_t>(finished->GetResult());
    else
        return 0;
    // Run after each lookup: with two of them, the first leaves one id at 0 and the statement
    // cleared, and the second completes it, in whichever order they finish.
    Format();
    return 1;
}

DeleteKeywordRecordByPhotoID::DeleteKeywordRecordByPhotoID(const ListenerList* listeners, int photoId, int keywordId)
    : ADODBAccessor(listeners)
{
    if (keywordId > 0)
        SetSql("DELETE FROM Keyword WHERE KeywordID = ? AND PhotoID = ?",
               { AdoValue::Int32(keywordId), AdoValue::Int32(photoId) });
    else
        SetSql("DELETE FROM Keyword WHERE PhotoID = ?", { AdoValue::Int32(photoId) });
}

DeleteKeywordRecordByKeywordID::DeleteKeywordRecordByKeywordID(const ListenerList* listeners, int keywordId)
    : ADODBAccessor(listeners)
{
    SetSql(std::string("DELETE FROM Keyword WHERE KeywordID IN (") + kKeywordSubtreeSelect + ") ",
           ThreeTimes(keywordId));
}
