// The popup object: its items, how it is built from a menu handle, measured,
// laid out and painted. Showing it and its input are in FlatPopupMenuTracking.cpp.
#include "uikit/FlatPopupMenu.h"

#include "uikit/MenuIcon.h"

#include "duzo_effect.h"
#include "gdi.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Holds a popup menu as a list of rows and turns it into two finished pictures, so that moving the
// highlight takes a copy instead of new drawing. Changes to item text, font or icon cell size end
// in MeasureWidth, while row tops and the total height come from LayOutItems. PaintPictures needs
// those sizes and the fonts, pens and line heights from PrepareGdi, so these run before it;
// PaintRows then copies from its results. SetFont and SetColors drop the fonts and pens, and the
// next PrepareGdi makes them again. The marks and rounded corners are shared by all popups.
constexpr const char* kClassName = "fpmMenuClass";

// The check and radio marks and the corner pictures are made once per process
// (the corners once per frame colour): drawn large in grey, reduced smoothly,
// then turned into 32-bit pictures whose fourth byte lets only the strokes show.
struct SharedArt {
    TImage checkMark;
    TImage radioMark;
    std::map<COLORREF, TImage> corners;
};

// The pictures are built on first use and live until the process ends. Nothing locks them while
// they are filled, so they rely on use from the one user-interface thread.
SharedArt& Art()
{
    static SharedArt art;
    return art;
}

// A grey picture of `size` x `size`, drawn by `draw`, reduced to `reduced` and
// turned into colour `color` with the coverage of the grey values.
template <typename Draw>
TImage MaskPicture(int size, int reduced, COLORREF color, BYTE background, Draw draw)
{
    // A grey picture: the reduction keeps it one byte a pixel, which is how
    // its lines are read below (a palette picture would come back as 24 bits).
    TImage grey;
    grey.Create(size, size, DUZO_PF_GREY8);
    if (!grey.IsValid())
        return {};
    // Filled line by line through GetLine, so nothing here depends on how far apart the lines lie
    // in memory.
    for (LONG y = 0; y < size; ++y)
        std::memset(grey.GetLine(y), background, static_cast<size_t>(size));
    if (HDC dc = grey.GetDC()) {
        draw(dc);
        grey.ReleaseDC();
    }
    // Drawing at three times the final size and reducing smoothly gives soft edges: a 6 pixel pen
    // on 24 x 24 ends up about 2 pixels wide on 8 x 8.
    TEffectImage::Resize(&grey, reduced, reduced);
    TImage mask;
    mask.Create(reduced, reduced, DUZO_PF_32BIT);
    // The loop below reads one byte per pixel across the reduced width, so a picture that kept its
    // old width or changed its depth must not get there. The callers receive an invalid picture
    // instead.
    if (!mask.IsValid() || grey.GetWidth() != reduced || grey.GetBitCount() != 8)
        return {};
    for (LONG y = 0; y < reduced; ++y) {
        const BYTE* in = grey.GetLine(y);
        BYTE* out = mask.GetLine(y);
        for (LONG x = 0; x < reduced; ++x) {
            out[4 * x] = GetBValue(color);
            out[4 * x + 1] = GetGValue(color);
            out[4 * x + 2] = GetRValue(color);
            // The grey value is inverted: a white pixel (255) is stored as 0 and a black one (0)
            // as 255, with the soft edge values in between.
            out[4 * x + 3] = static_cast<BYTE>(255 - in[x]);
        }
    }
    return mask;
}

const TImage& CheckMark()
{
    TImage& mark = Art().checkMark;
    // A mark that could not be made stays invalid, so the next call tries again. Callers test
    // IsValid before drawing it.
    if (!mark.IsValid())
        mark = MaskPicture(24, 8, RGB(0, 0, 0), 0, [](HDC dc) {
            HPEN pen = CreatePen(PS_SOLID, 6, RGB(255, 255, 255));
            HGDIOBJ old = SelectObject(dc, pen);
            const POINT points[] = { { 4, 12 }, { 12, 20 }, { 20, 6 } };
            Polyline(dc, points, 3);
            SelectObject(dc, old);
            DeleteObject(pen);
        });
    return mark;
}

