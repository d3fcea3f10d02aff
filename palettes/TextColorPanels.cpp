/*
 * Lets the user choose how text is filled and writes the choice straight into a bound TextSettings
 * record. The tab turns the record's texture flag and fill kind into one of three choices, shows
 * the matching sub-panel and binds the record to it. A pick travels upward by synchronous
 * messages: picker to sub-panel, which edits the record, then to the tab, which raises the change
 * flag for that kind of fill. A gradation takes one step more, since its panel keeps its own state
 * and reports that to the sub-panel around it. The record is borrowed, so it must outlive its
 * binding.
 */
#include "palettes/TextColorPanels.h"

#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"
#include "palettes/PickerGrids.h"
#include "palettes/TextFontToolWnd.h"

#include "uikit/ColorPickerWnd.h"
#include "uikit/CScrollWnd.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIScrollBarAdapter.h"

#include "resources/palette_ids.h"

#include <algorithm>

using namespace lum::palettes;

namespace {
// Opacity is in the top byte and red in the lowest, so these two differ only in which end of the
// lower three bytes is filled.
constexpr uint32_t kOpaqueRed = 0xFF0000FF;
constexpr uint32_t kOpaqueBlue = 0xFFFF0000;
// Fill kinds as stored in the record. The index ties each one to its picture and rectangle below,
// so the three arrays must keep the same order. TextColorPanelWnd::ShowRecord tests for the same
// three numbers and must change with them.
constexpr int32_t kKinds[3] = { 6, 5, 3 };
const char* const kKindPictures[3] = { "Gradation_Horizon.bmp", "Gradation_Vertical.bmp", "Gradation_Circle.bmp" };
constexpr int kGradationBarWidth = 13;
constexpr RECT kKindRects[3] = { { 115, 30, 149, 52 }, { 155, 30, 189, 52 }, { 195, 30, 229, 52 } };
} // namespace

// ---- the gradation panel

BEGIN_MESSAGE_MAP(TextGradationWnd, SubPanelWnd)
    ON_MESSAGE(WM_VALUE_CHANGED, OnValueChanged)
END_MESSAGE_MAP()

BOOL TextGradationWnd::CreatePanel(CWnd* owner, const RECT& rect, CWnd* parent)
{
    if (!CreateSubPanel(parent ? parent : owner, "Change Text Color Grade Palette", rect))
        return FALSE;
    // Set apart from the window parent: inside the scrolling view the parent is the view, but
    // Report must still reach the panel that edits the record.
    m_owner = owner;
    return TRUE;
}

void TextGradationWnd::CreateControls()
{
    m_header = PaletteString(IDS_PALETTE_GRADATION_KIND);
    for (int i = 0; i < 3; ++i) {
        m_kinds[i] = std::make_unique<UIBitmapButton>();
        m_kinds[i]->Create(&kKindRects[i], this, 0);
        LoadButtonPicture(*m_kinds[i], kKindPictures[i]);
    }
    // The pickers are the plain ones, as wide as the panel: the panel draws
    // their frames and captions itself, so that the whole panel, pickers
    // included, fits beside the scroll bar in the colour tab.
    m_labels[0] = PaletteString(IDS_PALETTE_GRADATION_START);
    m_labels[1] = PaletteString(IDS_PALETTE_GRADATION_END);
    m_start = std::make_unique<ColorPickerWnd>();
    // The pickers start at 66 + 29 = 95 and 216 + 29 = 245, below the frame captions that Paint
    // draws.
    const POINT start { 0, kPickerTops[0] + kPickerOffset }, end { 0, kPickerTops[1] + kPickerOffset };
    m_start->Create(&start, this, TRUE, TRUE);
    m_end = std::make_unique<ColorPickerWnd>();
    m_end->Create(&end, this, TRUE, TRUE);
}

void TextGradationWnd::DestroyControls() { DestroyChildren(m_kinds[0], m_kinds[1], m_kinds[2], m_start, m_end); }

