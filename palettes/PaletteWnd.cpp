/*
 * Creates a property palette's window, keeps it registered with the suite while that window lives,
 * and sorts glyphs by kind. Registration is opt-in through JoinSuite, which needs the window to
 * exist, and OnDestroy takes it back while the handle is still valid. The helpers tell a palette
 * whether the first selected glyph is one it can edit.
 */
#include "palettes/PaletteWnd.h"

#include "palettes/PaletteLook.h"

#include "appshared/ApplicationStack.h"
#include "editor/Glyph.h"
#include "editor/SelectedGlyph.h"

using lum::editor::Glyph;
using lum::editor::GlyphTag;
using lum::editor::SelectedGlyph;

BEGIN_MESSAGE_MAP(PaletteWnd, PanelWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL PaletteWnd::CreatePalette(CWnd* parent, PaletteHost* host)
{
    // Set first, because window creation runs CreateControls, which may already need the host.
    m_host = host;
    return lum::palettes::CreatePaletteWindow(this, parent, m_title, lum::palettes::kPaletteCreateRect, m_id);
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

namespace lum::palettes {

void GlyphKinds(const Glyph* glyph, int32_t* kind, int32_t* materialKind)
{
    *kind = 0;
    *materialKind = 0;
    if (glyph)
        glyph->GetTypeInfo(kind, materialKind);
    // The second value counts for a GMAT glyph alone; zeroing it keeps another glyph from matching
    // a material in SelectedMaterialGlyph.
    if (*kind != GlyphTag("GMAT"))
        *materialKind = 0;
}

bool IsTextKind(int32_t kind)
{
    return kind == GlyphTag("GTXT") || kind == GlyphTag("GETX") || kind == GlyphTag("GTRK");
}

Glyph* SelectedMaterialGlyph(int32_t material, bool alone)
{
    const lum::editor::GlyphList& list = SelectedGlyph::Instance().GetList();
    if (alone && list.GetCount() != 1)
        return nullptr;
    int32_t kind = 0, materialKind = 0;
    GlyphKinds(list.GetFirst(), &kind, &materialKind);
    return materialKind == material ? list.GetFirst() : nullptr;
}

} // namespace lum::palettes
