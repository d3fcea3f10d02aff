/*
 * Keeps the records of an online photo service: photos with their dates and cache flags, the
 * albums that list them, and a table that gives service ids short numbers. MakePhotoRecord builds
 * a photo from a listed property set, and an album's refresh replaces its list while carrying
 * cache flags over by id. Listings and transfers go to the command layer. Photos reach it through
 * a link held for the length of a call, while albums keep a plain pointer, so the layer must still
 * exist when an album uses it. The id table is shared by the process, guarded by one lock and
 * counted by reference.
 */
#include "online/GlimmerpostRecords.h"

#include "duzo_image.h"
#include "env/Mutex.h"
#include "env/RegKey.h"
#include "online/GPCore.h"
#include "online/GlimmerpostCommands.h"
#include "resources/online_ids.h"

#include "afxstr.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Maps a photo id to its short id, a decimal text counted up from 1. The counter goes with the
// table, so numbers start again at 1 after the last reference is released.
struct IdRegistry {
    std::map<std::string, std::string> entries;
    int next { 1 };
};

lum::Mutex g_registryLock;
IdRegistry* g_registry GUARDED_BY(g_registryLock) = nullptr;
// Holders of g_registry; the table exists exactly while this is above zero.
int g_registryRefs GUARDED_BY(g_registryLock) = 0;

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table directly; ParseDate checks it first.
int DaysInMonth(int year, int month)
{
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Splits at each dash and returns exactly three numbers: missing ones become 0 and extra ones are
// dropped. "13-05" gives 13, 5, 0, and an empty text gives three zeros.
std::vector<int> SplitNumbers(const std::string& text)
{
    std::vector<int> numbers;
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        const size_t dash = text.find('-', start);
        // When no dash is left, the count computed from npos is larger than the rest of the text,
        // so substr takes all of it. atoi turns a piece without digits into 0.
        numbers.push_back(atoi(text.substr(start, dash - start).c_str()));
        if (dash == std::string::npos)
            break;
        start = dash + 1;
    }
    numbers.resize(3, 0);
    return numbers;
}

// Returns -1 for a null path or a failed stat, which keeps a missing file apart from an empty one.
int64_t FileSizeOf(const char* path)
{
    struct stat info {};
    if (!path || stat(path, &info) != 0)
        return -1;
    return info.st_size;
}

// The path part of a URL: without query or fragment.
std::string UrlPath(const char* url)
{
    std::string text = url ? url : "";
    const size_t cut = text.find_first_of("?#");
    if (cut != std::string::npos)
        text.erase(cut);
    return text;
}

// Cuts at either kind of slash; a text ending in one gives an empty name.
std::string LastComponent(const std::string& text)
{
    const size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

} // namespace

