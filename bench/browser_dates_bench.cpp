// The calendar view over a library of 100,000 photos of one year, as a person
// opens the year and walks through its months:
//   query   from Navigate to the year's one date search answered and its
//           photos filed into the view's days (100,000 items made);
//   year    the first frame of the year level after the answer, and later
//           frames once the shown photos have thumbnails (a tick's layout,
//           animation and drawing into the back buffer, and the copy to the
//           window);
//   months  each month of the loaded year shown (Navigate and its first
//           frame), with the number of date searches it cost;
//   scroll  a day of the loaded year scrolled down to its end and back up a
//           wheel notch at a time (the scroll, a tick and the paint: until
//           the window shows the new position).
// Targets: the year level paints in under 50 ms after its one query; a month
// of a loaded year costs no query.
//
// The run works in a home of its own (library, registry, caches), never the
// user's.
//
// Last figures (8 cores shared by several builds, load about 20): the search
// and filing 4.7 s, the first year frame after it 16.4 ms, year frames with
// thumbnails 16.4 ms (median), a month of the loaded year 20.9 ms to show
// (median), no date search for the months. The day scrolled (pinned to two
// cores, load 31-34): the new position shown by the wheel's own paint in
// 7.8-11.1 ms (median; worst 11.4-25.5), with the tick and paint after it
// 14.2-19.6 ms; before the scroll drew the new frame itself, the new
// position waited for the tick: 15.9-24.6 ms (worst 30.9-85.4).
//
//   browser_dates_bench [--photos N] [--keep DIR]
#include "BenchPhotos.h"

#include "browser/CalendarViewWnd.h"
#include "photodb/DbManager.h"
#include "photodb/PhotoRow.h"
#include "render/DataCacheManager.h"
#include "render/WrapCore.h"

#include "afxwin.h"
#include "env/RegKey.h"
#include "kernel.h"
#include "user.h"
#include "user_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <time.h>

using namespace benchphotos;

namespace {

constexpr int kYear = 2010;
constexpr int kSources = 16;

void Pump() { lum::user::PumpUntilIdle(); }

template <class Done> bool PumpUntil(Done done, double seconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        Pump();
        Sleep(1);
    }
    return true;
}

// One frame: a tick that draws (the view is marked dirty first), then the
// copy to the window.
double FrameMs(CalendarViewWnd& view)
{
    view.OnOptionsChanged(FALSE);
    const auto start = Clock::now();
    view.TickNow();
    view.UpdateWindow();
    return Seconds(Clock::now() - start) * 1000;
}

