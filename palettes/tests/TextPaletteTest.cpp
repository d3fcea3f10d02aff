// The text palettes over a stand-in drawing window: the Change Text palette's
// tabs change the selected texts, and its favourites.
#include "palettes/ChangeWordPaletteWnd.h"
#include "palettes/DecorPickers.h"
#include "palettes/PaletteBrushes.h"
#include "palettes/PickerGrids.h"
#include "palettes/TextColorPanels.h"
#include "palettes/TextFontToolWnd.h"
#include "palettes/TextPalettes.h"
#include "palettes/TextShadePanels.h"

#include "uikit/CScrollWnd.h"
#include "uikit/ColorPaletteWnd.h"
#include "uikit/ColorPickerWnd.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/ScrollBarAdapter.h"
#include "uikit/UIDecimalEdit.h"

#include "editor/EditHistory.h"
#include "editor/GlyphProxy.h"
#include "editor/GlyphWordArt.h"
#include "env/PrivateMessages.h"

#include "resources/editor_data_ids.h"
#include "resources/palette_ids.h"

#include "render/RenderCell.h"
#include "render/WrapCore.h"

#include "PaletteTestSupport.h"

#include <sys/stat.h>

namespace palette_test {
namespace {

using lum::editor::tag::Edge1Width;
using lum::editor::tag::Edge2Width;
using lum::editor::tag::FontSize;

class TextPaletteTest : public HostedPaletteTest {
protected:
    ChangeTextPaletteWnd* SelectTexts(const std::vector<Glyph*>& texts)
    {
        Document::Select(texts);
        ChangeTextPaletteWnd* palette = Shown<ChangeTextPaletteWnd>();
        EXPECT_NE(palette, nullptr);
        return palette;
    }
    static std::string SizeShown(ChangeTextPaletteWnd* palette)
    {
        CString text;
        palette->FontTab()->Tool().SizeEdit()->GetWindowText(text);
        return text.Str();
    }
    static void ClickButton(UIBitmapButton* button)
    {
        RECT r {};
        ::GetClientRect(button->GetSafeHwnd(), &r);
        Click(button->GetSafeHwnd(), POINT { r.right / 2, r.bottom / 2 });
    }
};

// A word art as the suite's label program puts it on a page.
Glyph* AddWordArt(Document& doc)
{
    auto word = std::make_unique<lum::editor::GlyphWordArt>();
    word->SetInt(lum::editor::tag::PX, 4000), word->SetInt(lum::editor::tag::PY, 3000);
    word->SetInt(lum::editor::tag::PW, 6000), word->SetInt(lum::editor::tag::PH, 2000);
    word->SetString(lum::editor::tag::Text, "Word art");
    word->SetString(GlyphTag("FF1 "), "DejaVu Sans");
    word->SetString(GlyphTag("FF2 "), "DejaVu Serif");
    word->SetInt(FontSize, 600);
    word->SetBool(GlyphTag("FBD "), true);
    word->SetBool(GlyphTag("FIT "), false);
    word->SetInt(GlyphTag("PFCL"), int32_t(0xFF0000FF));
    return doc.Add(std::move(word));
}

TEST_F(TextPaletteTest, TheWordPaletteSendsAllSixPropertiesAsOneStep)
{
    MakeHost();
    Glyph* word = AddWordArt(*m_document);
    Document::Select({ word });
    EXPECT_EQ(m_host.GetChangeType(), PaletteType::kWord);
    ChangeWordPaletteWnd* palette = Shown<ChangeWordPaletteWnd>();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->Record().face1, "DejaVu Sans");
    EXPECT_EQ(palette->Record().face2, "DejaVu Serif");
    EXPECT_EQ(palette->Record().size, 600);
    EXPECT_TRUE(palette->Record().bold);
    EXPECT_EQ(palette->Picker()->GetValue() & 0xFFFFFFu, 0x0000FFu);
    KeepPicture(Frame(), "editor-change-word-palette");

    // A colour: one undoable step that carries the six, the others unchanged.
    palette->SendMessage(WM_VALUE_CHANGED, reinterpret_cast<WPARAM>(palette->Picker()->GetSafeHwnd()),
                         LPARAM(0xFF00FF00));
    Pump();
    EXPECT_EQ(uint32_t(word->GetInt(GlyphTag("PFCL"))), 0xFF00FF00u);
    EXPECT_STREQ(word->GetString(GlyphTag("FF2 ")), "DejaVu Serif");
    EXPECT_EQ(word->GetInt(FontSize), 600);
    EXPECT_TRUE(word->GetBool(GlyphTag("FBD ")));
    // Italic through the font tool's box.
    ClickButton(palette->FontTool()->ItalicBox());
    Pump();
    EXPECT_TRUE(word->GetBool(GlyphTag("FIT ")));
    EXPECT_EQ(uint32_t(word->GetInt(GlyphTag("PFCL"))), 0xFF00FF00u);
    ASSERT_TRUE(lum::editor::EditHistory::Instance().Undo());
    EXPECT_FALSE(word->GetBool(GlyphTag("FIT ")));
    ASSERT_TRUE(lum::editor::EditHistory::Instance().Undo());
    EXPECT_EQ(uint32_t(word->GetInt(GlyphTag("PFCL"))), 0xFF0000FFu);
    EXPECT_STREQ(word->GetString(GlyphTag("FF1 ")), "DejaVu Sans");
    EXPECT_FALSE(lum::editor::EditHistory::Instance().CanUndo());

