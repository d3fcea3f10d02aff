// The printer settings panel on the tests' own print scheduler: which printer
// it starts on, the borderless box and what the scene hears of it, the
// quality slider, the position shift shown in millimetres, and a machine
// without printers.
#include "PrintUiTestSupport.h"
#include "PrivateCups.h"
#include "ShellTest.h"

#include "print/ui/PrintMessages.h"
#include "print/ui/UIPrintSettingPanel.h"
#include "resources/print_ids.h"

#include "uikit/UIBitmapButton.h"
#include "uikit/UIComboBox.h"
#include "uikit/UISliderTrans.h"
#include "uikit/UISpinCtrl.h"
#include "uikit/tests/UiTest.h"

#include <string>

namespace printuitest {
namespace {

// The tests lean on how these two queues differ: the first is the scheduler's default and offers
// borderless printing on the paper it starts with, the second does not. Expectations about the
// borderless box and the shift toggle follow from that.
constexpr const char* kDefaultQueue = "lumarchive-test";
constexpr const char* kTwoLevelQueue = "lumarchive-twolevel";

// Every test builds its panel as a child of m_parent, which records the WM_PRINT_OPTION_CHANGED
// messages the panel sends, so a test can check both the panel's state and what the scene would be
// told.
class PrintSettingPanelTest : public ::testing::Test {
protected:
    // GTEST_FAIL returns from here at once, so without a scheduler there is no parent window and
    // gtest skips the test body. TearDown still runs in that case.
    void SetUp() override
    {
        std::string error;
        if (!lum::print::test::PrivateCups::Get(&error))
            GTEST_FAIL() << error;
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "panel test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 420,
                                      280, nullptr, nullptr));
    }
    // The order matters. Steps still waiting refer to locals of the test body that has ended, so
    // they go before any message is pumped. The panel's window goes before its C++ object, and
    // both go before the parent window.
    void TearDown() override
    {
        shelltest::ForgetPendingSteps();
        // The panel may not exist, when SetUp failed, or may have lost its window already, when
        // the test destroyed it itself.
        if (m_panel && m_panel->GetSafeHwnd())
            m_panel->DestroyWindow();
        m_panel.reset();
        m_parent.DestroyWindow();
        lum::user::PumpUntilIdle();
    }
    // Printer and shift are handed over before Create, so the panel comes up with them. The
    // previous panel object is deleted by the assignment, so a test that makes several must
    // destroy the old window first. ASSERT_TRUE leaves just this helper; the calling test goes on
    // after a failure.
    void MakePanel(const std::string& printer, BOOL adjust = FALSE, float left = 0, float top = 0,
                   int flags = UIPrintSettingPanel::ShowAdjustment)
    {
        m_panel = std::make_unique<UIPrintSettingPanel>(flags, TRUE, TRUE);
        m_panel->SetPrinterName(printer);
        m_panel->SetAdjustment(adjust, left, top);
        ASSERT_TRUE(m_panel->Create(CRect(CPoint(8, 8), UIPrintSettingPanel::kSize), &m_parent, 0));
        lum::user::PumpUntilIdle();
    }
    // A missing control counts as hidden. IsWindowVisible also looks at the ancestors, so the
    // answer depends on the parent having been created with WS_VISIBLE.
    static BOOL Shown(CWnd* window) { return window && window->IsWindowVisible(); }
    // A click on the upper (1) or lower (-1) half of a spin.
    static void ClickSpin(UISpinCtrl* spin, int direction)
    {
        CRect client;
        spin->GetClientRect(&client);
        // A quarter of the height lies in the middle of each half: in a client area 20 high, up is
        // clicked at y 5 and down at y 15.
        Click(spin->GetSafeHwnd(), POINT { client.Width() / 2, direction > 0 ? client.Height() / 4 : client.Height() * 3 / 4 });
    }

    // Declared first, so it is built before the other members and destroyed after them; the panel,
    // declared last, is the first to go.
    uitest::PrivateRegistry m_registry;
    ScriptedPrompts m_prompts;
    Recorder m_parent { { WM_PRINT_OPTION_CHANGED } };
    std::unique_ptr<UIPrintSettingPanel> m_panel;
};

