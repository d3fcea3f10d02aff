/*
 * Lets the user correct the shooting dates of a list of photos and writes the corrected dates to
 * the files and the library. The dialog loads one entry per photo with an old and a new date,
 * edits the new one photo by photo or shifts them all by the same span, and then shows old and new
 * side by side for confirmation. It changes nothing on disk itself: the entries come out through
 * GetEntries, and WriteDateChanges applies them one at a time under a journal.
 * FinishInterruptedChange replays a journal left behind by a cut-off run, so it has to run before
 * a new change overwrites that journal.
 */
#include "browser/DateChangeDlg.h"

#include "browser/DialogText.h"
#include "env/AppEnv.h"
#include "env/Leftovers.h"
#include "env/ReplaceFile.h"
#include "env/KillPoint.h"
#include "photodb/DbManager.h"
#include "photodb/PhotoRecords.h"
#include "print/ExifFileFunctions.h"
#include "render/WrapCoreList.h"
#include "resources/browser_trees_ids.h"
#include "uikit/ScrollBarPainter.h"
#include "uikit/UIComboBox.h"

#include "afxcmn.h"
#include "afxgdi.h"
#include "afxmsg.h"
#include "duzo_exif.h"
#include "kernel_files.h"
#include "kernel_read.h"
#include "kernel_handles.h"
#include "kernel_system.h"
#include "user_controls.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <unistd.h>

using browserdlg::LoadText;

namespace {

constexpr int kMinYear = 1900;
constexpr int kMaxYear = 2100;
constexpr int kListImageSize = 72;
// The order month, day, hour, minute is relied on throughout: m_combos, the limits in OnInitDialog
// and the field arrays use the same indexes, and SetDayCount takes index 1 as the day.
constexpr int kComboIds[4] = { IDC_DATE_MONTH, IDC_DATE_DAY, IDC_DATE_HOUR, IDC_DATE_MINUTE };
constexpr COLORREF kStripBackground = RGB(192, 192, 192);

bool IsValid(const COleDateTime& date) { return date.GetStatus() == COleDateTime::valid; }

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Years are counted from March here, so that a leap day falls at the end of its year. For
    // 1970-01-01 the year becomes 1969, era 4 and year of era 369; the day of the year is 306 and
    // the day of the era 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Counts the clock time as it stands, with no time zone or daylight saving, so that a difference
// of two results is the difference a user reads off the two clocks.
int64_t SecondsOf(const COleDateTime& date)
{
    return DaysFromCivil(date.GetYear(), date.GetMonth(), date.GetDay()) * 86400 + date.GetHour() * 3600
           + date.GetMinute() * 60 + date.GetSecond();
}

COleDateTime FromSeconds(int64_t seconds)
{
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division rounds toward zero, so a time before 1970 needs its remainder brought back into the
    // day. For -60 seconds, days 0 and rest -60 become day -1 and rest 86340, which is 1969-12-31
    // 23:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // civil_from_days
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2);
    return COleDateTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                        static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
}

COleDateTime WithoutSeconds(const SYSTEMTIME& time)
{
    // The editor has no field for seconds. Dropping them on loading lets a date read back from the
    // fields equal the loaded one, so an untouched photo does not count as changed.
    return COleDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, 0);
}

// The date's clock time as a FILETIME, as the Exif block and the library keep it.
bool ToWallClock(const COleDateTime& date, FILETIME* out)
{
    SYSTEMTIME time {};
    return date.GetAsSystemTime(time) && SystemTimeToFileTime(&time, out);
}

bool SetLastWriteTime(const char* path, const FILETIME& utc)
{
    HANDLE file = CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The null pointers leave the creation and access times as they are.
    const bool done = SetFileTime(file, nullptr, nullptr, &utc) != FALSE;
    CloseHandle(file);
    return done;
}

bool GetLastWriteTime(const char* path, FILETIME* utc)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesEx(path, GetFileExInfoStandard, &data))
        return false;
    *utc = data.ftLastWriteTime;
    return true;
}

bool SetLastWriteLocal(const char* path, const COleDateTime& date)
{
    // The date is local clock time while a file's time is kept in UTC, hence the conversion
    // between the two steps.
    FILETIME local {};
    FILETIME utc {};
    return ToWallClock(date, &local) && LocalFileTimeToFileTime(&local, &utc) && SetLastWriteTime(path, utc);
}

