/*
 * Paints a wizard step through a memory DC: the background pieces first, then the icon, then the
 * caption over both. Two independent choices pick the pictures: the painted state selects a
 * quarter through QuarterOf, and m_current selects the button or the tab set. OnCreate loads the
 * background pictures and text colours; the icon comes separately from the owner and may be
 * absent.
 */
#include "uikit/UIWizardStepButton.h"

#include "uikit/SkinImage.h"
#include "uikit/UIMemDC.h"

namespace {

const char* const kPieceFiles[3][2] = {
    { "WizBtnLeft.bmp", "WizTabLeft.bmp" },
    { "WizBtnCenter.bmp", "WizTabCenter.bmp" },
    { "WizBtnRight.bmp", "WizTabRight.bmp" },
};

// Copies quarter q of a four-state picture to (x, y).
void BltQuarter(const TImage& picture, HDC dc, int x, int y, int q)
{
    // For a picture 120 high a quarter is 30 rows, so q = 2 copies rows 60 to 89.
    const int quarter = picture.GetHeight() / 4;
    picture.Blt(dc, x, y, 0, q * quarter, picture.GetWidth(), quarter, SRCCOPY);
}

} // namespace

BEGIN_MESSAGE_MAP(UIWizardStepButton, UIBitmapButton)
    ON_WM_CREATE()
    ON_WM_PAINT()
END_MESSAGE_MAP()

int UIWizardStepButton::QuarterOf(int paintedState)
{
    // Seven states share four quarters: states 1, 3 and 4 show quarter 2, states 5 and 6 quarter
    // 1, and state 2 quarter 3. A state outside the table shows quarter 0.
    static constexpr int kQuarter[StateCount] = { 0, 2, 3, 2, 2, 1, 1 };
    return paintedState >= 0 && paintedState < StateCount ? kQuarter[paintedState] : 0;
}

BOOL UIWizardStepButton::LoadIcon(const char* path) { return LoadImageFile(m_icon, path); }

int UIWizardStepButton::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    for (int piece = 0; piece < 3; ++piece)
        for (int form = 0; form < 2; ++form)
            LoadSkinImage(m_pieces[piece][form], kPieceFiles[piece][form]);
    // Indexed by painted state, as kQuarter is.
    const COLORREF colors[StateCount] = { RGB(83, 83, 102), RGB(83, 83, 102), RGB(144, 144, 153), RGB(255, 255, 255),
                                          RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255) };
    SetTextColors(colors);
    return 0;
}

void UIWizardStepButton::OnPaint()
{
    CPaintDC paint(this);
    UIMemDC mem(&paint, FALSE);
    HDC dc = mem.GetSafeHdc();
    CRect client;
    GetClientRect(&client);
    const int q = QuarterOf(PaintedState());
    const bool down = m_displayState == Pressed || m_displayState == OnPressed;

    const TImage& left = m_pieces[LeftPiece][m_current];
    const TImage& centre = m_pieces[CentrePiece][m_current];
    const TImage& right = m_pieces[RightPiece][m_current];
    // The centre width must be above zero, since the loop below advances by it and would never
    // end.
    if (left.IsValid() && centre.IsValid() && right.IsValid() && centre.GetWidth() > 0) {
        BltQuarter(left, dc, 0, 0, q);
        // The last centre tile may run under the right piece, which is drawn afterwards and covers
        // it. With ends of 10, a centre of 30 and a client width of 100, tiles start at 10, 40 and
        // 70, and the right piece at 90.
        for (int x = left.GetWidth(); x < client.Width() - right.GetWidth(); x += centre.GetWidth())
            BltQuarter(centre, dc, x, 0, q);
        BltQuarter(right, dc, client.Width() - right.GetWidth(), 0, q);
    }
    if (m_icon.IsValid()) {
        // A 32-pixel icon in a 100-pixel button starts at 34, or at 35 and one row lower while
        // pressed.
        const int x = (client.Width() - m_icon.GetWidth()) / 2 + (down ? 1 : 0);
        BltQuarter(m_icon, dc, x, down ? 3 : 2, q);
    }
    CRect caption(client.left + 9, client.top + 27, client.right - 9, client.bottom - 8);
    DrawCaption(&mem, caption);
}
