/*
 * Builds the outline and shadow tabs, together with the shadow switch and offset pad nested inside
 * the shadow tab. A click travels upward as a WM_COMMAND with wParam 0 and the sender's window
 * handle in lParam: direction button to pad, pad to switch, and the switch then sends
 * WM_SHADOW_SWITCH_CHANGED to its tab. The tabs write the new values into the bound record, raise
 * the matching change flags where flags are bound, and tell their owner once per user action. Data
 * flows down through ShowRecord, which sets the controls from the record and raises no flags.
 */
#include "palettes/TextShadePanels.h"

#include "palettes/PaletteBrushes.h"
#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"
#include "palettes/TextFontToolWnd.h"

#include "uikit/ColorPickerWnd.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIMemDC.h"

#include "editor/CanvasMapper.h"
#include "editor/Glyph.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphTag.h"
#include "resources/palette_ids.h"

#include "duzo_image.h"

#include <algorithm>
#include <cstring>

using namespace lum::palettes;
namespace tag = lum::editor::tag;

namespace {

// The sample bitmap is 62 by 46 pixels at 3 bytes a pixel. A row is 62 * 3 = 186 bytes, padded to
// 188 because DIB rows must end on a multiple of 4.
constexpr int kBitmapWidth = 62, kBitmapHeight = 46, kRowBytes = 188;

// One button of the pad: its place, its picture and the way it moves the shadow. A dx or dy of -1
// or 1 is a direction only; Stepped supplies the distance.
struct Direction {
    RECT rect;
    const char* picture;
    int dx, dy;
};
// The buttons form a 14 pixel border around a 64 by 48 middle, 92 by 76 in all, which is the size
// the switch gives the pad. OnCreate makes the buttons in this order and OnCommand uses a button's
// index to look up its row here, so both depend on the order.
constexpr Direction kDirections[8] = {
    { { 0, 0, 14, 14 }, "ToolShadow_UL.bmp", -1, -1 },   { { 14, 0, 78, 14 }, "ToolShadow_U.bmp", 0, -1 },
    { { 78, 0, 92, 14 }, "ToolShadow_UR.bmp", 1, -1 },   { { 0, 14, 14, 62 }, "ToolShadow_L.bmp", -1, 0 },
    { { 78, 14, 92, 62 }, "ToolShadow_R.bmp", 1, 0 },    { { 0, 62, 14, 76 }, "ToolShadow_DL.bmp", -1, 1 },
    { { 14, 62, 78, 76 }, "ToolShadow_D.bmp", 0, 1 },    { { 78, 62, 92, 76 }, "ToolShadow_DR.bmp", 1, 1 },
};

// A step stays strictly inside the limits: a decrease needs more than a step
// above the minimum, an increase more than a step below the maximum.
int Stepped(int value, int direction, int minimum, int maximum)
{
    // With limits of -300 and 300, a value of -280 goes to -295 and then stays, since only 5 are
    // left. A value of -285 does not move at all: its distance of 15 is not more than a step.
    if (direction < 0 && value - minimum > UIToolShadowWnd::kStep)
        return value - UIToolShadowWnd::kStep;
    // Starting from 50, the steps up end at 290, because 300 - 290 = 10 is too little for another
    // one.
    if (direction > 0 && maximum - value > UIToolShadowWnd::kStep)
        return value + UIToolShadowWnd::kStep;
    // Reached for direction 0 as well, so a straight button leaves the other axis as it is.
    return value;
}

} // namespace

// ---- the offset pad