TEST_F(PrintSettingPanelTest, TheStoredPrinterElseTheDefaultIsChosenWithItsBorderlessBox)
{
    const struct {
        const char* name;
        const char* stored;
        const char* chosen;
        BOOL borderless; // the box shows and the shift is offered only without it
    } cases[] = {
        { "stored", kTwoLevelQueue, kTwoLevelQueue, FALSE },
        { "stored in other letters", "LUMARCHIVE-TWOLEVEL", kTwoLevelQueue, FALSE },
        { "gone: the default", "printer-that-was-removed", kDefaultQueue, TRUE },
        { "none stored: the default", "", kDefaultQueue, TRUE },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that Last can find just what this round's panel sends while it is created.
        m_parent.heard.clear();
        MakePanel(c.stored);
        EXPECT_EQ(m_panel->GetPrinterName(), c.chosen);
        EXPECT_EQ(Shown(m_panel->GetBorderlessBox()), c.borderless);
        EXPECT_EQ(m_panel->GetAdjustToggle()->IsEnabled(), !c.borderless);
        ASSERT_TRUE(m_parent.Last(WM_PRINT_OPTION_CHANGED));
        // With wParam 2, lParam carries the borderless state: 0 for off, 1 for on. The box starts
        // unticked even where it is shown, so it is the offer of borderless that disables the
        // shift toggle here, not a ticked box.
        EXPECT_EQ(m_parent.Last(WM_PRINT_OPTION_CHANGED)->wParam, 2u);
        EXPECT_EQ(m_parent.Last(WM_PRINT_OPTION_CHANGED)->lParam, 0);
        EXPECT_FALSE(Shown(m_panel->GetExifBox())) << "no printer here prints shooting information";
        CSliderCtrl* quality = m_panel->GetQualitySlider();
        ASSERT_TRUE(quality);
        EXPECT_TRUE(Shown(quality));
        EXPECT_EQ(quality->GetPos(), quality->GetRangeMax()) << "starts at the best quality";
        // Falling back to the default printer is silent, even when the stored one is gone.
        EXPECT_TRUE(m_prompts.texts.empty());
        m_panel->DestroyWindow();
    }
}

TEST_F(PrintSettingPanelTest, TheBorderlessBoxSwitchesThePrinterAndTellsTheScene)
{
    MakePanel(kDefaultQueue);
    UIBitmapButton* box = m_panel->GetBorderlessBox();
    ASSERT_TRUE(Shown(box));
    // Creating the panel already sent an option message; without this the check below could pass
    // on that one.
    m_parent.heard.clear();
    Click(box->GetSafeHwnd(), POINT { 10, 10 });
    ASSERT_TRUE(m_parent.Last(WM_PRINT_OPTION_CHANGED));
    EXPECT_EQ(m_parent.Last(WM_PRINT_OPTION_CHANGED)->wParam, 2u);
    EXPECT_EQ(m_parent.Last(WM_PRINT_OPTION_CHANGED)->lParam, 1);
    EXPECT_TRUE(box->IsOn());
    // Starts at 0, so a call that returns 1 without writing the state fails the next check.
    int on = 0;
    EXPECT_EQ(m_panel->GetPrinterManager().GetBorderless(m_panel->GetPrinterIndex(), &on), 1);
    EXPECT_EQ(on, 1) << "set on the printer the job uses";
    lum::user::PumpUntilIdle();
    SavePicture(m_panel->GetSafeHwnd(), "settings-panel");
    Click(box->GetSafeHwnd(), POINT { 10, 10 });
    // The list was not cleared, but the entry from the first click has lParam 1, so a 0 can come
    // just from this second click.
    EXPECT_EQ(m_parent.Last(WM_PRINT_OPTION_CHANGED)->lParam, 0);
}

