// The browser's thumbnail list over a folder of 5,000 photos, as a person
// opens it and scrolls it:
//   open   from handing the list the folder's finder until the first screen
//          of cells shows its thumbnails, and until all 5,000 cells are made
//          (cells out of sight ask for no thumbnail until they are scrolled
//          to); cold (an empty disk cache: the thumbnails decoded and their
//          cache files written) and warm (the same folder again, thumbnails
//          read from the cache files).
//   scroll every cell selected, then the list scrolled a page at a time to
//          the end, and from the top a wheel notch at a time (up to 200
//          notches): the wall time of each frame (the scroll, which renders
//          the new picture into the back buffer and paints it; the tick,
//          which renders again only when thumbnails arrived meanwhile; the
//          paint that follows it), and the thread's own processor time over
//          the frame. The thumbnails scrolled to are decoded on the render
//          thread meanwhile (only the first screen was ever in the cache).
// Targets (warm): first screen under 150 ms, all cells ready under 1.5 s,
// every scrolling frame under 16 ms.
//
//   camera a first visit to a folder of 2,000 camera photos as cameras
//          write them (--camera N): 12 megapixels of 4:3 and 24 of 3:2, with
//          sensor noise (3.8 and 7.5 MB), every photo with a 160 x 120 Exif
//          thumbnail (letterboxed for the 3:2 ones), every other one and
//          none: from handing the list the finder until the first cell's
//          thumbnail, the first row's and the whole first screen's show
//          (target: the first screen under 1.5 s), with an empty disk cache
//          and the files evicted from the page cache (cold), then again (the
//          second visit, warm). Beside it, the time djpeg takes on two cores
//          for the first screen's cells whose embedded thumbnail does not
//          serve (target: the cold first screen within 1.2 x that).
//
//   browser_bench [--count N] [--camera N] [--camera-only] [--camera-kind KIND] [--keep DIR]
//                 [--scroll-only | --open-only] [--sort MODE [--descending]] [--glide] [--select-all]
//   browser_bench --make-camera DIR
//   browser_bench --visit FOLDER [--rounds N]
//
// --camera-kind visits only the camera folder of that kind (embedded, half or
// plain). --sort sorts the list in a mode of SortMode (5: by size, whose parts of a
// listing land all over the order) instead of by path; "longest busy while
// listing" is the longest the interface thread spent on the messages waiting
// at once while the folder was listed (a part handed over, a tick), which a
// scroll meanwhile waits for.
//
// --open-only stops after the two openings (for the listing's messages alone).
// --select-all selects every cell once the first screen shows (Ctrl+A while
// the folder still lists).
// --glide lets the cells glide to their places as the program does (else they
// jump) and reports, for each opening, how many cells in view were still away
// from their places one second after the last cell was made, and when all of
// them stood there.
// --scroll-only skips the two openings and keeps the disk cache of an earlier
// run in DIR (for profiling the frames alone). --make-camera only makes the
// three camera folders in DIR (camera-embedded, camera-half, camera-plain),
// keeps them and prints their paths: bench/peer_bench.py opens them in the
// program and in the peers. --visit times only first visits to such a kept
// folder (N rounds, the files evicted and the disk cache emptied before each),
// each against the djpeg limit of its own first screen: the cold visit alone,
// without the folder's making, for profiling and for several rounds.
//
// Last figures (2026-12-15, pinned to two cores, 5,000 photos), at load 21:
// warm first screen 0.048-0.099 s, all cells 0.36-0.39 s; cold first screen
// 0.18-0.21 s, all cells 0.48-0.61 s; scrolling with all selected: median
// frame 3.3-3.7 ms, worst 5.7-6.3 ms, the thread's processor time the same.
// At load 30 before the mends below: median 12.0 ms, worst 27.3 ms (and
// 9-18 / 20-32 ms at load 38-42). The frames were the render pass and two
// copies of the window: every fill and text of a caption staged its rectangle
// of the 24-bit back buffer as 32 bits and back (a selected caption's fill is
// the whole cell), the paint converted the client area into a 32-bit copy,
// copied it again and then into the window, and each scroll moved the
// window's pixels and painted the old picture before the tick drew the new
// one. Now solid fills are written into the 24-bit rows, the paint converts
// each row straight into the window, captions that fit are measured once, the
// list draws the new picture in the scroll itself without moving the old
// pixels, clears only its client area's part of the screen-sized buffer, and
// raises the thumbnails it waits for in one pass over the render queue.
// A wheel notch at a time (pinned to two cores, load 31-34): median 4.1-6.7 ms,
// worst 11.6-25.2 ms, the page frames 4.8-5.4 / 14.1-19.6 ms in the same runs.
// 100,000 photos (2026-12-16, load 3-30): the longest the interface thread was
// busy while listing, sorted by size, 1.0-25.9 s before each part was merged
// into the cells instead of sorting all of them, 117-498 ms after; by path
// 162-349 / 133-257 ms (bench/README.md).
// The longest single message while listing 100,000 (2026-12-17, load 2-5):
// 17.5-35.2 ms before parts landing below the view stopped redrawing the list
// and the cell map and queues stopped growing in one message, 5.7-16.5 ms after.
// Sorted by size (2026-12-17, load 23-40, timed inside): laying out a part's
// cells took 1.4 ms median, up to 24.6-35.1 ms, before a part laid out only
// the cells that may show; 0.0-0.1 ms, up to 2.0-4.0 ms, after. "The longest
// of each" names the longest part, rest of a part, tick and paint apart.
// Ticks while listing 100,000 by size (2026-12-17, load 10-12): median 3.9-6.0
// ms cold, 90th percentile 7.9-13.1 ms, while every tick drew the whole view;
// 1.5-2.0 / 5.0-6.9 ms once a tick drew only the cells that moved or changed.
// Earlier scrolling figures (median 1.3-8.7 ms, worst 9.5-22 ms) measured
// frames in which the list drew nothing: it was never told of the
// benchmark's scrolls.
// --visit of camera-half, 18 visits each interleaved with main (2026-12-17,
// cores 6 and 7, load 2.8-8.9): the first screen against the djpeg limit
// 1.61 x median (1.29-1.98) before the listing thread waited for the first
// screen's thumbnails, 1.46 x (0.97-2.07) after (bench/README.md). One visit
// per process, 18 pairs (load 3.7-14.2): 1.61 x (1.20-2.65) before the helper
// kept decoding to the end of the screen and freed blocks were kept for the
// next decode, 1.36 x (0.93-3.18) after; 1.10 x in the visits that had both
// cores (bench/README.md). 16 more pairs (2026-12-17, load 2-42): main 1.36 x
// median (1.08-2.03), 1.20 x in the visits that had both cores; the first
// files' heads read ahead at once and large pages for files read whole gave
// the same (1.36 x) and were not kept. Each list is set to the order by path
// (or --sort's) and the first display mode, whatever the home's settings say.
// Each visit also gives djpeg's processor time for the decoded cells and how
// much of the visit's processors other work took until the first screen
// (/proc/stat). 17 visits of main (2026-12-17, load 4.6-22.4): 1.21 x median
// (1.00-1.74); 1.13 x (1.00-1.36) in the 12 in which other work took under a
// tenth of the two processors, 1.50 x in the 5 in which it took 17-34 %.
// 100,000 photos, by path, three pairs alternating with main (2026-12-18,
// cores 6 and 7, load 25-33): the rests of parts' own processor time, the
// longest, 5.2-15.7 ms before (the re-read's comparison at the listing's end,
// 5,000 items a slice, and lists doubled at 32,768 and 65,536 items, copied in
// one slice) and 0.9-8.2 ms after (the comparison stops after 3 ms, the lists
// hold the whole folder from the start). "The most processor time of each"
// names the message and the fresh pages it touched; a message of 86-101 ms of
// processor time that touched a few pages came in main and after alike, most
// likely time the host took this virtual machine's processor away, which the
// guest charges to the thread (its steal count stays 0) (bench/README.md).
#include "BenchPhotos.h"

