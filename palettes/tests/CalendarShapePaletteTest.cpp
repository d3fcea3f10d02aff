// The calendar and shape palettes over a stand-in drawing window.
#include "palettes/CalendarPalettes.h"
#include "palettes/DecorPickers.h"
#include "palettes/ShapePalettes.h"
#include "palettes/ToolSelectorDlg.h"

#include "render/RenderCell.h"

#include "uikit/ColorPickerWnd.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UISpinCtrl.h"

#include "editor/EditHistory.h"
#include "editor/GlyphCalendar.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphFactory.h"

#include "env/AppEnv.h"

#include "PaletteTestSupport.h"

#include "editor/EditDataStore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

// The installation's language, which the environment reads once at its start.
struct AppEnvTestAccess {
    static void SetJapanese(BOOL japanese) { AppEnv::Instance()->m_isJapanese = japanese; }
};

namespace palette_test {
namespace {

// A Japanese installation for the length of a test: the environment's
// language and the user's locale, which the date formats read.
class JapaneseInstallation {
public:
    JapaneseInstallation() : m_was(AppEnv::Instance()->IsJapanese())
    {
        // The value is copied into a string because setenv may invalidate the pointer getenv gave.
        // The optional stays empty when the variable was not set, so that the destructor can unset
        // it again rather than leave it empty.
        if (const char* time = std::getenv("LC_TIME"))
            m_time = time;
        setenv("LC_TIME", "ja_JP.UTF-8", 1);
        AppEnvTestAccess::SetJapanese(TRUE);
    }
    ~JapaneseInstallation()
    {
        AppEnvTestAccess::SetJapanese(m_was);
        if (m_time)
            setenv("LC_TIME", m_time->c_str(), 1);
        else
            unsetenv("LC_TIME");
        // The reload comes last, once the language and LC_TIME are back, so that the shared data
        // store loads its styles for later tests under the former settings.
        lum::editor::EditDataStore::Instance().LoadCalendarStyles();
    }
    // A copy would put the language and the locale back a second time, at the end of its own life.
    JapaneseInstallation(const JapaneseInstallation&) = delete;
    JapaneseInstallation& operator=(const JapaneseInstallation&) = delete;

private:
    BOOL m_was;
    std::optional<std::string> m_time;
};

// The weekday names a calendar made from `style` shows in its header row, in
// the row's order.
std::string HeaderNames(const lum::editor::CalendarStyle& style)
{
    auto glyph = lum::editor::CreateCalendarGlyph(4600, 4600, 8500, 8500, 0, style);
    auto* calendar = dynamic_cast<lum::editor::GlyphComposite*>(glyph.get());
    std::string names;
    // A glyph that is not a composite leaves calendar null, which ends the loop at once and gives
    // an empty string, so the caller's comparison fails instead of crashing.
    for (size_t i = 0; calendar && i < calendar->GetChildCount(); ++i) {
        auto* cell = dynamic_cast<lum::editor::GlyphCalendarCell*>(calendar->GetChild(i));
        const char* text = cell ? cell->GetString(lum::editor::tag::Text) : nullptr;
        // A cell counts as a weekday name when its text template holds a W; cells of other kinds
        // and cells without text are passed over.
        if (!text || !std::strstr(text, "W"))
            continue;
        char out[256] {};
        bool holiday = false;
        cell->ExpandTemplate(text, out, sizeof out, &holiday);
        names += out;
        // Each name is followed by a space, the last one too, so an expected string must also end
        // in a space.
        names += ' ';
    }
    return names;
}

// Adds mouse helpers to the hosted fixture. Both work out the point from the control's client
// size, so the tests do not depend on where a palette places its controls.
class CalendarShapePaletteTest : public HostedPaletteTest {
protected:
    static void ClickButton(CWnd* button)
    {
        RECT r {};
        ::GetClientRect(button->GetSafeHwnd(), &r);
        // The click lands at most 8 pixels from the left edge: a button 100 wide is hit at x = 8,
        // one 10 wide at its middle, x = 5.
        Click(button->GetSafeHwnd(), POINT { std::min<LONG>(r.right / 2, 8), r.bottom / 2 });
    }
    // The upper half of a spin control counts up, the lower half down.
    static void Spin(UISpinCtrl* spin, bool up, int times)
    {
        RECT r {};
        ::GetClientRect(spin->GetSafeHwnd(), &r);
        // For a spin control 20 high, up clicks at y = 5 and down at y = 15, well away from the
        // dividing line at 10.
        for (int i = 0; i < times; ++i)
            Click(spin->GetSafeHwnd(), POINT { r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4 });
    }
};

TEST_F(CalendarShapePaletteTest, TheSecondStyleAndMonthTwelveGoToTheToolAndTheSpinsKeepTheirRanges)
{
    MakeHost();
    m_host.SelectTool(7);
    NewCalendarPalette* palette = Shown<NewCalendarPalette>();
    ASSERT_NE(palette, nullptr);
    ASSERT_GE(palette->Picker()->GetCells().size(), 2u);
    const lum::editor::ToolSettings& tool = lum::editor::ToolSettings::Instance();
    EXPECT_EQ(tool.mode, lum::editor::ToolSettings::kCalendar) << "the first style is armed at once";

    // The second style, then month 12.
    const RECT* second = palette->Picker()->GetCells()[1]->GetItemRect();
    // Arming the first style has already sent tool modes, so the record is emptied to leave just
    // those sent by the second style and the spins.
    m_draw.modes.clear();
    Click(palette->Picker()->GetSafeHwnd(), POINT { (second->left + second->right) / 2, (second->top + second->bottom) / 2 });
    EXPECT_EQ(palette->Picker()->GetSelectedIndex(), 1);
    // Going from 1 to 12 takes eleven steps, so thirteen clicks reach the end whatever month the
    // palette opened with, and the extra ones must not carry it past 12.
    Spin(palette->MonthSpin(), true, 13);
    EXPECT_EQ(palette->GetMonth(), 12);
    EXPECT_EQ(tool.GetCalendarStyle().month, 12);
    EXPECT_EQ(tool.GetCalendarStyle().layoutKind, lum::editor::EditDataStore::Instance().calendars[1].style.layoutKind);
    EXPECT_EQ(tool.GetCalendarStyle().year, palette->GetYear());
    // Without this check the loop below would pass on an empty record, even if no mode had been
    // sent.
    ASSERT_FALSE(m_draw.modes.empty());
    for (int mode : m_draw.modes)
        EXPECT_EQ(mode, 2);
    EXPECT_TRUE(m_host.GetToolSelector()->ButtonOf(7)->IsOn());
    KeepPicture(Frame(), "editor-new-calendar-palette");

    Spin(palette->MonthSpin(), false, 13);
    EXPECT_EQ(palette->GetMonth(), 1);
    // Starting one below the limit, the first click gives 2100 and the other two must change
    // nothing. The same is done at the lower end, from 1901 to 1900.
    palette->YearSpin()->SetPos(2099);
    Spin(palette->YearSpin(), true, 3);
    EXPECT_EQ(palette->GetYear(), 2100);
    palette->YearSpin()->SetPos(1901);
    Spin(palette->YearSpin(), false, 3);
    EXPECT_EQ(palette->GetYear(), 1900);
    EXPECT_EQ(tool.GetCalendarStyle().year, 1900);
}

// On a Japanese installation every calendar style the palette offers, and the
// calendar the tool makes from it, names the weekdays in Japanese, as the
// previews of the palette show them.
TEST_F(CalendarShapePaletteTest, AJapaneseInstallationsCalendarsNameTheWeekdaysInJapanese)
{
    // The switch comes before the host and its palette are made, so that both are built under the
    // Japanese language and locale.
    JapaneseInstallation japanese;
    MakeHost();
    m_host.SelectTool(7);
    NewCalendarPalette* palette = Shown<NewCalendarPalette>();
    ASSERT_NE(palette, nullptr);
    const size_t styles = palette->Picker()->GetCells().size();
    ASSERT_EQ(styles, lum::editor::EditDataStore::Instance().calendars.size());
    ASSERT_GE(styles, 1u);
    const lum::editor::ToolSettings& tool = lum::editor::ToolSettings::Instance();
    for (size_t i = 0; i < styles; ++i) {
        const RECT* cell = palette->Picker()->GetCells()[i]->GetItemRect();
        Click(palette->Picker()->GetSafeHwnd(), POINT { (cell->left + cell->right) / 2, (cell->top + cell->bottom) / 2 });
        // Makes sure the click hit the intended cell; otherwise the tool would still hold the
        // style before it and the names below would be checked for the wrong one.
        ASSERT_EQ(palette->Picker()->GetSelectedIndex(), static_cast<int>(i));
        EXPECT_EQ(HeaderNames(tool.GetCalendarStyle()), "日 月 火 水 木 金 土 ") << "style " << i;
    }
    KeepPicture(Frame(), "editor-new-calendar-palette-japanese");
}

TEST_F(CalendarShapePaletteTest, AColourChangeKeepsTheCalendarsFontSize)
{
    MakeHost();
    Glyph* calendar = m_document->AddCalendar(0);
    // The size and one colour get known values first, so that the later checks can show that
    // recolouring Saturday leaves both alone.
    calendar->SetInt(GlyphTag("FSZ "), 350);
    calendar->SetInt(GlyphTag("PCSC"), int32_t(0xFF0000FF));
    Document::Select({ calendar });
    ChangeCalendarPalette* palette = Shown<ChangeCalendarPalette>();
    ASSERT_NE(palette, nullptr);
    CalendarTextPanel* text = palette->TextPanel();
    EXPECT_EQ(text->GetSlot(), 0);
    // A click on Saturday's swatch acts as its radio.
    const RECT saturday = text->SwatchRect(6);
    Click(text->GetSafeHwnd(), POINT { saturday.left + 5, saturday.top + 5 });
    EXPECT_EQ(text->GetSlot(), 6);
    // The message is sent by hand in place of a choice in the colour picker: wParam names the
    // picker's window and lParam carries the colour.
    text->SendMessage(WM_VALUE_CHANGED, reinterpret_cast<WPARAM>(text->Picker()->GetSafeHwnd()), LPARAM(0xFF00FF00));
    Pump();
    // The colours are compared unsigned because GetInt is signed, and a value such as 0xFF00FF00
    // is negative there.
    EXPECT_EQ(uint32_t(calendar->GetInt(GlyphTag("VCSC"))), 0xFF00FF00u);
    EXPECT_EQ(uint32_t(calendar->GetInt(GlyphTag("PCSC"))), 0xFF0000FFu);
    EXPECT_EQ(calendar->GetInt(GlyphTag("FSZ ")), 350) << "the size is kept, not zeroed";
    KeepPicture(Frame(), "editor-change-calendar-palette");

    // Options: Monday first, then the other months' days.
    palette->SelectTab(1);
    CalendarOptionsPanel* options = palette->OptionsPanel();
    ClickButton(options->Button(CalendarOptionsPanel::kMondayFirst));
    EXPECT_EQ(calendar->GetInt(GlyphTag("PCFW")), 1);
    // The option's starting value is not assumed: it is read first, and the click has to turn it
    // round.
    const bool others = calendar->GetBool(GlyphTag("PCSO"));
    ClickButton(options->Button(CalendarOptionsPanel::kOtherMonths));
    EXPECT_NE(calendar->GetBool(GlyphTag("PCSO")), others);
    EXPECT_EQ(calendar->GetInt(GlyphTag("FSZ ")), 350);
    KeepPicture(Frame(), "editor-change-calendar-options");
}

// The holiday-names and other-months boxes stand on the palette itself, below
// the framed panels, in both layouts: their labels are drawn on the
// palette's colour, not on a panel's lighter fill.
TEST_F(CalendarShapePaletteTest, TheOptionBoxesOutsideThePanelsShowThePalettesColour)
{
    for (bool japaneseLayout : { false, true }) {
        SCOPED_TRACE(japaneseLayout ? "Japanese layout" : "other layout");
        // The installation lives inside the loop body, so the Japanese pass restores the settings
        // at its own end and the other pass never changes them.
        std::optional<JapaneseInstallation> japanese;
        if (japaneseLayout)
            japanese.emplace();
        MakeHost();
        Document::Select({ m_document->AddCalendar(0) });
        ChangeCalendarPalette* palette = Shown<ChangeCalendarPalette>();
        ASSERT_NE(palette, nullptr);
        palette->SelectTab(1);
        Pump();
        CalendarOptionsPanel* options = palette->OptionsPanel();
        for (auto control : { CalendarOptionsPanel::kHolidayNames, CalendarOptionsPanel::kOtherMonths }) {
            UIBitmapButton* box = options->Button(control);
            ASSERT_NE(box, nullptr);
            const lum::user::WindowPixels pixels = lum::user::GrabWindowPixels(box->GetSafeHwnd());
            ASSERT_GT(pixels.width, 2);
            // The sample is taken in the last column, one row down, so in a box 100 wide at (99,
            // 1). It must have exactly the palette's colour, not a near one.
            EXPECT_EQ(pixels.ColorAt(pixels.width - 1, 1), lum::palettes::kBackground) << "box " << control;
        }
        KeepPicture(Frame(), japaneseLayout ? "editor-change-calendar-options-japanese" : "editor-change-calendar-options-other");
        // The host goes first, while the document whose calendar it shows still exists. The new
        // document then gives the next pass a fresh start.
        m_host.DestroyWindow();
        m_document = std::make_unique<Document>();
    }
}

TEST_F(CalendarShapePaletteTest, ALineOpensWithOutlineOnAndFillOff)
{
    MakeHost();
    // The line is made with the same last argument, 2, as the filled STRC shape of a later test,
    // yet its fill box must open off.
    Document::Select({ m_document->AddShape("STLI", 100, 2) });
    ChangeShapePalette* palette = Shown<ChangeShapePalette>();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->OutlineBox()->IsOn());
    EXPECT_FALSE(palette->FillBox()->IsOn());
    EXPECT_TRUE(palette->WidthRadio(1)->IsOn()) << "width 100 is thin";
    KeepPicture(Frame(), "editor-change-shape-line");
}

TEST_F(CalendarShapePaletteTest, FillOffOnAFillOnlyShapeTurnsTheOutlineOn)
{
    MakeHost();
    Glyph* shape = m_document->AddShape("STRC", 150, 1);
    Document::Select({ shape });
    ChangeShapePalette* palette = Shown<ChangeShapePalette>();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->FillBox()->IsOn());
    EXPECT_FALSE(palette->OutlineBox()->IsOn());
    EXPECT_TRUE(::IsWindowVisible(palette->FillPicker()->GetSafeHwnd()));
    // The fill is the only part drawn here, so switching it off must bring the outline on, or
    // nothing of the shape would be left to see. PSBT then reads 0, for outline alone.
    ClickButton(palette->FillBox());
    EXPECT_FALSE(palette->FillBox()->IsOn());
    EXPECT_TRUE(palette->OutlineBox()->IsOn());
    EXPECT_EQ(shape->GetInt(GlyphTag("PSBT")), 0);
    EXPECT_TRUE(palette->WidthRadio(0)->IsOn()) << "width 150 is thick";
    // The thin radio sets 100 and applies it.
    ClickButton(palette->WidthRadio(1));
    EXPECT_EQ(shape->GetInt(GlyphTag("PSW ")), 100);
    KeepPicture(Frame(), "editor-change-shape");
    // The texture radio alone applies nothing; a picked texture does.
    ClickButton(palette->FillBox());
    EXPECT_EQ(shape->GetInt(GlyphTag("PSBT")), 2);
    const int32_t brush = shape->GetInt(GlyphTag("bSH "));
    ClickButton(palette->FillRadio(1));
    EXPECT_EQ(shape->GetInt(GlyphTag("bSH ")), brush);
    EXPECT_TRUE(::IsWindowVisible(palette->TexturePicker()->GetSafeHwnd()));
    // The path is selected in code, and the message that follows stands for the user's pick; it is
    // what makes the palette apply the texture.
    palette->TexturePicker()->SelectPath((TestTextureFolder() + "/Texture01.png").c_str());
    palette->SendMessage(WM_ITEM_PICKED, reinterpret_cast<WPARAM>(palette->TexturePicker()->GetSafeHwnd()), 0);
    Pump();
    EXPECT_NE(shape->GetInt(GlyphTag("bSH ")), brush);
    KeepPicture(Frame(), "editor-change-shape-texture");
}

