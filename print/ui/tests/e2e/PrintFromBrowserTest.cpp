// Printing as a user does it, from the browser to the printed sheets: three
// photos of a folder selected in the browse scene, Print on its toolbar, the
// photos counted, a two-up template, the two pages looked at in the preview,
// the tests' print queue chosen and Print all answered with OK. The private
// scheduler's documents are then rendered and each half of each sheet is
// compared with the same half of the page the preview showed.
// And photos stored turned or mirrored (each of the eight orientations, said
// by a JPEG's Exif block, a TIFF's own tag or a PNG's Exif chunk), each of
// four coloured quarters, show as they were taken in the browser's
// thumbnails, in the view scene and on the printed sheets.
#include "PrintUiTestSupport.h"
#include "PrivateCups.h"
#include "ShellTest.h"

#include "browser/LumarcSceneBrowse.h"
#include "browser/UIThumbnailListWnd.h"
#include "browserview/LumarcSceneViewer.h"
#include "browserview/UIImageViewWnd.h"
#include "print/PrintCore.h"
#include "print/ui/ImageSelectWnd.h"
#include "print/ui/LumarcScenePrintPhoto.h"
#include "print/ui/LumarcScenePrintPhoto2.h"
#include "print/ui/LumarcScenePrintPhoto3.h"
#include "print/ui/PrintScenes.h"
#include "print/ui/TemplateRenderWnd.h"
#include "print/ui/UIPageNavBar.h"
#include "print/ui/UIPrintPreviewWnd.h"
#include "print/ui/UIPrintSettingPanel.h"
#include "resources/browser_ids.h"
#include "resources/uikit_dialogs_ids.h"

#include "appframe/SceneTable.h"
#include "duzo_image.h"
#include "env/RegKey.h"
#include "render/DataCacheManager.h"
#include "render/RenderCell.h"
#include "render/RenderCellTemplate.h"
#include "render/WrapCore.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIComboBox.h"
#include "uikit/tests/ModalDialogRun.h"

