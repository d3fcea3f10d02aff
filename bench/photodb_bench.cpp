// Photo library benchmark: a library of photos with keywords (100,000 unless
// told), filled through the command records, then the queries the calendar and
// the keyword views make, each timed through the records and as the same SQL
// text run by the sqlite3 command-line tool on the same file in the same run:
//   insert   the photos (batches of one CreatePhotoRecords) and their keyword
//            links (batches of CreatePhotoKeyword), through the database thread;
//            wall time and the process's processor time
//   year, month, day   SearchWithPhotoDate over one year, one month, one day
//   subtree  GetPhotos of a top keyword (its children and grandchildren)
//   tree     the keyword tree loaded by KeywordTreeCache
// For the tool, the query is repeated in one process and the time of the same
// script with a trivial statement in its place is subtracted, so that neither
// process start nor opening the file counts (the best of five of each script);
// the tool runs at the database thread's priority. Both sides take the best of
// five batch averages, taking turns, as the machine may be shared. Targets: every query within 1.5 x the tool (1.2 x
// from a million photos on), a year under 30 ms at 100,000 photos, the insert
// of 100,000 under 10 s and, with --scaling, a million photos inserted within
// 12 times the time of 100,000 (linear, with a margin for the noise), both as
// against the separate run of 100,000 and as against the million's own first
// 100,000 photos (the same rows, in the same run and minute of the machine);
// the time of each 100,000 of the million in turn (on the clock and in
// processor time) shows where the ratio comes from; a single size over
// 100,000 (--photos) gives its stretches too.
//
//   photodb_bench [--photos N | --scaling] [--batch B] [--shoots] [--repeat R]
//                 [--keep DIR [--reuse]] [--only QUERY]
// --scaling runs 100,000 and then 1,000,000 photos (minutes; run on demand)
// and compares them; --batch sets the photos of one submission (10,000, a
// large folder of an import: a transaction per thousand photos rewrites the
// pages of a large library's indexes ten times as often); the photos' dates
// are spread at random over the five years, the hardest case for the date
// index, unless --shoots makes each folder of 500 one shoot of three days, as
// a folder of a card usually is (with --batch 500, folders imported one by
// one, a transaction each, as the import submits them);
// --reuse runs the queries on the library a kept run left in DIR (a folder for
// each size); --only runs just the query whose name begins with QUERY (for
// profiling; "none" runs the insert alone).
#include "photodb/DbManager.h"
#include "photodb/DateRecords.h"
#include "photodb/KeywordRecords.h"
#include "photodb/KeywordTreeCache.h"
#include "photodb/LinkRecords.h"
#include "photodb/PhotoRecords.h"
#include "photodb/RecordRef.h"
#include "photodb/tests/FileTimes.h"

#include "kernel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The processor time of every thread of the process so far, in ms (on a shared
// machine it varies less than the wall time), split into the program's own
// and the kernel's, and the bytes the process wrote to files (the log and the
// library's pages), which tell how much of a library's pages an insert rewrote.
struct Usage {
    double user { 0 };
    double system { 0 };
    double writtenMb { 0 };
    double Processor() const { return user + system; }
    Usage operator-(const Usage& before) const
    {
        return { user - before.user, system - before.system, writtenMb - before.writtenMb };
    }
};

Usage ProcessUsage()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    // Blocks of 512 bytes.
    return { ms(usage.ru_utime), ms(usage.ru_stime), usage.ru_oublock * 512.0 / (1024 * 1024) };
}

using phototest::Ft;

// A record that runs only its children: one submission for a batch.
class Batch : public ADODBAccessor {
public:
    const char* GetName() const override { return "Batch"; }
};

