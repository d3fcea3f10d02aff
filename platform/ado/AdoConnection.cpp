#include "ado/AdoPrivate.h"

#include "checked_mutex.h"
#include "kernel/FileObject.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <strings.h>

namespace lum::ado {

namespace {

HRESULT ResultForEngineCode(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return static_cast<HRESULT>(0x80004005u);
    case SQLITE_CANTOPEN: return static_cast<HRESULT>(0x80004005u);
    case SQLITE_CONSTRAINT: return static_cast<HRESULT>(0x80040E2Fu); // integrity violation
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return static_cast<HRESULT>(0x80004005u);
    default: return E_FAIL;
    }
}

} // namespace

AdoFailure FailureOf(int rc, int systemError)
{
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return AdoFailure::Damaged;
    case SQLITE_FULL: return AdoFailure::DiskFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return AdoFailure::Busy;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH: return AdoFailure::AccessDenied;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        // The engine folds every failed system call into these two; the error
        // number of the call tells a full disk and a refusal from the rest.
        switch (systemError) {
        case ENOSPC:
        case EDQUOT: return AdoFailure::DiskFull;
        case EACCES:
        case EPERM:
        case EROFS: return AdoFailure::AccessDenied;
        default: return AdoFailure::IoError;
        }
    default: return AdoFailure::Other;
    }
}

void Raise(sqlite3* db, int rc, const std::string& context)
{
    std::string message = context;
    message += ": ";
    message += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw AdoError(ResultForEngineCode(rc), message, FailureOf(rc, db ? sqlite3_system_errno(db) : 0));
}

std::string DataSourceFromConnectionString(const std::string& connectionString)
{
    // "Provider=...;\nData Source=<path>;\n..." with optional blanks around '='.
    size_t pos = 0;
    while (pos < connectionString.size()) {
        size_t end = connectionString.find(';', pos);
        if (end == std::string::npos)
            end = connectionString.size();
        std::string item = connectionString.substr(pos, end - pos);
        size_t eq = item.find('=');
        if (eq != std::string::npos) {
            std::string key = item.substr(0, eq);
            key.erase(std::remove_if(key.begin(), key.end(), [](unsigned char ch) { return std::isspace(ch); }),
                      key.end());
            if (strcasecmp(key.c_str(), "DataSource") == 0) {
                std::string value = item.substr(eq + 1);
                size_t first = value.find_first_not_of(" \t\r\n");
                size_t last = value.find_last_not_of(" \t\r\n");
                return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
            }
        }
        pos = end + 1;
    }
    return {};
}

std::string QuoteIdentifier(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

ColumnKind KindOfDeclaredType(const char* declaredType)
{
    std::string upper = declaredType ? declaredType : "";
    if (upper.empty())
        return ColumnKind::Expression;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
    if (upper.find("DATE") != std::string::npos)
        return ColumnKind::Date;
    if (upper.find("BOOL") != std::string::npos || upper == "BIT")
        return ColumnKind::Boolean;
    if (upper.find("BIGINT") != std::string::npos)
        return ColumnKind::BigInt;
    return ColumnKind::Plain;
}

AdoValue ReadColumn(sqlite3_stmt* stmt, int column, ColumnKind kind)
{
    int type = sqlite3_column_type(stmt, column);
    if (type == SQLITE_NULL)
        return AdoValue::Null();
    if (kind == ColumnKind::Boolean && type == SQLITE_INTEGER)
        return AdoValue::Bool(sqlite3_column_int64(stmt, column) != 0);
    switch (type) {
    case SQLITE_INTEGER: {
        int64_t v = sqlite3_column_int64(stmt, column);
        if (kind != ColumnKind::BigInt && v >= INT32_MIN && v <= INT32_MAX)
            return AdoValue::Int32(static_cast<int32_t>(v));
        return AdoValue::Int64(v);
    }
    case SQLITE_FLOAT: return AdoValue::Double(sqlite3_column_double(stmt, column));
    default: {
        const unsigned char* text = sqlite3_column_text(stmt, column);
        const size_t length = static_cast<size_t>(sqlite3_column_bytes(stmt, column));
        SYSTEMTIME t;
        if (kind == ColumnKind::Date && text && ParseStoredAdoDate(reinterpret_cast<const char*>(text), length, t))
            return AdoValueAccess::ParsedDate(t);
        std::string s(text ? reinterpret_cast<const char*>(text) : "", text ? length : 0);
        // Expressions over a date column (MAX, MIN) carry no declared type: take
        // the exact stored date form as a date there too.
        if (kind == ColumnKind::Date || (kind == ColumnKind::Expression && s.size() == 19 && s[4] == '/' && s[13] == ':')) {
            AdoValue date = AdoValue::FromStoredDate(s);
            if (date.GetKind() == AdoValue::Kind::Date)
                return date;
        }
        return AdoValue::Text(std::move(s));
    }
    }
}

void BindValue(sqlite3_stmt* stmt, int index, const AdoValue& value)
{
    switch (value.GetKind()) {
    case AdoValue::Kind::Empty:
    case AdoValue::Kind::Null: sqlite3_bind_null(stmt, index); break;
    case AdoValue::Kind::Int32:
    case AdoValue::Kind::Int64:
    case AdoValue::Kind::Bool: sqlite3_bind_int64(stmt, index, value.AsInt64()); break;
    case AdoValue::Kind::Double: sqlite3_bind_double(stmt, index, value.AsDouble()); break;
    case AdoValue::Kind::Text:
    case AdoValue::Kind::Date:
        sqlite3_bind_text(stmt, index, value.AsText().data(), static_cast<int>(value.AsText().size()),
                          SQLITE_TRANSIENT);
        break;
    }
}

} // namespace lum::ado

