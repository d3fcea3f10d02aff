// The value field of the adjustment dialogs: an edit control holding a number
// within a range. It refuses every keystroke, deletion and paste that would make
// its text an out-of-range number, shows the bare number while it has the focus
// and a decorated one without it, and passes EN_CHANGE to its parent only when
// the value really changed.
#pragma once

#include "afxctrl.h"

#include <cfloat>
#include <string>

// The clipboard's CF_TEXT, empty when it holds none; for the numeric fields'
// paste checks.
std::string ClipboardTextOf(HWND owner);

// The number fields take and show a decimal point whatever the user's locale
// (the program runs in it, and one with a decimal comma would read "2.5" as 2
// and show 1.5 as "1,5", which the fields refuse to take back).
// The value with that many decimals, as "%.*f" writes it in the C locale.
std::string NumEditText(double value, int decimals);
// The number at the start of the text, as atof reads it in the C locale.
double NumEditNumber(const std::string& text);

class UINumEdit : public CEdit {
public:
    UINumEdit() = default;

    // A right-aligned child edit at the rectangle.
    BOOL Create(const RECT* rect, CWnd* parent, UINT id);
    // Takes the place of the parent's item `placeholderId`, which is destroyed;
    // FALSE when there is no such item.
    BOOL CreateOver(UINT placeholderId, CWnd* parent, UINT id);

    void SetMin(double minimum) { m_min = minimum; }
    void SetMax(double maximum) { m_max = maximum; }
    void SetPrecision(int precision) { m_precision = precision; }
    // 0: typing may make texts of any length.
    void SetMaxLength(int length) { m_maxLength = length; }
    // Limited to the range; stored and shown when it differs or `force` is set.
    void SetValue(double value, BOOL decorated, BOOL force);
    double GetValue() const { return m_value; }

    // Whether typing `ch` over the selection [start, end) of `text` is allowed.
    BOOL AcceptsChar(const std::string& text, int start, int end, UINT ch) const;
    // Whether the text without [start, end) still holds an allowed number.
    BOOL AcceptsDeletion(const std::string& text, int start, int end) const;

protected:
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg LRESULT OnClearOrCut(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPaste(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSetFocusReflect();
    afx_msg void OnKillFocusReflect();
    afx_msg BOOL OnChangeReflect();
    DECLARE_MESSAGE_MAP()

    std::string FormText(bool decorated) const;
    void ShowText(bool decorated);
    std::string CurrentText() const;
    bool InRange(double value) const;

    double m_value { 0 };
    double m_min { -DBL_MAX };
    double m_max { DBL_MAX };
    int m_precision { 0 };
    int m_maxLength { 0 };
    std::string m_prefix;
    std::string m_suffix;
    BOOL m_leadBytePending { FALSE };
    // While the control writes one of its own forms: that text is no typing.
    bool m_showing { false };
};