#include "appshared/SceneManager.h"
#include "browser/UIThumbnailListWnd.h"
#include "render/DataCacheManager.h"
#include "render/RenderCell.h"
#include "render/RenderCellFactory.h"
#include "render/WrapCoreFinder.h"
#include "render/WrapCoreFinderFactory.h"
#include "render/WrapCoreForImage.h"

#include "duzo_effect.h"
#include "duzo_preview.h"
#include "test_oriented_photos.h"

#include "afxwin.h"
#include "env/FreedMemory.h"
#include "env/PrivateMessages.h"
#include "env/RegKey.h"
#include "kernel.h"
#include "user.h"
#include "user_display.h"
#include "user_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <tuple>
#include <unistd.h>
#include <utility>

using namespace benchphotos;

namespace {

constexpr LONG kPhotoWidth = 1024;
constexpr LONG kPhotoHeight = 768;
constexpr int kDistinctPhotos = 16;

// The message of a kind that took the thread's processor the longest: its
// number among the messages of that kind, that time, the clock's and the
// pages the thread touched for the first time meanwhile (on this machine a
// fresh page costs as much as a few microseconds of work).
struct Heaviest {
    size_t index { 0 };
    double processor { 0 };
    double wall { 0 };
    long faults { 0 };
};

// What one pump of the waiting messages was made of: the thread's processor
// time over it, and its messages by kind (how many, their wall time in ms).
struct PumpMakeUp {
    double processor { 0 };
    std::map<UINT, std::pair<int, double>> kinds;
};

struct OpenTimes {
    double firstScreen { 0 };
    double allCells { 0 };
    double topLeft { 0 };  // the first cell's thumbnail shown
    double topRow { 0 };   // every thumbnail of the first row
    double longestPump { 0 }; // the longest the interface thread was busy at once while listing (ms)
    PumpMakeUp longestPumpWhat; // its processor time and its messages by kind
    double longestSlice { 0 }; // the longest one message of it took (ms)
    UINT longestMessage { 0 }; // which message that was
    int overFrame { 0 }; // the messages that took 16 ms or more while listing
    std::map<UINT, double> longestOf; // the longest message of each kind while listing (ms)
    std::map<UINT, std::vector<double>> eachOf; // every message of each kind while listing (ms)
    std::map<UINT, std::vector<double>> processorOf; // the same, the thread's processor time (ms)
    std::map<UINT, Heaviest> heaviestOf; // the message of each kind that took the most processor time
    double firstScreenProcessor { 0 }; // the process's processor time (all threads) until the first screen
    // The processors the process may run on, until the first screen: their
    // time busy (anyone's) and the whole time they had (seconds each).
    double coresBusy { 0 };
    double coresTime { 0 };
    // With --glide: the cells in view and those of them still away from
    // their places one second after the last cell was made, and the seconds
    // from then until all of them stood in their places (-1: not in 60 s).
    int inViewAfterListing { 0 };
    int awayAfterListing { 0 };
    double allPlacedAfterListing { 0 };
};

// The process's processor time in seconds, all threads.
double ProcessSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The busy and the whole time so far, in seconds, of the processors this
// process may run on (/proc/stat): beside the process's own processor time it
// tells how much of them the machine's other work took.
std::pair<double, double> AllowedCoresSeconds()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return { 0, 0 };
    const double tick = double(sysconf(_SC_CLK_TCK));
    double busy = 0, all = 0;
    FILE* stat = std::fopen("/proc/stat", "r");
    if (!stat)
        return { 0, 0 };
    char line[512];
    while (std::fgets(line, sizeof line, stat)) {
        int cpu = -1;
        unsigned long long v[8] {};
        if (std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0], &v[1], &v[2], &v[3],
                        &v[4], &v[5], &v[6], &v[7])
                != 9
            || cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowed))
            continue;
        const unsigned long long idle = v[3] + v[4];
        const unsigned long long total = v[0] + v[1] + v[2] + v[3] + v[4] + v[5] + v[6] + v[7];
        busy += double(total - idle) / tick;
        all += double(total) / tick;
    }
    std::fclose(stat);
    return { busy, all };
}