TEST_F(PrintSettingPanelTest, ChoosingAnotherPrinterShowsItsOwnOptions)
{
    MakePanel(kDefaultQueue);
    UIComboBox* printers = m_panel->GetPrinterList();
    ASSERT_TRUE(printers);
    lum::print::PrinterManager& manager = m_panel->GetPrinterManager();
    // The panel starts on the default queue, so the other one comes first and each round is a real
    // change of printer.
    const struct {
        const char* queue;
        BOOL borderless;
    } cases[] = { { kTwoLevelQueue, FALSE }, { kDefaultQueue, TRUE } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue);
        // The position in the list doubles as the printer index of the manager, which the check of
        // GetPrinterIndex below confirms.
        const int index = printers->FindStringExact(-1, c.queue);
        ASSERT_GE(index, 0);
        m_parent.heard.clear();
        // What the list tells its owner when the user picks an entry.
        printers->SetCurSel(index);
        // SetCurSel sends no CBN_SELCHANGE of its own, so without this message the panel would not
        // learn of the new choice.
        m_panel->SendMessage(WM_COMMAND, MAKEWPARAM(UIPrintSettingPanel::PrinterList, CBN_SELCHANGE),
                             LPARAM(printers->GetSafeHwnd()));
        lum::user::PumpUntilIdle();
        EXPECT_EQ(m_panel->GetPrinterIndex(), index);
        EXPECT_EQ(m_panel->GetPrinterName(), c.queue);
        EXPECT_EQ(Shown(m_panel->GetBorderlessBox()), c.borderless);
        EXPECT_EQ(m_panel->GetAdjustToggle()->IsEnabled(), !c.borderless);
        ASSERT_TRUE(m_parent.Last(WM_PRINT_OPTION_CHANGED));
        EXPECT_EQ(m_parent.Last(WM_PRINT_OPTION_CHANGED)->wParam, 2u);
        // The slider has as many steps as this printer's qualities, at the best.
        const int steps = manager.GetQualityCount(index);
        CSliderCtrl* quality = m_panel->GetQualitySlider();
        ASSERT_TRUE(quality);
        EXPECT_TRUE(Shown(quality));
        // Slider positions count from 1, so a printer with three qualities has the range 1 to 3
        // and starts at 3.
        EXPECT_EQ(quality->GetRangeMin(), 1);
        EXPECT_EQ(quality->GetRangeMax(), steps);
        EXPECT_EQ(quality->GetPos(), steps);
        EXPECT_EQ(manager.GetQuality(index), steps) << "the best quality is set on the printer the job uses";
    }
}

TEST_F(PrintSettingPanelTest, AClickOnTheQualityTrackSetsThatQualityOnThePrinter)
{
    MakePanel(kDefaultQueue);
    UISliderTrans* quality = m_panel->GetQualitySlider();
    ASSERT_TRUE(Shown(quality));
    lum::print::PrinterManager& manager = m_panel->GetPrinterManager();
    const int index = m_panel->GetPrinterIndex();
    const int steps = manager.GetQualityCount(index);
    // With a single quality the first and the last tick would be the same, and the taps would
    // prove nothing.
    ASSERT_GT(steps, 1);
    CRect client;
    quality->GetClientRect(&client);
    // A quick tap on the first tick, then on the last: each is the printer's
    // quality at once, as the slider shows it.
    for (int step : { 1, steps }) {
        SCOPED_TRACE(step);
        // Ticks count from 0 but qualities from 1: quality 1 is tick 0 and the last quality is
        // tick steps - 1. The slider starts at the best quality, so tapping 1 first makes both
        // taps real changes.
        const int x = quality->GetValueX(step - 1);
        ASSERT_GE(x, 0);
        Click(quality->GetSafeHwnd(), POINT { x, client.Height() / 2 });
        lum::user::PumpUntilIdle();
        EXPECT_EQ(quality->GetPos(), step);
        EXPECT_EQ(manager.GetQuality(index), step);
        EXPECT_FALSE(quality->IsTracking());
    }
}