const TImage& RadioMark()
{
    TImage& mark = Art().radioMark;
    if (!mark.IsValid())
        mark = MaskPicture(24, 8, RGB(0, 0, 0), 0, [](HDC dc) {
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
            Ellipse(dc, 0, 0, 24, 24);
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
        });
    return mark;
}

// Outside the disc (and on its wide outline) the frame colour shows; inside it
// the popup's picture stays, which rounds the frame at the corners.
const TImage& Corner(COLORREF frame)
{
    auto& corners = Art().corners;
    auto found = corners.find(frame);
    // References into a std::map stay valid when other colours are added later, so returning one
    // is fine.
    if (found != corners.end())
        return found->second;
    // The 72 x 72 drawing becomes 24 x 24, which gives four quarters of 12 x 12; PaintPicture
    // takes one quarter for each corner of the frame.
    TImage corner = MaskPicture(72, 24, frame, 255, [](HDC dc) {
        HPEN pen = CreatePen(PS_SOLID, 6, RGB(255, 255, 255));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Ellipse(dc, 0, 0, 71, 71);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
    });
    // The result is stored even when it is invalid, so a failure for one colour is not tried
    // again; PaintPicture then leaves that frame square.
    return corners.emplace(frame, std::move(corner)).first->second;
}

TRIVERTEX Vertex(int x, int y, COLORREF color)
{
    TRIVERTEX v {};
    v.x = x;
    v.y = y;
    // GradientFill takes 16-bit channels, so the 8-bit value moves to the high byte: 197 (0xC5)
    // becomes 0xC500.
    v.Red = static_cast<COLOR16>(GetRValue(color) << 8);
    v.Green = static_cast<COLOR16>(GetGValue(color) << 8);
    v.Blue = static_cast<COLOR16>(GetBValue(color) << 8);
    return v;
}

// With `vertical` the colour changes from top to bottom, otherwise from left to right. An empty or
// reversed rectangle draws nothing, which covers rows too small for a fade.
void Gradient(HDC dc, RECT r, COLORREF from, COLORREF to, bool vertical)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    TRIVERTEX v[2] = { Vertex(r.left, r.top, from), Vertex(r.right, r.bottom, to) };
    GRADIENT_RECT mesh { 0, 1 };
    GradientFill(dc, v, 2, &mesh, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

// The right and bottom edges are exclusive, as FillRect has them.
void FillMenu(HDC dc, int left, int top, int right, int bottom, COLORREF color)
{
    RECT r { left, top, right, bottom };
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// LineTo leaves out its end point, so a line from x 2 to W - 3 covers 2 to W - 4 and stops just
// before the right frame.
void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// `format` has to agree with the later drawing: with 0 an ampersand marks the underlined letter
// and takes no width, with DT_NOPREFIX it counts as a character.
int TextWidth(HDC dc, const std::string& text, UINT format)
{
    if (text.empty())
        return 0;
    RECT r { 0, 0, 0, 0 };
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT | DT_SINGLELINE);
    return r.right - r.left;
}

} // namespace

// The colours follow the order of the Colors fields. System colours are read once here, so a later
// theme change reaches the popup through SetColors. The font description starts zeroed, which
// stands for the default font.
FlatPopupMenu::FlatPopupMenu()
    : m_colors { GetSysColor(COLOR_MENUTEXT),      GetSysColor(COLOR_MENU),      GetSysColor(COLOR_MENUTEXT),
                 GetSysColor(COLOR_GRAYTEXT),      GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT),
                 RGB(197, 250, 0),                 RGB(124, 196, 28) },
      m_logFont(std::make_unique<LOGFONT>())
{
}

FlatPopupMenu::~FlatPopupMenu()
{
    if (m_hWnd) {
        if (GetCapture() == m_hWnd)
            ReleaseCapture();
        // The window must not reach this object any more while it goes.
        SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
    }
    ReleaseGdi();
}