// Runs the sqlite3 tool on the file with the script on its standard input and
// its output thrown away; the wall time in ms, or -1 when it failed.
double RunTool(const std::string& file, const std::string& script)
{
    char scriptPath[] = "/tmp/photodb_bench_XXXXXX";
    int fd = mkstemp(scriptPath);
    if (fd < 0)
        return -1;
    if (write(fd, script.data(), script.size()) != ssize_t(script.size())) {
        close(fd);
        return -1;
    }
    close(fd);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, scriptPath, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // At the database thread's priority (below normal, nice 5): on a busy
    // machine both sides then get the same share of it.
    char* argv[] = { const_cast<char*>("nice"), const_cast<char*>("-n"), const_cast<char*>("5"),
                     const_cast<char*>("sqlite3"), const_cast<char*>("-batch"), const_cast<char*>(file.c_str()), nullptr };
    pid_t pid = 0;
    auto start = Clock::now();
    int rc = posix_spawnp(&pid, "nice", &actions, nullptr, argv, environ);
    int status = 0;
    if (rc == 0)
        waitpid(pid, &status, 0);
    auto end = Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    unlink(scriptPath);
    if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return Ms(end - start);
}

// How often to repeat a query so that a batch of runs lasts about 300 ms,
// well above the noise of timing it (and of starting the tool), judged by the
// fastest of three runs (the first reads the file into the caches).
int Repetitions(int repeat, const std::function<void()>& run)
{
    double fastest = 1e300;
    for (int i = 0; i < 3; ++i) {
        auto start = Clock::now();
        run();
        fastest = std::min(fastest, Ms(Clock::now() - start));
    }
    return std::max(repeat, int(std::min(5000.0, 300.0 / std::max(fastest, 0.01))));
}

// The average time of one run over a batch of `repeat` runs.
double OursBatch(int repeat, const std::function<void()>& run)
{
    auto start = Clock::now();
    for (int i = 0; i < repeat; ++i)
        run();
    return Ms(Clock::now() - start) / repeat;
}

// Our time for one run: the smallest of three batch averages.
double OursQuery(int repeat, const std::function<void()>& run)
{
    repeat = Repetitions(repeat, run);
    double best = 1e300;
    for (int round = 0; round < 3; ++round)
        best = std::min(best, OursBatch(repeat, run));
    return best;
}

struct Times {
    double ours { 1e300 };
    double tool { 1e300 }; // -1 when the tool failed
};

// Our time and the tool's for one run of the same query, each the smallest of
// five batch averages. The two sides take turns, so that both meet the same
// load of a shared machine; the tool's batch is the script of the statement
// repeated less the same script with a trivial statement.
Times Compare(const std::string& file, const std::string& sql, int repeat, const std::function<void()>& run)
{
    repeat = Repetitions(repeat, run);
    std::string query, empty;
    for (int i = 0; i < repeat; ++i) {
        query += sql + ";\n";
        empty += "SELECT 1;\n";
    }
    // The tool's fixed cost (start, opening the file and its log) is taken by
    // itself: the smallest of the differences of single rounds picked the round
    // whose trivial script was held up on the shared machine, and a run after a
    // large insert once gave a query no time at all.
    Times best;
    double withQuery = 1e300, withoutQuery = 1e300;
    for (int round = 0; round < 5; ++round) {
        best.ours = std::min(best.ours, OursBatch(repeat, run));
        const double with = RunTool(file, query);
        const double without = RunTool(file, empty);
        if (with < 0 || without < 0) {
            best.tool = -1;
            return best;
        }
        withQuery = std::min(withQuery, with);
        withoutQuery = std::min(withoutQuery, without);
    }
    best.tool = std::max((withQuery - withoutQuery) / repeat, 1e-3);
    return best;
}

std::string Literal(const FILETIME& t)
{
    std::string text;
    ADODBAccessor::DateText(&t, text);
    return "'" + text + "'";
}

std::string WithLiterals(std::string sql, const std::vector<std::string>& values)
{
    for (const std::string& value : values) {
        size_t at = sql.find('?');
        if (at == std::string::npos)
            break;
        sql.replace(at, 1, value);
    }
    return sql;
}

struct Options {
    int repeat { 20 };
    int batch { 10000 };
    std::string keep;
    std::string only;
    bool reuse { false };
    bool shoots { false };
    // A larger library's insert also times its first this many photos.
    int firstPhotos { 0 };
};

