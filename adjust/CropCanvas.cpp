/*
 * Shows a photo with a crop rectangle that the mouse moves and resizes. The constructor finds the
 * photo's size and starts a background decode; the first Redraw waits for that picture through
 * TakePicture. Until OnCreate m_crop is in photo pixels, afterwards in display-image pixels, and
 * GetCropRect converts it back. Redraw composes everything in the back buffer m_back, and OnPaint
 * copies from it, redrawing first when m_stale is set. Letting go of a drag posts WM_CROP_CHANGED
 * to the parent.
 */
#include "adjust/CropCanvas.h"

#include "adjust/ChildOver.h"
#include "adjust/ImageOperationList.h"
#include "env/RatioFit.h"
#include "uikit/FontManager.h"
#include "uikit/SkinImage.h"

#include "duzo_effect.h"
#include "duzo_preview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace lum::adjust {

namespace {

constexpr int kEdgeSlop = 5;      // pixels either side of an edge that grab it
constexpr int kMinCropSize = 16;  // display-image pixels a drag leaves at least
// Handles are squares of 8 pixels a side, centred on the crop's corners and edge middles.
constexpr int kHandleHalf = 4;
// A COLORREF holds blue, green, red from the high byte down: this is a light grey, and the handle
// colour below is red.
constexpr COLORREF kOutsideColor = 0xBDB5B5;
constexpr COLORREF kHandleColor = 0x0000FF;

// The cursor resources by hit code.
constexpr UINT kCursorWE = 160;
constexpr UINT kCursorNWSE = 161;
constexpr UINT kCursorNESW = 162;
constexpr UINT kCursorMove = 164;
constexpr UINT kCursorNS = 165;

// An opaque ExtTextOut of no characters paints the rectangle in the background colour without
// creating a brush. Empty or inverted rectangles are dropped, which lets Redraw pass margins that
// have no area.
void FillRect(HDC dc, const RECT& rect, COLORREF color)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    ::SetBkColor(dc, color);
    ::ExtTextOut(dc, 0, 0, ETO_OPAQUE, &rect, "", 0, nullptr);
}

// A region of interest given top-down, in the bottom-up rows of the picture.
TIplImage Region(TImage* image, const CRect& rect)
{
    TIplImage region(image);
    // The lowest row wanted comes first: in a picture 100 high, rows 10 to 40 from the top start
    // at 60 from the bottom.
    region.SetROI(rect.left, image->GetHeight() - rect.bottom, rect.Width(), rect.Height());
    return region;
}

// Cuts toward zero; callers add 0.5 first where they want rounding.
int Truncate(double value) { return static_cast<int>(value); }

// The photo's shown size (turned as its orientation asks) from the file's
// first bytes, where a JPEG's headers lie; false when they do not hold it.
bool SizeFromHead(const char* path, LONG& width, LONG& height)
{
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return false;
    // The read is capped at kEmbeddedPreviewBytes, and a shorter file is asked for no more than it
    // has.
    const LONGLONG length = std::min<LONGLONG>(st.st_size, kEmbeddedPreviewBytes);
    TImage head;
    return head.Open(path, DUZO_OPEN_PATH, length, 0) >= 0 && head.GetDimension(width, height) >= 0 && width > 0
        && height > 0;
}

} // namespace

