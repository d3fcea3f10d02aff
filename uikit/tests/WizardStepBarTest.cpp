/*
 * Fills a wizard step bar inside a panel that records its step messages, then checks layout, drawn
 * state and click reports. Steps are added and switched from code, the queue is pumped, and only
 * then are pixels or messages read. A step is recognised as button, tab or disabled by the colour
 * of one pixel of its face.
 */
#include "uikit/UIWizardStepBar.h"
#include "uikit/UIWizardStepButton.h"

#include "ControlsTestUtil.h"
#include "env/PrivateMessages.h"

using namespace controls_test;
using namespace uitest;

namespace {

// Colours of the plain skin pictures of the resource library, normal quarter:
// the button form's face, the tab form's face, the arrow's background.
constexpr COLORREF kButtonFace = RGB(214, 218, 206);
constexpr COLORREF kTabFace = RGB(248, 249, 246);
constexpr COLORREF kButtonDisabled = RGB(232, 234, 229);
constexpr COLORREF kArrowBackground = RGB(239, 242, 233);

class WizardStepBarTest : public UiTest {
protected:
    void SetUp() override
    {
        // The base comes first because it creates the frame that the panel is made in.
        UiTest::SetUp();
        m_panel.m_watched = { WM_WIZARD_STEP };
        ASSERT_TRUE(m_panel.Make(&m_frame, 400, 260));
        ASSERT_TRUE(m_bar.Create(AfxRegisterWndClass(0, nullptr, nullptr, nullptr), "steps",
                                 WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 48), &m_panel, 0));
    }
    // The step's window rectangle is in screen coordinates and is converted to the bar's, so the
    // result doesn't depend on where the frame stands.
    CRect StepRect(int index)
    {
        CRect rect;
        m_bar.GetStep(index)->GetWindowRect(&rect);
        m_bar.ScreenToClient(&rect);
        return rect;
    }
    std::vector<WPARAM> Reported() const
    {
        std::vector<WPARAM> steps;
        for (const Received& r : m_panel.Of(WM_WIZARD_STEP))
            steps.push_back(r.wParam);
        return steps;
    }

    // Declared before the bar, so the bar is destroyed while its parent object still exists.
    Panel m_panel;
    UIWizardStepBar m_bar;
};

} // namespace

TEST_F(WizardStepBarTest, StepsShareTheWidthWithArrowsBetweenThem)
{
    EXPECT_EQ(m_bar.AddStep(nullptr, "Device", TRUE), 0);
    EXPECT_EQ(m_bar.AddStep(nullptr, "Folder", TRUE), 1);
    EXPECT_EQ(m_bar.AddStep(nullptr, "Review", TRUE), 2);
    Pump();
    for (int i = 0; i < 3; ++i) {
        // Three steps of 120 and two arrows of 20 fill the 400: the second step runs from 140 to
        // 260.
        EXPECT_EQ(StepRect(i), CRect(i * 140, 0, i * 140 + 120, 48)) << i;
    }
    Shot shot(m_bar.m_hWnd);
    // These two points lie just inside the gaps 120-140 and 260-280.
    EXPECT_EQ(shot.Client(121, 2), kArrowBackground);
    EXPECT_EQ(shot.Client(261, 2), kArrowBackground);
    EXPECT_EQ(shot.Client(60, 20), kButtonFace);
    EXPECT_EQ(m_bar.GetStep(3), nullptr);
    EXPECT_EQ(m_bar.GetStep(-1), nullptr);

    // Both upper corners are cut away.
    auto hit = [&](int x, int y) { return ::ChildWindowFromPoint(m_panel.m_hWnd, POINT { x, y }); };
    // A point outside the bar's shape falls through to the panel, though it is within the bar's
    // rectangle.
    EXPECT_EQ(hit(1, 1), m_panel.m_hWnd);
    EXPECT_EQ(hit(398, 2), m_panel.m_hWnd);
    EXPECT_EQ(hit(10, 10), m_bar.m_hWnd);
}

TEST_F(WizardStepBarTest, ClicksAreReportedByIndexAndTheCurrentStepIsDrawnAsATab)
{
    m_bar.AddStep(nullptr, "Device", TRUE);
    m_bar.AddStep(nullptr, "Folder", TRUE);
    m_bar.AddStep(nullptr, "Review", FALSE);
    m_bar.SetCurrentStep(0);
    Pump();
    // A shot keeps the pixels of the moment it was taken, so each check after a change needs a new
    // one.
    EXPECT_EQ(Shot(m_bar.m_hWnd).Client(60, 20), kTabFace);
    EXPECT_EQ(Shot(m_bar.m_hWnd).Client(200, 20), kButtonFace);
    EXPECT_EQ(Shot(m_bar.m_hWnd).Client(340, 20), kButtonDisabled) << "a disabled step shows its fourth quarter";

    Click(m_bar.m_hWnd, { 200, 20 });
    Click(m_bar.m_hWnd, { 60, 20 });  // the current step
    Click(m_bar.m_hWnd, { 340, 20 }); // disabled
    Pump();
    // Clicking the current step is reported as well, and the disabled one is missing.
    EXPECT_EQ(Reported(), (std::vector<WPARAM> { 1, 0 }));

    m_bar.EnableStep(2, TRUE);
    m_bar.EnableStep(7, FALSE); // ignored
    m_bar.SetCurrentStep(2);
    Pump();
    EXPECT_EQ(Shot(m_bar.m_hWnd).Client(60, 20), kButtonFace);
    Click(m_bar.m_hWnd, { 340, 20 });
    Pump();
    EXPECT_EQ(Reported(), (std::vector<WPARAM> { 1, 0, 2 }));
}

TEST_F(WizardStepBarTest, OneStepFillsTheBarWithoutArrows)
{
    m_bar.AddStep(nullptr, "Only", TRUE);
    Pump();
    EXPECT_EQ(StepRect(0), CRect(0, 0, 400, 48));
    Shot shot(m_bar.m_hWnd);
    // Counting over the whole bar finds an arrow wherever it might be drawn.
    EXPECT_EQ(shot.CountClient(0, 0, 400, 48, kArrowBackground), 0);
}

TEST_F(WizardStepBarTest, IconsComeFromTheGivenPathOrTheSkinFolder)
{
    TempFolder folder;
    TImageBMP icon;
    // Each band has its own colour, so one pixel tells which quarter of the picture was drawn.
    MakeBands(icon, 16, 6, { RGB(1, 100, 1), RGB(2, 100, 2), RGB(3, 100, 3), RGB(4, 100, 4) });
    const std::string path = (folder / "Step_Test.bmp").string();
    ASSERT_GE(icon.SetImage(&icon, path.c_str()), 0);
    m_bar.AddStep(path.c_str(), nullptr, TRUE);
    m_bar.AddStep("no-such-icon.bmp", nullptr, FALSE);
    Pump();
    // Centred at the top, normal quarter; the disabled step has no icon to show.
    const int x = (StepRect(0).Width() - 16) / 2;
    // The icon is 16 wide, so x + 8 is its middle column.
    EXPECT_EQ(Shot(m_bar.m_hWnd).Client(x + 8, 4), RGB(1, 100, 1));
    m_bar.EnableStep(0, FALSE);
    Pump();
    // The same pixel now comes from the fourth band, the disabled one.
    EXPECT_EQ(Shot(m_bar.m_hWnd).Client(x + 8, 4), RGB(4, 100, 4));
}
