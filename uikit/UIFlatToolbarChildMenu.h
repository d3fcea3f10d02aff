// A title of the flat menu bar: a drop-down button of the bar's strip that
// shows its text in the bar's colours and font, latched while its drop-down
// is open.
#pragma once

#include "uikit/UIFlatToolbarChild.h"

class UIFlatToolbarMenu;

class UIFlatToolbarChildMenu : public UIFlatToolbarChild {
    DECLARE_DYNAMIC(UIFlatToolbarChildMenu)
public:
    UIFlatToolbarChildMenu();

    // A visible child of the bar with `text`, at least as large as its text in
    // the bar's title font (plus 8 across and 4 down).
    BOOL Create(const char* text, const RECT* rect, UIFlatToolbarMenu* bar, UINT id);

    void OnPopupOpened() override;
    void OnPopupClosed() override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()

private:
    UIFlatToolbarMenu* Bar() const;
};
