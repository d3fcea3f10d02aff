/*
 * Builds the statements that read and change the KeywordList table and takes their answers out of
 * the recordsets. The SQL set here binds its values as parameters. An accessor that first needs
 * another value, such as a parent's id, adds a child accessor with itself as callback; CopyResult
 * then takes the finished child's result and sets the accessor's own statement from it. OnResult
 * reads the rows or the single number, and an AdoError on the way keeps what was stored so far.
 */
#include "photodb/KeywordRecords.h"

// KeywordList2 stands for the parent in the third condition, which finds the grandchildren. The
// first two conditions ignore it and so match once for every row of KeywordList2, hence the
// DISTINCT. With 40 under 12 under 3, asking for 3 gives 3, 12 and 40 by the first, second and
// third condition; a child of 40 is not reached.
const char kKeywordSubtreeSelect[] =
    "SELECT DISTINCT KeywordList1.KeywordID  FROM KeywordList AS KeywordList1, KeywordList AS KeywordList2  "
    "WHERE (KeywordList1.KeywordID = ?) OR (KeywordList1.ParentID = ?) OR  "
    "((KeywordList2.KeywordID = KeywordList1.ParentID) AND (KeywordList2.ParentID = ?))";

namespace {

// Stores the column of the first row as the record's result; no recordset, no row or an AdoError
// stores nothing. With keepZero off, a 0 is treated like a missing row. The recordset is closed
// but not released, as the callers still pass it on.
void ReadFirst(ADODBAccessor& record, Recordset* rs, const char* column, bool keepZero)
{
    if (!rs)
        return;
    try {
        if (!rs->IsEOF()) {
            int32_t v = ADODBAccessor::IntField(rs, column);
            if (v != 0 || keepZero)
                record.SetResult(v);
        }
        rs->Close();
    } catch (const AdoError&) {
    }
}

} // namespace

GetKeywordTableAll::GetKeywordTableAll(const ListenerList* listeners) : TableAccessor(listeners, "KeywordList") { }

BOOL GetKeywordTableAll::OnResult(Recordset* rs)
{
    if (rs) {
        // Set before reading, so that an empty table gives an empty list rather than none.
        m_hasRows = true;
        try {
            // The whole table: its columns are looked up once.
            const long idColumn = ColumnIndex(rs, "KeywordID");
            const long nameColumn = ColumnIndex(rs, "DisplayName");
            const long parentColumn = ColumnIndex(rs, "ParentID");
            const long orderColumn = ColumnIndex(rs, "UIOrder");
            for (; !rs->IsEOF(); rs->MoveNext()) {
                KeywordRow row;
                row.KeywordID = IntColumn(rs, idColumn);
                row.DisplayName = TextColumn(rs, nameColumn);
                row.ParentID = IntColumn(rs, parentColumn);
                row.UIOrder = IntColumn(rs, orderColumn);
                // A row without a name is dropped; its children then find no parent in a
                // KeywordTree built from these rows and stay out too.
                if (!row.DisplayName.empty())
                    m_rows.push_back(std::move(row));
            }
            rs->Close();
        } catch (const AdoError&) {
        }
    }
    PostDone();
    if (rs)
        rs->Release();
    // Only the pointer is compared here; the recordset itself must not be used after Release.
    return rs != nullptr;
}

bool GetKeywordTableAll::GetRowsWithParent(int32_t parentId, std::vector<KeywordRow>& out) const
{
    bool found = false;
    for (const KeywordRow& row : m_rows)
        if (row.ParentID == parentId) {
            out.push_back(row);
            found = true;
        }
    return found;
}

GetKeywordID::GetKeywordID(const ListenerList* listeners, ADODBAccessor* callback, const char* displayName)
    : IntByTextKeyAccessor(listeners, callback, "KeywordID", "KeywordList", "DisplayName", displayName)
{
}

GetKeywordUIOrder::GetKeywordUIOrder(const ListenerList* listeners, ADODBAccessor* callback, int keywordId)
    : ADODBAccessor(listeners, callback)
{
    SetSql("SELECT UIOrder FROM KeywordList WHERE KeywordID = ?", { AdoValue::Int32(keywordId) });
}

GetKeywordUIOrder::GetKeywordUIOrder(const ListenerList* listeners, ADODBAccessor* callback, const char* displayName)
    : ADODBAccessor(listeners, callback)
{
    SetSql("SELECT UIOrder FROM KeywordList WHERE DisplayName = ?", { AdoValue::Text(displayName ? displayName : "") });
}

// An order of 0 is not stored, so it cannot be told from a keyword that was not found.
BOOL GetKeywordUIOrder::OnResult(Recordset* rs)
{
    ReadFirst(*this, rs, "UIOrder", false);
    return TellCallbackOnly(rs);
}

GetKeywordUIOrderMax::GetKeywordUIOrderMax(const ListenerList* listeners, ADODBAccessor* callback, int parentId)
    : ADODBAccessor(listeners, callback)
{
    Format(parentId);
}

GetKeywordUIOrderMax::GetKeywordUIOrderMax(const ListenerList* listeners, ADODBAccessor* callback,
                                           const char* parentName)
    : ADODBAccessor(listeners, callback)
{
    // No statement can be set yet: it needs the parent's id, which arrives in CopyResult.
    AddChild(new GetKeywordID(nullptr, this, parentName));
}

void GetKeywordUIOrderMax::Format(int parentId)
{
    SetSql("SELECT MAX(UIOrder) AS MaxUIOrder FROM KeywordList WHERE ParentID = ?", { AdoValue::Int32(parentId) });
}

BOOL GetKeywordUIOrderMax::OnResult(Recordset* rs)
{
    // MAX without GROUP BY answers one row even for a parent without children, so a 0 is kept as a
    // proper answer.
    ReadFirst(*this, rs, "MaxUIOrder", true);
    return TellCallbackOnly(rs);
}

