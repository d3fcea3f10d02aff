/*
 * Two palette windows built around calendar glyphs: one prepares the next calendar to be placed,
 * the other edits the selected one. The first keeps a year, a month and a picker selection, and
 * hands all three to ToolSettings together whenever one changes. The second copies the selected
 * glyph's properties into a CalendarRecord that it owns and lends to its two tab panels by
 * pointer. The panels write clicks straight into that shared record and tell their owner, which
 * turns the whole record into one list of property commands. The record must therefore be filled
 * by ReadSelection before an edit is applied, and the controls must exist before a record is set.
 */
#include "palettes/CalendarPalettes.h"

#include "palettes/DecorPickers.h"
#include "palettes/PaletteEditing.h"
#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"
#include "palettes/TextFontToolWnd.h"

#include "uikit/ColorPickerWnd.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UISpinCtrl.h"

#include "calendar/CalendarClock.h"
#include "calendar/ui/HolidayListDlg.h"
#include "editor/EditDataStore.h"
#include "editor/Glyph.h"
#include "editor/GlyphTag.h"
#include "editor/SelectedGlyph.h"
#include "editor/ToolSettings.h"
#include "env/AppEnv.h"
#include "resources/palette_ids.h"

#include <algorithm>
#include <cstdio>

using namespace lum::palettes;
using lum::editor::EditDataStore;
using lum::editor::Glyph;
using lum::editor::GlyphTag;
using lum::editor::SelectedGlyph;

namespace {

// The eight colour properties: the first letter counts up from P.
int32_t ColorTag(int slot) { return GlyphTag("PCSC") + slot; }

// Only the first glyph of the selection is examined. An empty selection, or a first glyph of
// another type, gives null, which callers treat as having nothing to read or change.
Glyph* SelectedCalendar()
{
    Glyph* first = SelectedGlyph::Instance().GetList().GetFirst();
    return first && first->GetType() == GlyphTag("gCAL") ? first : nullptr;
}

} // namespace

// ---- New Calendar palette

BEGIN_MESSAGE_MAP(NewCalendarPalette, PaletteWnd)
    ON_WM_VSCROLL()
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
END_MESSAGE_MAP()

NewCalendarPalette::NewCalendarPalette() : PaletteWnd("New Calendar Palette", 3)
{
    // The current date replaces the 2000 and 1 that the header gives these fields, so the spins
    // first open on the present month.
    const SYSTEMTIME now = GetCalendarNow();
    m_year = now.wYear;
    m_month = now.wMonth;
    // CreateControls fills the picker from the store's calendars, so the styles are loaded before
    // any control can be made.
    EditDataStore::Instance().LoadCalendarStyles();
}

// The window is torn down here rather than left to the base destructor. At this point virtual
// calls still reach this class's overrides and its members are still alive; once the base
// destructor runs, neither is true.
NewCalendarPalette::~NewCalendarPalette() { DestroyOwnWindow(); }

// Year and month live in the palette and not in the spins, so controls made here start from the
// values held in m_year and m_month. The spin ranges must agree with the limits that OnVScroll
// clamps to.
void NewCalendarPalette::CreateControls()
{
    m_caption = PaletteString(IDS_PALETTE_TOOL_CALENDAR);
    m_yearUnit = PaletteString(IDS_PALETTE_YEAR);
    m_monthUnit = PaletteString(IDS_PALETTE_MONTH);
    m_yearSpin = std::make_unique<UISpinCtrl>();
    const RECT yearRect { 100, 35, 142, 54 }, monthRect { 100, 60, 142, 79 };
    m_yearSpin->Create(0, &yearRect, this, 0);
    m_yearSpin->SetRange(1900, 2100);
    m_yearSpin->SetPos(m_year);
    m_monthSpin = std::make_unique<UISpinCtrl>();
    m_monthSpin->Create(0, &monthRect, this, 0);
    m_monthSpin->SetRange(1, 12);
    m_monthSpin->SetPos(m_month);
    m_picker = MakeDecorPicker<CalendarTemplatePicker>(this, SIZE { 100, 100 }, RECT { 0, 0, 200, 400 }, 123);
    m_picker->Clear();
    for (const auto& item : EditDataStore::Instance().calendars)
        m_picker->AddStyle(item.style);
    // Selecting an entry after filling the list gives ApplyToTool a style to hand over before the
    // user has picked one.
    m_picker->SelectFirst();
}

