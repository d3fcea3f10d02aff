// The before and after pictures of the adjustment dialogs: a reduced copy of
// an area of the photo (longest side at most the maximum size), drawn fitted
// and centred on a background colour.
#pragma once

#include "afxwin.h"

#include <memory>

class TImage;

namespace lum::adjust {

class DIBPreviewWnd : public CWnd {
public:
    DIBPreviewWnd();
    ~DIBPreviewWnd() override;

    // Takes the place of the parent's control `controlId` (see CreateChildOver).
    BOOL CreateOver(UINT controlId, CWnd* parent, UINT id);

    // Replaces the held copy by the rectangle's area of `image` (all of it
    // when `rect` is null), reduced to the maximum size. A picture that fits
    // the maximum whole is copied whole, whatever the rectangle.
    void SetImage(const TImage* image, const RECT* rect);
    int SetMaxSize(int pixels);
    int GetMaxSize() const { return m_maxSize; }
    COLORREF SetBackColor(COLORREF color);
    COLORREF GetBackColor() const { return m_backColor; }

    // The held copy (24 bits per pixel when reduced); null and 0 without one.
    BYTE* GetBits();
    int GetWidth() const;
    int GetHeight() const;
    const TImage* GetImage() const { return m_image.get(); }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<TImage> m_image;
    COLORREF m_backColor { RGB(255, 255, 255) };
    int m_maxSize { 200 };
};

} // namespace lum::adjust