// May be called repeatedly: a class already known for this module counts as success. The class has
// no background brush, so the painted pictures have to cover the whole window.
BOOL FlatPopupMenu::RegisterWindowClass(HINSTANCE instance)
{
    WNDCLASS existing {};
    if (GetClassInfo(instance, kClassName, &existing))
        return TRUE;
    WNDCLASS wc {};
    wc.style = CS_SAVEBITS | CS_DROPSHADOW;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return RegisterClass(&wc) != 0;
}

BOOL FlatPopupMenu::Init(HINSTANCE instance)
{
    // The module is stored first because LoadItemIcon reads its string resources from it; Init
    // therefore comes before items with icons are added.
    m_instance = instance;
    if (!RegisterWindowClass(instance))
        return FALSE;
    m_items.clear();
    m_selected = -1;
    MeasureWidth();
    return TRUE;
}

BOOL FlatPopupMenu::BuildFromMenu(HINSTANCE instance, HMENU menu, int iconSize)
{
    // The return value reports this popup's Init alone; the results of nested sub-popups are not
    // passed up.
    BOOL result = Init(instance);
    m_sourceMenu = menu;
    const int count = GetMenuItemCount(menu);
    for (int pos = 0; pos < count; ++pos) {
        MENUITEMINFO info {};
        info.fMask = MIIM_FTYPE | MIIM_SUBMENU | MIIM_ID;
        if (!GetMenuItemInfo(menu, static_cast<UINT>(pos), TRUE, &info))
            continue;
        if (info.fType & MFT_SEPARATOR) {
            AppendItem(kSeparator, "", 0, iconSize);
            continue;
        }
        // A call without a buffer returns the length without the terminating 0, hence the extra
        // byte below. Entries without text, such as pure bitmap items, get no row.
        const int length = GetMenuString(menu, static_cast<UINT>(pos), nullptr, 0, MF_BYPOSITION);
        if (length <= 0)
            continue;
        std::string text(static_cast<size_t>(length) + 1, '\0');
        GetMenuString(menu, static_cast<UINT>(pos), text.data(), length + 1, MF_BYPOSITION);
        text.resize(std::strlen(text.c_str()));
        if (info.hSubMenu) {
            auto* sub = new FlatPopupMenu;
            // The font goes in before the sub-popup is built, so its items are measured with the
            // same font as the parent's.
            sub->SetFont(m_logFont.get());
            sub->BuildFromMenu(instance, info.hSubMenu, iconSize);
            AppendSubmenu(0, text.c_str(), sub);
        } else {
            AppendItem(0, text.c_str(), info.wID, iconSize);
        }
    }
    return result;
}

void FlatPopupMenu::RefreshItemStates(HMENU menu)
{
    const int count = GetMenuItemCount(menu);
    for (int pos = 0; pos < count; ++pos) {
        MENUITEMINFO info {};
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS;
        if (!GetMenuItemInfo(menu, static_cast<UINT>(pos), TRUE, &info) || (info.fType & MFT_SEPARATOR))
            continue;
        // MFS_GRAYED covers two state bits, and either one is enough to make the item both grey
        // and unselectable.
        UINT flags = (info.fState & MFS_GRAYED) ? kDisabled : 0;
        // A checked item shows the round mark when its type asks for it or when it brings its own
        // checked bitmap, otherwise the tick.
        if (info.fState & MFS_CHECKED)
            flags |= ((info.fType & MFT_RADIOCHECK) || info.hbmpChecked) ? kRadio : kChecked;
        if (pos < GetItemCount())
            m_items[static_cast<size_t>(pos)].flags = flags;
    }
}

// Sets the cell and the largest known icon size together, so SetItemIcon has a size to work with.
// Icons loaded later can still enlarge the cell.
BOOL FlatPopupMenu::SetIconSize(int cx, int cy)
{
    m_iconWidth = m_largestIconWidth = cx;
    m_iconHeight = m_largestIconHeight = cy;
    MeasureWidth();
    return TRUE;
}