void NewCalendarPalette::DestroyControls() { DestroyChildren(m_picker, m_yearSpin, m_monthSpin); }

// Sends year, month and style together, so a change to one never leaves the tool with a partial
// choice. Without a picker the style is passed as null, and without a host only the settings are
// updated.
void NewCalendarPalette::ApplyToTool()
{
    lum::editor::ToolSettings::Instance().SetCalendar(m_year, m_month, m_picker ? m_picker->GetSelectedStyle() : nullptr);
    if (m_host)
        m_host->SetToolMode(2, PaletteType::kCalendar);
}

// The message parameters are not needed, because ApplyToTool asks the picker itself for the
// selected style.
LRESULT NewCalendarPalette::OnItemPicked(WPARAM, LPARAM)
{
    ApplyToTool();
    return 0;
}

// Sends the choice again on each showing, so the tool settings match what the palette displays
// even if nothing is clicked.
void NewCalendarPalette::Shown() { ApplyToTool(); }

// Both spins report through this one handler and are told apart by window handle. Other scroll
// codes, and messages from any other bar, go on to the default handling.
void NewCalendarPalette::OnVScroll(UINT code, UINT position, CScrollBar* bar)
{
    if (code != SB_THUMBPOSITION || !bar) {
        Default();
        return;
    }
    const HWND from = bar->GetSafeHwnd();
    RECT number {};
    if (m_yearSpin && from == m_yearSpin->GetSafeHwnd()) {
        // The position arrives unsigned, so it is narrowed to a signed short before clamping. A
        // value of 65535 becomes -1 and ends at 1900; without the cast it would end at 2100.
        m_year = std::clamp(static_cast<int>(static_cast<short>(position)), 1900, 2100);
        number = RECT { 50, 35, 100, 54 };
    } else if (m_monthSpin && from == m_monthSpin->GetSafeHwnd()) {
        m_month = std::clamp(static_cast<int>(static_cast<short>(position)), 1, 12);
        number = RECT { 50, 60, 100, 79 };
    } else {
        Default();
        return;
    }
    // Only the changed number is redrawn, with no background erase, since Paint fills that box
    // with white itself. The rectangles chosen above must stay equal to yearBox and monthBox in
    // Paint.
    InvalidateRect(&number, FALSE);
    ApplyToTool();
}

// The picker grid takes the height left below the spins, ending 10 pixels above the bottom edge:
// with cy = 400 it runs from y = 85 to 390. The width is fixed, so cx only guards against an empty
// window.
void NewCalendarPalette::PlaceControls(int cx, int cy)
{
    if (cx > 0 && cy > 0 && m_picker)
        PlaceGrid(*m_picker, RECT { 11, 85, 254, cy - 10 });
}

void NewCalendarPalette::Paint(CDC* dc, const CRect& client)
{
    DrawPickerPanel(dc, client.bottom, m_caption);
    // The numbers are painted by the palette beside the spins, from m_year and m_month. These
    // boxes share their vertical extents with the spin rectangles in CreateControls, so move them
    // together.
    const RECT yearBox { 50, 35, 100, 54 }, monthBox { 50, 60, 100, 79 };
    dc->FillSolidRect(&yearBox, RGB(255, 255, 255));
    dc->FillSolidRect(&monthBox, RGB(255, 255, 255));
    const UINT centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    DrawLabel(dc, yearBox, std::to_string(m_year), centred);
    DrawLabel(dc, monthBox, std::to_string(m_month), centred);
    const UINT left = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    DrawLabel(dc, RECT { 146, 35, 230, 54 }, m_yearUnit, left);
    DrawLabel(dc, RECT { 146, 60, 230, 79 }, m_monthUnit, left);
}

// ---- the text tab of the Change palette

BEGIN_MESSAGE_MAP(CalendarTextPanel, SubPanelWnd)
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_VALUE_CHANGED, OnValueChanged)
    ON_MESSAGE(WM_FONT_TOOL_CHANGED, OnFontToolChanged)
END_MESSAGE_MAP()

CalendarTextPanel::CalendarTextPanel() = default;
CalendarTextPanel::~CalendarTextPanel() = default;

BOOL CalendarTextPanel::CreatePanel(CWnd* owner)
{
    return CreateSubPanel(owner, "Change Text font  Palette", kPaletteCreateRect);
}

