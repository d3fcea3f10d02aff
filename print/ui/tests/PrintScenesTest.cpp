// The print wizard in the program's real main frame: the photo step that
// will not go on without a photo, the remembered position shift, and a whole
// print from three photos through a two-up template to the tests' print
// scheduler, with the pages where the preview showed them.
#include "PrintWizardTest.h"
#include "PrivateCups.h"

#include "print/ui/LumarcScenePrintPhoto3.h"
#include "print/ui/TemplateRenderWnd.h"
#include "print/ui/UIPageNavBar.h"
#include "print/ui/UIPrintPreviewWnd.h"
#include "print/ui/UIPrintSettingPanel.h"
#include "resources/print_ids.h"
#include "resources/uikit_dialogs_ids.h"

#include "render/RenderCell.h"
#include "render/RenderCellTemplate.h"
#include "uikit/UIMessageHeader.h"
#include "uikit/UIWizardStepBar.h"
#include "uikit/UIWizardStepButton.h"

#include "test_cut_photos.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace printuitest {
namespace {

class PrintScenesTest : public PrintWizardTest {
protected:
    void SetUp() override
    {
        PrintWizardTest::SetUp();
        uitest::PrivateRegistry::SetMachineString(nullptr, "TemplatePath", m_templates.Path().c_str());
    }

    // Photos of `names` (red, green, blue) two a page, handed over with the
    // private scheduler's printer: the print step once it has shown and
    // checked them without a word, their paths in `paths`; null (with a
    // failure) when it does not come so.
    LumarcScenePrintPhoto3* ToQuietPrintStep(const std::array<const char*, 3>& names, std::array<std::string, 3>* paths)
    {
        WriteTemplate(m_templates.Path(), "twoup", "Acme", TwoUp(), "Two photos");
        *paths = { WritePhoto(m_photos.Path(), names[0], 220, 30, 30), WritePhoto(m_photos.Path(), names[1], 30, 180, 40),
                   WritePhoto(m_photos.Path(), names[2], 40, 60, 220) };
        MakeWizard();
        HandOver({ (*paths)[0], (*paths)[1], (*paths)[2] });
        auto* form = ChooseAllAndGoToPaper();
        if (!form || form->GetGrid()->GetCells().size() != 1u) {
            ADD_FAILURE() << "no paper step with the one two-up layout";
            return nullptr;
        }
        TemplateRenderWnd* grid = form->GetGrid();
        const RECT* cell = grid->GetCells()[0]->GetItemRect();
        Click(grid->GetSafeHwnd(), POINT { (cell->left + cell->right) / 2, cell->top + 60 });
        if (!PumpUntil([&] { return Current<LumarcScenePrintPhoto3>() != nullptr; })) {
            ADD_FAILURE() << "no print step";
            return nullptr;
        }
        ::Sleep(500);
        lum::user::PumpUntilIdle();
        if (!m_prompts.texts.empty()) {
            ADD_FAILURE() << m_prompts.texts.front();
            return nullptr;
        }
        return Current<LumarcScenePrintPhoto3>();
    }