#include "test_oriented_photos.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace printuitest {
namespace {

using lum::print::test::PrivateCups;

constexpr const char* kQueue = "lumarchive-test";

// What one half of a page holds: the share of its points that carry colour
// (not paper white), their mean colour, and the box around them in
// fractions of the page's width and height.
struct Half {
    double cover { 0 };
    int r { 0 }, g { 0 }, b { 0 };
    double left { 0 }, top { 0 }, right { 0 }, bottom { 0 };
};

std::ostream& operator<<(std::ostream& out, const Half& h)
{
    char text[128];
    std::snprintf(text, sizeof text, "%.2f of (%d, %d, %d) in (%.3f, %.3f)-(%.3f, %.3f)", h.cover, h.r, h.g, h.b,
                  h.left, h.top, h.right, h.bottom);
    return out << text;
}

// The top and the bottom half of a page of width x height points, read
// through `at` (the colour of a point).
template <typename At> std::array<Half, 2> Halves(int width, int height, At at)
{
    std::array<Half, 2> halves {};
    for (int half = 0; half < 2; ++half) {
        long long inked = 0, all = 0, r = 0, g = 0, b = 0;
        int left = width, top = height, right = -1, bottom = -1;
        for (int y = half * height / 2; y < (half + 1) * height / 2; ++y)
            for (int x = 0; x < width; ++x) {
                const COLORREF c = at(x, y);
                ++all;
                if (std::min({ GetRValue(c), GetGValue(c), GetBValue(c) }) > 215)
                    continue; // paper
                ++inked;
                r += GetRValue(c);
                g += GetGValue(c);
                b += GetBValue(c);
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        Half& h = halves[size_t(half)];
        h.cover = all ? double(inked) / double(all) : 0;
        if (inked)
            h = Half { h.cover, int(r / inked), int(g / inked), int(b / inked), double(left) / width,
                       double(top) / height, double(right) / width, double(bottom) / height };
    }
    return halves;
}

// The same photo in the same place, within a few millimetres.
bool Alike(const Half& a, const Half& b)
{
    if (std::abs(a.cover - b.cover) > 0.05)
        return false;
    if (a.cover < 0.01)
        return true; // both empty
    constexpr double kPlace = 0.015;
    return std::abs(a.r - b.r) < 45 && std::abs(a.g - b.g) < 45 && std::abs(a.b - b.b) < 45
        && std::abs(a.left - b.left) < kPlace && std::abs(a.right - b.right) < kPlace
        && std::abs(a.top - b.top) < kPlace && std::abs(a.bottom - b.bottom) < kPlace;
}

// Which photo a half shows: the index of the nearest of the colours, -1 for
// an empty half, -2 for none of them.
int PhotoOf(const Half& h, const std::array<COLORREF, 3>& colours)
{
    if (h.cover < 0.01)
        return -1;
    for (size_t i = 0; i < colours.size(); ++i)
        if (std::abs(h.r - GetRValue(colours[i])) < 50 && std::abs(h.g - GetGValue(colours[i])) < 50
            && std::abs(h.b - GetBValue(colours[i])) < 50)
            return int(i);
    return -2;
}

class PrintFromBrowserTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        uitest::PrivateRegistry::SetMachineString(nullptr, "TemplatePath", m_templates.Path().c_str());
        // The browser opens where the user left it: the folder of the photos.
        RegKey(RegKey::UserProgramVersion, nullptr).SetString("SelectedFolder", m_photos.Path().c_str());
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        lum::print::PrintCore::DestroyInstance();
        DestroyDataCacheManager();
    }
    void MakeProgramWindow()
    {
        auto factories = shelltest::TestScenes();
        factories[0] = [] { return std::unique_ptr<SceneInterface>(std::make_unique<BrowseSceneInterface>()); };
        factories[1] = [] { return std::unique_ptr<SceneInterface>(std::make_unique<PrintPhotoSceneInterface>()); };
        factories[2] = [] { return std::unique_ptr<SceneInterface>(std::make_unique<PrintPhotoSceneInterface2>()); };
        factories[3] = [] { return std::unique_ptr<SceneInterface>(std::make_unique<PrintPhotoSceneInterface3>()); };
        factories[7] = [] { return std::unique_ptr<SceneInterface>(std::make_unique<ViewerSceneInterface>()); };
        MakeMainWindow(factories);
        // The program's frame goes to the browser once it is up.
        Manager()->ChangeScene(scenes::kBrowse);
    }
    template <typename Window> Window* Current() const
    {
        return dynamic_cast<Window*>(Manager()->GetCurrentSceneWnd());
    }
    void Shot(const std::string& name) { SaveShot(Frame()->GetSafeHwnd(), "print-e2e-" + name); }

    // The browser's list once it shows `count` photos, each with its
    // thumbnail: the cells glide into their places, and the user clicks once
    // they are there. Null when it does not come to that.
    UIThumbnailListWnd* SettledList(int count)
    {
        auto* browse = Current<LumarcSceneBrowse>();
        UIThumbnailListWnd* list = browse ? browse->GetThumbnailList() : nullptr;
        const bool settled = list && PumpUntil([&] {
            if (list->Count() != count)
                return false;
            for (RenderCell* cell : list->GetCells())
                if (!cell->IsImageReady() || cell->IsMoving()
                    || !::EqualRect(&cell->GetCurrentRect(), cell->GetItemRect()))
                    return false;
            return true;
        }, 20000);
        EXPECT_TRUE(settled) << (list ? list->Count() : -1) << " photos shown";
        PumpFor(200);
        return settled ? list : nullptr;
    }
    // Every photo selected as a person does it: a click on the first, a
    // shift-click on the last.
    static void SelectAllWithTheMouse(UIThumbnailListWnd* list)
    {
        auto middleOf = [](RenderCell* cell) {
            const RECT& r = *cell->GetHitRect();
            return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
        };
        Click(list->GetSafeHwnd(), middleOf(list->GetCells().front()));
        const POINT last = Screen(list->GetSafeHwnd(), middleOf(list->GetCells().back()));
        lum::user::InjectMouse(WM_MOUSEMOVE, last, MK_SHIFT);
        lum::user::InjectMouse(WM_LBUTTONDOWN, last, MK_SHIFT | MK_LBUTTON);
        lum::user::InjectMouse(WM_LBUTTONUP, last, MK_SHIFT);
        lum::user::PumpUntilIdle();
    }
    // Print all, its question answered with OK; the progress is pictured if
    // the pages take long enough for it to be seen. The question's picture,
    // empty when none was asked.
    std::string PrintAllAnsweringOk(LumarcScenePrintPhoto3* print)
    {
        std::string asked, progress;
        // The question box's first button is its OK.
        auto okOf = [](HWND box) { return box ? ::GetDlgItem(box, IDC_MESSAGEBOX_BUTTON1) : nullptr; };
        shelltest::WhenReady(
            [&] {
                HWND box = ::GetActiveWindow();
                return box && box != Frame()->GetSafeHwnd() && ::IsWindowVisible(box) && okOf(box)
                    && ::IsWindowVisible(okOf(box));
            },
            [&] {
                HWND box = ::GetActiveWindow();
                asked = SaveShot(box, "print-e2e-6-ask");
                EXPECT_EQ(uitest::WindowText(okOf(box)), "OK");
                shelltest::QueueClickAtMiddle(okOf(box));
            });
        shelltest::WhenReady(
            [&] {
                HWND box = ::GetActiveWindow();
                return box && ::IsWindowVisible(box) && ::GetDlgItem(box, IDC_DUAL_PROGRESS_CANCEL);
            },
            [&] { progress = SaveShot(::GetActiveWindow(), "print-e2e-7-progress"); });
        ClickMiddle(print->GetPrintAllButton()->GetSafeHwnd());
        shelltest::ForgetPendingSteps();
        if (progress.empty())
            std::printf("the progress dialog came and went before it could be photographed\n");
        return asked;
    }

