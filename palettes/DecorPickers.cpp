/*
 * Fills the grids from which calendar styles, pens, postmarks, shapes and text styles are picked,
 * and returns what was picked. Each entry is a pair: a preview item that keeps its own copy of the
 * style and can render it, and a cell in m_cells that shows the item. AddPreview makes the pair,
 * the first drawing of the cell renders the picture, and the getters go from the selected cell
 * back to its item. A colour change cancels queued work, updates the items, drops their pictures
 * and invalidates the cells so that they are rendered again.
 */
#include "palettes/DecorPickers.h"

#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"

#include "render/DataCacheManager.h"
#include "render/RenderCellPicker.h"
#include "render/RenderScheduler.h"
#include "render/WrapCore.h"

#include "editor/EditDataStore.h"
#include "editor/PostmarkMaterial.h"
#include "editor/VArededorLib.h"
#include "resources/palette_ids.h"

#include "duzo_image.h"

#include <cstdio>
#include <vector>

using lum::editor::CalendarStyle;
using lum::editor::EditDataStore;
using lum::editor::PenStyle;
using lum::editor::ShapeStyle;
using lum::palettes::TextSettings;

namespace {

// A picker item whose picture is made on the user-interface thread, when its
// cell is first drawn (a picker of a thousand favourites draws the few in
// view, not all of them at once); the worker finds it ready.
class PreviewItem : public WrapCore {
public:
    // The base class is given no source, since the picture comes from Render in the derived
    // classes.
    PreviewItem(HWND owner) : WrapCore(nullptr, owner, GetDataCacheManager()) { SetDiskCacheFlag(FALSE); }
    int GetItemType() const override { return ItemType::Image; }
    // Reports whether a picture is there and never makes one, which keeps rendering on the drawing
    // path.
    BOOL CreateThumbnail() override { return HasThumbnail(); }
    BOOL DrawIntoDC(HDC dc, const RECT& cell, RECT* out) override
    {
        // Both draw methods make this test, so whichever is called first renders the picture and
        // the other reuses it.
        if (!m_drawn)
            Redraw();
        return WrapCore::DrawIntoDC(dc, cell, out);
    }
    BOOL DrawIntoImage(TImage* target, const RECT& cell, RECT* out) override
    {
        if (!m_drawn)
            Redraw();
        return WrapCore::DrawIntoImage(target, cell, out);
    }
    void Redraw()
    {
        // Set before rendering, so a Render that returns null is not tried again at each paint.
        // Restyle clears it.
        m_drawn = true; // once, even when it makes no picture
        std::unique_ptr<TImage> picture = Render();
        if (picture) {
            picture->SetNoHandleMode(1);
            SetThumbnail(std::shared_ptr<const TImage>(std::move(picture)));
        }
    }
    // Drawn again when its cell is next drawn.
    void Restyle()
    {
        // The old picture is dropped at once, but the new one waits for the next drawing, so the
        // caller has to invalidate the cell as well.
        ResetThumbnail();
        m_drawn = false;
    }

protected:
    virtual std::unique_ptr<TImage> Render() const = 0;

private:
    bool m_drawn { false };
};

// Keeps a calendar style whose face pointers lead to strings owned by this item, so the caller's
// strings may go away after the call.
class WrapCoreForCalendarTemplate : public PreviewItem {
public:
    WrapCoreForCalendarTemplate(HWND owner, const CalendarStyle& style) : PreviewItem(owner), m_style(style)
    {
        m_face1 = style.text.face1 ? style.text.face1 : "";
        m_face2 = style.text.face2 ? style.text.face2 : "";
        // The copied style still points to the caller's strings, so the pointers are redirected
        // here. A null face stays null instead of becoming an empty name.
        m_style.text.face1 = style.text.face1 ? m_face1.c_str() : nullptr;
        m_style.text.face2 = style.text.face2 ? m_face2.c_str() : nullptr;
        // These texts are not copied, so their pointers are cleared rather than left leading to
        // the caller's memory.
        m_style.text.text = m_style.text.secondText = m_style.text.trackText = nullptr;
    }
    const CalendarStyle& Style() const { return m_style; }

protected:
    std::unique_ptr<TImage> Render() const override { return EditDataStore::Instance().RenderCalendarPreview(&m_style); }

private:
    CalendarStyle m_style;
    std::string m_face1, m_face2;
};

// Keeps the preview colour apart from the pen: Pen() returns the style with the colour it was
// added with, whatever colour the grid shows.
class WrapCoreForPenType : public PreviewItem {
public:
    WrapCoreForPenType(HWND owner, const PenStyle& pen, uint32_t color) : PreviewItem(owner), m_pen(pen), m_color(color) { }
    const PenStyle& Pen() const { return m_pen; }
    void SetPreviewColor(uint32_t color) { m_color = color; }

protected:
    std::unique_ptr<TImage> Render() const override
    {
        // The colour is replaced in a temporary copy, which leaves m_pen as it was.
        PenStyle shown = m_pen;
        shown.color = m_color;
        return EditDataStore::Instance().RenderPenPreview(&shown);
    }

private:
    PenStyle m_pen;
    uint32_t m_color;
};

class WrapCoreForPostmark : public PreviewItem {
public:
    WrapCoreForPostmark(HWND owner, int kind, uint32_t color, std::string face)
        : PreviewItem(owner), m_kind(kind), m_color(color), m_face(std::move(face))
    {
    }
    int Kind() const { return m_kind; }
    void SetColor(uint32_t color) { m_color = color; }

protected:
    std::unique_ptr<TImage> Render() const override
    {
        return EditDataStore::Instance().RenderPostmarkPreview(68, 68, m_kind, m_color, nullptr, nullptr, nullptr,
                                                               m_face.c_str());
    }

private:
    int m_kind;
    uint32_t m_color;
    std::string m_face;
};

class WrapCoreForShape : public PreviewItem {
public:
    WrapCoreForShape(HWND owner, const ShapeStyle& shape) : PreviewItem(owner), m_shape(shape) { }
    const ShapeStyle& Shape() const { return m_shape; }

protected:
    std::unique_ptr<TImage> Render() const override { return EditDataStore::Instance().RenderShapePreview(&m_shape); }

private:
    ShapeStyle m_shape;
};

class WrapCoreForTextStyle : public PreviewItem {
public:
    WrapCoreForTextStyle(HWND owner, const TextSettings& style) : PreviewItem(owner), m_style(style) { }
    const TextSettings& Style() const { return m_style; }

protected:
    std::unique_ptr<TImage> Render() const override { return EditDataStore::Instance().RenderTextPreview(&m_style); }

private:
    TextSettings m_style;
};

// A postmark cell keeps what its palette reads of a picked postmark.
class PostmarkCell : public RenderCellPostmark {
public:
    // PostmarkPicker casts its cells to this type without a run-time test, so each cell put in
    // that picker has to be a PostmarkCell.
    int lines { 0 };
    uint32_t color { 0 };
};

// Gives the cell's item as the wanted type, or null when there is no cell, no item or an item of
// another type. The getters rely on this when nothing is selected.
template <typename Item> Item* ItemOf(RenderCell* cell)
{
    return cell ? dynamic_cast<Item*>(cell->GetItem()) : nullptr;
}

// Registers the item and appends a cell for it; its picture is drawn when
// the cell is.
template <typename Cell, typename Item> Cell* AddPreview(DecorPickerWnd& picker, std::vector<RenderCell*>& cells,
                                                         Item* item)
{
    // Without a cache manager the item is not registered but still gets its cell. The layout is
    // not updated here; AddStyle, AddPen and AddShape do that afterwards.
    if (DataCacheManager* manager = GetDataCacheManager())
        manager->AddItem(item, picker.GetSafeHwnd());
    auto* cell = new Cell;
    cell->SetItem(item);
    cell->SetNotifyWindow(picker.GetSafeHwnd());
    cells.push_back(cell);
    return cell;
}

} // namespace

