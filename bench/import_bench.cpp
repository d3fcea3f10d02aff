// Import benchmark: a driver that measures the import's copies against the
// tools a person would use for the same job, in the same run, on the same files.
//
//   copy      500 camera JPEGs (6 MB each) copied from one folder to another
//             on the same disk: ImportFileItem::CopyTo for each (the copy
//             dialog's worker) against `cp -r` of the folder. Target 1.1 x.
//   camera    the same folder read through the camera library's folder
//             camera: the camera source's transfer (listing, then each
//             picture downloaded under its "PIC" name) against
//             `gphoto2 --get-all-files`. Target 1.3 x.
//   log       a card of 10,000 already imported files checked against its
//             import log as the automatic import checks it: the log read, the
//             camera folders listed, each file asked about with its listing
//             entry. Target under 200 ms.
//
// Each copy runs three times, alternating with its baseline (each after a
// sync, so that neither pays for the other's write-back), on warm caches;
// the best time of each counts. Usage: import_bench [copy|camera|log]...
// [--files N] [--megabytes M] [--dir FOLDER] (the folder needs about
// 4 x N x M of space, 12 GB by default).
#include "import/AcquisitionSource.h"
#include "import/ImportFileItem.h"
#include "import/ImportLog.h"
#include "kernel/MountTable.h"

#include "cameras.h"
#include "kernel_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <unistd.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double Seconds(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Run(const std::string& command)
{
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

// N files of M megabytes of noise (what compressed pictures look like to a copy).
std::vector<std::string> MakeCard(const std::string& folder, int files, int megabytes)
{
    fs::create_directories(folder);
    std::mt19937_64 random(42);
    std::vector<uint64_t> block(static_cast<size_t>(megabytes) * 1024 * 1024 / 8);
    std::vector<std::string> paths;
    for (int i = 1; i <= files; ++i) {
        for (uint64_t& word : block)
            word = random();
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(block.data()),
                                                    static_cast<std::streamsize>(block.size() * 8));
        paths.push_back(path);
    }
    return paths;
}

void Report(const char* what, double ours, double baseline, double target)
{
    double ratio = ours / baseline;
    std::printf("%-8s ours %8.3f s   baseline %8.3f s   ratio %.2f x   target %.1f x   %s\n", what, ours, baseline,
                ratio, target, ratio <= target ? "met" : "NOT MET");
}

void BenchCopy(const std::string& root, const std::vector<std::string>& files)
{
    double best = 1e9, bestBaseline = 1e9;
    for (int round = 0; round < 3; ++round) {
        std::string ours = root + "/ours", theirs = root + "/cp";
        fs::remove_all(ours);
        fs::remove_all(theirs);
        // Each side starts with nothing left to write back from the other,
        // and each goes first in turn.
        auto baseline = [&] {
            Run("sync");
            bestBaseline = std::min(bestBaseline, Seconds([&] { Run("cp -r '" + root + "/card' '" + theirs + "'"); }));
        };
        if (round % 2 == 0)
            baseline();
        fs::create_directories(ours);
        Run("sync");
        best = std::min(best, Seconds([&] {
            for (const std::string& file : files)
                if (!ImportFileItem(file).CopyTo(ours.c_str())) {
                    std::fprintf(stderr, "copy failed: %s\n", file.c_str());
                    std::exit(1);
                }
        }));
        if (round % 2 == 1)
            baseline();
    }
    fs::remove_all(root + "/ours");
    fs::remove_all(root + "/cp");
    Report("copy", best, bestBaseline, 1.1);
}