constexpr int kFolderPhotos = 500;

// When photo `i` of a folder shot over three days from `start` was taken.
FILETIME ShotAt(const FILETIME& start, int i)
{
    constexpr uint64_t kStep = 72ull * 3600 * 10000000 / kFolderPhotos;
    uint64_t t = (uint64_t(start.dwHighDateTime) << 32 | start.dwLowDateTime) + uint64_t(i % kFolderPhotos) * kStep;
    return FILETIME { DWORD(t), DWORD(t >> 32) };
}

struct Row {
    const char* name;
    double ours;
    double tool;
    size_t rows;
};

struct SizeResult {
    int photos { 0 };
    bool inserted { false };
    double insertMs { 0 };
    Usage insertUsage;
    // The time of the first `firstPhotos` of this library's insert (0: not taken).
    int firstPhotos { 0 };
    double firstMs { 0 };
    Usage firstUsage;
    // The time of each stretch of `firstPhotos` in turn (a million's tenths):
    // whether a photo costs more the larger the library, or only past its
    // first stretch.
    std::vector<double> stretchMs;
    // The process's processor time over each stretch, which the load of a
    // shared machine moves less than the time on the clock.
    std::vector<double> stretchProcessorMs;
    double yearMs { -1 };
    double roundTrip { -1 };
    std::vector<Row> rows;
};