BOOL FlatPopupMenu::SetAnchorSize(int cx, int cy)
{
    m_anchorWidth = cx;
    m_anchorHeight = cy;
    return TRUE;
}

void FlatPopupMenu::SetFont(const LOGFONT* font)
{
    if (font)
        *m_logFont = *font;
    else
        *m_logFont = LOGFONT {};
    // Fonts are made at the next show; the width follows the new font now.
    ReleaseGdi();
    MeasureWidth();
}

void FlatPopupMenu::SetColors(const Colors& colors)
{
    m_colors = colors;
    // The pens carry their colour from creation, and PrepareGdi does nothing while the old ones
    // exist, so they have to go.
    ReleaseGdi();
}

void FlatPopupMenu::GetFont(LOGFONT* font) const
{
    if (font)
        *font = *m_logFont;
}

BOOL FlatPopupMenu::AppendItem(UINT flags, const char* text, UINT id, int iconSize)
{
    return InsertItem(static_cast<UINT>(m_items.size()), flags, text, id, iconSize);
}

BOOL FlatPopupMenu::PrependItem(UINT flags, const char* text, UINT id, int iconSize)
{
    return InsertItem(0, flags, text, id, iconSize);
}

BOOL FlatPopupMenu::InsertItem(UINT index, UINT flags, const char* text, UINT id, int iconSize)
{
    Item item;
    item.flags = flags;
    item.id = id;
    std::string whole = text ? text : "";
    const size_t tab = whole.find('\t');
    // "Copy\tCtrl+C" gives the label "Copy" and the accelerator "Ctrl+C". Without a tab `tab` is
    // npos, and substr takes the whole text as the label.
    item.label = whole.substr(0, tab);
    if (tab != std::string::npos)
        item.accelerator = whole.substr(tab + 1);
    if (!(flags & kSeparator))
        LoadItemIcon(item, iconSize);
    // An index past the end is clamped to the end; AppendItem uses this with the current item
    // count.
    const size_t at = std::min<size_t>(index, m_items.size());
    // Inserting can move the items in memory, so pointers obtained from Find must not be kept
    // across it.
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    MeasureWidth();
    return TRUE;
}

void FlatPopupMenu::LoadItemIcon(Item& item, int iconSize)
{
    if (item.id == 0)
        return;
    char key[256] = {};
    // The string resource with the command's id serves as the key for the icon. No such string, or
    // an empty one, means an item without an icon, not an error.
    if (LoadString(m_instance, item.id, key, sizeof key) <= 0 || !key[0])
        return;
    if (!LoadMenuIcon(key, iconSize, &item.icon))
        return;
    m_largestIconWidth = std::max<int>(m_largestIconWidth, item.icon.GetWidth());
    // A strip holds three states one above the other, so a strip 16 wide and 48 high asks for a
    // cell of 16 x 16.
    m_largestIconHeight = std::max<int>(m_largestIconHeight, item.icon.GetHeight() / 3);
    // The cell only grows here. InsertItem measures the width afterwards, which brings the wider
    // icon column into it.
    m_iconWidth = std::max(m_iconWidth, m_largestIconWidth);
    m_iconHeight = std::max(m_iconHeight, m_largestIconHeight);
}

// The label is taken whole, without splitting at a tab, and the item keeps id 0. The link to the
// parent is what Root follows upwards; a sub-popup has room for one parent.
BOOL FlatPopupMenu::AppendSubmenu(UINT flags, const char* text, FlatPopupMenu* sub)
{
    if (flags & kSeparator)
        return FALSE;
    Item item;
    item.flags = flags;
    item.label = text ? text : "";
    item.sub = sub;
    if (sub) {
        sub->m_submenu = true;
        sub->m_parent = this;
    }
    m_items.push_back(std::move(item));
    MeasureWidth();
    return TRUE;
}

// Dropping const is valid because this overload runs on a non-const object. The pointer leads into
// m_items and lasts until that list changes.
FlatPopupMenu::Item* FlatPopupMenu::Find(UINT idOrPos, BOOL byPosition)
{
    return const_cast<Item*>(static_cast<const FlatPopupMenu*>(this)->Find(idOrPos, byPosition));
}

