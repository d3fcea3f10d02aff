/*
 * Holds the wizard's step buttons as owned child windows and shares the client width out between
 * them, with an arrow picture painted in each gap. Adding a step or resizing the bar runs Layout,
 * which places the buttons and cuts the window's shape; OnPaint works from the same two widths to
 * find the gaps. The bar's window must exist before a step is added, since the step is created as
 * its child. A click does not change the current step here: that waits for a call to
 * SetCurrentStep.
 */
#include "uikit/UIWizardStepBar.h"

#include "uikit/FontManager.h"
#include "uikit/SkinImage.h"
#include "uikit/UIWizardStepButton.h"

#include "env/PrivateMessages.h"

#include "kernel.h"

BEGIN_MESSAGE_MAP(UIWizardStepBar, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_PAINT()
END_MESSAGE_MAP()

UIWizardStepBar::UIWizardStepBar() = default;

UIWizardStepBar::~UIWizardStepBar()
{
    // The window goes while the members still exist, because OnDestroy walks m_steps.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

int UIWizardStepBar::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    // Loaded before any step exists, so the first Layout already knows the gap. Without the
    // picture ArrowWidth is 0 and the steps touch.
    LoadSkinImage(m_arrow, "WizArrow.bmp");
    return 0;
}

void UIWizardStepBar::OnDestroy()
{
    for (auto& step : m_steps)
        if (step->m_hWnd)
            step->DestroyWindow();
    m_steps.clear();
    Default();
}

int UIWizardStepBar::AddStep(const char* imageFile, const char* caption, BOOL enabled)
{
    auto step = std::make_unique<UIWizardStepButton>();
    const RECT rect { 0, 0, 1, 1 };
    // Nothing has been added yet, so a failure leaves the existing indices and the layout as they
    // were.
    if (!step->Create(&rect, this, 0))
        return -1;
    if (caption)
        step->SetText(static_cast<HFONT>(FontManager::Instance()->GetFont()->GetSafeHandle()), caption, nullptr);
    if (imageFile) {
        if (::GetFileAttributes(imageFile) != INVALID_FILE_ATTRIBUTES) {
            step->LoadIcon(imageFile);
        } else {
            TImageBMP icon;
            if (LoadSkinImage(icon, imageFile))
                step->SetIcon(icon);
        }
    }
    step->Enable(enabled);
    // The index answered is the last position. A new step narrows all the others, hence the full
    // Layout.
    m_steps.push_back(std::move(step));
    Layout();
    return static_cast<int>(m_steps.size()) - 1;
}

int UIWizardStepBar::AddStepById(const char* imageFile, UINT captionId, BOOL enabled)
{
    CString caption;
    caption.LoadString(captionId);
    return AddStep(imageFile, caption.GetString(), enabled);
}

void UIWizardStepBar::SetCurrentStep(int index)
{
    // An index outside the range leaves no step current.
    for (int i = 0; i < GetStepCount(); ++i)
        m_steps[i]->SetCurrent(i == index);
    Invalidate(TRUE);
    // The steps are children: they show their new form when they repaint too.
    for (auto& step : m_steps)
        step->Invalidate(FALSE);
}

void UIWizardStepBar::EnableStep(int index, BOOL enable)
{
    if (UIWizardStepButton* step = GetStep(index))
        step->Enable(enable);
}

UIWizardStepButton* UIWizardStepBar::GetStep(int index) const
{
    return index >= 0 && index < GetStepCount() ? m_steps[index].get() : nullptr;
}

int UIWizardStepBar::StepWidth() const
{
    const int n = GetStepCount();
    if (n == 0)
        return 0;
    CRect client;
    GetClientRect(&client);
    // n steps have n - 1 gaps. A client width of 433 with four steps and a 10-pixel arrow gives
    // (433 - 30) / 4 = 100; the remainder of 3 pixels stays at the right, where Layout's region
    // cuts it off.
    return (client.Width() - (n - 1) * ArrowWidth()) / n;
}

void UIWizardStepBar::Layout()
{
    const int n = GetStepCount();
    if (!m_hWnd || n == 0)
        return;
    CRect client;
    GetClientRect(&client);
    const int aw = ArrowWidth();
    const int bw = StepWidth();
    for (int i = 0; i < n; ++i)
        m_steps[i]->MoveWindow(i * (bw + aw), 0, bw, client.Height(), TRUE);
    // Both upper corners notched.
    const int width = n * bw + (n - 1) * aw;
    HRGN region = ::CreateRectRgn(0, 0, width, client.Height());
    // Two overlapping rectangles take an L-shaped notch from each corner. For a width of 430 the
    // right-hand pair starts at 426 and 421.
    const RECT notches[] = { { 0, 0, 4, 9 }, { 0, 0, 9, 4 }, { width - 4, 0, width, 9 }, { width - 9, 0, width, 4 } };
    for (const RECT& notch : notches) {
        HRGN cut = ::CreateRectRgnIndirect(&notch);
        ::CombineRgn(region, region, cut, RGN_DIFF);
        ::DeleteObject(cut);
    }
    // The window owns the region from here on.
    ::SetWindowRgn(m_hWnd, region, TRUE);
}

void UIWizardStepBar::OnSize(UINT, int, int)
{
    Default();
    Layout();
}

void UIWizardStepBar::OnPaint()
{
    // Made before the early return, because it validates the update region; otherwise WM_PAINT
    // would keep coming.
    CPaintDC dc(this);
    const int n = GetStepCount();
    if (n < 2 || !m_arrow.IsValid())
        return;
    const int aw = ArrowWidth();
    const int bw = StepWidth();
    // Steps of 100 and arrows of 10 put the arrows at 100, 210 and so on, one fewer than there are
    // steps.
    for (int i = 0, x = bw; i < n - 1; ++i, x += aw + bw)
        m_arrow.Blt(dc.GetSafeHdc(), x, 0, SRCCOPY);
}

BOOL UIWizardStepBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A step's click has wParam 0 and is told apart by its window alone. The message is posted, so
    // the parent acts on it after the button has finished with its click.
    if (wParam == 0)
        for (int i = 0; i < GetStepCount(); ++i)
            if (reinterpret_cast<LPARAM>(m_steps[i]->m_hWnd) == lParam) {
                ::PostMessage(::GetParent(m_hWnd), WM_WIZARD_STEP, static_cast<WPARAM>(i), 0);
                break;
            }
    return CWnd::OnCommand(wParam, lParam);
}