    // Two glyphs selected: no change is sent.
    Glyph* other = m_document->AddText();
    lum::editor::GlyphList both;
    both.Add(word), both.Add(other);
    lum::editor::SelectedGlyph::Instance().SelectList(both);
    palette->ApplyChanges();
    EXPECT_FALSE(lum::editor::EditHistory::Instance().CanUndo());
}

// The suite's label program writes a word art's bold, italic and second face
// only when it has them: a change of those reaches the glyph all the same,
// and one undo takes it back.
TEST_F(TextPaletteTest, TheWordPaletteChangesWhatTheWordArtDidNotHold)
{
    MakeHost();
    auto bare = std::make_unique<lum::editor::GlyphWordArt>();
    bare->SetInt(lum::editor::tag::PX, 4000), bare->SetInt(lum::editor::tag::PY, 3000);
    bare->SetInt(lum::editor::tag::PW, 6000), bare->SetInt(lum::editor::tag::PH, 2000);
    bare->SetString(lum::editor::tag::Text, "Word art");
    bare->SetString(GlyphTag("FF1 "), "DejaVu Sans");
    Glyph* word = m_document->Add(std::move(bare));
    Document::Select({ word });
    ChangeWordPaletteWnd* palette = Shown<ChangeWordPaletteWnd>();
    ASSERT_NE(palette, nullptr);
    ClickButton(palette->FontTool()->ItalicBox());
    Pump();
    EXPECT_TRUE(word->GetBool(GlyphTag("FIT "))) << "the italic the palette shows is the glyph's";
    palette->SendMessage(WM_VALUE_CHANGED, reinterpret_cast<WPARAM>(palette->Picker()->GetSafeHwnd()),
                         LPARAM(0xFF00FF00));
    Pump();
    EXPECT_EQ(uint32_t(word->GetInt(GlyphTag("PFCL"))), 0xFF00FF00u);
    EXPECT_TRUE(word->GetBool(GlyphTag("FIT ")));
    ASSERT_TRUE(lum::editor::EditHistory::Instance().Undo());
    ASSERT_TRUE(lum::editor::EditHistory::Instance().Undo());
    EXPECT_FALSE(word->GetBool(GlyphTag("FIT ")));
    EXPECT_EQ(word->GetInt(GlyphTag("PFCL")), 0);
    EXPECT_STREQ(word->GetString(GlyphTag("FF1 ")), "DejaVu Sans");
}

// Proxies: one that shows a word art opens the word palette and edits the
// word art; one whose target is gone (every proxy read from a page) is only
// selected and moved, and a double-click on it asks nothing of the page.
TEST_F(TextPaletteTest, AProxyShowsItsWordArtsPaletteAndOneWithoutTargetIsOnlySelected)
{
    MakeHost();
    Glyph* word = AddWordArt(*m_document);
    auto* proxy = static_cast<lum::editor::GlyphProxy*>(m_document->Add(std::make_unique<lum::editor::GlyphProxy>()));
    proxy->SetTarget(word);
    proxy->SetInt(lum::editor::tag::PX, 2000), proxy->SetInt(lum::editor::tag::PY, 2000);
    proxy->SetInt(lum::editor::tag::PW, 3000), proxy->SetInt(lum::editor::tag::PH, 1000);
    Document::Select({ proxy });
    ChangeWordPaletteWnd* palette = Shown<ChangeWordPaletteWnd>();
    ASSERT_NE(palette, nullptr);
    palette->SendMessage(WM_VALUE_CHANGED, reinterpret_cast<WPARAM>(palette->Picker()->GetSafeHwnd()),
                         LPARAM(0xFF123456));
    Pump();
    EXPECT_EQ(uint32_t(word->GetInt(GlyphTag("PFCL"))), 0xFF123456u) << "the colour is the word art's";
    m_draw.commands.clear();
    m_host.SendMessage(WM_EDIT_TEXT_REQUEST, 0, 0);
    Pump();
    EXPECT_EQ(m_draw.commands, std::vector<WPARAM> { 30001 }) << "a proxy of a word art is edited in place";

    auto* orphan = static_cast<lum::editor::GlyphProxy*>(m_document->Add(std::make_unique<lum::editor::GlyphProxy>()));
    orphan->SetInt(lum::editor::tag::PX, 5000), orphan->SetInt(lum::editor::tag::PW, 1000);
    Document::Select({ orphan });
    EXPECT_EQ(m_host.GetChangeType(), 0);
    EXPECT_EQ(m_host.GetPropertyPalette(), nullptr);
    m_draw.commands.clear();
    m_host.SendMessage(WM_EDIT_TEXT_REQUEST, 0, 0);
    Pump();
    EXPECT_TRUE(m_draw.commands.empty());
}

TEST_F(TextPaletteTest, TheSizeShowsInPointsAndATypedSizeReachesEverySelectedText)
{
    MakeHost();
    Glyph* twelve = m_document->AddText("GTXT", 423);
    EXPECT_EQ(SizeShown(SelectTexts({ twelve })), "12.0");
    Glyph* big = m_document->AddText("GTXT", 1000);
    Glyph* other = m_document->AddText("GETX", 1000);
    ChangeTextPaletteWnd* palette = SelectTexts({ big, other });
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(SizeShown(palette), "28.3");

    UIDecimalEdit* edit = palette->FontTab()->Tool().SizeEdit();
    Click(edit->GetSafeHwnd(), POINT { 10, 5 });
    edit->SetSel(0, -1);
    Type("12");
    EXPECT_EQ(big->GetInt(FontSize), 423);
    EXPECT_EQ(other->GetInt(FontSize), 423) << "the change goes to every selected text";
    EXPECT_TRUE(palette->Flags().Has(lum::palettes::TextChangeFlags::kSize));
    EXPECT_TRUE(palette->FontTab()->Tool().IsSizeTimerRunning());
    KeepScreen(Frame(), "editor-text-palette-font");

    // A track text sizes itself: the size is not sent to it, the rest is.
    Glyph* track = m_document->AddText("GTRK", 1000);
    palette = SelectTexts({ track });
    ASSERT_NE(palette, nullptr);
    edit = palette->FontTab()->Tool().SizeEdit();
    Click(edit->GetSafeHwnd(), POINT { 10, 5 });
    edit->SetSel(0, -1);
    Type("12");
    ClickButton(palette->FontTab()->Tool().BoldBox());
    EXPECT_EQ(track->GetInt(FontSize), 1000);
    EXPECT_TRUE(track->GetBool(lum::editor::tag::Bold));
}

TEST_F(TextPaletteTest, ASizeBeingTypedNeverReachesTheTextBeyondWhatTheBoxTakes)
{
    MakeHost();
    Glyph* text = m_document->AddText("GTXT", 1000);
    text->SetBool(lum::editor::tag::AutoSize, false);
    ChangeTextPaletteWnd* palette = SelectTexts({ text });
    ASSERT_NE(palette, nullptr);
    const int32_t most = lum::palettes::SizeFromPoints(300), least = lum::palettes::SizeFromPoints(1);
    struct Case {
        const char* typed;
        int32_t stored; // after the last keystroke, before the box's timer
    };
    const Case cases[] = { { "999", most }, { "301", most }, { ".5", least }, { "48", lum::palettes::SizeFromPoints(48) } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        UIDecimalEdit* edit = palette->FontTab()->Tool().SizeEdit();
        Click(edit->GetSafeHwnd(), POINT { 10, 5 });
        edit->SetSel(0, -1);
        for (const char* key = c.typed; *key; ++key) {
            Type(std::string(1, *key));
            EXPECT_GE(text->GetInt(FontSize), least);
            EXPECT_LE(text->GetInt(FontSize), most) << "after typing up to '" << *key << "'";
        }
        EXPECT_EQ(text->GetInt(FontSize), c.stored);
        PumpFor(2300); // the box commits what was typed
        EXPECT_EQ(text->GetInt(FontSize), c.stored);
        palette = Shown<ChangeTextPaletteWnd>();
        ASSERT_NE(palette, nullptr);
    }
    KeepScreen(Frame(), "editor-text-palette-size-typed");
}

// A text that keeps its size (not fitted to its box) gets a box that grows
// and shrinks with the size typed, about its centre, so that the selection
// frame still holds the letters; a fitted text keeps its box. Undo takes the
// box back with the size.
TEST_F(TextPaletteTest, ATypedSizeTakesTheBoxOfAPlainTextAlong)
{
    MakeHost();
    Glyph* plain = m_document->AddText("GTXT", 423);
    plain->SetBool(lum::editor::tag::AutoSize, false);
    Glyph* fitted = m_document->AddText("GETX", 423);
    fitted->SetBool(lum::editor::tag::AutoSize, true);
    const size_t before = lum::editor::EditHistory::Instance().GetCursor();
    struct Case {
        const char* name;
        Glyph* text;
        double ratio; // of the box's sides after typing 24 points over 12
    };
    const Case cases[] = { { "a plain text", plain, 2.0 }, { "a fitted text", fitted, 1.0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t x = c.text->GetInt(lum::editor::tag::PX), y = c.text->GetInt(lum::editor::tag::PY);
        const int32_t w = c.text->GetInt(lum::editor::tag::PW), h = c.text->GetInt(lum::editor::tag::PH);
        ChangeTextPaletteWnd* palette = SelectTexts({ c.text });
        ASSERT_NE(palette, nullptr);
        UIDecimalEdit* edit = palette->FontTab()->Tool().SizeEdit();
        if (!::IsWindowVisible(edit->GetSafeHwnd())) {
            EXPECT_EQ(c.text->GetInt(lum::editor::tag::PW), w);
            continue; // a fitted text shows no size to type
        }
        Click(edit->GetSafeHwnd(), POINT { 10, 5 });
        edit->SetSel(0, -1);
        Type("24"); // "2" first: the box shrinks, then grows
        EXPECT_EQ(c.text->GetInt(FontSize), lum::palettes::SizeFromPoints(24));
        EXPECT_NEAR(c.text->GetInt(lum::editor::tag::PW), w * c.ratio, w * c.ratio / 100);
        EXPECT_NEAR(c.text->GetInt(lum::editor::tag::PH), h * c.ratio, h * c.ratio / 100);
        EXPECT_EQ(c.text->GetInt(lum::editor::tag::PX), x) << "about its centre";
        EXPECT_EQ(c.text->GetInt(lum::editor::tag::PY), y);
        while (lum::editor::EditHistory::Instance().GetCursor() > before)
            lum::editor::EditHistory::Instance().Undo();
        EXPECT_EQ(c.text->GetInt(FontSize), 423);
        EXPECT_EQ(c.text->GetInt(lum::editor::tag::PW), w) << "undone with the size";
        EXPECT_EQ(c.text->GetInt(lum::editor::tag::PH), h);
    }
}

TEST_F(TextPaletteTest, ShowingTheSizeAndFocusingItsBoxChangeNothing)
{
    MakeHost();
    Glyph* text = m_document->AddText("GTXT", 542); // 15.36 points, shown as 15.4
    text->SetBool(lum::editor::tag::AutoSize, false);
    ChangeTextPaletteWnd* palette = SelectTexts({ text });
    ASSERT_NE(palette, nullptr);
    UIDecimalEdit* edit = palette->FontTab()->Tool().SizeEdit();
    ASSERT_TRUE(::IsWindowVisible(edit->GetSafeHwnd()));
    Click(edit->GetSafeHwnd(), POINT { 10, 5 });
    ::SetFocus(m_draw.GetSafeHwnd());
    Pump();
    Document::Select({ text }); // read again, as after an undo
    PumpFor(2300);              // past the size box's timer
    EXPECT_EQ(text->GetInt(FontSize), 542);
    EXPECT_EQ(lum::editor::EditHistory::Instance().GetCursor(), 0u) << "no step was made";
}

TEST_F(TextPaletteTest, TurningTheOutlineOffSetsBothWidthsToZero)
{
    MakeHost();
    Glyph* text = m_document->AddText();
    text->SetInt(Edge1Width, 200);
    text->SetInt(Edge2Width, 100);
    ChangeTextPaletteWnd* palette = SelectTexts({ text });
    ASSERT_NE(palette, nullptr);
    ClickButton(palette->TabButton(3));
    TextOutlinePanelWnd* outline = palette->OutlineTab();
    ASSERT_TRUE(::IsWindowVisible(outline->GetSafeHwnd()));
    EXPECT_TRUE(outline->CheckBox()->IsOn());
    EXPECT_TRUE(outline->ThickRadio()->IsOn());
    KeepPicture(Frame(), "editor-text-palette-outline");
    ClickButton(outline->CheckBox());
    EXPECT_FALSE(outline->CheckBox()->IsOn());
    EXPECT_EQ(text->GetInt(Edge1Width), 0);
    EXPECT_EQ(text->GetInt(Edge2Width), 0);
    EXPECT_FALSE(outline->ThickRadio()->IsEnabled());
    // On again: thick, unless thin was the last choice here.
    ClickButton(outline->CheckBox());
    EXPECT_EQ(text->GetInt(Edge1Width), 200);
    ClickButton(outline->ThinRadio());
    EXPECT_EQ(text->GetInt(Edge1Width), 100);
    ClickButton(outline->CheckBox());
    ClickButton(outline->CheckBox());
    EXPECT_EQ(text->GetInt(Edge1Width), 100);
}

TEST_F(TextPaletteTest, HoldingTheShadowButtonsStopsAtTheLimits)
{
    MakeHost();
    Glyph* text = m_document->AddText();
    text->SetInt(lum::editor::tag::ShadowX, 50);
    text->SetInt(lum::editor::tag::ShadowY, 50);
    ChangeTextPaletteWnd* palette = SelectTexts({ text });
    ASSERT_NE(palette, nullptr);
    ClickButton(palette->TabButton(2));
    TextShadowSwitchWnd& shadow = palette->ShadowTab()->Switch();
    UIToolShadowWnd& pad = shadow.Pad();
    // While the shadow is off the buttons do nothing.
    ClickButton(pad.Button(4));
    EXPECT_EQ(pad.GetX(), 50);
    ClickButton(shadow.CheckBox());
    EXPECT_TRUE(text->GetBool(lum::editor::tag::Shadow));

    const HWND right = pad.Button(4)->GetSafeHwnd();
    Press(right, POINT { 7, 20 });
    PumpFor(3500); // 500 ms, then a step every 100 ms: 16 steps to the end
    Release(right, POINT { 7, 20 });
    EXPECT_EQ(pad.GetX(), 290);
    EXPECT_EQ(text->GetInt(lum::editor::tag::ShadowX), 290);
    KeepPicture(Frame(), "editor-text-palette-shadow");

    const HWND left = pad.Button(3)->GetSafeHwnd();
    Press(left, POINT { 7, 20 });
    PumpFor(6500); // 39 steps
    Release(left, POINT { 7, 20 });
    EXPECT_EQ(pad.GetX(), -295);
    EXPECT_EQ(text->GetInt(lum::editor::tag::ShadowX), -295);
    EXPECT_EQ(pad.GetY(), 50);
}

TEST_F(TextPaletteTest, ATextureFilledTextOpensOnTheTextureRadioWithFavouritesOffUntilATextureIsPicked)
{
    MakeHost();
    Glyph* text = m_document->AddText();
    const std::string texture = TestTextureFolder() + "/Texture02.png";
    text->SetInt(lum::editor::tag::FillBrush, lum::palettes::RegisterTextureBrush(texture));
    ChangeTextPaletteWnd* palette = SelectTexts({ text });
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->Record().textureFlag);
    EXPECT_EQ(palette->Record().fillKind, 4);
    EXPECT_FALSE(palette->IsFavouriteEnabled());
    EXPECT_FALSE(palette->FontTab()->FavouriteButton()->IsEnabled());
    ClickButton(palette->TabButton(1));
    TextColorPanelWnd* colour = palette->ColorTab();
    EXPECT_EQ(colour->GetRadio(), TextColorPanelWnd::kTexture);
    EXPECT_EQ(colour->TexturePicker()->GetCurrentPath(), nullptr) << "the glyph keeps no file name";
    colour->TexturePicker()->SelectPath(texture.c_str());
    EXPECT_TRUE(::IsWindowVisible(colour->TexturePanel()->GetSafeHwnd()));
    EXPECT_FALSE(::IsWindowVisible(colour->SolidPanel()->GetSafeHwnd()));
    colour->TexturePanel()->SendMessage(
        WM_ITEM_PICKED, reinterpret_cast<WPARAM>(colour->TexturePicker()->GetSafeHwnd()), 0);
    Pump();
    EXPECT_TRUE(palette->Flags().Has(lum::palettes::TextChangeFlags::kTexture));
    EXPECT_TRUE(palette->IsFavouriteEnabled());
    EXPECT_TRUE(palette->FontTab()->FavouriteButton()->IsEnabled());
    KeepPicture(Frame(), "editor-text-palette-texture");
}

TEST_F(TextPaletteTest, TheSolidAndGradationSubPanelsChangeTheFillTheyShow)
{
    MakeHost();
    Glyph* text = m_document->AddText();
    ChangeTextPaletteWnd* palette = SelectTexts({ text });
    ASSERT_NE(palette, nullptr);
    ClickButton(palette->TabButton(1));
    TextColorPanelWnd* colour = palette->ColorTab();
    ASSERT_EQ(colour->GetRadio(), TextColorPanelWnd::kSolid);
    EXPECT_TRUE(::IsWindowVisible(colour->SolidPanel()->GetSafeHwnd()));
    EXPECT_FALSE(::IsWindowVisible(colour->GradePanel()->GetSafeHwnd()));

    // A swatch of the solid sub-panel's picker: one of the grid's two ends differs from the text's colour.
    const uint32_t before = palette->Record().color;
    ColorPaletteWnd* swatches = colour->SolidPicker()->GetPalette();
    for (int swatch : { 0, 63 }) {
        const RECT cell = swatches->GetSwatchRect(swatch);
        Click(swatches->GetSafeHwnd(), POINT { (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 });
        if (palette->Record().color != before)
            break;
    }
    EXPECT_NE(palette->Record().color, before);
    EXPECT_EQ(palette->Record().fillKind, 1);
    EXPECT_TRUE(palette->Flags().Has(lum::palettes::TextChangeFlags::kSolidColor));
    KeepPicture(Frame(), "editor-text-palette-solid");

    // The gradation radio shows the grade sub-panel; its circular kind fills the text.
    ClickButton(colour->RadioButton(TextColorPanelWnd::kGradation));
    EXPECT_TRUE(::IsWindowVisible(colour->GradePanel()->GetSafeHwnd()));
    EXPECT_FALSE(::IsWindowVisible(colour->SolidPanel()->GetSafeHwnd()));
    EXPECT_FALSE(palette->Flags().Has(lum::palettes::TextChangeFlags::kGradation)) << "a radio alone changes nothing";
    // A solid text has no gradation kind: no colour pickers, and no empty
    // frames where they would be (the caption band of the start colour's).
    const HWND gradation = colour->Gradation()->GetSafeHwnd();
    const POINT startCaption { TextGradationWnd::kSize.cx - 20, TextGradationWnd::kPickerTops[0] + 15 };
    Pump();
    EXPECT_NE(lum::user::GrabWindowPixels(gradation).ColorAt(startCaption.x, startCaption.y), RGB(255, 255, 255));
    ClickButton(colour->Gradation()->KindButton(2));
    Pump();
    EXPECT_EQ(lum::user::GrabWindowPixels(gradation).ColorAt(startCaption.x, startCaption.y), RGB(255, 255, 255))
        << "the start colour's frame shows with its picker";
    EXPECT_EQ(palette->Record().fillKind, 3);
    EXPECT_TRUE(palette->Flags().Has(lum::palettes::TextChangeFlags::kGradation));
    KeepPicture(Frame(), "editor-text-palette-gradation");
}

// The gradation panel is higher than the place the tab gives it: a scroll bar
// beside it and the wheel over it bring its lower part (the end colour) into
// view, where it was cut off.
TEST_F(TextPaletteTest, TheGradationPanelScrollsWhenItDoesNotFit)
{
    MakeHost();
    Glyph* text = m_document->AddText();
    ChangeTextPaletteWnd* palette = SelectTexts({ text });
    ASSERT_NE(palette, nullptr);
    ClickButton(palette->TabButton(1));
    TextColorPanelWnd* colour = palette->ColorTab();
    ClickButton(colour->RadioButton(TextColorPanelWnd::kGradation));
    Pump();
    // A kind shows the two colour pickers, the end one at the panel's foot.
    ClickButton(colour->Gradation()->KindButton(1));
    Pump();
    ASSERT_EQ(palette->Record().fillKind, 5);
    TextColorGradeWnd* grade = colour->GradePanel();
    CScrollWnd* view = grade->GradationView();
    ASSERT_NE(view, nullptr);
    CRect area;
    grade->GetClientRect(&area);
    // Both pickers show their whole width, their right edge too (the last
    // column of swatches, the palette list's button), inside the palette.
    auto expectWholeWidth = [&](const char* where) {
        CRect viewClient, paletteRect;
        view->GetClientRect(&viewClient);
        view->ClientToScreen(&viewClient);
        palette->GetWindowRect(&paletteRect);
        CRect panel;
        colour->Gradation()->GetWindowRect(&panel);
        for (ColorPickerWnd* picker : { colour->Gradation()->StartPicker(), colour->Gradation()->EndPicker() }) {
            CRect pickerRect;
            picker->GetWindowRect(&pickerRect);
            EXPECT_LE(pickerRect.right, panel.right) << where << ": the panel cuts off the picker's right edge";
            EXPECT_LE(pickerRect.right, viewClient.right) << where << ": the view cuts off the picker's right edge";
            EXPECT_GE(pickerRect.left, viewClient.left) << where;
        }
        EXPECT_LE(viewClient.right, paletteRect.right) << where << ": the view reaches past the palette";
    };
    expectWholeWidth("tall");
    KeepPicture(Frame(), "editor-text-palette-gradation-tall");
    if (area.Height() >= TextGradationWnd::kSize.cy + 10) {
        // A palette as low as a small screen leaves it.
        grade->SetWindowPos(nullptr, 0, 0, area.Width(), 220, SWP_NOMOVE | SWP_NOZORDER);
        Pump();
    }
    CRect shown;
    view->GetClientRect(&shown);
    ASSERT_LT(shown.Height(), TextGradationWnd::kSize.cy);
    ScrollBarAdapter* bar = view->GetScrollBarAdapter(SCROLLWND_VERT);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(::IsWindowVisible(bar->GetWnd()->GetSafeHwnd()));
    EXPECT_GT(view->GetScrollLimit(SCROLLWND_VERT), 0);
    CRect barRect, viewRect;
    bar->GetWnd()->GetWindowRect(&barRect);
    view->GetWindowRect(&viewRect);
    EXPECT_EQ(barRect.left, viewRect.right) << "beside the panel";
    CRect gradeRect;
    grade->GetWindowRect(&gradeRect);
    EXPECT_LE(barRect.right, gradeRect.right) << "the bar stays in the sub-panel";
    expectWholeWidth("low");
    KeepPicture(Frame(), "editor-text-palette-gradation-low");

    // The wheel over the panel's buttons scrolls it; the bar takes it to its end.
    HWND kind = colour->Gradation()->KindButton(0)->GetSafeHwnd();
    CRect over;
    ::GetWindowRect(kind, &over);
    lum::user::InjectWheel(over.CenterPoint(), -WHEEL_DELTA);
    Pump();
    EXPECT_GT(view->GetScrollPosition().y, 0);
    // So does the wheel over the pickers, which cover most of the panel: their
    // swatches, the palette list and the opacity slider, up and down again.
    ColorPickerWnd* start = colour->Gradation()->StartPicker();
    ColorPaletteWnd* swatches = start->GetPalette();
    for (int turn : { -WHEEL_DELTA, WHEEL_DELTA, WHEEL_DELTA }) {
        // A swatch in view.
        CRect shownNow;
        view->GetClientRect(&shownNow);
        view->ClientToScreen(&shownNow);
        CRect paletteShown;
        swatches->GetWindowRect(&paletteShown);
        paletteShown.IntersectRect(&paletteShown, &shownNow);
        POINT overSwatch { paletteShown.left + 60, paletteShown.top };
        while (overSwatch.y < paletteShown.bottom && ::WindowFromPoint(overSwatch) != swatches->GetSafeHwnd())
            overSwatch.y += 2;
        ASSERT_EQ(::WindowFromPoint(overSwatch), swatches->GetSafeHwnd()) << "the swatches are in view";
        const int before = view->GetScrollPosition().y;
        const uint32_t colourBefore = palette->Record().gradation1;
        lum::user::InjectWheel(overSwatch, turn);
        Pump();
        const int after = view->GetScrollPosition().y;
        if (turn < 0) {
            EXPECT_GT(after, before) << "the wheel down over a picker's swatches";
        } else if (before > 0) {
            EXPECT_LT(after, before) << "the wheel up over a picker's swatches";
        }
        EXPECT_EQ(palette->Record().gradation1, colourBefore) << "the wheel picks no colour";
    }
    // And over a picker's palette list, which the wheel does not turn while
    // it has not the focus.
    view->SendMessage(WM_VSCROLL, SB_TOP, reinterpret_cast<LPARAM>(bar->GetWnd()->GetSafeHwnd()));
    Pump();
    CWnd* list = swatches->GetDlgItem(ColorPaletteWnd::kComboId);
    ASSERT_NE(list, nullptr);
    const LRESULT chosen = list->SendMessage(CB_GETCURSEL);
    CRect listRect;
    list->GetWindowRect(&listRect);
    ASSERT_EQ(::WindowFromPoint(listRect.CenterPoint()), list->GetSafeHwnd());
    lum::user::InjectWheel(listRect.CenterPoint(), -WHEEL_DELTA);
    Pump();
    EXPECT_GT(view->GetScrollPosition().y, 0) << "the wheel over the palette list";
    EXPECT_EQ(list->SendMessage(CB_GETCURSEL), chosen);
    view->SendMessage(WM_VSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(bar->GetWnd()->GetSafeHwnd()));
    Pump();
    EXPECT_EQ(view->GetScrollPosition().y, view->GetScrollLimit(SCROLLWND_VERT));
    CRect panel;
    colour->Gradation()->GetWindowRect(&panel);
    view->GetWindowRect(&viewRect);
    EXPECT_NEAR(panel.bottom, viewRect.bottom, 1) << "the panel's foot is in view";
    CRect end;
    ::GetWindowRect(colour->Gradation()->EndPicker()->GetSafeHwnd(), &end);
    EXPECT_TRUE(::IsWindowVisible(colour->Gradation()->EndPicker()->GetSafeHwnd()));
    EXPECT_GE(end.top, viewRect.top);
    EXPECT_LE(end.bottom, viewRect.bottom + 1) << "the end colour is in view";
    KeepPicture(Frame(), "editor-text-palette-gradation-scrolled");
}

TEST_F(TextPaletteTest, AddingTheSameStyleTwiceIsRefusedAndSavesNothing)
{
    FavouriteFilesTurn turn;
    lum::editor::EditDataStore& store = lum::editor::EditDataStore::Instance();
    std::remove(store.TextFilePath().c_str());
    store.ReloadTexts();
    MakeHost();
    Glyph* text = m_document->AddText();
    ChangeTextPaletteWnd* palette = SelectTexts({ text });
    ASSERT_NE(palette, nullptr);
    ClickButton(palette->FontTab()->FavouriteButton());
    ASSERT_EQ(MessageLog::ids.size(), 1u);
    EXPECT_EQ(MessageLog::ids[0], 18295u);
    EXPECT_EQ(store.CountTexts(0), 1u);
    struct stat first {};
    ASSERT_EQ(stat(store.TextFilePath().c_str(), &first), 0);

    ClickButton(palette->FontTab()->FavouriteButton());
    ASSERT_EQ(MessageLog::ids.size(), 2u);
    EXPECT_EQ(MessageLog::ids[1], 18297u);
    EXPECT_EQ(store.CountTexts(0), 1u);
    struct stat second {};
    ASSERT_EQ(stat(store.TextFilePath().c_str(), &second), 0);
    EXPECT_EQ(second.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
    EXPECT_EQ(second.st_size, first.st_size);

    // The text tool's palette shows the favourite, and deleting it leaves the
    // favourites empty with the tool cancelled.
    m_host.SelectTool(2);
    NewTextPaletteWnd* fresh = Shown<NewTextPaletteWnd>();
    ASSERT_NE(fresh, nullptr);
    fresh->SelectCategory(ID_TEXT_CATEGORY_FIRST);
    Pump();
    EXPECT_EQ(fresh->GetCategory(), 0);
    EXPECT_TRUE(::IsWindowVisible(fresh->DeleteButton()->GetSafeHwnd()));
    ClickButton(fresh->DeleteButton());
    EXPECT_EQ(store.CountTexts(0), 0u);
    EXPECT_TRUE(fresh->IsEmpty());
    EXPECT_FALSE(::IsWindowVisible(fresh->DeleteButton()->GetSafeHwnd()));
    EXPECT_EQ(lum::editor::ToolSettings::Instance().mode, 0);
    KeepPicture(Frame(), "editor-new-text-empty-favourites");
    std::remove(store.TextFilePath().c_str());
}

TEST_F(TextPaletteTest, TheTextToolArmsTheFirstStyleOfTheNormalCategoryWithoutFavourites)
{
    FavouriteFilesTurn turn;
    lum::editor::EditDataStore& store = lum::editor::EditDataStore::Instance();
    std::remove(store.TextFilePath().c_str());
    store.ReloadTexts();
    MakeHost();
    m_host.SelectTool(2);
    NewTextPaletteWnd* palette = Shown<NewTextPaletteWnd>();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->GetCategory(), 1);
    EXPECT_EQ(palette->Picker()->GetSelectedIndex(), 0);
    const int32_t mode = lum::editor::ToolSettings::Instance().mode;
    EXPECT_TRUE(mode == 1 || mode == 6) << mode;
    EXPECT_EQ(m_draw.current, 2);
    KeepPicture(Frame(), "editor-new-text-palette");
}

// With the most favourites a palette offers (a file may hold more), the text
// tool's picker has a cell for each and draws the previews of those shown,
// not of all at once; adding one more is refused with a word, and the file
// stays as it was.
TEST_F(TextPaletteTest, AFullFavouritesListDrawsWhatIsShownAndTakesNoMore)
{
    FavouriteFilesTurn turn;
    lum::editor::EditDataStore& store = lum::editor::EditDataStore::Instance();
    std::remove(store.TextFilePath().c_str());
    store.LoadTexts(); // the built-in styles, one of which the favourites copy
    store.ReloadTexts();
    ASSERT_FALSE(store.texts.empty());
    const lum::editor::TextItem sample = store.texts.front();
    for (uint32_t i = 0; i < 1500; ++i) {
        lum::editor::TextItem favourite = sample;
        favourite.category = 0, favourite.nameId = 18007, favourite.color = 0xFF000000u + i;
        store.texts.push_back(favourite);
    }
    ASSERT_TRUE(store.SaveTexts());
    store.ReloadTexts();
    ASSERT_EQ(store.CountTexts(0), lum::editor::EditDataStore::kMostFavourites);

    MakeHost();
    m_host.SelectTool(2);
    NewTextPaletteWnd* tool = Shown<NewTextPaletteWnd>();
    ASSERT_NE(tool, nullptr);
    tool->SelectCategory(ID_TEXT_CATEGORY_FIRST);
    Pump();
    ASSERT_EQ(tool->GetCategory(), 0);
    const auto& cells = tool->Picker()->GetCells();
    ASSERT_EQ(cells.size(), lum::editor::EditDataStore::kMostFavourites);
    size_t drawn = 0;
    for (RenderCell* cell : cells)
        drawn += cell->GetItem() && cell->GetItem()->HasThumbnail() ? 1 : 0;
    EXPECT_GT(drawn, 0u) << "the cells in view are drawn";
    EXPECT_LT(drawn, 100u) << "only the cells in view are drawn";
    KeepPicture(Frame(), "editor-new-text-full-favourites");

    struct stat before {};
    ASSERT_EQ(stat(store.TextFilePath().c_str(), &before), 0);
    Glyph* text = m_document->AddText();
    ChangeTextPaletteWnd* palette = SelectTexts({ text });
    ASSERT_NE(palette, nullptr);
    MessageLog::ids.clear();
    ClickButton(palette->FontTab()->FavouriteButton());
    ASSERT_EQ(MessageLog::ids.size(), 1u);
    EXPECT_EQ(MessageLog::ids[0], UINT(IDS_EDITDATA_FAVORITES_FULL));
    EXPECT_EQ(store.CountTexts(0), lum::editor::EditDataStore::kMostFavourites);
    struct stat after {};
    ASSERT_EQ(stat(store.TextFilePath().c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size) << "nothing was written";
    std::remove(store.TextFilePath().c_str());
}

static std::string TextFavouriteBytes(const std::string& path)
{
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

// Favourites whose file cannot be written (a folder that takes no file, a
// full disk) are neither added nor deleted behind the user's back: the
// palette keeps showing what the file holds, and a message says why.
TEST_F(TextPaletteTest, FavouritesThatCannotBeWrittenStayAsTheyWereAndTheUserIsTold)
{
    FavouriteFilesTurn turn;
    lum::editor::EditDataStore& store = lum::editor::EditDataStore::Instance();
    const std::string path = store.TextFilePath();
    std::remove(path.c_str());
    store.LoadTexts();
    store.ReloadTexts();
    ASSERT_FALSE(store.texts.empty());
    const lum::editor::TextItem sample = store.texts.front();
    for (uint32_t i = 0; i < 2; ++i) {
        lum::editor::TextItem favourite = sample;
        favourite.category = 0, favourite.nameId = 18007, favourite.color = 0xFF000010u + i;
        store.texts.push_back(favourite);
    }
    ASSERT_TRUE(store.SaveTexts());
    store.ReloadTexts();
    ASSERT_EQ(store.CountTexts(0), 2u);
    const std::string saved = TextFavouriteBytes(path);
    ASSERT_FALSE(saved.empty());
    // The new file is written beside the old one first; a folder in that
    // place refuses it whoever runs the test (a read-only folder would not
    // stop the superuser).
    const std::string blocker = path + ".tmp";
    ASSERT_EQ(::mkdir(blocker.c_str(), 0700), 0);

    MakeHost();
    Glyph* text = m_document->AddText();
    ChangeTextPaletteWnd* palette = SelectTexts({ text });
    ASSERT_NE(palette, nullptr);
    MessageLog::ids.clear();
    ClickButton(palette->FontTab()->FavouriteButton());
    ASSERT_EQ(MessageLog::ids.size(), 1u);
    EXPECT_EQ(MessageLog::ids[0], UINT(IDS_PALETTE_FAVORITES_NOT_SAVED));
    EXPECT_EQ(store.CountTexts(0), 2u) << "not added";
    EXPECT_EQ(TextFavouriteBytes(path), saved);

    m_host.SelectTool(2);
    NewTextPaletteWnd* tool = Shown<NewTextPaletteWnd>();
    ASSERT_NE(tool, nullptr);
    tool->SelectCategory(ID_TEXT_CATEGORY_FIRST);
    Pump();
    ASSERT_EQ(tool->GetCategory(), 0);
    tool->Picker()->Select(1);
    MessageLog::ids.clear();
    ClickButton(tool->DeleteButton());
    Pump();
    // The question, then the failure.
    ASSERT_EQ(MessageLog::ids.size(), 2u);
    EXPECT_EQ(MessageLog::ids[0], UINT(IDS_PALETTE_DELETE_QUESTION));
    EXPECT_EQ(MessageLog::ids[1], UINT(IDS_PALETTE_FAVORITES_NOT_SAVED));
    EXPECT_EQ(store.CountTexts(0), 2u) << "not deleted";
    EXPECT_EQ(tool->Picker()->GetCells().size(), 2u);
    EXPECT_FALSE(tool->IsEmpty());
    EXPECT_EQ(TextFavouriteBytes(path), saved);
    // The same style again is found where it was: the order is kept.
    ASSERT_GE(store.texts.size(), 2u);
    size_t favourites = 0;
    for (const auto& item : store.texts) {
        if (item.category == 0) {
            EXPECT_EQ(item.color, 0xFF000010u + uint32_t(favourites));
            ++favourites;
        }
    }

    ::rmdir(blocker.c_str());
    std::remove(path.c_str());
}

} // namespace
} // namespace palette_test
