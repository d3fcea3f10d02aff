/*
 * Shows one picture, facts about a file, or a notice, depending on the mode last set. The setters
 * record the state, recompute the scroll range and the text lines where needed, and invalidate;
 * drawing itself waits for OnPaint. Painting first fixes where the picture lies in the client,
 * then fills the background around it, copies the picture from a kept memory bitmap or stretches
 * just the visible part, and lays the information box on top. The zoom, the source rectangle and
 * the real size together decide the shown size, so scrolling, placing and the smoothing done ahead
 * must use the same integer arithmetic. The picture is held by pointer alone and must outlive its
 * time on show.
 */
#include "browserview/UIImageViewWnd.h"

#include "resources/viewer_ids.h"
#include "uikit/FontManager.h"
#include "uikit/SkinImage.h"
#include "uikit/UIMemDC.h"
#include "uikit/UIScrollBarAdapter.h"

#include "duzo_effect.h"
#include "duzo_exif.h"
#include "duzo_image.h"
#include "kernel.h"
#include "shell.h"
#include "shell_folder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kBarSize = 13;
constexpr int kInfoRightMargin = 20;
constexpr int kInfoBottomMargin = 20;
constexpr int kInfoPadding = 10; // the text's distance from the box's left and top
constexpr UINT kScrollTimerA = 100; // the scrolling base's auto-scroll timers
constexpr UINT kScrollTimerB = 200;
// Tab positions in pixels. Measuring and drawing must use the same stops, or the box width found
// by MeasureInfoWidth would not fit the drawn lines.
const INT kTabStops[] = { 32, 64, 96, 128 };

std::string ViewResourceText(UINT id)
{
    CString text;
    text.LoadString(id);
    return std::string(static_cast<LPCSTR>(text));
}

HCURSOR CursorOf(int state)
{
    // The statics load each cursor once, at the first call. A state other than 1 or 2 gives the
    // arrow, and so does a hand cursor that failed to load, so the pointer never vanishes.
    static HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    static HCURSOR open = ::LoadCursor(ToolkitResources(), MAKEINTRESOURCE(IDC_VIEW_HAND_OPEN));
    static HCURSOR closed = ::LoadCursor(ToolkitResources(), MAKEINTRESOURCE(IDC_VIEW_HAND_CLOSED));
    HCURSOR cursor = state == 1 ? open : state == 2 ? closed : arrow;
    return cursor ? cursor : arrow;
}

// "<date> <time without seconds>" in the user's formats.
std::string DateTimeText(const SYSTEMTIME& time)
{
    char date[128] {}, clock[64] {};
    GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, sizeof date);
    GetTimeFormat(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, clock, sizeof clock);
    return std::string(date) + " " + clock;
}