// The strip's one visible photo, drawn fitted on grey.
class DateStripWnd : public CWnd {
public:
    explicit DateStripWnd(WrapCoreList* items) : m_items(items) { }
    void ShowIndex(int index)
    {
        m_index = index;
        if (GetSafeHwnd())
            Invalidate();
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // WM_PAINT fills the whole client area itself, so erasing first would only add flicker.
        if (message == WM_ERASEBKGND)
            return 1;
        if (message == WM_TIMER) {
            Invalidate();
            return 0;
        }
        if (message == WM_PAINT) {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(m_hWnd, &paint);
            RECT client;
            ::GetClientRect(m_hWnd, &client);
            HBRUSH grey = ::CreateSolidBrush(kStripBackground);
            ::FillRect(dc, &client, grey);
            ::DeleteObject(grey);
            // Set when DrawIntoDC reports that it could not draw the photo yet. The 200 ms timer
            // then invalidates the window until a paint succeeds, and that paint stops the timer.
            // An index outside the list leaves plain grey and no timer.
            bool waiting = false;
            if (m_items && m_index >= 0 && m_index < m_items->Count()) {
                WrapCore* item = m_items->At(m_index);
                RECT out {};
                // An item of no render manager cannot queue a thumbnail: it shows none.
                if (item->HasThumbnail() || item->GetManager())
                    waiting = !item->DrawIntoDC(dc, client, &out);
            }
            ::EndPaint(m_hWnd, &paint);
            // A thumbnail still being made is looked for again shortly.
            if (waiting)
                ::SetTimer(m_hWnd, 1, 200, nullptr);
            else
                ::KillTimer(m_hWnd, 1);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    // Not owned: the list has to outlive this window.
    WrapCoreList* m_items;
    int m_index { 0 };
};

} // namespace

bool DateChangeEntry::IsChanged() const
{
    // An entry that gains a valid date where it had none counts as changed; two invalid dates
    // count as equal, whatever values they hold.
    if (oldDate.GetStatus() != newDate.GetStatus())
        return true;
    return IsValid(oldDate) && static_cast<DATE>(oldDate) != static_cast<DATE>(newDate);
}

namespace datechange {

int DaysInMonth(int year, int month)
{
    // Tries 31, 30 and 29 and leaves 28 as the answer when none is valid. For February 2024 the
    // first two fail and 29 is returned. A year that COleDateTime does not accept also gives 28.
    for (int day = 31; day > 28; --day) {
        if (COleDateTime(year, month, day, 0, 0, 0).GetStatus() == COleDateTime::valid)
            return day;
    }
    return 28;
}

COleDateTime NormaliseDate(int year, int month, int day, int hour, int minute)
{
    // Each field is brought into its own range first, which leaves a day too large for its month
    // as the case to mend. The loop below then steps back: 31 February 2023 is tried as 30, 29 and
    // 28, and the 28th is returned.
    year = std::clamp(year, kMinYear, kMaxYear);
    month = std::clamp(month, 1, 12);
    day = std::clamp(day, 1, 31);
    hour = std::clamp(hour, 0, 23);
    minute = std::clamp(minute, 0, 59);
    COleDateTime date(year, month, day, hour, minute, 0);
    while (!IsValid(date) && year >= kMinYear) {
        if (--day < 1) {
            day = 31;
            if (--month < 1) {
                month = 12;
                --year;
            }
        }
        date.SetDateTime(year, month, day, hour, minute, 0);
    }
    return date;
}

Difference MeasureDifference(const COleDateTime& oldDate, const COleDateTime& newDate)
{
    Difference result;
    if (!IsValid(oldDate) || !IsValid(newDate))
        return result;
    const int64_t seconds = SecondsOf(newDate) - SecondsOf(oldDate);
    const int64_t absolute = seconds < 0 ? -seconds : seconds;
    // Rounds to the nearest minute, with exactly 30 seconds rounding down. A gap of 90061 seconds
    // gives 1501 minutes, shown as 1 day, 1 hour and 1 minute.
    int64_t minutes = absolute / 60 + (absolute % 60 > 30 ? 1 : 0);
    // A gap of up to 9 seconds counts as no difference; ShowDifference then leaves its text empty
    // and disables the shift button.
    result.shown = absolute > 9;
    result.later = seconds > 0;
    result.days = static_cast<long>(minutes / (24 * 60));
    minutes %= 24 * 60;
    result.hours = static_cast<int>(minutes / 60);
    result.minutes = static_cast<int>(minutes % 60);
    return result;
}

void ShiftAll(std::vector<DateChangeEntry>& entries, size_t current, const COleDateTime& editor)
{
    // Without a valid old date for the current photo there is nothing to measure the span from,
    // and no entry is touched.
    if (current >= entries.size() || !IsValid(editor) || !IsValid(entries[current].oldDate))
        return;
    // The span is added to the old dates, not to earlier edits, so running it twice does not add
    // up and single corrections made before are replaced. If the current photo moves from 10:00 to
    // 12:30, one taken at 23:00 moves to 01:30 the next day. Photos without a valid old date keep
    // their new date as it is.
    const int64_t span = SecondsOf(editor) - SecondsOf(entries[current].oldDate);
    for (DateChangeEntry& entry : entries) {
        if (IsValid(entry.oldDate))
            entry.newDate = FromSeconds(SecondsOf(entry.oldDate) + span);
    }
}

namespace {

// The photo's date as the library reads it from the file, when the file is no
// longer what its row describes (its size differs); none otherwise.
std::optional<SYSTEMTIME> DateOfReplacedFile(DbManager* library, const char* path)
{
    // A path the library has no row for, a failed query or an unreadable file all end in no date,
    // and LoadEntry then keeps the stored one.
    RecordRef rows(new GetPhotosAtPath(path));
    if (!library->Submit(rows.Get(), nullptr, TRUE))
        return std::nullopt;
    PhotoRow now;
    if (!DbManager::BuildPhotoRowOfFile(path, &now))
        return std::nullopt;
    for (const GetPhotosAtPath::Row& row : static_cast<GetPhotosAtPath*>(rows.Get())->GetRows())
        if (row.FullPath == path && row.FileSize != now.FileSize) {
            SYSTEMTIME date {};
            if (FileTimeToSystemTime(&now.PhotoDate, &date))
                return date;
        }
    return std::nullopt;
}

} // namespace

DateChangeEntry LoadEntry(const char* path)
{
    // The date comes from the library if it has one, else from the Exif block, else from the
    // file's last write time. If none of them yields a date, both dates of the entry stay invalid.
    // The flags exif and fromDatabase are set along the way and later tell WriteChange which
    // places to update.
    DateChangeEntry entry;
    entry.path = path ? path : "";
    if (!path)
        return entry;
    DbManager* library = DbManager::Instance();
    RecordRef query(new GetPhotoPhotoDate(path, nullptr));
    SYSTEMTIME stored {};
    if (library->Submit(query.Get(), nullptr, TRUE))
        stored = static_cast<GetPhotoPhotoDate*>(query.Get())->GetDate();
    const bool exifJpeg = lum::print::IsExifJpeg(path);
    COleDateTime date;
    date.SetStatus(COleDateTime::invalid);
    // A year of 0 means that the query found no date, for it is the value the structure started
    // with.
    if (stored.wYear != 0 && IsValid(WithoutSeconds(stored))) {
        date = WithoutSeconds(stored);
        entry.fromDatabase = 1;
        entry.exif = exifJpeg ? 1 : 0;
        // A file another program replaced or wrote since the library read it
        // (its size is no longer the row's) has the date a fresh read gives;
        // the row is still the one a change updates.
        if (const std::optional<SYSTEMTIME> read = DateOfReplacedFile(library, path)) {
            const COleDateTime fresh = WithoutSeconds(*read);
            if (IsValid(fresh))
                date = fresh;
        }
    } else {
        bool found = false;
        if (exifJpeg) {
            TExifFile exif(path);
            if (exif.isExifFile()) {
                // Set even if the date text inside turns out unreadable: the old date then comes
                // from the last write time, but a change is still written to the Exif block.
                entry.exif = 1;
                SYSTEMTIME shot {};
                const TString text = exif.GetDateTime();
                if (TExifFile::ConvertExifTimeToSysTime(text.GetString(), &shot)) {
                    date = WithoutSeconds(shot);
                    found = IsValid(date);
                }
            }
        }
        FILETIME utc {};
        FILETIME local {};
        SYSTEMTIME written {};
        if (!found && GetLastWriteTime(path, &utc) && FileTimeToLocalFileTime(&utc, &local)
            && FileTimeToSystemTime(&local, &written))
            date = WithoutSeconds(written);
    }
    // Both dates start out equal, so IsChanged is false until the user edits or shifts.
    entry.oldDate = date;
    entry.newDate = date;
    return entry;
}

namespace {

// One photo's change while it is under way, kept in the user's data folder: a
// change cut off by a kill between the file and the library row is finished
// at the next start, so that the file and the library never keep two dates.
constexpr const char* kJournalName = "/DateChange.journal";
constexpr const char* kJournalHeader = "lumarchive date change 1\n";
// A longer journal is taken as damaged and ignored by ReadJournal.
constexpr size_t kLongestJournal = 64 * 1024;

struct PendingChange {
    DateChangeEntry entry;
    bool hadWrite { false };
    FILETIME oldWrite {};
};

std::string JournalPath()
{
    // Empty when there is no user data folder. WriteJournalledChange then works without a journal
    // and FinishInterruptedChange has nothing to do.
    const char* folder = AppEnv::Instance()->GetUserDataPath();
    return folder && *folder ? std::string(folder) + kJournalName : std::string();
}

void AppendDate(std::string& out, const COleDateTime& date)
{
    // The leading 1 or 0 tells whether the date is valid. The six numbers are written either way,
    // so the reader's position in the line does not depend on it.
    char text[64];
    std::snprintf(text, sizeof text, " %d %d %d %d %d %d", IsValid(date) ? 1 : 0, date.GetYear(), date.GetMonth(),
                  date.GetDay(), date.GetHour(), date.GetMinute());
    out += text;
}

bool ReadDate(std::istream& in, COleDateTime& date)
{
    int valid = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0;
    if (!(in >> valid >> year >> month >> day >> hour >> minute))
        return false;
    date = COleDateTime(year, month, day, hour, minute, 0);
    if (!valid)
        date.SetStatus(COleDateTime::invalid);
    // A date marked invalid is a proper result, as a photo may have had no old date. One marked
    // valid whose numbers make no date means a damaged journal.
    return !valid || IsValid(date);
}

// Written whole (through a temporary renamed into place) before the photo's
// file is touched.
bool WriteJournal(const std::string& journal, const PendingChange& change)
{
    // The layout is the header line, one line of numbers, then the path up to the end of the file.
    // The path comes last and without an end mark because it may itself hold spaces or line
    // breaks. ReadJournal takes the fields in this same order, so the two must change together.
    std::string text = kJournalHeader;
    text += std::to_string(change.entry.exif) + " " + std::to_string(change.entry.fromDatabase);
    AppendDate(text, change.entry.newDate);
    AppendDate(text, change.entry.oldDate);
    text += " " + std::to_string(change.hadWrite ? 1 : 0) + " " + std::to_string(change.oldWrite.dwHighDateTime) + " "
        + std::to_string(change.oldWrite.dwLowDateTime) + "\n" + change.entry.path;
    lum::ReplacementFile file(journal);
    // Commit comes last, after the full length is known to be written, so a short write never
    // replaces the journal's place with half a record.
    return file.IsOpen()
        && file.Stream().Write(text.data(), static_cast<LONGLONG>(text.size())) == static_cast<LONGLONG>(text.size())
        && file.Commit();
}

// The change a journal holds; false for a damaged or foreign one.
bool ReadJournal(const std::string& journal, PendingChange& change)
{
    // O_NOFOLLOW refuses a symbolic link in the journal's place, and O_NONBLOCK keeps the open
    // from waiting if a pipe lies there.
    const int fd = ::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string text;
    // One byte more than the limit is asked for, so that a file over the limit can be told from
    // one that just reaches it.
    const bool readable = lum::ReadFileToEnd(fd, text, 0, kLongestJournal + 1);
    ::close(fd);
    const size_t header = std::strlen(kJournalHeader);
    const size_t fields = text.find('\n', header);
    if (!readable || text.size() > kLongestJournal || text.compare(0, header, kJournalHeader) != 0
        || fields == std::string::npos)
        return false;
    std::istringstream in(text.substr(header, fields - header));
    int exif = 0, fromDatabase = 0, hadWrite = 0;
    unsigned long high = 0, low = 0;
    // The old date may be invalid, but without a valid new date there is nothing to finish.
    if (!(in >> exif >> fromDatabase) || !ReadDate(in, change.entry.newDate) || !ReadDate(in, change.entry.oldDate)
        || !(in >> hadWrite >> high >> low) || !IsValid(change.entry.newDate))
        return false;
    change.entry.path = text.substr(fields + 1);
    change.entry.exif = exif ? 1 : 0;
    change.entry.fromDatabase = fromDatabase ? 1 : 0;
    change.hadWrite = hadWrite != 0;
    change.oldWrite.dwHighDateTime = static_cast<DWORD>(high);
    change.oldWrite.dwLowDateTime = static_cast<DWORD>(low);
    // The path has to be absolute, and free of zero bytes because it is later used as a C string,
    // which would end at the first one and name another file.
    return !change.entry.path.empty() && change.entry.path[0] == '/'
        && change.entry.path.find('\0') == std::string::npos;
}

// The photo's file, then its library row; a row that cannot be written puts
// the file's date back.
bool WriteChange(const PendingChange& change)
{
    // The file is written before the row because its old state can be put back from the change
    // itself: the old date and the old write time are both in it. The values written are absolute,
    // so running the same change a second time after a cut-off gives the same result.
    const DateChangeEntry& entry = change.entry;
    const char* path = entry.path.c_str();
    FILETIME wallClock {};
    FILETIME oldWallClock {};
    bool exifWritten = false;
    bool fileWritten = false;
    if (ToWallClock(entry.newDate, &wallClock)) {
        if (entry.exif)
            exifWritten = lum::print::UpdateExifDateTime(path, wallClock) == 1;
        // A photo without an Exif block, or whose block could not be updated, gets the new date as
        // its last write time instead. One of the two is enough for the file to count as written.
        fileWritten = exifWritten || SetLastWriteLocal(path, entry.newDate);
    }
    lum::KillPoint("date-change.file-written");
    // A photo that did not come from the library has no row to update, so that half counts as done
    // from the start.
    bool rowWritten = !entry.fromDatabase;
    if (fileWritten && entry.fromDatabase) {
        RecordRef update(new UpdatePhotoDate(path, &wallClock));
        rowWritten = DbManager::Instance()->Submit(update.Get(), nullptr, TRUE) != FALSE;
        lum::KillPoint("date-change.row-written");
    }
    if (fileWritten && rowWritten)
        return true;
    // The library kept its date: the file goes back to the one it had.
    if (exifWritten && IsValid(entry.oldDate) && ToWallClock(entry.oldDate, &oldWallClock))
        lum::print::UpdateExifDateTime(path, oldWallClock);
    // Comes after the Exif block is put back, since rewriting the file would itself change the
    // last write time.
    if (fileWritten && change.hadWrite)
        SetLastWriteTime(path, change.oldWrite);
    return false;
}

// Journal, change, journal removed.
bool WriteJournalledChange(const PendingChange& change)
{
    const std::string journal = JournalPath();
    // If the journal cannot be written the photo is not changed at all, as a kill halfway could
    // then not be made good.
    if (!journal.empty() && !WriteJournal(journal, change))
        return false; // nothing touched yet
    lum::KillPoint("date-change.journalled");
    // The journal is removed whether this succeeds or not: a failed change has been rolled back by
    // then and must not be tried again at the next start.
    const bool written = WriteChange(change);
    if (!journal.empty())
        ::unlink(journal.c_str());
    return written;
}

std::string FolderOf(const std::string& path)
{
    // The path "/home/a/b.jpg" gives "/home/a". A path directly under the root, or one without any
    // slash, gives "/".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

int WriteDateChanges(const std::vector<DateChangeEntry>& entries, std::vector<std::string>* failed)
{
    int written = 0;
    for (const DateChangeEntry& entry : entries) {
        // Entries left alone are neither counted nor reported as failed, so the returned number
        // plus the failures can be less than the number of entries.
        if (!entry.IsChanged() || !IsValid(entry.newDate))
            continue;
        PendingChange change;
        change.entry = entry;
        // Read before the journal is written, so that the journal holds the time from before the
        // change. After a cut-off the file may already carry the new time, and the journal is then
        // the one place that still has the old.
        change.hadWrite = GetLastWriteTime(entry.path.c_str(), &change.oldWrite);
        if (WriteJournalledChange(change))
            ++written;
        else if (failed)
            failed->push_back(entry.path);
    }
    return written;
}

std::string FailureMessage(const std::vector<std::string>& failed)
{
    // A line each for a few, then a count: a box of hundreds of lines would
    // reach below the screen and hide its OK button.
    constexpr size_t kMostNamed = 10;
    // With 12 failures, ten paths are listed, followed by a line that counts the other 2.
    std::string names;
    for (size_t i = 0; i < failed.size() && i < kMostNamed; ++i)
        names += "\n" + failed[i];
    if (failed.size() > kMostNamed)
        names += browserdlg::Format(LoadText(IDS_DATE_NOT_CHANGED_MORE).c_str(),
                                    static_cast<int>(failed.size() - kMostNamed));
    return browserdlg::Format(LoadText(IDS_DATE_NOT_CHANGED).c_str(), names.c_str());
}

bool FinishInterruptedChange()
{
    const std::string journal = JournalPath();
    if (journal.empty())
        return false;
    // Whatever the kill cut off also left its temporaries behind.
    lum::RemoveLeftoverTemporaries({ FolderOf(journal) }, 0);
    PendingChange change;
    // A damaged journal changes no photo, but it is deleted below all the same. The result tells
    // that a change was found and tried, not that it succeeded.
    const bool pending = ReadJournal(journal, change);
    if (pending) {
        lum::RemoveLeftoverTemporaries({ FolderOf(change.entry.path) }, 0);
        WriteJournalledChange(change);
    }
    ::unlink(journal.c_str());
    return pending;
}

} // namespace datechange

// ---- the dialog

BEGIN_MESSAGE_MAP(UIDateChangeDlg, UIDialog)
    ON_BN_CLICKED(IDC_DATE_NEXT, OnNext)
    ON_BN_CLICKED(IDC_DATE_PREVIOUS, OnPrevious)
    ON_BN_CLICKED(IDC_DATE_RESTORE, OnRestore)
    ON_BN_CLICKED(IDC_DATE_SHIFT_ALL, OnShiftAll)
    ON_BN_CLICKED(IDC_DATE_LIST_OK, OnListOk)
    ON_NOTIFY(UDN_DELTAPOS, IDC_DATE_YEAR_SPIN, OnYearSpin)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

UIDateChangeDlg::UIDateChangeDlg(WrapCoreList* items, CWnd* parent)
    : UIDialog(IDD_DATE_CHANGE, parent), m_items(items)
{
    // The control objects must exist before DoDataExchange, which dereferences them to attach them
    // to their windows.
    for (auto& combo : m_combos)
        combo = std::make_unique<UIComboBox>();
    m_list = std::make_unique<CListCtrl>();
    m_yearSpin = std::make_unique<CSpinButtonCtrl>();
    m_editorDate.SetStatus(COleDateTime::invalid);
    // The dates are read here and not in OnInitDialog, so the entries are complete before the
    // window exists.
    LoadDates();
}

UIDateChangeDlg::~UIDateChangeDlg() = default;

void UIDateChangeDlg::LoadDates()
{
    m_entries.clear();
    if (!m_items)
        return;
    for (const auto& held : *m_items) {
        WrapCore* item = held.Get();
        if (item && item->GetPath())
            m_entries.push_back(datechange::LoadEntry(item->GetPath()));
    }
}

int UIDateChangeDlg::GetEntries(std::vector<DateChangeEntry>& out) const
{
    // Appends to what the vector already holds, while the returned count covers this dialog's
    // entries alone.
    out.insert(out.end(), m_entries.begin(), m_entries.end());
    return static_cast<int>(m_entries.size());
}

void UIDateChangeDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DATE_LIST_OK, m_listOk);
    DDX_Control(dx, IDC_DATE_NEXT, m_next);
    DDX_Control(dx, IDC_DATE_PREVIOUS, m_previous);
    DDX_Control(dx, IDC_DATE_RESTORE, m_restore);
    DDX_Control(dx, IDC_DATE_SHIFT_ALL, m_shiftAll);
    DDX_Control(dx, IDCANCEL, m_cancel);
    for (int i = 0; i < 4; ++i)
        DDX_Control(dx, kComboIds[i], *m_combos[i]);
    DDX_Control(dx, IDC_DATE_CONFIRM_LIST, *m_list);
    DDX_Control(dx, IDC_DATE_YEAR_SPIN, *m_yearSpin);
}

CListCtrl* UIDateChangeDlg::GetConfirmList() const { return m_list && m_list->m_hWnd ? m_list.get() : nullptr; }

std::string UIDateChangeDlg::FormatDate(const COleDateTime& date) const
{
    if (!IsValid(date))
        return {};
    return static_cast<LPCSTR>(date.Format(LoadText(IDS_DATE_FORMAT).c_str()));
}

BOOL UIDateChangeDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    // Set before ShowPhoto(0) below. As the index then equals the current one, ShowPhoto skips
    // ApplyToCurrent and does not take the still empty fields for an edit.
    m_current = 0;
    if (m_yearSpin->m_hWnd)
        m_yearSpin->SetRange(kMinYear, kMaxYear);
    const int limits[4][2] = { { 1, 12 }, { 1, 31 }, { 0, 23 }, { 0, 59 } };
    for (int i = 0; i < 4; ++i) {
        for (int value = limits[i][0]; value <= limits[i][1]; ++value)
            m_combos[i]->AddString(std::to_string(value).c_str());
    }