// Gives the top left corner of a slot's colour swatch or of its radio button. Callers must pass a
// slot from 0 to 7, because the Japanese tables are indexed without a check.
POINT CalendarTextPanel::SlotPlace(int slot, bool swatch) const
{
    // The rows hold two slots each; in the Japanese layout the holiday colour
    // (slot 7) sits beside Sunday.
    int row = 0, column = 0;
    // Example: slot 4 has row 2 and column 1 in the Japanese tables, so y = 165 + 40 = 205 and its
    // radio stands at x = 150. In the other layout slot 4 gives row 2 and column 0, so its radio
    // is at x = 12 on the same height.
    if (m_japanese) {
        static constexpr int rows[8] = { 0, 1, 1, 2, 2, 3, 3, 0 };
        static constexpr int columns[8] = { 0, 0, 1, 0, 1, 0, 1, 1 };
        row = rows[slot], column = columns[slot];
    } else {
        row = slot / 2, column = slot % 2;
    }
    const int y = 165 + 20 * row;
    if (swatch)
        return POINT { column == 0 ? 100 : 227, y };
    return POINT { column == 0 ? 12 : (m_japanese ? 150 : 140), y };
}

// Painting, hit testing and invalidation all take the swatch from here, so they cannot drift
// apart. Slot 0 gives 100, 165, 125, 180.
RECT CalendarTextPanel::SwatchRect(int slot) const
{
    const POINT at = SlotPlace(slot, true);
    return RECT { at.x, at.y, at.x + 25, at.y + 15 };
}

// Gives null for a slot outside the radios that were made. The negative test comes first because
// the cast to size_t would turn -1 into a huge index.
UIBitmapButton* CalendarTextPanel::Radio(int slot) const
{
    return slot >= 0 && static_cast<size_t>(slot) < m_radios.size() ? m_radios[static_cast<size_t>(slot)].get() : nullptr;
}

void CalendarTextPanel::CreateControls()
{
    // The layout flag must be set before the loop below: both SlotCount and SlotPlace depend on
    // it, giving 8 radios in the Japanese layout and 7 otherwise.
    m_japanese = AppEnv::Instance()->IsJapanese();
    m_font = std::make_unique<TextFontToolWnd>();
    m_font->Create(POINT { 5, 5 }, this, false);
    for (int slot = 0; slot < SlotCount(); ++slot) {
        const POINT at = SlotPlace(slot, false);
        m_radios.push_back(MakeChoiceButton(this, RECT { at.x, at.y, at.x + 14, at.y + 14 }, "RadioButton14erea.bmp",
            IDS_PALETTE_CAL_SLOT_FIRST + UINT(slot)));
    }
    m_picker = std::make_unique<ColorPickerWnd>();
    const POINT origin { 10, 245 };
    m_picker->Create(&origin, this, TRUE, FALSE);
    m_caption = PaletteString(IDS_PALETTE_CAL_COLORS);
}

void CalendarTextPanel::DestroyControls()
{
    DestroyChildren(m_font, m_picker);
    for (auto& radio : m_radios)
        DestroyChild(radio.get());
}

// The panel keeps a bare pointer to the caller's record and edits it in place, so the record must
// outlive its use here. A null record is ignored and the earlier one stays in force. The font tool
// and picker must already exist.
void CalendarTextPanel::SetRecord(CalendarRecord* record)
{
    if (!record)
        return;
    m_record = record;
    // The panel also keeps its own copy of the colours, which painting and the picker use even
    // when no record has been set. OnValueChanged keeps the copy and the record in step.
    std::copy(record->style.colors.begin(), record->style.colors.end(), m_colors);
    m_font->SetCalendarText(record);
    SelectSlot(0);
}

// Makes one slot the target of the colour picker, turns its radio on and the others off, and loads
// its colour into the picker. Slots outside 0 to 7 are ignored. Slot 7 is accepted even with only
// seven radios; then no radio is on, but the picker still edits that colour.
void CalendarTextPanel::SelectSlot(int slot)
{
    if (slot < 0 || slot > 7)
        return;
    m_slot = slot;
    for (size_t i = 0; i < m_radios.size(); ++i)
        m_radios[i]->SetState(static_cast<int>(i) == slot ? 1 : 0);
    m_picker->SetColor(m_colors[slot]);
}

