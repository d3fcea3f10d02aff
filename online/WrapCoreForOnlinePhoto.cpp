/*
 * Keeps local copies of an online photo, a thumbnail file and the full picture, and makes images
 * from them. CreateThumbnail decodes the thumbnail file once it is current and otherwise has
 * RequestThumbnailFile queue its download, up to a limit of requests. GetFullImage decodes the
 * full file, calling MakeReady to download it when it is absent. Both copies are judged by
 * CheckLocalFile, which stamps the service's modified time on the file so that later checks can
 * compare against it, and the results are kept in the photo's cacheFlags.
 */
#include "online/WrapCoreForOnlinePhoto.h"

#include "env/PathFunctions.h"
#include "env/PathUtil.h"
#include "env/PrivateMessages.h"
#include "online/GlimmerpostRecords.h"
#include "online/GlimmerpostService.h"
#include "online/RemotePictures.h"
#include "render/ItemPictures.h"

#include "kernel.h"
#include "user.h"

#include <cstdlib>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

bool HasDate(const SYSTEMTIME& time)
{
    return time.wYear != 0;
}

// A time that SystemTimeToFileTime refuses, such as one with year 0, leaves the result at zero,
// which compares as earlier than any real file time.
FILETIME ToFileTime(const SYSTEMTIME& time)
{
    FILETIME result {};
    SystemTimeToFileTime(&time, &result);
    return result;
}

// Checks a local copy against the service's facts: false when it is empty or
// (with `expectedSize` >= 0) of another size, in which case it is deleted.
// `current` tells whether the service's copy is not newer than the file.
bool CheckLocalFile(const std::string& path, int64_t expectedSize, const SYSTEMTIME& created,
                    const SYSTEMTIME& modified, bool* current)
{
    *current = false;
    // Write access is needed for SetFileTime below. A file that cannot be opened counts as not
    // good but is not deleted.
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size {};
    const bool sized = GetFileSizeEx(file, &size) != FALSE;
    // An empty file is refused whatever size is expected; with -1 any other size passes.
    bool good = sized && size.QuadPart != 0 && (expectedSize < 0 || size.QuadPart == expectedSize);
    if (good) {
        FILETIME lastWrite {};
        // The write time has to be read before SetFileTime replaces it, or the comparison would
        // tell nothing about the copy's age.
        GetFileTime(file, nullptr, nullptr, &lastWrite);
        const FILETIME service = ToFileTime(modified);
        *current = CompareFileTime(&service, &lastWrite) <= 0;
        const FILETIME made = ToFileTime(created);
        // The write time becomes the service's modified time, so the next check finds the two
        // equal and the copy current, until the service reports a later change. The creation time
        // is left alone when the service gives none.
        SetFileTime(file, HasDate(created) ? &made : nullptr, &service, &service);
    }
    CloseHandle(file);
    // Deleted only after the handle is closed; the missing file then makes the callers' Exists
    // tests fail.
    if (!good)
        unlink(path.c_str());
    return good;
}

} // namespace

// Makes an id usable as a single path component: separators and dots become underscores, so "../x"
// gives "___x" and cannot lead out of the cache folder. An empty id gives "_".
std::string WrapCoreForOnlinePhoto::SafeId(const std::string& id)
{
    std::string safe;
    for (char c : id) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_';
        safe += plain ? c : '_';
    }
    return safe.empty() ? std::string("_") : safe;
}

std::string WrapCoreForOnlinePhoto::SafeExtension(const std::string& url)
{
    // The query and fragment go first, since a slash or dot in them would mislead the searches
    // below: "a/b.PNG?v=1.2" is cut to "a/b.PNG" and gives ".png".
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        const std::string ext = name.substr(dot);
        for (const char* known : { ".jpg", ".jpeg", ".jpe", ".png", ".gif", ".bmp", ".tif", ".tiff" }) {
            // The listed spelling is returned, not the URL's, so the extension is in lower case.
            // An unlisted or missing one falls through to ".jpg".
            if (strcasecmp(ext.c_str(), known) == 0)
                return known;
        }
    }
    return ".jpg";
}