    // The strip takes the placeholder's place.
    if (CWnd* placeholder = GetDlgItem(IDC_DATE_STRIP)) {
        CRect area;
        // The rectangle comes in screen coordinates and has to be turned into the dialog's own
        // before the strip is created as its child.
        placeholder->GetWindowRect(&area);
        ScreenToClient(&area);
        placeholder->DestroyWindow();
        auto strip = std::make_unique<DateStripWnd>(m_items);
        strip->Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, area, this, 123);
        m_stripHeight = area.Height();
        m_strip = std::move(strip);
    }

    ShowPhoto(0);
    SetDlgItemText(IDC_DATE_CONFIRM_HINT, LoadText(IDS_DATE_CONFIRM_HINT).c_str());
    if (CWnd* hint = GetDlgItem(IDC_DATE_CONFIRM_HINT))
        hint->ShowWindow(SW_HIDE);
    // Kept because SwitchToList puts another caption on the same button; SwitchToEditor restores
    // this one.
    m_listOkCaption = browserdlg::ItemText(this, IDC_DATE_LIST_OK);

    CListCtrl* list = GetConfirmList();
    if (list) {
        m_listPainter = std::make_unique<ScrollBarPainter>();
        m_listPainter->HookWindow(list);
        CRect client;
        GetClientRect(&client);
        CRect place(client.left + 10, client.top + 50, client.right - 10, client.bottom - 40);
        list->MoveWindow(&place);
        list->ShowWindow(SW_HIDE);
        // The first two columns take 72 + 120 = 192 pixels and the dates share the rest. At a
        // width of 600 they get 197 and 190, which leaves 21 pixels free.
        const int width = place.Width();
        list->InsertColumn(0, LoadText(IDS_DATE_COLUMN_IMAGE).c_str(), LVCFMT_LEFT, kListImageSize);
        list->InsertColumn(1, LoadText(IDS_DATE_COLUMN_NAME).c_str(), LVCFMT_LEFT, 120);
        list->InsertColumn(2, LoadText(IDS_DATE_COLUMN_OLD).c_str(), LVCFMT_LEFT, (width - 206) / 2);
        list->InsertColumn(3, LoadText(IDS_DATE_COLUMN_NEW).c_str(), LVCFMT_LEFT, width - 206 - (width - 192) / 2);
        // Rows are added in the order of the entries, so a row number is also an entry index. The
        // new dates are not final yet; SwitchToList fills their column each time the list is
        // shown.
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const int row = list->InsertItem(static_cast<int>(i), "");
            std::string name = m_entries[i].path;
            name = name.substr(name.rfind('/') + 1);
            list->SetItemText(row, 1, name.c_str());
            list->SetItemText(row, 2, FormatDate(m_entries[i].oldDate).c_str());
        }
    }
    return TRUE;
}