// Compares from the year down to the milliseconds, and the first difference decides: 2024-03-01 is
// later than 2024-02-29 by its month, whatever the days say. The day of the week is left out
// because it follows from the date.
int CompareSystemTimes(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    const WORD left[] = { a.wYear, a.wMonth, a.wDay, a.wHour, a.wMinute, a.wSecond, a.wMilliseconds };
    const WORD right[] = { b.wYear, b.wMonth, b.wDay, b.wHour, b.wMinute, b.wSecond, b.wMilliseconds };
    for (int i = 0; i < 7; ++i) {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

// --- id registry -----------------------------------------------------------------

void AcquireIdRegistry()
{
    lum::MutexLock hold(g_registryLock);
    if (!g_registry)
        g_registry = new IdRegistry;
    ++g_registryRefs;
}

void ReleaseIdRegistry()
{
    lum::MutexLock hold(g_registryLock);
    // The test for a positive count makes a surplus release do nothing instead of driving the
    // count below zero.
    if (g_registryRefs > 0 && --g_registryRefs == 0) {
        delete g_registry;
        g_registry = nullptr;
    }
}

BOOL RegisterPhotoID(const char* id)
{
    lum::MutexLock hold(g_registryLock);
    if (!g_registry || !id)
        return FALSE;
    // A known id keeps the number it has, so listing a photo again does not change its short id.
    if (g_registry->entries.count(id))
        return FALSE;
    g_registry->entries[id] = std::to_string(g_registry->next++);
    return TRUE;
}

std::string LookupShortID(const char* id)
{
    lum::MutexLock hold(g_registryLock);
    if (!g_registry || !id)
        return {};
    auto found = g_registry->entries.find(id);
    return found == g_registry->entries.end() ? std::string() : found->second;
}

// Holds a reference of its own around the lookup. With no other holder this makes an empty table
// and drops it again, so the result is empty.
std::string ShortIDFromPhotoID(const char* id)
{
    AcquireIdRegistry();
    std::string shortId = LookupShortID(id);
    ReleaseIdRegistry();
    return shortId;
}

// --- photo -----------------------------------------------------------------------

GlimmerpostPhoto::GlimmerpostPhoto(GlimmerpostCommands* owner) : m_owner(owner ? owner->GetLink() : nullptr)
{
    // Taken before SetID can run, so the table is there when the id is registered. Copying is
    // deleted, which keeps one release to each acquire.
    AcquireIdRegistry();
}

GlimmerpostPhoto::~GlimmerpostPhoto()
{
    ReleaseIdRegistry();
}

void GlimmerpostPhoto::SetID(const char* id)
{
    RegisterPhotoID(id);
    m_id = id ? id : "";
    // Read back from the table because the id may have been registered earlier by another record;
    // both then share one short id. A null id leaves both texts empty.
    m_shortId = LookupShortID(id);
}

int GlimmerpostPhoto::GetShortIDOut(std::string* out) const
{
    std::string found = m_id.empty() ? std::string() : LookupShortID(m_id.c_str());
    const int result = found.empty() ? 1 : 0;
    if (out)
        *out = std::move(found);
    return result;
}

int GlimmerpostPhoto::GetCreatedTime(SYSTEMTIME* out) const
{
    if (!out)
        return 1;
    *out = m_created;
    return 0;
}

int GlimmerpostPhoto::GetModifiedTime(SYSTEMTIME* out) const
{
    if (!out)
        return 1;
    *out = m_modified;
    return 0;
}

// Takes a date, optionally followed by a colon and a time, each split at dashes. Without a colon
// the time is midnight. `out` is written only when every part is in range.
bool GlimmerpostPhoto::ParseDate(const char* text, SYSTEMTIME* out)
{
    if (!text || !*text || !out)
        return false;
    const std::string all = text;
    const size_t colon = all.find(':');
    const std::vector<int> date = SplitNumbers(all.substr(0, colon));
    const std::vector<int> time = SplitNumbers(colon == std::string::npos ? std::string() : all.substr(colon + 1));
    // The range of the calendar's date type: years 100 to 9999.
    if (date[0] < 100 || date[0] > 9999 || date[1] < 1 || date[1] > 12 || date[2] < 1 ||
        date[2] > DaysInMonth(date[0], date[1]))
        return false;
    if (time[0] < 0 || time[0] > 23 || time[1] < 0 || time[1] > 59 || time[2] < 0 || time[2] > 59)
        return false;
    SYSTEMTIME result {};
    result.wYear = static_cast<WORD>(date[0]);
    result.wMonth = static_cast<WORD>(date[1]);
    result.wDay = static_cast<WORD>(date[2]);
    result.wHour = static_cast<WORD>(time[0]);
    result.wMinute = static_cast<WORD>(time[1]);
    result.wSecond = static_cast<WORD>(time[2]);
    // Day of the week (Sakamoto's method), as the calendar type fills it.
    static const int offsets[] = { 0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4 };
    // January and February count with the year before, so that a leap day falls at the end of the
    // counted year. For 2024-02-29, y is 2023 and the sum is 2023 + 505 - 20 + 5 + 3 + 29 = 2545,
    // which leaves 4: Thursday, with Sunday as 0.
    int y = date[0] - (date[1] < 3 ? 1 : 0);
    result.wDayOfWeek = static_cast<WORD>((y + y / 4 - y / 100 + y / 400 + offsets[date[1] - 1] + date[2]) % 7);
    *out = result;
    return true;
}

namespace {

// Shared by both date setters. A parsed date later than the stored one clears the first flag; a
// text that does not parse zeroes the stored date and leaves the flags alone.
int StoreDate(const char* text, SYSTEMTIME& stored, BYTE* flags)
{
    SYSTEMTIME parsed {};
    if (!GlimmerpostPhoto::ParseDate(text, &parsed)) {
        stored = SYSTEMTIME {};
        return 1;
    }
    if (CompareSystemTimes(stored, parsed) < 0)
        flags[0] = 0;
    stored = parsed;
    return 0;
}

} // namespace

int GlimmerpostPhoto::SetCreatedText(const char* text)
{
    return StoreDate(text, m_created, cacheFlags);
}

int GlimmerpostPhoto::SetModifiedText(const char* text)
{
    return StoreDate(text, m_modified, cacheFlags);
}

namespace {

// A transfer's reports, passed on until the layer it runs in is ended (the
// service ends: sign-out, the program's close), when they ask it to stop.
struct DownloadRelay {
    TransferProgressProc progress;
    void* context;
    const GlimmerpostCommandsLink* link;
};

// Only progress reports are turned into a stop request once the link is cleared; the finished and
// failed reports still reach the caller. Without a callback the transfer simply goes on.
int RelayDownloadProgress(int value, int status, void* context)
{
    const auto* relay = static_cast<const DownloadRelay*>(context);
    if (relay->link->IsCleared() && status == kTransferDownloadProgress)
        return 1;
    return relay->progress ? relay->progress(value, status, relay->context) : 0;
}

} // namespace

int GlimmerpostPhoto::Download(const char* path, TransferProgressProc progress, void* context)
{
    if (!m_owner || !path || !*path)
        return E_FAIL;
    // Keeps the layer alive until this method returns, even if the service is ended during the
    // transfer.
    const GlimmerpostCommandsLink::HoldRef held = m_owner->Hold();
    GlimmerpostCommands* layer = held.get();
    if (!layer)
        return E_FAIL;
    // The photo arrives under a name of its own beside the final one, which
    // it takes only once whole: a transfer cut short (a failure, the user
    // signing out or closing the program) leaves no part of a photo where a
    // whole one is looked for.
    const std::string target = path;
    const size_t slash = target.rfind('/');
    const size_t dot = target.rfind('.');
    // A dot counts only after the last slash: "/a.b/photo" has no extension, so the temporary
    // suffix goes at its end.
    const size_t extension = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot
                                                                                                      : target.size();
    std::string temporary = target.substr(0, extension) + ".part-XXXXXX" + target.substr(extension);
    // mkstemps replaces the six X characters in place and needs the length of what follows them.
    // "/a/photo.jpg" becomes "/a/photo.part-XXXXXX.jpg" with a length of 4, so the temporary name
    // keeps the extension.
    const int fd = mkstemps(temporary.data(), static_cast<int>(target.size() - extension));
    if (fd < 0)
        return E_FAIL;
    // Only the reserved name is needed, as the layer is given the path and not the descriptor.
    close(fd);
    // Lives on this stack frame, so the layer may use it only while GetFullImage runs.
    DownloadRelay relay { progress, context, m_owner.get() };
    int result = layer->GetFullImage(this, temporary.c_str(), RelayDownloadProgress, &relay);
    const int64_t size = result == 0 ? FileSizeOf(temporary.c_str()) : -1;
    if (result == 0 && (size < 0 || size != m_fileSize))
        result = E_FAIL;
    // Both names are in the same directory, so the rename replaces an existing target in one step.
    if (result == 0 && rename(temporary.c_str(), target.c_str()) != 0)
        result = E_FAIL;
    if (result != 0)
        unlink(temporary.c_str());
    return result;
}

int GlimmerpostPhoto::RequestThumbnail(const char* path, HWND notify)
{
    if (!m_owner)
        return E_FAIL;
    // Held only while the transfer is being started, not until the thumbnail arrives.
    const GlimmerpostCommandsLink::HoldRef held = m_owner->Hold();
    return held.get() ? held.get()->GetThumbnail(this, path, notify) : E_FAIL;
}

// Judges by the extension of the full URL's last component, ignoring case and query:
// "/x/clip.MOV?s=1" is a movie. A name without a dot counts as a still image.
BOOL GlimmerpostPhoto::IsStillImage() const
{
    const std::string name = LastComponent(UrlPath(m_urlFull.c_str()));
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return TRUE;
    const std::string ext = name.substr(dot);
    for (const char* movie : { ".avi", ".mpg", ".mov", ".mpeg" }) {
        if (strcasecmp(ext.c_str(), movie) == 0)
            return FALSE;
    }
    return TRUE;
}

std::unique_ptr<GlimmerpostPhoto> MakePhotoRecord(GlimmerpostCommands* owner, const GPImageProp& props)
{
    auto photo = std::make_unique<GlimmerpostPhoto>(owner);
    photo->SetID(props.id.c_str());
    // Zero means the listing gave no value, so the record keeps what it has; the same goes for
    // width and height below.
    if (props.fileSize != 0)
        photo->SetFileSize(props.fileSize);
    photo->SetSize(props.width ? props.width : photo->GetWidth(), props.height ? props.height : photo->GetHeight());
    photo->SetCaption(props.caption.c_str());
    photo->SetScreenURL(props.urlScreen.c_str());
    photo->SetThumbnailURL(props.urlThumb.c_str());
    photo->SetFullURL(props.urlFull.c_str());
    photo->SetCreatedText(props.created.c_str());
    photo->SetModifiedText(props.modified.c_str());
    const std::string name = LastComponent(UrlPath(props.urlFull.c_str()));
    const int type = TImageGenerator::GetTypeByExtension(name.c_str());
    // The kind is checked last, so a refused photo has already registered its id, and that entry
    // stays as long as the table does.
    switch (type) {
    case DUZO_IMAGE_PNG:
    case DUZO_IMAGE_GIF:
    case DUZO_IMAGE_TIFF:
    case DUZO_IMAGE_JPEG:
    case DUZO_IMAGE_BMP:
        return photo;
    default:
        return nullptr;
    }
}

// --- album -----------------------------------------------------------------------

GlimmerpostAlbum::GlimmerpostAlbum(GlimmerpostCommands* owner, std::string id, std::string name, bool invitation)
    : m_owner(owner), m_id(std::move(id)), m_name(std::move(name)), m_invitation(invitation)
{
}

GlimmerpostAlbum::~GlimmerpostAlbum() = default;

// The album keeps ownership. The pointer may dangle after a refresh unless someone else shares the
// record.
GlimmerpostPhoto* GlimmerpostAlbum::PhotoAt(int index) const
{
    if (!m_photos || index < 0 || index >= static_cast<int>(m_photos->size()))
        return nullptr;
    return (*m_photos)[static_cast<size_t>(index)].get();
}

void GlimmerpostAlbum::AppendPhoto(std::unique_ptr<GlimmerpostPhoto> photo)
{
    if (!m_photos)
        m_photos = std::make_unique<PhotoVector>();
    // The unique pointer becomes a shared one here, which is what makes weak_from_this work on the
    // record.
    m_photos->push_back(std::move(photo));
}

// Lists into a fresh vector, then matches the old records by exact id to carry their cache flags
// over. Without a layer the old list stays; after a failed listing the album holds whatever was
// listed, and the count says how many.
int GlimmerpostAlbum::RefreshPhotos(HWND owner, int* count)
{
    if (count)
        *count = 0;
    if (!m_owner)
        return E_FAIL;
    auto old = std::move(m_photos);
    m_photos = std::make_unique<PhotoVector>();
    const int result = m_owner->ListPhotos(m_id.c_str(), owner, m_photos.get());
    for (auto& photo : *m_photos) {
        if (!old)
            break;
        for (auto it = old->begin(); it != old->end(); ++it) {
            if (strcmp((*it)->GetIDString(), photo->GetIDString()) != 0)
                continue;
            SYSTEMTIME before {}, now {};
            (*it)->GetModifiedTime(&before);
            photo->GetModifiedTime(&now);
            // A date that did not parse is all zeros and so earlier than any parsed one. A new
            // record without a usable date therefore keeps the old flags, while one that gains a
            // date loses them.
            if (CompareSystemTimes(before, now) < 0)
                memset(photo->cacheFlags, 0, sizeof photo->cacheFlags);
            else
                memcpy(photo->cacheFlags, (*it)->cacheFlags, sizeof photo->cacheFlags);
            // The matched record is taken out so that later searches are shorter. This invalidates
            // the iterator, so the loop must be left at once.
            old->erase(it);
            break;
        }
    }
    old.reset();
    if (count)
        *count = static_cast<int>(m_photos->size());
    return result;
}

int GlimmerpostAlbum::UploadPhoto(const char* path, const char* title, int index, TransferProgressProc progress,
                                  int* statusOut, void* context)
{
    return m_owner ? m_owner->UploadPhoto(m_id.c_str(), path, title, index, progress, statusOut, context) : E_FAIL;
}

// The form batch uploads call through the base class. It forwards to the overload above and drops
// the status.
int GlimmerpostAlbum::UploadPhoto(const char* path, const char* title, int index, UploadProgressProc progress,
                                  void* context)
{
    int status = 0;
    return UploadPhoto(path, title, index, progress, &status, context);
}

// --- invitations -----------------------------------------------------------------

void AppendInvitationAlbums(GlimmerpostCommands* owner, AlbumVector& albums)
{
    RegKey root(RegKey::UserProgramVersion, "GlimmerpostInvitation");
    std::vector<std::string> names;
    if (!root.EnumSubKeys(names) || names.empty())
        return;
    CString format;
    format.LoadString(IDS_ONLINE_INVITATION_ALBUM);
    for (const std::string& name : names) {
        RegKey key(RegKey::UserProgramVersion, ("GlimmerpostInvitation\\" + name).c_str());
        std::string shown, id;
        if (!key.GetString("Name", shown))
            continue;
        if (!key.GetString("ID", id))
            continue;
        CString display;
        // The stored name is passed as an argument, never as the format, so a percent sign in it
        // is harmless. The resource text must take one string; if it could not be loaded, the name
        // is shown as it is.
        display.Format(format.IsEmpty() ? "%s" : static_cast<const char*>(format), shown.c_str());
        albums.push_back(std::make_unique<GlimmerpostAlbum>(owner, id, static_cast<const char*>(display), true));
    }
}