// The calling thread's processor time in milliseconds: beside the wall time it
// tells the frame's own work from the time the loaded machine kept it waiting.
double ThreadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void PrivateHome(const std::string& root)
{
    const std::string home = root + "/home";
    for (const char* sub : { "", "/.config", "/.local/share", "/.cache", "/Pictures", "/run" })
        std::filesystem::create_directories(home + sub);
    std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    setenv("XDG_PICTURES_DIR", (home + "/Pictures").c_str(), 1);
    setenv("LUM_MACHINE_REGISTRY", (root + "/machine-registry.json").c_str(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    int count = 100000;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--photos") && i + 1 < argc)
            count = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = argv[++i];
    }
    const std::string root = keep.empty() ? (std::filesystem::temp_directory_path() / "browser_dates_bench").string() : keep;
    std::filesystem::remove_all(root + "/home");
    std::filesystem::create_directories(root + "/photos");
    PrivateHome(root);
    lum::user::StartDisplay(argc, argv);

    // A few small photos; every row of the library names one of them through
    // a link of its own, so that the shown days get real thumbnails.
    std::mt19937 rng(11);
    for (int i = 0; i < kSources; ++i) {
        const std::string path = root + "/source" + std::to_string(i) + ".jpg";
        if (!std::filesystem::exists(path)) {
            TImage photo = MakePhoto(rng, 320, 240);
            TImageJPEG writer(85);
            photo.SetImage(&writer, path.c_str());
        }
    }
    std::vector<PhotoRow> rows;
    rows.reserve(static_cast<size_t>(count));
    SYSTEMTIME first {};
    first.wYear = kYear;
    first.wMonth = 1;
    first.wDay = 1;
    FILETIME start {};
    SystemTimeToFileTime(&first, &start);
    const ULONGLONG yearTicks = 365ULL * 24 * 3600 * 10000000ULL;
    const ULONGLONG base = (static_cast<ULONGLONG>(start.dwHighDateTime) << 32) | start.dwLowDateTime;
    for (int i = 0; i < count; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "/photos/IMG_%06d.jpg", i);
        const std::string path = root + name;
        if (!std::filesystem::exists(path))
            std::filesystem::create_symlink(root + "/source" + std::to_string(i % kSources) + ".jpg", path);
        const ULONGLONG at = base + yearTicks / static_cast<ULONGLONG>(count) * static_cast<ULONGLONG>(i);
        PhotoRow row;
        row.FullPath = path;
        row.PhotoDate.dwLowDateTime = static_cast<DWORD>(at);
        row.PhotoDate.dwHighDateTime = static_cast<DWORD>(at >> 32);
        row.CreateDate = row.PhotoDate;
        row.FileSize = 20000;
        rows.push_back(std::move(row));
    }
    DbManager* library = DbManager::Instance();
    const auto filling = Clock::now();
    for (size_t i = 0; i < rows.size(); i += 10000) {
        const std::vector<PhotoRow> batch(rows.begin() + static_cast<long>(i),
                                          rows.begin() + static_cast<long>(std::min(rows.size(), i + 10000)));
        if (!library->AddPhotoRows(batch, FALSE)) {
            std::fprintf(stderr, "browser_dates_bench: the library refused the photos\n");
            return 1;
        }
    }
    std::printf("browser_dates_bench: %d photos of %d in the library (filled in %.1f s)\n", count, kYear,
                Seconds(Clock::now() - filling));
    std::fflush(stdout);

    CWnd frame;
    frame.CreateEx(0, nullptr, "calendar bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1024, 720, nullptr,
                   nullptr);
    auto* view = new CalendarViewWnd;
    view->Create(CRect(0, 0, 1024, 720), &frame, 1);
    Pump();

    const auto asked = Clock::now();
    view->Navigate(kYear, 0, 0);
    if (!PumpUntil([&] { return view->GetPendingRequestCount() == 0; }, 600)) {
        std::fprintf(stderr, "browser_dates_bench: the date search did not answer\n");
        return 1;
    }
    const double query = Seconds(Clock::now() - asked);
    const double firstFrame = FrameMs(*view);
    std::printf("  query: %.3f s for the year's one search and its %d photos filed (searches: %d)\n", query, count,
                view->GetSubmittedRequestCount());
    std::printf("  year level: first frame after the answer %.2f ms (target < 50)\n", firstFrame);
    std::fflush(stdout);

    // The shown photos (each day's current one) get their thumbnails.
    CalendarYearElement* year = view->GetYearElement();
    PumpUntil(
        [&] {
            for (int m = 1; m <= 12; ++m)
                for (int d = 1; d <= DaysInMonth(kYear, m); ++d) {
                    CalendarDayElement* day = year->GetDay(m, d);
                    if (day->ChildCount() == 0)
                        continue;
                    WrapCore* item = static_cast<CalendarPhotoElement*>(day->GetChild(0))->GetItem();
                    if (item && !item->HasThumbnail() && !item->IsTried())
                        return false;
                }
            return true;
        },
        600);
    std::vector<double> frames;
    for (int i = 0; i < 30; ++i)
        frames.push_back(FrameMs(*view));
    std::sort(frames.begin(), frames.end());
    std::printf("  year level with thumbnails: median %.2f ms, max %.2f ms per frame (target < 50)\n",
                frames[frames.size() / 2], frames.back());

    const int searches = view->GetSubmittedRequestCount();
    std::vector<double> months;
    for (int m = 1; m <= 12; ++m) {
        const auto shown = Clock::now();
        view->Navigate(kYear, m, 0);
        view->TickNow();
        view->UpdateWindow();
        months.push_back(Seconds(Clock::now() - shown) * 1000);
    }
    std::sort(months.begin(), months.end());
    std::printf("  months of the loaded year: median %.2f ms, max %.2f ms to show; date searches: %d (target 0)\n",
                months[months.size() / 2], months.back(), view->GetSubmittedRequestCount() - searches);
    std::fflush(stdout);

    // A day of the year's middle at the day level, scrolled a wheel notch at
    // a time: the wheel's scroll, a tick and the paint, until the window
    // shows the new position.
    view->Navigate(kYear, 6, 15);
    for (int i = 0; i < 300 && view->TickNow(); ++i)
        view->UpdateWindow();
    Pump();
    CRect client;
    view->GetClientRect(&client);
    const LPARAM at = MAKELPARAM(client.CenterPoint().x, client.CenterPoint().y);
    struct Frame {
        double wheel { 0 }; // the wheel message: the scroll and the paint it asks for at once
        double total { 0 }; // with the tick and the paint that follow it
        double processor { 0 }; // the thread's own processor time over the whole frame
    };
    std::vector<Frame> scrolls;
    auto notch = [&](short delta) {
        Frame timing;
        const double processor = ThreadMilliseconds();
        const auto sent = Clock::now();
        view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, delta), at);
        timing.wheel = Seconds(Clock::now() - sent) * 1000;
        view->TickNow();
        view->UpdateWindow();
        timing.total = Seconds(Clock::now() - sent) * 1000;
        timing.processor = ThreadMilliseconds() - processor;
        scrolls.push_back(timing);
        Pump();
    };
    // Down to the end and back to the top.
    for (int i = 0; i < 200 && view->GetScrollPosition().y < view->GetScrollLimit(SCROLLWND_VERT); ++i)
        notch(-WHEEL_DELTA);
    for (int i = 0; i < 200 && view->GetScrollPosition().y > 0; ++i)
        notch(WHEEL_DELTA);
    if (!scrolls.empty()) {
        auto order = [&](double Frame::*part) {
            std::vector<double> values;
            for (const Frame& f : scrolls)
                values.push_back(f.*part);
            std::sort(values.begin(), values.end());
            return values;
        };
        const std::vector<double> wheel = order(&Frame::wheel);
        const std::vector<double> total = order(&Frame::total);
        const std::vector<double> processor = order(&Frame::processor);
        std::printf("  a day of %d photos scrolled by the wheel, %zu frames: the wheel's scroll and paint median "
                    "%.2f ms, max %.2f ms; with the tick and paint after it median %.2f ms, max %.2f ms "
                    "(processor time median %.2f ms, max %.2f ms)\n",
                    view->GetYearElement()->GetDay(6, 15)->ChildCount(), scrolls.size(), wheel[wheel.size() / 2],
                    wheel.back(), total[total.size() / 2], total.back(), processor[processor.size() / 2],
                    processor.back());
    } else {
        std::printf("  the day did not fill more than its window: no scrolling measured\n");
    }
    std::fflush(stdout);

    view->DestroyWindow();
    delete view;
    frame.DestroyWindow();
    Pump();
    DbManager::DestroyInstance();
    if (keep.empty())
        std::filesystem::remove_all(root);
    return 0;
}
