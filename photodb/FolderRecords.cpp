/*
 * Builds the parameterised statements that read, add, change and delete rows of RegisteredFolders,
 * and turns the result of the full read into row structures. Each list of values must keep the
 * order of the ? marks in its statement. An OnResult that receives a recordset also has to release
 * it.
 */
#include "photodb/FolderRecords.h"

GetRegisteredTableAll::GetRegisteredTableAll(const ListenerList* listeners)
    : TableAccessor(listeners, "RegisteredFolders")
{
}

BOOL GetRegisteredTableAll::OnResult(Recordset* rs)
{
    // Leaving m_rows unset here lets GetRows tell a failed statement from an empty table.
    if (!rs)
        return 0;
    m_rows = std::make_unique<std::vector<RegisteredFolderRow>>();
    try {
        for (; !rs->IsEOF(); rs->MoveNext()) {
            RegisteredFolderRow row;
            row.FolderID = IntField(rs, "FolderID");
            row.FolderPath = TextField(rs, "FolderPath");
            AdoValue except = rs->GetField("bExcept");
            // A value of another kind, such as Null, leaves the row at 0, not excluded.
            if (except.GetKind() == AdoValue::Kind::Bool)
                row.bExcept = except.AsBool() ? 1 : 0;
            if (!row.FolderPath.empty())
                m_rows->push_back(row);
        }
        rs->Close();
    } catch (const AdoError&) {
    }
    // Standing after the catch, this runs after a read error too; the rows collected until then
    // are kept.
    rs->Release();
    return 1;
}

BOOL GetRegisteredRecord::OnResult(Recordset* rs)
{
    if (rs)
        rs->Release();
    // Only the pointer is tested, as the recordset is already released.
    return rs != nullptr;
}

CreateRegisterFolderRecor::CreateRegisterFolderRecor(const ListenerList* listeners, const char* folderPath,
                                                     BOOL except)
    : ADODBAccessor(listeners)
{
    SetSql("INSERT INTO RegisteredFolders (FolderPath, bExcept) VALUES (?, ?)",
           { AdoValue::Text(folderPath ? folderPath : ""), AdoValue::Bool(except != 0) });
}

UpdateRegisteredFolderPath::UpdateRegisteredFolderPath(int folderId, const std::string& folderPath)
    : ADODBAccessor(nullptr)
{
    SetSql("UPDATE RegisteredFolders SET FolderPath = ? WHERE FolderID = ?",
           { AdoValue::Text(folderPath), AdoValue::Int32(folderId) });
}

DeleteRegisteredFolder::DeleteRegisteredFolder(int folderId) : ADODBAccessor(nullptr)
{
    SetSql("DELETE FROM RegisteredFolders WHERE FolderID = ?", { AdoValue::Int32(folderId) });
}
