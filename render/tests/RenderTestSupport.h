// What the render tests share: a window that hears the items' notices, an
// item kind whose thumbnail the test scripts, and picture files made on the
// spot.
#pragma once

#include "render/DataCacheManager.h"
#include "render/WrapCore.h"

#include "duzo_image.h"
#include "test_oriented_photos.h"
#include "env/PrivateMessages.h"
#include "kernel.h"
#include "user.h"
#include "user_display.h"
#include "env/Mutex.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rendertest {

// The display lets Qt run while this thread waits, as the program's does:
// desktop icons are made on the GUI thread at the worker's request, and the
// dialogs draw through it.
inline void StartDisplayOnce()
{
    static const bool display = [] {
        static int argc = 1;
        static char name[] = "render_tests";
        static char* argv[] = { name, nullptr };
        return lum::user::StartDisplay(argc, argv);
    }();
    (void)display;
}

// Windows of the calling thread that keep every thumbnail notice they hear.
class Listener {
public:
    struct Notice {
        UINT message;
        int id;
        LPARAM value;
        HWND window;
    };

    Listener()
    {
        StartDisplayOnce();
        m_window = AddWindow();
    }
    ~Listener()
    {
        for (HWND window : m_windows)
            DestroyWindow(window);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    HWND Window() const { return m_window; }
    // One more window whose notices this listener keeps.
    HWND AddWindow()
    {
        static const char* className = [] {
            WNDCLASS wc {};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "RenderTestListener";
            RegisterClass(&wc);
            return "RenderTestListener";
        }();
        m_windows.push_back(CreateWindowEx(0, className, "listener", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
        return m_windows.back();
    }
    const std::vector<Notice>& Heard() const { return m_heard; }
    int Count(UINT message, int id) const
    {
        int count = 0;
        for (const Notice& notice : m_heard)
            count += notice.message == message && notice.id == id;
        return count;
    }

    // Takes what arrived, dispatching everything else (the Qt GUI thread's
    // work included), until `done` holds or the time is up.
    template <class Done> bool PumpUntil(Done done, DWORD milliseconds = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (std::find(m_windows.begin(), m_windows.end(), msg.hwnd) != m_windows.end()
                    && (msg.message == WM_THUMBNAIL_READY || msg.message == WM_THUMBNAIL_FAILED))
                    m_heard.push_back({ msg.message, static_cast<int>(msg.wParam), msg.lParam, msg.hwnd });
                else
                    DispatchMessage(&msg);
            }
            if (done())
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left, 20)), QS_ALLINPUT);
        }
    }
    bool WaitFor(UINT message, int id, DWORD milliseconds = 10000)
    {
        return PumpUntil([&] { return Count(message, id) > 0; }, milliseconds);
    }
    // Pumps for a while, to see that nothing (more) comes.
    void Settle(DWORD milliseconds) { PumpUntil([] { return false; }, milliseconds); }

private:
    HWND m_window { nullptr };
    std::vector<HWND> m_windows;
    std::vector<Notice> m_heard;
};

// What the scripted items did, in order, from any thread.
class RunLog {
public:
    void Add(const std::string& entry)
    {
        lum::MutexLock guard(m_lock);
        m_entries.push_back(entry);
    }
    std::vector<std::string> Entries() const
    {
        lum::MutexLock guard(m_lock);
        return m_entries;
    }

private:
    mutable lum::Mutex m_lock;
    std::vector<std::string> m_entries GUARDED_BY(m_lock);
};

// An item whose thumbnail is a 10 x 10 grey picture, or a failure; it logs its
// runs under its name and may hold the worker inside a command until the test
// opens its gate.
class ScriptedItem : public WrapCore {
public:
    ScriptedItem(std::string name, DataCacheManager* manager, HWND owner = nullptr, RunLog* log = nullptr,
                 std::atomic<int>* deleted = nullptr)
        : WrapCore(nullptr, owner, manager), m_label(std::move(name)), m_log(log), m_deleted(deleted)
    {
        SetDiskCacheFlag(FALSE);
        m_started = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        m_gate = CreateEvent(nullptr, TRUE, TRUE, nullptr);
        m_preparing = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        m_prepareGate = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    }
    ~ScriptedItem() override
    {
        CloseHandle(m_started);
        CloseHandle(m_gate);
        CloseHandle(m_preparing);
        CloseHandle(m_prepareGate);
        if (m_deleted)
            ++*m_deleted;
    }

    int GetItemType() const override { return ItemType::Image; }
    BOOL CreateThumbnail() override
    {
        if (m_log)
            m_log->Add(m_label);
        SetEvent(m_started);
        WaitForSingleObject(m_gate, INFINITE);
        if (!BeginCreate() || m_fail)
            return FALSE;
        auto picture = std::make_shared<TImage>();
        picture->Create(10, 10, 24);
        SetThumbnail(std::move(picture));
        return TRUE;
    }
    void MakeSecondImage() override
    {
        if (m_log)
            m_log->Add(m_label + ":second");
    }