BEGIN_MESSAGE_MAP(CropCanvas, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CropCanvas::CropCanvas(const char* path, const ImageOperationList* list)
    : m_path(path ? path : ""), m_list(list)
{
    // Still in photo pixels; OnCreate scales it. The list is only pointed to and is read again in
    // TakePicture, so it must live at least until the picture has been taken.
    if (m_list)
        m_crop = m_list->GetTrimRect();
    StartLoading();
}

CropCanvas::~CropCanvas()
{
    // The window goes while the object is still a whole CropCanvas. If the picture was never
    // taken, destroying the std::async future afterwards waits for the worker to end.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CropCanvas::CreateOver(UINT placeholderId, CWnd* parent, UINT id)
{
    return CreateChildOver(*this, "CropCanvas", 0, placeholderId, parent, id);
}

void CropCanvas::StartLoading()
{
    // Half the screen, but no less than 640x480: a 1920x1080 screen gives 960x540.
    const int limitWidth = std::max(640, ::GetSystemMetrics(SM_CXSCREEN) / 2);
    const int limitHeight = std::max(480, ::GetSystemMetrics(SM_CYSCREEN) / 2);

    std::unique_ptr<TImage> photo(TImageGenerator::CreateInstance(m_path.c_str(), -1));
    LONG width = 0;
    LONG height = 0;
    // The canvas is laid out from the size in the file's first bytes; the
    // worker reads the whole file, so that the read of a large photo is not
    // paid here before its decode can start. A file whose size lies further
    // in is read whole here.
    const bool fromHead = photo && SizeFromHead(m_path.c_str(), width, height);
    if (!photo || (!fromHead && (photo->Open(m_path.c_str(), DUZO_OPEN_PATH, -1, 0) < 0
                                 || photo->GetDimension(width, height) < 0))
        || width <= 0 || height <= 0) {
        // An unreadable file still gives a working canvas, in its own scale.
        m_display = std::make_unique<TImage>();
        // m_loading stays without a task on this path, so TakePicture returns at once and the mask
        // has to be made here.
        m_display->Create(64, 64, 24);
        m_displaySize = CSize(64, 64);
        m_photoSize = m_displaySize;
        MakeMask();
        return;
    }
    m_fileSize = CSize(width, height);
    m_photoSize = m_fileSize;
    int w = width;
    int h = height;
    // A photo within both limits keeps its size; it is not enlarged.
    if (width > limitWidth || height > limitHeight)
        FitSize(width, height, limitWidth, limitHeight, &w, &h);
    m_displaySize = CSize(w, h);
    // An odd rotation is a quarter turn, so the layout swaps its sides: 900x600 is laid out as
    // 600x900. The worker still gets the unturned w and h, because the list's operations are
    // applied only later, in TakePicture.
    if (m_list && (m_list->GetRotation() & 1)) {
        m_photoSize = CSize(m_photoSize.cy, m_photoSize.cx);
        m_displaySize = CSize(h, w);
    }
    // The decode and the reduction touch nothing but the picture they make.
    m_loading = std::async(std::launch::async, [photo = std::move(photo), path = m_path, fromHead, limitWidth,
                                                limitHeight, w, h] {
        // A JPEG is decoded reduced, at the smallest scale that still covers
        // the canvas's limit: a fraction of the full decode's time and memory.
        const bool opened = !fromHead || photo->Open(path.c_str(), DUZO_OPEN_PATH, -1, 0) >= 0;
        // When no reduced picture can be had, the full image is decoded instead.
        const bool decoded = opened && (photo->GetPreview(limitWidth, limitHeight) >= 0 || photo->GetImage(0) >= 0);
        photo->Close();
        // An invalid picture is how the worker reports failure; TakePicture puts a blank one in
        // its place.
        auto display = std::make_unique<TImage>();
        if (!decoded || !photo->IsValid())
            return display;
        if (photo->GetWidth() != w || photo->GetHeight() != h) {
            if (!display->Create(w, h, 24) || !TEffectImage::Resize(display.get(), photo.get()))
                display->Destroy();
        } else {
            *display = *photo;
            // MakeMask steps through three bytes a pixel, so other depths are converted.
            if (display->GetBitCount() != 24)
                TEffectImage::ConvertDepth(display.get(), 24);
        }
        return display;
    });
}

// Called at the start of each Redraw. The first call blocks until the worker is done and applies
// the list's operations on the calling thread; get() then leaves the future without a task, so
// later calls return at once.
void CropCanvas::TakePicture()
{
    if (!m_loading.valid())
        return;
    std::unique_ptr<TImage> display = m_loading.get();
    // Ownership goes out with release() and comes back with the returned pointer, which may be
    // another picture or null; the test below covers both.
    if (display->IsValid() && m_list)
        display.reset(m_list->ApplyExceptTrim(display.release()));
    // An operation may hand back another depth or size; the drawing below
    // needs 24 bits at the size the crop was laid out in.
    if (display && display->IsValid()) {
        if (display->GetWidth() != m_displaySize.cx || display->GetHeight() != m_displaySize.cy) {
            auto fitted = std::make_unique<TImage>();
            // A failed resize leaves an invalid picture, which the blank one further down
            // replaces.
            if (!fitted->Create(m_displaySize.cx, m_displaySize.cy, 24) || !TEffectImage::Resize(fitted.get(), display.get()))
                fitted->Destroy();
            display = std::move(fitted);
        } else if (display->GetBitCount() != 24) {
            TEffectImage::ConvertDepth(display.get(), 24);
        }
    }
    if (!display || !display->IsValid()) {
        // A header that promised a picture its data did not hold: a blank one.
        display = std::make_unique<TImage>();
        display->Create(m_displaySize.cx, m_displaySize.cy, 24);
    }
    // m_display has to be in place first, as MakeMask copies it.
    m_display = std::move(display);
    MakeMask();
}

// Makes the tinted copy that is shown outside the crop. It relies on a 24-bit picture with blue,
// green, red byte order.
void CropCanvas::MakeMask()
{
    m_masked = *m_display;
    for (LONG y = 0; y < m_masked.GetHeight(); ++y) {
        BYTE* p = m_masked.GetLine(y);
        for (LONG x = 0; x < m_masked.GetWidth(); ++x, p += 3) {
            // A quarter plus a half leaves three quarters: 200 becomes 50 + 100 = 150.
            p[0] = static_cast<BYTE>(p[0] / 4 + p[0] / 2);
            p[1] = static_cast<BYTE>(p[1] / 4 + p[1] / 2);
            // Red gets 63 on top and still fits a byte: 255 gives 63 + 127 + 63 = 253.
            p[2] = static_cast<BYTE>(p[2] / 4 + p[2] / 2 + 63);
        }
    }
}

int CropCanvas::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    // From here on SetAspect acts on the crop at once instead of only noting the proportions.
    m_created = true;
    const CSize display = GetDisplaySize();
    if (m_crop.IsRectEmpty() || m_photoSize.cx <= 0 || m_photoSize.cy <= 0) {
        m_crop.SetRect(0, 0, display.cx, display.cy);
    } else {
        // From photo to display pixels, multiplying before dividing: with a photo 6000 wide shown
        // as 900, a left edge of 1000 gives 1000 * 900 / 6000 = 150. Dividing first would give 0.
        m_crop.left = m_crop.left * display.cx / m_photoSize.cx;
        m_crop.right = m_crop.right * display.cx / m_photoSize.cx;
        m_crop.top = m_crop.top * display.cy / m_photoSize.cy;
        m_crop.bottom = m_crop.bottom * display.cy / m_photoSize.cy;
    }
    // Negative parts stand for the picture's own proportions, which SetAspect could not fill in
    // before the window existed. Zero parts leave the crop free.
    if (m_aspectWidth < 0 || m_aspectHeight < 0) {
        m_aspectWidth = display.cx;
        m_aspectHeight = display.cy;
    }
    if (m_aspectWidth && m_aspectHeight)
        Constrain(m_crop);

    // As large as the primary screen, so that resizing the window does not need a new buffer.
    m_back.Create(std::max(1, ::GetSystemMetrics(SM_CXSCREEN)), std::max(1, ::GetSystemMetrics(SM_CYSCREEN)), 24);
    return 0;
}

void CropCanvas::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    const CSize display = GetDisplaySize();
    int w = 0;
    int h = 0;
    FitSize(display.cx, display.cy, cx, cy, &w, &h);
    // Centres the picture: 500x300 in a 500x500 window runs from 100 to 400 downward. The far
    // edges are counted from the near ones, so the size stays exactly w by h.
    m_displayRect.SetRect((cx - w) / 2, (cy - h) / 2, (cx - w) / 2 + w, (cy - h) / 2 + h);
    RedrawLater();
}