void BenchCamera(const std::string& root)
{
    lum::CameraDevice folderCamera { "Directory Browse", "disk:" + root + "/card" };
    double best = 1e9, bestBaseline = 1e9;
    for (int round = 0; round < 3; ++round) {
        std::string ours = root + "/ours", theirs = root + "/gphoto2";
        fs::remove_all(ours);
        fs::remove_all(theirs);
        fs::create_directories(ours);
        fs::create_directories(theirs);
        auto baseline = [&] {
            Run("sync");
            bestBaseline = std::min(bestBaseline, Seconds([&] {
                Run("cd '" + theirs + "' && gphoto2 --quiet --camera 'Directory Browse' --port 'disk:" + root
                    + "/card' --get-all-files > /dev/null");
            }));
        };
        if (round % 2 == 0)
            baseline();
        Run("sync");
        best = std::min(best, Seconds([&] {
            auto session = lum::CameraSession::Open(folderCamera);
            if (!session) {
                std::fprintf(stderr, "the folder camera does not open\n");
                std::exit(1);
            }
            int number = HighestPictureNumber(ours, { ".jpg" });
            for (const lum::CameraPicture& picture : session->ListPictures()) {
                std::string name;
                if (!NextPictureName(ours, number, name) || !session->Download(picture, ours + "/" + name)) {
                    std::fprintf(stderr, "download failed: %s\n", picture.name.c_str());
                    std::exit(1);
                }
            }
        }));
        if (round % 2 == 1)
            baseline();
    }
    fs::remove_all(root + "/ours");
    fs::remove_all(root + "/gphoto2");
    Report("camera", best, bestBaseline, 1.3);
}

void BenchLog(const std::string& root)
{
    const int files = 10000;
    std::string card = root + "/logcard";
    // The log is written only at a mounted card's root: the folder is one,
    // as the desktop would have mounted it.
    lum::kernel::TestMount mounted;
    mounted.entry.mountPoint = card;
    mounted.entry.fsType = "vfat";
    mounted.entry.source = "/dev/sdz1";
    mounted.label = "CARD";
    mounted.driveType = DRIVE_REMOVABLE;
    lum::kernel::SetTestMounts({ mounted });
    std::vector<std::string> paths;
    for (int i = 1; i <= files; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/DCIM/%03dCANON/IMG_%04d.JPG", 100 + i / 1000, i % 10000);
        paths.push_back(card + name);
        fs::create_directories(fs::path(paths.back()).parent_path());
        std::ofstream(paths.back()) << i;
    }
    {
        ImportLog log;
        log.SetDrive(card.c_str());
        for (const std::string& path : paths)
            log.AddFile(path.c_str());
        log.Save(true);
    }
    // The check of a card, as the automatic import makes it: the log read,
    // then each camera folder listed and every file asked about.
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        int found = 0;
        best = std::min(best, Seconds([&] {
            ImportLog log;
            log.SetDrive(card.c_str());
            log.Load(true);
            for (const auto& folder : fs::directory_iterator(card + "/DCIM")) {
                std::string base = folder.path().string();
                WIN32_FIND_DATA entry {};
                HANDLE find = FindFirstFile((base + "/*.*").c_str(), &entry);
                do {
                    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                        found += log.Contains((base + "/" + entry.cFileName).c_str(), entry);
                } while (FindNextFile(find, &entry));
                FindClose(find);
            }
        }));
        if (found != files) {
            std::fprintf(stderr, "the log holds %d of %d files\n", found, files);
            std::exit(1);
        }
    }
    lum::kernel::SetTestMounts({});
    fs::remove_all(card);
    std::printf("log      %d files checked in %.1f ms   target 200 ms   %s\n", files, best * 1000,
                best <= 0.2 ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char** argv)
{
    int files = 500, megabytes = 6;
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::vector<std::string> which;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--files") && i + 1 < argc)
            files = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--megabytes") && i + 1 < argc)
            megabytes = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc)
            base = argv[++i];
        else
            which.push_back(argv[i]);
    }
    if (which.empty())
        which = { "copy", "camera", "log" };
    std::string root = base + "/import-bench-" + std::to_string(getpid());
    std::printf("%d files of %d MB in %s\n", files, megabytes, root.c_str());
    std::vector<std::string> card;
    auto wants = [&](const char* name) { return std::find(which.begin(), which.end(), name) != which.end(); };
    if (wants("copy") || wants("camera"))
        card = MakeCard(root + "/card", files, megabytes);
    if (wants("copy"))
        BenchCopy(root, card);
    if (wants("camera"))
        BenchCamera(root);
    if (wants("log"))
        BenchLog(root);
    fs::remove_all(root);
    return 0;
}
