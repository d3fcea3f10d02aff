// The small yellow hint that shows a font face's name in the user-interface
// font while the mouse rests on that face in the font list (symbol faces show
// no letters in their own preview).
#pragma once

#include "afxwin.h"

#include <string>

class UIBalloonWnd : public CWnd {
public:
    UIBalloonWnd() = default;

    // A hidden top-most pop-up owned by `parent`.
    BOOL Create(const RECT& rect, CWnd* parent);
    // None is ignored.
    void SetText(const char* text);
    const std::string& GetText() const { return m_text; }
    // Shows the text near the cursor without activating, kept left of the list's
    // right edge; both in screen coordinates.
    void Show(POINT cursor, const RECT& list);
    void Hide();

    // The window rectangle Show gives a hint of that size.
    static CRect Place(POINT cursor, const RECT& list, SIZE size);

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    void Draw(CDC* dc);

    std::string m_text;
    int m_width { 0 };
    int m_height { 0 };
};