// Shows a kind and two colours without reporting them, so loading a record does not count as an
// edit here. A kind outside kKinds, such as 1 for a solid fill, leaves all three buttons off and
// hides both pickers until a kind is clicked.
void TextGradationWnd::Set(int32_t kind, uint32_t start, uint32_t end)
{
    // Both colours at zero count as unset and become red to blue. A single zero is kept as given.
    // The defaults stay in m_state and reach the record with the next Report.
    if (start == 0 && end == 0) {
        start = kOpaqueRed;
        end = kOpaqueBlue;
    }
    m_state = GradationState { kind, start, end };
    m_start->SetColor(start);
    m_end->SetColor(end);
    bool known = false;
    for (int i = 0; i < 3; ++i) {
        m_kinds[i]->SetState(kKinds[i] == kind ? 1 : 0);
        known = known || kKinds[i] == kind;
    }
    // This must be compared before ShowWindow changes the style. It reads the picker's own
    // WS_VISIBLE bit, which stays set even while a parent window is hidden, and repaints only when
    // the frames around the pickers have to appear or vanish.
    if (known != ((m_start->GetStyle() & WS_VISIBLE) != 0))
        Invalidate(FALSE);
    m_start->ShowWindow(known ? SW_SHOW : SW_HIDE);
    m_end->ShowWindow(known ? SW_SHOW : SW_HIDE);
}

void TextGradationWnd::Report()
{
    // The pointer to m_state is good for the length of the call: SendMessage returns after the
    // owner has handled it, and the owner copies the fields out.
    if (m_owner)
        m_owner->SendMessage(WM_GRADATION_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), reinterpret_cast<LPARAM>(&m_state));
}

BOOL TextGradationWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A zero wParam means control id 0 with notification code 0, a click, so the window handle in
    // lParam is what tells the buttons apart.
    if (wParam == 0)
        for (int i = 0; i < 3; ++i)
            if (m_kinds[i] && reinterpret_cast<HWND>(lParam) == m_kinds[i]->GetSafeHwnd()) {
                // Clicking the kind that is already on is consumed without a report, so it makes
                // no change to the text.
                if (!m_kinds[i]->IsOn()) {
                    Set(kKinds[i], m_state.start, m_state.end);
                    Report();
                }
                return TRUE;
            }
    return CWnd::OnCommand(wParam, lParam);
}

// Stores the new colour directly in m_state instead of going through Set, as the picker that sent
// it already shows it. A message from some other window is ignored.
LRESULT TextGradationWnd::OnValueChanged(WPARAM wParam, LPARAM lParam)
{
    const HWND from = reinterpret_cast<HWND>(wParam);
    if (from == m_start->GetSafeHwnd())
        m_state.start = static_cast<uint32_t>(lParam);
    else if (from == m_end->GetSafeHwnd())
        m_state.end = static_cast<uint32_t>(lParam);
    else
        return 0;
    Report();
    return 0;
}

void TextGradationWnd::Paint(CDC* dc, const CRect& client)
{
    DrawPanelExact(dc, RECT { 0, 0, kSize.cx, 60 });
    DrawCaptionBar(dc, RECT { 6, 7, kSize.cx - 5, 24 }, m_header);
    // The pickers' frames show with the pickers, for a gradation kind only.
    for (int i = 0; i < 2 && m_start && (m_start->GetStyle() & WS_VISIBLE); ++i) {
        const int top = kPickerTops[i];
        // With the offset, picker height and 4 pixels of margin, the frames span 66 to 210 and 216
        // to 360, inside the panel's height of 368.
        DrawPanelExact(dc, RECT { 0, top, kSize.cx, top + kPickerOffset + kPickerHeight + 4 });
        DrawCaptionBar(dc, RECT { 6, top + 7, kSize.cx - 5, top + 24 }, m_labels[i]);
    }
}

// ---- the sub-panels

BOOL TextColorSubPanel::CreatePanel(CWnd* owner, const char* title)
{
    return CreateSubPanel(owner, title, RECT { 0, 0, 150, 300 });
}

// Keeps the pointer, not a copy. Binding before the window exists is allowed, but then nothing is
// shown, because ShowRecord needs the controls. A null record unbinds the panel, and the change
// handlers then do nothing.
void TextColorSubPanel::SetData(TextSettings* record)
{
    m_record = record;
    if (m_record && m_hWnd)
        ShowRecord();
}

