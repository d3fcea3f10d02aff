// The online service's albums and photos as the command layers list them,
// the process-wide registry of short photo ids, and the albums of stored
// shared-album invitations.
//
// Records are made and read on the user-interface thread; the id registry
// is also read by the transfer reports, which arrive on other threads, and
// has a lock of its own.
#pragma once

#include "render/UIWrapCoreProgressDlg.h"
#include "wintypes.h"

#include <memory>
#include <string>
#include <vector>

class GlimmerpostCommands;
class GlimmerpostCommandsLink;
class GlimmerpostPhoto;

// Progress of one transfer: (value, status, context); nonzero asks to abort.
// Status 1 download progress (percent), 2 download finished (100), 3 download
// failed (0), 4 upload progress (percent), 5 one file uploaded, 6 one file
// failed (the upload index).
using TransferProgressProc = UploadProgressProc;
enum : int {
    kTransferDownloadProgress = 1,
    kTransferDownloadDone = 2,
    kTransferDownloadFailed = 3,
    kTransferUploadProgress = 4,
    kTransferUploadDone = 5,
    kTransferUploadFailed = 6,
};

class GlimmerpostAlbum : public BatchUploadAlbum {
public:
    GlimmerpostAlbum(GlimmerpostCommands* owner, std::string id, std::string name, bool invitation);
    ~GlimmerpostAlbum() override;

    const char* GetID() const { return m_id.c_str(); }
    const char* GetName() const { return m_name.c_str(); }
    bool IsInvitation() const { return m_invitation; }

    // Lists the album's photos anew; photos whose modification time did not
    // move forward keep their cache flags. 0 on success. The records listed
    // before are the album's no more, but stay while an item holds one.
    int RefreshPhotos(HWND owner, int* count);
    GlimmerpostPhoto* PhotoAt(int index) const;
    int GetPhotoCount() const { return m_photos ? static_cast<int>(m_photos->size()) : 0; }
    // Test and layer use: takes a listed photo.
    void AppendPhoto(std::unique_ptr<GlimmerpostPhoto> photo);

    int UploadPhoto(const char* path, const char* title, int index, TransferProgressProc progress, int* statusOut,
                    void* context);
    int UploadPhoto(const char* path, const char* title, int index, UploadProgressProc progress,
                    void* context) override;

private:
    GlimmerpostCommands* m_owner;
    std::string m_id;
    std::string m_name;
    bool m_invitation;
    std::unique_ptr<std::vector<std::shared_ptr<GlimmerpostPhoto>>> m_photos;
};

// Shared: the album holds its listed records, and an online-album item holds
// the one it shows (weak_from_this), so that a record listed anew, or an album
// list dropped, leaves the items that still show or fetch it whole.
class GlimmerpostPhoto : public std::enable_shared_from_this<GlimmerpostPhoto> {
public:
    explicit GlimmerpostPhoto(GlimmerpostCommands* owner);
    virtual ~GlimmerpostPhoto();
    GlimmerpostPhoto(const GlimmerpostPhoto&) = delete;
    GlimmerpostPhoto& operator=(const GlimmerpostPhoto&) = delete;

    // Registers the id and takes its short id.
    void SetID(const char* id);
    const char* GetIDString() const { return m_id.c_str(); }
    // Null when the photo has no short id.
    const char* GetShortID() const { return m_shortId.empty() ? nullptr : m_shortId.c_str(); }
    // The short id the id registry holds now for the photo's id: 0 with it in
    // `out`, 1 (and `out` emptied) when the registry has no entry.
    int GetShortIDOut(std::string* out) const;
    const char* GetCaption() const { return m_caption.c_str(); }
    const char* GetFullURL() const { return m_urlFull.c_str(); }
    // The service id and the full image's URL through an out pointer, null
    // while unset; 0, or 1 for a null output.
    int GetIDOut(const char** out) const { return TextOut(m_id, out); }
    int GetFullURLOut(const char** out) const { return TextOut(m_urlFull, out); }
    const char* GetThumbnailURL() const { return m_urlThumb.c_str(); }
    const char* GetScreenURL() const { return m_urlScreen.c_str(); }
    int64_t GetFileSize() const { return m_fileSize; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // 0, or 1 for a null output.
    int GetCreatedTime(SYSTEMTIME* out) const;
    int GetModifiedTime(SYSTEMTIME* out) const;

    void SetCaption(const char* text) { m_caption = text ? text : ""; }
    void SetFullURL(const char* text) { m_urlFull = text ? text : ""; }
    void SetThumbnailURL(const char* text) { m_urlThumb = text ? text : ""; }
    void SetScreenURL(const char* text) { m_urlScreen = text ? text : ""; }
    void SetFileSize(int64_t size) { m_fileSize = size; }
    void SetSize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }
    // "YYYY-MM-DD:hh-mm-ss": 0 when it parsed, 1 otherwise (the date is then
    // zeroed). A later modification time than the stored one clears the
    // first cache flag.
    int SetCreatedText(const char* text);
    int SetModifiedText(const char* text);

    // Downloads the full image; a file whose size differs from the service's
    // is deleted and the download fails.
    int Download(const char* path, TransferProgressProc progress, void* context);
    // Starts the thumbnail's transfer and returns.
    int RequestThumbnail(const char* path, HWND notify);
    // FALSE for movies (".avi", ".mpg", ".mov", ".mpeg").
    BOOL IsStillImage() const;

    // Five cache-state flags the online-album item keeps.
    enum CacheFlag { kThumbnailCurrent = 0, kThumbnailPresent = 1, kFullCurrent = 2, kFullPresent = 3, kSpare = 4 };
    BYTE cacheFlags[5] {};

    static bool ParseDate(const char* text, SYSTEMTIME* out);

private:
    static int TextOut(const std::string& text, const char** out)
    {
        if (!out)
            return 1;
        *out = text.empty() ? nullptr : text.c_str();
        return 0;
    }

    // The layer through a link that outlives it: a record held past the
    // layer's end fails its fetches.
    std::shared_ptr<GlimmerpostCommandsLink> m_owner;
    std::string m_id;
    std::string m_shortId;
    std::string m_caption;
    std::string m_urlFull;
    std::string m_urlThumb;
    std::string m_urlScreen;
    int64_t m_fileSize { 0 };
    int m_width { 0 };
    int m_height { 0 };
    SYSTEMTIME m_created {};
    SYSTEMTIME m_modified {};
};

// The process-wide registry of short ids: alive while any photo lives.
void AcquireIdRegistry();
void ReleaseIdRegistry();
// TRUE when a new entry was made.
BOOL RegisterPhotoID(const char* id);
// The short id, or empty when the registry has none.
std::string LookupShortID(const char* id);
std::string ShortIDFromPhotoID(const char* id);

// A photo record from a listed property set, or null when its full-image URL
// names no still-image kind the program accepts.
std::unique_ptr<GlimmerpostPhoto> MakePhotoRecord(GlimmerpostCommands* owner, const struct GPImageProp& props);
// Appends an album per stored invitation ("GlimmerpostInvitation\<name>"
// with "Name" and "ID").
void AppendInvitationAlbums(GlimmerpostCommands* owner, std::vector<std::unique_ptr<GlimmerpostAlbum>>& albums);

// Compares two SYSTEMTIME values as calendar times: <0, 0, >0.
int CompareSystemTimes(const SYSTEMTIME& a, const SYSTEMTIME& b);
