// What the browser's tests share: a window that keeps the messages posted to
// it, pumping with a deadline, the data of a drag of files, and a folder that
// refuses writing.
#pragma once

#include "afxfile.h"
#include "afxole.h"
#include "afxwin.h"
#include "duzo_image.h"
#include "env/tests/TempDir.h"
#include "kernel.h"
#include "photodb/DbManager.h"
#include "photodb/KeywordRecords.h"
#include "photodb/PhotoRow.h"
#include "render/ShellDropBlocks.h"
#include "user.h"
#include "test_drop_files.h"
#include "user_harness.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>

namespace browsertest {

// A plain window of the calling thread that records every message in
// [first, last] it is sent or posted.
class MessageLog {
public:
    struct Entry {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        DWORD tick;
    };

    MessageLog(UINT first, UINT last) : m_first(first), m_last(last)
    {
        static const char* className = [] {
            WNDCLASS wc {};
            wc.lpfnWndProc = &MessageLog::Proc;
            wc.lpszClassName = "BrowserTestMessageLog";
            RegisterClass(&wc);
            return "BrowserTestMessageLog";
        }();
        m_window = CreateWindowEx(0, className, "log", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtr(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~MessageLog() { DestroyWindow(m_window); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    HWND Window() const { return m_window; }
    const std::vector<Entry>& Entries() const { return m_entries; }
    int Count(UINT message) const
    {
        return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                              [&](const Entry& e) { return e.message == message; }));
    }
    void Clear() { m_entries.clear(); }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<MessageLog*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
        if (self && message >= self->m_first && message <= self->m_last)
            self->m_entries.push_back({ message, wParam, lParam, GetTickCount() });
        return DefWindowProc(hwnd, message, wParam, lParam);
    }

    UINT m_first;
    UINT m_last;
    HWND m_window { nullptr };
    std::vector<Entry> m_entries;
};

// A visible top-level window for the windows under test, keeping what they
// send or post to it in [first, last] (text parameters copied at once).
class RecordingFrame : public CWnd {
public:
    struct Entry {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::string text; // wParam's text for WM_CATEGORY_CHOSEN-like messages
    };

    RecordingFrame(UINT first, UINT last, bool wParamIsText = false)
        : m_first(first), m_last(last), m_wParamIsText(wParamIsText) { }
    ~RecordingFrame() override
    {
        if (GetSafeHwnd())
            DestroyWindow();
    }
    BOOL Make(int width, int height)
    {
        return CreateEx(0, nullptr, "browser test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 50, 50, width, height,
                        nullptr, nullptr);
    }
    const std::vector<Entry>& Entries() const { return m_entries; }
    int Count(UINT message) const
    {
        return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                              [&](const Entry& e) { return e.message == message; }));
    }
    void Clear() { m_entries.clear(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= m_first && message <= m_last)
            m_entries.push_back({ message, wParam, lParam,
                                  m_wParamIsText && wParam ? std::string(reinterpret_cast<const char*>(wParam)) : "" });
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    UINT m_first;
    UINT m_last;
    bool m_wParamIsText;
    std::vector<Entry> m_entries;
};

// The data of a drag of files from a file manager.
struct DroppedFiles {
    explicit DroppedFiles(const std::vector<std::string>& paths)
    {
        CStringArray names;
        for (const std::string& path : paths)
            names.Add(path.c_str());
        CSharedFile block(GMEM_MOVEABLE | GMEM_SHARE, 4096);
        WriteHDrop(names, block);
        source.CacheGlobalData(CF_HDROP, block.Detach());
        data.Attach(source.GetDataObject(), TRUE);
    }
    COleDataSource source;
    COleDataObject data;
};

inline POINT ToScreen(HWND hwnd, POINT client)
{
    ClientToScreen(hwnd, &client);
    return client;
}
inline void Click(HWND hwnd, POINT client, WPARAM keys = 0)
{
    lum::user::InjectMouse(WM_MOUSEMOVE, ToScreen(hwnd, client), keys);
    lum::user::InjectMouse(WM_LBUTTONDOWN, ToScreen(hwnd, client), keys | MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, ToScreen(hwnd, client), keys);
    lum::user::PumpUntilIdle();
}
inline void Press(HWND hwnd, POINT client, WPARAM keys = 0)
{
    lum::user::InjectMouse(WM_MOUSEMOVE, ToScreen(hwnd, client), keys);
    lum::user::InjectMouse(WM_LBUTTONDOWN, ToScreen(hwnd, client), keys | MK_LBUTTON);
    lum::user::PumpUntilIdle();
}
inline void Release(HWND hwnd, POINT client, WPARAM keys = 0)
{
    lum::user::InjectMouse(WM_MOUSEMOVE, ToScreen(hwnd, client), keys | MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, ToScreen(hwnd, client), keys);
    lum::user::PumpUntilIdle();
}

// Writes what the window shows to the test output folder.
inline void SaveShot(HWND hwnd, const std::string& name)
{
#ifdef LUM_TEST_OUTPUT_DIR
    setenv("LUM_TEST_OUTPUT", LUM_TEST_OUTPUT_DIR, 0);
#endif
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(hwnd), name);
}