// The calling thread's minor page faults so far.
long ThreadFaults()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The calling thread's processor time in milliseconds: beside the wall time it
// tells the frame's own work from the time the loaded machine kept it waiting.
double ThreadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

bool HasThumbnail(RenderCell* cell) { return cell->GetItem() && cell->GetItem()->HasThumbnail(); }

void Pump() { lum::user::PumpUntilIdle(); }

// `longest`: the longest pump of the messages waiting, in milliseconds (a
// part of the listing handed over, a tick): what a scroll meanwhile waits.
// `slice`: the longest one message took, in milliseconds: what input waits
// for at most when nothing else is queued before it; `which` gets that
// message's number and `over` counts the messages of 16 ms or more;
// `ofKind` gets the longest message of each kind.
template <class Done>
bool PumpUntil(Done done, double seconds, double* longest = nullptr, double* slice = nullptr, UINT* which = nullptr,
               int* over = nullptr, std::map<UINT, double>* ofKind = nullptr,
               std::map<UINT, std::vector<double>>* eachOfKind = nullptr,
               std::map<UINT, std::vector<double>>* processorOfKind = nullptr,
               std::map<UINT, Heaviest>* heaviestOfKind = nullptr, PumpMakeUp* longestWhat = nullptr)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        // A message wakes it at once (a thumbnail's arrival is posted); a
        // shorter wait would only spin the thread against the decoders.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        const auto start = Clock::now();
        const double pumpProcessor = ThreadMilliseconds();
        // This pump's messages by kind: how many and their wall time (ms).
        std::map<UINT, std::pair<int, double>> pumped;
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            const auto one = Clock::now();
            const double processor = ThreadMilliseconds();
            const long faults = heaviestOfKind ? ThreadFaults() : 0;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            const double took = Seconds(Clock::now() - one) * 1000;
            const double used = ThreadMilliseconds() - processor;
            if (processorOfKind)
                (*processorOfKind)[msg.message].push_back(used);
            if (heaviestOfKind) {
                Heaviest& heaviest = (*heaviestOfKind)[msg.message];
                const size_t index = processorOfKind ? (*processorOfKind)[msg.message].size() : 0;
                if (used > heaviest.processor)
                    heaviest = { index, used, took, ThreadFaults() - faults };
            }
            if (slice && took > *slice) {
                *slice = took;
                if (which)
                    *which = msg.message;
            }
            if (over && took >= 16)
                ++*over;
            if (ofKind)
                (*ofKind)[msg.message] = std::max((*ofKind)[msg.message], took);
            if (eachOfKind)
                (*eachOfKind)[msg.message].push_back(took);
            if (longestWhat) {
                ++pumped[msg.message].first;
                pumped[msg.message].second += took;
            }
        }
        const double pumpTook = Seconds(Clock::now() - start) * 1000;
        if (longest && pumpTook > *longest && longestWhat)
            *longestWhat = { ThreadMilliseconds() - pumpProcessor, std::move(pumped) };
        if (longest)
            *longest = std::max(*longest, pumpTook);
    }
    return true;
}

// The list's messages by name, for the longest one while listing.
std::string MessageName(UINT message)
{
    switch (message) {
    case WM_ITEMS_FOUND: return "a part of the listing";
    case WM_TIMER: return "the rest of a part (timer)";
    case WM_TICK: return "a tick";
    case WM_PAINT: return "a paint";
    case WM_THUMBNAIL_READY: return "a thumbnail ready";
    default: return "message " + std::to_string(message);
    }
}

// The longest message of each of the list's kinds, as "a tick 4.1 ms, ...".
std::string LongestOfEach(const OpenTimes& times)
{
    std::string text;
    const UINT kinds[] = { WM_ITEMS_FOUND, WM_TIMER, WM_TICK, WM_PAINT, WM_THUMBNAIL_READY };
    for (UINT kind : kinds) {
        const auto found = times.longestOf.find(kind);
        char figure[64];
        std::snprintf(figure, sizeof figure, " %.1f ms", found == times.longestOf.end() ? 0.0 : found->second);
        text += (text.empty() ? "" : ", ") + MessageName(kind) + figure;
    }
    return text;
}

// The message of each kind that took the most processor time while listing,
// as "a part of the listing: the 3rd, 14.5 ms of processor time (15.0 ms),
// 812 fresh pages": the slices whose own work a scroll waits for.
std::string HeaviestOfEach(const OpenTimes& times)
{
    std::string text;
    const UINT kinds[] = { WM_ITEMS_FOUND, WM_TIMER, WM_TICK, WM_PAINT };
    for (UINT kind : kinds) {
        const auto found = times.heaviestOf.find(kind);
        if (found == times.heaviestOf.end())
            continue;
        const Heaviest& h = found->second;
        char figure[160];
        std::snprintf(figure, sizeof figure, ": number %zu, %.2f ms of processor time (%.2f ms), %ld fresh pages",
                      h.index, h.processor, h.wall, h.faults);
        text += (text.empty() ? "" : "; ") + MessageName(kind) + figure;
    }
    return text;
}

// The longest pump while listing, as "2.10 ms of processor time; a tick:
// 1, 1.9 ms; ...".
std::string LongestPumpMakeUp(const OpenTimes& times)
{
    char figure[160];
    std::snprintf(figure, sizeof figure, "%.2f ms of processor time", times.longestPumpWhat.processor);
    std::string text = figure;
    for (const auto& [kind, countAndTime] : times.longestPumpWhat.kinds) {
        std::snprintf(figure, sizeof figure, "; %s: %d, %.1f ms", MessageName(kind).c_str(), countAndTime.first,
                      countAndTime.second);
        text += figure;
    }
    return text;
}

