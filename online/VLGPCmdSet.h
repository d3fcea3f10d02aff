// The command set of the online photo service: the parameters and results of
// every command kind, one command issued at a time and waited for with a
// time-out on the silence between two of the core's reports, and the
// operations that run a set on a worker thread of their own (which owns no
// window), each with a synchronous starter (which keeps the caller's windows
// painted while it waits and returns once the thread has ended) and an
// asynchronous one.
//
// Lifetime: a set is shared (std::shared_ptr); the core's late reports hold
// only a weak reference, so a command that timed out can report afterwards
// without reaching a deleted set. Callbacks run on the worker or the core's
// thread, never on the user-interface thread.
#pragma once

#include "env/Mutex.h"
#include "online/GPCore.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Command numbers reported to the progress callback.
enum : int {
    kGPNumOpenSession = 1,
    kGPNumCloseSession = 2,
    kGPNumAbort = 3,
    kGPNumAccountInfo = 4,
    kGPNumStatus = 5,
    kGPNumCreateAlbum = 6,
    kGPNumDeleteAlbum = 7,
    kGPNumListAlbums = 8,
    kGPNumListPhotos = 9,
    kGPNumUpload = 10,
    kGPNumDownload = 11,
    kGPNumOneTimeUrl = 12,
};

// (command number, condition, transfer progress or null).
using GPProgressCallback = std::function<void(int command, int condition, const GPTransferProgress* data)>;
// (success, the operation's result or null).
using GPCompletionCallback = std::function<void(bool success, const void* result)>;

// The context of one operation (what its thread reads and writes).
struct GPCallPackage;

class VLGPCmdSet : public std::enable_shared_from_this<VLGPCmdSet> {
public:
    VLGPCmdSet();
    ~VLGPCmdSet();
    VLGPCmdSet(const VLGPCmdSet&) = delete;
    VLGPCmdSet& operator=(const VLGPCmdSet&) = delete;

    // Each attaches once; a second attach or a null one fails.
    bool AttachCore(XGPCore* core);
    bool AttachContext(std::shared_ptr<GPCallPackage> context);
    void Detach();

    // Commands: true when the command completed with success.
    bool OpenSession();
    bool CloseSession();
    bool Abort();
    bool GetAccountInfo();
    bool GetStatus();
    bool CreateAlbum();
    bool DeleteAlbum();
    bool ListAlbums();
    bool ListPhotos();
    bool Upload();
    bool Download();
    bool GetOneTimeBackUrl();

    // The result byte of the last command that ended.
    bool LastResult() const { return m_lastResult.load(); }

    // The running command's wait: SetTimeout restarts its clock with a new
    // time-out, RestartClock starts its silence anew. False when no command
    // is waited for.
    bool SetTimeout(int milliseconds);
    bool RestartClock();
    // The context's completion callback with (success, result).
    void NotifyCompletion(bool success, const void* result);

    // Wait time-outs: 90 s for opening a session, 30 s for closing and
    // aborting, 60 s for the rest, counted in slices of 25 ms of waiting.
    static constexpr int kSliceMs = 25;
    // Tests shorten the real length of a slice; the count stays the same.
    static void SetSliceLengthForTesting(DWORD milliseconds);

    // Session parameters.
    std::string memberId;
    std::string password;
    std::string appName { "Vorlune" };
    std::string appVersion { "2.0" };
    // Create-album texts: name (today's date when empty), second, third
    // ("Framewright Studio" when empty), fourth (" " when empty); the fifth is
    // always "1".
    std::string createTexts[4];
    std::string deleteAlbumId;
    std::string deleteSecond;
    std::string listAlbumId;
    std::string listSecond;
    std::string photoAlbumId;
    std::string photoSecond;
    std::vector<std::string> photoList1;
    std::vector<std::string> photoList2;
    std::string uploadAlbumId;
    std::string uploadSecond;
    std::vector<std::string> uploadFiles;
    std::vector<std::string> uploadSecondList;
    std::vector<std::string> uploadTitles;
    std::vector<std::string> downloadUrls;
    std::vector<std::string> downloadPaths;
    std::string urlId;
    std::vector<std::string> urlIds;
    std::vector<std::string> urlIds2;
    int site { 11000 };

    // Results.
    bool loginFlag { false };
    bool logoutFlag { false };
    bool abortFlag { false };
    GPAccountInfo account;
    GPStatuses status;
    GPDirProp createdDir;
    bool hasCreatedDir { false };
    int deleteResult { 0 };
    std::vector<GPDirProp> albums;
    std::vector<GPImageProp> photos;
    std::vector<GPImageProp> uploaded;
    std::vector<GPImageProp> downloaded;
    std::string oneTimeUrl;