const FlatPopupMenu::Item* FlatPopupMenu::Find(UINT idOrPos, BOOL byPosition) const
{
    if (byPosition)
        return idOrPos < m_items.size() ? &m_items[idOrPos] : nullptr;
    const int index = FindItem(idOrPos);
    return index >= 0 ? &m_items[static_cast<size_t>(index)] : nullptr;
}

BOOL FlatPopupMenu::RemoveItem(UINT idOrPos, BOOL byPosition)
{
    const Item* item = Find(idOrPos, byPosition);
    if (!item)
        return FALSE;
    // Taken before the erase, because afterwards `item` no longer refers to the removed entry.
    const int index = static_cast<int>(item - m_items.data());
    m_items.erase(m_items.begin() + index);
    // The selection stays on the same item: with row 3 selected, removing row 1 makes it 2.
    // Removing the selected row itself leaves nothing selected.
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
    MeasureWidth();
    return TRUE;
}

// The first match wins. Separators and sub-popup items carry id 0, so searching for 0 finds one of
// those first; address them by position.
int FlatPopupMenu::FindItem(UINT id) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].id == id)
            return static_cast<int>(i);
    return -1;
}

BOOL FlatPopupMenu::GetItemText(UINT idOrPos, char* buffer, UINT size, BOOL byPosition) const
{
    const Item* item = Find(idOrPos, byPosition);
    // The terminating 0 needs room too: "Open" takes a buffer of 5. A buffer that is too small
    // stays untouched instead of receiving a cut label.
    if (!item || !buffer || size < item->label.size() + 1)
        return FALSE;
    std::memcpy(buffer, item->label.c_str(), item->label.size() + 1);
    return TRUE;
}

BOOL FlatPopupMenu::SetItemText(UINT idOrPos, const char* text, BOOL byPosition)
{
    Item* item = Find(idOrPos, byPosition);
    if (!item)
        return FALSE;
    // Replaces the label alone: a tab in the text is not split off, and the accelerator stays as
    // it was.
    item->label = text ? text : "";
    MeasureWidth();
    return TRUE;
}

BOOL FlatPopupMenu::SetItemFlags(UINT idOrPos, UINT flags, BOOL byPosition)
{
    Item* item = Find(idOrPos, byPosition);
    if (!item)
        return FALSE;
    // The new flags replace the old ones completely, so a caller changing one flag starts from
    // GetItemFlags.
    item->flags = flags;
    return TRUE;
}

BOOL FlatPopupMenu::SetItemIcon(UINT idOrPos, HICON icon, BOOL byPosition)
{
    Item* item = Find(idOrPos, byPosition);
    if (!item)
        return FALSE;
    // Three squares as the icon strips have them: normal, highlighted, disabled.
    const int s = std::min(m_largestIconWidth, m_largestIconHeight);
    TImage strip;
    // The largest icon size starts at 0, so this fails until SetIconSize was called or an item's
    // icon was loaded.
    if (s <= 0 || !strip.Create(s, 3 * s, DUZO_PF_24BIT))
        return FALSE;
    if (HDC dc = strip.GetDC()) {
        // A 24-bit picture has no transparency of its own, so the backgrounds are painted in now.
        // They keep the colours valid at this call, even after a later SetColors.
        FillMenu(dc, 0, 0, s, s, m_colors.iconBand);
        FillMenu(dc, 0, s, s, 3 * s, m_colors.highlight);
        for (int i = 0; i < 3; ++i)
            DrawIconEx(dc, 0, i * s, icon, s, s, 0, nullptr, DI_NORMAL);
        strip.ReleaseDC();
    }
    item->icon = std::move(strip);
    return TRUE;
}

UINT FlatPopupMenu::GetItemFlags(int index) const
{
    // An index out of range, including -1 for no selection, reads as 0. The getters below treat it
    // alike with 0, an empty text or null.
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)].flags : 0;
}

