// The online photo service's client core: one command object per request,
// handed to the core, which reports on it (from a thread of its own or from
// the caller's) until the command completes, fails or is cancelled.
//
// The program installs no core: the service's wire protocol is not part of
// it, so XGPCore::Instance answers null and the online features stay hidden.
// Tests install a core of their own with GPSetCore.
#pragma once

#include "env/Mutex.h"

#include "wintypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Command type codes.
enum : uint32_t {
    kGPCmdOpenSession = 0x1010001,
    kGPCmdCloseSession = 0x1010002,
    kGPCmdAbort = 0x10100FF,
    kGPCmdAccountInfo = 0x1080081,
    kGPCmdStatus = 0x10800E1,
    kGPCmdCreateAlbum = 0x1110001,
    kGPCmdDeleteAlbum = 0x1110003,
    kGPCmdListAlbums = 0x1110008,
    kGPCmdListPhotos = 0x1120008,
    kGPCmdUpload = 0x112000A,
    kGPCmdDownload = 0x112000B,
    kGPCmdOneTimeUrl = 0x1820001,
};

// Conditions a core reports: 1 started, 2 and 4 progress, 5 done, 3 and 6 failed.
enum : int {
    kGPStarted = 1,
    kGPProgress = 2,
    kGPFailed = 3,
    kGPProgressMore = 4,
    kGPDone = 5,
    kGPError = 6,
};

struct GPTransferProgress {
    int64_t done { 0 };
    int64_t total { 0 };
};

// One photo as the service describes it, or one file to send or fetch.
struct GPImageProp {
    std::string kind { "image" }; // entries of other kinds are not photos
    std::string id;
    std::string caption;
    std::string urlFull;
    std::string urlThumb;
    std::string urlScreen;
    std::string created; // "YYYY-MM-DD:hh-mm-ss"
    std::string modified;
    int64_t fileSize { 0 };
    int width { 0 };
    int height { 0 };
    // Upload and download entries.
    std::string localPath;
    std::string title;
    std::string sourceUrl;
    std::string second; // the caller's second-list element, passed through
    bool marked { false };
};

struct GPDirProp {
    std::string id;
    std::string name;
};

struct GPStatuses {
    int sessionState { 0 }; // 0 no session, 2 ready, 1/3/4 busy
    int detail { 0 };
    std::string message;
};

struct GPAccountInfo {
    std::string name;
    uint64_t available { 0 }; // first number less the second; all ones when the first is
    uint64_t used { 0 };
    uint64_t third { 0 };
    int width { 0 };
    int height { 0 };
    std::string texts[4];
    std::vector<std::string> list;
};

class GPCommand {
public:
    // (the command, its condition, cancelled). Called for every report.
    using Callback = std::function<void(GPCommand& command, int condition, bool cancelled)>;

    explicit GPCommand(uint32_t type) : type(type) { }

    const uint32_t type;
    // Parameters, in the order the request names them.
    std::vector<std::string> texts;
    std::vector<GPImageProp> entries;
    std::vector<std::string> ids;
    std::string site;

    // Results, filled by the core before it reports kGPDone.
    GPStatuses status;
    GPAccountInfo account;
    uint64_t accountFirst { 0 };
    uint64_t accountSecond { 0 };
    GPDirProp dir;
    bool hasDir { false };
    int deleteResult { 0 };
    std::vector<GPDirProp> dirs;
    std::vector<GPImageProp> images;
    std::string url;
    GPTransferProgress progress;

    void SetCallback(Callback callback) EXCLUDES(m_lock);
    // The core's report. Safe from any thread; the callback runs on the
    // reporting thread, outside the lock.
    void Report(int condition) EXCLUDES(m_lock);
    // Reports the last condition again, as cancelled.
    void ReportCancelled() EXCLUDES(m_lock);
    int GetCondition() const EXCLUDES(m_lock);

private:
    mutable lum::Mutex m_lock;
    Callback m_callback GUARDED_BY(m_lock);
    int m_condition GUARDED_BY(m_lock) { 0 };
};

class XGPCore {
public:
    virtual ~XGPCore() = default;
    // The service's client system is installed.
    virtual bool HasSystem() = 0;
    // Takes the command; false when refused. Reports follow on any thread,
    // possibly before Execute returns.
    virtual bool Execute(std::shared_ptr<GPCommand> command) = 0;

    // The installed core, or null.
    static XGPCore* Instance(HWND owner);
};

// Installs the core the program talks to (null removes it). Not owned.
void GPSetCore(XGPCore* core);