// A JPEG of a colour ramp whose blue is `shade` everywhere, so that a test
// can tell photos apart on the screen.
inline bool WriteJpeg(const std::string& path, LONG width, LONG height, BYTE shade)
{
    TImage picture;
    picture.Create(width, height, 24);
    for (LONG y = 0; y < height; ++y) {
        BYTE* line = picture.GetLine(y);
        for (LONG x = 0; x < width; ++x) {
            line[x * 3 + 0] = shade;
            line[x * 3 + 1] = static_cast<BYTE>(y * 255 / height);
            line[x * 3 + 2] = static_cast<BYTE>(x * 255 / width);
        }
    }
    TImageJPEG writer(90);
    return picture.SetImage(&writer, path.c_str()) >= 0;
}

// A library row for the photo at `path`, taken at the given local hour and
// entered into the library at the same moment.
inline PhotoRow DatedRow(const std::string& path, WORD year, WORD month, WORD day, WORD hour)
{
    SYSTEMTIME taken {};
    taken.wYear = year;
    taken.wMonth = month;
    taken.wDay = day;
    taken.wHour = hour;
    PhotoRow row;
    row.FullPath = path;
    SystemTimeToFileTime(&taken, &row.PhotoDate);
    row.CreateDate = row.PhotoDate;
    return row;
}

// Dispatches this thread's messages until `done` holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        lum::user::PumpUntilIdle();
        if (done())
            return true;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left, 10)), QS_ALLINPUT);
    }
}