// Children are recognised by the window handle in lParam, as wParam is 0 for each of them. A click
// on a radio that is already on is consumed without telling the owner, so it causes no property
// change.
BOOL CalendarTextPanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0)
        for (size_t i = 0; i < m_radios.size(); ++i)
            if (m_radios[i]->GetSafeHwnd() == reinterpret_cast<HWND>(lParam)) {
                if (!m_radios[i]->IsOn()) {
                    SelectSlot(static_cast<int>(i));
                    const RECT swatch = SwatchRect(static_cast<int>(i));
                    InvalidateRect(&swatch, FALSE);
                    TellOwner();
                }
                return TRUE;
            }
    return CWnd::OnCommand(wParam, lParam);
}

void CalendarTextPanel::OnLButtonUp(UINT, CPoint point)
{
    // A click on a swatch acts as a click on its radio.
    for (size_t i = 0; i < m_radios.size(); ++i) {
        const RECT swatch = SwatchRect(static_cast<int>(i));
        // Posting the command sends the click through OnCommand, so swatch and radio share one
        // path, including the check for a slot that is already chosen.
        if (::PtInRect(&swatch, point))
            PostMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(m_radios[i]->GetSafeHwnd()));
    }
    Default();
}

// A colour from the picker goes into the current slot only; messages from other windows are
// dropped. The local copy and the record are both updated before TellOwner, because the owner
// builds its commands from the record.
LRESULT CalendarTextPanel::OnValueChanged(WPARAM wParam, LPARAM lParam)
{
    if (reinterpret_cast<HWND>(wParam) != m_picker->GetSafeHwnd())
        return 0;
    m_colors[m_slot] = static_cast<uint32_t>(lParam);
    if (m_record)
        m_record->style.colors[static_cast<size_t>(m_slot)] = m_colors[m_slot];
    const RECT swatch = SwatchRect(m_slot);
    InvalidateRect(&swatch, FALSE);
    TellOwner();
    return 0;
}

// The font tool was given the same record in SetRecord, so there is nothing to copy here and the
// owner only has to be told.
LRESULT CalendarTextPanel::OnFontToolChanged(WPARAM, LPARAM)
{
    TellOwner();
    return 0;
}

void CalendarTextPanel::Paint(CDC* dc, const CRect& client)
{
    DrawPanel(dc, RECT { 5, 136, 257, 370 });
    DrawCaptionBar(dc, RECT { 11, 143, 253, 160 }, m_caption);
    CBrush black(RGB(0, 0, 0));
    for (int slot = 0; slot < SlotCount(); ++slot) {
        const RECT swatch = SwatchRect(slot);
        // A COLORREF uses the low three bytes for the colour, and its top byte changes how the
        // value is interpreted, so that byte is masked off for drawing. For example 0xFF0000FF is
        // drawn as 0x000000FF, plain red. The stored value keeps its top byte.
        dc->FillSolidRect(&swatch, m_colors[slot] & 0x00FFFFFF);
        dc->FrameRect(&swatch, &black);
    }
}

// ---- the options tab

CalendarOptionsPanel::CalendarOptionsPanel() = default;
CalendarOptionsPanel::~CalendarOptionsPanel() = default;

BOOL CalendarOptionsPanel::CreatePanel(CWnd* owner)
{
    return CreateSubPanel(owner, "Change Calendar  Palette", kPaletteCreateRect);
}