void UIDateChangeDlg::ShowPhoto(int index)
{
    // This check lets OnNext and OnPrevious pass the neighbouring index without testing for the
    // ends.
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return;
    // Edits live only in the fields until the photo is left, so they are stored before m_current
    // moves on. For the same photo the fields are reloaded from the entry instead, which is how
    // SwitchToEditor shows the result of a shift.
    if (index != m_current)
        ApplyToCurrent();
    m_current = index;
    const DateChangeEntry& entry = m_entries[static_cast<size_t>(index)];
    SetDlgItemText(IDC_DATE_OLD, FormatDate(entry.oldDate).c_str());
    if (IsValid(entry.newDate)) {
        // The day list first, so that the new date's day is one of its entries.
        SetDayCount(datechange::DaysInMonth(entry.newDate.GetYear(), entry.newDate.GetMonth()));
        WriteEditorDate(entry.newDate);
    }
    ShowDifference(entry.oldDate, entry.newDate);
    // Remembers which month and year the day list was built for. NormaliseEditorDate rebuilds the
    // list when they differ from the date in the fields.
    m_editorDate = entry.newDate;

    const int count = static_cast<int>(m_entries.size());
    SetDlgItemText(IDC_DATE_COUNTER, browserdlg::Format(LoadText(IDS_DATE_COUNTER).c_str(), index + 1, count).c_str());
    std::string name = entry.path.substr(entry.path.rfind('/') + 1);
    SetDlgItemText(IDC_DATE_FILE_NAME, name.c_str());
    if (auto* strip = static_cast<DateStripWnd*>(m_strip.get()))
        strip->ShowIndex(index);

    if (CWnd* previous = GetDlgItem(IDC_DATE_PREVIOUS))
        previous->EnableWindow(count >= 2 && index > 0);
    if (CWnd* next = GetDlgItem(IDC_DATE_NEXT))
        next->EnableWindow(count >= 2 && index < count - 1);
    if (CWnd* listOk = GetDlgItem(IDC_DATE_LIST_OK))
        listOk->EnableWindow(AnyChanged());
    if (CWnd* restore = GetDlgItem(IDC_DATE_RESTORE))
        restore->EnableWindow(entry.IsChanged());
}

