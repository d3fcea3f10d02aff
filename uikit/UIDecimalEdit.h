// The font-size field of the text palette: an edit control that takes digits,
// one point and a leading minus sign, and rounds and range-checks its number
// when the field is left. Without the focus it shows the number with thousands
// separators, a prefix and a suffix.
#pragma once

#include "afxctrl.h"

#include <string>

class UIDecimalEdit : public CEdit {
public:
    UIDecimalEdit() = default;

    BOOL PreTranslateMessage(MSG* msg) override;

    // Stores only; the next commit or display applies it.
    void SetRange(double minimum, double maximum)
    {
        m_min = minimum;
        m_max = maximum;
    }
    void SetValue(double value);
    void SetAllowNegative(BOOL allow) { m_allowNegative = allow; }
    void SetFormat(short decimals, BOOL grouping);
    void SetPrefix(const CString& prefix);
    void SetSuffix(const CString& suffix);
    // Takes the typed text as the value, rounded to the decimals and kept in the
    // range, and shows the display form; an empty text marks the value not valid.
    void Commit();

    double GetValue() const { return m_value; }
    // FALSE after the field was left empty.
    BOOL IsValid() const { return m_valid; }

    // The value as shown without the focus (`display`: separators, prefix and
    // suffix) or while editing.
    std::string FormatValue(bool display) const;
    // Whether typing `ch` at `start` is allowed, the text holding a point or not.
    BOOL AcceptsChar(UINT ch, int start, bool hasPoint) const;

protected:
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg LRESULT OnPaste(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSetFocusReflect();
    afx_msg void OnKillFocusReflect();
    afx_msg void OnChangeReflect();
    DECLARE_MESSAGE_MAP()

    // Shows the value in that form; a value that is written outside the range
    // becomes the bound, shown plainly and selected.
    void ShowForm(bool display);
    std::string CurrentText() const;

    BOOL m_hasPoint { FALSE };
    short m_decimals { 3 };
    BOOL m_grouping { TRUE };
    std::string m_prefix;
    double m_value { 0 };
    BOOL m_valid { TRUE };
    std::string m_suffix;
    BOOL m_allowNegative { TRUE };
    double m_max { 100.0 };
    double m_min { 0 };
};