// Fills a library of `photos` in `folder` (unless a kept one is reused) and
// times the queries; false when the library could not be made or filled.
bool RunLibrary(const Options& options, int photos, const std::string& folder, SizeResult& result)
{
    const std::string file = folder + "/" + DbManager::kFileName;
    const bool reuse = options.reuse && !options.keep.empty() && access(file.c_str(), F_OK) == 0;
    if (!reuse) {
        for (const char* suffix : { "", "-wal", "-shm" })
            unlink((file + suffix).c_str());
    }

    DbManager db(file);
    if (!reuse)
        db.MarkFirstRunFinished();
    if (!db.GetThread()) {
        std::fprintf(stderr, "could not create %s\n", file.c_str());
        return false;
    }

    // Keywords: 20 top keywords, 10 children each, 5 grandchildren each.
    std::vector<int> tops, leaves;
    for (int t = 0; t < 20 && reuse; ++t)
        tops.push_back(db.GetKeywordID(("Top " + std::to_string(t)).c_str(), TRUE));
    for (int t = 0; t < 20 && !reuse; ++t) {
        int top = db.CreateKeyword(0, ("Top " + std::to_string(t)).c_str());
        tops.push_back(top);
        for (int c = 0; c < 10; ++c) {
            int child = db.CreateKeyword(top, ("Child " + std::to_string(t) + "." + std::to_string(c)).c_str());
            for (int g = 0; g < 5; ++g)
                leaves.push_back(db.CreateKeyword(
                    child, ("Leaf " + std::to_string(t) + "." + std::to_string(c) + "." + std::to_string(g)).c_str()));
        }
    }

    // Photos over five years (2001 to 2005), each linked to one or two leaves.
    std::mt19937 rng(20041);
    std::uniform_int_distribution<int> year(2001, 2005), month(1, 12), day(1, 28), hour(0, 23), minute(0, 59);
    std::uniform_int_distribution<size_t> leaf(0, leaves.empty() ? 0 : leaves.size() - 1);
    const auto insertStart = Clock::now();
    const Usage usageStart = ProcessUsage();
    int nextPhotoId = 1; // a new file numbers its rows from 1
    FILETIME shoot {};
    for (int first = 0; first < photos && !reuse; first += options.batch) {
        std::vector<PhotoRow> rows;
        for (int i = first; i < std::min(photos, first + options.batch); ++i) {
            PhotoRow row;
            row.FullPath =
                "/home/user/Pictures/" + std::to_string(i / kFolderPhotos) + "/IMG_" + std::to_string(i) + ".JPG";
            if (!options.shoots)
                row.PhotoDate = Ft(year(rng), month(rng), day(rng), hour(rng), minute(rng), 0);
            else if (i % kFolderPhotos == 0)
                row.PhotoDate = shoot = Ft(year(rng), month(rng), day(rng), 8, 0, 0);
            else
                row.PhotoDate = ShotAt(shoot, i);
            row.CreateDate = row.PhotoDate;
            row.FileSize = 3000000 + i;
            rows.push_back(std::move(row));
        }
        if (!db.AddPhotoRows(rows, FALSE)) {
            std::fprintf(stderr, "insert failed\n");
            return false;
        }
        RecordRef links(new Batch);
        for (size_t r = 0; r < rows.size(); ++r, ++nextPhotoId) {
            links->AddChild(new CreatePhotoKeyword(nullptr, nextPhotoId, leaves[leaf(rng)]));
            if (nextPhotoId % 3 == 0)
                links->AddChild(new CreatePhotoKeyword(nullptr, nextPhotoId, leaves[leaf(rng)]));
        }
        if (!db.Submit(links.Get(), nullptr, TRUE)) {
            std::fprintf(stderr, "links failed\n");
            return false;
        }
        const int done = std::min(photos, first + options.batch);
        if (options.firstPhotos > 0 && photos > options.firstPhotos && done == options.firstPhotos) {
            result.firstPhotos = done;
            result.firstMs = Ms(Clock::now() - insertStart);
            result.firstUsage = ProcessUsage() - usageStart;
        }
        if (options.firstPhotos > 0 && photos > options.firstPhotos && done % options.firstPhotos == 0) {
            double before = 0;
            for (double stretch : result.stretchMs)
                before += stretch;
            result.stretchMs.push_back(Ms(Clock::now() - insertStart) - before);
            double processorBefore = 0;
            for (double stretch : result.stretchProcessorMs)
                processorBefore += stretch;
            result.stretchProcessorMs.push_back((ProcessUsage() - usageStart).Processor() - processorBefore);
        }
    }
    result.inserted = !reuse;
    result.insertMs = Ms(Clock::now() - insertStart);
    result.insertUsage = ProcessUsage() - usageStart;
    {
        RecordRef all(new GetPhotos(1, nullptr));
        db.Submit(all.Get(), nullptr, TRUE);
        if (reuse)
            photos = int(all->GetPaths().size());
        else if (int(all->GetPaths().size()) != photos) {
            std::fprintf(stderr, "expected %d photos, found %zu\n", photos, all->GetPaths().size());
            return false;
        }
    }
    result.photos = photos;

    auto wanted = [&](const char* name) {
        return options.only.empty() || !std::strncmp(name, options.only.c_str(), options.only.size());
    };
    const int repeat = options.repeat;

    struct Range {
        const char* name;
        FILETIME start, end;
    } ranges[] = {
        { "year 2003", Ft(2003, 1, 1), Ft(2004, 1, 1) },
        { "month 2003/06", Ft(2003, 6, 1), Ft(2003, 7, 1) },
        { "day 2003/06/15", Ft(2003, 6, 15), Ft(2003, 6, 16) },
    };
    for (const Range& range : ranges) {
        if (!wanted(range.name))
            continue;
        SearchWithPhotoDate probe(&range.start, &range.end);
        std::string sql = WithLiterals(probe.GetSql(), { Literal(range.start), Literal(range.end) });
        Times times = Compare(file, sql, repeat, [&] {
            RecordRef search(new SearchWithPhotoDate(&range.start, &range.end));
            db.Submit(search.Get(), nullptr, TRUE);
        });
        // The rows filed, counted outside the timing.
        size_t count = 0;
        RecordRef search(new SearchWithPhotoDate(&range.start, &range.end));
        db.Submit(search.Get(), nullptr, TRUE);
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d) {
                std::vector<PhotoData*> ofDay;
                search->GetIndex().GetPhotosOfDay(ofDay, 2003, m, d);
                count += ofDay.size();
            }
        result.rows.push_back({ range.name, times.ours, times.tool, count });
        if (range.name == ranges[0].name)
            result.yearMs = times.ours;
    }

    // The fixed cost of a synchronous submission: a record without a statement.
    if (wanted("round trip"))
        result.roundTrip = OursQuery(repeat, [&] {
            RecordRef nothing(new Batch);
            db.Submit(nothing.Get(), nullptr, TRUE);
        });

    if (wanted("keyword subtree")) {
        size_t count = 0;
        GetPhotos probe(tops[7], nullptr);
        std::string id = std::to_string(tops[7]);
        Times times = Compare(file, WithLiterals(probe.GetSql(), { id, id, id }), repeat, [&] {
            RecordRef subtree(new GetPhotos(tops[7], nullptr));
            db.Submit(subtree.Get(), nullptr, TRUE);
            count = subtree->GetPaths().size();
        });
        result.rows.push_back({ "keyword subtree", times.ours, times.tool, count });
    }
    if (wanted("keyword tree")) {
        size_t count = 0;
        GetKeywordTableAll probe(nullptr);
        Times times = Compare(file, probe.GetSql(), repeat, [&] {
            KeywordTreeCache cache(&db);
            count = cache.GetTree() ? size_t(cache.GetTree()->GetCount()) : 0;
        });
        result.rows.push_back({ "keyword tree", times.ours, times.tool, count });
    }
    std::printf("photo library benchmark: %d photos, %d keywords, file %s\n", photos, 1220, file.c_str());
    return true;
}

