// The drawing window's pages side by side in one scrolling row. PageLayout
// owns the row (one PageView per page, the zoom, the centring of a row smaller
// than the window, the scroll sizes, the current page, grid and snap flags);
// PageView is the canvas of one page with its place in the row and the
// conversions between page units (1/100 mm), view pixels (the page's own
// pixels) and window client points:
//     view = canvas mapping of page units; layout = view + the page's position;
//     window = layout - scroll + centring.
//
// User-interface thread only; Render inside Paint takes the edit lock.
#pragma once

#include "editor/CanvasMapper.h"

#include <cstdint>
#include <memory>
#include <vector>

class CScrollWnd;

namespace lum::editor {

class Glyph;

class PageView : public CanvasMapper {
public:
    PageView() = default;
    ~PageView() override = default;

    int32_t GetCanvasKind() const override { return kPageCanvas; }
    // Queues the page rectangle and invalidates its window area (none: all).
    void Invalidate(const RECT* pageRect) override;

    virtual bool Create(CScrollWnd* window, int32_t width, int32_t height, float scaleX, float scaleY);
    virtual void Release();

    void InvalidateViewRect(const RECT& viewRect);
    void WindowToPage(POINT* points, int count) const;
    void PageToWindow(POINT* points, int count) const;
    void ViewToWindow(POINT* points, int count) const;
    void WindowToView(POINT* points, int count) const;
    // The viewport origin of the DC moves so that view pixels draw in place.
    void PrepareDC(HDC dc);
    void Draw(HDC dc);
    void DrawGrid(HDC dc);

    POINT SnapPoint(POINT point) const;
    RECT SnapRect(const RECT& rect) const;
    // A coordinate on the grid: pitch * ((pitch / 2 + c) / pitch), truncating.
    static int32_t SnapValue(int32_t value, int32_t pitch);

    void DrawDottedPagePolygon(HDC dc, const POINT* pagePoints, int count);
    // Where glyphs draw their outlines (DrawOutlinePolygon): dotted on this
    // device context, none while it is null.
    void SetOutlineDC(HDC dc) { m_outlineDC = dc; }
    void DrawOutlinePolygon(const POINT* pagePoints, int count) override
    {
        if (m_outlineDC)
            DrawDottedPagePolygon(m_outlineDC, pagePoints, count);
    }
    void DrawFocusPageRect(HDC dc, const RECT& pageRect);
    // Every second pixel, in R2_NOTXORPEN, of the closed polygon (two points: one line).
    static void DrawDottedPolygon(HDC dc, const POINT* viewPoints, int count);
    static void DrawDottedLine(HDC dc, int x1, int y1, int x2, int y2);

    POINT SetPosition(int32_t x, int32_t y);
    POINT SetCentring(int32_t x, int32_t y);
    POINT GetPosition() const { return m_pos; }
    POINT GetCentring() const { return m_centre; }
    void SetScroll(int32_t x, int32_t y) { m_scroll = POINT { x, y }; }
    CScrollWnd* GetWindow() const;

    bool gridVisible { false };
    bool snap { false };
    int32_t gridPitch { 500 };

private:
    POINT ReadScroll() const;

    CScrollWnd* m_window { nullptr };
    HDC m_outlineDC { nullptr };
    POINT m_scroll {};
    POINT m_pos {};
    POINT m_centre {};
};

class PageLayout {
public:
    PageLayout();
    virtual ~PageLayout();
    PageLayout(const PageLayout&) = delete;
    PageLayout& operator=(const PageLayout&) = delete;

    virtual bool Init(CScrollWnd* window, float scaleX, float scaleY);
    // x, y, width, height in page units; the new page view, null when its
    // canvas cannot be made.
    virtual PageView* AddPage(Glyph* root, Glyph* layer, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void Clear();
    virtual bool SetZoom(int32_t percent);
    virtual int32_t GetZoom() const;
    int32_t FitZoom(int32_t width, int32_t height);

    void UpdateScrollSizes();
    void Paint(HDC dc);
    void OnSize(int32_t cx, int32_t cy);
    void OnHScroll(int32_t code, int32_t pos);
    void OnVScroll(int32_t code, int32_t pos);
    void WindowToLayout(POINT* points, int count) const;
    void LayoutToWindow(POINT* points, int count) const;
    int32_t PageAtWindowPoint(int32_t x, int32_t y) const;
    int32_t PageAtLayoutPoint(int32_t x) const;
    // Sends WM_PAGE_CHANGED when the page changes; see the definition for answers.
    LRESULT SelectPage(int32_t index);

    PageView* GetPage(int32_t index) const;
    int32_t GetPageCount() const { return static_cast<int32_t>(m_pages.size()); }
    PageView* GetCurrentPage() const { return GetPage(m_current); }
    int32_t GetCurrentIndex() const { return m_current; }
    Glyph* GetCurrentRoot() const { return GetRoot(m_current); }
    Glyph* GetCurrentLayer() const { return GetLayer(m_current); }
    Glyph* GetRoot(int32_t index) const;
    Glyph* GetLayer(int32_t index) const;
    void SetRoot(int32_t index, Glyph* glyph);
    void SetLayer(int32_t index, Glyph* glyph);

    void RenderAll();
    void InvalidateLayoutRect(const RECT* rect);
    void ScrollTo(int32_t x, int32_t y);
    POINT GetCentre() const;

    void SetGridVisible(bool visible);
    void SetSnap(bool snap);
    void SetGridPitch(int32_t pitch);
    bool IsGridVisible() const { return m_gridVisible; }
    bool IsSnap() const { return m_snap; }
    int32_t GetGridPitch() const { return m_gridPitch; }

    bool SetFrameCurrentPage(bool frame);
    COLORREF SetFrameColor(COLORREF color);
    bool IsFrameCurrentPage() const { return m_frameCurrent; }

    CScrollWnd* GetWindow() const;
    POINT GetCentring() const { return POINT { m_centreX, m_centreY }; }
    SIZE GetTotalSize() const { return SIZE { m_totalWidth, m_totalHeight }; }

private:
    struct Entry {
        std::unique_ptr<PageView> view;
        Glyph* root { nullptr };
        Glyph* layer { nullptr };
        int32_t width { 0 };
        int32_t height { 0 };
        int32_t x { 0 };
        int32_t y { 0 };
    };
    bool Relayout(int32_t zoom);
    void UpdateCentring();

    CScrollWnd* m_window { nullptr };
    int32_t m_clientWidth { 0 };
    int32_t m_clientHeight { 0 };
    int32_t m_scrollX { 0 };
    int32_t m_scrollY { 0 };
    int32_t m_centreX { 0 };
    int32_t m_centreY { 0 };
    bool m_busy { false };
    int32_t m_extentWidth { 0 };
    int32_t m_extentHeight { 0 };
    int32_t m_totalWidth { 0 };
    int32_t m_totalHeight { 0 };
    bool m_gridVisible { false };
    bool m_snap { false };
    int32_t m_gridPitch { 500 };
    float m_scaleX { 0 };
    float m_scaleY { 0 };
    bool m_frameCurrent { false };
    COLORREF m_frameColor { 0xFF0000 };
    std::vector<Entry> m_pages;
    int32_t m_current { -1 };
};

} // namespace lum::editor
