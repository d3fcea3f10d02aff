// The layout templates the program ships, as the build writes them and names
// them in its own machine settings: each loads with the program's reader, its
// frames lie apart on its paper and its mask outlines them where they are;
// and in the real main frame the print wizard's paper step lists them under
// their maker, and the one chosen lays the photos out on the preview's page.
#include "PrintWizardTest.h"
#include "PrivateCups.h"

#include "print/LabelTemplate.h"
#include "print/ui/LumarcScenePrintPhoto3.h"
#include "print/ui/TemplateRenderWnd.h"
#include "print/ui/UIPageNavBar.h"
#include "print/ui/UIPrintPreviewWnd.h"
#include "print/ui/UIPrintSettingPanel.h"

#include "render/RenderCellTemplate.h"

#include <fstream>
#include <iterator>
#include <tuple>

namespace printuitest {
namespace {

using lum::print::LabelTemplate;
using lum::print::TemplateLayoutRecord;

constexpr const char* kShippedMaker = "Lumarchive";

// A copy of the build's machine settings in the test's private machine hive:
// the tests read what the build wrote and cannot change it.
void UseBuildMachineHive(const uitest::PrivateRegistry& registry)
{
    std::error_code error;
    fs::copy_file(LUM_BUILD_MACHINE_HIVE, registry.Folder() / "machine.json", fs::copy_options::overwrite_existing,
                  error);
    ASSERT_FALSE(error) << LUM_BUILD_MACHINE_HIVE << ": " << error.message();
}

// The template files of the folder, by name, as the grid lists them.
std::vector<std::string> ShippedFileNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".xml")
            names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool IsInk(COLORREF c) { return c != RGB(255, 255, 255); }

// Some ink at (x, y) or a pixel beside it, within the canvas.
bool InkNear(const uitest::Canvas& canvas, int x, int y, int width, int height)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = std::clamp(x + dx, 0, width - 1), py = std::clamp(y + dy, 0, height - 1);
            if (IsInk(canvas.At(px, py)))
                return true;
        }
    return false;
}

// The mask played at one pixel a millimetre: the outline of each frame's box
// on its left and top edges, and a clear inside.
void ExpectMaskOutlinesFrames(const std::string& maskPath, const TemplateLayoutRecord& record)
{
    std::ifstream in(maskPath, std::ios::binary);
    ASSERT_TRUE(in) << maskPath;
    const std::vector<BYTE> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    ASSERT_TRUE(emf) << maskPath << " is no enhanced metafile";
    ENHMETAHEADER header;
    ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof header, &header), UINT(sizeof header));
    EXPECT_EQ(header.rclFrame.right - header.rclFrame.left, record.width) << "the picture is the paper's";
    EXPECT_EQ(header.rclFrame.bottom - header.rclFrame.top, record.height);
    const int width = (record.width + 50) / 100, height = (record.height + 50) / 100;
    uitest::Canvas canvas(width, height);
    const RECT area { 0, 0, width, height };
    ASSERT_TRUE(PlayEnhMetaFile(canvas.Handle(), emf, &area));
    DeleteEnhMetaFile(emf);
    for (const lum::print::TemplateSlotRecord* frame : record.frames.GetLive()) {
        RECT box {};
        frame->GetBounds(&box);
        const int left = box.left / 100, top = box.top / 100;
        const int middleX = (box.left + box.right) / 200, middleY = (box.top + box.bottom) / 200;
        SCOPED_TRACE("frame at " + std::to_string(left) + ", " + std::to_string(top) + " mm");
        EXPECT_TRUE(InkNear(canvas, left, middleY, width, height)) << "left edge";
        EXPECT_TRUE(InkNear(canvas, middleX, top, width, height)) << "top edge";
        EXPECT_FALSE(IsInk(canvas.At(middleX, middleY))) << "inside";
    }
}

