// The database access layer: connections, commands and recordsets over an
// embedded database file, and a catalog that builds tables, columns and keys.
//
// It keeps the shape the program's database code is written in: objects that
// raise AdoError where the operation fails (callers catch it where it arises
// and turn it into a result), recordsets walked row by row with fields read by
// column name, reference-counted recordsets handed from the statement to the
// reader that releases them. The file is a SQLite 3 database in WAL mode with
// foreign keys enforced.
//
// Values should travel as bound parameters ("?" in the command text). The
// literals of the older SQL dialect that statements may still hold are
// translated in one place: a date between '#' characters becomes a text
// literal in the stored date form.
//
// Dates are stored as zero-padded text "YYYY/MM/DD hh:mm:ss" in columns
// declared DATETIME, so that ordering and range comparisons on the text are
// chronological. Read back they are AdoValue dates.
#pragma once

#include "wintypes.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum DataTypeEnum {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adDouble = 5,
    adDate = 7,
    adBoolean = 11,
    adBigInt = 20,
    adVarWChar = 202,
    adLongVarWChar = 203,
};

enum ColumnAttributesEnum { adColFixed = 1, adColNullable = 2 };
enum KeyTypeEnum { adKeyPrimary = 1, adKeyForeign = 2, adKeyUnique = 3 };
enum RuleEnum { adRINone = 0, adRICascade = 1, adRISetNull = 2, adRISetDefault = 3 };
enum CommandTypeEnum { adCmdText = 1 };

// What went wrong, as far as a caller must tell causes apart: a damaged file
// is set aside, while a full disk or a refused access leaves the file as it is
// and is told to the user.
enum class AdoFailure {
    Other,        // a wrong statement, a broken constraint, a misuse of the layer
    Busy,         // another process held the file locked past the busy time-out
    Damaged,      // the file is not a database or its content is corrupt
    DiskFull,     // the disk (or the user's quota) has no room left
    AccessDenied, // no permission, or a read-only file or file system
    IoError,      // the system could not open, read or write the file
};

// An error raised by the layer, in the manner of a COM wrapper's exception.
class AdoError : public std::exception {
public:
    AdoError(HRESULT hr, std::string description, AdoFailure failure = AdoFailure::Other);
    HRESULT Error() const { return m_hr; }
    const char* Description() const { return m_description.c_str(); }
    const char* what() const noexcept override { return m_description.c_str(); }
    // True when the engine reported the file busy or locked by another process.
    bool IsBusy() const { return m_failure == AdoFailure::Busy; }
    AdoFailure Failure() const { return m_failure; }

private:
    HRESULT m_hr;
    std::string m_description;
    AdoFailure m_failure;
};

class AdoValueAccess;

// One field value or parameter.
class AdoValue {
public:
    enum class Kind { Empty, Null, Int32, Int64, Double, Bool, Text, Date };

    AdoValue() = default;
    static AdoValue Null();
    static AdoValue Int32(int32_t v);
    static AdoValue Int64(int64_t v);
    static AdoValue Double(double v);
    static AdoValue Bool(bool v);
    static AdoValue Text(std::string v);
    // Calendar fields as given, no time-zone conversion; milliseconds dropped.
    static AdoValue Date(const SYSTEMTIME& t);
    static AdoValue Date(const FILETIME& t);
    // A date from its text in a form ParseAdoDate reads, taking the text over;
    // an empty value (text untouched) when it is not a date.
    static AdoValue FromStoredDate(std::string& text);

    Kind GetKind() const { return m_kind; }
    bool IsNull() const { return m_kind == Kind::Null || m_kind == Kind::Empty; }
    int32_t AsInt32() const { return static_cast<int32_t>(m_int); }
    int64_t AsInt64() const { return m_int; }
    double AsDouble() const { return m_double; }
    bool AsBool() const { return m_int != 0; }
    const std::string& AsText() const { return Text(); }
    // Moves the text out (readers that keep it); the value's text is then empty.
    std::string TakeText() { return std::move(const_cast<std::string&>(Text())); }
    // The stored date form "YYYY/MM/DD hh:mm:ss" for a date.
    const std::string& AsDateText() const { return Text(); }
    // FALSE unless the value is a date.
    BOOL AsSystemTime(SYSTEMTIME& out) const;
    BOOL AsFileTime(FILETIME& out) const;

private:
    friend class AdoValueAccess;
    Kind m_kind { Kind::Empty };
    int64_t m_int { 0 };
    double m_double { 0 };
    // A date's text is written on first request: most dates read from the file
    // are only ever used as fields.
    const std::string& Text() const;
    mutable std::string m_text;
    mutable bool m_textPending { false };
    SYSTEMTIME m_date {}; // the fields of a date
};

