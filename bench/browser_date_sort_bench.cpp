// A folder change in the browser's thumbnail list sorted by shooting date, as a
// person moves from one folder of camera photos to the next: two folders of
// 2,000 photos each (1024 x 768 JPEGs, each with its Exif shooting date, the
// dates in an order of their own, not the names'). For each change:
//   blocked     the longest time the interface thread kept a message waiting
//               from the change until the whole folder is listed and sorted
//               (a watcher thread posts a stamped message to the list's
//               thread every 2 ms; how late each is handled is what the
//               person feels as a frozen window)
//   hand-over   the time the change itself took on the interface thread
//   first       until the first screen of cells shows its thumbnails
//   sorted      until every cell is made and the cells stand in date order
// Cold (an empty disk cache) and warm (the thumbnails in the cache).
// Target: the interface thread never blocked more than 50 ms.
//
//   browser_date_sort_bench [--count N]
//
// Last figures: see bench/README.md.
#include "BenchPhotos.h"

#include "browser/UIThumbnailListWnd.h"
#include "render/DataCacheManager.h"
#include "render/RenderCell.h"
#include "render/RenderCellFactory.h"
#include "render/WrapCore.h"
#include "render/WrapCoreFinder.h"
#include "render/WrapCoreFinderFactory.h"

#include "afxwin.h"
#include "env/RegKey.h"
#include "kernel.h"
#include "user.h"
#include "user_display.h"
#include "user_harness.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace benchphotos;

namespace {

constexpr LONG kPhotoWidth = 1024;
constexpr LONG kPhotoHeight = 768;
constexpr int kDistinctPhotos = 8;
constexpr UINT kPing = WM_APP + 0x2F1;

long long Microseconds() { return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count(); }

// How late the interface thread handles the watcher's stamped messages.
std::atomic<long long> g_worstLateness { 0 };

LRESULT CALLBACK PingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPing) {
        const long long late = Microseconds() - static_cast<long long>(lParam);
        if (late > g_worstLateness.load())
            g_worstLateness.store(late);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class Watcher {
public:
    explicit Watcher(HWND target) : m_target(target)
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                ::PostMessage(m_target, kPing, 0, static_cast<LPARAM>(Microseconds()));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~Watcher()
    {
        m_stop.store(true);
        m_thread.join();
    }

private:
    HWND m_target;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// The longest single message the benchmark's loop handled, and which: where
// a block comes from.
double g_worstMessage = 0;
UINT g_worstId = 0;
WPARAM g_worstW = 0;
void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        const auto start = Clock::now();
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        const double ms = Seconds(Clock::now() - start) * 1000;
        if (ms > g_worstMessage && msg.message != kPing) {
            g_worstMessage = ms;
            g_worstId = msg.message;
            g_worstW = msg.wParam;
        }
    }
}

template <class Done> bool PumpUntil(Done done, double seconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        Pump();
    }
    return true;
}