// The ticks and paints while listing: how many, the median, the 90th
// percentile and how many took 16 ms or more (the longest alone is often the
// first screen's frame, which draws every cell in view).
std::string TicksAndPaints(const OpenTimes& times)
{
    std::string text;
    const UINT kinds[] = { WM_TICK, WM_PAINT };
    for (UINT kind : kinds) {
        const auto found = times.eachOf.find(kind);
        std::vector<double> all = found == times.eachOf.end() ? std::vector<double> {} : found->second;
        std::sort(all.begin(), all.end());
        const size_t over = static_cast<size_t>(all.end() - std::lower_bound(all.begin(), all.end(), 16.0));
        char figure[160];
        std::snprintf(figure, sizeof figure, "%s: %zu, median %.2f ms, 90th percentile %.2f ms, %zu of 16 ms or more",
                      kind == WM_TICK ? "ticks" : "paints", all.size(), all.empty() ? 0.0 : all[all.size() / 2],
                      all.empty() ? 0.0 : all[all.size() * 9 / 10], over);
        text += (text.empty() ? "" : "; ") + std::string(figure);
    }
    // The thread's own processor time per tick: the ticks' work apart from
    // the time a loaded machine kept the thread waiting.
    const auto processor = times.processorOf.find(WM_TICK);
    if (processor != times.processorOf.end() && !processor->second.empty()) {
        std::vector<double> all = processor->second;
        const auto longest = std::max_element(all.begin(), all.end());
        const size_t at = static_cast<size_t>(longest - all.begin());
        std::sort(all.begin(), all.end());
        const size_t over = static_cast<size_t>(all.end() - std::lower_bound(all.begin(), all.end(), 16.0));
        char figure[200];
        std::snprintf(figure, sizeof figure,
                      "; ticks' processor time: 90th percentile %.2f ms, longest %.2f ms (tick %zu), %zu of 16 ms or "
                      "more",
                      all[all.size() * 9 / 10], all.back(), at + 1, over);
        text += figure;
    }
    // The same for the parts of the listing and their rests: what a part
    // costs the thread itself, apart from a loaded machine's waits.
    for (UINT kind : { UINT(WM_ITEMS_FOUND), UINT(WM_TIMER) }) {
        const auto found = times.processorOf.find(kind);
        if (found == times.processorOf.end() || found->second.empty())
            continue;
        std::vector<double> all = found->second;
        std::sort(all.begin(), all.end());
        char figure[200];
        std::snprintf(figure, sizeof figure, "; %s' processor time: median %.2f ms, longest %.2f ms",
                      kind == WM_ITEMS_FOUND ? "parts" : "rests of parts", all[all.size() / 2], all.back());
        text += figure;
    }
    return text;
}

// Whether the client area is filled with cells (or every cell is there) and
// each cell it shows has its thumbnail. Cells out of sight never ask for
// theirs, so only these are waited for.
bool FirstScreenShown(UIThumbnailListWnd& list, int count)
{
    CRect client;
    list.GetClientRect(&client);
    const std::vector<RenderCell*>& cells = list.GetCells();
    if (cells.empty())
        return false;
    bool filled = static_cast<int>(cells.size()) == count;
    for (RenderCell* cell : cells) {
        const RECT& rect = *cell->GetItemRect();
        // A cell made out of sight is given its place once the parts pause:
        // until then it has none and is not shown.
        if (IsRectEmpty(&rect))
            continue;
        if (rect.top >= client.bottom) {
            filled = true;
            continue;
        }
        if (!HasThumbnail(cell))
            return false;
    }
    return filled;
}

// Whether every cell of the first row has its thumbnail.
bool TopRowShown(UIThumbnailListWnd& list)
{
    const std::vector<RenderCell*>& cells = list.GetCells();
    if (cells.empty())
        return false;
    const LONG top = cells.front()->GetItemRect()->top;
    for (RenderCell* cell : cells) {
        if (cell->GetItemRect()->top != top)
            break;
        if (!HasThumbnail(cell))
            return false;
    }
    return true;
}

// The list's sort mode and direction (--sort N, --descending); 0 is by path.
int g_sortMode = 0;
bool g_descending = false;
// --glide: the cells glide to their places as in the program (else they jump).
bool g_glide = false;
// --select-all: every cell selected once the first screen shows, as Ctrl+A
// does while the folder still lists; the rest of the listing then lands
// beside a large selection, which each part tells the parent.
bool g_selectAll = false;

// The cells whose places meet the view, and how many of them are not there.
std::pair<int, int> CellsAwayInView(UIThumbnailListWnd& list)
{
    CRect client;
    list.GetClientRect(&client);
    const CPoint scroll = list.GetScrollPosition();
    int shown = 0;
    int away = 0;
    for (RenderCell* cell : list.GetCells()) {
        RECT place = *cell->GetItemRect();
        OffsetRect(&place, -scroll.x, -scroll.y);
        RECT meet;
        if (!IntersectRect(&meet, &place, &client))
            continue;
        ++shown;
        away += !EqualRect(cell->GetItemRect(), &cell->GetCurrentRect());
    }
    return { shown, away };
}

// Set on every list, never left to the home's settings, which the list reads
// when it is made and which any run of the program or of this benchmark in
// that home (`--sort 5 --descending`) writes: in an order by size the largest
// files come first once the listing goes on past the first screen's wait (a
// slow first screen under load), and in a camera folder the 125 hard links of
// its largest photo, one without an embedded thumbnail, filled the first
// screen, every cell decoded in full.
void SetOrderAndLook(UIThumbnailListWnd& list)
{
    list.SetDisplayMode(0);
    list.SetSortMode(g_sortMode != 0 ? g_sortMode : SortMode::Path);
    list.SetSortDescending(g_descending ? TRUE : FALSE);
}

