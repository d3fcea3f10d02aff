// One tile of an ImageRenderWnd grid: it keeps one item (one reference), its
// rectangle in the grid's scrolled coordinates, where the picture goes, its
// selected and hot states, and draws the item's thumbnail through the render
// manager with the decoration of its kind.
//
// Painting contract of the grids: a cell excludes from the device context's
// clip region everything it painted, so that the grid fills only what is left
// with its background, once. A cell draws its thumbnail only when it has
// arrived or the cell has not drawn yet, so repaints queue nothing again.
//
// User-interface thread only.
#pragma once

#include "render/WrapCore.h"

#include "wintypes.h"

#include <string>
#include <vector>

class CDC;
class TImage;

// Moves a cell's shown rectangle towards its target one step per tick (the
// animated list views own the movers). Answers nonzero while still moving;
// above 10 the cell counts as moving fast.
class CellMover {
public:
    virtual ~CellMover() = default;
    virtual int Step(const RECT& target, RECT& current) = 0;
};

// Hit-test modes: kHitQuadrant answers in which quarter of the cell the point
// lies (0 outside); the other modes are the kind's (0: the picture).
namespace CellHit {
constexpr int Quadrant = -1;
constexpr int Right = 1;
constexpr int Left = 2;
constexpr int Upper = 4;
constexpr int Lower = 8;
} // namespace CellHit

// What the owner of many cells keeps of their selection: how many are
// selected, and a number that changes with every change of it, so that the
// owner answers both without a pass over its cells.
struct CellSelectionTally {
    int selected { 0 };
    unsigned long long changes { 1 };
};

class RenderCell {
public:
    RenderCell() = default;
    virtual ~RenderCell();
    RenderCell(const RenderCell&) = delete;
    RenderCell& operator=(const RenderCell&) = delete;

    // The owner window of the item's notices; nothing without an item.
    virtual void SetNotifyWindow(HWND window);
    virtual RECT* GetItemRect() { return &m_target; }
    // The area that takes clicks: the picture rectangle.
    virtual RECT* GetHitRect() { return &m_picture; }
    virtual int HitTest(const POINT* point, int mode);
    virtual void Layout(const RECT* rect) = 0;
    // Draw into a back buffer, moved to `origin` or at the target rectangle.
    virtual int DrawToImageAt(TImage* target, const POINT* origin, const RECT* clip, int, int);
    virtual int DrawToImage(TImage* target, const RECT* clip, int, int);
    // Draw into a device context; with a null one only ask for the thumbnail.
    virtual int Draw(CDC* dc, const RECT* clip, const POINT* cursor, BOOL pressed) = 0;
    virtual SIZE* GetBaseSize() { return &m_baseSize; }
    virtual void SetCurrentRect(const RECT* rect);
    // One tick of an animated grid: moves the current rectangle, and adds to
    // `dirty` what must be repainted (the old place and the new one). TRUE when
    // the cell changed.
    virtual BOOL Step(CellMover* mover, std::vector<RECT>* dirty);
    virtual BOOL NeedsRedraw();
    // Only the picker cells have a frame colour.
    virtual void SetFrameColor(COLORREF) { }

    // Keeps the item with a reference of its own (null keeps nothing).
    void SetItem(WrapCore* item);
    WrapCore* GetItem() const { return m_item.Get(); }
    void SetPath(const char* text);
    // Null without a path.
    const char* GetPath() const { return m_hasPath ? m_path.c_str() : nullptr; }
    // TRUE when the value changed (the cell is then dirty).
    BOOL SetSelected(BOOL selected);
    void ToggleSelected();
    BOOL IsSelected() const { return m_selected; }
    // The tally the cell's selection counts in from now on (null: none); a
    // selected cell moves its count along, and a deleted one takes it away.
    void SetSelectionTally(CellSelectionTally* tally);
    // 0 normal, 1 hot (under the pointer).
    void SetState(int state);
    int GetState() const { return m_state; }
    void RaiseItemPriority();

    void SetImageReady(BOOL ready) { m_imageReady = ready; }
    BOOL IsImageReady() const { return m_imageReady; }
    BOOL HasDrawn() const { return m_drawn; }
    BOOL IsDirty() const { return m_dirty; }
    void SetDetails(BOOL details) { m_details = details; }
    BOOL IsDetails() const { return m_details; }
    BOOL IsMoving() const { return m_moving; }
    const RECT& GetPictureRect() const { return m_picture; }
    const RECT& GetCurrentRect() const { return m_current; }
    const RECT& GetCurrentPictureRect() const { return m_currentPicture; }

protected:
    // Margins of the picture inside the cell that Step recomputes (left, top, right, bottom).
    virtual RECT StepPictureMargins() const { return RECT { 17, 12, 17, 22 }; }
    // The picture through the render manager, fitted into `picture`; what was
    // drawn comes back in `out` (empty when nothing was). Marks the cell drawn.
    void DrawThumbnail(HDC dc, const RECT& picture, RECT* out);
    void DrawThumbnailIntoImage(TImage* target, const RECT& picture, RECT* out);
    // Asks the item for a picture at the cell's size when Step decided so.
    void ServeSecondImageRequest(const RECT& picture);
    // Should the thumbnail be drawn now: it has arrived, or never tried.
    bool WantsThumbnail() const { return m_item && (m_imageReady || !m_drawn); }

    SIZE m_baseSize {};
    RECT m_target {};
    RECT m_picture {};
    RECT m_current {};
    RECT m_currentPicture {};
    WrapCoreRef m_item;
    BOOL m_selected { FALSE };
    CellSelectionTally* m_tally { nullptr };
    int m_state { 0 };
    std::string m_path;
    bool m_hasPath { false };
    BOOL m_drawn { FALSE };
    BOOL m_imageReady { FALSE };
    BOOL m_dirty { TRUE };
    BOOL m_secondRequested { FALSE };
    SIZE m_requestedSize {};
    RECT m_last {};
    BOOL m_moving { FALSE };
    BOOL m_details { FALSE };
};

// Small rectangle helpers of the cells.
RECT DeflatedRect(const RECT& rect, int left, int top, int right, int bottom);
RECT OffsetRectBy(const RECT& rect, int dx, int dy);
// The rectangle made square by moving its right edge to left + height.
RECT SquareRect(RECT rect);
// Fills and then excludes the rectangle from the clip region.
void FillAndExclude(HDC dc, const RECT& rect, COLORREF color);
// One pixel of `color` every 6 pixels around the rectangle's edges: the top
// left to right, the right top to bottom, the bottom right to left, the left
// bottom to top.
void DrawDottedFrame(HDC dc, const RECT& rect, COLORREF color);

// Colours the cells share.
namespace CellColor {
constexpr COLORREF Shadow = 0x999999;
constexpr COLORREF ShadowOuter = 0xDEDEDE;
constexpr COLORREF DottedFrame = 0x665353;
constexpr COLORREF White = 0xFFFFFF;
} // namespace CellColor
