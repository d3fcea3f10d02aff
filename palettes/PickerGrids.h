// The scrolling preview grids the palettes choose from.
//
// DecorPickerWnd: the base of the decoration pickers (pens, postmarks,
// shapes, text and calendar styles). Cells of a fixed size in rows (or
// columns); a click on a cell selects it and sends WM_ITEM_PICKED (wParam the
// grid, lParam 0) to the parent; a click between cells sends nothing.
//
// OriginalImageRenderWnd: a grid of image files given by their paths (the
// stamp illustrations, the textures); filling it selects the first image
// without telling the owner, who reads the selection itself.
//
// TexturePickerWnd: the texture images of the edit data store.
//
// The grids own their cells. User-interface thread only.
#pragma once

#include "palettes/PaletteLook.h"

#include "render/ImageRenderWnd.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class RenderCell;
class WrapCore;

// What both grid kinds share: cells of a fixed size laid out in rows (or
// columns), a press selecting the cell under it, the cells let go with the window.
class PickerGridWnd : public ImageRenderWnd {
public:
    void SetCellLayout(SIZE cell, int leftMargin, int topMargin, int widthReserve);
    void RecalcLayout() override;
    // What the grid says while it holds nothing to pick (nothing when empty).
    void SetEmptyText(const std::string& text);
    const std::string& GetEmptyText() const { return m_emptyText; }

protected:
    PickerGridWnd();
    PickerGridWnd(COLORREF background, int widthReserve);
    // A visible child of the default class with the title.
    BOOL CreateGrid(const RECT& rect, CWnd* parent, UINT id, const char* title);
    virtual void DeleteCells() = 0;
    // Whether the grid has nothing to offer (and so shows its empty text).
    virtual bool HoldsNothing() const { return m_cells.empty(); }

    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    std::string m_emptyText;
};

class DecorPickerWnd : public PickerGridWnd {
public:
    DecorPickerWnd();
    ~DecorPickerWnd() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id, BOOL columnMode);
    // Deletes every cell.
    void Clear();
    // Selects the cell of the index (past the end: the first) and notifies;
    // nothing on an empty grid.
    void Select(int index);
    void SelectFirst() { Select(0); }
    // The first selected cell's index, -1 when none.
    int GetSelectedIndex() const;
    // The last selected cell in vector order, null when none.
    RenderCell* GetSelectedCell() const;

protected:
    // Appends a cell holding the item (which it keeps a reference of).
    void AppendCell(RenderCell* cell, WrapCore* item);
    void SelectOnly(RenderCell* chosen);
    void DeleteCells() override { Clear(); }
};

class OriginalImageRenderWnd : public PickerGridWnd {
public:
    OriginalImageRenderWnd();
    ~OriginalImageRenderWnd() override;

    // A kind given ("WrapCoreForTextureImage") replaces "WrapCoreForImage".
    BOOL Create(const RECT& rect, CWnd* parent, UINT id, const char* kind);
    void SetThumbnailSize(SIZE size) { m_thumbnail = size; }
    // Each new cell gets the colour as its frame.
    void SetMarkColor(COLORREF color)
    {
        m_markColor = color;
        m_markCells = TRUE;
    }
    void SetPaths(const std::vector<std::string>* paths);
    // The selected cell's path, null when nothing is selected.
    const char* GetCurrentPath() const;
    // Selects the first cell whose caption equals the path (case matters);
    // FALSE when none does. No notification.
    BOOL SelectPath(const char* path);
    // Drops the cells of files that have gone (the rest get fresh thumbnails)
    // and selects the first picture still there. No notification.
    void SelectFirst();
    size_t GetPathCount() const { return m_entries.size(); }
    // Whether the cell's file was found unreadable (damaged, cut short, not a
    // picture): such a cell shows a mark and cannot be picked.
    bool IsUnreadable(const RenderCell* cell) const;

protected:
    void DeleteCells() override;
    bool HoldsNothing() const override { return m_entries.empty(); }
    RenderCell* SelectedCell() const;
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnPictureReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPictureFailed(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct Entry {
        std::string path;
        int id;
    };
    std::string m_kind { "WrapCoreForImage" };
    SIZE m_thumbnail { 72, 72 };
    COLORREF m_markColor { 0 };
    BOOL m_markCells { FALSE };
    std::vector<Entry> m_entries;
    std::set<int> m_unreadable; // the items' ids

    void MarkUnreadableCells();
};

class TexturePickerWnd : public OriginalImageRenderWnd {
public:
    BOOL Create(const RECT& rect, CWnd* owner);
    void FillTextures();
    CWnd* GetOwnerWindow() const { return m_owner; }

private:
    CWnd* m_owner { nullptr };
};

namespace lum::palettes {
// The layout rule both grid kinds share: row or column layout of fixed cells,
// scrolled back to the top; a grid narrower (or lower) than one cell keeps
// its cells where they were.
void LayoutPickerCells(ImageRenderWnd& grid, std::vector<RenderCell*>& cells, SIZE cell, int leftMargin,
    int topMargin, BOOL rows);
// The click rule both grid kinds share: the first cell under the point is
// selected (the previous one deselected) and the parent told.
bool PickCellAt(ImageRenderWnd& grid, std::vector<RenderCell*>& cells, CPoint client);
// Places the grid with its scroll bar into `outer` (its parent's client
// coordinates): the grid's own view takes what the bar leaves.
void PlaceGrid(ImageRenderWnd& grid, RECT outer);

// A decoration picker on the panel fill: cells of the size, `margin` pixels in.
template <typename Picker>
std::unique_ptr<Picker> MakeDecorPicker(CWnd* parent, SIZE cell, const RECT& rect, UINT id, int margin = 2)
{
    auto picker = std::make_unique<Picker>();
    picker->SetCellLayout(cell, margin, margin, 11);
    picker->SetBackgroundColor(kPanelFill);
    picker->Create(rect, parent, id, FALSE);
    return picker;
}
// The texture picker of the palettes, filled with the edit data store's textures.
std::unique_ptr<TexturePickerWnd> MakeTexturePicker(CWnd* parent, const RECT& rect);
} // namespace lum::palettes