BEGIN_MESSAGE_MAP(UIToolShadowWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

UIToolShadowWnd::UIToolShadowWnd() = default;
// Defined here, where UIBitmapButton is a complete type; the header only declares it, and
// unique_ptr needs the full class to delete it.
UIToolShadowWnd::~UIToolShadowWnd() = default;

// The pad is created without WS_VISIBLE, so its owner has to show it. Its buttons are created
// during this call, in OnCreate.
BOOL UIToolShadowWnd::CreatePad(const RECT& rect, CWnd* parent)
{
    LPCSTR className = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    return CWnd::Create(className, "", WS_CHILD | WS_CLIPCHILDREN, rect, parent, 0);
}

int UIToolShadowWnd::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    // The buttons all get id 0, so OnCommand tells them apart by window handle.
    for (const Direction& direction : kDirections) {
        auto button = std::make_unique<UIBitmapButton>();
        button->Create(&direction.rect, this, 0);
        LoadButtonPicture(*button, direction.picture);
        button->SetAutoRepeat(TRUE, 0, 100);
        m_buttons.push_back(std::move(button));
    }
    // One buffer holds the header and the pixels behind it, so it can be handed to StretchDIBits
    // as it is. The zero fill also covers the header fields not set below, for which 0 is valid
    // with BI_RGB.
    m_bitmap.assign(sizeof(BITMAPINFOHEADER) + size_t(kRowBytes) * kBitmapHeight, 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(m_bitmap.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = kBitmapWidth;
    // A positive height makes the DIB bottom-up: the first row in memory is the lowest on screen.
    // MakeImage relies on this.
    header->biHeight = kBitmapHeight;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    // Draws the offset set so far, including one given before the window existed, when there was
    // no buffer to draw into.
    MakeImage();
    return 0;
}

void UIToolShadowWnd::OnDestroy()
{
    Default();
    for (auto& button : m_buttons)
        DestroyChild(button.get());
    m_buttons.clear();
    // An empty buffer marks the pad as having no picture: MakeImage then returns at once.
    m_bitmap.clear();
}

// Takes the offset as given, without holding it to the limits, and sends no message. That lets the
// switch load a record's values without reporting them as a user's change.
void UIToolShadowWnd::SetOffset(int x, int y)
{
    m_x = x;
    m_y = y;
    MakeImage();
}

// The maximum comes before the minimum for each axis. The current offset is left alone; the limits
// count from the next step on.
void UIToolShadowWnd::SetRange(int maxX, int minX, int maxY, int minY)
{
    m_maxX = maxX, m_minX = minX, m_maxY = maxY, m_minY = minY;
}

// Also chooses what OnPaint shows: the sample when enabled, an empty field when not. The offset is
// kept while the pad is disabled.
void UIToolShadowWnd::EnableButtons(BOOL enable)
{
    m_enabled = enable;
    for (auto& button : m_buttons) {
        if (enable)
            button->SetState(0);
        button->Enable(enable);
    }
    if (m_hWnd)
        Invalidate(FALSE);
}

// Renders a letter with the current shadow offset and copies it into the DIB. Each early return
// leaves the previous picture in place.
void UIToolShadowWnd::MakeImage()
{
    if (m_bitmap.empty())
        return;
    lum::editor::CanvasMapper canvas;
    // 6200 by 4600 units at a scale of 0.01 give the 62 by 46 pixels of the bitmap.
    if (!canvas.Create(6200, 4600, 0.01f, 0.01f, -1, -1, 32))
        return;
    std::unique_ptr<lum::editor::Glyph> sample = lum::editor::CreateGlyphOfType(tag::TextEx);
    if (!sample)
        return;
    // The position is the middle of the canvas, half of 6200 and half of 4600. The box is 500
    // units smaller than the canvas in each direction.
    sample->SetInt(tag::PX, 3100);
    sample->SetInt(tag::PY, 2300);
    sample->SetInt(tag::PW, 5700);
    sample->SetInt(tag::PH, 4100);
    sample->SetInt(tag::PA, 0);
    sample->SetString(tag::Text, "A");
    sample->SetString(tag::Face1, "Arial");
    sample->SetInt(tag::FillBrush, RegisterSolidBrush(0xFF18AEFE));
    sample->SetBool(tag::Bold, true);
    sample->SetInt(tag::Align, 1);
    sample->SetBool(tag::AutoSize, true);
    sample->SetBool(tag::Shadow, true);
    sample->SetInt(tag::ShadowBrush, RegisterSolidBrush(0xFF000000));
    // The offset goes in unscaled, in the same numbers the record holds for its shadow.
    sample->SetInt(tag::ShadowX, m_x);
    sample->SetInt(tag::ShadowY, m_y);
    canvas.Invalidate(nullptr);
    canvas.Render(sample.get());
    if (const TImage* composite = canvas.GetCompositeImage(); composite && composite->IsValid()) {
        // The bitmap keeps its rows bottom-up, the picture answers them from the top.
        const LONG rows = std::min<LONG>(kBitmapHeight, composite->GetHeight());
        // The copy is limited to the shorter of the two row lengths, so it neither overruns a DIB
        // row nor reads past a composite row.
        const size_t bytes = size_t(std::min<LONG>(kRowBytes, composite->GetWidthBytes()));
        // Row 0 of the picture goes to byte 40 + 45 * 188 = 8500, the last row of the buffer.
        for (LONG y = 0; y < rows; ++y)
            std::memcpy(m_bitmap.data() + sizeof(BITMAPINFOHEADER) + size_t(kBitmapHeight - 1 - y) * kRowBytes,
                        composite->GetLine(y), bytes);
    }
    if (m_hWnd)
        Invalidate(FALSE);
}

// Turns a button click into a step of the offset and passes the news to the parent in the same
// form, wParam 0 and the pad's own handle.
BOOL UIToolShadowWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam != 0)
        return CWnd::OnCommand(wParam, lParam);
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->GetSafeHwnd() == reinterpret_cast<HWND>(lParam)) {
            if (!m_enabled)
                return TRUE;
            // Each axis is checked by itself. At x 290 and y 50 the down-right button moves y to
            // 65 and leaves x where it is.
            const int x = Stepped(m_x, kDirections[i].dx, m_minX, m_maxX);
            const int y = Stepped(m_y, kDirections[i].dy, m_minY, m_maxY);
            // A click blocked on both axes redraws nothing and sends nothing, which matters while
            // a held button repeats at the limit.
            if (x != m_x || y != m_y) {
                // The offset must be stored before the message goes out: SendMessage waits, and
                // the switch's owner reads GetX and GetY while handling it.
                SetOffset(x, y);
                if (CWnd* parent = GetParent())
                    parent->SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(m_hWnd));
            }
            return TRUE;
        }
    return CWnd::OnCommand(wParam, lParam);
}