// A shape of another program of the suite without a fill brush (outline
// only): turning its fill on and choosing a colour fills it, and the undo
// takes it back to no brush.
TEST_F(CalendarShapePaletteTest, AShapeWithoutAFillBrushTakesTheFillChosen)
{
    MakeHost();
    Glyph* shape = m_document->AddShape("STRC", 100, 0);
    // The result is asserted so that the test really starts from a shape that had a brush and lost
    // it.
    ASSERT_TRUE(shape->RemoveProperty(GlyphTag("bSH ")));
    Document::Select({ shape });
    ChangeShapePalette* palette = Shown<ChangeShapePalette>();
    ASSERT_NE(palette, nullptr);
    EXPECT_FALSE(palette->FillBox()->IsOn());
    ClickButton(palette->FillBox());
    EXPECT_EQ(shape->GetInt(GlyphTag("PSBT")), 2);
    palette->SendMessage(WM_VALUE_CHANGED, reinterpret_cast<WPARAM>(palette->FillPicker()->GetSafeHwnd()),
                         LPARAM(0xFF00FF00));
    Pump();
    // This is the brush of the chosen colour, kept to tell it from the one the first undo brings
    // back.
    const int32_t brush = shape->GetInt(GlyphTag("bSH "));
    EXPECT_GT(brush, 0) << "the fill colour reached the shape";
    // The colour, then the fill turned on (which brought the brush of the colour shown).
    ASSERT_TRUE(lum::editor::EditHistory::Instance().Undo());
    EXPECT_NE(shape->GetInt(GlyphTag("bSH ")), brush);
    ASSERT_TRUE(lum::editor::EditHistory::Instance().Undo());
    EXPECT_EQ(shape->GetInt(GlyphTag("bSH ")), 0);
    EXPECT_EQ(shape->GetInt(GlyphTag("PSBT")), 0);
}