void CropCanvas::RedrawLater()
{
    // Opening the dialog sizes the canvas and sets its aspect more than once
    // before the first paint: the back buffer is drawn once, when painted.
    m_stale = true;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

// The crop in window coordinates, rounded for drawing and cut for hit tests. With 900 display
// pixels shown 450 wide from x = 20, a left edge of 101 gives 71 rounded and 70 cut.
CRect CropCanvas::ScreenCrop(bool round) const
{
    const CSize display = GetDisplaySize();
    if (display.cx <= 0 || display.cy <= 0)
        return CRect();
    const double half = round ? 0.5 : 0.0;
    const double sx = static_cast<double>(m_displayRect.Width()) / display.cx;
    const double sy = static_cast<double>(m_displayRect.Height()) / display.cy;
    return CRect(Truncate(sx * m_crop.left + m_displayRect.left + half), Truncate(sy * m_crop.top + m_displayRect.top + half),
                 Truncate(sx * m_crop.right + m_displayRect.left + half),
                 Truncate(sy * m_crop.bottom + m_displayRect.top + half));
}

void CropCanvas::Redraw(bool quality)
{
    // Must come first: before it, m_display may still be empty, and the photo size alone is known.
    TakePicture();
    if (!m_back.IsValid() || !m_display)
        return;
    // A fast drag frame leaves the buffer to be drawn again in quality.
    m_stale = !quality;
    const CRect whole(0, 0, m_back.GetWidth(), m_back.GetHeight());
    CRect shown;
    shown.IntersectRect(&m_displayRect, &whole);
    // The tinted picture goes down first and the clear crop over it. Either is drawn only if its
    // target lies wholly within the back buffer, since a region reaching outside has no pixels to
    // write.
    if (!shown.IsRectEmpty() && shown == m_displayRect)
        TIplImage::Resize(TIplImage(&m_masked), Region(&m_back, m_displayRect), TIplImage::kNearest);

    CRect screen = ScreenCrop(true);
    CRect screenInBack;
    screenInBack.IntersectRect(&screen, &whole);
    if (!screen.IsRectEmpty() && screenInBack == screen && !m_crop.IsRectEmpty())
        TIplImage::Resize(Region(m_display.get(), m_crop), Region(&m_back, screen),
                          quality ? TIplImage::kCubic : TIplImage::kNearest);

    HDC dc = m_back.GetDC();
    if (!dc)
        return;
    // Only what the window shows of the back buffer needs its margins.
    CRect client;
    GetClientRect(&client);
    client.IntersectRect(&client, &whole);
    // The top and bottom strips take the full width, the side strips only the height between them.
    FillRect(dc, CRect(0, 0, client.right, m_displayRect.top), kOutsideColor);
    FillRect(dc, CRect(0, m_displayRect.bottom, client.right, client.bottom), kOutsideColor);
    FillRect(dc, CRect(0, m_displayRect.top, m_displayRect.left, m_displayRect.bottom), kOutsideColor);
    FillRect(dc, CRect(m_displayRect.right, m_displayRect.top, client.right, m_displayRect.bottom), kOutsideColor);

    const int midX = screen.left + (screen.right - screen.left) / 2;
    const int midY = screen.top + (screen.bottom - screen.top) / 2;
    const POINT handles[] = { { screen.left, screen.top },     { midX, screen.top },    { screen.right, screen.top },
                              { screen.left, midY },           { screen.right, midY },  { screen.left, screen.bottom },
                              { midX, screen.bottom },         { screen.right, screen.bottom } };
    for (const POINT& p : handles)
        FillRect(dc, CRect(p.x - kHandleHalf, p.y - kHandleHalf, p.x + kHandleHalf, p.y + kHandleHalf), kHandleColor);

    // The label tells the size in photo pixels, not in those of the reduced picture on screen.
    const CRect photoCrop = GetCropRect();
    char label[64];
    std::snprintf(label, sizeof label, "%dx%d", photoCrop.Width(), photoCrop.Height());
    const int length = static_cast<int>(std::strlen(label));
    // The previous font is selected back before the DC is released.
    HGDIOBJ oldFont = ::SelectObject(dc, FontManager::Instance()->GetFont()->GetSafeHandle());
    ::SetTextCharacterExtra(dc, 0);
    SIZE text {};
    ::GetTextExtentPoint32(dc, label, length, &text);
    const int boxWidth = text.cx + 8;
    const int boxHeight = text.cy + 4;
    const CRect box(midX - boxWidth / 2, midY - boxHeight / 2, midX - boxWidth / 2 + boxWidth,
                    midY - boxHeight / 2 + boxHeight);
    ::SetBkColor(dc, RGB(255, 255, 255));
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::ExtTextOut(dc, box.left + 2, box.top + 2, ETO_OPAQUE, &box, label, static_cast<UINT>(length), nullptr);
    ::SelectObject(dc, oldFont);
    m_back.ReleaseDC();
}

void CropCanvas::OnPaint()
{
    CPaintDC paint(this);
    if (m_stale)
        Redraw(true);
    // Buffer and window share their coordinates, so the invalid area is copied straight across.
    const CRect& area = paint.m_ps.rcPaint;
    m_back.Blt(paint.GetSafeHdc(), area.left, area.top, area.left, area.top, area.Width(), area.Height(), SRCCOPY);
}

// The buffer covers the client area; erasing it first would only flicker.
BOOL CropCanvas::OnEraseBkgnd(CDC*) { return TRUE; }

// A band of kEdgeSlop pixels on both sides of each edge grabs that edge, and what lies inside the
// band moves the crop. With a crop from x = 100 to 300, x = 97 falls in the band 95 to 105 and
// gives HitLeft; near a corner two flags combine.
int CropCanvas::HitTest(CPoint point) const
{
    const CRect crop = ScreenCrop(false);
    CRect outer = crop;
    outer.InflateRect(kEdgeSlop, kEdgeSlop);
    CRect inner = crop;
    inner.DeflateRect(kEdgeSlop, kEdgeSlop);
    if (point.x > inner.left && point.x < inner.right && point.y > inner.top && point.y < inner.bottom)
        return HitMove;
    if (point.x < outer.left || point.x > outer.right || point.y < outer.top || point.y > outer.bottom)
        return HitNone;
    int hit = HitNone;
    if (point.x >= outer.left && point.x <= inner.left)
        hit |= HitLeft;
    if (point.x >= inner.right && point.x <= outer.right)
        hit |= HitRight;
    if (point.y >= outer.top && point.y <= inner.top)
        hit |= HitTop;
    if (point.y >= inner.bottom && point.y <= outer.bottom)
        hit |= HitBottom;
    return hit;
}

void CropCanvas::ShowCursorFor(int hit) const
{
    UINT id = 0;
    LPCSTR fallback = IDC_ARROW;
    switch (hit) {
    case HitLeft:
    case HitRight: id = kCursorWE; fallback = IDC_SIZEWE; break;
    case HitTop:
    case HitBottom: id = kCursorNS; fallback = IDC_SIZENS; break;
    case HitLeft | HitTop:
    case HitRight | HitBottom: id = kCursorNWSE; fallback = IDC_SIZENWSE; break;
    case HitRight | HitTop:
    case HitLeft | HitBottom: id = kCursorNESW; fallback = IDC_SIZENESW; break;
    case HitMove: id = kCursorMove; fallback = IDC_SIZEALL; break;
    default: break;
    }
    // The toolkit's own cursor is preferred and the system's similar one stands in if it does not
    // load. A hit with no case above shows the arrow.
    HCURSOR cursor = id ? ::LoadCursor(ToolkitResources(), MAKEINTRESOURCE(id)) : nullptr;
    ::SetCursor(cursor ? cursor : ::LoadCursor(nullptr, fallback));
}

BOOL CropCanvas::OnSetCursor(CWnd*, UINT, UINT)
{
    // Uses the hit of the last mouse move or press. Returning TRUE stops the default handling from
    // setting another cursor.
    ShowCursorFor(m_hit);
    return TRUE;
}

// The picture has nothing to turn. A wheel it left alone would end with the
// focused control, most often the aspect list, whose next entry resets the
// crop the user has just made.
BOOL CropCanvas::OnMouseWheel(UINT, short, CPoint) { return TRUE; }

void CropCanvas::OnMouseMove(UINT, CPoint point)
{
    // The hit is taken anew only between drags, so a drag keeps its edge wherever the pointer
    // goes.
    if (!m_dragging) {
        m_hit = HitTest(point);
        ShowCursorFor(m_hit);
        return;
    }
    DragTo(point);
}

void CropCanvas::OnLButtonDown(UINT, CPoint point)
{
    m_hit = HitTest(point);
    if (m_hit == HitNone)
        return;
    // Each move is worked out from this starting point and crop, not from the previous move, so
    // rounding does not add up.
    m_dragStart = point;
    m_dragCrop = m_crop;
    m_dragging = true;
    // Capture keeps the moves and the button release coming when the pointer leaves the window.
    SetCapture();
}

void CropCanvas::OnLButtonUp(UINT, CPoint)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    ::ReleaseCapture();
    // The last drag frame was drawn in fast quality; this brings the finer one.
    RedrawLater();
    // Posted, so the parent reacts after this handler has returned.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_CROP_CHANGED, 0, 0);
}