// Pumps for a while, to see that nothing (more) comes.
inline void Settle(DWORD milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

// Steps taken one per 40 ms tick from whatever loop runs (the drag's own), so
// that input arrives while the drag is under way.
class TimedSteps {
public:
    explicit TimedSteps(std::vector<std::function<void()>> steps)
    {
        Steps() = std::move(steps);
        m_timer = SetTimer(nullptr, 0, 40, &TimedSteps::Tick);
    }
    ~TimedSteps()
    {
        KillTimer(nullptr, m_timer);
        Steps().clear();
    }
    static bool Done() { return Steps().empty(); }

private:
    static std::vector<std::function<void()>>& Steps()
    {
        static std::vector<std::function<void()>> steps;
        return steps;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (Steps().empty())
            return;
        const std::function<void()> step = Steps().front();
        Steps().erase(Steps().begin());
        step();
    }
    UINT_PTR m_timer { 0 };
};

// A window of its own that files are dragged from, as another program's would
// be: DragFiles presses the button on it, drags the files to a point of the
// screen (with the keys held: MK_CONTROL, MK_SHIFT) and lets go there, by the
// mouse as a person drags; it answers the effect the drop target reported.
class OtherProgramsWindow {
public:
    OtherProgramsWindow()
    {
        m_window.CreateEx(0, nullptr, "origin", WS_POPUP | WS_VISIBLE, 760, 60, 200, 200, nullptr, nullptr);
        lum::user::PumpUntilIdle();
    }
    DROPEFFECT DragFiles(const std::vector<std::string>& files, POINT over, WPARAM keys = 0)
    {
        COleDataSource* data = new COleDataSource;
        data->CacheGlobalData(CF_HDROP, lum::test::DropFileList(files));
        TimedSteps steps({
            [&] { lum::user::InjectMouse(WM_MOUSEMOVE, POINT { over.x - 20, over.y }, MK_LBUTTON | keys); },
            [&] { lum::user::InjectMouse(WM_MOUSEMOVE, over, MK_LBUTTON | keys); },
            [&] { lum::user::InjectMouse(WM_LBUTTONUP, over, keys); },
        });
        lum::user::InjectMouse(WM_MOUSEMOVE, POINT { 800, 100 });
        lum::user::InjectMouse(WM_LBUTTONDOWN, POINT { 800, 100 }, MK_LBUTTON);
        lum::user::PumpUntilIdle();
        const DROPEFFECT done = data->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
        data->InternalRelease();
        return done;
    }

private:
    RecordingFrame m_window { 0, 0 };
};

// Deletes the keywords it holds when it goes, whatever became of the test:
// the test home's library is shared by every test one program runs, and
// keywords left behind crowd the trees of the tests after it.
class KeywordsGoAgain {
public:
    KeywordsGoAgain(std::initializer_list<int> keywords = {}) : m_keywords(keywords) { }
    ~KeywordsGoAgain()
    {
        for (int keyword : m_keywords) {
            if (keyword <= 0)
                continue;
            RecordRef<ADODBAccessor> gone(new DeleteKeywordListRecordByKeywordID(nullptr, keyword));
            DbManager::Instance()->Submit(gone.Get(), nullptr, TRUE);
        }
    }
    KeywordsGoAgain(const KeywordsGoAgain&) = delete;
    KeywordsGoAgain& operator=(const KeywordsGoAgain&) = delete;
    void Add(int keyword) { m_keywords.push_back(keyword); }

private:
    std::vector<int> m_keywords;
};

// A page that cannot be read, whose address stands for a library record its
// owner has let go: a window that looks into it crashes the test.
class GoneRecord {
public:
    GoneRecord() : m_page(mmap(nullptr, kSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) { }
    ~GoneRecord()
    {
        if (m_page != MAP_FAILED)
            munmap(m_page, kSize);
    }
    GoneRecord(const GoneRecord&) = delete;
    GoneRecord& operator=(const GoneRecord&) = delete;
    bool Made() const { return m_page != MAP_FAILED; }
    LPARAM Notice() const { return reinterpret_cast<LPARAM>(m_page); }

private:
    static constexpr size_t kSize = 4096;
    void* m_page;
};

// The folder read-only for this thread (and so for the deletes it runs),
// through a read-only bind mount in a mount namespace of the thread's own:
// permissions alone do not stop the superuser the tests may run as.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& folder)
    {
        static const bool ownNamespace = unshare(CLONE_NEWNS) == 0
            && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!ownNamespace) {
            m_why = std::string("a mount namespace of its own: ") + std::strerror(errno);
            return;
        }
        if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0
            || mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            m_why = std::string("a read-only bind mount: ") + std::strerror(errno);
            return;
        }
        m_folder = folder;
    }
    ~ReadOnlyFolder()
    {
        if (!m_folder.empty())
            umount2(m_folder.c_str(), MNT_DETACH);
    }
    const std::string& Why() const { return m_why; }

private:
    std::string m_folder;
    std::string m_why;
};

} // namespace browsertest
