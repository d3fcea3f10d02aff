// The settings-library printer kind against a stand-in library built by the
// tests: quality steps, media names, paper and media mappings, borderless and
// Exif-print modes, its pages printed on a queue of the private print
// scheduler; and, without any library, no printer of this kind.
#include "PrintTestSupport.h"
#include "PrivateCups.h"

#include "print/PrinterEpson.h"
#include "print/LabelTemplate.h"
#include "print/PrinterManager.h"

#include "kernel_system.h"
#include "user.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace lum::print::test {
namespace {

class PrinterEpsonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_printer.SetIdentity(0, "stand-in", "usb:1", "Stand-in", PrinterKindEpson);
        ASSERT_TRUE(m_printer.Open()) << "the stand-in library beside the tests";
        m_control = LoadLibrary(LUM_FAKE_EPSET_DIR "/EPSET32.dll");
        ASSERT_TRUE(m_control);
        m_setSteps = reinterpret_cast<void (*)(int)>(GetProcAddress(m_control, "FakeEpsetSetSteps"));
        ASSERT_TRUE(m_setSteps);
        m_setSteps(2);
        ASSERT_EQ(m_printer.LoadDevMode(), 1);
        m_printer.PrepareMediaList();
    }
    void TearDown() override
    {
        if (m_control)
            FreeLibrary(m_control);
    }

    PrinterEpson m_printer { LUM_FAKE_EPSET_DIR };
    HMODULE m_control { nullptr };
    void (*m_setSteps)(int) { nullptr };
};

TEST_F(PrinterEpsonTest, QualityIndexesCountTheDriversSteps)
{
    struct Case {
        int steps, index, step;
    };
    // Index 1 is the lowest step the driver has, the count its best (step 1).
    const Case cases[] = { { 2, 1, 2 }, { 2, 2, 1 }, { 3, 1, 3 }, { 3, 3, 1 }, { 4, 1, 4 }, { 4, 2, 3 }, { 1, 1, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.steps) + " steps, index " + std::to_string(c.index));
        m_setSteps(c.steps);
        EXPECT_EQ(m_printer.GetQualityCount(), c.steps);
        EXPECT_EQ(m_printer.SetQuality(c.index), 1);
        EXPECT_EQ(m_printer.GetQuality(), c.index);
    }
    m_setSteps(2);
    EXPECT_EQ(m_printer.SetQuality(3), 0);
    EXPECT_EQ(m_printer.IsQualitySupported(), 1);
}

TEST_F(PrinterEpsonTest, MediaWithoutANameAreLeftOutAndMappingsTakeTheFirstAcceptedCode)
{
    ASSERT_EQ(m_printer.GetMediaCount(), 3);
    EXPECT_EQ(m_printer.GetMediaNameByCode(272), "Photo paper");
    EXPECT_EQ(m_printer.GetMediaNameByCode(283), "");
    // Photo: 272 is the first candidate the driver takes; Glossy falls through
    // to plain paper; Mat's only candidate is refused, which answers 1.
    EXPECT_EQ(m_printer.MapPaperTypeCode(kTypePhoto), 272);
    EXPECT_EQ(m_printer.GetMediaType(), 272) << "the chosen code stays set";
    EXPECT_EQ(m_printer.MapPaperTypeCode(kTypeGlossy), 1);
    EXPECT_EQ(m_printer.MapPaperTypeCode(kTypeMat), 1);
    EXPECT_EQ(m_printer.MapPaperTypeCode(kTypeGlossyFilm), 259);
    EXPECT_EQ(m_printer.MapPaperSizeCode(kPaperA6), 260);
    EXPECT_EQ(m_printer.MapPaperSizeCode(kPaperL), 281);
    EXPECT_EQ(m_printer.MapPaperSizeCode(kPaperA4), 9);
}

TEST_F(PrinterEpsonTest, PapersBorderlessAndExifPrint)
{
    DEVMODEA* dm = m_printer.GetDevMode();
    ASSERT_TRUE(dm);
    EXPECT_EQ(m_printer.SetPaperFields(dm, dm->dmFields, 1, 43, 1000, 1480), 1);
    EXPECT_EQ(m_printer.GetDevMode()->dmPaperSize, 263) << "the postcard code goes to the driver as 263";
    EXPECT_EQ(m_printer.GetDevMode()->dmPaperWidth, 1000);

    int on = -1;
    EXPECT_EQ(m_printer.GetBorderless(&on), 1);
    EXPECT_EQ(on, 0);
    m_printer.SetBorderless(1);
    EXPECT_EQ(m_printer.GetBorderless(&on), 1);
    EXPECT_EQ(on, 1);
    m_printer.SetBorderless(0);
    // The margin modes are read ahead once, on request.
    EXPECT_TRUE(m_printer.GetMarginModes().empty());
    EXPECT_EQ(m_printer.ReservedQueryA(), 0);
    const std::vector<uint16_t> modes = m_printer.GetMarginModes();
    EXPECT_NE(std::find(modes.begin(), modes.end(), PrinterEpson::kBorderlessMode), modes.end());
    EXPECT_EQ(m_printer.ReservedQueryB(), 0);

    EXPECT_EQ(m_printer.IsExifPrintSupported(), 1) << "the print settings' fourth value is 2";
    EXPECT_EQ(m_printer.IsDiscMedia(283), 1);
}