// OnPaint fills the whole client area through a memory DC, so erasing first would only cause
// flicker.
BOOL UIToolShadowWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void UIToolShadowWnd::OnPaint()
{
    CPaintDC paint(this);
    UIMemDC dc(&paint, FALSE);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_background);
    if (m_enabled && !m_bitmap.empty()) {
        // The fill is one pixel wider and higher than the picture drawn over it, 64 by 48 against
        // 63 by 47, which leaves a dark line along the right and bottom edges. A 24-bit DIB has no
        // colour table, so the header alone serves as the BITMAPINFO.
        dc.FillSolidRect(14, 14, 64, 48, RGB(83, 83, 102));
        ::StretchDIBits(dc.GetSafeHdc(), 14, 14, 63, 47, 0, 0, kBitmapWidth, kBitmapHeight,
                        m_bitmap.data() + sizeof(BITMAPINFOHEADER), reinterpret_cast<const BITMAPINFO*>(m_bitmap.data()),
                        DIB_RGB_COLORS, SRCCOPY);
    } else {
        dc.FillSolidRect(14, 14, 64, 48, RGB(185, 186, 187));
        dc.FillSolidRect(14, 14, 63, 47, RGB(244, 248, 237));
    }
}

// ---- the shadow switch

BOOL TextShadowSwitchWnd::CreateSwitch(POINT origin, CWnd* owner)
{
    const RECT rect { origin.x, origin.y, origin.x + 253, origin.y + 120 };
    return CreateSubPanel(owner, "Change Text Shade  Palette", rect);
}

