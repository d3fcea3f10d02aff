/*
 * Holds the behaviour that grid cells share: hit testing, selection counting, animation ticks and
 * fetching the thumbnail, plus rectangle and frame helpers. Step turns the dirty flag and movement
 * into areas to repaint, and the painting of the derived kinds calls the thumbnail helpers. Step
 * only notes that a larger picture is wanted; ServeSecondImageRequest hands the size to the item
 * during a paint. Selection changes go through ToggleSelected, which keeps the flag, the dirty
 * state and the tally in step.
 */
#include "render/RenderCell.h"

#include "render/DataCacheManager.h"

#include "duzo_image.h"
#include "gdi.h"
#include "user.h"

RECT DeflatedRect(const RECT& rect, int left, int top, int right, int bottom)
{
    return RECT { rect.left + left, rect.top + top, rect.right - right, rect.bottom - bottom };
}

RECT OffsetRectBy(const RECT& rect, int dx, int dy)
{
    return RECT { rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy };
}

RECT SquareRect(RECT rect)
{
    // A rectangle of 10, 5, 100, 45 is 40 high, so its right edge moves to 50.
    rect.right = rect.left + (rect.bottom - rect.top);
    return rect;
}

void FillAndExclude(HDC dc, const RECT& rect, COLORREF color)
{
    if (IsRectEmpty(&rect))
        return;
    HBRUSH brush = CreateSolidBrush(color);
    // The fill must come before the exclusion, since afterwards nothing can be painted here.
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
}

void DrawDottedFrame(HDC dc, const RECT& rect, COLORREF color)
{
    constexpr int kSpacing = 6;
    for (int x = rect.left; x < rect.right; x += kSpacing)
        SetPixel(dc, x, rect.top, color);
    for (int y = rect.top; y < rect.bottom; y += kSpacing)
        SetPixel(dc, rect.right - 1, y, color);
    // Right and bottom lie just outside a rectangle, hence the - 1. For a width of 20 from 0 the
    // top has dots at 0, 6, 12 and 18, the bottom at 19, 13, 7 and 1.
    for (int x = rect.right - 1; x >= rect.left; x -= kSpacing)
        SetPixel(dc, x, rect.bottom - 1, color);
    for (int y = rect.bottom - 1; y >= rect.top; y -= kSpacing)
        SetPixel(dc, rect.left, y, color);
}

void RenderCell::SetNotifyWindow(HWND window)
{
    // The owner window is fixed when an item is made; a cell can only add the
    // window as one more receiver of the item's notices.
    if (m_item && window && m_item->GetOwner() != window)
        m_item->AddListener(window);
}

int RenderCell::HitTest(const POINT* point, int mode)
{
    if (!point)
        return 0;
    if (mode == CellHit::Quadrant) {
        if (!PtInRect(&m_target, *point))
            return 0;
        const LONG centreX = m_target.left + (m_target.right - m_target.left) / 2;
        const LONG centreY = m_target.top + (m_target.bottom - m_target.top) / 2;
        // In a target of 0, 0, 100, 80 the point (20, 60) gives Left | Lower, which is 10. A point
        // exactly on a centre line counts as right or lower.
        return (point->x < centreX ? CellHit::Left : CellHit::Right) | (point->y < centreY ? CellHit::Upper : CellHit::Lower);
    }
    return PtInRect(GetHitRect(), *point) ? TRUE : FALSE;
}

int RenderCell::DrawToImageAt(TImage*, const POINT*, const RECT*, int, int)
{
    return 0;
}

int RenderCell::DrawToImage(TImage*, const RECT*, int, int)
{
    return 0;
}

void RenderCell::SetCurrentRect(const RECT* rect)
{
    if (rect)
        m_current = *rect;
}