TEST_F(PrinterEpsonTest, ADriverRecordOfAnotherSizeIsNotThisKind)
{
    auto setInfoSize = reinterpret_cast<void (*)(int)>(GetProcAddress(m_control, "FakeEpsetSetInfoSize"));
    ASSERT_TRUE(setInfoSize);
    EXPECT_TRUE(PrinterManager::IsEpsonPrinter("stand-in", "", LUM_FAKE_EPSET_DIR));
    setInfoSize(47);
    EXPECT_FALSE(PrinterManager::IsEpsonPrinter("stand-in", "", LUM_FAKE_EPSET_DIR));
    setInfoSize(48);
    EXPECT_FALSE(PrinterManager::IsEpsonPrinter("stand-in", "", "/nonexistent"));
}

TEST(PrinterEpsonWithoutLibrary, NoLibraryMeansNoPrinterOfThisKind)
{
    PrinterEpson printer(std::string("/nonexistent"));
    printer.SetIdentity(0, "none", "", "", PrinterKindEpson);
    EXPECT_FALSE(printer.Open());
    EXPECT_EQ(printer.LoadDevMode(), 0);
    EXPECT_EQ(printer.GetQualityCount(), 0);
    EXPECT_EQ(printer.SetMediaType(272), 0);
    EXPECT_EQ(PrinterManager::DetectPrinterKind("none", ""), PrinterKindGeneric);
}

// The stand-in library's DCs are the private scheduler's default queue's.
HDC MakeEpsonQueueDC() { return CreateDC("", "lumarchive-test", nullptr, nullptr); }
int DropEpsonQueueDC(HDC dc) { return DeleteDC(dc) ? 1 : 0; }

TEST(EpsonPageTest, APageWithoutAnExif22PhotoIsPrintedWithTheDriversExifPrintingOff)
{
    std::string error;
    PrivateCups* cups = PrivateCups::Get(&error);
    ASSERT_TRUE(cups) << error;
    HMODULE control = LoadLibrary(LUM_FAKE_EPSET_DIR "/EPSET32.dll");
    ASSERT_TRUE(control);
    auto setMaker = reinterpret_cast<void (*)(HDC (*)(), int (*)(HDC))>(GetProcAddress(control, "FakeEpsetSetDcMaker"));
    auto dcModes = reinterpret_cast<int (*)(int*, int)>(GetProcAddress(control, "FakeEpsetDcModes"));
    ASSERT_TRUE(setMaker && dcModes);
    reinterpret_cast<void (*)(int)>(GetProcAddress(control, "FakeEpsetSetSteps"))(2);
    setMaker(&MakeEpsonQueueDC, &DropEpsonQueueDC);
    struct Unset {
        HMODULE control;
        void (*setMaker)(HDC (*)(), int (*)(HDC));
        ~Unset()
        {
            setMaker(nullptr, nullptr);
            FreeLibrary(control);
            PrintCore::DestroyInstance();
        }
    } unset { control, setMaker };

    // Page 1 holds an Exif 2.2 photo (R 200, G 120, B 40), page 2 a photo without Exif.
    TempDir dir("epsonpage");
    const std::string layout = dir / "page.xml";
    TempDir::Write(layout, OneFrameTemplate());
    const std::string exif = dir / "exif.jpg", plain = dir / "plain.jpg";
    WriteBytes(exif, ExifJpeg({ .version = "0220" }, 60, 80));
    WriteBytes(plain, EncodeJpeg(60, 80, 200, 40, 30));
    ASSERT_TRUE(PrintCore::Instance()->LoadTemplate(layout.c_str(), { { exif, 1 }, { plain, 1 } }));
    PrinterEpson printer { LUM_FAKE_EPSET_DIR };
    printer.SetIdentity(0, "lumarchive-test", "", "Stand-in", PrinterKindEpson);
    ASSERT_TRUE(printer.Open());
    ASSERT_EQ(printer.LoadDevMode(), 1);
    printer.PrepareMediaList();
    ASSERT_EQ(printer.IsExifPrintSupported(), 1);
    printer.SetExifPrint(1);

    const int before = cups->LastJobId("lumarchive-test");
    QuietProgress progress;
    ASSERT_EQ(PrintLayout(progress, &printer), 1);
    EXPECT_GT(progress.furthestTile, 0) << "the pages are drawn";
    // The job's DC with Exif printing on, page 2's with it off, then on again.
    int modes[8] = {};
    ASSERT_EQ(dcModes(modes, 8), 3);
    EXPECT_EQ(modes[0], PrinterEpson::kExifPrintOn);
    EXPECT_EQ(modes[1], 0);
    EXPECT_EQ(modes[2], PrinterEpson::kExifPrintOn);
    EXPECT_EQ(printer.IsExifPrintOn(), 1);
    const std::vector<PrivateCups::Job> jobs = cups->JobsAfter("lumarchive-test", before);
    ASSERT_EQ(jobs.size(), 2u);
    const int colours[2][3] = { { 200, 120, 40 }, { 30, 40, 200 } };
    for (size_t p = 0; p < 2; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        Raster raster;
        ASSERT_TRUE(RasterisePdf(cups->SpoolDocument(jobs[p].id), 50, raster));
        const unsigned char* centre = raster.At(105 * 50 * 10 / 254, 130 * 50 * 10 / 254);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(centre[k], colours[p][k], 12) << "channel " << k;
    }

    // With Exif printing off, the DC is made once.
    printer.SetExifPrint(0);
    setMaker(&MakeEpsonQueueDC, &DropEpsonQueueDC);
    ASSERT_EQ(PrintLayout(progress, &printer), 1);
    EXPECT_EQ(dcModes(modes, 8), 1);
    EXPECT_EQ(modes[0], 0);

    // A photo whose file is gone leaves the page to the generic path, which prints it.
    std::filesystem::remove(plain);
    const int beforeGone = cups->LastJobId("lumarchive-test");
    ASSERT_EQ(PrintLayout(progress, &printer), 1);
    EXPECT_EQ(cups->JobsAfter("lumarchive-test", beforeGone).size(), 2u);
}

