/*
 * Paints a progress bar as a row of raised blocks on a flat trough, reading the range and position
 * from the system control at each paint. OnPaint draws through a memory context into Paint, which
 * asks BlockCount how many whole blocks the current position is worth. Because Paint covers the
 * entire client area, erasing is switched off, and a change of size simply asks for a full
 * repaint.
 */
#include "uikit/UIProgressCtrl.h"

#include "afxgdi.h"
#include "afxmsg.h"
#include "uikit/UIMemDC.h"

#include <cstdint>

namespace {

constexpr COLORREF kLight = RGB(223, 223, 221);
constexpr COLORREF kProgressFace = RGB(153, 153, 187);
constexpr COLORREF kProgressShadow = RGB(110, 110, 189);

} // namespace

IMPLEMENT_DYNAMIC(UIProgressCtrl, CProgressCtrl)

BEGIN_MESSAGE_MAP(UIProgressCtrl, CProgressCtrl)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

UIProgressCtrl::UIProgressCtrl() = default;

UIProgressCtrl::~UIProgressCtrl() = default;

int UIProgressCtrl::BlockCount(int width, int lower, int upper, int position)
{
    if (upper == lower)
        return 0;
    // In 64 bits: a range up to 0x7FFFFFFF times the width does not fit in 32.
    const int64_t span = static_cast<int64_t>(upper) - lower;
    // The 4 pixels taken off are the margins of 2 at either end. A bar 104 wide at 50 of 0..100
    // has 50 filled pixels, and 50 / 8 gives 6 blocks; the unfinished seventh is not drawn.
    const int64_t filled = (static_cast<int64_t>(position) - lower) * (width - 4) / span;
    const int64_t blocks = filled / kBlockPitch;
    return blocks < 0 ? 0 : static_cast<int>(blocks);
}

void UIProgressCtrl::Paint(CDC* dc, int w, int h)
{
    dc->FillSolidRect(0, 0, w, h, kTroughColor);
    int lower = 0;
    int upper = 0;
    GetRange(lower, upper);
    const int blocks = BlockCount(w, lower, upper, GetPos());
    for (int k = 0; k < blocks; ++k) {
        // A block covers the 7 columns x to x + 6, so the pitch of 8 leaves one trough column
        // between neighbours.
        const int x = 2 + kBlockPitch * k;
        dc->FillSolidRect(x, 2, 6, 1, kLight);
        dc->FillSolidRect(x, 3, 5, 1, kLight);
        dc->FillSolidRect(x, 4, 1, h - 6, kLight);
        dc->FillSolidRect(x + 1, 3, 4, h - 8, kProgressFace);
        dc->FillSolidRect(x + 6, 3, 1, h - 5, kProgressShadow);
        dc->FillSolidRect(x + 1, h - 4, 5, 1, kProgressShadow);
        dc->FillSolidRect(x, h - 3, 6, 1, kProgressShadow);
    }
}

int UIProgressCtrl::OnCreate(LPCREATESTRUCT create) { return CProgressCtrl::OnCreate(create); }

void UIProgressCtrl::OnDestroy() { CProgressCtrl::OnDestroy(); }

void UIProgressCtrl::OnPaint()
{
    CPaintDC dc(this);
    RECT client {};
    GetClientRect(&client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    if (w <= 0 || h <= 0)
        return;
    // Drawn off screen and copied at once, so the bar never flickers.
    UIMemDC memory(&dc, FALSE);
    Paint(&memory, w, h);
}

void UIProgressCtrl::OnSize(UINT type, int cx, int cy)
{
    CProgressCtrl::OnSize(type, cx, cy);
    Invalidate(FALSE);
}

BOOL UIProgressCtrl::OnEraseBkgnd(CDC*) { return TRUE; }