// `firstScreen`: the paths of the cells of the first screen, once shown.
OpenTimes OpenFolder(CWnd& frame, const std::string& folder, int count, std::vector<std::string>* firstScreen = nullptr)
{
    UIThumbnailListWnd list(RGB(255, 255, 255), FALSE, FALSE);
    list.SetCellFactory(std::make_unique<RenderCellFactory>());
    list.Create(CRect(0, 0, 1024, 720), &frame, 1, FALSE);
    SetOrderAndLook(list);
    Pump();
    OpenTimes times;
    const double processorStart = ProcessSeconds();
    const std::pair<double, double> coresStart = AllowedCoresSeconds();
    const auto start = Clock::now();
    list.SetWrapCoreFinder(WrapCoreFinderFactoryEx().Create(folder.c_str()));
    bool shown = false;
    bool listed = false;
    auto listedAt = Clock::now();
    PumpUntil(
        [&] {
            const std::vector<RenderCell*>& cells = list.GetCells();
            if (times.topLeft == 0 && !cells.empty() && HasThumbnail(cells.front()))
                times.topLeft = Seconds(Clock::now() - start);
            if (times.topRow == 0 && TopRowShown(list))
                times.topRow = Seconds(Clock::now() - start);
            if (!listed && list.Count() == count) {
                listed = true;
                listedAt = Clock::now();
                times.allCells = Seconds(listedAt - start);
            }
            if (!shown && FirstScreenShown(list, count)) {
                // Shown: the tick after the last arrival draws them.
                list.SendMessage(WM_TICK, 0, 0);
                list.UpdateWindow();
                shown = true;
                if (g_selectAll)
                    list.SelectAll();
                times.firstScreen = Seconds(Clock::now() - start);
                times.firstScreenProcessor = ProcessSeconds() - processorStart;
                const std::pair<double, double> cores = AllowedCoresSeconds();
                times.coresBusy = cores.first - coresStart.first;
                times.coresTime = cores.second - coresStart.second;
                CRect client;
                list.GetClientRect(&client);
                for (RenderCell* cell : list.GetCells())
                    if (firstScreen && cell->GetItemRect()->top < client.bottom && cell->GetItem()
                        && cell->GetItem()->GetPath())
                        firstScreen->push_back(cell->GetItem()->GetPath());
            }
            return shown && listed;
        },
        300, &times.longestPump, &times.longestSlice, &times.longestMessage, &times.overFrame, &times.longestOf,
        &times.eachOf, &times.processorOf, &times.heaviestOf, &times.longestPumpWhat);
    if (g_glide) {
        PumpUntil([&] { return Seconds(Clock::now() - listedAt) >= 1.0; }, 2);
        std::tie(times.inViewAfterListing, times.awayAfterListing) = CellsAwayInView(list);
        times.allPlacedAfterListing = PumpUntil([&] { return CellsAwayInView(list).second == 0; }, 60)
            ? Seconds(Clock::now() - listedAt)
            : -1;
    }
    list.DestroyWindow();
    return times;
}

// One scrolling frame in milliseconds: the scroll itself, the tick's step
// and render pass into the back buffer, and the paint that copies it out.
struct Frame {
    double scroll { 0 };
    double render { 0 };
    double paint { 0 };
    double processor { 0 }; // the thread's own processor time over the three
    double Total() const { return scroll + render + paint; }
};

struct ScrollRuns {
    std::vector<Frame> pages; // a page at a time to the end, by the program
    std::vector<Frame> wheel; // a wheel notch at a time, by the person
};

// One frame: `scroll`, then the tick and the paint that follow it.
template <class Scroll> Frame TimeFrame(UIThumbnailListWnd& list, Scroll scroll)
{
    Frame times;
    const double processor = ThreadMilliseconds();
    auto start = Clock::now();
    scroll();
    times.scroll = Seconds(Clock::now() - start) * 1000;
    start = Clock::now();
    list.SendMessage(WM_TICK, 0, 0);
    times.render = Seconds(Clock::now() - start) * 1000;
    start = Clock::now();
    list.UpdateWindow();
    times.paint = Seconds(Clock::now() - start) * 1000;
    times.processor = ThreadMilliseconds() - processor;
    Pump();
    return times;
}

ScrollRuns ScrollFrames(CWnd& frame, const std::string& folder, int count, int notches)
{
    UIThumbnailListWnd list(RGB(255, 255, 255), FALSE, FALSE);
    list.SetCellFactory(std::make_unique<RenderCellFactory>());
    list.Create(CRect(0, 0, 1024, 720), &frame, 1, FALSE);
    SetOrderAndLook(list);
    list.SetWrapCoreFinder(WrapCoreFinderFactoryEx().Create(folder.c_str()));
    PumpUntil([&] { return list.Count() == count; }, 120);
    list.SelectAll();
    ScrollRuns runs;
    CRect client;
    list.GetClientRect(&client);
    const int end = list.GetTotalSize().cy;
    for (int y = 0; y < end; y += client.Height())
        runs.pages.push_back(TimeFrame(list, [&] { list.ScrollToPosition(0, y); }));
    list.ScrollToPosition(0, 0);
    Pump();
    const LPARAM at = MAKELPARAM(client.CenterPoint().x, client.CenterPoint().y);
    for (int i = 0; i < notches && list.GetScrollPosition().y < list.GetScrollLimit(SCROLLWND_VERT); ++i)
        runs.wheel.push_back(
            TimeFrame(list, [&] { list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), at); }));
    list.DestroyWindow();
    return runs;
}