// Makes only the buttons that the current layout shows. Outside the Japanese layout the language
// and almanac entries of m_buttons stay null, so code that reaches them must test the pointer or
// m_japanese first.
void CalendarOptionsPanel::CreateControls()
{
    m_japanese = AppEnv::Instance()->IsJapanese();
    const char* radio = "RadioButton14erea.bmp";
    const char* check = "CheckBox17.bmp";
    // The holiday-names and other-months boxes stand below the framed panels,
    // on the palette's own colour; the others are inside a panel.
    if (m_japanese) {
        m_buttons[kEnglish] = MakeChoiceButton(this, RECT { 12, 35, 26, 49 }, radio, IDS_PALETTE_CAL_ENGLISH);
        m_buttons[kLocal] = MakeChoiceButton(this, RECT { 140, 35, 154, 49 }, radio, IDS_PALETTE_CAL_LOCAL);
        m_buttons[kSundayFirst] = MakeChoiceButton(this, RECT { 12, 91, 26, 105 }, radio, IDS_PALETTE_CAL_SUNDAY_FIRST);
        m_buttons[kMondayFirst] = MakeChoiceButton(this, RECT { 140, 91, 154, 105 }, radio,
            IDS_PALETTE_CAL_MONDAY_FIRST);
        m_buttons[kHolidayNames] = MakeChoiceButton(this, RECT { 11, 114, 28, 131 }, check,
            IDS_PALETTE_CAL_HOLIDAY_NAMES, Label::kPlain, kBackground);
        // This box has no text of its own: the almanac caption bar that Paint draws from x = 30
        // stands beside it as its label.
        m_buttons[kAlmanac] = MakeChoiceButton(this, RECT { 11, 143, 28, 160 }, check, 0);
        for (int k = 0; k < 6; ++k) {
            // Six boxes in two columns and three rows: k = 3 gives x = 140 and y = 168 + 20 = 188.
            // The offset k also names the mask bit that Run switches for the box.
            const int x = k % 2 == 0 ? 30 : 140, y = 168 + 20 * (k / 2);
            m_buttons[kAlmanac0 + k] = MakeChoiceButton(this, RECT { x, y, x + 16, y + 16 }, "CheckBox16.bmp",
                IDS_PALETTE_CAL_ALMANAC_FIRST + UINT(k));
        }
        m_buttons[kOtherMonths] = MakeChoiceButton(this, RECT { 12, 245, 29, 262 }, check,
            IDS_PALETTE_CAL_OTHER_MONTHS, Label::kPlain, kBackground);
    } else {
        m_buttons[kSundayFirst] = MakeChoiceButton(this, RECT { 12, 31, 26, 45 }, radio, IDS_PALETTE_CAL_SUNDAY_FIRST);
        m_buttons[kMondayFirst] = MakeChoiceButton(this, RECT { 12, 50, 26, 64 }, radio, IDS_PALETTE_CAL_MONDAY_FIRST);
        m_buttons[kHolidayNames] = MakeChoiceButton(this, RECT { 11, 114, 28, 131 }, check,
            IDS_PALETTE_CAL_HOLIDAY_NAMES, Label::kPlain, kBackground);
        m_buttons[kOtherMonths] = MakeChoiceButton(this, RECT { 12, 80, 29, 97 }, check, IDS_PALETTE_CAL_OTHER_MONTHS,
            Label::kPlain, kBackground);
    }
    m_captions[0] = PaletteString(IDS_PALETTE_CAL_LANGUAGE);
    m_captions[1] = PaletteString(IDS_PALETTE_CAL_FIRST_DAY);
    m_captions[2] = PaletteString(IDS_PALETTE_CAL_ALMANAC);
}

void CalendarOptionsPanel::DestroyControls()
{
    for (auto& button : m_buttons)
        DestroyChild(button.get());
}

// Loads the buttons from the record and keeps the pointer for later clicks. Unlike the text panel,
// this one stores a null record too, after which OnCommand ignores its buttons.
void CalendarOptionsPanel::SetRecord(CalendarRecord* record)
{
    m_record = record;
    if (!record)
        return;
    const auto& style = record->style;
    // Skips buttons that the current layout did not make, so the settings below can be listed once
    // for both layouts.
    auto set = [this](Control c, bool on) {
        if (m_buttons[c])
            m_buttons[c]->SetState(on ? 1 : 0);
    };
    set(kEnglish, (style.dayFormat & 0x100) != 0);
    set(kLocal, (style.dayFormat & 0x100) == 0);
    set(kSundayFirst, style.firstDayOfWeek == 0);
    set(kMondayFirst, style.firstDayOfWeek != 0);
    set(kHolidayNames, style.showEvents);
    if (m_japanese) {
        set(kAlmanac, style.rokuyouMask != 0);
        for (int k = 0; k < 6; ++k) {
            m_buttons[kAlmanac0 + k]->Enable(style.rokuyouMask != 0);
            if (style.rokuyouMask != 0 && (style.rokuyouMask & (1 << k)))
                set(static_cast<Control>(kAlmanac0 + k), true);
        }
    }
    set(kOtherMonths, style.otherMonths);
}

