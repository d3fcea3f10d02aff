// Private to the database layer: the engine handles behind Connection and Recordset.
#pragma once

#include "ado.h"
#include "checked_mutex.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class AdoConnectionData {
public:
    ~AdoConnectionData();
    // A prepared statement of that text that nobody uses, or none. The program
    // runs a few dozen statement texts over and over with new parameters, so
    // preparing each only once saves most of the cost of a small statement.
    // `slot` gets the place of the text among the idle ones, which lives as
    // long as this object, or none when the text finds no place there.
    using IdleSlot = std::pair<const std::string, std::vector<sqlite3_stmt*>>;
    sqlite3_stmt* TakeIdle(const std::string& text, IdleSlot*& slot) EXCLUDES(m_idleLock);
    // Resets the statement and keeps it for the next use of its text (the slot
    // TakeIdle gave).
    void GiveBack(IdleSlot* slot, sqlite3_stmt* stmt) EXCLUDES(m_idleLock);

    sqlite3* db { nullptr };
    std::string path;
    // The file is held in use while the engine has it open: neither it nor a
    // folder above it is moved, renamed or deleted by the shell meanwhile.
    bool heldInUse { false };
    int busyTimeoutMs { Connection::kDefaultBusyTimeoutMs };

private:
    lum::Mutex m_idleLock;
    // By text; a text keeps its slot once it has one, so that the slots stay put.
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> m_idle GUARDED_BY(m_idleLock);
    size_t m_idleCount GUARDED_BY(m_idleLock) { 0 };
};

// Builds values from what the engine answers, skipping checks those answers
// have passed already.
class AdoValueAccess {
public:
    // Calendar fields ParseStoredAdoDate accepted: valid, weekday set, no milliseconds.
    static AdoValue ParsedDate(const SYSTEMTIME& t)
    {
        AdoValue v;
        v.m_kind = AdoValue::Kind::Date;
        v.m_textPending = true;
        v.m_date = t;
        return v;
    }
};

// How a column's values are read back, from its declared type.
enum class ColumnKind { Plain, Date, Boolean, BigInt, Expression };

class AdoStatementData {
public:
    ~AdoStatementData();
    std::shared_ptr<AdoConnectionData> connection; // keeps the engine open while rows are read
    AdoConnectionData::IdleSlot* idleSlot { nullptr }; // where it goes back when done, or none
    sqlite3_stmt* stmt { nullptr };
    bool eof { true };
    std::vector<std::string> columnNames;
    std::vector<ColumnKind> kinds; // one per column, decided once at execution
    // Column names asked for before, by the address of the caller's text:
    // readers ask by the same literal row after row.
    std::vector<std::pair<const char*, long>> lookups;
};

namespace lum::ado {

// Raises AdoError for an engine result code, with the engine's message.
[[noreturn]] void Raise(sqlite3* db, int rc, const std::string& context);
// The name of the engine's file layer that gathers a write-ahead log's frames
// into large writes (ado/AdoLogWrites.cpp), or none when it could not be made.
const char* LogWritesVfs();
// The cause of an engine result code, given the error number of the system
// call that failed (0 when none).
AdoFailure FailureOf(int rc, int systemError);
std::string DataSourceFromConnectionString(const std::string& connectionString);
ColumnKind KindOfDeclaredType(const char* declaredType);
AdoValue ReadColumn(sqlite3_stmt* stmt, int column, ColumnKind kind);
void BindValue(sqlite3_stmt* stmt, int index, const AdoValue& value);
std::string QuoteIdentifier(const std::string& name);

} // namespace lum::ado