    // Today's date as the default album name ("YYYY/M/D").
    static std::string TodayText();

private:
    struct Pending;
    bool Issue(int number, uint32_t type, int timeoutMs, const std::function<void(GPCommand&)>& fill,
               const std::function<void(GPCommand&)>& take);
    static void OnReport(const std::weak_ptr<VLGPCmdSet>& weak, const std::shared_ptr<Pending>& pending,
                         GPCommand& command, int condition, bool cancelled);
    bool WaitForCompletion(Pending& pending);
    void NotifyProgress(int number, int condition, const GPTransferProgress* data);

    mutable lum::Mutex m_lock;
    XGPCore* m_core GUARDED_BY(m_lock) { nullptr };
    std::shared_ptr<GPCallPackage> m_context GUARDED_BY(m_lock);
    std::shared_ptr<Pending> m_current GUARDED_BY(m_lock);
    bool m_coreAttached GUARDED_BY(m_lock) { false };
    bool m_contextAttached GUARDED_BY(m_lock) { false };
    std::atomic<bool> m_lastResult { false };
};

// The operation context a request's worker runs with (also called
// __VLGPSyncCallPackage, a name C++ keeps for the compiler).
struct GPCallPackage {
    virtual ~GPCallPackage() = default;
    DWORD callerThread { 0 };
    XGPCore* core { nullptr };
    std::shared_ptr<VLGPCmdSet> set;
    bool synchronous { false };
    GPProgressCallback progress;
    GPCompletionCallback completion;
    std::atomic<bool> done { false };
    std::atomic<bool> result { false };
    DWORD exitCode { 0 };

    // What the operation's thread does.
    DWORD attachFailedCode { 0 };
    DWORD commandFailedCode { 0 };
    std::function<void(VLGPCmdSet&)> fill;
    std::function<bool(VLGPCmdSet&)> run;
    // The result handed to the completion callback (null allowed).
    std::function<const void*(VLGPCmdSet&)> result_of;
    bool nullResultOnFailure { false };
    // Replaces the standard thread procedure (upload and share).
    std::function<DWORD(const std::shared_ptr<GPCallPackage>&)> procedure;
};

BOOL GPHasSystem();

// Operation starters. Sync starters answer the operation's result byte and
// copy its result to the output on success; async ones answer whether the
// thread started and hand the result to the completion callback only (valid
// during the call).
BOOL GPOpenSessionSync(XGPCore* core, const char* memberId, const char* password, BYTE* loginFlag,
                       GPCompletionCallback completion = {}, GPProgressCallback progress = {});
BOOL GPOpenSessionAsync(XGPCore* core, const char* memberId, const char* password,
                        GPCompletionCallback completion = {}, GPProgressCallback progress = {});
BOOL GPCloseSessionSync(XGPCore* core, BYTE* logoutFlag, GPCompletionCallback completion = {},
                        GPProgressCallback progress = {});
BOOL GPCloseSessionAsync(XGPCore* core, GPCompletionCallback completion = {}, GPProgressCallback progress = {});
BOOL GPAbortSync(XGPCore* core, BYTE* abortFlag, GPCompletionCallback completion = {},
                 GPProgressCallback progress = {});
BOOL GPAbortAsync(XGPCore* core, GPCompletionCallback completion = {}, GPProgressCallback progress = {});
BOOL GPGetAccountInfoSync(XGPCore* core, GPAccountInfo* out, GPCompletionCallback completion = {},
                          GPProgressCallback progress = {});
BOOL GPGetAccountInfoAsync(XGPCore* core, GPCompletionCallback completion = {}, GPProgressCallback progress = {});
BOOL GPGetStatusSync(XGPCore* core, GPStatuses* out, GPCompletionCallback completion = {},
                     GPProgressCallback progress = {});
BOOL GPGetStatusAsync(XGPCore* core, GPCompletionCallback completion = {}, GPProgressCallback progress = {});
BOOL GPCreateAlbumSync(XGPCore* core, const char* name, const char* second, const char* third, const char* fourth,
                       GPDirProp* out, GPCompletionCallback completion = {}, GPProgressCallback progress = {});
BOOL GPCreateAlbumAsync(XGPCore* core, const char* name, const char* second, const char* third, const char* fourth,
                        GPCompletionCallback completion = {}, GPProgressCallback progress = {});
BOOL GPDeleteAlbumSync(XGPCore* core, const char* albumId, const char* second, BYTE* deleteResult,
                       GPCompletionCallback completion = {}, GPProgressCallback progress = {});
BOOL GPDeleteAlbumAsync(XGPCore* core, const char* albumId, const char* second, GPCompletionCallback completion = {},
                        GPProgressCallback progress = {});
