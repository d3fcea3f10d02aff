/*
 * Turns a lookup into an SQL statement with bound values, and turns the recordset that comes back
 * into one number or text. Constructors fix the statement through SetSql. The database thread runs
 * it later, after the record's children, and calls OnResult with the recordset or null. The lookup
 * readers take the first row, store a value with SetResult, pass it to the callback's CopyResult
 * and release the recordset; the base OnResult reads nothing but also posts to the listening
 * windows. Records start with a count of zero, so a holder must call AddRef first.
 */
#include "photodb/ADODBAccessor.h"

#include "photodb/DbMessages.h"

#include "kernel.h"
#include "user.h"

#include <algorithm>
#include <cstdio>

// ---- AccessorList ------------------------------------------------------------

AccessorList::AccessorList(const AccessorList& other) : m_items(other.m_items)
{
    // The vector copy duplicates bare pointers. Without a reference of its own, this list would
    // give back the other list's references when destroyed.
    for (ADODBAccessor* item : m_items)
        item->AddRef();
}

AccessorList::~AccessorList() { ReleaseAll(); }

void AccessorList::Add(ADODBAccessor* record)
{
    if (!record)
        return;
    record->AddRef();
    m_items.push_back(record);
}

ADODBAccessor* AccessorList::GetAt(int index) const
{
    // Tested before the cast, which would turn -1 into a huge index. With three items, 0 to 2
    // answer a record, -1 and 3 null. The caller gets no reference of its own.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_items[static_cast<size_t>(index)];
}

std::vector<ADODBAccessor*>::iterator AccessorList::Erase(std::vector<ADODBAccessor*>::iterator at)
{
    ADODBAccessor* item = *at;
    auto next = m_items.erase(at);
    // Released last, since this may delete the record; by now the list no longer points to it.
    // `at` must not be end().
    item->Release();
    return next;
}

void AccessorList::ReleaseAll()
{
    std::vector<ADODBAccessor*> items;
    // The member is emptied before any Release, so a destructor that reaches back to this list
    // finds nothing to release twice.
    items.swap(m_items);
    for (ADODBAccessor* item : items)
        item->Release();
}

// ---- Notification poster -------------------------------------------------------

namespace {

class WindowSystemPoster : public NotificationPoster {
public:
    bool IsWindowAlive(HWND hwnd) override { return IsWindow(hwnd) != FALSE; }
    void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override { PostMessage(hwnd, msg, wParam, lParam); }
};

WindowSystemPoster g_windowPoster;
NotificationPoster* g_poster = &g_windowPoster;

} // namespace

// Acquire pairs with the exchange in Replace, so a poster built by another thread is seen
// complete. The pointer is never null, because Replace substitutes the window poster.
NotificationPoster& NotificationPoster::Current() { return *__atomic_load_n(&g_poster, __ATOMIC_ACQUIRE); }

NotificationPoster* NotificationPoster::Replace(NotificationPoster* poster)
{
    // Ownership stays with the caller: the poster that was replaced is returned, not deleted.
    return __atomic_exchange_n(&g_poster, poster ? poster : &g_windowPoster, __ATOMIC_ACQ_REL);
}

// ---- ADODBAccessor ------------------------------------------------------------

ADODBAccessor::ADODBAccessor(const ListenerList* listeners, ADODBAccessor* callback) : m_callback(callback)
{
    // Copied, so later changes to the caller's list do not reach this record.
    if (listeners)
        m_listeners = *listeners;
}

// Deleting the list drops one reference per child; a child held elsewhere lives on. The callback
// is left alone, as no reference to it was taken.
ADODBAccessor::~ADODBAccessor() { delete m_children; }

LONG ADODBAccessor::AddRef() { return InterlockedIncrement(&m_refs); }

LONG ADODBAccessor::Release()
{
    LONG count = InterlockedDecrement(&m_refs);
    // Uses the decremented value, not m_refs, which another thread may change meanwhile. A record
    // nobody ever held goes from 0 to -1 and is deleted too.
    if (count <= 0) {
        delete this;
        return 0;
    }
    return count;
}

BOOL ADODBAccessor::AddListener(HWND hwnd)
{
    // Keeps a window from getting the same message twice. A list given to the constructor is taken
    // as it is, duplicates included.
    if (std::find(m_listeners.begin(), m_listeners.end(), hwnd) != m_listeners.end())
        return 0;
    m_listeners.push_back(hwnd);
    return 1;
}

BOOL ADODBAccessor::RemoveListener(HWND hwnd)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), hwnd);
    if (it == m_listeners.end())
        return 0;
    m_listeners.erase(it);
    return 1;
}