using namespace lum::ado;

namespace {

// Enough for every statement text of the program; a burst of one-off texts
// beyond it is finalised rather than kept.
constexpr size_t kMostIdleStatements = 128;
constexpr size_t kMostIdleTexts = 128;

} // namespace

AdoConnectionData::~AdoConnectionData()
{
    for (auto& idle : m_idle)
        for (sqlite3_stmt* stmt : idle.second)
            sqlite3_finalize(stmt);
    if (db)
        sqlite3_close_v2(db);
    if (heldInUse)
        lum::kernel::ReleasePathInUse(path);
}

sqlite3_stmt* AdoConnectionData::TakeIdle(const std::string& text, IdleSlot*& slot)
{
    lum::MutexLock guard(m_idleLock);
    auto found = m_idle.find(text);
    if (found == m_idle.end()) {
        slot = m_idle.size() < kMostIdleTexts ? &*m_idle.emplace(text, std::vector<sqlite3_stmt*>()).first : nullptr;
        return nullptr;
    }
    slot = &*found;
    if (found->second.empty())
        return nullptr;
    sqlite3_stmt* stmt = found->second.back();
    found->second.pop_back();
    --m_idleCount;
    return stmt;
}

void AdoConnectionData::GiveBack(IdleSlot* slot, sqlite3_stmt* stmt)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    lum::MutexLock guard(m_idleLock);
    if (m_idleCount >= kMostIdleStatements) {
        sqlite3_finalize(stmt);
        return;
    }
    slot->second.push_back(stmt);
    ++m_idleCount;
}

AdoStatementData::~AdoStatementData()
{
    if (!stmt)
        return;
    if (connection && idleSlot)
        connection->GiveBack(idleSlot, stmt);
    else
        sqlite3_finalize(stmt);
}

// ---- Recordset ----------------------------------------------------------------

Recordset::Recordset(std::unique_ptr<AdoStatementData> statement)
    : m_statement(std::move(statement))
{
}

Recordset::~Recordset() = default;

ULONG Recordset::AddRef() { return static_cast<ULONG>(__atomic_add_fetch(&m_refs, 1, __ATOMIC_ACQ_REL)); }