void TextShadowSwitchWnd::CreateControls()
{
    m_header = PaletteString(IDS_PALETTE_SHADOW);
    m_check = MakeChoiceButton(this, RECT { 6, 7, 23, 24 }, "CheckBox17.bmp", 0);
    m_pad.CreatePad(RECT { 79, 33, 171, 109 }, this);
    m_pad.SetBackgroundColor(kBackground);
    m_pad.ShowWindow(SW_SHOW);
}

void TextShadowSwitchWnd::DestroyControls() { DestroyChildren(m_check, m_pad); }

// Loads the controls without sending WM_SHADOW_SWITCH_CHANGED. The offset is set even when the
// shadow is off, so Get returns it unchanged.
void TextShadowSwitchWnd::Set(bool on, int x, int y)
{
    m_pad.SetOffset(x, y);
    m_check->SetState(on ? 1 : 0);
    m_pad.EnableButtons(on);
}

void TextShadowSwitchWnd::Get(bool* on, int* x, int* y) const
{
    *on = m_check->IsOn() != FALSE;
    *x = m_pad.GetX();
    *y = m_pad.GetY();
}

// Handles the check box and the pad, and reports both to the owner with one message that names no
// field; the owner calls Get and compares.
BOOL TextShadowSwitchWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam != 0)
        return CWnd::OnCommand(wParam, lParam);
    const HWND from = reinterpret_cast<HWND>(lParam);
    if (from == m_check->GetSafeHwnd()) {
        // The click does not carry a new state, so it is worked out from the current one and set
        // here.
        const bool on = !m_check->IsOn();
        m_check->SetState(on ? 1 : 0);
        m_pad.EnableButtons(on);
    } else if (from != m_pad.GetSafeHwnd()) {
        return CWnd::OnCommand(wParam, lParam);
    }
    if (m_owner)
        m_owner->SendMessage(WM_SHADOW_SWITCH_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
    return TRUE;
}

void TextShadowSwitchWnd::Paint(CDC* dc, const CRect& client)
{
    DrawPanel(dc, client);
    DrawCaptionBar(dc, RECT { 25, 7, 248, 24 }, m_header);
}

// ---- the outline tab

BEGIN_MESSAGE_MAP(TextOutlinePanelWnd, TextTabWnd)
    ON_MESSAGE(WM_VALUE_CHANGED, OnValueChanged)
END_MESSAGE_MAP()

void TextOutlinePanelWnd::CreateControls()
{
    const char* radio = "RadioButton14erea.bmp";
    m_header = PaletteString(IDS_PALETTE_OUTLINE);
    m_favourite = MakeFavouriteButton(this, RECT { 33, 88, 233, 118 });
    m_check = MakeChoiceButton(this, RECT { 11, 12, 28, 29 }, "CheckBox17.bmp", 0);
    m_thick = MakeChoiceButton(this, RECT { 40, 40, 54, 54 }, radio, IDS_PALETTE_THICK, Label::kDimmed);
    m_thin = MakeChoiceButton(this, RECT { 130, 40, 144, 54 }, radio, IDS_PALETTE_THIN, Label::kDimmed);
    m_picker = std::make_unique<ColorPickerWnd>();
    const POINT origin { 5, 90 };
    m_picker->CreateLabeled(&origin, this, CString(PaletteString(IDS_PALETTE_SECOND_COLOR).c_str()), TRUE, FALSE);
}

void TextOutlinePanelWnd::DestroyControls() { DestroyChildren(m_favourite, m_check, m_thick, m_thin, m_picker); }

// Runs from SetData, which has already checked that the record is not null. An outline counts as
// on when its first width is not 0.
void TextOutlinePanelWnd::ShowRecord()
{
    m_picker->SetColor(m_record->edge1Color);
    const bool on = m_record->edge1Width != 0;
    m_check->SetState(on ? 1 : 0);
    m_thick->Enable(on);
    m_thin->Enable(on);
    m_picker->ShowWindow(on ? SW_SHOW : SW_HIDE);
    // With the outline off the choice falls back to thick, so switching it on afterwards gives a
    // width of 200.
    m_index = 0;
    if (on) {
        // A width between the two choices is shown but not changed: 100 or less reads as thin,
        // while 150 reads as thick and stays 150 until the user picks a width.
        m_index = m_record->edge1Width <= 100 ? 1 : 0;
        m_thick->SetState(m_index == 0 ? 1 : 0);
        m_thin->SetState(m_index == 1 ? 1 : 0);
    }
    PlaceFavourite();
}