// An Exif block holding only the shooting date (DateTimeOriginal), put
// after the JPEG's start marker.
std::string WithShootingDate(const std::string& jpeg, int index)
{
    char date[32] = {};
    std::snprintf(date, sizeof date, "2024:%02d:%02d %02d:%02d:%02d", 1 + index / 400 % 12, 1 + index / 16 % 28,
                  index % 24, index * 7 % 60, index * 13 % 60);
    std::string tiff { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    auto put16 = [&](unsigned v) { tiff += static_cast<char>(v & 0xFF), tiff += static_cast<char>(v >> 8); };
    auto put32 = [&](unsigned v) { put16(v & 0xFFFF), put16(v >> 16); };
    put16(1); // IFD0: the Exif IFD's place
    put16(34665), put16(4), put32(1), put32(26);
    put32(0);
    put16(1); // the Exif IFD: the shooting date
    put16(36867), put16(2), put32(20), put32(44);
    put32(0);
    tiff.append(date, 20);
    std::string segment { '\xFF', '\xE1', 0, 0, 'E', 'x', 'i', 'f', 0, 0 };
    segment += tiff;
    segment[2] = static_cast<char>((segment.size() - 2) >> 8);
    segment[3] = static_cast<char>((segment.size() - 2) & 0xFF);
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

void MakeFolder(const std::string& folder, const std::vector<std::string>& sources, int count, int seed)
{
    std::filesystem::create_directories(folder);
    std::vector<int> dates(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        dates[static_cast<size_t>(i)] = i;
    std::shuffle(dates.begin(), dates.end(), std::mt19937(seed));
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%05d.jpg", i);
        const std::string path = folder + name;
        if (!std::filesystem::exists(path))
            std::ofstream(path, std::ios::binary)
                << WithShootingDate(sources[static_cast<size_t>(i % kDistinctPhotos)], dates[static_cast<size_t>(i)]);
    }
}

bool FirstScreenShown(UIThumbnailListWnd& list)
{
    CRect client;
    list.GetClientRect(&client);
    const std::vector<RenderCell*>& cells = list.GetCells();
    if (cells.empty())
        return false;
    for (RenderCell* cell : cells)
        if (cell->GetItemRect()->top < client.bottom && !(cell->GetItem() && cell->GetItem()->HasThumbnail()))
            return false;
    return true;
}

ULONGLONG DateOf(const RenderCell* cell)
{
    const FILETIME date = cell->GetItem() ? cell->GetItem()->GetStoredPhotoDate() : FILETIME {};
    return (static_cast<ULONGLONG>(date.dwHighDateTime) << 32) | date.dwLowDateTime;
}

bool InDateOrder(UIThumbnailListWnd& list)
{
    const std::vector<RenderCell*>& cells = list.GetCells();
    for (size_t i = 1; i < cells.size(); ++i)
        if (DateOf(cells[i - 1]) > DateOf(cells[i]) || DateOf(cells[i]) == 0)
            return false;
    return true;
}

struct Change {
    double blocked { 0 };  // ms
    double longest { 0 };  // ms, the longest message the benchmark's loop handled
    UINT longestId { 0 };
    WPARAM longestWParam { 0 };
    double handOver { 0 }; // ms
    double first { 0 };    // s
    double sorted { 0 };   // s
    bool ordered { false };
};

Change ChangeFolder(UIThumbnailListWnd& list, const std::string& folder, int count)
{
    Change change;
    Pump();
    g_worstLateness.store(0);
    const auto start = Clock::now();
    list.SetWrapCoreFinder(WrapCoreFinderFactoryEx().Create(folder.c_str()));
    change.handOver = Seconds(Clock::now() - start) * 1000;
    bool first = false;
    change.ordered = PumpUntil(
        [&] {
            if (!first && FirstScreenShown(list)) {
                first = true;
                change.first = Seconds(Clock::now() - start);
            }
            return first && list.Count() == count && InDateOrder(list);
        },
        120);
    change.sorted = Seconds(Clock::now() - start);
    change.blocked = g_worstLateness.load() / 1000.0;
    change.longest = g_worstMessage;
    change.longestId = g_worstId;
    change.longestWParam = g_worstW;
    g_worstMessage = 0;
    return change;
}

void Report(const char* what, const Change& c)
{
    std::printf("  %s: blocked at most %.1f ms (target < 50), the change itself %.1f ms, first screen %.3f s, "
                "all sorted %.3f s%s; longest message %.1f ms (%#x, %lu)\n",
                what, c.blocked, c.handOver, c.first, c.sorted, c.ordered ? "" : " (NOT in date order)", c.longest,
                c.longestId, static_cast<unsigned long>(c.longestWParam));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    int count = 2000;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--count") && i + 1 < argc)
            count = std::atoi(argv[++i]);
    lum::user::StartDisplay(argc, argv);
    const std::string root = (std::filesystem::temp_directory_path() / "browser_date_sort_bench").string();
    std::filesystem::create_directories(root);
    std::mt19937 rng(11);
    std::vector<std::string> sources;
    for (int i = 0; i < kDistinctPhotos; ++i) {
        std::vector<BYTE> bytes;
        TImageJPEG(90).Encode(MakePhoto(rng, kPhotoWidth, kPhotoHeight), bytes);
        sources.emplace_back(bytes.begin(), bytes.end());
    }
    const std::string first = root + "/first";
    const std::string second = root + "/second";
    MakeFolder(first, sources, count, 1);
    MakeFolder(second, sources, count, 2);
    const std::string cache = root + "/cache";
    std::filesystem::remove_all(cache);
    RegKey(RegKey::UserSuite, nullptr).SetString("CachePath", cache.c_str());

    WNDCLASS wc {};
    wc.lpfnWndProc = PingProc;
    wc.lpszClassName = "DateSortBenchPing";
    RegisterClass(&wc);
    HWND ping = CreateWindow("DateSortBenchPing", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    CWnd frame;
    frame.CreateEx(0, nullptr, "date sort bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1024, 720, nullptr,
                   nullptr);
    UIThumbnailListWnd list(RGB(255, 255, 255), FALSE, FALSE);
    list.SetCellFactory(std::make_unique<RenderCellFactory>());
    list.Create(CRect(0, 0, 1024, 720), &frame, 1, FALSE);
    list.SetSortMode(SortMode::PhotoDate);
    list.SetSortDescending(FALSE);
    Pump();
    std::printf("browser_date_sort_bench: folders of %d photos of %ldx%ld, sorted by shooting date\n", count,
                static_cast<long>(kPhotoWidth), static_cast<long>(kPhotoHeight));
    std::fflush(stdout);
    {
        Watcher watcher(ping);
        Report("cold, to the first folder", ChangeFolder(list, first, count));
        Report("cold, to the second folder", ChangeFolder(list, second, count));
        PumpUntil([] { return GetDataCacheManager()->GetScheduler().GetDiskQueue().empty(); }, 600);
        Report("warm, back to the first folder", ChangeFolder(list, first, count));
        Report("warm, to the second folder", ChangeFolder(list, second, count));
    }
    list.DestroyWindow();
    frame.DestroyWindow();
    DestroyWindow(ping);
    std::filesystem::remove_all(root);
    return 0;
}
