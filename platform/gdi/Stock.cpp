// Stock objects and the system colours.
#include "gdi/DeviceContext.h"
#include "gdi/Font.h"

#include "gdi.h"

#include <mutex>

namespace lum::gdi {
namespace {

// Keeps one set of process-wide GDI objects: the stock brushes, pens and fonts, and a fixed table
// of system colours with one brush per entry. Both sets are built on first use under a once_flag
// and then handed out as the same handles on each call. StockObject serves the platform layer and
// GetStockObject narrows it for applications. BrushFromHandle resolves both real brush handles and
// the small "colour index plus one" values. The array has a slot for each index up to DC_PEN, the
// highest one used.
constexpr int kStockCount = DC_PEN + 1;

void* MakeBrush(COLORREF color, UINT style = BS_SOLID, bool dc = false)
{
    auto b = std::make_shared<BrushObject>();
    b->log.lbStyle = style;
    b->log.lbColor = color;
    b->dcBrush = dc;
    return NewGdiHandle(std::move(b), true);
}

void* MakePen(COLORREF color, int style = PS_SOLID, bool dc = false)
{
    auto p = std::make_shared<PenObject>();
    p->style = DWORD(style);
    p->color = color;
    p->dcPen = dc;
    return NewGdiHandle(std::move(p), true);
}

// Face names must stay shorter than lfFaceName, because the copy takes the whole name.
void* MakeFont(int height, const char16_t* face, int weight = FW_NORMAL, bool fixed = false)
{
    auto f = std::make_shared<FontObject>();
    f->log.lfHeight = height;
    f->log.lfWeight = weight;
    f->log.lfPitchAndFamily = fixed ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS;
    std::u16string_view name(face);
    std::copy(name.begin(), name.end(), f->log.lfFaceName);
    return NewGdiHandle(std::move(f), true);
}

// Position is the COLOR_* index, so inserting or reordering an entry changes the meaning of each
// one after it.
const COLORREF kSysColors[] = {
    RGB(212, 208, 200), RGB(58, 110, 165), RGB(10, 36, 106), RGB(128, 128, 128),    // scroll bar .. inactive caption
    RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0),             // menu .. menu text
    RGB(0, 0, 0), RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),       // window text .. inactive border
    RGB(128, 128, 128), RGB(10, 36, 106), RGB(255, 255, 255), RGB(212, 208, 200),   // app workspace .. button face
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0), RGB(212, 208, 200),       // button shadow .. inactive caption text
    RGB(255, 255, 255), RGB(64, 64, 64), RGB(212, 208, 200), RGB(0, 0, 0),           // button highlight .. info text
    RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128), RGB(166, 202, 240),     // info background .. gradient active
    RGB(192, 192, 192), RGB(49, 106, 197), RGB(212, 208, 200),                       // gradient inactive .. menu bar
};
// Derived from the table, so the brush array and the range of colour values accepted by
// BrushFromHandle grow with it.
constexpr int kSysColorCount = int(sizeof kSysColors / sizeof kSysColors[0]);

} // namespace

void* StockObject(int index)
{
    static void* stock[kStockCount] {};
    static std::once_flag once;
    // Indexes not assigned here, DEFAULT_PALETTE among them, stay null from the static
    // initialisation.
    std::call_once(once, [] {
        stock[WHITE_BRUSH] = MakeBrush(RGB(255, 255, 255));
        stock[LTGRAY_BRUSH] = MakeBrush(RGB(192, 192, 192));
        stock[GRAY_BRUSH] = MakeBrush(RGB(128, 128, 128));
        stock[DKGRAY_BRUSH] = MakeBrush(RGB(64, 64, 64));
        stock[BLACK_BRUSH] = MakeBrush(RGB(0, 0, 0));
        stock[NULL_BRUSH] = MakeBrush(0, BS_NULL);
        stock[WHITE_PEN] = MakePen(RGB(255, 255, 255));
        stock[BLACK_PEN] = MakePen(RGB(0, 0, 0));
        stock[NULL_PEN] = MakePen(0, PS_NULL);
        stock[OEM_FIXED_FONT] = MakeFont(16, u"DejaVu Sans Mono", FW_NORMAL, true);
        stock[ANSI_FIXED_FONT] = MakeFont(16, u"DejaVu Sans Mono", FW_NORMAL, true);
        stock[ANSI_VAR_FONT] = MakeFont(16, u"DejaVu Sans");
        stock[SYSTEM_FONT] = MakeFont(16, u"DejaVu Sans", FW_BOLD);
        stock[DEVICE_DEFAULT_FONT] = MakeFont(16, u"DejaVu Sans");
        stock[SYSTEM_FIXED_FONT] = MakeFont(16, u"DejaVu Sans Mono", FW_NORMAL, true);
        // A negative lfHeight asks for the character height, a positive one for the cell height
        // including internal leading.
        stock[DEFAULT_GUI_FONT] = MakeFont(-11, u"DejaVu Sans");
        stock[DC_BRUSH] = MakeBrush(RGB(255, 255, 255), BS_SOLID, true);
        stock[DC_PEN] = MakePen(RGB(0, 0, 0), PS_SOLID, true);
        // The bitmap of a fresh memory DC.
        stock[9] = NewGdiHandle(BitmapObject::Create(1, 1, 1, true), true);
    });
    if (index < 0 || index >= kStockCount)
        return nullptr;
    return stock[index];
}

// Window classes may give a background as HBRUSH(COLOR_x + 1). The value 6 becomes index 5,
// COLOR_WINDOW, and yields the white system brush. Zero is not a colour value and goes to the
// ordinary lookup.
std::shared_ptr<BrushObject> BrushFromHandle(HBRUSH brush)
{
    auto value = reinterpret_cast<uintptr_t>(brush);
    if (value > 0 && value <= uintptr_t(kSysColorCount))
        return LookupGdiAs<BrushObject>(GetSysColorBrush(int(value) - 1));
    return LookupGdiAs<BrushObject>(brush);
}

} // namespace lum::gdi

using namespace lum::gdi;

HGDIOBJ GetStockObject(int index)
{
    // The bitmap in slot 9 is for internal callers of StockObject only.
    if (index == 9 || index == DEFAULT_PALETTE)
        return nullptr;
    return StockObject(index);
}

// An index out of range gives 0, which is also the value of black, so the result alone cannot tell
// the two apart.
DWORD GetSysColor(int index)
{
    return index >= 0 && index < kSysColorCount ? kSysColors[index] : 0;
}

HBRUSH GetSysColorBrush(int index)
{
    static void* brushes[kSysColorCount] {};
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < kSysColorCount; ++i)
            brushes[i] = MakeBrush(kSysColors[i]);
    });
    return index >= 0 && index < kSysColorCount ? static_cast<HBRUSH>(brushes[index]) : nullptr;
}
