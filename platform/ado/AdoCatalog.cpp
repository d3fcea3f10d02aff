/*
 * Turns table descriptions held in memory into SQLite statements, and reads a stored schema back
 * into the same descriptions. A Catalog works on one connection, which Create or
 * SetActiveConnection must open before a table is stored or read. A key appended to a table that
 * isn't stored yet is only remembered, and AppendTable writes it with the columns. Storing ties
 * the table to its catalog, and from then on a new key rebuilds the stored table first.
 */
#include "ado/AdoPrivate.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lum::ado;

namespace {

// These names are also what TypeFromStorage reads back, so the two must change together. The way
// back isn't exact: adSmallInt is stored as INTEGER and returns as adInteger, and types without a
// case of their own become TEXT and return as adLongVarWChar.
const char* StorageType(const CatalogColumn& column)
{
    switch (column.Type) {
    case adSmallInt:
    case adInteger: return "INTEGER";
    case adBigInt: return "BIGINT";
    case adDouble: return "DOUBLE";
    case adDate: return "DATETIME";
    case adBoolean: return "BOOLEAN";
    default: return "TEXT";
    }
}

const char* RuleText(RuleEnum rule)
{
    switch (rule) {
    case adRICascade: return "CASCADE";
    case adRISetNull: return "SET NULL";
    case adRISetDefault: return "SET DEFAULT";
    default: return "NO ACTION";
    }
}

// Null when the table has no primary key. The pointer leads into table.Keys and lasts only as long
// as that vector is unchanged.
const CatalogKey* PrimaryKeyOf(const CatalogTable& table)
{
    for (const CatalogKey& key : table.Keys)
        if (key.Type == adKeyPrimary)
            return &key;
    return nullptr;
}

// The name is a parameter of its own because a rebuild creates the same table under a temporary
// name.
std::string CreateTableSql(const CatalogTable& table, const std::string& name)
{
    const CatalogKey* primary = PrimaryKeyOf(table);
    std::string sql = "CREATE TABLE " + QuoteIdentifier(name) + " (";
    bool first = true;
    // Set once the key stands in its column's definition. The loop over the keys then leaves it
    // out, as SQLite refuses a table with two PRIMARY KEY clauses.
    bool primaryInline = false;
    for (const CatalogColumn& column : table.Columns) {
        if (!first)
            sql += ", ";
        first = false;
        sql += QuoteIdentifier(column.Name) + " " + StorageType(column);
        // Without regard to case, as SQLite compares column names.
        bool isPrimary = primary && strcasecmp(primary->Column.c_str(), column.Name.c_str()) == 0;
        // An auto-increment integer key is the row id itself: it counts from 1 and
        // never hands out an id again, as the library's records expect.
        if (isPrimary && column.AutoIncrement && (column.Type == adInteger || column.Type == adBigInt)) {
            sql += " PRIMARY KEY AUTOINCREMENT";
            primaryInline = true;
        }
        if (column.Type == adBoolean)
            sql += " NOT NULL DEFAULT 0"; // a yes/no column is never null
        else if (!(column.Attributes & adColNullable))
            sql += " NOT NULL";
    }
    // Table constraints have to follow all the column definitions, so the keys get a loop of their
    // own.
    for (const CatalogKey& key : table.Keys) {
        if (key.Type == adKeyPrimary && !primaryInline)
            sql += ", CONSTRAINT " + QuoteIdentifier(key.Name) + " PRIMARY KEY (" + QuoteIdentifier(key.Column) + ")";
        else if (key.Type == adKeyUnique)
            sql += ", CONSTRAINT " + QuoteIdentifier(key.Name) + " UNIQUE (" + QuoteIdentifier(key.Column) + ")";
        else if (key.Type == adKeyForeign)
            sql += ", CONSTRAINT " + QuoteIdentifier(key.Name) + " FOREIGN KEY (" + QuoteIdentifier(key.Column)
                + ") REFERENCES " + QuoteIdentifier(key.RelatedTable) + " (" + QuoteIdentifier(key.RelatedColumn)
                + ") ON UPDATE " + RuleText(key.UpdateRule) + " ON DELETE " + RuleText(key.DeleteRule);
    }
    sql += ")";
    return sql;
}

DataTypeEnum TypeFromStorage(const std::string& declared)
{
    std::string t = declared;
    for (char& c : t)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (t == "INTEGER")
        return adInteger;
    if (t == "BIGINT")
        return adBigInt;
    if (t == "DOUBLE")
        return adDouble;
    if (t == "DATETIME")
        return adDate;
    if (t == "BOOLEAN")
        return adBoolean;
    return adLongVarWChar;
}

} // namespace