    void Fail() { m_fail = true; }
    // The next command waits inside until Open.
    void Close() { ResetEvent(m_gate); }
    void Open() { SetEvent(m_gate); }
    bool WaitStarted(DWORD milliseconds = 10000) { return WaitForSingleObject(m_started, milliseconds) == WAIT_OBJECT_0; }

    // A helper may prepare its thumbnail; with `held`, the preparation waits
    // inside until OpenPreparation.
    void SetPreparable(bool held)
    {
        m_preparable = true;
        if (held)
            ResetEvent(m_prepareGate);
    }
    void OpenPreparation() { SetEvent(m_prepareGate); }
    // The reader makes its thumbnail as it reads it ahead (a camera photo's
    // embedded one): its command is then made ahead, with no helper.
    void SetMadeByReading()
    {
        m_preparable = true;
        m_madeByReading = true;
    }
    bool ReadAheadThumbnail() override
    {
        if (m_log && m_madeByReading)
            m_log->Add(m_label + ":read");
        return m_madeByReading;
    }
    bool WaitPreparing(DWORD milliseconds = 10000)
    {
        return WaitForSingleObject(m_preparing, milliseconds) == WAIT_OBJECT_0;
    }
    bool CanPrepareThumbnail() const override { return m_preparable; }
    void PrepareThumbnail() override
    {
        if (m_log)
            m_log->Add(m_label + ":prepare");
        SetEvent(m_preparing);
        WaitForSingleObject(m_prepareGate, INFINITE);
    }

private:
    std::string m_label;
    RunLog* m_log;
    std::atomic<int>* m_deleted;
    HANDLE m_started { nullptr };
    HANDLE m_gate { nullptr };
    HANDLE m_preparing { nullptr };
    HANDLE m_prepareGate { nullptr };
    std::atomic<bool> m_fail { false };
    std::atomic<bool> m_preparable { false };
    std::atomic<bool> m_madeByReading { false };
};

// A smooth 24-bit picture: red across, green down.
inline TImage MakePicture(LONG width, LONG height)
{
    TImage picture;
    picture.Create(width, height, 24);
    for (LONG y = 0; y < height; ++y) {
        BYTE* line = picture.GetLine(y);
        for (LONG x = 0; x < width; ++x) {
            line[x * 3 + 0] = 60;
            line[x * 3 + 1] = static_cast<BYTE>(y * 255 / height);
            line[x * 3 + 2] = static_cast<BYTE>(x * 255 / width);
        }
    }
    return picture;
}

inline bool WriteJpeg(const std::string& path, LONG width, LONG height)
{
    TImage picture = MakePicture(width, height);
    TImageJPEG writer(90);
    return picture.SetImage(&writer, path.c_str()) >= 0;
}

// A JPEG of noise (large for its size: 800 x 600 makes some 600 KB), with
// an embedded thumbnail of the four quarters when `thumbnail`.
inline bool WriteNoisePhoto(const std::string& path, LONG width, LONG height, bool thumbnail, unsigned seed)
{
    TImage noise;
    noise.Create(width, height, 24);
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width * 3; ++x) {
            seed = seed * 1103515245u + 12345u;
            noise.GetLine(y)[x] = BYTE(seed >> 24);
        }
    std::vector<BYTE> jpeg;
    if (!TImageJPEG(95).Encode(noise, jpeg))
        return false;
    if (thumbnail)
        jpeg = lum::test::WithEmbeddedThumbnail(jpeg, lum::test::QuartersJpeg(160, 120), 1);
    return lum::test::WriteJpegBytes(path, jpeg);
}

// How many of the file's pages the system's file cache holds, and the file's
// pages in all.
struct CachedPages {
    size_t cached { 0 }, pages { 0 };
};
inline CachedPages CachedPagesOf(const std::string& path)
{
    CachedPages result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return result;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const size_t page = size_t(::sysconf(_SC_PAGESIZE));
            std::vector<unsigned char> resident((size_t(st.st_size) + page - 1) / page);
            if (::mincore(map, size_t(st.st_size), resident.data()) == 0) {
                result.pages = resident.size();
                result.cached = size_t(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
            }
            ::munmap(map, size_t(st.st_size));
        }
    }
    ::close(fd);
    return result;
}

// Writes the file back and asks the system to drop it from its file cache, as
// a photo on a card is before anything read it; the pages still cached after.
inline size_t EvictFromFileCache(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
    return CachedPagesOf(path).cached;
}

} // namespace rendertest
