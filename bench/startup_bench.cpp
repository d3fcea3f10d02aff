// Start-up to the first painted main window, on a library of 100,000 photos
// and on an empty one. Each start is a fresh process (this program started
// again with --child, in a home of its own), measured from the moment the
// driver starts it to the moment the main window has been shown and painted,
// on the offscreen display. The driver prints the medians, their ratio and
// whether the targets (under 400 ms, under 1.2 x the empty library) are met.
// A third row starts the large library after something wrote to it since the
// program last closed it, so that the start reads every page of it once more
// (the start after a crash, or after another program of the suite); the
// targets are for the usual start.
//
//   startup_bench [--photos N] [--runs R] [--keep FOLDER]
#include "app/LumarchiveApp.h"

#include "photodb/DbManager.h"

#include "kernel.h"
#include "user.h"
#include "user_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

long long NowNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// ---- The measured start (the child) ----

class MeasuredApp : public CLumarchiveApp {
public:
    long long started { 0 };
    BOOL InitInstance() override
    {
        const BOOL shown = CLumarchiveApp::InitInstance();
        if (!shown)
            return FALSE;
        lum::user::PumpUntilIdle(); // the main window's first paint
        const long long painted = NowNs();
        const bool drawn = !lum::user::GrabWindowPixels(m_pMainWnd->GetSafeHwnd()).pixels.empty();
        // The processor time of all the process's threads since it started,
        // the dynamic loader's included: on a shared machine the clock also
        // holds the time the start waited for a core.
        timespec cpu {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::printf("startup_ms=%.3f painted=%d cpu_ms=%.3f\n", (painted - started) / 1e6, drawn ? 1 : 0,
                    cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6);
        std::fflush(stdout);
        m_pMainWnd->PostMessage(WM_CLOSE);
        return TRUE;
    }
};

int RunChild(char* program)
{
    MeasuredApp app;
    const char* started = std::getenv("LUM_BENCH_STARTED_NS");
    app.started = started ? std::atoll(started) : NowNs();
    char* argv[] = { program, nullptr };
    return AfxWinMain(1, argv);
}

// ---- The driver ----

struct Home {
    std::string root;
    std::string Path(const char* part) const { return root + "/" + part; }
    std::string Library() const { return Path("data") + "/Velk Corporation/Framewright Studio/" + DbManager::kFileName; }
};

Home MakeHome(const std::string& folder, const char* name)
{
    Home home { folder + "/" + name };
    for (const char* part : { "home", "config", "data", "cache", "pictures", "documents", "tmp" })
        std::filesystem::create_directories(home.Path(part));
    std::filesystem::create_directories(std::filesystem::path(home.Library()).parent_path());
    mkdir(home.Path("run").c_str(), 0700);
    return home;
}

FILETIME Ft(int year, int month, int day)
{
    SYSTEMTIME time {};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = 12;
    FILETIME result {};
    SystemTimeToFileTime(&time, &result);
    return result;
}

// A library whose first run is recorded as finished, with `photos` photos.
bool FillLibrary(const Home& home, int photos)
{
    setenv("XDG_CONFIG_HOME", home.Path("config").c_str(), 1);
    DbManager library(home.Library());
    if (!library.GetThread() || !library.MarkFirstRunFinished())
        return false;
    for (int first = 0; first < photos; first += 1000) {
        std::vector<PhotoRow> rows;
        for (int i = first; i < std::min(photos, first + 1000); ++i) {
            PhotoRow row;
            row.FullPath = "/home/user/Pictures/" + std::to_string(i / 500) + "/IMG_" + std::to_string(i) + ".JPG";
            row.PhotoDate = Ft(2001 + i % 5, 1 + i % 12, 1 + i % 28);
            row.CreateDate = row.PhotoDate;
            row.FileSize = 3000000 + i;
            rows.push_back(std::move(row));
        }
        if (!library.AddPhotoRows(rows, FALSE))
            return false;
    }
    return true;
}

// One start in `home`: its time to the first painted window and the processor
// time it had used by then, in ms; -1 on failure.
struct Start {
    double ms { -1 };
    double cpuMs { -1 };
};
Start MeasureStart(const std::string& self, const Home& home)
{
    std::vector<std::string> env;
    const char* replaced[] = { "HOME=", "XDG_", "TMPDIR=", "QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY=",
                               "LUM_MACHINE_REGISTRY=", "LUM_DESKTOP=", "LUM_BENCH_STARTED_NS=" };
    for (char** e = environ; *e; ++e) {
        bool keep = true;
        for (const char* prefix : replaced)
            keep = keep && std::strncmp(*e, prefix, std::strlen(prefix)) != 0;
        if (keep)
            env.emplace_back(*e);
    }
    env.push_back("HOME=" + home.Path("home"));
    env.push_back("XDG_CONFIG_HOME=" + home.Path("config"));
    env.push_back("XDG_DATA_HOME=" + home.Path("data"));
    env.push_back("XDG_CACHE_HOME=" + home.Path("cache"));
    env.push_back("XDG_PICTURES_DIR=" + home.Path("pictures"));
    env.push_back("XDG_DOCUMENTS_DIR=" + home.Path("documents"));
    env.push_back("XDG_RUNTIME_DIR=" + home.Path("run"));
    env.push_back("TMPDIR=" + home.Path("tmp"));
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("LUM_MACHINE_REGISTRY=" + std::filesystem::path(self).parent_path().string() + "/machine-registry.json");
    env.push_back("LUM_BENCH_STARTED_NS=" + std::to_string(NowNs()));
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = self;
    std::string child = "--child";
    char* argv[] = { program.data(), child.data(), nullptr };
    pid_t pid = -1;
    // The start is timed from here: the child reads the moment from its environment.
    const bool spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    while (spawned && (n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if (!spawned || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    Start start;
    int painted = 0;
    const size_t at = text.find("startup_ms=");
    if (at == std::string::npos
        || std::sscanf(text.c_str() + at, "startup_ms=%lf painted=%d cpu_ms=%lf", &start.ms, &painted, &start.cpuMs) != 3
        || !painted)
        return {};
    return start;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && !std::strcmp(argv[1], "--child"))
        return RunChild(argv[0]);
    int photos = 100000;
    int runs = 7;
    std::string keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--photos"))
            photos = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--keep"))
            keep = argv[i + 1];
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char folderTemplate[] = "/tmp/startup_bench_XXXXXX";
    const std::string folder = keep.empty() ? std::string(mkdtemp(folderTemplate)) : keep;
    const Home empty = MakeHome(folder, "empty");
    const Home large = MakeHome(folder, "large");
    if (!std::filesystem::exists(empty.Library()) && !FillLibrary(empty, 0)) {
        std::fprintf(stderr, "could not make the empty library\n");
        return 1;
    }
    if (!std::filesystem::exists(large.Library())) {
        const long long start = NowNs();
        if (!FillLibrary(large, photos)) {
            std::fprintf(stderr, "could not make the library of %d photos\n", photos);
            return 1;
        }
        std::printf("library of %d photos made in %.1f s\n", photos, (NowNs() - start) / 1e9);
    }

    // One warm-up start each (the files in the page cache), then alternating runs.
    MeasureStart(self, empty);
    MeasureStart(self, large);
    std::vector<double> emptyTimes;
    std::vector<double> largeTimes;
    std::vector<double> changedTimes;
    std::vector<double> emptyCpu;
    std::vector<double> largeCpu;
    for (int run = 0; run < runs; ++run) {
        const Start e = MeasureStart(self, empty);
        const Start l = MeasureStart(self, large);
        // Touching the file changes its change time, as any writer does.
        utimensat(AT_FDCWD, large.Library().c_str(), nullptr, 0);
        const Start c = MeasureStart(self, large);
        if (e.ms < 0 || l.ms < 0 || c.ms < 0) {
            std::fprintf(stderr, "a start failed (%s)\n", e.ms < 0 ? "empty library" : "large library");
            return 1;
        }
        emptyTimes.push_back(e.ms);
        largeTimes.push_back(l.ms);
        changedTimes.push_back(c.ms);
        emptyCpu.push_back(e.cpuMs);
        largeCpu.push_back(l.cpuMs);
    }
    const double emptyMs = Median(emptyTimes);
    const double largeMs = Median(largeTimes);
    const double ratio = largeMs / emptyMs;
    std::printf("start to the first painted main window, median of %d starts:\n", runs);
    std::printf("  empty library           %8.1f ms (min %.1f, max %.1f)\n", emptyMs,
                *std::min_element(emptyTimes.begin(), emptyTimes.end()),
                *std::max_element(emptyTimes.begin(), emptyTimes.end()));
    std::printf("  library of %6d photos %8.1f ms (min %.1f, max %.1f)\n", photos, largeMs,
                *std::min_element(largeTimes.begin(), largeTimes.end()),
                *std::max_element(largeTimes.begin(), largeTimes.end()));
    std::printf("  ratio %.2f\n", ratio);
    std::printf("  processor time by the paint, median: empty %.1f ms, large %.1f ms\n", Median(emptyCpu),
                Median(largeCpu));
    std::printf("  the same, changed since its last close (every page read) %.1f ms (min %.1f, max %.1f)\n",
                Median(changedTimes), *std::min_element(changedTimes.begin(), changedTimes.end()),
                *std::max_element(changedTimes.begin(), changedTimes.end()));
    const bool met = largeMs < 400 && ratio < 1.2;
    std::printf("under 400 ms and under 1.2 x the empty library: %s\n", met ? "met" : "NOT met");
    if (keep.empty())
        std::filesystem::remove_all(folder);
    return 0;
}