std::optional<std::string> WrapCoreForOnlinePhoto::LocalPath(GlimmerpostPhoto* photo, const char* cacheFolder)
{
    if (!cacheFolder || !photo)
        return std::nullopt;
    const char* serviceId = nullptr;
    const char* fullUrl = nullptr;
    photo->GetIDOut(&serviceId);
    photo->GetFullURLOut(&fullUrl);
    const std::string id = SafeId(serviceId ? serviceId : "");
    const std::string caption = photo->GetCaption();
    // The caption names the file only if it can stand as a file name; otherwise the id does. Since
    // the folder is named by the id, photos with the same caption but different folder names do
    // not share a file: id "7" with caption "Beach" gives "7/Beach.jpg" under the cache folder.
    const bool captionUsable = !caption.empty() && caption != "." && caption != ".." &&
                               !HasInvalidFileNameChar(caption.c_str());
    return std::string(cacheFolder) + "/" + id + "/" + (captionUsable ? caption : id) +
           SafeExtension(fullUrl ? fullUrl : "");
}

// The shared hold in m_keep keeps the photo alive for the raw pointer m_photo when the photo is
// owned by a shared_ptr; otherwise m_keep is null. m_thumbnailFile is built from m_cacheFolder,
// which must therefore stay declared before it.
WrapCoreForOnlinePhoto::WrapCoreForOnlinePhoto(GlimmerpostPhoto* photo, HWND owner, DataCacheManager* manager,
                                               const char* cacheFolder)
    : WrapCore(LocalPath(photo, cacheFolder) ? LocalPath(photo, cacheFolder)->c_str() : nullptr, owner, manager)
    , m_keep(photo ? photo->weak_from_this().lock() : nullptr)
    , m_photo(photo)
    , m_cacheFolder(cacheFolder ? cacheFolder : "")
    , m_thumbnailFile(photo ? m_cacheFolder + "/TN" + SafeId(photo->GetIDString()) + ".jpg" : std::string())
    , m_localPath(GetPath() ? GetPath() : "")
{
    // Named as the service names the photo, whatever its file is called.
    SetName(photo ? photo->GetCaption() : "");
    SetDeleteAllowed(FALSE);
    if (!m_localPath.empty())
        PathUtil().CreateDirectories(m_localPath.substr(0, m_localPath.rfind('/')).c_str());
}

// Past the request limit this answers true even without a file, so that CreateThumbnail goes on to
// the decoding and stops requesting.
bool WrapCoreForOnlinePhoto::IsThumbnailFileUsable() const
{
    return m_requests.load() > kMaxRequests || Exists(m_thumbnailFile);
}

// Returns 1 when there is no point in waiting for a file, which makes CreateThumbnail mark the
// item tried, and 0 otherwise.
int WrapCoreForOnlinePhoto::RequestThumbnailFile()
{
    // With a limit of N, calls 1 to N go on; call N+1 posts the failure and lifts the count to
    // N+1, the value IsThumbnailFileUsable tests for.
    if (m_requests.load() >= kMaxRequests) {
        ++m_requests;
        PostMessage(GetOwner(), WM_ONLINE_ITEM_FAILED, 0, 0);
        return 1;
    }
    ++m_requests;
    if (!m_photo)
        return 0;
    PathUtil().CreateDirectories(m_cacheFolder.c_str());
    if (ThumbnailFileCurrent()) {
        const char* shortId = m_photo->GetShortID();
        PostMessage(GetOwner(), WM_ONLINE_ITEM_READY, static_cast<WPARAM>(shortId ? atoi(shortId) : 0), 0);
        return 0;
    }
    GlimmerpostService* service = GlimmerpostService::Instance();
    if (!service)
        return 1;
    const int queued =
        service->QueueDownload(TRUE, m_photo, m_thumbnailFile.c_str(), GetOwner(), nullptr, nullptr);
    // E_FAIL alone counts as a refusal; any other answer leaves the item untried, so a later
    // CreateThumbnail looks again.
    return queued == E_FAIL ? 1 : 0;
}