// The stretches' times on the clock, then their processor times.
void PrintStretches(const SizeResult& r)
{
    for (double stretch : r.stretchMs)
        std::printf(" %.2f", stretch / 1000);
    std::printf("; processor:");
    for (double stretch : r.stretchProcessorMs)
        std::printf(" %.2f", stretch / 1000);
    std::printf("\n");
}

// The query target at a size: small queries of a small library carry the
// queue's fixed cost, which the tool does not have.
double QueryTarget(int photos) { return photos >= 1000000 ? 1.2 : 1.5; }

// Prints one size's table; true when its targets were met.
bool Report(const SizeResult& r)
{
    bool met = true;
    if (r.inserted) {
        std::printf("insert through the records: %.0f ms (%.1f us a photo with its links), processor %.0f ms "
                    "(program %.0f, kernel %.0f), %.0f MB written\n",
                    r.insertMs, r.insertMs * 1000 / r.photos, r.insertUsage.Processor(), r.insertUsage.user,
                    r.insertUsage.system, r.insertUsage.writtenMb);
        if (r.photos == 100000) {
            std::printf("target: insert < 10 s %s\n", r.insertMs < 10000 ? "met" : "NOT met");
            met = met && r.insertMs < 10000;
        }
    }
    // "added" is what the records cost beyond the statement itself: the queue
    // round trip and turning the rows into the reader's objects.
    std::printf("%-18s %8s %10s %10s %7s %10s\n", "query", "rows", "ours ms", "sqlite3 ms", "ratio", "added ms");
    if (r.roundTrip >= 0)
        std::printf("round trip of a record without a statement: %.1f us\n", r.roundTrip * 1000);
    bool ratios = true;
    for (const Row& row : r.rows) {
        double ratio = row.tool > 0 ? row.ours / row.tool : 0;
        std::printf("%-18s %8zu %10.3f %10.3f %7.2f %10.3f\n", row.name, row.rows, row.ours, row.tool, ratio,
                    row.ours - row.tool);
        ratios = ratios && row.tool > 0 && ratio <= QueryTarget(r.photos);
    }
    std::printf("target: each query <= %.1f x sqlite3 %s", QueryTarget(r.photos), ratios ? "met" : "NOT met");
    if (r.photos == 100000 && r.yearMs >= 0)
        std::printf("; year < 30 ms %s", r.yearMs < 30 ? "met" : "NOT met");
    std::printf("\n\n");
    return met && ratios && (r.photos != 100000 || r.yearMs < 0 || r.yearMs < 30);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::vector<int> sizes { 100000 };
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--reuse"))
            options.reuse = true;
        else if (!std::strcmp(argv[i], "--scaling")) {
            sizes = { 100000, 1000000 };
            options.firstPhotos = 100000;
        }
        else if (!std::strcmp(argv[i], "--photos") && hasValue) {
            sizes = { std::max(1, std::atoi(argv[++i])) };
            options.firstPhotos = 100000;
        }
        else if (!std::strcmp(argv[i], "--shoots"))
            options.shoots = true;
        else if (!std::strcmp(argv[i], "--batch") && hasValue)
            options.batch = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--repeat") && hasValue)
            options.repeat = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep") && hasValue)
            options.keep = argv[++i];
        else if (!std::strcmp(argv[i], "--only") && hasValue)
            options.only = argv[++i];
        else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    char folderTemplate[] = "/tmp/photodb_bench_dir_XXXXXX";
    const std::string base = options.keep.empty() ? std::string(mkdtemp(folderTemplate)) : options.keep;
    mkdir(base.c_str(), 0700);
    // The library's state values go to a registry of the run's own, never to the
    // user's, where deleting "FinishedInitDB" would move the real library aside.
    const std::string config = base + "/config";
    mkdir(config.c_str(), 0700);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    std::vector<SizeResult> results;
    bool met = true;
    for (int photos : sizes) {
        const std::string folder = base + "/" + std::to_string(photos);
        mkdir(folder.c_str(), 0700);
        SizeResult result;
        if (!RunLibrary(options, photos, folder, result))
            return 1;
        met = Report(result) && met;
        results.push_back(result);
    }
    if (results.size() == 2 && results[0].inserted && results[1].inserted) {
        const double rows = double(results[1].photos) / results[0].photos;
        const double wall = results[1].insertMs / results[0].insertMs;
        const double processor = results[1].insertUsage.Processor() / results[0].insertUsage.Processor();
        std::printf("insert of %d against %d photos (%.0f times the rows): %.1f times the time, %.1f times the "
                    "processor time; target <= %.0f times %s\n",
                    results[1].photos, results[0].photos, rows, wall, processor, 1.2 * rows,
                    wall <= 1.2 * rows ? "met" : "NOT met");
        met = met && wall <= 1.2 * rows;
        // The same comparison within the million's own run: its first 100,000
        // photos are the same rows into the same empty library, in a process
        // past its first library (the separate run above is the process's
        // first) and on the machine of the same minute.
        const SizeResult& large = results[1];
        if (large.firstPhotos == results[0].photos && large.firstMs > 0) {
            const double inRun = large.insertMs / large.firstMs;
            const double inRunProcessor = large.insertUsage.Processor() / large.firstUsage.Processor();
            std::printf("within the run of %d: its first %d photos %.0f ms (processor %.0f ms, kernel %.0f); the whole "
                        "%.1f times the time, %.1f times the processor time; target <= %.0f times %s\n",
                        large.photos, large.firstPhotos, large.firstMs, large.firstUsage.Processor(),
                        large.firstUsage.system, inRun, inRunProcessor, 1.2 * rows,
                        inRun <= 1.2 * rows ? "met" : "NOT met");
            met = met && inRun <= 1.2 * rows;
            std::printf("each %d photos of the %d in turn, s:", large.firstPhotos, large.photos);
            PrintStretches(large);
        }
    }
    // A single library larger than a stretch gives its stretches too.
    if (results.size() == 1 && results[0].stretchMs.size() > 1) {
        std::printf("each %d photos of the %d in turn, s:", results[0].firstPhotos, results[0].photos);
        PrintStretches(results[0]);
    }
    std::printf("all targets %s\n", met ? "met" : "NOT met");
    if (options.keep.empty())
        std::system(("rm -rf '" + base + "'").c_str());
    return 0;
}
