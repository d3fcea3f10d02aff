/*
 * Reads the first selected word-art glyph into m_record, shows it in a font tool and a colour
 * picker, and writes edits back as property commands. Both controls report by message, and both
 * handlers end in ApplyChanges, which sends the record as it stands. Since no change flags are
 * kept, UpdateFromSelection has to fill the record before an edit is applied, or default values
 * would be sent along with the edited one.
 */
#include "palettes/ChangeWordPaletteWnd.h"

#include "palettes/PaletteEditing.h"
#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"
#include "palettes/TextFontToolWnd.h"

#include "uikit/ColorPickerWnd.h"

#include "editor/EditDataStore.h"
#include "editor/Glyph.h"
#include "editor/GlyphProxy.h"
#include "editor/GlyphTag.h"
#include "editor/SelectedGlyph.h"
#include "resources/palette_ids.h"

using namespace lum::palettes;
using lum::editor::Glyph;
using lum::editor::GlyphTag;
using lum::editor::SelectedGlyph;

namespace {
// Gives the first selected glyph, through proxies, when it is a word art, else null. With
// exactlyOne set, a selection of two or more also gives null: reading accepts several glyphs,
// writing does not.
Glyph* SelectedWord(bool exactlyOne)
{
    const lum::editor::GlyphList& list = SelectedGlyph::Instance().GetList();
    if (list.IsEmpty() || (exactlyOne && list.GetCount() != 1))
        return nullptr;
    Glyph* glyph = lum::editor::ResolveProxyGlyph(list.GetFirst());
    return glyph && glyph->GetType() == GlyphTag("GWRD") ? glyph : nullptr;
}
} // namespace

BEGIN_MESSAGE_MAP(ChangeWordPaletteWnd, PaletteWnd)
    ON_MESSAGE(WM_VALUE_CHANGED, OnValueChanged)
    ON_MESSAGE(WM_FONT_TOOL_CHANGED, OnFontToolChanged)
END_MESSAGE_MAP()

ChangeWordPaletteWnd::ChangeWordPaletteWnd() : PaletteWnd("Change Word Palette", 0)
{
    lum::editor::EditDataStore::Instance().LoadTexts();
}

// Done in this destructor, while the two controls and this class's overrides still exist.
ChangeWordPaletteWnd::~ChangeWordPaletteWnd() { DestroyOwnWindow(); }

void ChangeWordPaletteWnd::CreateControls()
{
    m_font = std::make_unique<TextFontToolWnd>();
    // Word mode is set before Create, so the tool already knows it when its window is made.
    m_font->SetWordMode(true);
    m_font->Create(POINT { 5, 5 }, this, true);
    m_picker = std::make_unique<ColorPickerWnd>();
    const POINT origin { 5, 130 };
    m_picker->CreateLabeled(&origin, this, CString(PaletteString(IDS_PALETTE_CAL_COLORS).c_str()), FALSE, FALSE);
}

void ChangeWordPaletteWnd::DestroyControls() { DestroyChildren(m_font, m_picker); }

BOOL ChangeWordPaletteWnd::UpdateFromSelection()
{
    // Cleared first, so that a FALSE return leaves defaults in the record and the controls
    // untouched.
    m_record = TextSettings {};
    Glyph* glyph = SelectedWord(false);
    if (!glyph)
        return FALSE;
    m_record.bold = glyph->GetBool(GlyphTag("FBD "));
    m_record.italic = glyph->GetBool(GlyphTag("FIT "));
    m_record.color = static_cast<uint32_t>(glyph->GetInt(GlyphTag("PFCL")));
    m_record.size = glyph->GetInt(GlyphTag("FSZ "));
    // Either face may be null, which a std::string cannot take; an empty name stands for it.
    const char* face1 = glyph->GetString(GlyphTag("FF1 "));
    const char* face2 = glyph->GetString(GlyphTag("FF2 "));
    m_record.face1 = face1 ? face1 : "";
    m_record.face2 = face2 ? face2 : "";
    // The font tool gets the record's address and no change flags, so which field was edited is
    // not tracked here.
    m_font->SetTextSettings(&m_record, nullptr);
    m_picker->SetColor(m_record.color);
    return TRUE;
}

LRESULT ChangeWordPaletteWnd::OnValueChanged(WPARAM wParam, LPARAM lParam)
{
    // Messages from any other window are ignored, since their lParam need not be a colour.
    if (reinterpret_cast<HWND>(wParam) != m_picker->GetSafeHwnd())
        return 0;
    m_record.color = static_cast<uint32_t>(lParam);
    ApplyChanges();
    return 0;
}

LRESULT ChangeWordPaletteWnd::OnFontToolChanged(WPARAM, LPARAM)
{
    // Nothing is read from the message: the values are expected to be in m_record already, through
    // the pointer given in UpdateFromSelection.
    ApplyChanges();
    return 0;
}

void ChangeWordPaletteWnd::ApplyChanges()
{
    // The selection is looked up again at every change, since it may differ from the one the
    // record was read from.
    Glyph* word = SelectedWord(true);
    if (!word)
        return;
    // A word art of the suite's label program holds its bold, italic, faces,
    // size and colour only when it has them.
    HoldMissingProperties(word, { { GlyphTag("FBD "), lum::editor::kPropBool }, { GlyphTag("FIT "), lum::editor::kPropBool },
                                  { GlyphTag("FSZ "), lum::editor::kPropInt }, { GlyphTag("FF1 "), lum::editor::kPropString },
                                  { GlyphTag("FF2 "), lum::editor::kPropString }, { GlyphTag("PFCL"), lum::editor::kPropInt } });
    // This list holds just the one glyph, because SelectedWord(true) refuses any other count. The
    // properties above are held on the resolved glyph, while the commands take the selection as it
    // is.
    const lum::editor::GlyphList& selection = SelectedGlyph::Instance().GetList();
    PropertyList list;
    list.push_back(lum::editor::CreateChangePropertyBoolCommand(selection, GlyphTag("FBD "), m_record.bold));
    list.push_back(lum::editor::CreateChangePropertyBoolCommand(selection, GlyphTag("FIT "), m_record.italic));
    list.push_back(lum::editor::CreateChangePropertyIntCommand(selection, GlyphTag("FSZ "), m_record.size));
    list.push_back(lum::editor::CreateChangePropertyStringCommand(selection, GlyphTag("FF1 "), m_record.face1.c_str()));
    list.push_back(lum::editor::CreateChangePropertyStringCommand(selection, GlyphTag("FF2 "), m_record.face2.c_str()));
    list.push_back(lum::editor::CreateChangePropertyIntCommand(selection, GlyphTag("PFCL"), int32_t(m_record.color)));
    Editing().ApplyProperties(std::move(list), false);
}