// The file's creation time in local time, when the file opens.
bool FileFacts(const std::string& path, SYSTEMTIME* created, ULONGLONG* size)
{
    // The attributes are read without opening the file, so a file locked by another program can
    // still be described. On an empty path or a failure both outputs stay untouched, which is why
    // callers start them at zero and check the result.
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (path.empty() || !GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    // File times are stored in UTC; without this step the date line could be hours off and even
    // name the wrong day.
    FILETIME local {};
    FileTimeToLocalFileTime(&data.ftCreationTime, &local);
    FileTimeToSystemTime(&local, created);
    *size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

std::string ByteSizeText(ULONGLONG size)
{
    char text[64] {};
    StrFormatByteSize64(static_cast<LONGLONG>(size), text, sizeof text);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(UIImageViewWnd, CScrollWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_KEYDOWN()
    ON_WM_SETCURSOR()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

UIImageViewWnd::UIImageViewWnd() = default;

UIImageViewWnd::~UIImageViewWnd()
{
    // Destroyed here, while the object is still this class, so that messages sent during
    // destruction reach its own handlers. The kept bitmap does not depend on the window and is
    // freed either way.
    if (m_hWnd)
        DestroyWindow();
    FreeScaled();
}

BOOL UIImageViewWnd::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, "Image View", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

void UIImageViewWnd::CreateScrollBars()
{
    SetScrollBars(new UIScrollBarAdapter, new UIScrollBarAdapter, kBarSize, kBarSize);
}

int UIImageViewWnd::OnCreate(LPCREATESTRUCT cs)
{
    // Returning -1 makes Windows abandon the creation of the window. Otherwise the scroll range
    // starts as large as the client, so there is nothing to scroll before a picture arrives.
    if (CScrollWnd::OnCreate(cs) == -1)
        return -1;
    CRect client;
    GetClientRect(&client);
    SetScrollSizes(MM_TEXT, client.Size());
    return 0;
}

BOOL UIImageViewWnd::HasImage() const
{
    // The painting helpers use m_image without a null check of their own, so this must have held
    // before PlacePicture, PaintPicture or ScaledPicture runs. Path and notice mode fail on the
    // first test.
    return m_imageMode == 1 && m_image && m_image->IsValid() && m_image->GetWidth() > 0 && m_image->GetHeight() > 0;
}

CSize UIImageViewWnd::PictureSize() const
{
    // A source rectangle takes the place of the whole picture: with a trim of 1200 x 800 in a 4000
    // x 3000 picture, zoom and scroll range work from 1200 x 800. Without one, width and height
    // fall back separately to the picture's own.
    if (!m_source.IsRectEmpty())
        return m_source.Size();
    const int width = m_realWidth > 0 ? m_realWidth : (m_image ? m_image->GetWidth() : 0);
    const int height = m_realHeight > 0 ? m_realHeight : (m_image ? m_image->GetHeight() : 0);
    return { width, height };
}

int UIImageViewWnd::FitZoom(int clientWidth, int clientHeight, int width, int height)
{
    // The tighter direction wins, rounded down so that the picture does not outgrow the client:
    // 6000 x 4000 in 800 x 600 gives 13 and 15, so 13 percent and a shown size of 780 x 520. Small
    // pictures get more than 100: 400 x 300 in the same client gives 200.
    if (width <= 0 || height <= 0)
        return 100;
    // At least 1: a zoom of 0 would leave nothing to draw or hit.
    return std::max(1, std::min(clientWidth * 100 / width, clientHeight * 100 / height));
}

void UIImageViewWnd::UpdateScrollSizes()
{
    // Without a window there is no client to fit into; OnSize calls this again when the window
    // gets its size.
    if (!HasImage() || !m_hWnd)
        return;
    const CSize picture = PictureSize();
    // Fitting overwrites m_zoom, so a percentage given to SetZoom lasts only while fitting is off.
    // The zoom must be settled before the scroll range below is derived from it.
    if (m_fit) {
        CRect client;
        GetClientRect(&client);
        m_zoom = FitZoom(client.Width(), client.Height(), picture.cx, picture.cy);
    }
    SetScrollSizes(MM_TEXT, CSize(picture.cx * m_zoom / 100, picture.cy * m_zoom / 100));
}

void UIImageViewWnd::SetImage(const TImage* image, int realWidth, int realHeight)
{
    // Pixels made ready for the former picture are dropped here, so the owner has to call
    // SetReadyScaled after SetImage, not before.
    m_ready.reset();
    m_imageMode = 1;
    m_path.clear();
    m_noticeLine.clear();
    m_noticeName.clear();
    m_image = image;
    // A new picture may sit where a freed one was: the kept displayed size is
    // never taken for it by its address.
    m_scaledFrom = nullptr;
    m_realWidth = realWidth;
    m_realHeight = realHeight;
    // The source rectangle belongs to the former picture and does not carry over; a trim has to be
    // set again after each SetImage.
    m_source.SetRectEmpty();
    if (!image)
        return;
    UpdateScrollSizes();
    BuildInfoTexts();
    if (m_hWnd)
        Invalidate(FALSE);
}

void UIImageViewWnd::SetPath(const char* path, int realWidth, int realHeight)
{
    m_ready.reset();
    m_imageMode = 0;
    m_image = nullptr;
    m_scaledFrom = nullptr;
    m_noticeLine.clear();
    m_noticeName.clear();
    // A null path is kept as an empty one, for which OnPaint draws the white background alone.
    m_path = path ? path : "";
    m_realWidth = realWidth;
    m_realHeight = realHeight;
    m_source.SetRectEmpty();
    BuildInfoTexts();
    if (m_hWnd)
        Invalidate(FALSE);
}

void UIImageViewWnd::SetCannotShow(const char* path)
{
    m_ready.reset();
    m_imageMode = 2;
    m_image = nullptr;
    m_scaledFrom = nullptr;
    m_path = path ? path : "";
    m_realWidth = 0;
    m_realHeight = 0;
    m_source.SetRectEmpty();
    // The lines are emptied directly instead of through BuildInfoTexts, which would look the file
    // up and fill them again. The measured box width keeps its old value, which does no harm
    // because the box is not drawn in this mode.
    m_dimensionLine.clear();
    m_sizeLine.clear();
    m_dateLine.clear();
    m_noticeLine = ViewResourceText(IDS_VIEW_CANNOT_SHOW);
    m_noticeName = std::filesystem::path(m_path).filename().string();
    if (m_hWnd) {
        // A range of one pixel leaves nothing to scroll, whatever the zoom of the picture before
        // was.
        SetScrollSizes(MM_TEXT, CSize(1, 1));
        Invalidate(FALSE);
    }
}

void UIImageViewWnd::SetFitMode(int fit)
{
    m_fit = fit;
    UpdateScrollSizes();
    if (m_hWnd)
        Invalidate(FALSE);
}

void UIImageViewWnd::SetZoom(int percent)
{
    // A zoom of 0 or less becomes 1, as in FitZoom, so the shown size is not reduced to nothing by
    // the percentage alone.
    m_zoom = std::max(1, percent);
    UpdateScrollSizes();
    if (m_hWnd)
        Invalidate(FALSE);
}

void UIImageViewWnd::ShowInfo(BOOL show)
{
    // Compared as truth values, because a BOOL may hold any nonzero number: 1 and 5 both mean
    // shown and must not cause a repaint.
    if ((show != FALSE) == (m_info != FALSE))
        return;
    m_info = show;
    if (m_hWnd)
        Invalidate(FALSE);
}

void UIImageViewWnd::SetSourceRect(const RECT& rect)
{
    m_source = rect;
    // Corners given in the other order are swapped, so (300, 200, 100, 50) becomes (100, 50, 300,
    // 200). Without this, IsRectEmpty would take such a rectangle for no trim at all.
    m_source.NormalizeRect();
    UpdateScrollSizes();
    // The pixel size line names the trimmed size, so the texts, and with them the box width,
    // follow the rectangle.
    BuildInfoTexts();
    if (m_hWnd)
        Invalidate(FALSE);
}

void UIImageViewWnd::BuildInfoTexts()
{
    // The lines come first, since the width is measured from them.
    BuildInfoLines();
    m_infoWidth = MeasureInfoWidth();
}

int UIImageViewWnd::MeasureInfoWidth() const
{
    // The screen's DC serves for measuring, so the texts can be built before the window exists.
    HDC dc = ::GetDC(nullptr);
    if (!dc)
        return kInfoWidth;
    HGDIOBJ oldFont = SelectObject(dc, FontManager::Instance()->GetFont()->GetSafeHandle());
    int widest = 0;
    for (const std::string* line : { &m_dateLine, &m_dimensionLine, &m_sizeLine })
        widest = std::max(widest, static_cast<int>(LOWORD(GetTabbedTextExtentA(
                                      dc, line->c_str(), static_cast<int>(line->size()), 4, kTabStops))));
    SelectObject(dc, oldFont);
    ::ReleaseDC(nullptr, dc);
    // Padding counts on both sides: a widest line of 180 needs 200 and keeps the standard 220,
    // while one of 230 makes the box 250 wide.
    return std::max(kInfoWidth, widest + 2 * kInfoPadding);
}

void UIImageViewWnd::BuildInfoLines()
{
    // Emptied before any early return, so lines of the former picture or file cannot remain beside
    // the new one.
    m_dimensionLine.clear();
    m_sizeLine.clear();
    m_dateLine.clear();
    SYSTEMTIME created {};
    ULONGLONG size = 0;
    // A picture shown is described by the file it was decoded from: the path
    // alone is empty in image mode, which left the file's size line blank.
    const char* decodedFrom = m_imageMode == 1 && m_image ? m_image->GetFileName() : nullptr;
    const bool fileOpens = FileFacts(decodedFrom && *decodedFrom ? std::string(decodedFrom) : m_path, &created, &size);
    if (m_imageMode == 1) {
        if (!HasImage())
            return;
        const CSize picture = PictureSize();
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, "(%d, %d)", static_cast<int>(picture.cx), static_cast<int>(picture.cy));
        m_dimensionLine = ViewResourceText(IDS_VIEW_INFO_DIMENSION) + numbers;
        if (fileOpens)
            m_sizeLine = ViewResourceText(IDS_VIEW_INFO_SIZE) + ByteSizeText(size);
        SYSTEMTIME shot {};
        // The shooting time recorded in the picture is preferred; when it is absent or does not
        // convert, the file's creation time stands in under its own label. If the file's facts are
        // not available either, the date line stays empty.
        const char* exifTime = m_image->FindString("date_time");
        if (exifTime && TExifFile::ConvertExifTimeToSysTime(exifTime, &shot))
            m_dateLine = ViewResourceText(IDS_VIEW_INFO_SHOT) + DateTimeText(shot);
        else if (fileOpens)
            m_dateLine = ViewResourceText(IDS_VIEW_INFO_CREATED) + DateTimeText(created);
        return;
    }
    if (!fileOpens)
        return;
    // Path mode puts the file's type name where image mode has the pixel size, since nothing is
    // decoded here.
    SHFILEINFO info {};
    SHGetFileInfo(m_path.c_str(), 0, &info, sizeof info, SHGFI_TYPENAME);
    m_dimensionLine = ViewResourceText(IDS_VIEW_INFO_TYPE) + info.szTypeName;
    m_dateLine = ViewResourceText(IDS_VIEW_INFO_CREATED) + DateTimeText(created);
    m_sizeLine = ViewResourceText(IDS_VIEW_INFO_SIZE) + ByteSizeText(size & 0xFFFFFFFF);
}

CRect UIImageViewWnd::InfoRect() const
{
    CRect client;
    GetClientRect(&client);
    // Anchored to the bottom right corner: in a client of 1000 x 700 with the standard width the
    // box spans 760 to 980 across and 590 to 680 down. In a small client the left or top edge can
    // be negative, so drawing has to clip it.
    return CRect(client.right - m_infoWidth - kInfoRightMargin, client.bottom - kInfoHeight - kInfoBottomMargin,
                 client.right - kInfoRightMargin, client.bottom - kInfoBottomMargin);
}

void UIImageViewWnd::InvalidateInfo()
{
    if (m_info) {
        const CRect box = InfoRect();
        InvalidateRect(&box, FALSE);
    }
}

// Reporting the background as erased keeps Windows from filling it first, which would flicker.
// OnPaint must therefore cover every pixel of the client itself.
BOOL UIImageViewWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void UIImageViewWnd::PaintInfoBox(HDC dc, const CRect& client)
{
    const CRect box = InfoRect();
    CRect inside;
    if (!inside.IntersectRect(&box, &client))
        return;
    // What lies under the box, half as bright, composed apart and copied once.
    TImage under;
    if (!under.Create(inside.Width(), inside.Height(), DUZO_PF_24BIT))
        return;
    // White first, like the window's background, so the parts of the box not covered by the
    // picture darken to the same even grey.
    memset(under.GetBits(), 0xFF, under.GetSize());
    if (HasImage()) {
        // The same placement as on the window, shifted so that the box's visible corner becomes
        // pixel (0, 0). This relies on m_displayed having been set by PlacePicture in the same
        // paint.
        PaintPicture(under.GetDC(), client, inside, CPoint(0, 0));
        under.ReleaseDC();
    }
    // Three bytes a pixel, each halved, so white 255 becomes 127. This comes before the text is
    // drawn, which thus keeps its full white.
    for (int y = 0; y < under.GetHeight(); ++y) {
        BYTE* line = under.GetLine(y);
        for (int x = 0; x < under.GetWidth() * 3; ++x)
            line[x] = static_cast<BYTE>(line[x] / 2);
    }
    HDC boxDc = under.GetDC();
    HGDIOBJ oldFont = SelectObject(boxDc, FontManager::Instance()->GetFont()->GetSafeHandle());
    SetTextColor(boxDc, RGB(255, 255, 255));
    SetBkMode(boxDc, TRANSPARENT);
    const std::string* lines[] = { &m_dateLine, &m_dimensionLine, &m_sizeLine };
    // Text is placed from the whole box but drawn relative to its visible part. In a client 220
    // wide the standard box starts at -20 and its visible part at 0, so text begins at -10 and is
    // cut at the edge rather than moved.
    const int left = box.left + kInfoPadding - inside.left;
    // Rows are 25 pixels apart, starting 10, 35 and 60 below the box's top. The last argument
    // makes tabs count from the text's own left edge, as they do when measured.
    for (int i = 0; i < 3; ++i)
        TabbedTextOutA(boxDc, left, box.top + kInfoPadding + 25 * i - inside.top, lines[i]->c_str(),
                       static_cast<int>(lines[i]->size()), 4, kTabStops, left);
    SelectObject(boxDc, oldFont);
    under.ReleaseDC();
    under.Blt(dc, inside.left, inside.top, SRCCOPY);
}

void UIImageViewWnd::PaintPathFacts(HDC dc)
{
    HGDIOBJ oldFont = SelectObject(dc, FontManager::Instance()->GetFont()->GetSafeHandle());
    SetTextColor(dc, RGB(0, 0, 34));
    SetBkMode(dc, TRANSPARENT);
    const std::string name = ViewResourceText(IDS_VIEW_INFO_FILE) + std::filesystem::path(m_path).filename().string();
    const std::string* lines[] = { &name, &m_sizeLine, &m_dimensionLine, &m_dateLine };
    for (int i = 0; i < 4; ++i)
        TabbedTextOutA(dc, 18, 18 + 25 * i, lines[i]->c_str(), static_cast<int>(lines[i]->size()), 4, kTabStops, 18);
    SelectObject(dc, oldFont);
}

void UIImageViewWnd::PaintNotice(HDC dc, const CRect& client)
{
    HGDIOBJ oldFont = SelectObject(dc, FontManager::Instance()->GetFont()->GetSafeHandle());
    SetTextColor(dc, RGB(0, 0, 34));
    SetBkMode(dc, TRANSPARENT);
    // Two lines centred in the window: what is wrong, then which file.
    CRect line(client.left + 10, client.top + client.Height() / 2 - 26, client.right - 10, client.top + client.Height() / 2);
    // The prefix flag keeps an ampersand in a file name from turning into an underline. The notice
    // is shortened at its end when too long, the name by path rules.
    DrawTextA(dc, m_noticeLine.c_str(), static_cast<int>(m_noticeLine.size()), &line,
              DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    line.OffsetRect(0, 26);
    DrawTextA(dc, m_noticeName.c_str(), static_cast<int>(m_noticeName.size()), &line,
              DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS);
    SelectObject(dc, oldFont);
}

void UIImageViewWnd::FreeScaled()
{
    if (m_scaledDc) {
        // GDI does not delete a bitmap that is still selected into a DC, so the original one goes
        // back in first.
        SelectObject(m_scaledDc, m_scaledOld);
        DeleteDC(m_scaledDc);
    }
    if (m_scaledBitmap)
        DeleteObject(m_scaledBitmap);
    m_scaledDc = nullptr;
    m_scaledBitmap = nullptr;
    m_scaledOld = nullptr;
    // These pixels belong to the section and are gone with it, so the pointer must not survive.
    // Every field is reset, which makes a second call harmless.
    m_sectionBits = nullptr;
    m_scaledSize = CSize(0, 0);
    m_scaledFrom = nullptr;
}

bool UIImageViewWnd::MakeScaled(int width, int height)
{
    // Kept while the displayed size stays: stepping through photos of one
    // shape reuses the same pixels.
    if (m_scaledDc && m_scaledSize == CSize(width, height))
        return true;
    FreeScaled();
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // The negative height puts the top row first, the order in which the smoothing writes its
    // rows. At 32 bits a row needs no padding, so rows lie exactly width * 4 bytes apart, and
    // ready pixels can be copied over in one block.
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_scaledBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_scaledDc = m_scaledBitmap ? CreateCompatibleDC(nullptr) : nullptr;
    // Covers both failures: with a bitmap but no DC, the bitmap is released here rather than left
    // behind.
    if (!m_scaledDc) {
        FreeScaled();
        return false;
    }
    m_scaledOld = SelectObject(m_scaledDc, m_scaledBitmap);
    m_sectionBits = static_cast<BYTE*>(bits);
    m_scaledSize = CSize(width, height);
    return true;
}

std::unique_ptr<ViewScaledPicture> UIImageViewWnd::MakeFittedPicture(const TImage& image, SIZE client)
{
    const LONG realWidth = image.FindInt32("real_width", 0);
    const LONG realHeight = image.FindInt32("real_height", 0);
    const LONG pictureWidth = realWidth > 0 ? realWidth : image.GetWidth();
    const LONG pictureHeight = realHeight > 0 ? realHeight : image.GetHeight();
    if (client.cx <= 0 || client.cy <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return nullptr;
    // Zoom and size repeat the arithmetic of UpdateScrollSizes and PlacePicture. A size differing
    // by even one pixel would fail the comparison in ScaledPicture and the work would be thrown
    // away.
    const int zoom = FitZoom(client.cx, client.cy, pictureWidth, pictureHeight);
    auto ready = std::make_unique<ViewScaledPicture>();
    ready->width = pictureWidth * zoom / 100;
    ready->height = pictureHeight * zoom / 100;
    // Rounding can leave a very flat picture no height: 10000 x 5 at 5 percent is 500 x 0. The
    // lower limit of 1 percent can make one too large: 30000 x 30000 in a 100 x 100 client is
    // still 300 x 300, or 90000 pixels, over the limit of 40000.
    if (ready->width <= 0 || ready->height <= 0
        || LONGLONG(ready->width) * ready->height > 4LL * LONGLONG(client.cx) * client.cy)
        return nullptr;
    ready->bits.resize(size_t(ready->width) * ready->height * 4);
    if (!TEffectImage::ResizeToRgb32(image, CRect(0, 0, image.GetWidth(), image.GetHeight()), ready->bits.data(),
                                     ready->width * 4, ready->width, ready->height))
        return nullptr;
    // The picture's address and its pixel address are both recorded, so the view can tell whether
    // the picture on show is still the one smoothed here.
    ready->from = &image;
    ready->fromBits = image.GetBits();
    return ready;
}

void UIImageViewWnd::SetReadyScaled(std::unique_ptr<ViewScaledPicture> ready) { m_ready = std::move(ready); }

HDC UIImageViewWnd::ScaledPicture(const CRect& source, int width, int height)
{
    // The picture at its displayed size, made once per picture, zoom and
    // area: stepping and panning then only copy pixels. A picture zoomed far
    // beyond the window is stretched part by part instead.
    CRect client;
    GetClientRect(&client);
    const LONGLONG pixels = static_cast<LONGLONG>(width) * height;
    // At most four times the client's area is kept. For a client of 800 x 600 that is 1920000
    // pixels: a 4000 x 3000 picture at 40 percent, 1600 x 1200, just fits, while at 41 percent it
    // is stretched by the caller. The product is taken in 64 bits so that a large zoom cannot
    // overflow it.
    if (pixels <= 0 || pixels > 4LL * std::max<LONGLONG>(1, static_cast<LONGLONG>(client.Width()) * client.Height()))
        return nullptr;
    // All of these must match for the kept pixels to be used again. The setters clear
    // m_scaledFrom, so a new picture fails here even when its size equals the old one and the
    // section itself can stay.
    if (m_scaledDc && m_scaledFrom == m_image && m_scaledBits == m_image->GetBits() && m_scaledSource == source
        && m_scaledSize == CSize(width, height))
        return m_scaledDc;
    // Made ready with the picture (once: any later change of the picture,
    // its area or its size smooths it here again).
    if (std::unique_ptr<ViewScaledPicture> ready = std::move(m_ready);
        ready && ready->from == m_image && ready->fromBits == m_image->GetBits()
        && source == CRect(0, 0, m_image->GetWidth(), m_image->GetHeight()) && ready->width == width
        && ready->height == height && MakeScaled(width, height)) {
        std::memcpy(m_sectionBits, ready->bits.data(), ready->bits.size());
        m_scaledFrom = m_image;
        m_scaledBits = m_image->GetBits();
        m_scaledSource = source;
        return m_scaledDc;
    }
    if (!MakeScaled(width, height))
        return nullptr;
    // Smoothed straight from the source area into the kept section's rows:
    // no picture in between (the drawing layer's stretch made three of the
    // displayed size, and touching that much fresh memory cost more than the
    // smoothing itself). Pictures of other formats take the drawing layer's.
    if (TEffectImage::ResizeToRgb32(*m_image, source, m_sectionBits, m_scaledSize.cx * 4, width, height)) {
        m_scaledFrom = m_image;
        m_scaledBits = m_image->GetBits();
        m_scaledSource = source;
        return m_scaledDc;
    }
    SetStretchBltMode(m_scaledDc, HALFTONE);
    // Reached when the direct smoothing declined the picture. The source's y counts from the
    // bottom row: an area from 10 to 30 in a picture 100 high starts at 100 - 30 = 70.
    if (StretchDIBits(m_scaledDc, 0, 0, width, height, source.left, m_image->GetHeight() - source.bottom, source.Width(),
                      source.Height(), m_image->GetBits(), m_image->GetBITMAPINFO(), DIB_RGB_COLORS, SRCCOPY) <= 0) {
        // The section may have been partly overwritten by now, so it must no longer count as
        // holding a picture.
        m_scaledFrom = nullptr;
        return nullptr;
    }
    m_scaledFrom = m_image;
    m_scaledBits = m_image->GetBits();
    m_scaledSource = source;
    return m_scaledDc;
}

void UIImageViewWnd::PlacePicture(const CRect& client)
{
    const CSize picture = PictureSize();
    const int shownWidth = picture.cx * m_zoom / 100;
    const int shownHeight = picture.cy * m_zoom / 100;
    const CPoint scroll = GetScrollPosition();
    // A smaller picture is centred: 200 wide in a client of 800 starts at 300. A larger one gets
    // no margin and moves left by the scroll position, so at scroll 50 it starts at -50.
    const int x = std::max(0, (client.Width() - shownWidth) / 2) - scroll.x;
    const int y = std::max(0, (client.Height() - shownHeight) / 2) - scroll.y;
    m_displayed.SetRect(x, y, x + shownWidth, y + shownHeight);
}

void UIImageViewWnd::PaintPicture(HDC dc, const CRect& client, const CRect& area, CPoint to)
{
    const int shownWidth = m_displayed.Width();
    const int shownHeight = m_displayed.Height();
    // The source area in the picture's own pixels.
    CRect source(0, 0, m_image->GetWidth(), m_image->GetHeight());
    if (!m_source.IsRectEmpty()) {
        // The trim is given in real units while the decoded picture may be smaller. With a real
        // width of 4000 decoded to 1000, an area from 400 to 2000 becomes 100 to 500. The
        // intersection afterwards keeps the area within the pixels that exist.
        if (m_realWidth > 0 && m_realHeight > 0)
            source.SetRect(m_source.left * m_image->GetWidth() / m_realWidth, m_source.top * m_image->GetHeight() / m_realHeight,
                           m_source.right * m_image->GetWidth() / m_realWidth, m_source.bottom * m_image->GetHeight() / m_realHeight);
        else
            source = m_source;
        source.IntersectRect(&source, CRect(0, 0, m_image->GetWidth(), m_image->GetHeight()));
    }
    CRect visible;
    if (!dc || shownWidth <= 0 || shownHeight <= 0 || source.IsRectEmpty() || !visible.IntersectRect(&m_displayed, &client)
        || !visible.IntersectRect(&visible, &area))
        return;
    if (HDC scaled = ScaledPicture(source, shownWidth, shownHeight)) {
        // Pixel for pixel from the kept displayed size.
        BitBlt(dc, visible.left - area.left + to.x, visible.top - area.top + to.y, visible.Width(), visible.Height(), scaled,
               visible.left - m_displayed.left, visible.top - m_displayed.top, SRCCOPY);
        return;
    }
    // Only the picture pixels behind the visible part are stretched.
    const double perX = double(source.Width()) / shownWidth;
    const double perY = double(source.Height()) / shownHeight;
    // Rounded outwards to whole source pixels. With 1000 pixels shown 3000 wide, a visible part
    // from 100 to 200 needs source pixels 33 to 67.
    const int sx0 = std::max(0, static_cast<int>(std::floor((visible.left - m_displayed.left) * perX)));
    const int sy0 = std::max(0, static_cast<int>(std::floor((visible.top - m_displayed.top) * perY)));
    const int sx1 = std::min<int>(source.Width(), static_cast<int>(std::ceil((visible.right - m_displayed.left) * perX)));
    const int sy1 = std::min<int>(source.Height(), static_cast<int>(std::ceil((visible.bottom - m_displayed.top) * perY)));
    if (sx1 <= sx0 || sy1 <= sy0)
        return;
    // The target is worked back from those whole source pixels, 99 to 201 in the same case, so
    // that the scale stays true across separately painted parts. What sticks out beyond the
    // visible part is cut off by the DC.
    const int dx0 = m_displayed.left + static_cast<int>(std::lround(sx0 / perX)) - area.left + to.x;
    const int dy0 = m_displayed.top + static_cast<int>(std::lround(sy0 / perY)) - area.top + to.y;
    const int dx1 = m_displayed.left + static_cast<int>(std::lround(sx1 / perX)) - area.left + to.x;
    const int dy1 = m_displayed.top + static_cast<int>(std::lround(sy1 / perY)) - area.top + to.y;
    SetStretchBltMode(dc, HALFTONE);
    // The picture's rows run bottom-up: the source's y counts from its last row.
    StretchDIBits(dc, dx0, dy0, dx1 - dx0, dy1 - dy0, source.left + sx0, m_image->GetHeight() - (source.top + sy1),
                  sx1 - sx0, sy1 - sy0, m_image->GetBits(), m_image->GetBITMAPINFO(), DIB_RGB_COLORS, SRCCOPY);
}

void UIImageViewWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    // Straight into the window: the white background around the picture, the
    // picture copied from its kept displayed size, then the information box.
    // (Composing a whole client-sized frame first cost two conversions of
    // every pixel per paint.)
    HDC dc = paint.GetSafeHdc();
    // Cleared first, so that without a picture GetDisplayedRect does not report the place of an
    // earlier one.
    m_displayed.SetRectEmpty();
    CRect picture;
    if (HasImage()) {
        PlacePicture(client);
        picture.IntersectRect(&m_displayed, &client);
    }
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    if (picture.IsRectEmpty()) {
        FillRect(dc, &client, white);
    } else {
        // Four bands that leave the picture's area out, so it is not painted white and then over
        // again. For a picture spanning 100 to 700 in a client of 800 x 600 at full height, only
        // the left and right bands have any area.
        const CRect bands[] = { { client.left, client.top, client.right, picture.top },
                                { client.left, picture.bottom, client.right, client.bottom },
                                { client.left, picture.top, picture.left, picture.bottom },
                                { picture.right, picture.top, client.right, picture.bottom } };
        for (const CRect& band : bands)
            if (!band.IsRectEmpty())
                FillRect(dc, &band, white);
        PaintPicture(dc, client, client, client.TopLeft());
    }
    if (HasImage()) {
        // Last, because the box is composed apart and would be covered by the picture otherwise.
        if (m_info)
            PaintInfoBox(dc, client);
    } else if (m_imageMode == 2) {
        PaintNotice(dc, client);
    } else if (m_imageMode == 0 && m_info && !m_path.empty()) {
        PaintPathFacts(dc);
    }
}

void UIImageViewWnd::OnSize(UINT type, int cx, int cy)
{
    CScrollWnd::OnSize(type, cx, cy);
    // After the base class has dealt with the new size. Fitting depends on the client, and both
    // the centred picture and the box move with its edges, so the whole window is redrawn.
    UpdateScrollSizes();
    Invalidate(FALSE);
}

void UIImageViewWnd::StartDrag(CPoint point)
{
    if (m_dragging)
        return;
    // An automatic scroll still running would move the picture away from the hand while it is
    // dragged.
    KillTimer(kScrollTimerA);
    KillTimer(kScrollTimerB);
    m_pressPoint = point;
    m_pressScroll = GetScrollPosition();
    m_dragging = TRUE;
    m_cursorState = 2;
    ::SetCursor(CursorOf(m_cursorState));
    // With the capture, moves and the release of the button arrive even when the pointer leaves
    // the window.
    SetCapture();
}

void UIImageViewWnd::OnLButtonDown(UINT flags, CPoint point)
{
    StartDrag(point);
    CScrollWnd::OnLButtonDown(flags, point);
}

void UIImageViewWnd::OnLButtonDblClk(UINT flags, CPoint point)
{
    // Windows sends this message in place of the second press of a double click, so without it
    // that press could not start a drag.
    StartDrag(point);
    CScrollWnd::OnLButtonDown(flags, point);
}

void UIImageViewWnd::OnMouseMove(UINT, CPoint point)
{
    if (!m_dragging || m_fit)
        return;
    const CPoint before = GetScrollPosition();
    // Computed from the press each time, not from the last move, so nothing adds up on the way:
    // pressed at 300 with scroll 50, a pointer at 260 gives 90.
    ScrollToPosition(m_pressScroll.x + m_pressPoint.x - point.x, m_pressScroll.y + m_pressPoint.y - point.y);
    // At the end of the range the position stays the same and no repaint is needed. Otherwise
    // everything is redrawn, the box included, since the picture shifts under it.
    if (GetScrollPosition() != before)
        Invalidate(FALSE);
}

void UIImageViewWnd::OnLButtonUp(UINT, CPoint)
{
    if (!m_dragging)
        return;
    // Cleared before the release, because ReleaseCapture sends the capture change at once and
    // OnCaptureChanged must find no drag left to end.
    m_dragging = FALSE;
    ReleaseCapture();
    m_cursorState = 1;
    ::SetCursor(CursorOf(m_cursorState));
}

void UIImageViewWnd::OnCaptureChanged(CWnd*)
{
    // Another window can take the capture before the button is released, and then no button
    // message arrives here. Without this the picture would go on following the pointer with no
    // button held.
    if (m_dragging) {
        m_dragging = FALSE;
        m_cursorState = 1;
    }
}

BOOL UIImageViewWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // Over the client the state decides the cursor, and TRUE stops further handling that could
    // replace it. Other areas, such as a border, are left to the base class.
    if (hitTest != HTCLIENT)
        return CScrollWnd::OnSetCursor(wnd, hitTest, message);
    ::SetCursor(CursorOf(m_cursorState));
    return TRUE;
}

// The box stays where it is while the picture moves under it.
void UIImageViewWnd::OnHScroll(UINT code, UINT position, CScrollBar* bar)
{
    // The box's place is marked before the base class scrolls; with the box hidden this does
    // nothing.
    InvalidateInfo();
    CScrollWnd::OnHScroll(code, position, bar);
}

void UIImageViewWnd::OnVScroll(UINT code, UINT position, CScrollBar* bar)
{
    InvalidateInfo();
    CScrollWnd::OnVScroll(code, position, bar);
}

BOOL UIImageViewWnd::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    InvalidateInfo();
    return CScrollWnd::OnMouseWheel(flags, delta, point);
}

void UIImageViewWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Keys may scroll too, so the box is treated here as in the scroll and wheel handlers.
    InvalidateInfo();
    CScrollWnd::OnKeyDown(key, repeat, flags);
}
