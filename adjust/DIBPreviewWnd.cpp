#include "adjust/DIBPreviewWnd.h"

#include "adjust/ChildOver.h"
#include "env/RatioFit.h"
#include "uikit/UIMemDC.h"

#include "duzo_effect.h"
#include "duzo_image.h"
#include <utility>

namespace lum::adjust {

BEGIN_MESSAGE_MAP(DIBPreviewWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

DIBPreviewWnd::DIBPreviewWnd() = default;
DIBPreviewWnd::~DIBPreviewWnd() = default;

BOOL DIBPreviewWnd::CreateOver(UINT controlId, CWnd* parent, UINT id)
{
    return CreateChildOver(*this, "DIBPreviewWnd", 0, controlId, parent, id);
}

void DIBPreviewWnd::SetImage(const TImage* image, const RECT* rect)
{
    m_image = std::make_unique<TImage>();
    if (!image || !image->IsValid())
        return;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    if (m_maxSize >= width && m_maxSize >= height) {
        *m_image = *image;
        return;
    }
    // The area is clipped to the picture: a trim rectangle from an older size
    // of the photo must not read outside its pixels.
    CRect area = rect ? CRect(*rect) : CRect(0, 0, width, height);
    area.IntersectRect(&area, CRect(0, 0, width, height));
    if (area.IsRectEmpty())
        area.SetRect(0, 0, width, height);
    int w = 0;
    int h = 0;
    FitSize(area.Width(), area.Height(), m_maxSize, m_maxSize, &w, &h);
    if (w < 1 || h < 1 || !m_image->Create(w, h, 24))
        return;
    // Area averaging straight from the photo's rows: one pass over its bytes.
    TImage converted;
    const TImage* source = image;
    if (image->GetBitCount() != 24) {
        converted = *image;
        if (!TEffectImage::ConvertDepth(&converted, 24))
            return;
        source = &converted;
    }
    // Only read; the picture's rows run bottom-up, so the area's stored rows
    // start from its bottom edge.
    TIplImage from(const_cast<TImage*>(source));
    from.SetROI(area.left, height - area.bottom, area.Width(), area.Height());
    TIplImage::Resize(from, TIplImage(m_image.get()), TIplImage::kSuper);
}

int DIBPreviewWnd::SetMaxSize(int pixels) { return std::exchange(m_maxSize, pixels); }

COLORREF DIBPreviewWnd::SetBackColor(COLORREF color) { return std::exchange(m_backColor, color); }

BYTE* DIBPreviewWnd::GetBits() { return m_image ? m_image->GetBits() : nullptr; }
int DIBPreviewWnd::GetWidth() const { return m_image ? m_image->GetWidth() : 0; }
int DIBPreviewWnd::GetHeight() const { return m_image ? m_image->GetHeight() : 0; }

BOOL DIBPreviewWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// A picture has nothing to turn. A wheel it left alone would end with the
// focused control, a value's bar, and change the photo under the user's eyes.
BOOL DIBPreviewWnd::OnMouseWheel(UINT, short, CPoint) { return TRUE; }

void DIBPreviewWnd::OnPaint()
{
    CPaintDC paint(this);
    UIMemDC dc(&paint, FALSE);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_backColor);
    if (!m_image || !m_image->IsValid())
        return;
    int w = 0;
    int h = 0;
    FitSize(m_image->GetWidth(), m_image->GetHeight(), client.Width(), client.Height(), &w, &h);
    ::SetStretchBltMode(dc.GetSafeHdc(), HALFTONE);
    m_image->Stretch(dc.GetSafeHdc(), (client.Width() - w) / 2, (client.Height() - h) / 2, w, h, SRCCOPY);
}

} // namespace lum::adjust