class AdoConnectionData;
class AdoStatementData;

// A forward-only result of one statement. Reference counted: it starts with one
// reference owned by whoever executed the statement.
class Recordset {
public:
    ULONG AddRef();
    ULONG Release();

    bool IsEOF() const;
    void MoveNext();
    // The field of the current row by column name (case-insensitive); raises
    // AdoError for an unknown column or when there is no current row.
    AdoValue GetField(const char* column) const;
    // The position of a column (case-insensitive name), for readers that look a
    // column up once rather than on every row; raises AdoError for an unknown one.
    long GetFieldIndex(const char* column) const;
    // The current row's field as the engine holds it as text, without a copy:
    // valid until the row changes, followed by a NUL. Empty for NULL; a number
    // reads as its digits, a date as its stored form. Raises AdoError as GetField.
    std::string_view GetFieldText(long index) const;
    // TRUE, with the number, when GetField(index) would answer an Int32 value;
    // without building that value. Raises AdoError as GetField.
    BOOL GetFieldInt32(long index, int32_t& out) const;
    // TRUE, with the text, when GetField(index) would answer a Text value.
    BOOL GetFieldString(long index, std::string& out) const;
    long GetFieldCount() const;
    std::string GetFieldName(long index) const;
    AdoValue GetField(long index) const;
    void Close();

private:
    friend class Connection;
    explicit Recordset(std::unique_ptr<AdoStatementData> statement);
    ~Recordset();
    std::unique_ptr<AdoStatementData> m_statement;
    volatile int32_t m_refs { 1 };
};