// ---- calendar styles

void CalendarTemplatePicker::AddStyle(const CalendarStyle& style)
{
    AddPreview<RenderCellCalendarTemplate>(*this, m_cells, new WrapCoreForCalendarTemplate(m_hWnd, style));
    RecalcLayout();
}

const CalendarStyle* CalendarTemplatePicker::GetSelectedStyle() const
{
    // The result points into the selected cell's item, so it is good only as long as that item
    // exists; copy the style to keep it longer.
    WrapCoreForCalendarTemplate* item = ItemOf<WrapCoreForCalendarTemplate>(GetSelectedCell());
    return item ? &item->Style() : nullptr;
}

// ---- pens

void PenTypePicker::AddPen(const PenStyle& pen)
{
    m_previewColor = pen.color;
    auto* cell = AddPreview<RenderCellPenType>(*this, m_cells, new WrapCoreForPenType(m_hWnd, pen, pen.color));
    if (pen.kind == lum::editor::GlyphTag("PNAE"))
        cell->LoadEraserOverlay(TRUE);
    RecalcLayout();
}

const PenStyle* PenTypePicker::GetSelectedPen() const
{
    WrapCoreForPenType* item = ItemOf<WrapCoreForPenType>(GetSelectedCell());
    return item ? &item->Pen() : nullptr;
}

