// The two panes of the import review: the photo large, at a zoom or fitted
// to the window, optionally showing only a part of it (a trim not yet made)
// and an information line; and the strip of the imported photos' thumbnails
// with one of them selected, a click on another telling the parent
// (WM_ITEM_PICKED).
//
// User-interface thread only.
#pragma once

#include "render/WrapCore.h"

#include "afxwin.h"

#include <string>
#include <vector>

class TImage;
class WrapCoreList;

class ReviewPhotoView : public CWnd {
public:
    static constexpr int kInfoHeight = 20;

    ReviewPhotoView();
    ~ReviewPhotoView() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    // The picture shown (not owned; none empties the view) and the size of
    // the photo it stands for.
    void SetImage(const TImage* image, int fullWidth, int fullHeight);
    // A photo without a picture: its name and size are shown.
    void SetPath(const char* path, int width, int height);
    // 0 at the zoom, 1 fitted into the window.
    int GetFitMode() const { return m_fit; }
    void SetFitMode(int fit);
    // Percent of the photo's full size; in fit mode the fitted zoom.
    int GetZoom() const;
    void SetZoom(int percent);
    void ShowInfo(BOOL show);
    BOOL IsInfoShown() const { return m_info; }
    // The part shown, in full-size pixels; empty shows the whole photo.
    void SetSourceRect(const RECT& rect);
    const RECT& GetSourceRect() const { return m_source; }
    const TImage* GetImage() const { return m_image; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CRect PictureArea() const;
    CRect SourceRect() const;

    const TImage* m_image { nullptr };
    std::string m_path;
    int m_fullWidth { 0 };
    int m_fullHeight { 0 };
    int m_fit { 1 };
    int m_zoom { 100 };
    BOOL m_info { TRUE };
    RECT m_source {};
};

class ReviewStrip : public CWnd {
public:
    static constexpr int kCellHeight = 100;

    ReviewStrip();
    ~ReviewStrip() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // One cell per item of the list (each kept with a reference of its own).
    void AddItems(const WrapCoreList* items);
    WrapCore* GetSelectedItem() const;
    void RemoveItem(WrapCore* item);
    void SelectItem(WrapCore* item);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    RECT GetCellRect(int index) const;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg LRESULT OnThumbnailReady(WPARAM id, LPARAM);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ScrollIntoView(int index);
    int IndexOf(const WrapCore* item) const;

    std::vector<WrapCoreRef> m_items;
    int m_selected { -1 };
    int m_top { 0 }; // scroll offset in pixels
};