void CropCanvas::DragTo(CPoint point)
{
    const CSize display = GetDisplaySize();
    if (m_displayRect.IsRectEmpty() || display.cx <= 0 || display.cy <= 0)
        return;
    const CRect start = m_dragCrop;
    CRect crop = start;
    if (m_hit == HitMove) {
        // Window pixels become display pixels: in a picture shown at half size, a move of 100
        // shifts the crop by 200. Constrain then pushes it back onto the picture.
        crop.OffsetRect((point.x - m_dragStart.x) * display.cx / m_displayRect.Width(),
                        (point.y - m_dragStart.y) * display.cy / m_displayRect.Height());
        Constrain(crop);
    } else {
        const int mx = (point.x - m_displayRect.left) * display.cx / m_displayRect.Width();
        const int my = (point.y - m_displayRect.top) * display.cy / m_displayRect.Height();
        // At least 1, as both are divided by below.
        const double width = std::max(1, start.Width());
        const double height = std::max(1, start.Height());
        // The point that stays put while the crop is scaled: the middle on an axis that is not
        // dragged, the opposite edge on one that is.
        double ax = (start.left + start.right) / 2;
        double ay = (start.top + start.bottom) / 2;
        double sx = 0;
        double sy = 0;
        // A crop from 100 to 300 whose left edge is pulled to 200 gets (300 - 200) / 200 = 0.5. On
        // a crop so narrow on screen that both side flags are set, the left edge wins; the top
        // wins likewise below.
        if (m_hit & HitLeft) {
            ax = start.right;
            sx = (start.right - mx) / width;
        } else if (m_hit & HitRight) {
            ax = start.left;
            sx = (mx - start.left) / width;
        }
        if (m_hit & HitTop) {
            ay = start.bottom;
            sy = (start.bottom - my) / height;
        } else if (m_hit & HitBottom) {
            ay = start.top;
            sy = (my - start.top) / height;
        }
        // The largest factor that keeps an edge at `edge` inside [0, limit]
        // when scaled about `anchor`.
        auto fit = [](double factor, double anchor, double edge, double limit) {
            // With the anchor at 300 and the edge at 100 the factor may reach 300 / 200 = 1.5,
            // which puts the edge exactly at 0.
            if (edge < anchor && anchor - edge > 0)
                return std::min(factor, anchor / (anchor - edge));
            if (edge > anchor)
                return std::min(factor, (limit - anchor) / (edge - anchor));
            return factor;
        };
        // Fixed proportions need one factor for both axes. An axis that is not dragged has 0, so
        // the larger of the two follows the dragged edge.
        if (m_aspectWidth && m_aspectHeight) {
            double s = std::max(sx, sy);
            s = fit(s, ax, start.left, display.cx);
            s = fit(s, ax, start.right, display.cx);
            s = fit(s, ay, start.top, display.cy);
            s = fit(s, ay, start.bottom, display.cy);
            // For a crop 200 wide the least factor is 16 / 200 = 0.08.
            s = std::max({ s, kMinCropSize / width, kMinCropSize / height });
            // A picture smaller than the smallest crop: the crop stays on it.
            s = fit(fit(fit(fit(s, ax, start.left, display.cx), ax, start.right, display.cx), ay, start.top,
                            display.cy),
                    ay, start.bottom, display.cy);
            sx = sy = s;
        } else {
            sx = fit(fit(sx, ax, start.left, display.cx), ax, start.right, display.cx);
            sy = fit(fit(sy, ay, start.top, display.cy), ay, start.bottom, display.cy);
            // An axis that is not dragged still has factor 0; 1 leaves its extent as it was.
            if (sx == 0)
                sx = 1;
            if (sy == 0)
                sy = 1;
            sx = std::max(sx, kMinCropSize / width);
            sy = std::max(sy, kMinCropSize / height);
            // Fitted once more after the minimum size, so that staying on the picture has the last
            // word.
            sx = fit(fit(sx, ax, start.left, display.cx), ax, start.right, display.cx);
            sy = fit(fit(sy, ay, start.top, display.cy), ay, start.bottom, display.cy);
        }
        // Scales every edge about the anchor and rounds. With the anchor at 300 and factor 0.5,
        // the left edge goes from 100 to 200 and the right one stays at 300.
        crop.SetRect(Truncate(ax + sx * (start.left - ax) + 0.5), Truncate(ay + sy * (start.top - ay) + 0.5),
                     Truncate(ax + sx * (start.right - ax) + 0.5), Truncate(ay + sy * (start.bottom - ay) + 0.5));
    }
    if (crop == m_crop)
        return;
    m_crop = crop;
    // Drawn and copied to the window directly, without waiting for a paint message. m_stale stays
    // set, so the next paint draws it again in quality.
    Redraw(false);
    CClientDC dc(this);
    CRect client;
    GetClientRect(&client);
    m_back.Blt(dc.GetSafeHdc(), 0, 0, 0, 0, client.Width(), client.Height(), SRCCOPY);
}