BOOL GPListAlbumsSync(XGPCore* core, const char* albumId, const char* second, std::vector<GPDirProp>* out,
                      GPCompletionCallback completion = {}, GPProgressCallback progress = {});
BOOL GPListAlbumsAsync(XGPCore* core, const char* albumId, const char* second, GPCompletionCallback completion = {},
                       GPProgressCallback progress = {});
BOOL GPListPhotosSync(XGPCore* core, const char* albumId, const char* second, std::vector<GPImageProp>* out,
                      GPCompletionCallback completion = {}, GPProgressCallback progress = {});
BOOL GPListPhotosAsync(XGPCore* core, const char* albumId, const char* second, GPCompletionCallback completion = {},
                       GPProgressCallback progress = {});
// The photos named by the pairs of two lists (no album).
BOOL GPListPhotosByListSync(XGPCore* core, const std::vector<std::string>& list1,
                            const std::vector<std::string>& list2, std::vector<GPImageProp>* out,
                            GPCompletionCallback completion = {}, GPProgressCallback progress = {});
BOOL GPListPhotosByListAsync(XGPCore* core, const std::vector<std::string>& list1,
                             const std::vector<std::string>& list2, GPCompletionCallback completion = {},
                             GPProgressCallback progress = {});
BOOL GPUploadSync(XGPCore* core, const char* albumId, const char* second, const std::vector<std::string>& files,
                  const std::vector<std::string>* secondList, const std::vector<std::string>& titles,
                  std::vector<GPImageProp>* out, GPCompletionCallback completion = {},
                  GPProgressCallback progress = {});
BOOL GPUploadAsync(XGPCore* core, const char* albumId, const char* second, const std::vector<std::string>& files,
                   const std::vector<std::string>* secondList, const std::vector<std::string>& titles,
                   GPCompletionCallback completion = {}, GPProgressCallback progress = {});
BOOL GPDownloadSync(XGPCore* core, const std::vector<std::string>& ids, const std::vector<std::string>* secondList,
                    const std::vector<std::string>& urls, const std::vector<std::string>& paths, bool thumbnail,
                    std::vector<GPImageProp>* out, GPCompletionCallback completion = {},
                    GPProgressCallback progress = {});
BOOL GPDownloadAsync(XGPCore* core, const std::vector<std::string>& ids, const std::vector<std::string>* secondList,
                     const std::vector<std::string>& urls, const std::vector<std::string>& paths, bool thumbnail,
                     GPCompletionCallback completion = {}, GPProgressCallback progress = {});
BOOL GPGetOneTimeBackUrlSync(XGPCore* core, const std::vector<std::string>& ids,
                             const std::vector<std::string>* secondList, int site, std::string* out,
                             GPCompletionCallback completion = {}, GPProgressCallback progress = {});
BOOL GPGetOneTimeBackUrlAsync(XGPCore* core, const std::vector<std::string>& ids,
                              const std::vector<std::string>* secondList, int site,
                              GPCompletionCallback completion = {}, GPProgressCallback progress = {});

// Upload-and-share: status, login when there is no session, account
// information, album creation, upload and the one-time URL on one set.
// Exit codes of its thread: 0 done, 240 attach failed, 242 login failed, 243
// account query failed, 244/245/246 session state 1/4/other, 247 album
// creation failed, 248 the album has no id, 249 upload failed, 250 URL failed.
std::shared_ptr<VLGPCmdSet> GPUploadAndShareAsync(XGPCore* core, const char* memberId, const char* password,
                                                  const std::vector<std::string>& files,
                                                  const std::vector<std::string>* titles, const char* albumName,
                                                  const char* second, const char* third, const char* fourth,
                                                  int site, GPCompletionCallback completion,
                                                  GPProgressCallback progress);
BOOL GPUploadAndShareSync(XGPCore* core, const char* memberId, const char* password,
                          const std::vector<std::string>& files, const std::vector<std::string>* titles,
                          const char* albumName, const char* second, const char* third, const char* fourth,
                          int site, std::string* url, GPCompletionCallback completion = {},
                          GPProgressCallback progress = {}, DWORD* exitCode = nullptr);
// Abort or close the session on a running upload-and-share set, from the
// caller's thread. 0 for a null core or set.
BOOL GPAbortOnSet(XGPCore* core, const std::shared_ptr<VLGPCmdSet>& set, BYTE* out = nullptr);
BOOL GPLogoutOnSet(XGPCore* core, const std::shared_ptr<VLGPCmdSet>& set, BYTE* out = nullptr);

// Titles for an upload without a title list: the file names without folder
// and extension.
std::vector<std::string> GPTitlesFromPaths(const std::vector<std::string>& paths);
