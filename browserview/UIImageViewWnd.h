// The scrolling window that shows one picture large: at a zoom percentage or
// fitted to the window (small pictures are enlarged), optionally restricted
// to a source rectangle (the trim), centred while smaller than the window,
// panned by dragging with a hand cursor, with an information box of three
// lines (shooting date, pixel size, file size) in its bottom right corner.
// In path mode it shows only facts about a file; in notice mode, for a file
// that does not decode, only that it cannot be shown and the file's name. It
// never owns the picture and never decodes files itself.
#pragma once

#include "uikit/CScrollWnd.h"

#include "duzo_image.h"

#include <memory>
#include <string>
#include <vector>

// The whole of a picture smoothed to the size it is shown at fitted into a
// client, made off the interface thread as the view's own smoothing would
// make it, and handed to the view with the picture.
struct ViewScaledPicture {
    const TImage* from { nullptr };
    const BYTE* fromBits { nullptr }; // the picture's pixels when it was made
    LONG width { 0 };
    LONG height { 0 };
    std::vector<BYTE> bits; // 32 bits a pixel, top row first, width * 4 apart
};

class UIImageViewWnd : public CScrollWnd {
public:
    static constexpr int kInfoWidth = 220;
    static constexpr int kInfoHeight = 90;
    static constexpr COLORREF kBackground = RGB(255, 255, 255);

    UIImageViewWnd();
    ~UIImageViewWnd() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    void CreateScrollBars() override;

    // Image mode. The real size (0: the picture's own) is the size the source
    // rectangle is given in. A null picture changes nothing on the screen
    // until the owner repaints.
    void SetImage(const TImage* image, int realWidth, int realHeight);
    // The picture at the size it is shown at fitted into a client of that
    // size (its "real_width"/"real_height" taken as SetImage's real size);
    // null where the view would not keep one. Any thread.
    static std::unique_ptr<ViewScaledPicture> MakeFittedPicture(const TImage& image, SIZE client);
    // Taken at the next paint instead of smoothing the picture there, when it
    // was made of the picture on show as it is now, whole, at the size shown;
    // dropped otherwise (and by SetImage, SetPath and SetCannotShow).
    void SetReadyScaled(std::unique_ptr<ViewScaledPicture> ready);
    // The picture shown (the owner's); null in path mode or without one.
    const TImage* GetImage() const { return m_image; }
    // Path mode: facts about the file, no picture.
    void SetPath(const char* path, int realWidth, int realHeight);
    // Notice mode: the file at `path` cannot be shown; nothing else of it
    // (nor of the picture before) is drawn.
    void SetCannotShow(const char* path);
    bool IsCannotShow() const { return m_imageMode == 2; }
    // The notice's lines as drawn (empty outside notice mode).
    const std::string& GetNoticeLine() const { return m_noticeLine; }
    const std::string& GetNoticeName() const { return m_noticeName; }
    int GetFitMode() const { return m_fit; }
    void SetFitMode(int fit);
    int GetZoom() const { return m_zoom; }
    void SetZoom(int percent);
    void ShowInfo(BOOL show);
    BOOL IsInfoShown() const { return m_info; }
    // In real-size coordinates; empty: all of the picture.
    void SetSourceRect(const RECT& rect);
    const CRect& GetSourceRect() const { return m_source; }

    // The fit zoom of a w0 x h0 picture in a client of that size.
    static int FitZoom(int clientWidth, int clientHeight, int width, int height);
    // Where the picture was drawn at the last paint, in client coordinates.
    const CRect& GetDisplayedRect() const { return m_displayed; }
    const std::string& GetDimensionLine() const { return m_dimensionLine; }
    const std::string& GetSizeLine() const { return m_sizeLine; }
    const std::string& GetDateLine() const { return m_dateLine; }
    // Where the information box is drawn, in client coordinates.
    CRect GetInfoRect() const { return InfoRect(); }
    int GetCursorState() const { return m_cursorState; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnCaptureChanged(CWnd* wnd);
    DECLARE_MESSAGE_MAP()

private:
    BOOL HasImage() const;
    // The picture's size in real units: the source rectangle's, else the real
    // size, else the picture's own.
    CSize PictureSize() const;
    void UpdateScrollSizes();
    void BuildInfoTexts();
    void BuildInfoLines();
    // The box's width for the lines: the standard width, or wider for a line
    // that would not fit in it (a longer date, a larger font).
    int MeasureInfoWidth() const;
    CRect InfoRect() const;
    void InvalidateInfo();
    // Sets the displayed rectangle for a client of that size.
    void PlacePicture(const CRect& client);
    // The part of the placed picture inside `area` (client coordinates),
    // drawn on `dc` with area's top left corner at `to`.
    void PaintPicture(HDC dc, const CRect& client, const CRect& area, CPoint to);
    // The memory DC holding the picture's source area at width x height, or
    // null when it is too large to keep.
    HDC ScaledPicture(const CRect& source, int width, int height);
    void PaintInfoBox(HDC dc, const CRect& client);
    void PaintPathFacts(HDC dc);
    void PaintNotice(HDC dc, const CRect& client);
    void StartDrag(CPoint point);

    int m_imageMode { 0 }; // 0 path, 1 image, 2 notice
    const TImage* m_image { nullptr };
    std::string m_path;
    int m_zoom { 100 };
    int m_fit { 1 };
    int m_realWidth { 0 };
    int m_realHeight { 0 };
    BOOL m_info { TRUE };
    CRect m_source;
    CRect m_displayed;
    std::string m_dimensionLine; // the type line in path mode
    std::string m_sizeLine;
    std::string m_dateLine;
    int m_infoWidth { kInfoWidth };
    std::string m_noticeLine;
    std::string m_noticeName;
    BOOL m_dragging { FALSE };
    CPoint m_pressPoint;
    CPoint m_pressScroll;
    int m_cursorState { 1 }; // 0 arrow, 1 open hand, 2 closed hand
    // The picture at its displayed size, in a top-down 32-bit section that
    // the drawing layer copies to the window as it is; and what it was made
    // from.
    bool MakeScaled(int width, int height);
    void FreeScaled();
    HDC m_scaledDc { nullptr };
    HBITMAP m_scaledBitmap { nullptr };
    HGDIOBJ m_scaledOld { nullptr };
    CSize m_scaledSize;
    BYTE* m_sectionBits { nullptr }; // the section's pixels, top row first
    const TImage* m_scaledFrom { nullptr };
    const BYTE* m_scaledBits { nullptr };
    CRect m_scaledSource;
    std::unique_ptr<ViewScaledPicture> m_ready;
};
