// A dialog's group-box control drawn as a rounded frame with a tinted band
// behind its caption. Dialogs attach it to their existing group boxes
// (SubclassDlgItem); only the painting is its own.
#pragma once

#include "afxctrl.h"

class UIGroupBox : public CButton {
public:
    UIGroupBox() = default;

protected:
    void FillInterior(CDC& dc, const CRect& client);
    afx_msg void OnPaint();
    afx_msg LRESULT OnUpdateUIState(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
