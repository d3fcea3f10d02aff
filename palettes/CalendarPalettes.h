// The calendar palettes.
//
// NewCalendarPalette: the user picks one of the stock calendar styles and the
// year and month of the next calendar; every pick, spin and showing hands the
// choice to the tool settings and puts the host in creation mode with the
// calendar button pressed.
//
// ChangeCalendarPalette: shows the one selected calendar; its text tab
// changes the weekday and holiday colours and the font, its options tab the
// first day of the week, the language of the names and the marks shown; every
// change applies at once as one undoable step. A button opens the holiday
// rules.
#pragma once

#include "palettes/CalendarRecord.h"
#include "palettes/PaletteWnd.h"

#include <memory>
#include <string>
#include <vector>

class CalendarTemplatePicker;
class ColorPickerWnd;
class TextFontToolWnd;
class UIBitmapButton;
class UISpinCtrl;

class NewCalendarPalette : public PaletteWnd {
public:
    NewCalendarPalette();
    ~NewCalendarPalette() override;
    void ApplyToTool();
    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    CalendarTemplatePicker* Picker() const { return m_picker.get(); }
    UISpinCtrl* YearSpin() const { return m_yearSpin.get(); }
    UISpinCtrl* MonthSpin() const { return m_monthSpin.get(); }

protected:
    void CreateControls() override;
    void DestroyControls() override;
    void PlaceControls(int cx, int cy) override;
    void Shown() override;
    void Paint(CDC* dc, const CRect& client) override;
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg LRESULT OnItemPicked(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CalendarTemplatePicker> m_picker;
    std::unique_ptr<UISpinCtrl> m_yearSpin, m_monthSpin;
    int m_year { 2000 };
    int m_month { 1 };
    std::string m_caption, m_yearUnit, m_monthUnit;
};

class CalendarTextPanel : public SubPanelWnd {
public:
    CalendarTextPanel();
    ~CalendarTextPanel() override;
    BOOL CreatePanel(CWnd* owner);
    void SetRecord(lum::palettes::CalendarRecord* record);
    void SelectSlot(int slot);
    int GetSlot() const { return m_slot; }
    int SlotCount() const { return m_japanese ? 8 : 7; }
    RECT SwatchRect(int slot) const;
    UIBitmapButton* Radio(int slot) const;
    ColorPickerWnd* Picker() const { return m_picker.get(); }
    TextFontToolWnd* FontTool() const { return m_font.get(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void CreateControls() override;
    void DestroyControls() override;
    void Paint(CDC* dc, const CRect& client) override;
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg LRESULT OnValueChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFontToolChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    POINT SlotPlace(int slot, bool swatch) const;

    lum::palettes::CalendarRecord* m_record { nullptr };
    bool m_japanese { false };
    std::unique_ptr<TextFontToolWnd> m_font;
    std::vector<std::unique_ptr<UIBitmapButton>> m_radios;
    std::unique_ptr<ColorPickerWnd> m_picker;
    uint32_t m_colors[8] {};
    int m_slot { 0 };
    std::string m_caption;
};

class CalendarOptionsPanel : public SubPanelWnd {
public:
    enum Control { kEnglish, kLocal, kSundayFirst, kMondayFirst, kHolidayNames, kAlmanac, kAlmanac0, kAlmanac5 = kAlmanac0 + 5,
        kOtherMonths, kControlCount };

    CalendarOptionsPanel();
    ~CalendarOptionsPanel() override;
    BOOL CreatePanel(CWnd* owner);
    void SetRecord(lum::palettes::CalendarRecord* record);
    UIBitmapButton* Button(Control control) const { return m_buttons[control].get(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void CreateControls() override;
    void DestroyControls() override;
    void Paint(CDC* dc, const CRect& client) override;

private:
    bool Run(Control control);

    lum::palettes::CalendarRecord* m_record { nullptr };
    bool m_japanese { false };
    std::unique_ptr<UIBitmapButton> m_buttons[kControlCount];
    std::string m_captions[3];
};

class ChangeCalendarPalette : public PaletteWnd {
public:
    ChangeCalendarPalette();
    ~ChangeCalendarPalette() override;
    BOOL UpdateFromSelection() override;
    BOOL ReadSelection();
    void ApplyChanges();
    void SelectTab(int index);
    const lum::palettes::CalendarRecord& Record() const { return m_record; }
    CalendarTextPanel* TextPanel() const { return m_text.get(); }
    CalendarOptionsPanel* OptionsPanel() const { return m_options.get(); }
    UIBitmapButton* TabButton(int index) const { return m_tabs[index].get(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void CreateControls() override;
    void DestroyControls() override;
    void PlaceControls(int cx, int cy) override;
    afx_msg LRESULT OnSubpaletteChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    lum::palettes::CalendarRecord m_record;
    std::unique_ptr<UIBitmapButton> m_tabs[2];
    std::unique_ptr<CalendarTextPanel> m_text;
    std::unique_ptr<CalendarOptionsPanel> m_options;
    std::unique_ptr<UIBitmapButton> m_holidays;
};