TEST_F(PrintSettingPanelTest, TheShiftIsShownInTenthsOfAMillimetre)
{
    const struct {
        int position;
        const char* text;
    } cases[] = { { 1, "-9.9mm" }, { 99, "-0.1mm" }, { 100, "0.0mm" }, { 101, "0.1mm" }, { 199, "9.9mm" } };
    // Position 100 is no shift and each step is a tenth of a millimetre: 1 gives (1 - 100) / 10 =
    // -9.9, and 199 gives 9.9.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(UIPrintSettingPanel::FormatOffset(UIPrintSettingPanel::OffsetOfPosition(c.position)), c.text);
    }

    // This queue is used because the shift is offered just where borderless is not. The arguments
    // are left, then top: 9.8 becomes position 100 + 98 = 198 and -9.8 becomes 100 - 98 = 2, each
    // one step from its end of the range.
    MakePanel(kTwoLevelQueue, TRUE, 9.8f, -9.8f);
    UISpinCtrl* top = m_panel->GetTopSpin();
    UISpinCtrl* left = m_panel->GetLeftSpin();
    ASSERT_TRUE(top && left);
    EXPECT_EQ(top->GetPos(), 2);
    EXPECT_EQ(left->GetPos(), 198);
    // The first click takes the top spin from 2 to 1; the second must leave it there.
    ClickSpin(top, -1);
    ClickSpin(top, -1); // the range ends at 1
    ClickSpin(left, 1);
    EXPECT_EQ(UIPrintSettingPanel::FormatOffset(m_panel->GetTopOffset()), "-9.9mm");
    EXPECT_EQ(UIPrintSettingPanel::FormatOffset(m_panel->GetLeftOffset()), "9.9mm");
    lum::user::PumpUntilIdle();
    SavePicture(m_panel->GetSafeHwnd(), "settings-panel-shift");

    // Switched off, the spins no longer move.
    Click(m_panel->GetAdjustToggle()->GetSafeHwnd(), POINT { 10, 10 });
    EXPECT_FALSE(m_panel->IsAdjustmentOn());
    EXPECT_FALSE(left->IsWindowEnabled());
}

// The text is what the key types: digits pass theirs so that an edit field receives them, while
// keys such as VK_DOWN or VK_BACK pass none.
void PressDialogKey(UINT key, const std::u32string& text = {})
{
    lum::user::InjectKey(key, true, text);
    lum::user::InjectKey(key, false);
}

