// The browser's folder tree and shooting-date dialog at size:
//   expand  a folder of 2,000 sub-folders opened in the shell folder tree
//           (its children read from the shell, inserted and sorted);
//           target under 200 ms.
//   dates   the shooting-date dialog over 500 photos of the library, from
//           its construction (every photo's date read) until it shows;
//           target under 1 s. The thumbnails fill in afterwards.
// Run it under scripts/test-env: it adds the photos to the library of the
// test home.
//
//   trees_bench [--folders N] [--photos N]
#include "BenchPhotos.h"

#include "browser/DateChangeDlg.h"
#include "browser/UIShellFolderCtrl.h"
#include "photodb/DbManager.h"
#include "render/DataCacheManager.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"

#include "afxwin.h"
#include "kernel.h"
#include "user.h"
#include "user_display.h"
#include "user_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace benchphotos;

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::vector<double> ExpandTimes(CWnd& frame, const std::string& parent, int runs)
{
    std::vector<double> times;
    UIShellFolderCtrl tree;
    tree.CreateTree(&frame, CRect(0, 0, 300, 700));
    tree.Populate();
    HTREEITEM item = tree.FindPath(parent.c_str());
    if (!item)
        return times;
    for (int run = 0; run < runs; ++run) {
        lum::user::PumpUntilIdle();
        const auto start = Clock::now();
        // What every opening by the user does: the children read anew, then shown.
        tree.FillChildren(item);
        tree.Expand(item, TVE_EXPAND);
        tree.UpdateWindow();
        times.push_back(Seconds(Clock::now() - start));
    }
    tree.DestroyWindow();
    return times;
}

double DialogOpenTime(WrapCoreList& items)
{
    static Clock::time_point start;
    static double shown = 0;
    static UIDateChangeDlg* dialog = nullptr;
    start = Clock::now();
    shown = 0;
    UIDateChangeDlg opened(&items);
    dialog = &opened;
    UINT_PTR timer = ::SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) {
        if (dialog && dialog->m_hWnd && ::IsWindowVisible(dialog->m_hWnd) && shown == 0) {
            dialog->UpdateWindow();
            shown = Seconds(Clock::now() - start);
            dialog->EndDialog(IDCANCEL);
        }
    });
    opened.DoModal();
    ::KillTimer(nullptr, timer);
    dialog = nullptr;
    return shown;
}

} // namespace

int main(int argc, char** argv)
{
    int folders = 2000;
    int photos = 500;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--folders") && i + 1 < argc)
            folders = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--photos") && i + 1 < argc)
            photos = std::atoi(argv[++i]);
    }
    lum::user::StartDisplay(argc, argv);
    const std::string root = (std::filesystem::temp_directory_path() / "trees_bench").string();
    std::filesystem::remove_all(root);
    const std::string parent = root + "/many";
    for (int i = 0; i < folders; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/folder %04d", i);
        std::filesystem::create_directories(parent + name);
    }
    CWnd frame;
    frame.CreateEx(0, nullptr, "trees bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1024, 720, nullptr,
                   nullptr);
    lum::user::PumpUntilIdle();

    const std::vector<double> expand = ExpandTimes(frame, parent, 7);
    std::printf("trees_bench: expanding a folder of %d sub-folders: median %.1f ms, max %.1f ms over %zu runs"
                " (target < 200)\n",
                folders, Median(expand) * 1000,
                expand.empty() ? 0.0 : *std::max_element(expand.begin(), expand.end()) * 1000, expand.size());
    std::fflush(stdout);

    // Photos of the library, copies of one small JPEG.
    const std::string album = root + "/album";
    std::filesystem::create_directories(album);
    std::mt19937 rng(3);
    TImage picture = MakePhoto(rng, 640, 480);
    TImageJPEG writer(85);
    const std::string first = album + "/IMG_0000.jpg";
    picture.SetImage(&writer, first.c_str());
    DbManager* library = DbManager::Instance();
    WrapCoreList items;
    for (int i = 0; i < photos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%04d.jpg", i);
        const std::string path = album + name;
        if (i > 0)
            std::filesystem::copy_file(first, path);
        library->AddPhotoFile(path.c_str());
        auto* item = new WrapCoreForImage(path.c_str(), frame.m_hWnd, GetDataCacheManager(), FALSE);
        GetDataCacheManager()->AddItem(item);
        items.Add(item);
    }
    std::vector<double> open;
    for (int run = 0; run < 3; ++run)
        open.push_back(DialogOpenTime(items));
    std::printf("  shooting-date dialog over %d photos: shown after median %.0f ms (target < 1000)\n", photos,
                Median(open) * 1000);
    std::fflush(stdout);
    items.Clear();
    frame.DestroyWindow();
    std::filesystem::remove_all(root);
    return 0;
}