void ReportFrames(const char* what, std::vector<Frame> frames)
{
    if (frames.empty())
        return;
    std::vector<double> processor;
    for (const Frame& f : frames)
        processor.push_back(f.processor);
    std::sort(processor.begin(), processor.end());
    std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.Total() < b.Total(); });
    const Frame& worst = frames.back();
    std::printf("  %s: %zu frames, median %.2f ms, max %.2f ms (target < 16): scroll %.2f, render %.2f, paint %.2f; "
                "processor time median %.2f ms, max %.2f ms\n",
                what, frames.size(), frames[frames.size() / 2].Total(), worst.Total(), worst.scroll, worst.render,
                worst.paint, processor[processor.size() / 2], processor.back());
}

// Photos as cameras write them: 12 megapixels of 4:3 and 24 of 3:2 in turn,
// with sensor noise (about 3.8 and 7.5 MB), each with a 160 x 120 Exif
// thumbnail or without one. A 3:2 photo's thumbnail is letterboxed, black
// bars above and below, as those cameras write it. A few distinct ones, kept
// in `root` for the next run.
std::vector<std::string> CameraSources(const std::string& root, bool embedded, std::mt19937& rng)
{
    constexpr int kCameraSources = 8;
    const std::string kind = embedded ? "letterboxed" : "plain";
    std::vector<std::string> sources;
    for (int i = 0; i < kCameraSources; ++i) {
        const std::string path = root + "/camera-" + kind + std::to_string(i) + ".jpg";
        sources.push_back(path);
        if (std::filesystem::exists(path))
            continue;
        const std::vector<BYTE> jpeg = CameraJpeg(rng, i % 2 == 1, embedded);
        lum::test::WriteJpegBytes(path, jpeg);
    }
    return sources;
}

// A first visit's folder of `count` camera photos made of the sources, in
// turn from each list given: the first kDistinctCameraFiles are copies, files
// of their own as on a card (so that a visit from a cold page cache reads
// each from the disk), the rest hard links (the disk holds them once). Its
// name is new (unless `kept`), so that the disk cache has nothing of it.
constexpr int kDistinctCameraFiles = 256;
std::string CameraFolder(const std::string& root, const std::string& name, int count,
                         const std::vector<std::vector<std::string>>& sources, bool kept = false)
{
    const std::string folder = root + "/" + name + (kept ? "" : "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const std::vector<std::string>& from = sources[static_cast<size_t>(i) % sources.size()];
        char file[32];
        std::snprintf(file, sizeof file, "/DSC_%05d.jpg", i);
        const std::string& source = from[static_cast<size_t>(i / 2) % from.size()];
        if (i < kDistinctCameraFiles)
            std::filesystem::copy_file(source, folder + file);
        else
            std::filesystem::create_hard_link(source, folder + file);
    }
    return folder;
}

// How many pages of the file the page cache holds.
size_t CachedPages(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st {};
    size_t cached = 0;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        void* map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const size_t page = size_t(sysconf(_SC_PAGESIZE));
            std::vector<unsigned char> resident((size_t(st.st_size) + page - 1) / page);
            if (mincore(map, size_t(st.st_size), resident.data()) == 0)
                cached = size_t(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
            munmap(map, size_t(st.st_size));
        }
    }
    ::close(fd);
    return cached;
}

// Drops the folder's files from the page cache, as a card's folder is before
// its first visit: each file written back first (dirty pages stay), then
// given up (POSIX_FADV_DONTNEED; no privilege needed, unlike dropping the
// whole cache). Answers how many of their pages stayed cached.
size_t EvictFromPageCache(const std::string& folder)
{
    size_t stayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
        stayed += CachedPages(entry.path());
    }
    return stayed;
}

// The time two cores of djpeg would take for the files (decoded at 1/8, as
// the thumbnails are, from the page cache): one core's time halved, at the
// render threads' priority (nice 5: below normal). Negative without djpeg.
// `processor` gets djpeg's processor time for them (not halved).
double TwoCoreDjpegLimit(const std::vector<std::string>& files, const std::string& tinyJpeg, double* processor = nullptr)
{
    if (files.empty())
        return 0;
    const DjpegTime time = TimeDjpeg(files, tinyJpeg, 5);
    if (processor)
        *processor = time.netProcessor;
    return time.net < 0 ? -1 : time.net / 2;
}

void WaitForCacheWrites() { PumpUntil([] { return GetDataCacheManager()->GetScheduler().GetDiskQueue().empty(); }, 600); }

// The cells of a first screen whose embedded thumbnail (if any) does not
// serve: those that needed a decode.
std::vector<std::string> DecodedCells(const std::vector<std::string>& shown)
{
    std::vector<std::string> decoded;
    for (const std::string& path : shown) {
        TImage preview;
        if (!DecodeEmbeddedPreview(path.c_str(), WrapCoreForImage::kThumbnailBox, WrapCoreForImage::kThumbnailBox,
                                   &preview))
            decoded.push_back(path);
    }
    return decoded;
}

