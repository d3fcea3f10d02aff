// The settings-library printer kind against a stand-in library built by the
// tests: quality steps, media names, paper and media mappings, borderless and
// Exif-print modes; and, without any library, no printer of this kind.
#include "print/PrinterEpson.h"
#include "print/LabelTemplate.h"
#include "print/PrinterManager.h"

#include "kernel_system.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace lum::print::test