    // The halves of the page the preview shows, read from the window's pixels:
    // the page picture is centred in the window, the page inside its frame
    // and white margin.
    std::array<Half, 2> PreviewHalves(UIPrintPreviewWnd* preview)
    {
        const TImage* image = preview->GetImage();
        const lum::user::WindowPixels shown = lum::user::GrabWindowPixels(preview->GetSafeHwnd());
        const int left = (shown.width - int(image->GetWidth())) / 2 + UIPrintPreviewWnd::kMargin + 1;
        const int top = (shown.height - int(image->GetHeight())) / 2 + UIPrintPreviewWnd::kMargin + 1;
        const int width = int(image->GetWidth()) - 2 * (UIPrintPreviewWnd::kMargin + 1);
        const int height = int(image->GetHeight()) - 2 * (UIPrintPreviewWnd::kMargin + 1);
        return Halves(width, height, [&](int x, int y) { return shown.ColorAt(left + x, top + y); });
    }
    // The preview's picture is made for the window's size: it is shown as it
    // is, not stretched, once it fits.
    static bool PreviewSettled(UIPrintPreviewWnd* preview, int page)
    {
        const TImage* image = preview->GetImage();
        CRect client;
        preview->GetClientRect(&client);
        return preview->GetPage() == page && image && image->GetWidth() <= client.Width()
            && image->GetHeight() <= client.Height()
            && (client.Width() - image->GetWidth() < 3 || client.Height() - image->GetHeight() < 3);
    }

    uitest::TempFolder m_templates;
    uitest::TempFolder m_photos;
};