CatalogColumn& CatalogTable::AppendColumn(const std::string& name, DataTypeEnum type, long definedSize)
{
    // Names that differ only in case count as the same, so "Name" is refused when "NAME" is there.
    if (name.empty() || FindColumn(name))
        throw AdoError(E_INVALIDARG, "a column needs a new, non-empty name");
    CatalogColumn column;
    column.Name = name;
    column.Type = type;
    column.DefinedSize = definedSize;
    Columns.push_back(column);
    // The reference leads into the vector, so the next AppendColumn may invalidate it. Set the
    // attributes of a column before adding another.
    return Columns.back();
}

CatalogColumn* CatalogTable::FindColumn(const std::string& name)
{
    for (CatalogColumn& column : Columns)
        if (strcasecmp(column.Name.c_str(), name.c_str()) == 0)
            return &column;
    return nullptr;
}

void CatalogTable::AppendKey(const CatalogKey& key)
{
    // The check comes before anything is changed. For a stored table the rebuild also comes before
    // the push: if it throws, the description still matches what is stored.
    if (!FindColumn(key.Column))
        throw AdoError(E_INVALIDARG, "the key's column is not in the table");
    if (ParentCatalog)
        ParentCatalog->AddKeyToStoredTable(*this, key);
    Keys.push_back(key);
}

Catalog::Catalog() = default;
Catalog::~Catalog() = default;

void Catalog::Create(const std::string& connectionString)
{
    std::string path = DataSourceFromConnectionString(connectionString);
    if (path.empty())
        throw AdoError(E_INVALIDARG, "no data source in the connection string");
    m_connection.Close();
    // The file is made here, not by the engine: exclusively (never over a file
    // or a planted link) and private to its owner, since it lists the user's
    // photos; the engine's journal and log files copy its mode.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Saved at once, since building the message may change errno.
        const int error = errno;
        if (error == EEXIST)
            throw AdoError(E_FAIL, "the database file exists already: " + path);
        throw AdoError(E_FAIL, "create " + path + ": " + std::strerror(error), FailureOf(SQLITE_CANTOPEN, error));
    }
    ::fchmod(fd, 0600); // whatever the umask took away
    ::close(fd);
    try {
        m_connection.Open(connectionString, true);
    } catch (const AdoError&) {
        // Nothing but the empty file is there yet: a failed creation leaves no
        // file that a later start would take for a damaged library.
        m_connection.Close();
        // The engine's side files are the path plus a suffix; the empty suffix, last in the list,
        // removes the database file itself. The connection is closed before this, so nothing holds
        // them open.
        for (const char* suffix : { "-wal", "-shm", "-journal", "" })
            ::unlink((path + suffix).c_str());
        throw;
    }
}

void Catalog::SetActiveConnection(const std::string& connectionString)
{
    // A connection to the same file is kept. Otherwise the old one is closed before the new one is
    // opened, so when opening throws, the catalog has no connection left.
    if (m_connection.IsOpen() && m_connection.GetPath() == DataSourceFromConnectionString(connectionString))
        return;
    m_connection.Close();
    m_connection.Open(connectionString);
}

void Catalog::CloseConnection() { m_connection.Close(); }

void Catalog::AppendTable(CatalogTable& table)
{
    if (!m_connection.IsOpen())
        throw AdoError(E_FAIL, "the catalog has no connection");
    if (table.Name.empty() || table.Columns.empty())
        throw AdoError(E_INVALIDARG, "a table needs a name and columns");
    m_connection.Execute(CreateTableSql(table, table.Name));
    // Set only after the statement has succeeded, so a table that failed to be stored still takes
    // keys in memory. The table keeps a plain pointer, so the catalog must outlive its use.
    table.ParentCatalog = this;
}