void ADODBAccessor::PostToListeners(UINT msg, WPARAM wParam, LPARAM lParam) const
{
    // Fetched once, so one poster serves the whole loop even if Replace is called during it.
    NotificationPoster& poster = NotificationPoster::Current();
    for (HWND hwnd : m_listeners)
        if (poster.IsWindowAlive(hwnd))
            poster.Post(hwnd, msg, wParam, lParam);
}

void ADODBAccessor::SetSql(std::string sql, std::vector<AdoValue> parameters)
{
    m_sql = std::move(sql);
    // Replaced along with the text: the values must match its question marks in order, and leaving
    // them out drops the old ones.
    m_parameters = std::move(parameters);
}

void ADODBAccessor::ClearSql()
{
    m_sql.clear();
    m_parameters.clear();
}

void ADODBAccessor::AddChild(ADODBAccessor* child)
{
    if (!child)
        return;
    // Created only for a first child, because ADOCommandRecAccessDB::Exec takes any list, even an
    // empty one, as a request for a transaction.
    if (!m_children)
        m_children = new AccessorList;
    m_children->Add(child);
}

void ADODBAccessor::PostDone()
{
    PostToListeners(WM_DB_COMMAND_DONE, reinterpret_cast<WPARAM>(GetName()), reinterpret_cast<LPARAM>(this));
}

void ADODBAccessor::NotifyCallback()
{
    if (m_callback)
        m_callback->CopyResult(this);
}

BOOL ADODBAccessor::OnResult(Recordset* recordset)
{
    // Runs for a null recordset too, so listeners and callback also hear of a statement that
    // failed. An override that needs the rows must read them before calling this, which gives up
    // the reference.
    PostDone();
    NotifyCallback();
    if (recordset)
        recordset->Release();
    return 1;
}

BOOL ADODBAccessor::CopyResult(ADODBAccessor* finished)
{
    if (!finished || finished == this)
        return 0;
    // Only the number is copied. From a TextReaderAccessor it is an address inside that record,
    // valid only while the record lives.
    m_result = finished->m_result;
    return 1;
}

BOOL ADODBAccessor::TellCallbackOnly(Recordset* recordset)
{
    if (m_callback)
        m_callback->CopyResult(this);
    if (recordset)
        recordset->Release();
    // The released pointer is only compared with null: the answer says whether a recordset came,
    // not whether it had rows.
    return recordset != nullptr;
}

BOOL ADODBAccessor::DateText(const FILETIME* time, std::string& out)
{
    out.clear();
    SYSTEMTIME st {};
    if (!time || !FileTimeToSystemTime(time, &st))
        return 0;
    char buffer[64];
    // For example, 5 March 2024, 9:07:03 gives "2024/03/05 09:07:03". Milliseconds are dropped.
    std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond);
    out = buffer;
    return 1;
}

AdoValue ADODBAccessor::DateValue(const FILETIME* time)
{
    SYSTEMTIME st {};
    if (!time || !FileTimeToSystemTime(time, &st))
        return AdoValue::Null();
    return AdoValue::Date(st);
}

int32_t ADODBAccessor::IntField(Recordset* rs, const char* column)
{
    try {
        AdoValue v = rs->GetField(column);
        // NULL or another type reads as 0, so callers cannot tell these from a stored 0.
        return v.GetKind() == AdoValue::Kind::Int32 ? v.AsInt32() : 0;
    } catch (const AdoError&) {
        return 0;
    }
}

std::string ADODBAccessor::TextField(Recordset* rs, const char* column)
{
    try {
        AdoValue v = rs->GetField(column);
        return v.GetKind() == AdoValue::Kind::Text ? v.TakeText() : std::string();
    } catch (const AdoError&) {
        return std::string();
    }
}

long ADODBAccessor::ColumnIndex(Recordset* rs, const char* column)
{
    try {
        return rs->GetFieldIndex(column);
    } catch (const AdoError&) {
        return -1;
    }
}

int32_t ADODBAccessor::IntColumn(Recordset* rs, long column)
{
    try {
        int32_t value = 0;
        return rs->GetFieldInt32(column, value) ? value : 0;
    } catch (const AdoError&) {
        return 0;
    }
}

std::string ADODBAccessor::TextColumn(Recordset* rs, long column)
{
    std::string text;
    try {
        if (!rs->GetFieldString(column, text))
            text.clear();
    } catch (const AdoError&) {
        text.clear();
    }
    return text;
}

// Brackets allow spaces and reserved words, but a "]" inside the name is not escaped.
std::string SqlName(const char* name) { return std::string("[") + name + "]"; }

// ---- Generic bases ----------------------------------------------------------------

TableAccessor::TableAccessor(const ListenerList* listeners, const char* table) : ADODBAccessor(listeners)
{
    SetSql("SELECT * FROM " + SqlName(table));
}