TEST_F(PrintFromBrowserTest, ThreePhotosChosenInTheBrowserPrintWhereThePreviewShowedThem)
{
    std::string error;
    PrivateCups* cups = PrivateCups::Get(&error);
    ASSERT_TRUE(cups) << error;
    const int before = cups->LastJobId(kQueue);
    WriteTemplate(m_templates.Path(), "twoup", "Acme", TwoUp(), "Two photos");
    const std::array<COLORREF, 3> colours { RGB(220, 30, 30), RGB(30, 180, 40), RGB(40, 60, 220) };
    for (size_t i = 0; i < colours.size(); ++i)
        WritePhoto(m_photos.Path(), std::to_string(i + 1) + ".jpg", GetRValue(colours[i]), GetGValue(colours[i]),
                   GetBValue(colours[i]));
    MakeProgramWindow();

    // The browser shows the folder; the user clicks the first photo and
    // shift-clicks the last.
    auto* browse = Current<LumarcSceneBrowse>();
    ASSERT_TRUE(browse) << "the program starts in the browser";
    UIThumbnailListWnd* list = SettledList(3);
    ASSERT_TRUE(list);
    SelectAllWithTheMouse(list);
    ASSERT_EQ(list->SelectedCount(), 3);
    PumpFor(300); // the selection shows from the next frame
    CWnd* printButton = browse->GetToolbarButton(ID_PRINT);
    ASSERT_TRUE(printButton && printButton->IsWindowEnabled());
    Shot("1-browse-selected");
    ClickMiddle(printButton->GetSafeHwnd());

    // The photo step: each chosen photo once.
    auto* photos = Current<LumarcScenePrintPhoto>();
    ASSERT_TRUE(photos) << "Print opens the photo step";
    ImageSelectWnd* photoGrid = photos->GetGrid();
    ASSERT_EQ(photoGrid->GetCellCount(), 3);
    EXPECT_EQ(photoGrid->GetTotalCount(), 3) << "the selected photos come chosen";
    ASSERT_TRUE(PumpUntil([&] {
        for (int i = 0; i < photoGrid->GetCellCount(); ++i)
            if (!photoGrid->GetCell(i)->IsImageReady())
                return false;
        return true;
    }));
    Shot("2-photos");
    ClickMiddle(photos->GetButtons().next->GetSafeHwnd());

    // The template step: the two-up template.
    auto* form = Current<LumarcScenePrintPhoto2>();
    ASSERT_TRUE(form) << "Next opens the template step";
    TemplateRenderWnd* templates = form->GetGrid();
    ASSERT_EQ(templates->GetCells().size(), 1u);
    lum::user::PumpUntilIdle();
    Shot("3-templates");
    const RECT* cell = templates->GetCells()[0]->GetItemRect();
    Click(templates->GetSafeHwnd(), POINT { (cell->left + cell->right) / 2, cell->top + 60 });
    ASSERT_TRUE(PumpUntil([&] { return Current<LumarcScenePrintPhoto3>() != nullptr; }));

    // The print step: two pages, each looked at in the preview.
    auto* print = Current<LumarcScenePrintPhoto3>();
    UIPageNavBar* bar = print->GetPageBar();
    ASSERT_EQ(bar->GetSelector().GetEntryCount(), 2) << "three photos, two to a page";
    UIPrintPreviewWnd* preview = print->GetPreview();
    std::array<std::array<Half, 2>, 2> previewed {};
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        if (page > 0)
            Click(bar->GetSelector().GetSafeHwnd(), bar->GetSelector().GetCellRects().at(size_t(page)).CenterPoint());
        ASSERT_TRUE(PumpUntil([&] { return print->GetShownPage() == page && PreviewSettled(preview, page); }));
        lum::user::PumpUntilIdle();
        Shot("4-preview-page" + std::to_string(page + 1));
        previewed[size_t(page)] = PreviewHalves(preview);
    }
    // Three photos and an empty frame, each photo once.
    std::vector<int> shown;
    for (const auto& page : previewed)
        for (const Half& half : page)
            shown.push_back(PhotoOf(half, colours));
    std::vector<int> sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int> { -1, 0, 1, 2 }))
        << previewed[0][0] << " | " << previewed[0][1] << " | " << previewed[1][0] << " | " << previewed[1][1];
    EXPECT_EQ(shown.back(), -1) << "the last frame stays empty";

    // The settings: the tests' queue, then Print all, answered with OK.
    UIPrintSettingPanel* panel = print->GetPanel();
    ChooseInList(panel->GetPrinterList(), kQueue,
                 [](const RECT& dropped) { SaveScreenShot(dropped, "print-e2e-printer-list"); });
    ASSERT_EQ(panel->GetPrinterName(), kQueue);
    lum::user::PumpUntilIdle();
    Shot("5-settings");
    EXPECT_FALSE(PrintAllAnsweringOk(print).empty()) << "Print all asks first";

    // Each page is a document of its own, of one A4 sheet, with the photos
    // where the preview showed them.
    const auto jobs = cups->JobsAfter(kQueue, before);
    ASSERT_EQ(jobs.size(), 2u);
    for (size_t page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(jobs[page].state, 9) << "completed";
        const std::string pdf = cups->SpoolDocument(jobs[page].id);
        int pages = 0;
        double width = 0, height = 0;
        ASSERT_TRUE(lum::print::test::PdfFacts(pdf, &pages, &width, &height)) << pdf;
        EXPECT_EQ(pages, 1);
        EXPECT_NEAR(width, 595, 2);
        EXPECT_NEAR(height, 842, 2);
        lum::print::test::Raster raster;
        ASSERT_TRUE(lum::print::test::RasterisePdf(pdf, 36, raster));
        const std::array<Half, 2> printed = Halves(raster.width, raster.height, [&](int x, int y) {
            const unsigned char* p = raster.At(x, y);
            return RGB(p[0], p[1], p[2]);
        });
        for (size_t half = 0; half < 2; ++half)
            EXPECT_TRUE(Alike(printed[half], previewed[page][half]))
                << (half ? "bottom" : "top") << " half printed " << printed[half] << ", previewed "
                << previewed[page][half];
    }
}