// Owns one reference to a recordset.
class RecordsetPtr {
public:
    RecordsetPtr() = default;
    explicit RecordsetPtr(Recordset* adopted) : m_p(adopted) { }
    RecordsetPtr(const RecordsetPtr& other) : m_p(other.m_p) { if (m_p) m_p->AddRef(); }
    RecordsetPtr(RecordsetPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    RecordsetPtr& operator=(RecordsetPtr other) noexcept { std::swap(m_p, other.m_p); return *this; }
    ~RecordsetPtr() { if (m_p) m_p->Release(); }
    Recordset* operator->() const { return m_p; }
    Recordset* Get() const { return m_p; }
    // Hands the reference to the caller.
    Recordset* Detach() { Recordset* p = m_p; m_p = nullptr; return p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    Recordset* m_p { nullptr };
};

// Told of the write-ahead log's growth by a connection it watches.
class LogWatcher {
public:
    // After each commit of the watched connection, on the committing thread,
    // with the pages the log holds now (those already copied into the file
    // included, until the log starts over).
    virtual void LogGrew(int pages) = 0;

protected:
    ~LogWatcher() = default;
};

// Used by one thread at a time, together with its recordsets.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // How long a statement waits for another process's lock unless told otherwise.
    static constexpr int kDefaultBusyTimeoutMs = 30000;

    // Opens the file named by "Data Source=<path>" in the connection string (the
    // other properties are ignored); the file must exist unless `create`. A file
    // not yet in write-ahead-log mode is switched to it; one that is stays
    // untouched, so opening writes nothing to a library that holds data.
    // `busyTimeoutMs` is the connection's busy time-out from the start: the
    // open itself reads the file and waits that long for another process's lock.
    void Open(const std::string& connectionString, bool create = false,
              int busyTimeoutMs = kDefaultBusyTimeoutMs);
    // Opens an existing file for reading only: nothing of the file is changed,
    // not even an empty file's header (checks of a file run this way). The
    // busy time-out as for Open.
    void OpenReadOnly(const std::string& connectionString, int busyTimeoutMs = kDefaultBusyTimeoutMs);
    void Close();
    bool IsOpen() const;
    const std::string& GetPath() const;

    // Runs one statement with its parameters bound in order. A statement that
    // returns rows answers a recordset positioned on the first row; others answer
    // an empty pointer. A busy database is waited for (up to the busy time-out)
    // before AdoError is raised.
    RecordsetPtr Execute(const std::string& sql, const std::vector<AdoValue>& parameters = {},
                         long* recordsAffected = nullptr);
    // The id given to the last row inserted through this connection.
    int64_t GetLastInsertId() const;

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // How long a statement waits for another process's lock from now on.
    void SetBusyTimeout(int milliseconds);

    // Hands the copying of the log back into the file to `watcher`: this
    // connection's commits no longer copy it themselves, they tell the watcher
    // how large the log is, and the watcher has it copied (CopyLog, on any
    // connection of the file, on any thread). The watcher must outlive the
    // connection or be replaced first; none gives the copying back to the
    // connection's commits, after every 10,000 pages.
    void SetLogWatcher(LogWatcher* watcher);
    // Copies into the file what the log holds that no reader still needs,
    // without waiting for other connections (another copy already running
    // copies nothing here). The next transaction that writes starts the log
    // over when all of it was copied. `logPages` and `copiedPages`, when given,
    // get the pages of the log and those of it now in the file.
    void CopyLog(int* logPages = nullptr, int* copiedPages = nullptr);

private:
    friend class Catalog;
    std::shared_ptr<AdoConnectionData> m_data;
};

// A prepared command with its text and parameters, run on a connection.
class Command {
public:
    Connection* ActiveConnection { nullptr };
    std::string CommandText;
    std::vector<AdoValue> Parameters;
    RecordsetPtr Execute(long* recordsAffected = nullptr);
};

// Rewrites the older dialect's literals into the engine's: "#2004/03/21 10:00:00#"
// (outside quoted text) becomes '2004/03/21 10:00:00' in the stored date form.
std::string TranslateSqlDialect(const std::string& sql);

// The stored date form of calendar fields.
std::string FormatAdoDate(const SYSTEMTIME& t);
// Parses the stored date form (also "YYYY/M/D", "YYYY-MM-DD" and with "T");
// FALSE for anything else.
BOOL ParseAdoDate(const std::string& text, SYSTEMTIME& out);
// Only the stored form itself, from `length` bytes.
BOOL ParseStoredAdoDate(const char* text, size_t length, SYSTEMTIME& out);

// ---- Catalog: building tables ----------------------------------------------

struct CatalogColumn {
    std::string Name;
    DataTypeEnum Type { adInteger };
    long DefinedSize { 0 };
    long Attributes { 0 };     // adColNullable
    bool AutoIncrement { false };
};

struct CatalogKey {
    std::string Name;
    KeyTypeEnum Type { adKeyPrimary };
    std::string Column;
    std::string RelatedTable;
    std::string RelatedColumn;
    RuleEnum UpdateRule { adRINone };
    RuleEnum DeleteRule { adRINone };
};

class Catalog;

class CatalogTable {
public:
    std::string Name;
    std::vector<CatalogColumn> Columns;
    std::vector<CatalogKey> Keys;

    CatalogColumn& AppendColumn(const std::string& name, DataTypeEnum type, long definedSize);
    CatalogColumn* FindColumn(const std::string& name);
    // Before the table is in a catalog this only records the key; afterwards it
    // changes the stored table too (foreign keys rebuild it, keeping its rows).
    void AppendKey(const CatalogKey& key);

    Catalog* ParentCatalog { nullptr };
};

class Catalog {
public:
    Catalog();
    ~Catalog();
    // Creates a new, empty database file ("Data Source=<path>;"), readable and
    // writable by its owner only (0600; the engine gives its companion files
    // the same mode); raises AdoError when the file exists already (a link
    // included) or cannot be made.
    void Create(const std::string& connectionString);
    void SetActiveConnection(const std::string& connectionString);
    void CloseConnection();
    // Creates the table in the file with its columns and keys; raises AdoError
    // on failure.
    void AppendTable(CatalogTable& table);
    // The tables of the file, read back from it (columns in order, keys).
    std::vector<CatalogTable> ReadTables();
    Connection& GetConnection() { return m_connection; }

private:
    friend class CatalogTable;
    void AddKeyToStoredTable(CatalogTable& table, const CatalogKey& key);
    Connection m_connection;
};
