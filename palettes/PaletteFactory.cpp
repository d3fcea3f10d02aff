#include "palettes/PaletteWnd.h"

#include "palettes/PaletteLook.h"
#include "palettes/ToolPaletteWnd.h"

#include "palettes/CalendarPalettes.h"
#include "palettes/ChangeWordPaletteWnd.h"
#include "palettes/PenPalettes.h"
#include "palettes/PostmarkPalettes.h"
#include "palettes/ShapePalettes.h"
#include "palettes/TextPalettes.h"

#include "appshared/ApplicationStack.h"

BEGIN_MESSAGE_MAP(PaletteWnd, PanelWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL PaletteWnd::CreatePalette(ToolPaletteWnd* host)
{
    m_host = host;
    return lum::palettes::CreatePaletteWindow(this, host, m_title, lum::palettes::kPaletteCreateRect, m_id);
}

void PaletteWnd::JoinSuite()
{
    if (ApplicationStack* stack = ApplicationStack::GetInstance()) {
        stack->RegisterMain(m_hWnd);
        m_inSuite = true;
    }
}

void PaletteWnd::OnDestroy()
{
    if (m_inSuite)
        if (ApplicationStack* stack = ApplicationStack::GetInstance())
            stack->Unregister(m_hWnd);
    m_inSuite = false;
    PanelWnd::OnDestroy();
}

std::unique_ptr<PaletteWnd> MakePropertyPalette(int type, bool isNew)
{
    switch (type) {
    case PaletteType::kPen:
        return isNew ? std::unique_ptr<PaletteWnd>(new NewPenPalette) : std::unique_ptr<PaletteWnd>(new ChangePenPalette);
    case PaletteType::kText:
        return isNew ? std::unique_ptr<PaletteWnd>(new NewTextPaletteWnd)
                     : std::unique_ptr<PaletteWnd>(new ChangeTextPaletteWnd);
    case PaletteType::kShape:
        return isNew ? std::unique_ptr<PaletteWnd>(new NewShapePalette) : std::unique_ptr<PaletteWnd>(new ChangeShapePalette);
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
    default: return nullptr;
    }
}