bool WrapCoreForOnlinePhoto::ThumbnailFileCurrent()
{
    if (!m_photo || m_thumbnailFile.empty() || !Exists(m_thumbnailFile))
        return false;
    SYSTEMTIME created {}, modified {};
    m_photo->GetCreatedTime(&created);
    m_photo->GetModifiedTime(&modified);
    // Without any date from the service nothing can be compared, and the flags from earlier checks
    // decide.
    if (HasDate(created) || HasDate(modified)) {
        bool current = false;
        const bool present = CheckLocalFile(m_thumbnailFile, -1, created, modified, &current);
        m_photo->cacheFlags[GlimmerpostPhoto::kThumbnailPresent] = present;
        m_photo->cacheFlags[GlimmerpostPhoto::kThumbnailCurrent] = present && current;
    }
    // Existence is tested again because CheckLocalFile may have just deleted an empty file.
    return Exists(m_thumbnailFile) && m_photo->cacheFlags[GlimmerpostPhoto::kThumbnailPresent] &&
           m_photo->cacheFlags[GlimmerpostPhoto::kThumbnailCurrent];
}

BOOL WrapCoreForOnlinePhoto::CreateThumbnail()
{
    // A current file is made into the thumbnail at once: asking for it again
    // would only announce it again.
    if (ThumbnailFileCurrent())
        SetTried(true);
    if (IsTried() && IsThumbnailFileUsable()) {
        // FALSE here means that no new thumbnail was made, not that there is none.
        if (HasThumbnail())
            return FALSE;
        std::shared_ptr<const TImage> thumbnail = MakeRemoteThumbnail(m_thumbnailFile.c_str(), kThumbnailBox,
                                                                      kThumbnailBox);
        if (!thumbnail)
            return FALSE;
        SetThumbnail(std::move(thumbnail));
        return TRUE;
    }
    if (RequestThumbnailFile() == 1)
        SetTried(true);
    return FALSE;
}

BOOL WrapCoreForOnlinePhoto::IsReady()
{
    return Exists(m_localPath) ? TRUE : FALSE;
}

// The download hands back only the item as its context, so the caller's callback and context are
// read from the members MakeReady set. The value is passed on as a share of 100.
int WrapCoreForOnlinePhoto::OnDownloadProgress(int value, int status, void* context)
{
    auto* item = static_cast<WrapCoreForOnlinePhoto*>(context);
    if (item->m_progress && status == kTransferDownloadProgress)
        return item->m_progress(static_cast<DWORD>(value), 100, item->m_progressContext);
    return 0;
}

int WrapCoreForOnlinePhoto::MakeReady(ItemProgressProc progress, void* context)
{
    if (!m_photo)
        return 1;
    // Held only for the length of this call: each way out below clears both, so no later report
    // reaches a caller that has gone.
    m_progress = progress;
    m_progressContext = context;
    SYSTEMTIME created {}, modified {};
    m_photo->GetCreatedTime(&created);
    m_photo->GetModifiedTime(&modified);
    if ((HasDate(created) || HasDate(modified)) && Exists(m_localPath)) {
        bool current = false;
        // The full picture is also held to the size the service states; a copy of another size is
        // deleted and downloaded anew.
        const bool present = CheckLocalFile(m_localPath, m_photo->GetFileSize(), created, modified, &current);
        m_photo->cacheFlags[GlimmerpostPhoto::kFullPresent] = present;
        m_photo->cacheFlags[GlimmerpostPhoto::kFullCurrent] = present && current;
    }
    if (Exists(m_localPath) && m_photo->cacheFlags[GlimmerpostPhoto::kFullCurrent] &&
        m_photo->cacheFlags[GlimmerpostPhoto::kFullPresent]) {
        // Already here and current: ready, which is success.
        m_progress = nullptr;
        m_progressContext = nullptr;
        return 0;
    }
    const int result = m_photo->Download(m_localPath.c_str(), OnDownloadProgress, this);
    if (result == 0) {
        bool current = false;
        // A fresh download need only be non-empty, and it counts as current whatever the dates
        // say; the call also stamps the service's times on it.
        m_photo->cacheFlags[GlimmerpostPhoto::kFullPresent] =
            CheckLocalFile(m_localPath, -1, created, modified, &current);
        m_photo->cacheFlags[GlimmerpostPhoto::kFullCurrent] = m_photo->cacheFlags[GlimmerpostPhoto::kFullPresent];
    }
    m_progress = nullptr;
    m_progressContext = nullptr;
    return result;
}

TImage* WrapCoreForOnlinePhoto::GetFullImage(ItemProgressProc progress, void* context)
{
    // A file already present is decoded as it is, without a date check; MakeReady runs only when
    // it is absent.
    if (!IsReady() && MakeReady(progress, context) != 0)
        return nullptr;
    return ItemPictures::DecodeWhole(m_localPath.c_str());
}