TEST_F(CalendarShapePaletteTest, TheTextureGridMarksOnlyATextureTheShapeTook)
{
    MakeHost();
    Glyph* shape = m_document->AddShape("STRC", 150, 2);
    Document::Select({ shape });
    ChangeShapePalette* palette = Shown<ChangeShapePalette>();
    ASSERT_NE(palette, nullptr);
    // The brush before any choice; comparing with it later shows whether a texture was really
    // applied.
    const int32_t brush = shape->GetInt(GlyphTag("bSH "));
    // Choosing the texture kind shows the textures with none marked: the
    // shape's fill is still its colour.
    ClickButton(palette->FillRadio(1));
    TexturePickerWnd* grid = palette->TexturePicker();
    ASSERT_TRUE(::IsWindowVisible(grid->GetSafeHwnd()));
    EXPECT_EQ(grid->GetCurrentPath(), nullptr);
    EXPECT_EQ(shape->GetInt(GlyphTag("bSH ")), brush);
    KeepPicture(Frame(), "editor-change-shape-texture-unmarked");

    // A texture file damaged since the grid was filled does not become the
    // fill, and so is not marked either.
    const std::vector<std::string>& textures = lum::editor::EditDataStore::Instance().textures;
    // Two textures are needed: the second is damaged for a while, and the first stays whole for
    // the last part.
    ASSERT_GE(textures.size(), 2u);
    const std::string damaged = textures[1];
    const std::string kept = damaged + ".kept";
    ASSERT_EQ(std::rename(damaged.c_str(), kept.c_str()), 0);
    // The file begins with the PNG signature but holds no image after it, so it looks like a
    // picture until it is decoded. The unnamed stream closes at the end of the statement, before
    // the click can read the file.
    std::ofstream(damaged, std::ios::binary) << "\x89PNG\r\n\x1a\n not a picture";
    Click(grid->GetSafeHwnd(), POINT { 116, 40 });
    Pump();
    // The real file goes back before the checks, so the texture folder is whole again even if they
    // fail.
    std::remove(damaged.c_str());
    ASSERT_EQ(std::rename(kept.c_str(), damaged.c_str()), 0);
    EXPECT_EQ(shape->GetInt(GlyphTag("bSH ")), brush);
    EXPECT_EQ(grid->GetCurrentPath(), nullptr);
    KeepPicture(Frame(), "editor-change-shape-texture-damaged");

    // A texture that opens is applied and marked.
    Click(grid->GetSafeHwnd(), POINT { 40, 40 });
    Pump();
    EXPECT_NE(shape->GetInt(GlyphTag("bSH ")), brush);
    ASSERT_NE(grid->GetCurrentPath(), nullptr);
    EXPECT_EQ(std::string(grid->GetCurrentPath()), textures[0]);
}