// Call this after the record is written: the tab handles the message before SendMessage returns
// and raises its change flag at once.
void TextColorSubPanel::TellTab() const
{
    if (m_owner && m_owner->GetSafeHwnd())
        m_owner->SendMessage(WM_COLOR_PANEL_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

BEGIN_MESSAGE_MAP(TextColorSolidWnd, SubPanelWnd)
    ON_MESSAGE(WM_VALUE_CHANGED, OnValueChanged)
END_MESSAGE_MAP()

TextColorSolidWnd::TextColorSolidWnd() = default;
// The window is destroyed here, while the picker and this class's overrides still exist; by the
// time a base destructor runs, both are gone.
TextColorSolidWnd::~TextColorSolidWnd() { DestroyOwnWindow(); }

void TextColorSolidWnd::CreateControls()
{
    m_picker = std::make_unique<ColorPickerWnd>();
    const POINT at { 5, 5 };
    m_picker->CreateLabeled(&at, this, CString(PaletteString(IDS_PALETTE_TAB_COLOR).c_str()), TRUE, FALSE);
}

void TextColorSolidWnd::DestroyControls() { DestroyChildren(m_picker); }

// A colour of zero is shown as opaque black, but the record itself is not altered by showing it.
void TextColorSolidWnd::ShowRecord() { m_picker->SetColor(m_record->color == 0 ? 0xFF000000u : m_record->color); }

LRESULT TextColorSolidWnd::OnValueChanged(WPARAM wParam, LPARAM lParam)
{
    if (!m_record || reinterpret_cast<HWND>(wParam) != m_picker->GetSafeHwnd())
        return 0;
    // All three fields are set together: a texture flag left on would make the tab choose the
    // texture panel when it next shows this record. The texture path is left as it was.
    m_record->textureFlag = false;
    m_record->fillKind = 1;
    m_record->color = static_cast<uint32_t>(lParam);
    TellTab();
    return 0;
}

BEGIN_MESSAGE_MAP(TextColorTextureWnd, SubPanelWnd)
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
END_MESSAGE_MAP()

TextColorTextureWnd::TextColorTextureWnd() = default;
TextColorTextureWnd::~TextColorTextureWnd() { DestroyOwnWindow(); }

void TextColorTextureWnd::CreateControls()
{
    m_picker = MakeTexturePicker(this, RECT { 11, 35, 254, 200 });
    m_caption = PaletteString(IDS_PALETTE_TEXTURE);
}

void TextColorTextureWnd::DestroyControls() { DestroyChildren(m_picker); }

void TextColorTextureWnd::PlaceControls(int cx, int cy)
{
    // The grid ends 10 pixels above the panel's bottom, which keeps it 5 pixels inside the frame
    // drawn by Paint.
    if (m_picker && cx > 0 && cy > 0)
        PlaceGrid(*m_picker, RECT { 11, 35, 254, cy - 10 });
}

void TextColorTextureWnd::ShowRecord()
{
    m_picker->SelectPath(m_record->texturePath.empty() ? nullptr : m_record->texturePath.c_str());
}

LRESULT TextColorTextureWnd::OnItemPicked(WPARAM wParam, LPARAM)
{
    if (!m_record || reinterpret_cast<HWND>(wParam) != m_picker->GetSafeHwnd())
        return 0;
    // Without a current path the record stays untouched and the tab is not told.
    const char* path = m_picker->GetCurrentPath();
    if (!path)
        return 0;
    m_record->texturePath = path;
    // The fill kind is written only on the change from another fill to a texture; picking a second
    // texture replaces just the path.
    if (!m_record->textureFlag) {
        m_record->textureFlag = true;
        m_record->fillKind = 4;
    }
    TellTab();
    return 0;
}

void TextColorTextureWnd::Paint(CDC* dc, const CRect& client)
{
    DrawPanelExact(dc, RECT { 5, 5, 260, client.bottom - 5 });
    DrawCaptionBar(dc, RECT { 11, 12, 253, 29 }, m_caption);
}

BEGIN_MESSAGE_MAP(TextColorGradeWnd, SubPanelWnd)
    ON_MESSAGE(WM_GRADATION_CHANGED, OnGradationChanged)
END_MESSAGE_MAP()

// The view the gradation panel scrolls in: its whole picture as the scroll
// size, one vertical bar of the program's look beside it when the panel does
// not fit, the wheel and the bar moving it.
class TextColorGradeWnd::ScrollView : public CScrollWnd {
public:
    BOOL Make(CWnd* parent)
    {
        // The class has no background brush, so OnDraw has to fill what the panel leaves free, and
        // WS_CLIPCHILDREN keeps that fill off the panel.
        LPCSTR className = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
        const SIZE size = TextGradationWnd::kSize;
        if (!Create(className, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, RECT { 5, 5, 5 + size.cx, 5 + size.cy },
                    parent, 0))
            return FALSE;
        SetScrollSizes(MM_TEXT, size, SIZE { size.cx, 120 }, SIZE { 10, 20 });
        return TRUE;
    }

protected:
    void CreateScrollBars() override { SetScrollBars(new UIScrollBarAdapter, nullptr, kGradationBarWidth, 0); }
    // Below and beside the panel, when the view is the larger, the palette's background.
    void OnDraw(CDC* dc) override
    {
        CRect content;
        GetClientRect(&content);
        // Moves the client rectangle to the part of the content in view. At scroll position (0,
        // 100), a client 200 high is filled from 100 to 300.
        content.OffsetRect(GetDeviceScrollPosition());
        dc->FillSolidRect(&content, kBackground);
    }
};

TextColorGradeWnd::TextColorGradeWnd() = default;
TextColorGradeWnd::~TextColorGradeWnd() { DestroyOwnWindow(); }

CScrollWnd* TextColorGradeWnd::GradationView() const { return m_view.get(); }

void TextColorGradeWnd::CreateControls()
{
    m_view = std::make_unique<ScrollView>();
    m_view->Make(this);
    m_gradation = std::make_unique<TextGradationWnd>();
    const SIZE size = TextGradationWnd::kSize;
    // The view is the window parent, so it has to be created first, while this object is the owner
    // and receives the reports directly.
    m_gradation->CreatePanel(this, RECT { 0, 0, size.cx, size.cy }, m_view.get());
}

void TextColorGradeWnd::DestroyControls() { DestroyChildren(m_gradation, m_view); }

void TextColorGradeWnd::PlaceControls(int cx, int cy)
{
    if (!m_view || !m_view->GetSafeHwnd() || cx <= 5 || cy <= 10)
        return;
    // The bar takes its room from the place the view is given: when it shows,
    // the view starts further left, so that the panel keeps its whole width
    // beside it.
    const SIZE size = TextGradationWnd::kSize;
    // The view is cy - 10 high, so the bar shows below a cy of 378. With cx = 260 and cy = 300,
    // left is 260 - 245 - 13 = 2, giving the view 258 pixels, exactly panel plus bar. With cx =
    // 270 the result of 12 is clamped to 5; under 258 it stays at 0 and the width no longer
    // suffices.
    const bool barShows = cy - 10 < size.cy;
    const int left = barShows ? std::clamp(static_cast<int>(cx - size.cx - kGradationBarWidth), 0, 5) : 5;
    RECT outer { left, 5, cx, cy - 5 };
    m_view->SetAutoLayout(FALSE);
    m_view->SetLayoutRect(&outer);
    m_view->MoveWindow(&outer, TRUE);
}

// The fill kind is passed on even when it is no gradation; Set then shows the kind buttons alone,
// and clicking one starts the gradation.
void TextColorGradeWnd::ShowRecord() { m_gradation->Set(m_record->fillKind, m_record->gradation1, m_record->gradation2); }

LRESULT TextColorGradeWnd::OnGradationChanged(WPARAM wParam, LPARAM lParam)
{
    if (!m_record || !lParam || reinterpret_cast<HWND>(wParam) != m_gradation->GetSafeHwnd())
        return 0;
    // The state belongs to the gradation panel, so its values are copied now and the pointer is
    // not kept. The texture flag is cleared as well, because it outranks the fill kind in the
    // tab's ShowRecord.
    const auto* state = reinterpret_cast<const GradationState*>(lParam);
    m_record->gradation1 = state->start;
    m_record->gradation2 = state->end;
    m_record->fillKind = state->kind;
    m_record->textureFlag = false;
    TellTab();
    return 0;
}

// ---- the colour tab

BEGIN_MESSAGE_MAP(TextColorPanelWnd, TextTabWnd)
    ON_MESSAGE(WM_COLOR_PANEL_CHANGED, OnColorPanelChanged)
END_MESSAGE_MAP()

TextColorPanelWnd::TextColorPanelWnd() : TextTabWnd("Change Text Color  Palette", RECT { 0, 0, 200, 300 }) { }
TextColorPanelWnd::~TextColorPanelWnd() = default;

void TextColorPanelWnd::CreateControls()
{
    // The order follows the Radio enum, since OnCommand casts the button's index to a Radio and
    // SelectRadio compares the two.
    const RECT radios[3] = { { 10, 7, 24, 21 }, { 130, 7, 144, 21 }, { 10, 32, 24, 46 } };
    const UINT texts[3] = { IDS_PALETTE_SOLID, IDS_PALETTE_TEXTURE, IDS_PALETTE_GRADATION };
    for (int i = 0; i < 3; ++i)
        m_radios[i] = MakeChoiceButton(this, radios[i], "RadioButton14.bmp", texts[i], Label::kPlain, kBackground);
    m_solid = std::make_unique<TextColorSolidWnd>();
    m_solid->CreatePanel(this, "Change Text Color Solid Palette");
    m_texture = std::make_unique<TextColorTextureWnd>();
    m_texture->CreatePanel(this, "Change Text Color Texture Palette");
    m_grade = std::make_unique<TextColorGradeWnd>();
    m_grade->CreatePanel(this, "Change Text Color Grade Palette");
    m_favourite = MakeFavouriteButton(this, RECT { 33, 234, 233, 264 });
    // This comes last because it touches the radio buttons, the three sub-panels and the favourite
    // button.
    SelectRadio(kSolid);
}

void TextColorPanelWnd::DestroyControls()
{
    DestroyChildren(m_radios[0], m_radios[1], m_radios[2], m_solid, m_texture, m_grade, m_favourite);
}

// The texture flag is tested first and wins whatever the fill kind is. Without it, 3, 5 and 6 give
// the gradation, and other kinds, 1 among them, fall back to solid.
void TextColorPanelWnd::ShowRecord()
{
    Radio radio = kSolid;
    if (m_record->textureFlag)
        radio = kTexture;
    else if (m_record->fillKind == 3 || m_record->fillKind == 5 || m_record->fillKind == 6)
        radio = kGradation;
    SelectRadio(radio);
}

void TextColorPanelWnd::SelectRadio(Radio radio)
{
    // Set before the calls below, as ShowSubPanel and Layout both read it. Nothing is written to
    // the record here.
    m_radio = radio;
    for (int i = 0; i < 3; ++i)
        m_radios[i]->SetState(i == radio ? 1 : 0);
    ShowSubPanel();
    Layout();
    Invalidate(FALSE);
}

void TextColorPanelWnd::ShowSubPanel()
{
    TextColorSubPanel* panels[3] = { m_solid.get(), m_texture.get(), m_grade.get() };
    for (int i = 0; i < 3; ++i)
        panels[i]->ShowWindow(i == m_radio ? SW_SHOW : SW_HIDE);
    // Only the chosen panel is given the record. The hidden ones may show old values, which is
    // harmless because choosing one binds the record again and reloads its controls.
    if (m_record)
        panels[m_radio]->SetData(m_record);
}

// Moves only the chosen sub-panel; a hidden one gets its place when SelectRadio next shows it. In
// a client 400 high, the solid panel runs from 47 to 227 with the favourite button at 229. The
// other panels run from 47 to 373 with the button at 368, over the 5 pixels they leave empty at
// their bottom.
void TextColorPanelWnd::Layout()
{
    CRect client;
    GetClientRect(&client);
    const RECT area { client.left + 1, client.top + 47, client.right - 1, client.bottom - 27 };
    const int width = area.right - area.left;
    const int height = std::max<int>(0, area.bottom - area.top);
    int favouriteTop = client.bottom - 32;
    if (m_radio == kSolid) {
        m_solid->MoveWindow(area.left, area.top, width, kSolidHeight, TRUE);
        favouriteTop = area.top + kSolidHeight + 2;
    } else {
        TextColorSubPanel* shown = m_radio == kTexture ? static_cast<TextColorSubPanel*>(m_texture.get()) : m_grade.get();
        shown->MoveWindow(area.left, area.top, width, height, TRUE);
    }
    if (m_favourite)
        m_favourite->MoveWindow(33, favouriteTop, 200, 30, TRUE);
}

void TextColorPanelWnd::PlaceControls(int, int)
{
    // The favourite button is the last control made, so its presence means the others Layout uses
    // exist too; a size change that comes earlier is skipped.
    if (m_favourite)
        Layout();
}

BOOL TextColorPanelWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0) {
        const HWND from = reinterpret_cast<HWND>(lParam);
        for (int i = 0; i < 3; ++i)
            if (m_radios[i] && from == m_radios[i]->GetSafeHwnd()) {
                // Choosing a kind changes nothing in the text until a colour or texture is picked.
                SelectRadio(static_cast<Radio>(i));
                return TRUE;
            }
    }
    return TextTabWnd::OnCommand(wParam, lParam);
}

// The sub-panel has already written the record, so what remains is to find the sender by its
// window and raise the flag for that fill.
LRESULT TextColorPanelWnd::OnColorPanelChanged(WPARAM wParam, LPARAM)
{
    const HWND from = reinterpret_cast<HWND>(wParam);
    if (!m_record)
        return 0;
    if (from == m_solid->GetSafeHwnd())
        Changed(TextChangeFlags::kSolidColor);
    else if (from == m_texture->GetSafeHwnd())
        Changed(TextChangeFlags::kTexture);
    else if (from == m_grade->GetSafeHwnd())
        Changed(TextChangeFlags::kGradation);
    return 0;
}

// Defined here rather than in the header, which only forward-declares the button and picker
// classes: unique_ptr needs the complete types to delete them.
TextGradationWnd::TextGradationWnd() = default;
TextGradationWnd::~TextGradationWnd() = default;