// With the outline on, the colour picker takes the space from y 90 down, so the button moves from
// 88 to 255, below it.
void TextOutlinePanelWnd::PlaceFavourite()
{
    const int top = m_check->IsOn() ? 255 : 88;
    m_favourite->MoveWindow(33, top, 200, 30, TRUE);
}

// Writes the width and its flag but does not tell the owner, so that callers can finish their
// other changes and tell it once.
void TextOutlinePanelWnd::ChooseWidth(int index)
{
    m_index = index;
    m_thick->SetState(index == 0 ? 1 : 0);
    m_thin->SetState(index == 1 ? 1 : 0);
    if (m_record) {
        m_record->edge1Width = index == 0 ? 200 : 100;
        if (m_flags)
            m_flags->Set(TextChangeFlags::kEdge1Width);
    }
}

// Without a record every command goes straight to CWnd, so the favourite button is not answered
// either.
BOOL TextOutlinePanelWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam != 0 || !m_record)
        return CWnd::OnCommand(wParam, lParam);
    const HWND from = reinterpret_cast<HWND>(lParam);
    if (from == m_check->GetSafeHwnd()) {
        // Both width flags are raised because switching off clears both widths, and only flagged
        // fields go back to the glyphs.
        if (m_flags) {
            m_flags->Set(TextChangeFlags::kEdge1Width);
            m_flags->Set(TextChangeFlags::kEdge2Width);
        }
        if (!m_check->IsOn()) {
            m_check->SetState(1);
            m_picker->ShowWindow(SW_SHOW);
            m_thick->Enable(TRUE);
            m_thin->Enable(TRUE);
            // Switching off puts the text colour into the record but leaves the picker alone, so
            // the earlier outline colour is taken back from there.
            m_record->edge1Color = m_picker->GetValue();
            // m_index outlives switching off: a thin outline switched off and on again is thin, at
            // 100.
            ChooseWidth(m_index == 0 ? 0 : 1);
        } else {
            m_check->SetState(0);
            m_picker->ShowWindow(SW_HIDE);
            m_thick->Enable(FALSE);
            m_thin->Enable(FALSE);
            m_record->edge1Color = m_record->color;
            m_record->edge1Width = m_record->edge2Width = 0;
        }
        PlaceFavourite();
        TellOwner();
        return TRUE;
    }
    // The two radio buttons count only while the outline is on. Their clicks are consumed either
    // way.
    if (from == m_thick->GetSafeHwnd() || from == m_thin->GetSafeHwnd()) {
        if (m_check->IsOn()) {
            ChooseWidth(from == m_thick->GetSafeHwnd() ? 0 : 1);
            TellOwner();
        }
        return TRUE;
    }
    return TextTabWnd::OnCommand(wParam, lParam);
}

// The message names its sender in wParam and carries the colour in lParam; a message from another
// window is ignored.
LRESULT TextOutlinePanelWnd::OnValueChanged(WPARAM wParam, LPARAM lParam)
{
    if (!m_record || reinterpret_cast<HWND>(wParam) != m_picker->GetSafeHwnd())
        return 0;
    m_record->edge1Color = static_cast<uint32_t>(lParam);
    Changed(TextChangeFlags::kEdge1Color);
    return 0;
}

void TextOutlinePanelWnd::Shown()
{
    if (m_record)
        PlaceFavourite();
}

void TextOutlinePanelWnd::Paint(CDC* dc, const CRect& client)
{
    DrawPanelExact(dc, RECT { 5, 5, 256, 80 });
    DrawCaptionBar(dc, RECT { 30, 12, 253, 29 }, m_header);
}

// ---- the shadow tab

