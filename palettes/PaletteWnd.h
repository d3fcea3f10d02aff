// The base of the property palettes the host shows one at a time: a New
// palette (the settings of the next object the tool creates) or a Change
// palette (the properties of the selected glyphs). The host makes a palette
// of a type with MakePropertyPalette, creates it as its child and, for a
// Change palette, has it read the selection.
#pragma once

#include "palettes/PanelWnd.h"

#include <cstdint>
#include <memory>

namespace lum::editor {
class Glyph;
}

// What a property palette asks of the host that shows it (ToolPaletteWnd):
// the tool of the drawing window and the selector's buttons.
class PaletteHost {
public:
    // Tells the drawing window the mode and presses the selector's button.
    virtual void SetToolMode(int mode, int buttonType) = 0;
    // Keeps the drawing window's tool; answers the creation mode it reset.
    virtual int CancelTool() = 0;
    // The drawing window selects while the pen palette stays.
    virtual void SuspendPenTool() = 0;
    virtual void PressToolButton(int type) = 0;
    virtual void FocusDrawingWindow() = 0;

protected:
    PaletteHost() = default;
    ~PaletteHost() = default;
};

class PaletteWnd : public PanelWnd {
public:
    // Creates the palette as a child of `parent` (the title, id and place of
    // its kind) and keeps the host; the host palette is both.
    BOOL CreatePalette(CWnd* parent, PaletteHost* host);
    // Change palettes read the selection into their controls; FALSE when the
    // selection is not theirs (they then show and change nothing).
    virtual BOOL UpdateFromSelection() { return TRUE; }

protected:
    PaletteWnd(const char* title, UINT id) : m_title(title), m_id(id) { }

    // Puts the palette in the suite's window registry, so that it hears the
    // favourites broadcasts of the suite's other programs, until its window goes.
    void JoinSuite();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    PaletteHost* m_host { nullptr };

private:
    const char* m_title;
    UINT m_id;
    bool m_inSuite { false };
};

// Palette types shared by the host, the selector and the palettes.
namespace PaletteType {
inline constexpr int kNone = 0;
inline constexpr int kPen = 1;
inline constexpr int kText = 2;
inline constexpr int kShape = 3;
inline constexpr int kStamp = 4;
inline constexpr int kPostmark = 5;
inline constexpr int kPhoto = 6;
inline constexpr int kCalendar = 7;
inline constexpr int kWord = 10;
} // namespace PaletteType

// The palette of the type, New or Change; null for a type without one.
std::unique_ptr<PaletteWnd> MakePropertyPalette(int type, bool isNew);

namespace lum::palettes {
// The kind tag of a glyph and, for a material glyph, its material's kind.
void GlyphKinds(const editor::Glyph* glyph, int32_t* kind, int32_t* materialKind);
bool IsTextKind(int32_t kind);
// The first selected glyph when it is a material glyph of the material kind
// ("MPTH", "MSHP", ...); null also when `alone` and it is not the only one.
editor::Glyph* SelectedMaterialGlyph(int32_t material, bool alone);
} // namespace lum::palettes
