// The picture of the trimming dialog: the photo with every recorded operation
// but the trims, darkened and tinted red outside the crop, with eight handles
// and a label of the crop's size in photo pixels. The crop is dragged whole or
// by its edges and corners, freely or at a fixed aspect, and never leaves the
// picture. The photo is reduced once to at most half the screen, so that a
// redraw only scales two pictures into a back buffer of screen size. The
// canvas reads the file's header when made and decodes the photo on a worker
// thread meanwhile: the crop, the aspect and the layout need only the sizes,
// and the first paint waits for the pixels.
#pragma once

#include "afxwin.h"
#include "duzo_image.h"

#include <future>
#include <memory>
#include <string>

namespace lum::adjust {

class ImageOperationList;

// Posted by the canvas to its parent when a drag of the crop ends (wParam and
// lParam 0).
constexpr UINT WM_CROP_CHANGED = 0x8A7;

class CropCanvas : public CWnd {
public:
    // Hit codes: edges add up at the corners.
    enum : int { HitNone = 0, HitLeft = 1, HitTop = 2, HitRight = 4, HitBottom = 8, HitMove = 16 };

    // The crop starts as the list's trim rectangle. Starts decoding the photo
    // (which stands as its Exif orientation asks, before the list's turns).
    CropCanvas(const char* path, const ImageOperationList* list);
    ~CropCanvas() override;

    // Takes the place of the parent's control `placeholderId`.
    BOOL CreateOver(UINT placeholderId, CWnd* parent, UINT id);

    // Locks the crop to width : height = widthPart : heightPart (0 and 0: free;
    // a negative part: the picture's own aspect). With `reset` the crop first
    // becomes the whole picture.
    void SetAspect(int heightPart, int widthPart, BOOL reset);
    // The crop in pixels of the (turned) photo; empty without a picture.
    CRect GetCropRect() const;

    // For the dialog and for tests.
    int HitTest(CPoint point) const;
    CSize GetPhotoSize() const { return m_photoSize; }
    // The photo's size as its file stores it (before any turn); empty when
    // the file could not be read.
    CSize GetFileSize() const { return m_fileSize; }
    CSize GetDisplaySize() const { return m_displaySize; }
    const CRect& GetDisplayRect() const { return m_displayRect; }
    const CRect& GetDisplayCrop() const { return m_crop; }
    bool IsDragging() const { return m_dragging; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // Reads the file's sizes and sets the decode going; an unreadable file
    // gets a small blank picture at once.
    void StartLoading();
    // Takes the decoded photo, once: the first paint and a drag wait for it.
    void TakePicture();
    void MakeMask();
    // The crop mapped into the client area; `round` adds the half pixel.
    CRect ScreenCrop(bool round) const;
    void Constrain(CRect& crop) const;
    void DragTo(CPoint point);
    void Redraw(bool quality);
    // Marks the back buffer for drawing at the next paint.
    void RedrawLater();
    void ShowCursorFor(int hit) const;

    std::string m_path;
    const ImageOperationList* m_list { nullptr }; // the caller's
    CSize m_photoSize;
    CSize m_fileSize;
    CSize m_displaySize; // the turned photo within half the screen
    std::future<std::unique_ptr<TImage>> m_loading; // the worker's decode, until taken
    std::unique_ptr<TImage> m_display; // 24 bits, operations applied, m_displaySize
    TImage m_masked;
    TImage m_back; // screen size, allocated once
    int m_aspectWidth { 0 };
    int m_aspectHeight { 0 };
    CRect m_displayRect;
    CRect m_crop; // in display-image pixels
    bool m_created { false };
    bool m_stale { true }; // the back buffer waits for a Redraw
    bool m_dragging { false };
    int m_hit { HitNone };
    CPoint m_dragStart;
    CRect m_dragCrop;
};

} // namespace lum::adjust