BOOL RenderCell::Step(CellMover* mover, std::vector<RECT>* dirty)
{
    const int moved = mover ? mover->Step(m_target, m_current) : 0;
    m_moving = moved > 10;
    const RECT margins = StepPictureMargins();
    // The default margins turn a target of 0, 0, 100, 100 into a picture of 17, 12, 83, 78. This
    // overwrites what Layout stored.
    m_picture = DeflatedRect(m_target, margins.left, margins.top, margins.right, margins.bottom);
    BOOL changed = m_dirty || moved > 0;
    m_dirty = FALSE;

    const LONG targetWidth = m_target.right - m_target.left;
    const LONG targetHeight = m_target.bottom - m_target.top;
    // Only a cell that is at rest and clean gets here, so no larger picture is requested in the
    // middle of an animation.
    if (!changed && moved == 0 && m_item) {
        // A cell larger than the thumbnail asks once for a picture of its size.
        const std::shared_ptr<const TImage> second = m_item->GetSecondImage();
        const LONG secondWidth = second ? second->GetWidth() : 0;
        const LONG secondHeight = second ? second->GetHeight() : 0;
        if (secondHeight < targetHeight && m_baseSize.cy < targetHeight
            && (m_requestedSize.cx < targetWidth || (!m_secondRequested && secondWidth == 0))) {
            // Reporting a change brings on the paint that serves the request. While one is still
            // pending, a wider target only updates the size.
            if (!m_secondRequested)
                changed = TRUE;
            m_secondRequested = TRUE;
            m_requestedSize = SIZE { targetWidth, targetHeight };
        }
    }
    if (dirty && !EqualRect(&m_target, &m_last))
        dirty->push_back(m_last);
    // Must follow the comparison above, which needs the rectangle of the previous tick.
    m_last = m_target;
    if (dirty && changed)
        dirty->push_back(m_target);
    return changed;
}

BOOL RenderCell::NeedsRedraw()
{
    return m_dirty || (m_item && !m_item->GetThumbnailBits()) || !EqualRect(&m_current, &m_target);
}

void RenderCell::SetItem(WrapCore* item)
{
    m_item = WrapCoreRef(item);
}

void RenderCell::SetPath(const char* text)
{
    // The flag keeps an empty path apart from none: GetPath answers "" for the first and null for
    // the second.
    m_hasPath = text != nullptr;
    m_path = text ? text : "";
}

// Takes a selected cell out of its count. The tally is held by plain pointer, so it must outlive
// the cell or be detached first.
RenderCell::~RenderCell() { SetSelectionTally(nullptr); }

void RenderCell::SetSelectionTally(CellSelectionTally* tally)
{
    if (tally == m_tally)
        return;
    if (m_tally && m_selected) {
        --m_tally->selected;
        ++m_tally->changes;
    }
    m_tally = tally;
    if (m_tally && m_selected) {
        ++m_tally->selected;
        ++m_tally->changes;
    }
}

BOOL RenderCell::SetSelected(BOOL selected)
{
    // The negations compare truth values, so 2 and TRUE count as the same selection.
    if (!m_selected == !selected)
        return FALSE;
    ToggleSelected();
    return TRUE;
}

void RenderCell::ToggleSelected()
{
    m_selected = !m_selected;
    m_dirty = TRUE;
    if (m_tally) {
        m_tally->selected += m_selected ? 1 : -1;
        ++m_tally->changes;
    }
}

void RenderCell::SetState(int state)
{
    if (m_state == state)
        return;
    m_state = state;
    m_dirty = TRUE;
}

void RenderCell::RaiseItemPriority()
{
    if (m_item)
        m_item->RaisePriority();
}

void RenderCell::DrawThumbnail(HDC dc, const RECT& picture, RECT* out)
{
    SetRectEmpty(out);
    if (DataCacheManager* manager = m_item ? m_item->GetManager() : nullptr)
        manager->DrawItem(m_item->GetId(), dc, picture, out);
    // Set even when nothing was drawn, so WantsThumbnail stays false until the image is marked
    // ready.
    m_drawn = TRUE;
}

void RenderCell::DrawThumbnailIntoImage(TImage* target, const RECT& picture, RECT* out)
{
    SetRectEmpty(out);
    if (DataCacheManager* manager = m_item ? m_item->GetManager() : nullptr)
        manager->DrawItemIntoImage(m_item->GetId(), target, picture, out);
    m_drawn = TRUE;
}

void RenderCell::ServeSecondImageRequest(const RECT& picture)
{
    if (!m_secondRequested || !m_item)
        return;
    m_item->SetCellSize(picture.right - picture.left, picture.bottom - picture.top);
    m_secondRequested = FALSE;
}