void UIDateChangeDlg::ApplyToCurrent()
{
    COleDateTime date;
    // Fields that make no valid date, such as 31 February, leave the entry's earlier new date in
    // place.
    if (m_current >= 0 && m_current < static_cast<int>(m_entries.size()) && ReadEditorDate(date))
        m_entries[static_cast<size_t>(m_current)].newDate = date;
}

BOOL UIDateChangeDlg::ReadEditorDate(COleDateTime& date)
{
    const int year = std::atoi(browserdlg::ItemText(this, IDC_DATE_YEAR).c_str());
    int fields[4];
    for (int i = 0; i < 4; ++i)
        fields[i] = std::atoi(browserdlg::ItemText(this, kComboIds[i]).c_str());
    date.SetDateTime(year, fields[0], fields[1], fields[2], fields[3], 0);
    return IsValid(date);
}

void UIDateChangeDlg::WriteEditorDate(const COleDateTime& date)
{
    // The former value is put back rather than false, because UpdateEditor also gets here with the
    // flag already set and still needs it afterwards.
    const bool updating = m_updating;
    m_updating = true; // the controls' own change notices are not edits
    SetDlgItemText(IDC_DATE_YEAR, std::to_string(date.GetYear()).c_str());
    const int values[4] = { date.GetMonth(), date.GetDay(), date.GetHour(), date.GetMinute() };
    for (int i = 0; i < 4; ++i) {
        const std::string text = std::to_string(values[i]);
        // If the value is not in the list, the selection is cleared and the text set below still
        // shows it.
        const int found = m_combos[i]->FindStringExact(-1, text.c_str());
        m_combos[i]->SetCurSel(found);
        m_combos[i]->SetWindowText(text.c_str());
    }
    m_updating = updating;
}