TEST_F(PrintSettingPanelTest, ThePrintersDialogSetsThePaperAndCopiesUpToAHundred)
{
    MakePanel(kDefaultQueue, FALSE, 0, 0, UIPrintSettingPanel::ShowPaperList);
    const int printer = m_panel->GetPrinterIndex();
    const int paperBefore = m_panel->GetPrinterManager().GetPaperSize(printer);
    // SetCopies keeps 250 as it is; the limit of a hundred takes effect when the dialog is
    // confirmed.
    m_panel->SetCopies(250);
    m_parent.heard.clear();
    const HWND properties = m_panel->GetPropertiesButton()->GetSafeHwnd();

    // The printer's dialog is modal: the steps run inside its message loop.
    const char* title = "lumarchive-test Properties";
    // Looks the window up anew on each call, so the same function tells when the dialog is up and,
    // later, that it has closed.
    auto dialog = [title] { return shelltest::ShownWindow(title); };

    // Cancelled: nothing changes and the scene hears nothing.
    shelltest::WhenReady(dialog, [&] { shelltest::QueueClickAtMiddle(GetDlgItem(dialog(), IDCANCEL)); });
    Click(properties, POINT { 20, 10 });
    EXPECT_FALSE(dialog()) << "closed";
    EXPECT_FALSE(m_parent.Last(WM_PRINT_OPTION_CHANGED));
    EXPECT_EQ(m_panel->GetCopies(), 250);
    EXPECT_EQ(m_panel->GetPrinterManager().GetPaperSize(printer), paperBefore);

    // Confirmed with the next paper (Letter, which has no borderless variant)
    // and 40 copies typed: the panel shows both and tells the scene.
    std::string shown;
    shelltest::WhenReady(dialog, [&] {
        HWND window = dialog();
        // Has the dialog painted before its pixels are grabbed.
        UpdateWindow(window);
        shown = lum::user::SaveTestPicture(lum::user::GrabWindowPixels(window), "print-printer-properties");
        PressDialogKey(VK_DOWN); // the paper list has the focus
        // Moves the focus from the paper list to the copies field, so the keys that follow edit
        // the number.
        shelltest::QueueClickAtMiddle(FindWindowEx(window, nullptr, "Edit", nullptr));
        // End puts the caret behind the last digit, so three backspaces remove all of "250" before
        // 40 is typed.
        PressDialogKey(VK_END);
        for (int i = 0; i < 3; ++i)
            PressDialogKey(VK_BACK);
        PressDialogKey('4', U"4");
        PressDialogKey('0', U"0");
        shelltest::QueueClickAtMiddle(GetDlgItem(window, IDOK));
    });
    Click(properties, POINT { 20, 10 });
    // Stays empty if the steps did not run, which tells a dialog that failed to appear from one
    // that ignored the input.
    EXPECT_FALSE(shown.empty()) << "the dialog came up";
    EXPECT_EQ(m_panel->GetPrinterManager().GetPaperSize(printer), DMPAPER_LETTER);
    CComboBox* papers = m_panel->GetPaperList();
    ASSERT_TRUE(papers);
    CString chosen;
    papers->GetLBText(papers->GetCurSel(), chosen);
    EXPECT_STREQ(static_cast<LPCSTR>(chosen), "Letter");
    EXPECT_FALSE(Shown(m_panel->GetBorderlessBox())) << "Letter has no borderless variant";
    EXPECT_EQ(m_panel->GetCopies(), 40);
    ASSERT_TRUE(m_parent.Last(WM_PRINT_OPTION_CHANGED));
    // With wParam 3, lParam carries the number of copies.
    EXPECT_EQ(m_parent.Last(WM_PRINT_OPTION_CHANGED)->wParam, 3u);
    EXPECT_EQ(m_parent.Last(WM_PRINT_OPTION_CHANGED)->lParam, 40);

    // More than a hundred confirmed: a hundred are kept and reported.
    m_panel->SetCopies(250);
    // The dialog opens with 250 and is confirmed unchanged. The last message heard before it said
    // 40, so the 100 checked below must come from this confirmation.
    shelltest::WhenReady(dialog, [&] { shelltest::QueueClickAtMiddle(GetDlgItem(dialog(), IDOK)); });
    Click(properties, POINT { 20, 10 });
    EXPECT_EQ(m_panel->GetCopies(), 100);
    EXPECT_EQ(m_parent.Last(WM_PRINT_OPTION_CHANGED)->lParam, 100);
    EXPECT_TRUE(m_prompts.texts.empty());
}

TEST_F(PrintSettingPanelTest, WithoutPrintersItSaysSoAndOffersNothing)
{
    // A scheduler that is not there lists no printer; the program asks on this thread.
    {
        // Needed just while the panel is created. The scope has ended by the time of the checks,
        // and the panel still has no printer.
        lum::print::test::NoSchedulerOnThisThread noScheduler;
        MakePanel(kDefaultQueue);
    }
    EXPECT_TRUE(m_prompts.Said(IDS_PRINT_NO_PRINTER));
    EXPECT_EQ(m_panel->GetPrinterManager().GetPrinterCount(), 0);
    // The name handed to the panel is dropped too, not kept as a printer that cannot be found.
    EXPECT_EQ(m_panel->GetPrinterName(), "");
    EXPECT_FALSE(Shown(m_panel->GetBorderlessBox()));
    EXPECT_FALSE(Shown(m_panel->GetExifBox()));
    // Elsewhere a hidden borderless box means the shift is offered; without a printer neither is.
    EXPECT_FALSE(m_panel->GetAdjustToggle()->IsEnabled());
    EXPECT_EQ(m_panel->GetSelectedMedia(), -1);
    // Creation already gave this message, so it is cleared to show that the properties button
    // gives it again instead of opening a dialog.
    m_prompts.texts.clear();
    Click(m_panel->GetPropertiesButton()->GetSafeHwnd(), POINT { 20, 10 });
    EXPECT_TRUE(m_prompts.Said(IDS_PRINT_NO_PRINTER));
    lum::user::PumpUntilIdle();
    SavePicture(m_panel->GetSafeHwnd(), "settings-panel-no-printer");
}

} // namespace
} // namespace printuitest