UINT FlatPopupMenu::GetItemId(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)].id : 0;
}

const char* FlatPopupMenu::GetItemLabel(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)].label.c_str() : "";
}

const char* FlatPopupMenu::GetItemAccelerator(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)].accelerator.c_str() : "";
}

FlatPopupMenu* FlatPopupMenu::GetSubmenu(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)].sub : nullptr;
}

FlatPopupMenu* FlatPopupMenu::Root()
{
    FlatPopupMenu* root = this;
    while (root->m_parent)
        root = root->m_parent;
    return root;
}

// Makes its own font, because m_font exists only between PrepareGdi and ReleaseGdi while items may
// change at other times. Separators add no width; row heights are not touched.
void FlatPopupMenu::MeasureWidth()
{
    int widestLabel = 0;
    int widestAccelerator = 0;
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirect(m_logFont.get());
    HGDIOBJ old = SelectObject(dc, font);
    for (const Item& item : m_items) {
        if (item.flags & kSeparator)
            continue;
        widestLabel = std::max(widestLabel, TextWidth(dc, item.label, 0));
        widestAccelerator = std::max(widestAccelerator, TextWidth(dc, item.accelerator, DT_NOPREFIX));
    }
    // A font must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    m_widestLabel = widestLabel;
    // The 8 is the smallest gap between the widest label and the widest accelerator.
    m_textColumnWidth = widestAccelerator > 0 ? widestLabel + widestAccelerator + 8 : widestLabel;
    // The 26 is the 7 pixels PaintPicture leaves before the label plus the 19 it leaves at the
    // right, where the arrow goes. Icon cell 16, label 60 and accelerator 40 give a column of 108
    // and a width of 150.
    m_width = m_iconWidth + m_textColumnWidth + 26;
}

void FlatPopupMenu::LayOutItems()
{
    // Rows start below the 2 pixel top frame. With an icon height of 15, an item, a separator and
    // an item get tops 2, 19 and 24, and the popup is 43 high.
    int y = 2;
    for (Item& item : m_items) {
        item.top = y;
        item.height = (item.flags & kSeparator) ? 5 : std::max(m_iconHeight + 2, 17);
        y += item.height;
    }
    m_height = y + 2;
}

void FlatPopupMenu::PrepareGdi()
{
    // Keeps repeated shows from creating, and leaking, a second set of fonts and pens.
    if (m_gdiReady)
        return;
    LOGFONT bold = *m_logFont;
    bold.lfWeight = FW_BOLD;
    m_font = CreateFontIndirect(m_logFont.get());
    m_boldFont = CreateFontIndirect(&bold);
    HDC dc = CreateCompatibleDC(nullptr);
    TEXTMETRIC metrics {};
    HGDIOBJ old = SelectObject(dc, m_font);
    GetTextMetrics(dc, &metrics);
    // Both heights are kept because PaintPicture centres each row's text by the font it is drawn
    // in, as LineHeight chooses.
    m_lineHeight = metrics.tmHeight;
    SelectObject(dc, m_boldFont);
    GetTextMetrics(dc, &metrics);
    m_boldLineHeight = metrics.tmHeight;
    SelectObject(dc, old);
    DeleteDC(dc);
    m_textPen = CreatePen(PS_SOLID, 1, m_colors.text);
    m_highlightedTextPen = CreatePen(PS_SOLID, 1, m_colors.highlightedText);
    m_disabledTextPen = CreatePen(PS_SOLID, 1, m_colors.disabledText);
    m_gdiReady = true;
}

void FlatPopupMenu::ReleaseGdi()
{
    for (HGDIOBJ object : { static_cast<HGDIOBJ>(m_font), static_cast<HGDIOBJ>(m_boldFont),
                            static_cast<HGDIOBJ>(m_textPen), static_cast<HGDIOBJ>(m_highlightedTextPen),
                            static_cast<HGDIOBJ>(m_disabledTextPen) })
        if (object)
            DeleteObject(object);
    // Clearing the handles makes a second call harmless: SetFont, SetColors and the destructor can
    // all come here in any order.
    m_font = m_boldFont = nullptr;
    m_textPen = m_highlightedTextPen = m_disabledTextPen = nullptr;
    m_gdiReady = false;
}

