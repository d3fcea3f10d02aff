// Printing as a user does it, from the browser to the printed sheets: three
// photos of a folder selected in the browse scene, Print on its toolbar, the
// photos counted, a two-up template, the two pages looked at in the preview,
// the tests' print queue chosen and Print all answered with OK. The private
// scheduler's documents are then rendered and each half of each sheet is
// compared with the same half of the page the preview showed.
#include "PrintUiTestSupport.h"
#include "PrivateCups.h"
#include "ShellTest.h"

#include "browser/LumarcSceneBrowse.h"
#include "browser/UIThumbnailListWnd.h"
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

#include "app/frame/SceneTable.h"
#include "duzo_image.h"
#include "env/RegKey.h"
#include "render/DataCacheManager.h"
#include "render/RenderCell.h"
#include "render/RenderCellTemplate.h"
#include "render/WrapCore.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIComboBox.h"
#include "uikit/tests/ModalDialogRun.h"

#include <array>
#include <cstdio>
#include <ostream>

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
        MakeMainWindow(factories);
        // The program's frame goes to the browser once it is up.
        Manager()->ChangeScene(scenes::kBrowse);
    }
    template <typename Window> Window* Current() const
    {
        return dynamic_cast<Window*>(Manager()->GetCurrentSceneWnd());
    }
    void Shot(const std::string& name) { SaveShot(Frame()->GetSafeHwnd(), "print-e2e-" + name); }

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
    // Opens a drop-down list and clicks its entry named `text`.
    static void ChooseInList(CComboBox* combo, const char* text)
    {
        ClickMiddle(combo->GetSafeHwnd());
        COMBOBOXINFO info {};
        ASSERT_TRUE(GetComboBoxInfo(combo->GetSafeHwnd(), &info));
        ASSERT_TRUE(info.hwndList && ::IsWindowVisible(info.hwndList)) << "the list drops down";
        RECT dropped {};
        ::GetWindowRect(info.hwndList, &dropped);
        SaveScreenShot(dropped, "print-e2e-printer-list");
        const int index = combo->FindStringExact(-1, text);
        ASSERT_GE(index, 0) << text;
        RECT item {};
        ::SendMessage(info.hwndList, LB_GETITEMRECT, WPARAM(index), LPARAM(&item));
        Click(info.hwndList, POINT { (item.left + item.right) / 2, (item.top + item.bottom) / 2 });
        EXPECT_FALSE(::IsWindowVisible(info.hwndList)) << "the list closes";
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
    UIThumbnailListWnd* list = browse->GetThumbnailList();
    // The cells glide into their places: the user clicks once they are there.
    ASSERT_TRUE(PumpUntil([&] {
        if (list->Count() != 3)
            return false;
        for (RenderCell* cell : list->GetCells())
            if (!cell->IsImageReady() || cell->IsMoving() || !::EqualRect(&cell->GetCurrentRect(), cell->GetItemRect()))
                return false;
        return true;
    })) << list->Count() << " photos shown";
    PumpFor(200);
    auto middleOf = [](RenderCell* cell) {
        const RECT& r = *cell->GetHitRect();
        return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    };
    const std::vector<RenderCell*> cells = list->GetCells();
    Click(list->GetSafeHwnd(), middleOf(cells.front()));
    const POINT last = Screen(list->GetSafeHwnd(), middleOf(cells.back()));
    lum::user::InjectMouse(WM_MOUSEMOVE, last, MK_SHIFT);
    lum::user::InjectMouse(WM_LBUTTONDOWN, last, MK_SHIFT | MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, last, MK_SHIFT);
    lum::user::PumpUntilIdle();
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
    ChooseInList(panel->GetPrinterList(), kQueue);
    ASSERT_EQ(panel->GetPrinterName(), kQueue);
    lum::user::PumpUntilIdle();
    Shot("5-settings");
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
    // The progress is shown while the pages are made, if the pages take long
    // enough to be seen.
    shelltest::WhenReady(
        [&] {
            HWND box = ::GetActiveWindow();
            return box && ::IsWindowVisible(box) && ::GetDlgItem(box, IDC_DUAL_PROGRESS_CANCEL);
        },
        [&] { progress = SaveShot(::GetActiveWindow(), "print-e2e-7-progress"); });
    ClickMiddle(print->GetPrintAllButton()->GetSafeHwnd());
    shelltest::ForgetPendingSteps();
    EXPECT_FALSE(asked.empty()) << "Print all asks first";
    if (progress.empty())
        std::printf("the progress dialog came and went before it could be photographed\n");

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

} // namespace
} // namespace printuitest