void UIDateChangeDlg::SetDayCount(int days)
{
    UIComboBox& day = *m_combos[1];
    int count = day.GetCount();
    // The entry at position n holds day n + 1, so only the end of the list has to change. Going
    // from 31 to 28 days removes positions 30, 29 and 28; going back appends 29, 30 and 31.
    while (count < days)
        day.AddString(std::to_string(++count).c_str());
    while (count > days)
        day.DeleteString(static_cast<UINT>(--count));
}

bool UIDateChangeDlg::AnyChanged() const
{
    for (const DateChangeEntry& entry : m_entries) {
        if (entry.IsChanged())
            return true;
    }
    return false;
}

void UIDateChangeDlg::UpdateEditor(bool normalise)
{
    // The flag stops the notices that the writes below set off from starting this again. Mode 1 is
    // the editor and mode 0 the confirmation list, where the fields are hidden and no longer
    // count.
    if (m_updating || m_mode != 1 || m_entries.empty())
        return;
    m_updating = true;
    COleDateTime date;
    ReadEditorDate(date);
    const DateChangeEntry& entry = m_entries[static_cast<size_t>(m_current)];
    // False while the user is typing, when the fields must be left alone: a year typed as far as
    // "20" would at once be turned into 1900. The dates are normalised when a field loses the
    // focus, or on a list choice or a spin step.
    if (normalise) {
        date = NormaliseEditorDate();
        ShowDifference(entry.oldDate, date);
    }
    const bool differs = IsValid(date) && (!IsValid(entry.oldDate) || static_cast<DATE>(date) != static_cast<DATE>(entry.oldDate));
    // The current entry does not hold the edit yet, so AnyChanged alone would miss it; the
    // comparison with the fields covers that.
    if (CWnd* listOk = GetDlgItem(IDC_DATE_LIST_OK))
        listOk->EnableWindow(AnyChanged() || differs);
    if (CWnd* restore = GetDlgItem(IDC_DATE_RESTORE))
        restore->EnableWindow(differs);
    m_updating = false;
}