namespace {

std::string SelectByKey(const char* column, const char* table, const char* keyColumn)
{
    // Identifiers cannot be bound, so they go into the text; the key stays a parameter. Name,
    // Photo and Id give "SELECT [Name] FROM [Photo] WHERE [Id] = ?".
    return "SELECT " + SqlName(column) + " FROM " + SqlName(table) + " WHERE " + SqlName(keyColumn) + " = ?";
}

// Reads the first row's integer; 0 leaves the result unchanged.
void ReadFirstInt(ADODBAccessor& record, Recordset* recordset, const char* column)
{
    if (!recordset)
        return;
    try {
        if (!recordset->IsEOF()) {
            int32_t v = ADODBAccessor::IntField(recordset, column);
            if (v != 0)
                record.SetResult(v);
        }
        recordset->Close();
    } catch (const AdoError&) {
    }
}

// The readers of one value notify only their callback.
BOOL FinishLookup(ADODBAccessor& record, Recordset* recordset)
{
    // Also told when nothing was found; its own result is then overwritten with this record's
    // unchanged one, 0 unless set before.
    if (record.GetCallback())
        record.GetCallback()->CopyResult(&record);
    if (recordset)
        recordset->Release();
    return recordset != nullptr;
}

} // namespace

IntByTextKeyAccessor::IntByTextKeyAccessor(const ListenerList* listeners, ADODBAccessor* callback, const char* column,
                                           const char* table, const char* keyColumn, const char* key)
    : ADODBAccessor(listeners, callback), m_column(column)
{
    SetSql(SelectByKey(column, table, keyColumn), { AdoValue::Text(key ? key : "") });
}

BOOL IntByTextKeyAccessor::OnResult(Recordset* recordset)
{
    // Must come before FinishLookup, which releases the recordset. The column name is the record's
    // own copy, since this runs long after the constructor.
    ReadFirstInt(*this, recordset, m_column.c_str());
    return FinishLookup(*this, recordset);
}

IntByIntKeyAccessor::IntByIntKeyAccessor(const ListenerList* listeners, ADODBAccessor* callback, const char* column,
                                         const char* table, const char* keyColumn, int key)
    : ADODBAccessor(listeners, callback), m_column(column)
{
    SetSql(SelectByKey(column, table, keyColumn), { AdoValue::Int32(key) });
}

BOOL IntByIntKeyAccessor::OnResult(Recordset* recordset)
{
    ReadFirstInt(*this, recordset, m_column.c_str());
    return FinishLookup(*this, recordset);
}

BOOL TextReaderAccessor::OnResult(Recordset* recordset)
{
    if (recordset) {
        try {
            if (!recordset->IsEOF()) {
                std::string text = TextField(recordset, m_column.c_str());
                // An empty text counts as not found: GetText stays null and the result is
                // unchanged.
                if (!text.empty()) {
                    m_text = std::move(text);
                    m_found = true;
                    // Taken after the move, from the member: a short string's characters lie
                    // inside the string object, so the local's address would not last.
                    SetResult(reinterpret_cast<INT_PTR>(m_text.c_str()));
                }
            }
            recordset->Close();
        } catch (const AdoError&) {
        }
    }
    return FinishLookup(*this, recordset);
}

TextByTextKeyAccessor::TextByTextKeyAccessor(const ListenerList* listeners, ADODBAccessor* callback,
                                             const char* column, const char* table, const char* keyColumn,
                                             const char* key)
    : TextReaderAccessor(listeners, callback)
{
    m_column = column;
    SetSql(SelectByKey(column, table, keyColumn), { AdoValue::Text(key ? key : "") });
}

TextByIntKeyAccessor::TextByIntKeyAccessor(const ListenerList* listeners, ADODBAccessor* callback,
                                           const char* column, const char* table, const char* keyColumn, int key)
    : TextReaderAccessor(listeners, callback)
{
    m_column = column;
    SetSql(SelectByKey(column, table, keyColumn), { AdoValue::Int32(key) });
}

MaxOrderAccessor::MaxOrderAccessor(const ListenerList* listeners, ADODBAccessor* callback, const char* column,
                                   const char* table)
    : ADODBAccessor(listeners, callback)
{
    // The alias gives the computed column a name that OnResult can read.
    SetSql("SELECT MAX(" + SqlName(column) + ") AS MaxOrder FROM " + SqlName(table));
}

BOOL MaxOrderAccessor::OnResult(Recordset* recordset)
{
    // Orders 3, 7 and 5 give 7. On an empty table MAX yields one row holding NULL, which reads as
    // 0 and leaves the result alone.
    ReadFirstInt(*this, recordset, "MaxOrder");
    return FinishLookup(*this, recordset);
}