BOOL GetKeywordUIOrderMax::CopyResult(ADODBAccessor* finished)
{
    if (!finished || finished == this)
        return 0;
    // Compared as std::string, since comparing two char pointers would test addresses, not text.
    if (std::string(finished->GetName()) != "GetKeywordID")
        return 0;
    Format(static_cast<int>(finished->GetResult()));
    return 1;
}

GetKeywordName::GetKeywordName(const ListenerList* listeners, ADODBAccessor* callback, int keywordId)
    : TextByIntKeyAccessor(listeners, callback, "DisplayName", "KeywordList", "KeywordID", keywordId)
{
}

GetParentKeywordID::GetParentKeywordID(const ListenerList* listeners, const char* displayName,
                                       ADODBAccessor* callback)
    : IntByTextKeyAccessor(listeners, callback, "ParentID", "KeywordList", "DisplayName", displayName)
{
}

CreateKeywordRecord::CreateKeywordRecord(const ListenerList* listeners, int parentId, const char* displayName,
                                         int uiOrder)
    : ADODBAccessor(listeners), m_displayName(displayName ? displayName : ""), m_parentId(parentId),
      m_uiOrder(uiOrder)
{
    // For -1 the insert waits for the highest order among the siblings: with 1, 2 and 7 taken,
    // CopyResult makes it 8.
    if (uiOrder == -1)
        AddChild(new GetKeywordUIOrderMax(nullptr, this, parentId));
    else
        Format();
}

CreateKeywordRecord::CreateKeywordRecord(const ListenerList* listeners, const char* parentName,
                                         const char* displayName, int uiOrder)
    : ADODBAccessor(listeners), m_displayName(displayName ? displayName : ""), m_uiOrder(uiOrder)
{
    if (!parentName)
        return;
    AddChild(new GetKeywordID(nullptr, this, parentName));
    // Both lookups report to this record, and the insert is complete only once both have.
    if (uiOrder == -1)
        AddChild(new GetKeywordUIOrderMax(nullptr, this, parentName));
}

void CreateKeywordRecord::Format()
{
    // The insert answers the id it gave: names repeat across the tree, so the
    // new keyword cannot be found again by its name.
    SetSql("INSERT INTO KeywordList (DisplayName,ParentID,UIOrder) VALUES (?,?,?) RETURNING KeywordID",
           { AdoValue::Text(m_displayName), AdoValue::Int32(m_parentId), AdoValue::Int32(m_uiOrder) });
}

BOOL CreateKeywordRecord::OnResult(Recordset* rs)
{
    ReadFirst(*this, rs, "KeywordID", false);
    return ADODBAccessor::OnResult(rs);
}

// A result from GetKeywordUIOrderMax sets the order, one from any other accessor the parent id.
// Since they fill different members and the statement is formatted anew after each, the children
// may finish in either order.
BOOL CreateKeywordRecord::CopyResult(ADODBAccessor* finished)
{
    if (!finished || finished == this)
        return 0;
    if (std::string(finished->GetName()) == "GetKeywordUIOrderMax")
        m_uiOrder = static_cast<int32_t>(finished->GetResult()) + 1;
    else
        m_parentId = static_cast<int32_t>(finished->GetResult());
    Format();
    return 1;
}

UpdateKeywordName::UpdateKeywordName(const ListenerList* listeners, int keywordId, const char* displayName)
    : ADODBAccessor(listeners)
{
    SetSql("UPDATE KeywordList SET DisplayName = ? WHERE KeywordID = ?",
           { AdoValue::Text(displayName ? displayName : ""), AdoValue::Int32(keywordId) });
}

UpdateKeywordListUIOrder::UpdateKeywordListUIOrder(const ListenerList* listeners, int keywordId, int uiOrder)
    : ADODBAccessor(listeners)
{
    // Bound in the order of the question marks, the new value before the id; swapped, the two
    // integers would still run but change another row.
    SetSql("UPDATE KeywordList SET UIOrder = ? WHERE KeywordID = ?",
           { AdoValue::Int32(uiOrder), AdoValue::Int32(keywordId) });
}

UpdateKeywordListUIOrderMulti::UpdateKeywordListUIOrderMulti(const ListenerList* listeners,
                                                             const std::vector<int>& keywordIds)
    : ADODBAccessor(listeners)
{
    // The list {12, 40, 7} gives 12 order 1, 40 order 2 and 7 order 3; an empty list adds no
    // child.
    int order = 1;
    for (int id : keywordIds)
        AddChild(new UpdateKeywordListUIOrder(nullptr, id, order++));
}

UpdateKeywordListParentID::UpdateKeywordListParentID(const ListenerList* listeners, int keywordId, int parentId)
    : ADODBAccessor(listeners)
{
    // Only this row changes: the children name their parent by id and move along. A keyword put
    // under its own descendant forms a loop, which KeywordTree leaves out.
    SetSql("UPDATE KeywordList SET ParentID = ? WHERE KeywordID = ?",
           { AdoValue::Int32(parentId), AdoValue::Int32(keywordId) });
}

DeleteKeywordListRecordByKeywordID::DeleteKeywordListRecordByKeywordID(const ListenerList* listeners, int keywordId)
    : ADODBAccessor(listeners)
{
    // The sub-select holds three question marks, so the id is bound three times; a change to its
    // conditions must be matched here.
    SetSql(std::string("DELETE FROM KeywordList WHERE KeywordID IN (") + kKeywordSubtreeSelect + ") ",
           { AdoValue::Int32(keywordId), AdoValue::Int32(keywordId), AdoValue::Int32(keywordId) });
}