TEST(ShippedTemplatesTest, EachLoadsWithItsFramesApartOnItsPaperAndItsMaskOutliningThem)
{
    uitest::PrivateRegistry registry;
    UseBuildMachineHive(registry);
    const std::string folder = TemplateRenderWnd::TemplateFolder();
    ASSERT_TRUE(fs::path(folder).is_absolute()) << "TemplatePath: \"" << folder << "\"";

    // Paper, frames, borderless: for A4 and Letter one, two and four framed
    // photos and a whole borderless page; one borderless 10 x 15 cm photo.
    using Kind = std::tuple<int, size_t, bool>;
    std::vector<Kind> expected;
    for (int paper : { lum::print::kPaperA4, lum::print::kPaperLetter })
        for (const Kind& kind : { Kind { paper, 1, false }, Kind { paper, 2, false }, Kind { paper, 4, false },
                                  Kind { paper, 1, true } })
            expected.push_back(kind);
    expected.push_back({ lum::print::kPaperOthers, 1, true });

    std::vector<Kind> found;
    for (const std::string& name : ShippedFileNames(folder)) {
        SCOPED_TRACE(name);
        TemplateLayoutRecord record;
        ASSERT_TRUE(LabelTemplate().ReadXml(&record, (folder + "/" + name).c_str()));
        EXPECT_EQ(record.maker, kShippedMaker);
        EXPECT_FALSE(record.model.empty());
        EXPECT_FALSE(record.modelNumber.empty());
        const std::vector<lum::print::TemplateSlotRecord*> frames = record.frames.GetLive();
        ASSERT_FALSE(frames.empty());
        const RECT page { 0, 0, record.width, record.height };
        std::vector<RECT> boxes;
        for (const lum::print::TemplateSlotRecord* frame : frames) {
            RECT box {};
            frame->GetBounds(&box);
            EXPECT_GT(box.right, box.left);
            EXPECT_GT(box.bottom, box.top);
            EXPECT_TRUE(box.left >= page.left && box.top >= page.top && box.right <= page.right
                        && box.bottom <= page.bottom)
                << "a frame off its paper: " << box.left << "," << box.top << "-" << box.right << "," << box.bottom;
            for (const RECT& other : boxes) {
                RECT overlap {};
                EXPECT_FALSE(IntersectRect(&overlap, &box, &other)) << "frames overlap";
            }
            boxes.push_back(box);
        }
        found.push_back({ record.paperSizeCode, frames.size(), bool(record.TouchesPageEdge()) });
        ASSERT_FALSE(record.maskPath.empty());
        ExpectMaskOutlinesFrames(folder + "/" + record.maskPath, record);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

class ShippedTemplatesSceneTest : public PrintWizardTest {
protected:
    void SetUp() override
    {
        PrintWizardTest::SetUp();
        UseBuildMachineHive(m_registry);
    }
    // The template whose cell reads `text` in the category shown, chosen with
    // a click: the print step it leads to, null when it did not come.
    LumarcScenePrintPhoto3* Choose(LumarcScenePrintPhoto2* form, const std::string& text)
    {
        TemplateRenderWnd* grid = form->GetGrid();
        const auto cell = std::find_if(grid->GetCells().begin(), grid->GetCells().end(), [&](RenderCell* c) {
            return static_cast<RenderCellTemplate*>(c)->GetText(2) == text;
        });
        if (cell == grid->GetCells().end()) {
            ADD_FAILURE() << "no template " << text;
            return nullptr;
        }
        const RECT* item = (*cell)->GetItemRect();
        Click(grid->GetSafeHwnd(), POINT { (item->left + item->right) / 2, item->top + 60 });
        PumpUntil([&] { return Current<LumarcScenePrintPhoto3>() != nullptr; });
        return Current<LumarcScenePrintPhoto3>();
    }
};

TEST_F(ShippedTemplatesSceneTest, ThePaperStepListsThemUnderTheirMakerAndTheOneChosenLaysOutThePreview)
{
    MakeWizard();
    const COLORREF colours[4] = { RGB(220, 30, 30), RGB(30, 180, 40), RGB(40, 60, 220), RGB(230, 200, 20) };
    std::vector<std::string> photos;
    for (int i = 0; i < 4; ++i)
        photos.push_back(WritePhoto(m_photos.Path(), std::to_string(i) + ".jpg", GetRValue(colours[i]),
                                    GetGValue(colours[i]), GetBValue(colours[i])));
    HandOver(photos);
    auto* form = ChooseAllAndGoToPaper();
    ASSERT_TRUE(form);
    const std::vector<std::string>& names = form->GetCategoryNames();
    const auto maker = std::find(names.begin(), names.end(), kShippedMaker);
    ASSERT_NE(maker, names.end()) << "a category of the shipped templates' maker";
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(form->GetCategoryButtons().at(i)->IsEnabled() != FALSE, names[i] == kShippedMaker)
            << names[i] << ": only the category with templates can be chosen";
    // The first category with templates is shown: every shipped template, in the folder's order.
    TemplateRenderWnd* grid = form->GetGrid();
    const std::string folder = TemplateRenderWnd::TemplateFolder();
    std::vector<std::string> shown;
    for (RenderCell* cell : grid->GetCells())
        shown.push_back(cell->GetPath() ? cell->GetPath() : "");
    EXPECT_EQ(shown, ShippedFileNames(folder));
    ASSERT_TRUE(PumpUntil([&] {
        return std::all_of(grid->GetCells().begin(), grid->GetCells().end(),
                           [](RenderCell* cell) { return cell->IsImageReady() != FALSE; });
    })) << "every mask is drawn";
    lum::user::PumpUntilIdle();
    SavePicture(Frame()->GetSafeHwnd(), "shipped-templates");

    // Four photos on the A4 four-up sheet: one page, each frame with its photo.
    const auto fourUp = std::find_if(grid->GetCells().begin(), grid->GetCells().end(), [](RenderCell* cell) {
        return static_cast<RenderCellTemplate*>(cell)->GetText(2) == "A4 4-up";
    });
    ASSERT_NE(fourUp, grid->GetCells().end());
    const std::string chosen = (*fourUp)->GetPath();
    const RECT* item = (*fourUp)->GetItemRect();
    // The step goes, and the grid with it.
    Click(grid->GetSafeHwnd(), POINT { (item->left + item->right) / 2, item->top + 60 });
    ASSERT_TRUE(PumpUntil([&] { return Current<LumarcScenePrintPhoto3>() != nullptr; }));
    std::string layout;
    Values().GetString("Paper Layout", layout);
    EXPECT_EQ(layout, folder + "/" + chosen);

    auto* print = Current<LumarcScenePrintPhoto3>();
    EXPECT_EQ(print->GetPageBar()->GetSelector().GetEntryCount(), 1);
    UIPrintPreviewWnd* preview = print->GetPreview();
    ASSERT_TRUE(PumpUntil([&] { return preview->GetImage() != nullptr; }));
    // Each frame's middle (in millimetres) shows its photo.
    const double middles[4][2] = { { 56.25, 78 }, { 153.75, 78 }, { 56.25, 219 }, { 153.75, 219 } };
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(NearColour(PreviewColourAt(preview->GetImage(), middles[i][0], middles[i][1]), colours[i]))
            << "frame " << i;
    lum::user::PumpUntilIdle();
    SavePicture(Frame()->GetSafeHwnd(), "shipped-templates-preview");
}

// The 10 x 15 cm borderless template: the printer's dialog shows that sheet,
// not the A4 its paper code names; borderless printing chosen on the print
// step is still chosen when the user comes back to it; and the page printed
// is the sheet, photo to its edges.
TEST_F(ShippedTemplatesSceneTest, TheTenByFifteenSheetIsThePrintersPaperAndBorderlessStaysChosen)
{
    std::string error;
    lum::print::test::PrivateCups* cups = lum::print::test::PrivateCups::Get(&error);
    ASSERT_TRUE(cups) << error;
    MakeWizard();
    HandOver({ WritePhoto(m_photos.Path(), "red.jpg", 220, 30, 30) });
    auto* form = ChooseAllAndGoToPaper();
    ASSERT_TRUE(form);
    const std::vector<std::string> categories = form->GetCategoryNames();
    LumarcScenePrintPhoto3* print = Choose(form, "10 x 15 cm");
    ASSERT_TRUE(print);
    UIPrintSettingPanel* panel = print->GetPanel();
    ASSERT_EQ(panel->GetPrinterName(), "lumarchive-test");
    UIBitmapButton* box = panel->GetBorderlessBox();
    ASSERT_TRUE(box && box->IsWindowVisible());
    EXPECT_FALSE(box->IsOn()) << "the queue starts with borders";
    Click(box->GetSafeHwnd(), POINT { 10, 10 });
    ASSERT_TRUE(box->IsOn());
    EXPECT_TRUE(print->GetPreview()->IsNoMargin());

    // The printer's dialog shows the sheet as its paper, borderless; confirmed, both stay.
    auto dialog = [] { return shelltest::ShownWindow("lumarchive-test Properties"); };
    std::string paper;
    bool borderless = false;
    shelltest::WhenReady(dialog, [&] {
        HWND window = dialog();
        UpdateWindow(window);
        lum::user::SaveTestPicture(lum::user::GrabWindowPixels(window), "print-properties-10x15");
        HWND papers = FindWindowEx(window, nullptr, "ComboBox", nullptr);
        const LRESULT chosen = SendMessage(papers, CB_GETCURSEL, 0, 0);
        char text[64] = {};
        if (chosen >= 0 && SendMessage(papers, CB_GETLBTEXTLEN, WPARAM(chosen), 0) < LRESULT(sizeof text))
            SendMessage(papers, CB_GETLBTEXT, WPARAM(chosen), LPARAM(text));
        paper = text;
        borderless = SendMessage(FindWindowEx(window, nullptr, "Button", "Print without borders"), BM_GETCHECK, 0, 0)
            == BST_CHECKED;
        shelltest::QueueClickAtMiddle(GetDlgItem(window, IDOK));
    });
    Click(panel->GetPropertiesButton()->GetSafeHwnd(), POINT { 20, 10 });
    EXPECT_EQ(paper, "100 x 150 mm");
    EXPECT_TRUE(borderless);
    lum::print::PrinterInfo* printer = panel->GetPrinterManager().GetPrinter(panel->GetPrinterIndex());
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->GetDevMode()->dmPaperWidth, 1000);
    EXPECT_EQ(printer->GetDevMode()->dmPaperLength, 1500);

    // Back to the paper step and on again with the same template.
    ClickMiddle(print->GetButtons().back->GetSafeHwnd());
    form = Current<LumarcScenePrintPhoto2>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->GetCategoryNames(), categories) << "each category once, as on the first visit";
    EXPECT_EQ(form->GetCategoryButtons().size(), categories.size());
    print = Choose(form, "10 x 15 cm");
    ASSERT_TRUE(print);
    panel = print->GetPanel();
    box = panel->GetBorderlessBox();
    ASSERT_TRUE(box && box->IsWindowVisible());
    EXPECT_TRUE(box->IsOn()) << "borderless printing stays chosen";
    int on = 0;
    EXPECT_EQ(panel->GetPrinterManager().GetBorderless(panel->GetPrinterIndex(), &on), 1);
    EXPECT_EQ(on, 1) << "on the printer the job uses";
    EXPECT_TRUE(print->GetPreview()->IsNoMargin());
    lum::user::PumpUntilIdle();
    SavePicture(Frame()->GetSafeHwnd(), "print-10x15-again");

    const int before = cups->LastJobId("lumarchive-test");
    ClickMiddle(print->GetPrintAllButton()->GetSafeHwnd());
    const auto jobs = cups->JobsAfter("lumarchive-test", before);
    ASSERT_EQ(jobs.size(), 1u);
    const std::string pdf = cups->SpoolDocument(jobs[0].id);
    int pages = 0;
    double width = 0, height = 0;
    ASSERT_TRUE(lum::print::test::PdfFacts(pdf, &pages, &width, &height));
    EXPECT_NEAR(width, 283.5, 2) << "100 mm";
    EXPECT_NEAR(height, 425.2, 2) << "150 mm";
    lum::print::test::Raster raster;
    ASSERT_TRUE(lum::print::test::RasterisePdf(pdf, 50, raster));
    for (const POINT corner : { POINT { 1, 1 }, POINT { raster.width - 2, raster.height - 2 } }) {
        const unsigned char* p = raster.At(corner.x, corner.y);
        EXPECT_TRUE(NearColour(RGB(p[0], p[1], p[2]), RGB(220, 30, 30)))
            << "the photo reaches the sheet's corner: " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
}

} // namespace
} // namespace printuitest