    // Three photos two a page; once the print step shows and has checked
    // them, `change` acts on the second one's file. Each print button (this
    // page with it, this page without it, all pages) must then name it, and
    // no other photo, in a box of `words` just before asking whether to
    // start, and show no box of `otherWords`.
    void ExpectNamedBeforePrinting(const char* name, UINT words, UINT otherWords,
                                   const std::function<void(const std::string&)>& change)
    {
        std::string error;
        ASSERT_TRUE(lum::print::test::PrivateCups::Get(&error)) << error;
        WriteTemplate(m_templates.Path(), "twoup", "Acme", TwoUp(), "Two photos");
        const std::string changed = WritePhoto(m_photos.Path(), name, 30, 180, 40);
        MakeWizard();
        HandOver({ WritePhoto(m_photos.Path(), "1.jpg", 220, 30, 30), changed,
                   WritePhoto(m_photos.Path(), "3.jpg", 40, 60, 220) });
        auto* form = ChooseAllAndGoToPaper();
        ASSERT_TRUE(form);
        TemplateRenderWnd* grid = form->GetGrid();
        ASSERT_EQ(grid->GetCells().size(), 1u);
        const RECT* cell = grid->GetCells()[0]->GetItemRect();
        Click(grid->GetSafeHwnd(), POINT { (cell->left + cell->right) / 2, cell->top + 60 });
        ASSERT_TRUE(PumpUntil([&] { return Current<LumarcScenePrintPhoto3>() != nullptr; }));
        auto* print = Current<LumarcScenePrintPhoto3>();
        ::Sleep(500);
        lum::user::PumpUntilIdle();
        ASSERT_TRUE(m_prompts.texts.empty()) << "every photo read when the step showed: " << m_prompts.texts.front();

        change(changed);
        // The fixture's prompts answer again once this test's go (left after them).
        const auto restore = std::unique_ptr<ScriptedPrompts, void (*)(ScriptedPrompts*)>(
            &m_prompts, [](ScriptedPrompts* prompts) { SetPrintPrompts(prompts); });
        // Every question answered Cancel: nothing is sent to the printer.
        const auto cancelling = std::make_unique<ScriptedPrompts>(IDCANCEL);
        // Only the box of the photos changed since the step showed counts: the
        // step's own check, should it still run on a busy machine, tells its
        // findings apart.
        const auto boxOf = [&](UINT id) -> int {
            const std::string text = LoadPrintString(id);
            const std::string prefix = text.substr(0, text.find("%s"));
            EXPECT_FALSE(prefix.empty());
            for (size_t i = 0; i < cancelling->texts.size(); ++i)
                if (cancelling->texts[i].rfind(prefix, 0) == 0)
                    return int(i);
            return -1;
        };
        const auto naming = [&](const char* photo) {
            const int box = boxOf(words);
            return box >= 0 && cancelling->texts[size_t(box)].find(photo) != std::string::npos;
        };
        struct Case {
            const char* what;
            int page; // -1: Print All Pages
            bool named;
        };
        for (const Case& c : { Case { "this page, the one with the photo", 0, true },
                               Case { "this page, a page without it", 1, false }, Case { "all pages", -1, true } }) {
            SCOPED_TRACE(c.what);
            cancelling->texts.clear();
            if (c.page >= 0 && print->GetShownPage() != c.page) {
                UIPageNavBar* bar = print->GetPageBar();
                Click(bar->GetSelector().GetSafeHwnd(),
                      bar->GetSelector().GetCellRects().at(size_t(c.page)).CenterPoint());
                ASSERT_TRUE(PumpUntil([&] { return print->GetShownPage() == c.page; }));
            }
            ClickMiddle((c.page >= 0 ? print->GetPrintPageButton() : print->GetPrintAllButton())->GetSafeHwnd());
            ASSERT_TRUE(PumpUntil([&] { return cancelling->Said(IDS_PRINT_ASK); })) << "asked to start";
            EXPECT_EQ(naming(name), c.named);
            EXPECT_FALSE(naming("1.jpg"));
            EXPECT_FALSE(naming("3.jpg"));
            EXPECT_EQ(boxOf(otherWords), -1) << "told apart from the other kind";
            if (c.named) {
                const int box = boxOf(words);
                ASSERT_GE(box, 0);
                ASSERT_LT(size_t(box) + 1, cancelling->texts.size());
                EXPECT_EQ(cancelling->texts[size_t(box) + 1], LoadPrintString(IDS_PRINT_ASK))
                    << "named before the question";
            } else {
                EXPECT_EQ(boxOf(words), -1) << "no box for a page whose photos are as laid out";
            }
        }
    }

    uitest::TempFolder m_templates;
};

TEST_F(PrintScenesTest, ThePhotoStepGoesOnOnlyWithAPhotoChosen)
{
    MakeWizard();
    HandOver({ WritePhoto(m_photos.Path(), "a.jpg", 200, 0, 0), WritePhoto(m_photos.Path(), "b.jpg", 0, 200, 0) });
    Manager()->ChangeScene(scenes::kPrintSelectPhotos);
    ASSERT_TRUE(Current<LumarcScenePrintPhoto>());
    auto* step = Current<LumarcScenePrintPhoto>();
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->GetStepBar()->GetStep(2)->IsEnabled()) << "no layout chosen yet";
    ClickMiddle(step->GetButtons().next->GetSafeHwnd());
    EXPECT_TRUE(m_prompts.Said(IDS_PRINT_NO_PHOTO));
    EXPECT_EQ(Current<LumarcScenePrintPhoto>(), step) << "stays";

    ClickMiddle(step->GetSelectAllButton()->GetSafeHwnd());
    EXPECT_EQ(step->GetGrid()->GetTotalCount(), 2);
    EXPECT_NE(step->GetHeader()->GetText(1).find('2'), std::string::npos) << step->GetHeader()->GetText(1);
    EXPECT_TRUE(PumpUntil([&] {
        ImageSelectWnd* grid = step->GetGrid();
        for (int i = 0; i < grid->GetCellCount(); ++i)
            if (!grid->GetCell(i)->IsImageReady())
                return false;
        return true;
    }));
    SavePicture(Frame()->GetSafeHwnd(), "scene-photos");
    ClickMiddle(step->GetSecondNextButton()->GetSafeHwnd());
    ASSERT_TRUE(Current<LumarcScenePrintPhoto2>());
    const PrintPhotoList& handed = Values().GetPrintPhotos();
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].selected, 1);
    EXPECT_EQ(handed[1].selected, 1);
    EXPECT_FALSE(Current<LumarcScenePrintPhoto2>()->GetButtons().next->IsEnabled()) << "no layout chosen yet";
}