ULONG Recordset::Release()
{
    int32_t left = __atomic_sub_fetch(&m_refs, 1, __ATOMIC_ACQ_REL);
    if (left <= 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(left);
}

bool Recordset::IsEOF() const { return !m_statement || m_statement->eof; }

void Recordset::MoveNext()
{
    if (IsEOF())
        throw AdoError(E_FAIL, "MoveNext: no current row");
    int rc = sqlite3_step(m_statement->stmt);
    if (rc == SQLITE_ROW)
        return;
    m_statement->eof = true;
    if (rc != SQLITE_DONE)
        Raise(m_statement->connection->db, rc, "MoveNext");
}

long Recordset::GetFieldCount() const { return m_statement ? static_cast<long>(m_statement->columnNames.size()) : 0; }

std::string Recordset::GetFieldName(long index) const
{
    if (index < 0 || index >= GetFieldCount())
        throw AdoError(E_INVALIDARG, "field index out of range");
    return m_statement->columnNames[static_cast<size_t>(index)];
}

AdoValue Recordset::GetField(long index) const
{
    if (index < 0 || index >= GetFieldCount())
        throw AdoError(E_INVALIDARG, "field index out of range");
    if (IsEOF())
        throw AdoError(E_FAIL, "no current row");
    return ReadColumn(m_statement->stmt, static_cast<int>(index), m_statement->kinds[static_cast<size_t>(index)]);
}

std::string_view Recordset::GetFieldText(long index) const
{
    if (index < 0 || index >= GetFieldCount())
        throw AdoError(E_INVALIDARG, "field index out of range");
    if (IsEOF())
        throw AdoError(E_FAIL, "no current row");
    // The text first, then its length: the engine's order for a value it may
    // have to convert.
    const unsigned char* text = sqlite3_column_text(m_statement->stmt, static_cast<int>(index));
    if (!text)
        return {};
    return { reinterpret_cast<const char*>(text),
             static_cast<size_t>(sqlite3_column_bytes(m_statement->stmt, static_cast<int>(index))) };
}

BOOL Recordset::GetFieldInt32(long index, int32_t& out) const
{
    if (index < 0 || index >= GetFieldCount())
        throw AdoError(E_INVALIDARG, "field index out of range");
    if (IsEOF())
        throw AdoError(E_FAIL, "no current row");
    const ColumnKind kind = m_statement->kinds[static_cast<size_t>(index)];
    sqlite3_stmt* stmt = m_statement->stmt;
    if (kind == ColumnKind::Boolean || kind == ColumnKind::BigInt ||
        sqlite3_column_type(stmt, static_cast<int>(index)) != SQLITE_INTEGER)
        return FALSE;
    const int64_t value = sqlite3_column_int64(stmt, static_cast<int>(index));
    if (value < INT32_MIN || value > INT32_MAX)
        return FALSE;
    out = static_cast<int32_t>(value);
    return TRUE;
}

BOOL Recordset::GetFieldString(long index, std::string& out) const
{
    if (index < 0 || index >= GetFieldCount())
        throw AdoError(E_INVALIDARG, "field index out of range");
    if (IsEOF())
        throw AdoError(E_FAIL, "no current row");
    const ColumnKind kind = m_statement->kinds[static_cast<size_t>(index)];
    const int type = sqlite3_column_type(m_statement->stmt, static_cast<int>(index));
    if (type != SQLITE_TEXT && type != SQLITE_BLOB)
        return FALSE;
    if (kind == ColumnKind::Date || kind == ColumnKind::Expression) {
        // Texts that may read as dates take the general way.
        AdoValue value = GetField(index);
        if (value.GetKind() != AdoValue::Kind::Text)
            return FALSE;
        out = value.TakeText();
        return TRUE;
    }
    const std::string_view text = GetFieldText(index);
    out.assign(text.data() ? text.data() : "", text.size());
    return TRUE;
}

long Recordset::GetFieldIndex(const char* column) const
{
    if (m_statement && column) {
        for (const auto& lookup : m_statement->lookups)
            if (lookup.first == column)
                return lookup.second;
        for (size_t i = 0; i < m_statement->columnNames.size(); ++i)
            if (strcasecmp(m_statement->columnNames[i].c_str(), column) == 0) {
                if (m_statement->lookups.size() < 16)
                    m_statement->lookups.emplace_back(column, static_cast<long>(i));
                return static_cast<long>(i);
            }
    }
    throw AdoError(static_cast<HRESULT>(0x800A0CC1u), std::string("no field named ") + (column ? column : "(none)"));
}

AdoValue Recordset::GetField(const char* column) const { return GetField(GetFieldIndex(column)); }

void Recordset::Close() { m_statement.reset(); }

// ---- Connection -----------------------------------------------------------------

Connection::Connection() = default;
Connection::~Connection() = default;

namespace {

// Settings of the engine for the whole process, made before its first use.
// The engine keeps no count of its memory: the count is taken under one lock
// of the process for every allocation and release, which the database thread
// and the log copier then took in turn for every row and page of a large
// import (the engine on this system allocates each small object, having no
// pool of its own for them). Nothing here reads the count or limits the
// engine's memory by it.
bool ConfigureEngine()
{
    // Answers an error, harmlessly, when something in the process started the
    // engine already.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
}

// The engine's handle on the file, or AdoError with the cause.
std::shared_ptr<AdoConnectionData> OpenEngine(const std::string& connectionString, int flags, int busyTimeoutMs)
{
    [[maybe_unused]] static const bool configured = ConfigureEngine();
    std::string path = DataSourceFromConnectionString(connectionString);
    if (path.empty())
        throw AdoError(E_INVALIDARG, "no data source in the connection string");
    auto data = std::make_shared<AdoConnectionData>();
    data->path = path;
    data->busyTimeoutMs = busyTimeoutMs;
    // One thread at a time uses a connection and its recordsets (the database
    // thread, or the one that opened it), so the engine's own per-call locking
    // is not needed; it cost a lock and an unlock for every field read.
    // The log's frames go to the file in large writes (ado/AdoLogWrites.cpp):
    // the same bytes, a system call per megabyte instead of two per page.
    int rc = sqlite3_open_v2(path.c_str(), &data->db, flags | SQLITE_OPEN_NOMUTEX, LogWritesVfs());
    if (rc != SQLITE_OK)
        Raise(data->db, rc, "open " + path);
    lum::kernel::HoldPathInUse(path);
    data->heldInUse = true;
    sqlite3_busy_timeout(data->db, data->busyTimeoutMs);
    sqlite3_extended_result_codes(data->db, 1);
    return data;
}

void Run(AdoConnectionData& data, const char* statements)
{
    int rc = sqlite3_exec(data.db, statements, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Raise(data.db, rc, "open " + data.path);
}

// The journal mode the file is in, as the engine names it ("wal", "delete" ...).
std::string JournalMode(AdoConnectionData& data)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(data.db, "PRAGMA journal_mode", -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    std::string mode;
    if (rc == SQLITE_ROW && sqlite3_column_text(stmt, 0))
        mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW)
        Raise(data.db, rc, "open " + data.path);
    return mode;
}

} // namespace

void Connection::Open(const std::string& connectionString, bool create, int busyTimeoutMs)
{
    if (m_data)
        throw AdoError(E_FAIL, "the connection is open already");
    auto data = OpenEngine(connectionString, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), busyTimeoutMs);
    // Reading the schema proves the file is a database before anyone relies on it.
    Run(*data, "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;"
               // Date and keyword ranges touch rows all over a library's file:
               // keep a large part of it in the connection's page cache.
               "PRAGMA cache_size = -32768; PRAGMA temp_store = MEMORY;"
               "SELECT count(*) FROM sqlite_master;");
    // The mode is kept in the file: only a new file needs the switch, which
    // writes its header.
    if (strcasecmp(JournalMode(*data).c_str(), "wal") != 0)
        Run(*data, "PRAGMA journal_mode = WAL;");
    // An import dirties index pages all over a large library, the same pages
    // again and again: copying the log back into the file every 4 MB wrote
    // each of them once per batch, and more often the larger the library.
    // Every 40 MB copies a page once for many batches; the log file is cut back
    // to 64 MB at most after each copy.
    Run(*data, "PRAGMA wal_autocheckpoint = 10000; PRAGMA journal_size_limit = 67108864;");
    m_data = std::move(data);
}