BEGIN_MESSAGE_MAP(TextShadowPanelWnd, TextTabWnd)
    ON_MESSAGE(WM_VALUE_CHANGED, OnValueChanged)
    ON_MESSAGE(WM_SHADOW_SWITCH_CHANGED, OnSwitchChanged)
END_MESSAGE_MAP()

void TextShadowPanelWnd::CreateControls()
{
    m_favourite = MakeFavouriteButton(this, RECT { 33, 131, 233, 161 });
    m_switch.CreateSwitch(POINT { 5, 5 }, this);
    m_picker = std::make_unique<ColorPickerWnd>();
    const POINT origin { 5, 131 };
    m_picker->CreateLabeled(&origin, this, CString(PaletteString(IDS_PALETTE_SHADOW_COLOR).c_str()), FALSE, FALSE);
}

void TextShadowPanelWnd::DestroyControls() { DestroyChildren(m_favourite, m_switch, m_picker); }

void TextShadowPanelWnd::ShowRecord()
{
    m_switch.Set(m_record->shadow, m_record->shadowX, m_record->shadowY);
    m_picker->SetColor(m_record->shadowColor);
    m_picker->ShowWindow(m_record->shadow ? SW_SHOW : SW_HIDE);
    PlaceFavourite(m_record->shadow);
}

// The picker starts at y 131, where the button stands while the shadow is off, so the button moves
// to 265 when the picker is shown.
void TextShadowPanelWnd::PlaceFavourite(bool on)
{
    m_favourite->MoveWindow(33, on ? 265 : 131, 200, 30, TRUE);
}

LRESULT TextShadowPanelWnd::OnValueChanged(WPARAM wParam, LPARAM lParam)
{
    if (!m_record || reinterpret_cast<HWND>(wParam) != m_picker->GetSafeHwnd())
        return 0;
    m_record->shadowColor = static_cast<uint32_t>(lParam);
    Changed(TextChangeFlags::kShadowColor);
    return 0;
}

// Finds out what changed by comparing the switch with the record, so only fields that differ are
// flagged. The up button at y 50, for example, stores 35 and raises kShadowY alone, while a
// diagonal step can raise two flags.
LRESULT TextShadowPanelWnd::OnSwitchChanged(WPARAM wParam, LPARAM)
{
    if (!m_record || reinterpret_cast<HWND>(wParam) != m_switch.GetSafeHwnd())
        return 0;
    bool on = false;
    int x = 0, y = 0;
    m_switch.Get(&on, &x, &y);
    if (on != m_record->shadow) {
        m_record->shadow = on;
        if (m_flags)
            m_flags->Set(TextChangeFlags::kShadow);
    }
    if (x != m_record->shadowX) {
        m_record->shadowX = x;
        if (m_flags)
            m_flags->Set(TextChangeFlags::kShadowX);
    }
    if (y != m_record->shadowY) {
        m_record->shadowY = y;
        if (m_flags)
            m_flags->Set(TextChangeFlags::kShadowY);
    }
    m_picker->ShowWindow(on ? SW_SHOW : SW_HIDE);
    PlaceFavourite(on);
    // Told once, after all three fields are stored, so the owner does not see a half-updated
    // shadow.
    TellOwner();
    return 0;
}

void TextShadowPanelWnd::Shown()
{
    if (m_record)
        PlaceFavourite(m_record->shadow);
}

TextShadowSwitchWnd::TextShadowSwitchWnd() = default;
TextShadowSwitchWnd::~TextShadowSwitchWnd() = default;

TextOutlinePanelWnd::TextOutlinePanelWnd() : TextTabWnd("Change Text Shade  Palette", RECT { 0, 0, 150, 300 }) { }
TextOutlinePanelWnd::~TextOutlinePanelWnd() = default;

TextShadowPanelWnd::TextShadowPanelWnd() : TextTabWnd("Change Text Shade  Palette", RECT { 0, 0, 150, 300 }) { }
TextShadowPanelWnd::~TextShadowPanelWnd() = default;