// Gives the crop the set proportions, if there are any, and then moves it onto the picture.
void CropCanvas::Constrain(CRect& crop) const
{
    const CSize display = GetDisplaySize();
    if (m_aspectWidth > 0 && m_aspectHeight > 0) {
        const double ratio = static_cast<double>(m_aspectWidth) / m_aspectHeight;
        int width = crop.Width();
        int height = crop.Height();
        // The side that is too long is cut and the middle kept: 400x200 at 1:1 becomes 200x200,
        // with its left edge moving from 0 to 100.
        if (height > 0 && static_cast<double>(width) / height >= ratio)
            width = Truncate(height * ratio + 0.5);
        else
            height = Truncate(width / ratio + 0.5);
        crop.left = (crop.left + crop.right) / 2 - width / 2;
        crop.top = (crop.top + crop.bottom) / 2 - height / 2;
        crop.right = crop.left + width;
        crop.bottom = crop.top + height;
    }
    // These steps shift the crop and leave its size alone.
    if (crop.left < 0)
        crop.OffsetRect(-crop.left, 0);
    if (crop.top < 0)
        crop.OffsetRect(0, -crop.top);
    if (crop.right > display.cx)
        crop.OffsetRect(display.cx - crop.right, 0);
    if (crop.bottom > display.cy)
        crop.OffsetRect(0, display.cy - crop.bottom);
}