// Carries out one click: updates the buttons and the record, and returns true if the owner should
// be told. It needs a record and an existing button, both of which OnCommand checks before
// calling.
bool CalendarOptionsPanel::Run(Control control)
{
    auto& style = m_record->style;
    UIBitmapButton* button = m_buttons[control].get();
    // The state is read once, before any case changes it, so the button and the record are both
    // set from the same old value.
    const bool wasOn = button->IsOn() != FALSE;
    // Radios are handled as pairs: the clicked one goes on and its partner off. Clicking the one
    // that is already on returns false, so no change is applied.
    auto choose = [this](Control on, Control off) {
        m_buttons[on]->SetState(1);
        m_buttons[off]->SetState(0);
    };
    switch (control) {
    case kEnglish:
    case kLocal: {
        if (wasOn)
            return false;
        choose(control, control == kEnglish ? kLocal : kEnglish);
        // One choice sets all four name and number formats alike. SetRecord tells the languages
        // apart by bit 0x100 of dayFormat: 0x110 has it and reads back as English, 0x10 lacks it
        // and reads back as local.
        const int32_t format = control == kEnglish ? 0x110 : 0x10;
        style.weekdayFormat = style.dayFormat = style.monthFormat = style.yearFormat = format;
        return true;
    }
    case kSundayFirst:
    case kMondayFirst:
        if (wasOn)
            return false;
        choose(control, control == kSundayFirst ? kMondayFirst : kSundayFirst);
        style.firstDayOfWeek = control == kSundayFirst ? 0 : 1;
        return true;
    case kHolidayNames:
        button->SetState(wasOn ? 0 : 1);
        style.showEvents = !wasOn;
        return true;
    case kAlmanac:
        // Unticking the main box drops all six marks at once: the mask becomes 0 and the six boxes
        // are cleared and disabled. Ticking it only enables them and leaves the mask as it is, so
        // marks are added by clicking the single boxes.
        if (wasOn) {
            style.rokuyouMask = 0;
            button->SetState(0);
            for (int k = 0; k < 6; ++k) {
                m_buttons[kAlmanac0 + k]->SetState(0);
                m_buttons[kAlmanac0 + k]->Enable(FALSE);
            }
        } else {
            button->SetState(1);
            for (int k = 0; k < 6; ++k)
                m_buttons[kAlmanac0 + k]->Enable(TRUE);
        }
        return true;
    case kOtherMonths:
        button->SetState(wasOn ? 0 : 1);
        style.otherMonths = !wasOn;
        return true;
    default:
        // The enum names only the first and last of the six boxes, so they are matched as a range.
        // This relies on their values being consecutive.
        if (control >= kAlmanac0 && control <= kAlmanac5) {
            button->SetState(wasOn ? 0 : 1);
            // Each box switches its own bit and leaves the other five alone. The third box has the
            // value 1 << 2 = 4, so a mask of 5 becomes 1, and a second click brings back 5.
            style.rokuyouMask ^= 1 << (control - kAlmanac0);
            return true;
        }
        return false;
    }
}

BOOL CalendarOptionsPanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // With no record there is nothing to edit, so clicks fall through to the base class. The null
    // test on each button covers those that the layout leaves out.
    if (wParam == 0 && m_record)
        for (int c = 0; c < kControlCount; ++c)
            if (m_buttons[c] && m_buttons[c]->GetSafeHwnd() == reinterpret_cast<HWND>(lParam)) {
                if (Run(static_cast<Control>(c)))
                    TellOwner();
                break;
            }
    return CWnd::OnCommand(wParam, lParam);
}

void CalendarOptionsPanel::Paint(CDC* dc, const CRect& client)
{
    // The frames and captions must follow the button positions in CreateControls. The second
    // layout draws only the first-day panel, as it has no language or almanac buttons.
    if (m_japanese) {
        DrawPanel(dc, RECT { 5, 5, 257, 60 });
        DrawPanel(dc, RECT { 5, 64, 257, 109 });
        DrawPanel(dc, RECT { 5, 136, 257, 236 });
        DrawCaptionBar(dc, RECT { 11, 12, 253, 29 }, m_captions[0]);
        DrawCaptionBar(dc, RECT { 11, 71, 253, 88 }, m_captions[1]);
        DrawCaptionBar(dc, RECT { 30, 143, 253, 160 }, m_captions[2]);
    } else {
        DrawPanel(dc, RECT { 5, 4, 257, 69 });
        DrawCaptionBar(dc, RECT { 11, 11, 253, 28 }, m_captions[1]);
    }
}

// ---- Change Calendar palette

BEGIN_MESSAGE_MAP(ChangeCalendarPalette, PaletteWnd)
    ON_MESSAGE(WM_SUBPALETTE_CHANGED, OnSubpaletteChanged)
END_MESSAGE_MAP()

ChangeCalendarPalette::ChangeCalendarPalette() : PaletteWnd("Change Calendar Palette", 0)
{
    EditDataStore::Instance().LoadCalendarStyles();
}

// Destroyed here for the same reason as in NewCalendarPalette: the overrides and members of this
// class are still available.
ChangeCalendarPalette::~ChangeCalendarPalette() { DestroyOwnWindow(); }