// The engine cannot add a constraint to a stored table: build the table anew
// with the key, move its rows over and put it in the old one's place, all in
// one transaction.
void Catalog::AddKeyToStoredTable(CatalogTable& table, const CatalogKey& key)
{
    // Works on a copy that gets the new key; the caller adds it to the real description after
    // success. The key must not be in table.Keys already, or it would be written twice.
    CatalogTable changed = table;
    changed.Keys.push_back(key);
    const std::string temp = table.Name + "__rebuild";
    // SQLite ignores this setting inside a transaction, so it is changed before the transaction
    // begins. With enforcement on, DROP TABLE would first delete the rows, and that could cascade
    // into tables that refer to them.
    m_connection.Execute("PRAGMA foreign_keys = OFF");
    try {
        m_connection.BeginTrans();
        m_connection.Execute(CreateTableSql(changed, temp));
        // Copies by position, so the description must list the same columns in the same order as
        // the stored table. Rows that break a new unique or primary key make this statement fail.
        m_connection.Execute("INSERT INTO " + QuoteIdentifier(temp) + " SELECT * FROM " + QuoteIdentifier(table.Name));
        m_connection.Execute("DROP TABLE " + QuoteIdentifier(table.Name));
        m_connection.Execute("ALTER TABLE " + QuoteIdentifier(temp) + " RENAME TO " + QuoteIdentifier(table.Name));
        RecordsetPtr check = m_connection.Execute("PRAGMA foreign_key_check(" + QuoteIdentifier(table.Name) + ")");
        if (check && !check->IsEOF())
            throw AdoError(static_cast<HRESULT>(0x80040E2Fu), "rows of " + table.Name + " break the new key");
        m_connection.CommitTrans();
    } catch (...) {
        // A rollback can fail too, for example when the transaction never began. That error is
        // dropped so that the first one reaches the caller.
        try {
            m_connection.RollbackTrans();
        } catch (const AdoError&) {
        }
        // Again outside the transaction, where the setting takes effect.
        m_connection.Execute("PRAGMA foreign_keys = ON");
        throw;
    }
    m_connection.Execute("PRAGMA foreign_keys = ON");
}

std::vector<CatalogTable> Catalog::ReadTables()
{
    std::vector<CatalogTable> tables;
    // Names starting with sqlite_ belong to the engine, such as the sequence table it keeps for
    // AUTOINCREMENT.
    RecordsetPtr names = m_connection.Execute(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
    while (names && !names->IsEOF()) {
        CatalogTable table;
        table.Name = names->GetField("name").AsText();
        std::string sql;
        RecordsetPtr info = m_connection.Execute("PRAGMA table_info(" + QuoteIdentifier(table.Name) + ")");
        while (info && !info->IsEOF()) {
            CatalogColumn column;
            column.Name = info->GetField("name").AsText();
            column.Type = TypeFromStorage(info->GetField("type").AsText());
            bool notNull = info->GetField("notnull").AsInt64() != 0;
            // Mirrors CreateTableSql, where a yes/no column is NOT NULL whatever its attributes
            // say.
            column.Attributes = notNull || column.Type == adBoolean ? 0 : adColNullable;
            if (info->GetField("pk").AsInt64() != 0) {
                CatalogKey key;
                key.Name = "PrimaryKey";
                key.Type = adKeyPrimary;
                key.Column = column.Name;
                table.Keys.push_back(key);
                // table_info doesn't report auto-increment, so the stored CREATE TABLE text is
                // searched for the word.
                RecordsetPtr seq = m_connection.Execute(
                    "SELECT 1 FROM sqlite_master WHERE name = ? AND sql LIKE '%AUTOINCREMENT%'",
                    { AdoValue::Text(table.Name) });
                column.AutoIncrement = seq && !seq->IsEOF();
            }
            table.Columns.push_back(column);
            info->MoveNext();
        }
        RecordsetPtr foreign = m_connection.Execute("PRAGMA foreign_key_list(" + QuoteIdentifier(table.Name) + ")");
        while (foreign && !foreign->IsEOF()) {
            CatalogKey key;
            key.Type = adKeyForeign;
            key.Column = foreign->GetField("from").AsText();
            key.RelatedTable = foreign->GetField("table").AsText();
            key.RelatedColumn = foreign->GetField("to").AsText();
            key.UpdateRule = foreign->GetField("on_update").AsText() == "CASCADE" ? adRICascade : adRINone;
            key.DeleteRule = foreign->GetField("on_delete").AsText() == "CASCADE" ? adRICascade : adRINone;
            table.Keys.push_back(key);
            foreign->MoveNext();
        }
        tables.push_back(std::move(table));
        names->MoveNext();
    }
    return tables;
}
