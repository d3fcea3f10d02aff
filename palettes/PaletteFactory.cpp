/*
 * Turns a palette type and the choice of New or Change into a freshly made palette, which has no
 * window until CreatePalette runs.
 */
#include "palettes/PaletteWnd.h"

#include "palettes/CalendarPalettes.h"
#include "palettes/ChangeWordPaletteWnd.h"
#include "palettes/PenPalettes.h"
#include "palettes/PostmarkPalettes.h"
#include "palettes/ShapePalettes.h"
#include "palettes/TextPalettes.h"

std::unique_ptr<PaletteWnd> MakePropertyPalette(int type, bool isNew)
{
    switch (type) {
    case PaletteType::kPen:
        // Both branches are wrapped because pointers to two different palette classes give the
        // conditional no common type.
        return isNew ? std::unique_ptr<PaletteWnd>(new NewPenPalette) : std::unique_ptr<PaletteWnd>(new ChangePenPalette);
    case PaletteType::kText:
        return isNew ? std::unique_ptr<PaletteWnd>(new NewTextPaletteWnd)
                     : std::unique_ptr<PaletteWnd>(new ChangeTextPaletteWnd);
    case PaletteType::kShape:
        return isNew ? std::unique_ptr<PaletteWnd>(new NewShapePalette) : std::unique_ptr<PaletteWnd>(new ChangeShapePalette);
    // Stamps have a New palette only, shared with postmarks, so a caller must be ready for null.
    case PaletteType::kStamp:
        return isNew ? std::unique_ptr<PaletteWnd>(new NewIllustStampPalette) : nullptr;
    case PaletteType::kPostmark:
        return isNew ? std::unique_ptr<PaletteWnd>(new NewIllustStampPalette)
                     : std::unique_ptr<PaletteWnd>(new ChangePostmarkPalette);
    case PaletteType::kCalendar:
        return isNew ? std::unique_ptr<PaletteWnd>(new NewCalendarPalette)
                     : std::unique_ptr<PaletteWnd>(new ChangeCalendarPalette);
    case PaletteType::kWord:
        return isNew ? nullptr : std::unique_ptr<PaletteWnd>(new ChangeWordPaletteWnd);
    // Also reached by kNone and kPhoto, which have no palette here.
    default: return nullptr;
    }
}