// Makes the tabs, both panels and the holiday button, and ends by choosing the first tab.
// SelectTab uses both tabs and both panels without null tests, so it has to come after they are
// made.
void ChangeCalendarPalette::CreateControls()
{
    const RECT tabRects[2] = { { 0, 0, 131, 20 }, { 131, 0, 262, 20 } };
    const char* pictures[2] = { "CalChangeHalf_l.bmp", "CalChangeHalf_r.bmp" };
    const UINT texts[2] = { IDS_PALETTE_CAL_TEXT_TAB, IDS_PALETTE_CAL_OPTIONS_TAB };
    for (int i = 0; i < 2; ++i) {
        m_tabs[i] = std::make_unique<UIBitmapButton>();
        m_tabs[i]->Create(&tabRects[i], this, 0);
        LoadButtonPicture(*m_tabs[i], pictures[i]);
        const RECT text { 0, 0, 131, 20 };
        m_tabs[i]->SetText(InterfaceFont(), texts[i], &text);
        m_tabs[i]->SetTextColors(kMenuTextColors);
    }
    m_text = std::make_unique<CalendarTextPanel>();
    m_text->CreatePanel(this);
    m_options = std::make_unique<CalendarOptionsPanel>();
    m_options->CreatePanel(this);
    m_holidays = std::make_unique<UIBitmapButton>();
    const RECT holidays { 30, 395, 230, 425 };
    m_holidays->Create(&holidays, this, 0);
    LoadButtonPicture(*m_holidays, "Palette_TextButton.bmp");
    const RECT text { 0, 0, 200, 30 };
    m_holidays->SetText(InterfaceFont(), IDS_PALETTE_HOLIDAYS, &text);
    m_holidays->SetTextColors(kPlainTextColors);
    SelectTab(0);
}

void ChangeCalendarPalette::DestroyControls() { DestroyChildren(m_tabs[0], m_tabs[1], m_text, m_options, m_holidays); }

// Both panels get the same rectangle, since only one is shown at a time. It starts below the 20
// pixel tabs and ends at y = 20 + 372 = 392, just above the holiday button at 395.
void ChangeCalendarPalette::PlaceControls(int cx, int)
{
    for (CWnd* panel : { static_cast<CWnd*>(m_text.get()), static_cast<CWnd*>(m_options.get()) })
        if (panel && panel->GetSafeHwnd())
            panel->MoveWindow(0, 20, cx, 372, TRUE);
}

// Copies the selected calendar's properties into m_record. The record is cleared first, so on
// FALSE it holds no values from an earlier calendar. The panels' pointers stay good because the
// record is refilled in place.
BOOL ChangeCalendarPalette::ReadSelection()
{
    m_record.Clear();
    Glyph* glyph = SelectedCalendar();
    if (!glyph)
        return FALSE;
    auto& style = m_record.style;
    // Year, month and the layout options are read but not sent back by ApplyChanges, so edits made
    // here leave those properties of the glyph alone.
    style.year = glyph->GetInt(GlyphTag("PCY "));
    style.month = glyph->GetInt(GlyphTag("PCM "));
    for (int slot = 0; slot < 8; ++slot)
        style.colors[static_cast<size_t>(slot)] = static_cast<uint32_t>(glyph->GetInt(ColorTag(slot)));
    style.rokuyouMask = glyph->GetInt(GlyphTag("PCSK"));
    style.otherMonths = glyph->GetBool(GlyphTag("PCSO"));
    style.yearFormat = glyph->GetInt(GlyphTag("PCYF"));
    style.monthFormat = glyph->GetInt(GlyphTag("PCMF"));
    style.dayFormat = glyph->GetInt(GlyphTag("PCDF"));
    style.weekdayFormat = glyph->GetInt(GlyphTag("PCWF"));
    style.firstDayOfWeek = glyph->GetInt(GlyphTag("PCFW"));
    style.showEvents = glyph->GetBool(GlyphTag("PCSE"));
    style.layoutOptions = glyph->GetInt(GlyphTag("PCLO"));
    m_record.SetFaces(glyph->GetString(GlyphTag("FF1 ")), glyph->GetString(GlyphTag("FF2 ")));
    style.text.bold = glyph->GetBool(GlyphTag("FBD "));
    style.text.italic = glyph->GetBool(GlyphTag("FIT "));
    // The compact font panel has no size field: the calendar's own size is
    // read here so that applying a change keeps it.
    style.text.fontSize = glyph->GetInt(GlyphTag("FSZ "));
    return TRUE;
}