// --visit: `rounds` first visits to a kept camera folder, each from an empty
// disk cache with the files evicted from the page cache.
void VisitRounds(CWnd& frame, const std::string& folder, int rounds, const std::string& tiny)
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    std::vector<double> ratios;
    std::vector<double> ratiosWithCores; // the visits in which other work took under a tenth of the cores
    for (int r = 0; r < rounds; ++r) {
        GetDataCacheManager()->GetScheduler().WaitUntilDrained(60000);
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            GetDataCacheManager()->GetDiskCache().RemoveCacheFile(entry.path().c_str());
        const size_t stayed = EvictFromPageCache(folder);
        std::vector<std::string> shown;
        const OpenTimes cold = OpenFolder(frame, folder, count, &shown);
        const std::vector<std::string> decoded = DecodedCells(shown);
        double djpegProcessor = -1;
        const double limit = TwoCoreDjpegLimit(decoded, tiny, &djpegProcessor);
        // Other work on the same processors meanwhile: their busy time less
        // this process's (which ran on them alone).
        const double others = std::max(0.0, cold.coresBusy - cold.firstScreenProcessor);
        const double othersShare = cold.coresTime > 0 ? others / cold.coresTime : 0;
        std::printf("  visit %d, %d photos: top-left %.3f s, top row %.3f s, first screen %.3f s, all cells %.3f s; "
                    "processor time until the first screen %.3f s (%.2f processors busy); %zu pages left cached; "
                    "%zu of %zu cells decoded: djpeg limit %.3f s, %.2f x; djpeg's processor time %.3f s; "
                    "the processors meanwhile: %.2f s of %.2f busy, %.0f %% by other work\n",
                    r + 1, count, cold.topLeft, cold.topRow, cold.firstScreen, cold.allCells,
                    cold.firstScreenProcessor, cold.firstScreenProcessor / cold.firstScreen, stayed, decoded.size(),
                    shown.size(), limit, limit > 0 ? cold.firstScreen / limit : 0.0, djpegProcessor, cold.coresBusy,
                    cold.coresTime, othersShare * 100);
        std::fflush(stdout);
        if (limit > 0) {
            ratios.push_back(cold.firstScreen / limit);
            if (othersShare < 0.1)
                ratiosWithCores.push_back(cold.firstScreen / limit);
        }
        WaitForCacheWrites();
    }
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        std::printf("  first screen against the djpeg limit: median %.2f x (%.2f-%.2f)\n", ratios[ratios.size() / 2],
                    ratios.front(), ratios.back());
    }
    if (!ratiosWithCores.empty()) {
        std::sort(ratiosWithCores.begin(), ratiosWithCores.end());
        std::printf("  the same, the %zu visits in which other work took under a tenth of the processors: median %.2f x "
                    "(%.2f-%.2f)\n",
                    ratiosWithCores.size(), ratiosWithCores[ratiosWithCores.size() / 2], ratiosWithCores.front(),
                    ratiosWithCores.back());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // As the program does at its start (app/lumarchive_main.cpp).
    lum::KeepFreedMemoryForReuse();
    int count = 5000;
    int cameraCount = 2000;
    std::string keep;
    bool scrollOnly = false;
    bool openOnly = false;
    bool cameraOnly = false;
    std::string cameraKind;
    bool makeCamera = false;
    std::string visit;
    int rounds = 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--count") && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--camera") && i + 1 < argc)
            cameraCount = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--camera-only"))
            cameraOnly = true;
        else if (!std::strcmp(argv[i], "--camera-kind") && i + 1 < argc)
            cameraKind = std::string("camera-") + argv[++i];
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = argv[++i];
        else if (!std::strcmp(argv[i], "--make-camera") && i + 1 < argc) {
            keep = argv[++i];
            makeCamera = true;
        } else if (!std::strcmp(argv[i], "--visit") && i + 1 < argc)
            visit = argv[++i];
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--scroll-only"))
            scrollOnly = true;
        else if (!std::strcmp(argv[i], "--open-only"))
            openOnly = true;
        else if (!std::strcmp(argv[i], "--sort") && i + 1 < argc)
            g_sortMode = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--descending"))
            g_descending = true;
        else if (!std::strcmp(argv[i], "--glide"))
            g_glide = true;
        else if (!std::strcmp(argv[i], "--select-all"))
            g_selectAll = true;
    }
    // The lists read the glide from the scenes' values ("UI Object Move",
    // on by default) when they are made; without scenes they jump.
    std::unique_ptr<SceneManager> scenes;
    if (g_glide)
        scenes = std::make_unique<SceneManager>();
    lum::user::StartDisplay(argc, argv);
    const std::string root = keep.empty() ? (std::filesystem::temp_directory_path() / "browser_bench").string() : keep;
    const std::string folder = root + "/photos";
    std::filesystem::create_directories(folder);
    std::mt19937 rng(7);
    std::vector<std::string> made;
    for (int i = 0; i < kDistinctPhotos; ++i) {
        const std::string path = root + "/source" + std::to_string(i) + ".jpg";
        if (!std::filesystem::exists(path)) {
            TImage photo = MakePhoto(rng, kPhotoWidth, kPhotoHeight);
            TImageJPEG writer(90);
            photo.SetImage(&writer, path.c_str());
        }
        made.push_back(path);
    }
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%05d.jpg", i);
        const std::string path = folder + name;
        // Hard links: a folder of 100,000 costs the disk nothing.
        if (!std::filesystem::exists(path))
            std::filesystem::create_hard_link(made[static_cast<size_t>(i % kDistinctPhotos)], path);
    }
    // A disk cache of this run's own (kept for a run of the frames alone).
    const std::string cache = root + "/cache";
    if (!scrollOnly)
        std::filesystem::remove_all(cache);
    RegKey(RegKey::UserSuite, nullptr).SetString("CachePath", cache.c_str());

    CWnd frame;
    frame.CreateEx(0, nullptr, "browser bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1024, 720, nullptr,
                   nullptr);
    Pump();
    std::printf("browser_bench: %d photos of %ldx%ld\n", count, static_cast<long>(kPhotoWidth),
                static_cast<long>(kPhotoHeight));
    std::fflush(stdout);
    if (!visit.empty()) {
        const std::string tiny = root + "/tiny.jpg";
        if (!std::filesystem::exists(tiny)) {
            TImage small = MakePhoto(rng, 16, 16);
            TImageJPEG writer(90);
            small.SetImage(&writer, tiny.c_str());
        }
        VisitRounds(frame, visit, rounds, tiny);
        frame.DestroyWindow();
        if (keep.empty())
            std::filesystem::remove_all(root);
        return 0;
    }
    if (cameraCount > 0 && !scrollOnly) {
        const std::vector<std::string> embedded = CameraSources(root, true, rng);
        const std::vector<std::string> plain = CameraSources(root, false, rng);
        const struct {
            const char* name;
            const char* what;
            std::vector<std::vector<std::string>> sources;
        } folders[] = {
            { "camera-embedded", "every one with an embedded thumbnail", { embedded } },
            { "camera-half", "every other one with an embedded thumbnail", { embedded, plain } },
            { "camera-plain", "none with an embedded thumbnail", { plain } },
        };
        const std::string tiny = root + "/tiny.jpg";
        if (!std::filesystem::exists(tiny)) {
            TImage small = MakePhoto(rng, 16, 16);
            TImageJPEG writer(90);
            small.SetImage(&writer, tiny.c_str());
        }
        for (const auto& kind : folders) {
            if (!cameraKind.empty() && cameraKind != kind.name)
                continue;
            if (makeCamera) {
                std::printf("%s\n", CameraFolder(root, kind.name, cameraCount, kind.sources, true).c_str());
                continue;
            }
            const std::string camera = CameraFolder(root, kind.name, cameraCount, kind.sources);
            // Cold: the files from the disk, no thumbnail cached; warm: the
            // second visit, the thumbnails cached and the files read.
            const size_t stayed = EvictFromPageCache(camera);
            std::vector<std::string> shown;
            const OpenTimes cold = OpenFolder(frame, camera, cameraCount, &shown);
            std::printf("  first visit, %d camera photos, %s: top-left %.3f s, top row %.3f s, first screen %.3f s "
                        "(target < 1.5), all cells %.3f s; processor time until the first screen %.3f s (%.2f "
                        "processors busy); %zu pages of the files were left cached\n",
                        cameraCount, kind.what, cold.topLeft, cold.topRow, cold.firstScreen, cold.allCells,
                        cold.firstScreenProcessor, cold.firstScreenProcessor / cold.firstScreen, stayed);
            // The cells of that first screen that needed a decode (their
            // embedded thumbnail, if any, does not serve), by djpeg on two cores.
            const std::vector<std::string> decoded = DecodedCells(shown);
            std::fflush(stdout);
            WaitForCacheWrites();
            const OpenTimes warm = OpenFolder(frame, camera, cameraCount);
            std::printf("  second visit, %s: top-left %.3f s, top row %.3f s, first screen %.3f s, all cells %.3f s\n",
                        kind.what, warm.topLeft, warm.topRow, warm.firstScreen, warm.allCells);
            const double limit = TwoCoreDjpegLimit(decoded, tiny);
            if (limit > 0)
                std::printf("  %zu of the first screen's %zu cells decoded: djpeg -scale 1/8 on two cores %.3f s; "
                            "first visit's first screen %.2f x that (target <= 1.2)\n",
                            decoded.size(), shown.size(), limit, cold.firstScreen / limit);
            std::fflush(stdout);
            WaitForCacheWrites();
            std::filesystem::remove_all(camera);
        }
    }
    if (cameraOnly || makeCamera) {
        frame.DestroyWindow();
        if (keep.empty())
            std::filesystem::remove_all(root);
        return 0;
    }
    if (!scrollOnly) {
        const OpenTimes cold = OpenFolder(frame, folder, count);
        std::printf("  cold: first screen %.3f s, all cells %.3f s, longest busy while listing %.1f ms (one message "
                    "%.1f ms, %s, target < 16; %d messages of 16 ms or more)\n",
                    cold.firstScreen, cold.allCells, cold.longestPump, cold.longestSlice,
                    MessageName(cold.longestMessage).c_str(), cold.overFrame);
        std::printf("    the longest of each: %s\n", LongestOfEach(cold).c_str());
        std::printf("    %s\n", TicksAndPaints(cold).c_str());
        std::printf("    the most processor time of each: %s\n", HeaviestOfEach(cold).c_str());
        std::printf("    the longest busy at once: %s\n", LongestPumpMakeUp(cold).c_str());
        if (g_glide)
            std::printf("    glide: %d of the %d cells in view away from their places 1 s after the last cell was "
                        "made; all in place after %.2f s\n",
                        cold.awayAfterListing, cold.inViewAfterListing, cold.allPlacedAfterListing);
        std::fflush(stdout);
        WaitForCacheWrites();
        const OpenTimes warm = OpenFolder(frame, folder, count);
        std::printf("  warm: first screen %.3f s (target < 0.150), all cells %.3f s (target < 1.5), longest busy "
                    "while listing %.1f ms (one message %.1f ms, %s, target < 16; %d messages of 16 ms or more)\n",
                    warm.firstScreen, warm.allCells, warm.longestPump, warm.longestSlice,
                    MessageName(warm.longestMessage).c_str(), warm.overFrame);
        std::printf("    the longest of each: %s\n", LongestOfEach(warm).c_str());
        std::printf("    %s\n", TicksAndPaints(warm).c_str());
        std::printf("    the most processor time of each: %s\n", HeaviestOfEach(warm).c_str());
        std::printf("    the longest busy at once: %s\n", LongestPumpMakeUp(warm).c_str());
        if (g_glide)
            std::printf("    glide: %d of the %d cells in view away from their places 1 s after the last cell was "
                        "made; all in place after %.2f s\n",
                        warm.awayAfterListing, warm.inViewAfterListing, warm.allPlacedAfterListing);
        std::fflush(stdout);
    }
    if (openOnly) {
        frame.DestroyWindow();
        if (keep.empty())
            std::filesystem::remove_all(root);
        return 0;
    }
    const ScrollRuns runs = ScrollFrames(frame, folder, count, 200);
    ReportFrames("scroll with all selected, a page at a time", runs.pages);
    ReportFrames("scroll with all selected, a wheel notch at a time", runs.wheel);
    frame.DestroyWindow();
    if (keep.empty())
        std::filesystem::remove_all(root);
    return 0;
}