COleDateTime UIDateChangeDlg::NormaliseEditorDate()
{
    const int year = std::atoi(browserdlg::ItemText(this, IDC_DATE_YEAR).c_str());
    int fields[4];
    for (int i = 0; i < 4; ++i)
        fields[i] = std::atoi(browserdlg::ItemText(this, kComboIds[i]).c_str());
    const COleDateTime date = datechange::NormaliseDate(year, fields[0], fields[1], fields[2], fields[3]);
    if (IsValid(date)) {
        // The day list is adjusted before the date is written, because WriteEditorDate looks the
        // day up in it.
        if (!IsValid(m_editorDate) || date.GetMonth() != m_editorDate.GetMonth()
            || date.GetYear() != m_editorDate.GetYear())
            SetDayCount(datechange::DaysInMonth(date.GetYear(), date.GetMonth()));
        m_editorDate = date;
        WriteEditorDate(date);
    }
    return date;
}

void UIDateChangeDlg::ShowDifference(const COleDateTime& oldDate, const COleDateTime& newDate)
{
    const datechange::Difference difference = datechange::MeasureDifference(oldDate, newDate);
    std::string text;
    if (difference.shown)
        text = browserdlg::Format(LoadText(difference.later ? IDS_DATE_LATER : IDS_DATE_EARLIER).c_str(),
                                  static_cast<int>(difference.days), difference.hours, difference.minutes);
    SetDlgItemText(IDC_DATE_DIFFERENCE, text.c_str());
    // Shifting by a span that counts as none would change nothing worth confirming.
    if (CWnd* shift = GetDlgItem(IDC_DATE_SHIFT_ALL))
        shift->EnableWindow(difference.shown);
}

BOOL UIDateChangeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == IDC_DATE_YEAR && (code == EN_CHANGE || code == EN_KILLFOCUS)) {
        UpdateEditor(code == EN_KILLFOCUS);
        return TRUE;
    }
    for (int i = 0; i < 4; ++i) {
        if (id != kComboIds[i])
            continue;
        // When this notice arrives the edit part still shows the former text. The chosen entry is
        // copied there first, since the date is read from the texts and not from the selections.
        if (code == CBN_SELCHANGE) {
            const int selected = m_combos[i]->GetCurSel();
            if (selected >= 0) {
                CString text;
                m_combos[i]->GetLBText(selected, text);
                m_combos[i]->SetWindowText(text);
            }
            UpdateEditor(true);
            return TRUE;
        }
        if (code == CBN_EDITCHANGE || code == CBN_KILLFOCUS) {
            UpdateEditor(code == CBN_KILLFOCUS);
            return TRUE;
        }
    }
    return UIDialog::OnCommand(wParam, lParam);
}

void UIDateChangeDlg::OnYearSpin(NMHDR* notification, LRESULT* result)
{
    const auto* change = reinterpret_cast<const NMUPDOWN*>(notification);
    // The new year is not limited here. UpdateEditor normalises it, so a step up from 2100 gives
    // 2101 for a moment and ends at 2100 again.
    const int year = std::atoi(browserdlg::ItemText(this, IDC_DATE_YEAR).c_str()) + change->iDelta;
    SetDlgItemText(IDC_DATE_YEAR, std::to_string(year).c_str());
    UpdateEditor(true);
    *result = 1; // the year is set here
}

void UIDateChangeDlg::OnNext() { ShowPhoto(m_current + 1); }
void UIDateChangeDlg::OnPrevious() { ShowPhoto(m_current - 1); }

void UIDateChangeDlg::OnRestore()
{
    if (m_entries.empty())
        return;
    const DateChangeEntry& entry = m_entries[static_cast<size_t>(m_current)];
    // Restores the fields, not the entry, which follows when the photo is left. If the fields show
    // February and the old date is the 31st, the day is not in the list yet; UpdateEditor then
    // lengthens the list for the new month and writes the date once more, this time with its entry
    // selected.
    if (IsValid(entry.oldDate))
        WriteEditorDate(entry.oldDate);
    UpdateEditor(true);
}

void UIDateChangeDlg::OnShiftAll()
{
    if (m_mode != 1)
        return;
    COleDateTime editor;
    if (!ReadEditorDate(editor))
        return;
    // The current entry needs no ApplyToCurrent: its old date plus the span is just the date in
    // the fields.
    datechange::ShiftAll(m_entries, static_cast<size_t>(m_current), editor);
    SwitchToList();
}