// Refreshes both panels from the selection and returns to the text tab. With no calendar selected
// the panels keep what they last showed, and the result is TRUE in either case. The controls must
// have been created.
BOOL ChangeCalendarPalette::UpdateFromSelection()
{
    if (ReadSelection()) {
        m_text->SetRecord(&m_record);
        m_options->SetRecord(&m_record);
        SelectTab(0);
    }
    return TRUE;
}

// Index 0 shows the text panel and any other value the options panel. The old panel is hidden
// before the new one appears because they share one rectangle, and focus moves to the panel now
// shown.
void ChangeCalendarPalette::SelectTab(int index)
{
    for (int i = 0; i < 2; ++i)
        m_tabs[i]->SetState(i == index ? 1 : 0);
    CWnd* shown = index == 0 ? static_cast<CWnd*>(m_text.get()) : static_cast<CWnd*>(m_options.get());
    CWnd* hidden = index == 0 ? static_cast<CWnd*>(m_options.get()) : static_cast<CWnd*>(m_text.get());
    hidden->ShowWindow(SW_HIDE);
    shown->ShowWindow(SW_SHOW);
    shown->SetFocus();
}

BOOL ChangeCalendarPalette::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0) {
        const HWND from = reinterpret_cast<HWND>(lParam);
        for (int i = 0; i < 2; ++i)
            if (m_tabs[i] && from == m_tabs[i]->GetSafeHwnd()) {
                SelectTab(i);
                return TRUE;
            }
        if (m_holidays && from == m_holidays->GetSafeHwnd()) {
            // The dialog is modal, so this call does not return until it is closed. Its result is
            // not used, and the calendar record is not touched.
            HolidayListDlg dialog(this);
            dialog.DoModal();
            return TRUE;
        }
    }
    return PaletteWnd::OnCommand(wParam, lParam);
}

LRESULT ChangeCalendarPalette::OnSubpaletteChanged(WPARAM, LPARAM)
{
    ApplyChanges();
    return 0;
}

// Writes the record back as a full set of properties, not only the one that changed. Each property
// listed here must therefore also be read in ReadSelection; otherwise any edit would overwrite the
// glyph's value with the record's cleared one.
void ChangeCalendarPalette::ApplyChanges()
{
    // The selection is tested again because the record alone does not show whether a calendar is
    // still selected.
    if (!SelectedCalendar())
        return;
    // The commands are built for the whole selection list, although only its first glyph was
    // checked and read.
    const lum::editor::GlyphList& selection = SelectedGlyph::Instance().GetList();
    const auto& style = m_record.style;
    PropertyList list;
    auto addInt = [&](const int32_t tag, int32_t value) {
        list.push_back(lum::editor::CreateChangePropertyIntCommand(selection, tag, value));
    };
    auto addBool = [&](const int32_t tag, bool value) {
        list.push_back(lum::editor::CreateChangePropertyBoolCommand(selection, tag, value));
    };
    addBool(GlyphTag("PCSO"), style.otherMonths);
    for (int slot = 0; slot < 8; ++slot)
        addInt(ColorTag(slot), static_cast<int32_t>(style.colors[static_cast<size_t>(slot)]));
    addInt(GlyphTag("PCDF"), style.dayFormat);
    addInt(GlyphTag("PCMF"), style.monthFormat);
    addInt(GlyphTag("PCWF"), style.weekdayFormat);
    addInt(GlyphTag("PCYF"), style.yearFormat);
    addInt(GlyphTag("PCSK"), style.rokuyouMask);
    addInt(GlyphTag("PCFW"), style.firstDayOfWeek);
    addBool(GlyphTag("PCSE"), style.showEvents);
    list.push_back(lum::editor::CreateChangePropertyStringCommand(selection, GlyphTag("FF1 "), m_record.face1.c_str()));
    list.push_back(lum::editor::CreateChangePropertyStringCommand(selection, GlyphTag("FF2 "), m_record.face2.c_str()));
    addInt(GlyphTag("FSZ "), style.text.fontSize);
    addBool(GlyphTag("FBD "), style.text.bold);
    addBool(GlyphTag("FIT "), style.text.italic);
    // All commands go over in a single list, so one edit is applied as a unit instead of property
    // by property. The list is moved and must not be used afterwards.
    Editing().ApplyProperties(std::move(list), false);
}