// Selects by kind alone, so width and colour do not count and several cells of the same kind are
// all selected. Only cells whose state changes are repainted.
BOOL PenTypePicker::SelectKind(const PenStyle* pen)
{
    if (!pen || m_cells.empty())
        return FALSE;
    for (RenderCell* cell : m_cells) {
        WrapCoreForPenType* item = ItemOf<WrapCoreForPenType>(cell);
        const BOOL match = item && item->Pen().kind == pen->kind;
        if (cell->IsSelected() != match) {
            cell->SetSelected(match);
            InvalidateCell(cell);
        }
    }
    return TRUE;
}

void PenTypePicker::SetPreviewColor(uint32_t color)
{
    // An unchanged colour stops here, which avoids cancelling work and rendering every pen again.
    if (color == m_previewColor)
        return;
    m_previewColor = color;
    if (DataCacheManager* manager = GetDataCacheManager())
        manager->GetScheduler().CancelAll();
    for (RenderCell* cell : m_cells)
        if (WrapCoreForPenType* item = ItemOf<WrapCoreForPenType>(cell)) {
            item->SetPreviewColor(color);
            item->Restyle();
            InvalidateCell(cell);
        }
}

// ---- postmarks

PostmarkPicker::PostmarkPicker() { EnableToolTips(TRUE); }