void UIDateChangeDlg::OnListOk()
{
    // The button serves both steps. In the editor it stores the last edit and shows the list for
    // confirmation; in the list it closes the dialog with the entries as they stand.
    if (m_mode == 1) {
        ApplyToCurrent();
        SwitchToList();
    } else {
        EndDialog(IDOK);
    }
}

void UIDateChangeDlg::OnOK() { } // Enter alone does nothing

void UIDateChangeDlg::OnCancel()
{
    // From the confirmation list, cancelling leads back to the editor with the new dates kept.
    // Only a cancel in the editor closes the dialog.
    if (m_mode == 0)
        SwitchToEditor();
    else
        EndDialog(IDCANCEL);
}

void UIDateChangeDlg::ShowEditorControls(bool show)
{
    static constexpr int kEditorIds[] = { IDC_DATE_NEXT, IDC_DATE_PREVIOUS, IDC_DATE_RESTORE, IDC_DATE_MONTH,
                                          IDC_DATE_DAY, IDC_DATE_HOUR, IDC_DATE_MINUTE, IDC_DATE_YEAR,
                                          IDC_DATE_YEAR_SPIN, IDC_DATE_SHIFT_ALL, IDC_DATE_FILE_NAME,
                                          IDC_DATE_COUNTER, IDC_DATE_OLD, IDC_DATE_DIFFERENCE, IDC_DATE_LABEL_OLD,
                                          IDC_DATE_LABEL_NEW, IDC_DATE_LABEL_YEAR, IDC_DATE_LABEL_MONTH,
                                          IDC_DATE_LABEL_DAY, IDC_DATE_LABEL_TIME, IDC_DATE_LABEL_DIFFERENCE };
    for (int id : kEditorIds) {
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
    if (m_strip)
        m_strip->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void UIDateChangeDlg::SwitchToList()
{
    ShowEditorControls(false);
    // From here on UpdateEditor ignores notices from the hidden fields.
    m_mode = 0;
    if (CWnd* hint = GetDlgItem(IDC_DATE_CONFIRM_HINT))
        hint->ShowWindow(SW_SHOW);
    CListCtrl* list = GetConfirmList();
    if (list) {
        list->ShowWindow(SW_SHOW);
        BuildListImages();
        for (size_t i = 0; i < m_entries.size(); ++i)
            list->SetItemText(static_cast<int>(i), 3, FormatDate(m_entries[i].newDate).c_str());
        list->SendMessage(LVM_SCROLL, 0, 1);
    }
    SetDlgItemText(IDC_DATE_LIST_OK, LoadText(IDS_DATE_CONFIRM_BUTTON).c_str());
    // ShowPhoto may have left the button disabled, so it is enabled for the confirmation; going
    // back to the editor sets it anew.
    if (CWnd* listOk = GetDlgItem(IDC_DATE_LIST_OK))
        listOk->EnableWindow(TRUE);
}

void UIDateChangeDlg::SwitchToEditor()
{
    if (CWnd* list = GetDlgItem(IDC_DATE_CONFIRM_LIST))
        list->ShowWindow(SW_HIDE);
    if (CWnd* hint = GetDlgItem(IDC_DATE_CONFIRM_HINT))
        hint->ShowWindow(SW_HIDE);
    ShowEditorControls(true);
    SetDlgItemText(IDC_DATE_LIST_OK, m_listOkCaption.c_str());
    m_mode = 1;
    ShowPhoto(m_current);
    // The dialog paints the place the list left after the fields came back
    // and would cover their frames: all of it is drawn again, frames included.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void UIDateChangeDlg::BuildListImages()
{
    CListCtrl* list = GetConfirmList();
    if (!list || !m_items)
        return;
    CClientDC screen(nullptr);
    const int count = std::min(m_items->Count(), static_cast<int>(m_entries.size()));
    for (int i = 0; i < count; ++i) {
        WrapCore* item = m_items->At(i);
        // A photo without a thumbnail gets no picture for now. The list is gone through again each
        // time it is shown, so one that is ready by then appears.
        if (!item || !item->HasThumbnail())
            continue;
        CBitmap picture;
        picture.CreateCompatibleBitmap(&screen, kListImageSize, kListImageSize);
        CDC memory;
        memory.CreateCompatibleDC(&screen);
        CBitmap* old = memory.SelectObject(&picture);
        const RECT cell { 0, 0, kListImageSize, kListImageSize };
        memory.FillSolidRect(&cell, RGB(255, 255, 255));
        RECT out {};
        item->DrawIntoDC(memory.GetSafeHdc(), cell, &out);
        // The bitmap must be out of the device context before the image list can read it. Add
        // copies the pixels, so the bitmap can go at the end of the turn.
        memory.SelectObject(old);
        if (!m_images) {
            const int bits = screen.GetDeviceCaps(BITSPIXEL);
            // These screen depths are also the image list's own colour flags; any other depth
            // falls back to 4 bits.
            const UINT depth = bits == 8 || bits == 16 || bits == 24 || bits == 32 ? static_cast<UINT>(bits) : 4u;
            m_images = std::make_unique<CImageList>();
            m_images->Create(kListImageSize, kListImageSize, depth, 0, 10);
            list->SetImageList(m_images.get(), LVSIL_SMALL);
        }
        const int image = m_images->Add(&picture, static_cast<CBitmap*>(nullptr));
        LVITEM row {};
        row.mask = LVIF_IMAGE;
        row.iItem = i;
        row.iImage = image;
        list->SetItem(&row);
    }
}

void UIDateChangeDlg::OnDestroy()
{
    // The strip is taken down while the dialog's window still exists, ahead of the base class's
    // own clean-up.
    if (m_strip && m_strip->GetSafeHwnd())
        m_strip->DestroyWindow();
    UIDialog::OnDestroy();
}