TEST_F(CalendarShapePaletteTest, TheShapeToolKeepsItsPlaceAndFallsBackToTheFirstShape)
{
    MakeHost();
    m_host.SelectTool(3);
    NewShapePalette* palette = Shown<NewShapePalette>();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->Picker()->GetSelectedIndex(), 0);
    palette->Picker()->Select(5);
    const auto& shapes = lum::editor::EditDataStore::Instance().shapes;
    EXPECT_EQ(lum::editor::ToolSettings::Instance().GetShape().kind, shapes[5].shape.kind);
    // Leaving the tool comes before the stored value is read, so the test asks only that the place
    // is saved by then.
    m_host.SelectTool(0);
    DWORD saved = 0;
    EXPECT_TRUE(lum::palettes::EditToolKey().GetDWORD("ShapeType", &saved));
    EXPECT_EQ(saved, 5u);
    // A stored place past the end of the shape list, as a changed list or a damaged setting could
    // leave; the palette must open on shape 0 instead.
    ASSERT_TRUE(lum::palettes::EditToolKey().SetDWORD("ShapeType", 999));
    m_host.SelectTool(3);
    // The palette is fetched again because the host has changed palettes since, and the earlier
    // pointer must not be used any more.
    palette = Shown<NewShapePalette>();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->Picker()->GetSelectedIndex(), 0);
    KeepPicture(Frame(), "editor-new-shape-palette");
}

} // namespace
} // namespace palette_test
