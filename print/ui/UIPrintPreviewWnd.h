// One page of the print layout as it will be printed: rendered once into an
// image fitted into the window (with a white 10-pixel margin unless the
// printing is borderless, inside a one-pixel grey frame) and painted from it.
// It renders again when the page or the borderless state changes, and half a
// second after the last size change.
//
// User-interface thread only.
#pragma once

#include "afxwin.h"

#include <memory>

class TImage;

namespace lum::print {
class PageSource;
}

class UIPrintPreviewWnd : public CWnd {
public:
    static constexpr UINT_PTR kResizeTimer = 1;
    static constexpr int kMargin = 10;
    static constexpr COLORREF kFrameColor = RGB(192, 192, 192);

    UIPrintPreviewWnd();
    ~UIPrintPreviewWnd() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // -1 shows no page.
    void SetPage(int index);
    void SetNoMargin(BOOL on);
    // The pages; the print layout document unless a test or benchmark gives its own.
    void SetPageSource(lum::print::PageSource* pages) { m_pages = pages; }

    int GetPage() const { return m_page; }
    BOOL IsNoMargin() const { return m_noMargin; }
    const TImage* GetImage() const { return m_image.get(); }
    // How many times the page was rendered.
    int GetRenderCount() const { return m_renders; }
    void RenderPage();

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    lum::print::PageSource* Pages() const;
    // The page's proportions fitted inside `area`, centred.
    RECT FittedPage(const RECT& area) const;
    void RenderInto(TImage& image, const RECT& pageRect);

    int m_page { -1 };
    BOOL m_noMargin { FALSE };
    UINT_PTR m_timer { 0 };
    int m_renders { 0 };
    std::unique_ptr<TImage> m_image;
    lum::print::PageSource* m_pages { nullptr };
};
