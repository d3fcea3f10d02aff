// The thin rounded strip above a scene's main pane: up to five text lines
// drawn over each other in one rectangle, each with its own alignment,
// colour and margins (a title on the left and a count on the right, say); a
// narrow strip shortens the title rather than drawing it over the count.
#pragma once

#include "afxwin.h"

#include <string>

class UIMessageHeader : public CWnd {
    DECLARE_DYNAMIC(UIMessageHeader)
public:
    static constexpr int kLineCount = 5;
    // Single line, vertically centred, end ellipsis, no prefix processing.
    static constexpr UINT kDefaultFormat = 0x8824;
    static constexpr COLORREF kDefaultTextColor = RGB(83, 83, 102);
    static constexpr COLORREF kDefaultBkColor = RGB(237, 235, 225);

    UIMessageHeader();
    ~UIMessageHeader() override;

    // A visible child window titled "UIMessageHeader".
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    // Lines outside 0 to 4 are ignored.
    void SetText(LPCSTR text, int line);
    void SetTextFormat(UINT format, int line);
    void SetTextColor(COLORREF color, int line);
    void SetTextMargins(int left, int top, int right, int bottom, int line);
    void SetBkColor(COLORREF color);

    const std::string& GetText(int line) const;
    RECT GetTextMargins(int line) const;
    // Where line `line` is drawn, in client coordinates.
    RECT GetLineRect(int line) const;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    struct Line {
        std::string text;
        UINT format { kDefaultFormat };
        COLORREF color { kDefaultTextColor };
        RECT margins {};
    };
    static bool IsLine(int line) { return line >= 0 && line < kLineCount; }
    void Changed();
    // Each line's rectangle and format as drawn: a single line aligned to the
    // right keeps the lines on its left from running into it.
    void ShareTheRow(CDC& dc, RECT* rects, UINT* formats) const;

    Line m_lines[kLineCount];
    COLORREF m_background { kDefaultBkColor };
};