TEST_F(PrintScenesTest, ThePositionShiftIsReadAndStoredBack)
{
    const struct {
        DWORD stored;
        float offset;
        DWORD back;
    } cases[] = { { 103, 0.3f, 103 }, { 100, 0.0f, 100 }, { 1, -9.9f, 1 },
                  { 0, -9.9f, 1 }, // beyond the spins' reach: kept at their end
                  { 250, 0.0f, 100 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const RegKey key(RegKey::UserProgramVersion, "Print");
        key.SetDWORD("topmargin", c.stored);
        key.SetDWORD("leftmargin", 100);
        {
            PrintPhotoSceneInterface3 scene;
            EXPECT_NEAR(scene.GetSettings().topOffset, c.offset, 1e-4);
            EXPECT_EQ(scene.GetSettings().leftOffset, 0.0f);
        }
        DWORD back = 0;
        key.GetDWORD("topmargin", &back);
        EXPECT_EQ(back, c.back);
    }
}

// The shift lives in the versioned "Print" key, beside the program's other
// settings; one an earlier build kept in the unversioned key is taken over.
TEST_F(PrintScenesTest, ThePositionShiftIsKeptInTheVersionedKeyAndAnEarlierOneTakenOver)
{
    ASSERT_TRUE(RegKey(RegKey::MachineProgram, nullptr).SetString("CurrentVersion", "2.0"));
    const RegKey versioned(RegKey::UserProgramVersion, "Print");
    const RegKey unversioned(RegKey::UserProgram, "Print");
    ASSERT_NE(versioned.GetPath(), unversioned.GetPath());
    {
        PrintPhotoSceneInterface3 scene; // a fresh home: the unversioned key is not made
    }
    HKEY probe = nullptr;
    EXPECT_NE(RegOpenKeyEx(unversioned.GetRoot(), unversioned.GetPath().c_str(), 0, KEY_QUERY_VALUE, &probe),
              ERROR_SUCCESS);
    versioned.DeleteValue("topmargin");
    versioned.DeleteValue("leftmargin");
    unversioned.SetDWORD("topmargin", 103);
    unversioned.SetDWORD("leftmargin", 95);
    {
        PrintPhotoSceneInterface3 scene;
        EXPECT_NEAR(scene.GetSettings().topOffset, 0.3f, 1e-4);
        EXPECT_NEAR(scene.GetSettings().leftOffset, -0.5f, 1e-4);
    }
    DWORD top = 0, left = 0;
    EXPECT_TRUE(versioned.GetDWORD("topmargin", &top));
    EXPECT_TRUE(versioned.GetDWORD("leftmargin", &left));
    EXPECT_EQ(top, 103u);
    EXPECT_EQ(left, 95u);

    versioned.SetDWORD("topmargin", 110);
    {
        PrintPhotoSceneInterface3 scene;
        EXPECT_NEAR(scene.GetSettings().topOffset, 1.0f, 1e-4) << "the versioned value wins";
    }
}

// Photos handed over that do not decode (a JPEG cut short, an empty file,
// random bytes) keep their frames empty, as each photo keeps its place on
// the pages: the user is told once which photos those are, before printing.
TEST_F(PrintScenesTest, PhotosThatDoNotDecodeAreNamedBeforePrinting)
{
    WriteTemplate(m_templates.Path(), "twoup", "Acme", TwoUp(), "Two photos");
    const std::string red = WritePhoto(m_photos.Path(), "1.jpg", 220, 30, 30);
    const std::string blue = WritePhoto(m_photos.Path(), "5.jpg", 40, 60, 220);
    // A camera-like photo, cut off where its picture data begins (one cut
    // further shows, and prints, what its data holds, the rest grey).
    const std::string cut = (m_photos.Path() / "2 cut.jpg").string();
    {
        const std::vector<BYTE> whole = lum::print::test::EncodeJpegOf(
            640, 480, [](int x, int y) { return std::array<BYTE, 3> { BYTE(x * 7 ^ y * 13), BYTE(x * y), BYTE(x + y * 3) }; });
        lum::print::test::WriteBytes(cut, std::vector<BYTE>(whole.begin(), whole.begin() + long(lum::test::PictureDataStart(whole))));
    }
    const std::string empty = (m_photos.Path() / "3 empty.jpg").string();
    lum::print::test::WriteBytes(empty, {});
    const std::string noise = (m_photos.Path() / "4 noise.jpg").string();
    std::vector<BYTE> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = BYTE(i * 2654435761u >> 13);
    lum::print::test::WriteBytes(noise, bytes);
    MakeWizard();
    HandOver({ red, cut, empty, noise, blue });
    auto* form = ChooseAllAndGoToPaper();
    ASSERT_TRUE(form);
    TemplateRenderWnd* grid = form->GetGrid();
    ASSERT_EQ(grid->GetCells().size(), 1u);
    m_prompts.texts.clear();
    const RECT* cell = grid->GetCells()[0]->GetItemRect();
    Click(grid->GetSafeHwnd(), POINT { (cell->left + cell->right) / 2, cell->top + 60 });
    ASSERT_TRUE(PumpUntil([&] { return Current<LumarcScenePrintPhoto3>() != nullptr; }));
    auto* print = Current<LumarcScenePrintPhoto3>();
    const auto told = [&] {
        std::vector<std::string> texts;
        for (const std::string& text : m_prompts.texts)
            if (text.find(".jpg") != std::string::npos)
                texts.push_back(text);
        return texts;
    };
    EXPECT_TRUE(PumpUntil([&] { return !told().empty(); })) << "the user hears of the photos that do not print";
    lum::user::PumpUntilIdle();
    ASSERT_EQ(told().size(), 1u) << "once, for all of them";
    const std::string text = told()[0];
    for (const char* name : { "2 cut.jpg", "3 empty.jpg", "4 noise.jpg" })
        EXPECT_NE(text.find(name), std::string::npos) << name << " in: " << text;
    for (const char* name : { "1.jpg", "5.jpg" })
        EXPECT_EQ(text.find(name), std::string::npos) << name << " prints, not named";

    EXPECT_EQ(print->GetPageBar()->GetSelector().GetEntryCount(), 3) << "five photos, two to a page";
    UIPrintPreviewWnd* preview = print->GetPreview();
    ASSERT_TRUE(PumpUntil([&] { return preview->GetImage() != nullptr; }));
    EXPECT_TRUE(NearColour(PreviewColourAt(preview->GetImage(), 105, 79), RGB(220, 30, 30)));
    lum::user::PumpUntilIdle();
    SavePicture(Frame()->GetSafeHwnd(), "scene-print-left-out");
}

// The photos are checked after the step shows; a step left before the check
// ends says nothing afterwards (over another step, or none), and coming back
// tells the photos once.
TEST_F(PrintScenesTest, AStepLeftBeforeItsPhotoCheckEndsTellsNothing)
{
    WriteTemplate(m_templates.Path(), "twoup", "Acme", TwoUp(), "Two photos");
    std::vector<std::string> paths;
    // Enough camera-sized photos that their check lasts beyond the step's first moment.
    for (int i = 0; i < 8; ++i) {
        paths.push_back((m_photos.Path() / ("camera" + std::to_string(i) + ".jpg")).string());
        lum::print::test::WriteBytes(paths.back(), lum::print::test::EncodeJpegOf(3000, 2000, [i](int x, int y) {
            return std::array<BYTE, 3> { BYTE(x * 7 ^ y * 13), BYTE(x * y + i), BYTE(x + y * 3) };
        }));
    }
    const std::string empty = (m_photos.Path() / "empty.jpg").string();
    lum::print::test::WriteBytes(empty, {});
    paths.push_back(empty);
    MakeWizard();
    HandOver(paths);
    auto* form = ChooseAllAndGoToPaper();
    ASSERT_TRUE(form);
    TemplateRenderWnd* grid = form->GetGrid();
    ASSERT_EQ(grid->GetCells().size(), 1u);
    const RECT* cell = grid->GetCells()[0]->GetItemRect();
    const POINT middle { (cell->left + cell->right) / 2, cell->top + 60 };
    const auto told = [&] {
        size_t count = 0;
        for (const std::string& text : m_prompts.texts)
            count += text.find("empty.jpg") != std::string::npos;
        return count;
    };
    m_prompts.texts.clear();
    Click(grid->GetSafeHwnd(), middle);
    ASSERT_TRUE(PumpUntil([&] { return Current<LumarcScenePrintPhoto3>() != nullptr; }));
    const size_t toldBeforeLeaving = told();
    Manager()->ChangeScene(scenes::kPrintSelectForm);
    ASSERT_TRUE(PumpUntil([&] { return Current<LumarcScenePrintPhoto2>() != nullptr; }));
    ::Sleep(1500);
    lum::user::PumpUntilIdle();
    EXPECT_EQ(told(), toldBeforeLeaving) << "nothing told once the step is left";

    // Back on the step, the check runs again and ends while it shows.
    m_prompts.texts.clear();
    form = Current<LumarcScenePrintPhoto2>();
    grid = form->GetGrid();
    ASSERT_EQ(grid->GetCells().size(), 1u);
    Click(grid->GetSafeHwnd(), middle);
    ASSERT_TRUE(PumpUntil([&] { return Current<LumarcScenePrintPhoto3>() != nullptr; }));
    EXPECT_TRUE(PumpUntil([&] { return told() > 0; }));
    lum::user::PumpUntilIdle();
    EXPECT_EQ(told(), 1u) << "one box";
}

// A photo moved or deleted while the print step shows (its check long over)
// prints as a black box: Print names it, for the pages to print only, before
// asking whether to start.
TEST_F(PrintScenesTest, APhotoGoneWhileTheStepShowsIsNamedBeforePrintingStarts)
{
    ExpectNamedBeforePrinting("2 gone.jpg", IDS_PRINT_PHOTOS_GONE, IDS_PRINT_PHOTOS_CHANGED,
                              [](const std::string& path) { ASSERT_TRUE(std::filesystem::remove(path)); });
}

// A photo another program replaces while the print step shows prints as the
// file is now (maybe the other way up from its frame's turn), not as the
// preview showed it: Print names it, for the pages to print only, before
// asking whether to start.
TEST_F(PrintScenesTest, APhotoReplacedWhileTheStepShowsIsNamedBeforePrintingStarts)
{
    ExpectNamedBeforePrinting("2 replaced.jpg", IDS_PRINT_PHOTOS_CHANGED, IDS_PRINT_PHOTOS_GONE,
                              [](const std::string& path) {
                                  // Another program writes a portrait photo beside it and renames it over.
                                  const std::string beside = path + ".tmp";
                                  lum::print::test::WriteBytes(beside,
                                                               lum::print::test::EncodeJpeg(84, 120, 200, 200, 30));
                                  std::filesystem::rename(beside, path);
                              });
}

// Clicks the progress window's Cancel once the printer took the first page of
// the job (the second page's document has begun).
struct CancelOnceAPageWent {
    lum::print::test::PrivateCups* cups { nullptr };
    int before { 0 };
    bool clicked { false };
};
CancelOnceAPageWent g_cancel;

void CALLBACK CancelWhenAPageWent(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (g_cancel.clicked || g_cancel.cups->JobsAfter("lumarchive-test", g_cancel.before, 0).size() < 2)
        return;
    HWND button = GetDlgItem(GetActiveWindow(), IDC_DUAL_PROGRESS_CANCEL);
    if (!button)
        return;
    KillTimer(nullptr, timer);
    g_cancel.clicked = true;
    RECT shown {};
    GetWindowRect(button, &shown);
    const POINT middle { (shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2 };
    lum::user::InjectMouse(WM_MOUSEMOVE, middle);
    lum::user::InjectMouse(WM_LBUTTONDOWN, middle);
    lum::user::InjectMouse(WM_LBUTTONUP, middle);
}

TEST_F(PrintScenesTest, ThreePhotosOnATwoUpLayoutPrintWhereThePreviewShowedThem)
{
    std::string error;
    lum::print::test::PrivateCups* cups = lum::print::test::PrivateCups::Get(&error);
    ASSERT_TRUE(cups) << error;
    const int before = cups->LastJobId("lumarchive-test");
    WriteTemplate(m_templates.Path(), "twoup", "Acme", TwoUp(), "Two photos");
    const COLORREF colours[3] = { RGB(220, 30, 30), RGB(30, 180, 40), RGB(40, 60, 220) };
    MakeWizard();
    HandOver({ WritePhoto(m_photos.Path(), "1.jpg", 220, 30, 30), WritePhoto(m_photos.Path(), "2.jpg", 30, 180, 40),
               WritePhoto(m_photos.Path(), "3.jpg", 40, 60, 220) });
    auto* form = ChooseAllAndGoToPaper();
    ASSERT_TRUE(form);
    TemplateRenderWnd* grid = form->GetGrid();
    ASSERT_EQ(grid->GetCells().size(), 1u) << "the maker's category is shown first";
    lum::user::PumpUntilIdle();
    SavePicture(Frame()->GetSafeHwnd(), "scene-form");
    const RECT* cell = grid->GetCells()[0]->GetItemRect();
    Click(grid->GetSafeHwnd(), POINT { (cell->left + cell->right) / 2, cell->top + 60 });
    ASSERT_TRUE(PumpUntil([&] { return Current<LumarcScenePrintPhoto3>() != nullptr; }));
    EXPECT_EQ(Values().GetPrintPhotos().size(), 3u);

    auto* print = Current<LumarcScenePrintPhoto3>();
    UIPageNavBar* bar = print->GetPageBar();
    ASSERT_EQ(bar->GetSelector().GetEntryCount(), 2) << "three photos, two to a page";
    UIPrintPreviewWnd* preview = print->GetPreview();
    ASSERT_TRUE(PumpUntil([&] { return preview->GetImage() != nullptr; }));
    // The preview's page: each frame's centre shows its photo.
    auto previewAt = [&](double xMm, double yMm) { return PreviewColourAt(preview->GetImage(), xMm, yMm); };
    EXPECT_TRUE(NearColour(previewAt(105, 79), colours[0]));
    EXPECT_TRUE(NearColour(previewAt(105, 218), colours[1]));
    lum::user::PumpUntilIdle();
    SavePicture(Frame()->GetSafeHwnd(), "scene-print");
    const CRect second = bar->GetSelector().GetCellRects().at(1);
    Click(bar->GetSelector().GetSafeHwnd(), second.CenterPoint());
    ASSERT_TRUE(PumpUntil([&] { return print->GetShownPage() == 1; }));
    EXPECT_EQ(preview->GetPage(), 1);
    EXPECT_TRUE(NearColour(previewAt(105, 79), colours[2]));
    EXPECT_TRUE(NearColour(previewAt(105, 218), RGB(255, 255, 255))) << "the second frame of page 2 stays empty";

    ASSERT_EQ(print->GetPanel()->GetPrinterName(), "lumarchive-test");
    ClickMiddle(print->GetPrintAllButton()->GetSafeHwnd());
    EXPECT_TRUE(m_prompts.Said(IDS_PRINT_ASK));
    // Every page is a document of its own.
    const auto jobs = cups->JobsAfter("lumarchive-test", before);
    ASSERT_EQ(jobs.size(), 2u);
    const COLORREF expected[2][2] = { { colours[0], colours[1] }, { colours[2], RGB(255, 255, 255) } };
    for (size_t page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(jobs[page].state, 9);
        const std::string pdf = cups->SpoolDocument(jobs[page].id);
        int pages = 0;
        double width = 0, height = 0;
        ASSERT_TRUE(lum::print::test::PdfFacts(pdf, &pages, &width, &height));
        EXPECT_EQ(pages, 1);
        EXPECT_NEAR(width, 595, 2);
        EXPECT_NEAR(height, 842, 2);
        lum::print::test::Raster raster;
        ASSERT_TRUE(lum::print::test::RasterisePdf(pdf, 20, raster));
        for (int frame = 0; frame < 2; ++frame) {
            const unsigned char* p = raster.At(raster.width / 2, int(raster.height * (frame ? 218.0 : 79.0) / 297.0));
            EXPECT_TRUE(NearColour(RGB(p[0], p[1], p[2]), expected[page][frame]))
                << "frame " << frame << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
        }
    }
    // A queue that refuses the document: the job does not end as done, and the user hears of it.
    ASSERT_TRUE(cups->SetAccepting("lumarchive-test", false));
    m_prompts.texts.clear();
    EXPECT_EQ(print->Print(1), 0);
    EXPECT_TRUE(m_prompts.Said(IDS_PRINT_FAILED));
    cups->SetAccepting("lumarchive-test", true);

    // A queue that stops taking pages once the first is on its way: the user
    // is told how many of the pages it took, not only that it failed.
    {
        const int first = cups->LastJobId("lumarchive-test");
        std::atomic<bool> printed { false };
        std::thread refuser([&] {
            while (!printed) {
                if (cups->LastJobId("lumarchive-test") > first) {
                    cups->SetAccepting("lumarchive-test", false);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        m_prompts.texts.clear();
        EXPECT_EQ(print->Print(-1), 0);
        printed = true;
        refuser.join();
        cups->SetAccepting("lumarchive-test", true);
        char stopped[512];
        std::snprintf(stopped, sizeof stopped, LoadPrintString(IDS_PRINT_STOPPED_AFTER).c_str(), 1, 2);
        EXPECT_NE(std::find(m_prompts.texts.begin(), m_prompts.texts.end(), std::string(stopped)), m_prompts.texts.end())
            << (m_prompts.texts.empty() ? std::string("nothing said") : m_prompts.texts.back());
        EXPECT_EQ(cups->JobsAfter("lumarchive-test", first).size(), 1u) << "the first page printed, the second never began";
    }

    // Cancelled once the printer took the first page: that page prints all
    // the same, and the user is told so rather than left to think none will.
    {
        const int first = cups->LastJobId("lumarchive-test");
        g_cancel = { cups, first, false };
        m_prompts.texts.clear();
        const UINT_PTR timer = SetTimer(nullptr, 0, 5, CancelWhenAPageWent);
        EXPECT_EQ(print->Print(-1), 0);
        KillTimer(nullptr, timer);
        ASSERT_TRUE(g_cancel.clicked) << "the job ended before the second page began";
        int taken = 0;
        for (const auto& job : cups->JobsAfter("lumarchive-test", first))
            taken += job.state == 9;
        ASSERT_GE(taken, 1);
        char cancelled[512];
        std::snprintf(cancelled, sizeof cancelled, LoadPrintString(IDS_PRINT_CANCELLED_AFTER).c_str(), taken, 2);
        EXPECT_NE(std::find(m_prompts.texts.begin(), m_prompts.texts.end(), std::string(cancelled)),
                  m_prompts.texts.end())
            << (m_prompts.texts.empty() ? std::string("nothing said") : m_prompts.texts.back());
    }

    // Leaving keeps the printer for the next visit.
    ClickMiddle(print->GetButtons().back->GetSafeHwnd());
    ASSERT_TRUE(Current<LumarcScenePrintPhoto2>());
    auto* controller = dynamic_cast<PrintPhotoSceneInterface3*>(Manager()->GetController(scenes::kPrint.group, scenes::kPrint.scene));
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->GetSettings().printerName, "lumarchive-test");
}

// Prompts that answer OK and, while the question whether to start is on the
// screen, let another program take a photo away.
class PromptsThatMovePhotos : public ScriptedPrompts {
public:
    int Show(const std::string& text, UINT style) override
    {
        if (text == LoadPrintString(IDS_PRINT_ASK) && onAsk) {
            onAsk();
            onAsk = nullptr;
        }
        return ScriptedPrompts::Show(text, style);
    }
    std::function<void()> onAsk;
};

// Photos taken away after the step showed: one before Print (named before
// the question), one while the question is open (named once it is answered,
// and the question put again: the sheet would otherwise go to the printer
// with an empty frame before the user heard of it). The pages print with
// those frames empty, and neither photo is named a second time afterwards.
TEST_F(PrintScenesTest, APhotoGoneBeforeOrWhileAskedIsNamedAndAskedAgainBeforePrinting)
{
    std::string error;
    lum::print::test::PrivateCups* cups = lum::print::test::PrivateCups::Get(&error);
    ASSERT_TRUE(cups) << error;
    std::array<std::string, 3> paths;
    auto* print = ToQuietPrintStep({ "1.jpg", "2 early.jpg", "3 late.jpg" }, &paths);
    ASSERT_TRUE(print);
    const std::string early = paths[1], late = paths[2];

    const auto restore = std::unique_ptr<ScriptedPrompts, void (*)(ScriptedPrompts*)>(
        &m_prompts, [](ScriptedPrompts* prompts) { SetPrintPrompts(prompts); });
    const auto prompts = std::make_unique<PromptsThatMovePhotos>();
    const std::filesystem::path away = m_photos.Path() / "away";
    std::filesystem::create_directory(away);
    std::filesystem::rename(early, away / "2 early.jpg");
    prompts->onAsk = [&] { std::filesystem::rename(late, away / "3 late.jpg"); };
    const int before = cups->LastJobId("lumarchive-test");
    print->Print(-1);
    const auto printedJobs = cups->JobsAfter("lumarchive-test", before);
    ASSERT_EQ(printedJobs.size(), 2u) << "both pages printed, without the photos that are gone";
    // The frames of the gone photos are left paper white: no black box, no
    // thumbnail passed off as the photo. Frames at 20 to 190 mm across, 20
    // to 138 mm and 159 to 277 mm down; rasters at 50 dpi.
    const auto centreOf = [](const lum::print::test::Raster& raster, int topMm) {
        const unsigned char* at = raster.At(105 * 50 * 10 / 254, (topMm + 59) * 50 * 10 / 254);
        return std::array<int, 3> { at[0], at[1], at[2] };
    };
    lum::print::test::Raster first, second;
    ASSERT_TRUE(lum::print::test::RasterisePdf(cups->SpoolDocument(printedJobs[0].id), 50, first));
    ASSERT_TRUE(lum::print::test::RasterisePdf(cups->SpoolDocument(printedJobs[1].id), 50, second));
    const std::array<int, 3> printed = centreOf(first, 20), earlyFrame = centreOf(first, 159),
                             lateFrame = centreOf(second, 20);
    EXPECT_GT(printed[0], 180) << "the photo still there prints";
    EXPECT_LT(printed[2], 90);
    for (int k = 0; k < 3; ++k) {
        EXPECT_GT(earlyFrame[k], 240) << "gone before the question: left white, channel " << k;
        EXPECT_GT(lateFrame[k], 240) << "gone during the question: left white, channel " << k;
    }

    const auto boxOf = [&](UINT id) -> std::string {
        const std::string words = LoadPrintString(id);
        const std::string prefix = words.substr(0, words.find("%s"));
        for (const std::string& text : prompts->texts)
            if (text.rfind(prefix, 0) == 0)
                return text;
        return {};
    };
    const std::string goneWords = LoadPrintString(IDS_PRINT_PHOTOS_GONE);
    const std::string gonePrefix = goneWords.substr(0, goneWords.find("%s"));
    const std::string ask = LoadPrintString(IDS_PRINT_ASK);
    // Named before the question, the question, the one gone while it was
    // open named, the question again; nothing after the pages went.
    ASSERT_EQ(prompts->texts.size(), 4u);
    EXPECT_EQ(prompts->texts[0].rfind(gonePrefix, 0), 0u) << prompts->texts[0];
    EXPECT_NE(prompts->texts[0].find("2 early.jpg"), std::string::npos) << prompts->texts[0];
    EXPECT_EQ(prompts->texts[0].find("3 late.jpg"), std::string::npos) << "still there then";
    EXPECT_EQ(prompts->texts[1], ask);
    EXPECT_EQ(prompts->texts[2].rfind(gonePrefix, 0), 0u) << prompts->texts[2];
    EXPECT_NE(prompts->texts[2].find("3 late.jpg"), std::string::npos) << prompts->texts[2];
    EXPECT_EQ(prompts->texts[2].find("2 early.jpg"), std::string::npos) << "told once, before";
    EXPECT_EQ(prompts->texts[2].find("1.jpg"), std::string::npos) << "still there, not named";
    EXPECT_EQ(prompts->texts[3], ask) << "asked again once told";
    EXPECT_TRUE(boxOf(IDS_PRINT_PHOTOS_NOT_PRINTED).empty()) << "each told once, before the pages went";
}

// Told that a photo went while the question was open, the user can still
// call printing off: no page goes to the printer.
TEST_F(PrintScenesTest, APhotoGoneWhileAskedLetsTheUserCallPrintingOff)
{
    std::string error;
    lum::print::test::PrivateCups* cups = lum::print::test::PrivateCups::Get(&error);
    ASSERT_TRUE(cups) << error;
    std::array<std::string, 3> paths;
    auto* print = ToQuietPrintStep({ "1.jpg", "2.jpg", "3 taken.jpg" }, &paths);
    ASSERT_TRUE(print);
    const std::string taken = paths[2];

    const auto restore = std::unique_ptr<ScriptedPrompts, void (*)(ScriptedPrompts*)>(
        &m_prompts, [](ScriptedPrompts* prompts) { SetPrintPrompts(prompts); });
    // OK to the first question; Cancel once the photo was named.
    class AnswerThenCancel : public PromptsThatMovePhotos {
    public:
        int Show(const std::string& text, UINT style) override
        {
            const bool question = text == LoadPrintString(IDS_PRINT_ASK);
            const int reply = PromptsThatMovePhotos::Show(text, style);
            return question && ++asked > 1 ? IDCANCEL : reply;
        }
        int asked { 0 };
    };
    const auto prompts = std::make_unique<AnswerThenCancel>();
    prompts->onAsk = [&] { ASSERT_TRUE(std::filesystem::remove(taken)); };
    const int before = cups->LastJobId("lumarchive-test");
    EXPECT_EQ(print->Print(-1), 0);
    EXPECT_TRUE(cups->JobsAfter("lumarchive-test", before).empty()) << "nothing printed";
    EXPECT_EQ(prompts->asked, 2);
}

// Coming back from the photo step to the paper step shows the layout chosen
// before as chosen, in its maker's category.
TEST_F(PrintScenesTest, ThePaperStepShowsTheLayoutChosenBefore)
{
    WriteTemplate(m_templates.Path(), "twoup", "Acme", TwoUp(), "Two photos");
    WriteTemplate(m_templates.Path(), "twoup2", "Acme", TwoUp(), "Two photos again");
    MakeWizard();
    HandOver({ WritePhoto(m_photos.Path(), "1.jpg", 220, 30, 30) });
    auto* form = ChooseAllAndGoToPaper();
    ASSERT_TRUE(form);
    TemplateRenderWnd* grid = form->GetGrid();
    ASSERT_EQ(grid->GetCells().size(), 2u);
    for (RenderCell* shown : grid->GetCells())
        EXPECT_FALSE(shown->IsSelected()) << "nothing chosen yet";
    const RECT* cell = grid->GetCells()[1]->GetItemRect();
    const std::string chosen = grid->GetCells()[1]->GetPath();
    Click(grid->GetSafeHwnd(), POINT { (cell->left + cell->right) / 2, cell->top + 60 });
    ASSERT_TRUE(PumpUntil([&] { return Current<LumarcScenePrintPhoto3>() != nullptr; }));
    Manager()->ChangeScene(scenes::kPrintSelectPhotos);
    ASSERT_TRUE(PumpUntil([&] { return Current<LumarcScenePrintPhoto>() != nullptr; }));
    ClickMiddle(Current<LumarcScenePrintPhoto>()->GetButtons().next->GetSafeHwnd());
    ASSERT_TRUE(PumpUntil([&] { return Current<LumarcScenePrintPhoto2>() != nullptr; }));
    grid = Current<LumarcScenePrintPhoto2>()->GetGrid();
    ASSERT_EQ(grid->GetCells().size(), 2u);
    for (RenderCell* shown : grid->GetCells())
        EXPECT_EQ(bool(shown->IsSelected()), shown->GetPath() == chosen) << shown->GetPath();
    lum::user::PumpUntilIdle();
    SavePicture(Frame()->GetSafeHwnd(), "scene-form-chosen-before");
}

// A photo replaced by another program while the question whether to start
// is open would print as the new file, unlike the preview, without a word:
// it is named as one changed before, and the question put again.
TEST_F(PrintScenesTest, APhotoReplacedWhileTheQuestionIsOpenIsNamedAndAskedAgain)
{
    std::string error;
    lum::print::test::PrivateCups* cups = lum::print::test::PrivateCups::Get(&error);
    ASSERT_TRUE(cups) << error;
    std::array<std::string, 3> paths;
    auto* print = ToQuietPrintStep({ "1.jpg", "2.jpg", "3 swapped.jpg" }, &paths);
    ASSERT_TRUE(print);
    const std::string swapped = paths[2];

    const auto restore = std::unique_ptr<ScriptedPrompts, void (*)(ScriptedPrompts*)>(
        &m_prompts, [](ScriptedPrompts* prompts) { SetPrintPrompts(prompts); });
    const auto prompts = std::make_unique<PromptsThatMovePhotos>();
    prompts->onAsk = [&] {
        lum::print::test::WriteBytes(swapped, lum::print::test::EncodeJpeg(160, 90, 20, 200, 200));
        std::filesystem::last_write_time(swapped, std::filesystem::last_write_time(swapped) + std::chrono::hours(1));
    };
    const int before = cups->LastJobId("lumarchive-test");
    print->Print(-1);
    EXPECT_EQ(cups->JobsAfter("lumarchive-test", before).size(), 2u) << "printed once asked again";

    const std::string ask = LoadPrintString(IDS_PRINT_ASK);
    const std::string words = LoadPrintString(IDS_PRINT_PHOTOS_CHANGED);
    const std::string prefix = words.substr(0, words.find("%s"));
    ASSERT_EQ(prompts->texts.size(), 3u);
    EXPECT_EQ(prompts->texts[0], ask);
    EXPECT_EQ(prompts->texts[1].rfind(prefix, 0), 0u) << prompts->texts[1];
    EXPECT_NE(prompts->texts[1].find("3 swapped.jpg"), std::string::npos) << prompts->texts[1];
    EXPECT_EQ(prompts->texts[1].find("1.jpg"), std::string::npos) << "only the one replaced";
    EXPECT_EQ(prompts->texts[2], ask) << "asked again once told";
}

} // namespace
} // namespace printuitest