void Connection::OpenReadOnly(const std::string& connectionString, int busyTimeoutMs)
{
    if (m_data)
        throw AdoError(E_FAIL, "the connection is open already");
    auto data = OpenEngine(connectionString, SQLITE_OPEN_READONLY, busyTimeoutMs);
    Run(*data, "PRAGMA query_only = 1; SELECT count(*) FROM sqlite_master;");
    m_data = std::move(data);
}

void Connection::Close() { m_data.reset(); }
bool Connection::IsOpen() const { return m_data != nullptr; }

const std::string& Connection::GetPath() const
{
    static const std::string none;
    return m_data ? m_data->path : none;
}

void Connection::SetBusyTimeout(int milliseconds)
{
    if (m_data) {
        m_data->busyTimeoutMs = milliseconds;
        sqlite3_busy_timeout(m_data->db, milliseconds);
    }
}

namespace {

// The engine's hook after a commit: the log's pages, for the watcher.
int TellLogWatcher(void* watcher, sqlite3*, const char*, int pages)
{
    static_cast<LogWatcher*>(watcher)->LogGrew(pages);
    return SQLITE_OK;
}

constexpr int kConnectionCopyPages = 10000;

} // namespace

void Connection::SetLogWatcher(LogWatcher* watcher)
{
    if (!m_data)
        throw AdoError(E_FAIL, "the connection is closed");
    // The engine's own copy after a number of pages is a hook of the same
    // place: setting one replaces the other.
    if (watcher)
        sqlite3_wal_hook(m_data->db, &TellLogWatcher, watcher);
    else
        sqlite3_wal_autocheckpoint(m_data->db, kConnectionCopyPages);
}