// Adds a cell for each postmark the library has a state for, in the given colour, and keeps the
// line count and colour on the cell for the palette to read.
void PostmarkPicker::Fill(uint32_t color)
{
    m_color = color;
    lum::editor::VArededorLib& library = lum::editor::VArededorLib::Instance();
    const int count = library.GetPostmarkCount();
    const std::string face = lum::palettes::PaletteString(IDS_PALETTE_POSTMARK_FACE);
    for (int kind = 0; kind < count; ++kind) {
        const BYTE* state = library.GetPostmarkState(kind);
        // A kind without a state is skipped, so a cell's position need not equal its kind: if kind
        // 1 of 3 is missing, cells 0 and 1 hold kinds 0 and 2. This is why the item stores its
        // kind.
        if (!state)
            continue;
        auto* cell = AddPreview<PostmarkCell>(*this, m_cells, new WrapCoreForPostmark(m_hWnd, kind, color, face));
        cell->lines = lum::editor::GetPostmarkLineCount(kind);
        cell->color = color;
        // The first four bytes of the state are the name id, lowest byte first: 0x10, 0x27, 0, 0
        // give 0x2710, or 10000.
        const int nameId = state[0] | state[1] << 8 | state[2] << 16 | state[3] << 24;
        char name[256] = {};
        cell->SetName(library.GetLocalizedName(nameId, name, sizeof name) ? name : "Unknown");
    }
    // Without the suite's postmark library there is nothing to choose: the
    // grid says what is missing and where it is looked for.
    if (m_cells.empty()) {
        std::string folder = lum::editor::VArededorLib::GetFolder();
        // A trailing slash is cut for display, so "/a/b/" becomes "/a/b", but a lone "/" is kept
        // because its size is 1.
        if (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        const std::string format = lum::palettes::PaletteString(IDS_PALETTE_NO_POSTMARKS);
        std::vector<char> text(format.size() + folder.size() + 64);
        std::snprintf(text.data(), text.size(), format.c_str(), folder.empty() ? "-" : folder.c_str());
        SetEmptyText(text.data());
    } else {
        // Takes away a message left by an earlier fill that found nothing.
        SetEmptyText({});
    }
}

void PostmarkPicker::SetColor(uint32_t color)
{
    if (color == m_color)
        return;
    m_color = color;
    if (DataCacheManager* manager = GetDataCacheManager())
        manager->GetScheduler().CancelAll();
    // Cancelling comes first, then this waits until the manager reports that it is idle, because
    // the loop below changes the items and drops their pictures. The calling thread is held up
    // meanwhile.
    if (DataCacheManager* manager = GetDataCacheManager())
        while (!manager->WaitIdle(200)) {
        }
    for (RenderCell* cell : m_cells) {
        auto* postmark = static_cast<PostmarkCell*>(cell);
        // The colour is kept in two places: the cell's copy answers GetSelectedColor, and the
        // item's copy is used for rendering. They have to change together.
        postmark->color = color;
        if (WrapCoreForPostmark* item = ItemOf<WrapCoreForPostmark>(cell)) {
            item->SetColor(color);
            item->Restyle();
        }
        InvalidateCell(cell);
    }
}

int PostmarkPicker::GetSelectedKind() const
{
    WrapCoreForPostmark* item = ItemOf<WrapCoreForPostmark>(GetSelectedCell());
    // -1 means that nothing is selected. Passing it back to SelectKind selects the first cell.
    return item ? item->Kind() : -1;
}

int PostmarkPicker::GetSelectedLineCount() const
{
    RenderCell* cell = GetSelectedCell();
    return cell ? static_cast<PostmarkCell*>(cell)->lines : 0;
}

uint32_t PostmarkPicker::GetSelectedColor() const
{
    RenderCell* cell = GetSelectedCell();
    // 0 is returned both for no selection and for a stored colour of 0; GetSelectedKind tells the
    // two apart.
    return cell ? static_cast<PostmarkCell*>(cell)->color : 0;
}

// Selects the cell of the given kind, with -1 standing for the first cell. An unknown kind clears
// the selection and returns FALSE, as does -1 on an empty grid.
BOOL PostmarkPicker::SelectKind(int kind)
{
    if (kind == -1) {
        for (size_t i = 0; i < m_cells.size(); ++i)
            m_cells[i]->SetSelected(i == 0);
        // The selection may be set before the window exists, and then there is nothing to repaint.
        if (m_hWnd)
            Invalidate(FALSE);
        return !m_cells.empty();
    }
    BOOL found = FALSE;
    for (RenderCell* cell : m_cells) {
        WrapCoreForPostmark* item = ItemOf<WrapCoreForPostmark>(cell);
        const BOOL match = item && item->Kind() == kind;
        found = found || match;
        if (cell->IsSelected() != match) {
            cell->SetSelected(match);
            InvalidateCell(cell);
        }
    }
    return found;
}

std::string PostmarkPicker::NameAt(POINT client) const
{
    const CPoint scroll = GetScrollPosition();
    // Cells are tested in the coordinates of the scrolled content: a client y of 10 with the grid
    // scrolled by 200 tests y = 210. A point on no cell gives an empty name.
    const POINT point { client.x + scroll.x, client.y + scroll.y };
    for (RenderCell* cell : m_cells)
        if (cell && cell->HitTest(&point, 0))
            return static_cast<PostmarkCell*>(cell)->GetName();
    return {};
}

void PostmarkPicker::GetToolTipText(NMHDR* notification, LRESULT* result)
{
    ImageRenderWnd::GetToolTipText(notification, result);
    POINT cursor {};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // The name is kept in a member because the tooltip control reads lpszText after this function
    // has returned; a local string would be gone by then. The text is set after the base call so
    // that it replaces whatever that call put there.
    m_tip = NameAt(cursor);
    if (notification)
        reinterpret_cast<NMTTDISPINFO*>(notification)->lpszText = m_tip.data();
}

// ---- shapes

void ShapePicker::AddShape(const ShapeStyle& shape)
{
    AddPreview<RenderCellShape>(*this, m_cells, new WrapCoreForShape(m_hWnd, shape));
    RecalcLayout();
}

const ShapeStyle* ShapePicker::GetSelectedShape() const
{
    // As with the other getters, the pointer leads into the item's own copy, and is null when
    // nothing is selected.
    WrapCoreForShape* item = ItemOf<WrapCoreForShape>(GetSelectedCell());
    return item ? &item->Shape() : nullptr;
}

// ---- text styles

void TextStylePicker::AddStyle(const TextSettings& style, int category)
{
    auto* cell = AddPreview<RenderCellTextStyle>(*this, m_cells, new WrapCoreForTextStyle(m_hWnd, style));
    // The category is stored as one byte, so it has to lie between 0 and 255; 256 would turn into
    // 0.
    cell->SetFlag(static_cast<BYTE>(category));
    // AddPreview has already appended the cell, so its index is the new size less one: the third
    // style gets 2.
    cell->SetIndex(static_cast<int>(m_cells.size()) - 1);
    RecalcLayout();
}

const TextSettings* TextStylePicker::GetSelectedStyle() const
{
    WrapCoreForTextStyle* item = ItemOf<WrapCoreForTextStyle>(GetSelectedCell());
    return item ? &item->Style() : nullptr;
}