// A timer procedure: once the queue's settings dialog shows, moves its paper
// list (which has the focus) one paper down and confirms, as a person would.
void CALLBACK ChooseNextPaperWhenShown(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND window = GetActiveWindow();
    char title[128] = {};
    if (!window || !IsWindowVisible(window) || !GetWindowText(window, title, sizeof title)
        || std::string(title) != "lumarchive-test Properties")
        return;
    KillTimer(nullptr, id);
    lum::user::InjectKey(VK_DOWN, true);
    lum::user::InjectKey(VK_DOWN, false);
    RECT r;
    GetWindowRect(GetDlgItem(window, IDOK), &r);
    const POINT centre { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    lum::user::InjectMouse(WM_MOUSEMOVE, centre);
    lum::user::InjectMouse(WM_LBUTTONDOWN, centre, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, centre);
}

TEST(EpsonPropertiesTest, ThePaperChosenInTheQueuesDialogStaysWhenTheLibraryIsAskedAgain)
{
    std::string error;
    ASSERT_TRUE(PrivateCups::Get(&error)) << error;
    PrinterEpson printer { LUM_FAKE_EPSET_DIR };
    printer.SetIdentity(0, "lumarchive-test", "", "Stand-in", PrinterKindEpson);
    ASSERT_TRUE(printer.Open());
    ASSERT_EQ(printer.LoadDevMode(), 1);
    printer.PrepareMediaList();
    DEVMODEA* dm = printer.GetDevMode();
    ASSERT_EQ(dm->dmPaperSize, DMPAPER_A4);
    struct PutBack {
        PrinterEpson& printer;
        ~PutBack()
        {
            DEVMODEA* dm = printer.GetDevMode();
            printer.SetPaperFields(dm, dm->dmFields, 1, DMPAPER_A4, 2100, 2970);
        }
    } putBack { printer };

    const UINT_PTR chooser = SetTimer(nullptr, 0, 20, ChooseNextPaperWhenShown);
    const int result = printer.ShowPropertiesDialog(nullptr);
    KillTimer(nullptr, chooser);
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(printer.GetDevMode()->dmPaperSize, DMPAPER_LETTER);
    // A print first hands the copies and media to the library and reads its
    // device mode back: the paper chosen in the dialog must survive that.
    EXPECT_EQ(printer.SetCopiesAndMedia(1, 1), 1);
    EXPECT_EQ(printer.GetDevMode()->dmPaperSize, DMPAPER_LETTER);
}

} // namespace
} // namespace lum::print::test