void Connection::CopyLog(int* logPages, int* copiedPages)
{
    if (!m_data)
        throw AdoError(E_FAIL, "the connection is closed");
    int log = 0;
    int copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m_data->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    // Busy: another connection copies the log right now, which does the same.
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY)
        Raise(m_data->db, rc, "copy the log of " + m_data->path);
    if (logPages)
        *logPages = std::max(log, 0);
    if (copiedPages)
        *copiedPages = std::max(copied, 0);
}

int64_t Connection::GetLastInsertId() const { return m_data ? sqlite3_last_insert_rowid(m_data->db) : 0; }

RecordsetPtr Connection::Execute(const std::string& sql, const std::vector<AdoValue>& parameters, long* recordsAffected)
{
    if (!m_data)
        throw AdoError(E_FAIL, "the connection is closed");
    // Statements of the older dialect mark their dates with '#'; the others
    // (every bound one) run as they stand.
    std::string translated;
    const std::string& text = sql.find('#') == std::string::npos ? sql : (translated = TranslateSqlDialect(sql));
    auto statement = std::make_unique<AdoStatementData>();
    statement->connection = m_data;
    statement->stmt = m_data->TakeIdle(text, statement->idleSlot);
    if (!statement->stmt) {
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(m_data->db, text.c_str(), static_cast<int>(text.size()), &statement->stmt, &tail);
        if (rc != SQLITE_OK)
            Raise(m_data->db, rc, "prepare");
        if (!statement->stmt) // only blanks or a comment
            return {};
    }
    if (static_cast<int>(parameters.size()) != sqlite3_bind_parameter_count(statement->stmt))
        throw AdoError(E_INVALIDARG, "the statement and its parameters do not match");
    for (size_t i = 0; i < parameters.size(); ++i)
        BindValue(statement->stmt, static_cast<int>(i + 1), parameters[i]);

    int rc = sqlite3_step(statement->stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Raise(m_data->db, rc, "execute");
    if (recordsAffected)
        *recordsAffected = sqlite3_stmt_readonly(statement->stmt) ? -1 : sqlite3_changes(m_data->db);
    int columns = sqlite3_column_count(statement->stmt);
    if (columns == 0)
        return {};
    statement->eof = rc != SQLITE_ROW;
    for (int i = 0; i < columns; ++i) {
        const char* name = sqlite3_column_name(statement->stmt, i);
        statement->columnNames.emplace_back(name ? name : "");
        statement->kinds.push_back(KindOfDeclaredType(sqlite3_column_decltype(statement->stmt, i)));
    }
    return RecordsetPtr(new Recordset(std::move(statement)));
}

void Connection::BeginTrans() { Execute("BEGIN IMMEDIATE"); }
void Connection::CommitTrans() { Execute("COMMIT"); }
void Connection::RollbackTrans() { Execute("ROLLBACK"); }

RecordsetPtr Command::Execute(long* recordsAffected)
{
    if (!ActiveConnection)
        throw AdoError(E_FAIL, "the command has no active connection");
    return ActiveConnection->Execute(CommandText, Parameters, recordsAffected);
}