TEST_F(PrintFromBrowserTest, PhotosStoredTurnedOrMirroredShowAsTakenInTheThumbnailsTheViewAndOnThePrintedSheets)
{
    using lum::test::SeenPhoto;
    using lum::test::ShownCorners;
    using lum::test::ShownUpright;
    std::string error;
    PrivateCups* cups = PrivateCups::Get(&error);
    ASSERT_TRUE(cups) << error;
    const int before = cups->LastJobId(kQueue);
    WriteTemplate(m_templates.Path(), "twoup", "Acme", TwoUp(), "Two photos");
    // As stored each is wider than tall, as a camera writes a photo taken
    // upright; the formats take turns, so that each says a plain and a
    // transposing orientation (TIFFs with their samples by pixel and by plane).
    using lum::test::PhotoFormat;
    const PhotoFormat formats[] = { PhotoFormat::Jpeg, PhotoFormat::Tiff, PhotoFormat::Png, PhotoFormat::TiffPlanes };
    std::vector<std::string> paths;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const PhotoFormat format = formats[(orientation - 1) % 4];
        paths.push_back(
            (m_photos.Path() / ("orientation" + std::to_string(orientation) + lum::test::ExtensionOf(format))).string());
        ASSERT_TRUE(lum::test::WriteOrientedPhoto(paths.back(), format, orientation, 480, 360));
    }
    MakeProgramWindow();
    auto seeIn = [](const lum::user::WindowPixels& pixels, const RECT& area) {
        return lum::test::SeePhoto(area, [&](LONG x, LONG y) { return pixels.ColorAt(int(x), int(y)); });
    };

    // The thumbnails, in the order of their names, read with the pointer away
    // from them (the hot cell is drawn in colour).
    UIThumbnailListWnd* list = SettledList(8);
    ASSERT_TRUE(list);
    RECT client {};
    ::GetClientRect(list->GetSafeHwnd(), &client);
    lum::user::InjectMouse(WM_MOUSEMOVE, Screen(list->GetSafeHwnd(), POINT { client.right - 20, client.bottom - 20 }));
    PumpFor(300);
    Shot("oriented-1-thumbnails");
    const lum::user::WindowPixels grid = lum::user::GrabWindowPixels(list->GetSafeHwnd());
    for (size_t i = 0; i < list->GetCells().size(); ++i) {
        const int orientation = int(i) + 1;
        SCOPED_TRACE("thumbnail of orientation " + std::to_string(orientation));
        RenderCell* cell = list->GetCells()[i];
        ASSERT_EQ(std::string(cell->GetPath()), paths[i]) << "listed by name";
        const SeenPhoto seen = seeIn(grid, list->ToClient(*cell->GetItemRect()));
        EXPECT_EQ(seen.corners, ShownCorners(orientation)) << seen.Text();
        EXPECT_EQ(seen.Height() > seen.Width(), ShownUpright(orientation)) << seen.Text();
    }

    // The view scene, opened on all eight and stepped through them with Next.
    SelectAllWithTheMouse(list);
    ASSERT_EQ(list->SelectedCount(), 8);
    CWnd* viewButton = Current<LumarcSceneBrowse>()->GetToolbarButton(ID_OPEN_VIEWER);
    ASSERT_TRUE(viewButton && viewButton->IsWindowEnabled());
    ClickMiddle(viewButton->GetSafeHwnd());
    auto* viewer = Current<LumarcSceneViewer>();
    ASSERT_TRUE(viewer) << "View opens the view scene";
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("view of orientation " + std::to_string(orientation));
        if (orientation > 1) {
            HWND next = ::FindWindowEx(viewer->GetSafeHwnd(), nullptr, nullptr, "Next");
            ASSERT_TRUE(next) << "the scene's Next button";
            ClickMiddle(next);
        }
        ASSERT_TRUE(PumpUntil([&] {
            return viewer->GetCurrentIndex() == orientation - 1 && viewer->GetFullImage() && !viewer->GetPreviewImage();
        }, 20000));
        lum::user::PumpUntilIdle();
        if (orientation == 6)
            Shot("oriented-2-view-6");
        const lum::user::WindowPixels shown = lum::user::GrabWindowPixels(viewer->GetView().GetSafeHwnd());
        const SeenPhoto seen = seeIn(shown, RECT { 0, 0, shown.width, shown.height });
        EXPECT_EQ(seen.corners, ShownCorners(orientation)) << seen.Text();
        EXPECT_EQ(seen.Height() > seen.Width(), ShownUpright(orientation)) << seen.Text();
    }

    // Back in the browser, all eight printed two to a sheet of landscape
    // frames: a photo standing upright is laid a quarter turn to the right to
    // fill its frame, one lying down is printed as it shows.
    Manager()->ChangeScene(scenes::kBrowse);
    list = SettledList(8);
    ASSERT_TRUE(list);
    if (list->SelectedCount() != 8)
        SelectAllWithTheMouse(list);
    ASSERT_EQ(list->SelectedCount(), 8);
    ClickMiddle(Current<LumarcSceneBrowse>()->GetToolbarButton(ID_PRINT)->GetSafeHwnd());
    auto* photos = Current<LumarcScenePrintPhoto>();
    ASSERT_TRUE(photos);
    ASSERT_EQ(photos->GetGrid()->GetTotalCount(), 8);
    ClickMiddle(photos->GetButtons().next->GetSafeHwnd());
    auto* form = Current<LumarcScenePrintPhoto2>();
    ASSERT_TRUE(form);
    ASSERT_EQ(form->GetGrid()->GetCells().size(), 1u);
    lum::user::PumpUntilIdle();
    const RECT* cell = form->GetGrid()->GetCells()[0]->GetItemRect();
    Click(form->GetGrid()->GetSafeHwnd(), POINT { (cell->left + cell->right) / 2, cell->top + 60 });
    ASSERT_TRUE(PumpUntil([&] { return Current<LumarcScenePrintPhoto3>() != nullptr; }));
    auto* print = Current<LumarcScenePrintPhoto3>();
    ASSERT_TRUE(PumpUntil([&] { return print->GetShownPage() == 0 && PreviewSettled(print->GetPreview(), 0); }));
    lum::user::PumpUntilIdle();
    Shot("oriented-3-preview");
    ChooseInList(print->GetPanel()->GetPrinterList(), kQueue);
    ASSERT_EQ(print->GetPanel()->GetPrinterName(), kQueue);
    EXPECT_FALSE(PrintAllAnsweringOk(print).empty());

    const auto jobs = cups->JobsAfter(kQueue, before);
    ASSERT_EQ(jobs.size(), 4u) << "eight photos, two to a sheet, a document a sheet";
    for (size_t page = 0; page < jobs.size(); ++page) {
        lum::print::test::Raster raster;
        ASSERT_TRUE(lum::print::test::RasterisePdf(cups->SpoolDocument(jobs[page].id), 36, raster));
        lum::user::WindowPixels sheet { raster.width, raster.height, {} };
        for (int y = 0; y < raster.height; ++y)
            for (int x = 0; x < raster.width; ++x) {
                const unsigned char* p = raster.At(x, y);
                sheet.pixels.push_back(0xFF000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
            }
        lum::user::SaveTestPicture(sheet, "print-e2e-oriented-4-sheet" + std::to_string(page + 1));
        for (int half = 0; half < 2; ++half) {
            const int orientation = int(page) * 2 + half + 1;
            SCOPED_TRACE("printed orientation " + std::to_string(orientation));
            const RECT halfSheet { 0, half * raster.height / 2, raster.width, (half + 1) * raster.height / 2 };
            const SeenPhoto seen = seeIn(sheet, halfSheet);
            const lum::test::Corners expected = ShownUpright(orientation)
                ? lum::test::TurnedRight(ShownCorners(orientation))
                : ShownCorners(orientation);
            EXPECT_EQ(seen.corners, expected) << seen.Text();
            EXPECT_GT(seen.Width(), seen.Height()) << "filling its landscape frame: " << seen.Text();
        }
    }
}

} // namespace
} // namespace printuitest
