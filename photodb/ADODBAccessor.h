// The command record: one statement against the photo library, shared by
// reference count between the thread that builds it and the database thread
// that runs it. Values travel as bound parameters beside the SQL text.
#pragma once

#include "ado.h"
#include "wintypes.h"

#include <string>
#include <vector>

class ADODBAccessor;

using ListenerList = std::vector<HWND>;

// An ordered list of records holding one reference to each.
class AccessorList {
public:
    AccessorList() = default;
    AccessorList(const AccessorList& other);
    AccessorList& operator=(const AccessorList&) = delete;
    virtual ~AccessorList();

    void Add(ADODBAccessor* record);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // None for an index outside the list.
    ADODBAccessor* GetAt(int index) const;
    std::vector<ADODBAccessor*>::iterator begin() { return m_items.begin(); }
    std::vector<ADODBAccessor*>::iterator end() { return m_items.end(); }
    // Releases the element and answers the position after it.
    std::vector<ADODBAccessor*>::iterator Erase(std::vector<ADODBAccessor*>::iterator at);
    void ReleaseAll();

private:
    std::vector<ADODBAccessor*> m_items;
};

// Delivers a record's notifications; tests replace it to record them.
class NotificationPoster {
public:
    virtual ~NotificationPoster() = default;
    virtual bool IsWindowAlive(HWND hwnd) = 0;
    virtual void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    // The window system's PostMessage and IsWindow, unless replaced.
    static NotificationPoster& Current();
    // Answers the previous poster; none restores the window system's.
    static NotificationPoster* Replace(NotificationPoster* poster);
};

class ADODBAccessor {
public:
    explicit ADODBAccessor(const ListenerList* listeners = nullptr, ADODBAccessor* callback = nullptr);
    ADODBAccessor(const ADODBAccessor&) = delete;
    ADODBAccessor& operator=(const ADODBAccessor&) = delete;

    // Takes over one reference to the recordset (which may be none) and releases it.
    virtual BOOL OnResult(Recordset* recordset);
    virtual const char* GetName() const = 0;
    virtual BOOL CopyResult(ADODBAccessor* finished);
    // What a record that reads no rows does with its result: tells the record
    // waiting for it, if any, and releases the recordset (which may be none).
    BOOL TellCallbackOnly(Recordset* recordset);

    LONG AddRef();
    LONG Release();
    LONG GetRefCount() const { return m_refs; }

    BOOL AddListener(HWND hwnd);
    BOOL RemoveListener(HWND hwnd);
    const ListenerList& GetListeners() const { return m_listeners; }
    void PostToListeners(UINT msg, WPARAM wParam, LPARAM lParam) const;

    // The statement; empty means the record runs no statement of its own.
    const std::string& GetSql() const { return m_sql; }
    const std::vector<AdoValue>& GetParameters() const { return m_parameters; }
    void SetSql(std::string sql, std::vector<AdoValue> parameters = {});
    void ClearSql();

    INT_PTR GetResult() const { return m_result; }
    void SetResult(INT_PTR value) { m_result = value; }
    LONG GetRequestId() const { return m_requestId; }
    void SetRequestId(LONG id) { m_requestId = id; }
    ADODBAccessor* GetCallback() const { return m_callback; }

    // Children run before the record's own statement; the list holds a reference.
    void AddChild(ADODBAccessor* child);
    AccessorList* GetChildren() const { return m_children; }

    // "YYYY/MM/DD hh:mm:ss" of the calendar fields, no time-zone shift; FALSE
    // with an empty text when no FILETIME is given or it does not convert.
    static BOOL DateText(const FILETIME* time, std::string& out);
    // The bound value of a date: NULL when it does not convert.
    static AdoValue DateValue(const FILETIME* time);

    // Readers' conversions: 0 unless a 32-bit integer, empty unless a text.
    static int32_t IntField(Recordset* rs, const char* column);
    static std::string TextField(Recordset* rs, const char* column);
    // The same by the column's position (Recordset::GetFieldIndex), for readers
    // of many rows that look their columns up once.
    // -1 for a column the recordset lacks, which then reads as 0 or empty.
    static long ColumnIndex(Recordset* rs, const char* column);
    static int32_t IntColumn(Recordset* rs, long column);
    static std::string TextColumn(Recordset* rs, long column);

protected:
    virtual ~ADODBAccessor();
    // Posts WM_DB_COMMAND_DONE to the listeners.
    void PostDone();
    // Hands this finished record to the callback.
    void NotifyCallback();

private:
    std::string m_sql;
    std::vector<AdoValue> m_parameters;
    volatile LONG m_refs { 0 };
    LONG m_requestId { -1 };
    ListenerList m_listeners;
    INT_PTR m_result { 0 };
    ADODBAccessor* m_callback { nullptr };
    AccessorList* m_children { nullptr };
};

// "SELECT * FROM <table>"; the concrete record reads the rows.
class TableAccessor : public ADODBAccessor {
public:
    TableAccessor(const ListenerList* listeners, const char* table);
};

// One integer column of the row whose key column equals a text.
class IntByTextKeyAccessor : public ADODBAccessor {
public:
    IntByTextKeyAccessor(const ListenerList* listeners, ADODBAccessor* callback, const char* column,
                         const char* table, const char* keyColumn, const char* key);
    BOOL OnResult(Recordset* recordset) override;

protected:
    std::string m_column;
};

// One integer column of the row whose key column equals an integer.
class IntByIntKeyAccessor : public ADODBAccessor {
public:
    IntByIntKeyAccessor(const ListenerList* listeners, ADODBAccessor* callback, const char* column,
                        const char* table, const char* keyColumn, int key);
    BOOL OnResult(Recordset* recordset) override;

protected:
    std::string m_column;
};

// Reads a non-empty text of the first row; the result value is the address of
// the record's own copy.
class TextReaderAccessor : public ADODBAccessor {
public:
    using ADODBAccessor::ADODBAccessor;
    BOOL OnResult(Recordset* recordset) override;
    // None until a text was found.
    const char* GetText() const { return m_found ? m_text.c_str() : nullptr; }

protected:
    std::string m_column;
    std::string m_text;
    bool m_found { false };
};

class TextByTextKeyAccessor : public TextReaderAccessor {
public:
    TextByTextKeyAccessor(const ListenerList* listeners, ADODBAccessor* callback, const char* column,
                          const char* table, const char* keyColumn, const char* key);
};

class TextByIntKeyAccessor : public TextReaderAccessor {
public:
    TextByIntKeyAccessor(const ListenerList* listeners, ADODBAccessor* callback, const char* column,
                         const char* table, const char* keyColumn, int key);
};

// "SELECT MAX([column]) AS MaxOrder FROM table".
class MaxOrderAccessor : public ADODBAccessor {
public:
    MaxOrderAccessor(const ListenerList* listeners, ADODBAccessor* callback, const char* column,
                     const char* table);
    BOOL OnResult(Recordset* recordset) override;
};

// Quotes an identifier for the statement text; identifiers are constants of
// the program, never outside input.
std::string SqlName(const char* name);