int FlatPopupMenu::LineHeight(const Item& item) const
{
    return (item.flags & kDefault) ? m_boldLineHeight : m_lineHeight;
}

void FlatPopupMenu::PaintPictures()
{
    PaintPicture(m_pictures[0], false);
    PaintPicture(m_pictures[1], true);
}

void FlatPopupMenu::PaintPicture(TImage& picture, bool highlighted)
{
    const int W = m_width;
    const int H = m_height;
    // Needs the sizes from MeasureWidth and LayOutItems. When the picture or its device context is
    // not available, the method gives up without drawing.
    if (!picture.Create(W, H, DUZO_PF_24BIT))
        return;
    HDC dc = picture.GetDC();
    if (!dc)
        return;
    FillMenu(dc, 0, 0, W, H, m_colors.background);
    SetBkMode(dc, TRANSPARENT);
    // The icon band fades into the background 2 pixels before the labels begin.
    Gradient(dc, { 0, 0, m_iconWidth + 5, H }, m_colors.iconBand, m_colors.background, false);

    for (const Item& item : m_items) {
        const int y = item.top;
        const int h = item.height;
        if (item.flags & kSeparator) {
            Line(dc, 2, y + 2, W - 3, y + 2, RGB(128, 128, 128));
            Line(dc, 2, y + 3, W - 3, y + 3, RGB(255, 255, 255));
            continue;
        }
        if (highlighted) {
            // A highlighted row fades in over 4 pixels, stays solid and fades to black over the
            // last 4: a 17 pixel row at 2 is split at 6 and 15.
            Gradient(dc, { 2, y, W - 2, y + 4 }, m_colors.background, m_colors.highlight, true);
            FillMenu(dc, 2, y + 4, W - 2, y + h - 4, m_colors.highlight);
            Gradient(dc, { 2, y + h - 4, W - 2, y + h }, m_colors.highlight, RGB(0, 0, 0), true);
        }
        const bool grayed = (item.flags & kGrayed) != 0;
        if (item.icon.IsValid()) {
            const TImage& icon = item.icon;
            // A 32-bit icon is a single picture drawn at its full height, and a grey item shows it
            // at half strength. Other icons are three-state strips.
            if (icon.GetBitCount() == 32) {
                TAlphaBlend::BltAlpha(&picture, 4, y + (h - icon.GetHeight()) / 2, icon.GetWidth(), icon.GetHeight(),
                                      &icon, 0, 0, grayed ? 128 : 255);
            } else {
                const LONG stateHeight = icon.GetHeight() / 3;
                const int state = highlighted ? 1 : grayed ? 2 : 0;
                TAlphaBlend::BltAlpha(&picture, 4, y + (h - stateHeight) / 2, icon.GetWidth(), stateHeight, &icon, 0,
                                      state * stateHeight, 255);
            }
        }
        // Puts the 8 pixel mark near the middle of the icon column: a cell of 16 gives x 7. Marks
        // are drawn after the icon and lie on top of it.
        const int markX = (m_iconWidth - 8) / 2 + 3;
        if ((item.flags & kChecked) && CheckMark().IsValid())
            TAlphaBlend::BltAlpha(&picture, markX, y + (h - 8) / 2, 8, 8, &CheckMark(), 0, 0, 255);
        if ((item.flags & kRadio) && RadioMark().IsValid())
            TAlphaBlend::BltAlpha(&picture, markX, y + (h - 8) / 2, 8, 8, &RadioMark(), 0, 0, 255);

        // Grey goes before highlight, so a disabled item keeps its grey text in both pictures; the
        // arrow pen below is chosen the same way.
        const COLORREF color = grayed ? m_colors.disabledText
                               : highlighted ? m_colors.highlightedText
                                             : m_colors.text;
        SetTextColor(dc, color);
        HGDIOBJ oldFont = SelectObject(dc, (item.flags & kDefault) ? m_boldFont : m_font);
        const int labelLeft = m_iconWidth + 7;
        const int textTop = y + (h - LineHeight(item)) / 2;
        RECT label { labelLeft, textTop, W, textTop + LineHeight(item) };
        DrawText(dc, item.label.c_str(), static_cast<int>(item.label.size()), &label, DT_SINGLELINE | DT_NOCLIP);
        if (!item.accelerator.empty()) {
            // The right edge at W - 19 lines up all accelerators and keeps them clear of the
            // arrow, which uses columns W - 10 to W - 7.
            RECT accelerator { labelLeft + m_widestLabel, textTop, W - 19, textTop + LineHeight(item) };
            DrawText(dc, item.accelerator.c_str(), static_cast<int>(item.accelerator.size()), &accelerator,
                     DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
        }
        SelectObject(dc, oldFont);
        if (item.sub) {
            HPEN pen = grayed ? m_disabledTextPen : highlighted ? m_highlightedTextPen : m_textPen;
            HGDIOBJ oldPen = SelectObject(dc, pen);
            const int middle = y + h / 2;
            for (int i = 0; i < 4; ++i) {
                const int half = i; // segments of 1, 3, 5 and 7 pixels
                MoveToEx(dc, W - 7 - i, middle - half, nullptr);
                // The end point is not drawn, hence the + 1. The columns grow from 1 pixel at W -
                // 7 to 7 pixels at W - 10, which makes an arrow pointing right.
                LineTo(dc, W - 7 - i, middle + half + 1);
            }
            SelectObject(dc, oldPen);
        }
    }

    // The frame comes after the rows because the highlight and its fades reach under its right
    // edge.
    FillMenu(dc, 0, 0, 2, H, m_colors.frame);
    FillMenu(dc, W - 3, 0, W, H, m_colors.frame);
    FillMenu(dc, 0, 0, W, 2, m_colors.frame);
    FillMenu(dc, 0, H - 3, W, H, m_colors.frame);
    picture.ReleaseDC();

    const TImage& corner = Corner(m_colors.frame);
    if (corner.IsValid()) {
        // The corners go over the finished frame, each taking its own quarter of the 24 x 24
        // picture. The lower two start at H - 13, so the last line keeps the plain frame colour.
        TAlphaBlend::BltAlpha(&picture, 0, 0, 12, 12, &corner, 0, 0, 255);
        TAlphaBlend::BltAlpha(&picture, W - 12, 0, 12, 12, &corner, 12, 0, 255);
        TAlphaBlend::BltAlpha(&picture, 0, H - 13, 12, 12, &corner, 0, 12, 255);
        TAlphaBlend::BltAlpha(&picture, W - 12, H - 13, 12, 12, &corner, 12, 12, 255);
    }
}

void FlatPopupMenu::PaintRows(HDC dc)
{
    // Copies finished pictures, so PaintPictures must have run since the last change to items,
    // sizes or colours.
    m_pictures[0].Blt(dc, 0, 0, SRCCOPY);
    if (m_selected >= 0 && m_selected < GetItemCount()) {
        const Item& item = m_items[static_cast<size_t>(m_selected)];
        // Both pictures share one layout, so the selected row comes from the same place in the
        // highlighted picture and fits without an edge.
        m_pictures[1].Blt(dc, 0, item.top, 0, item.top, m_width, item.height, SRCCOPY);
    }
}

void FlatPopupMenu::InvalidateItem(int index)
{
    // Callers may pass -1 for no selection, or call while no window is shown; both do nothing.
    if (!m_hWnd || index < 0 || index >= GetItemCount())
        return;
    const Item& item = m_items[static_cast<size_t>(index)];
    RECT row { 0, item.top, m_width, item.top + item.height };
    // No erasing is requested, since PaintRows covers the row completely and erasing first could
    // flicker.
    InvalidateRect(m_hWnd, &row, FALSE);
}