// Note the order, height before width. Zero parts free the crop; a negative part asks for the
// picture's own proportions.
void CropCanvas::SetAspect(int heightPart, int widthPart, BOOL reset)
{
    if (heightPart < 0 || widthPart < 0) {
        // The negative parts are kept as they are for OnCreate to resolve.
        if (!m_created) {
            m_aspectHeight = heightPart;
            m_aspectWidth = widthPart;
            return;
        }
        heightPart = m_displaySize.cy;
        widthPart = m_displaySize.cx;
    }
    m_aspectHeight = heightPart;
    m_aspectWidth = widthPart;
    if (!m_created)
        return;
    // Starting again from the whole picture keeps changes of aspect from eating the crop away:
    // without it, 400x200 taken to 1:1 and back to 2:1 would end as 200x100.
    if (reset)
        m_crop.SetRect(0, 0, m_displaySize.cx, m_displaySize.cy);
    Constrain(m_crop);
    RedrawLater();
}

// Meaningful once the window exists, when m_crop is in display pixels. With 900 display pixels for
// 6000 photo pixels, a left edge of 150 gives 1000. The answer refers to the photo as turned by
// the list's rotation.
CRect CropCanvas::GetCropRect() const
{
    const CSize display = GetDisplaySize();
    if (display.cx <= 0 || display.cy <= 0)
        return CRect();
    const double sx = static_cast<double>(m_photoSize.cx) / display.cx;
    const double sy = static_cast<double>(m_photoSize.cy) / display.cy;
    return CRect(Truncate(m_crop.left * sx + 0.5), Truncate(m_crop.top * sy + 0.5), Truncate(m_crop.right * sx + 0.5),
                 Truncate(m_crop.bottom * sy + 0.5));
}

} // namespace lum::adjust
