// The cells of the print scenes: a layout template with its texts under it
// (RenderCellTemplate, the template chooser) and a photo with its number of
// copies and two buttons to change it (RenderCellPhotoSelect, the photo
// selection).
#pragma once

#include "render/RenderCell.h"

#include <string>

class RenderCellTemplate : public RenderCell {
public:
    void Layout(const RECT* rect) override;
    int Draw(CDC* dc, const RECT* clip, const POINT* cursor, BOOL pressed) override;

    // Each replaces the text with a copy; null clears it. The fourth is kept, not drawn.
    void SetText1(const char* text) { m_texts[0] = text ? text : ""; }
    void SetText2(const char* text) { m_texts[1] = text ? text : ""; }
    void SetText3(const char* text) { m_texts[2] = text ? text : ""; }
    void SetText4(const char* text) { m_texts[3] = text ? text : ""; }
    const std::string& GetText(int index) const { return m_texts[index & 3]; }

    static constexpr COLORREF kBackground = 0xFFFFFF;
    static constexpr COLORREF kTextBackground = 0xE1EBED;
    static constexpr COLORREF kBorder = 0xC2BCBC;
    static constexpr COLORREF kInnerFill = 0xC2BCBC;

private:
    std::string m_texts[4];
};

class RenderCellPhotoSelect : public RenderCell {
public:
    void Layout(const RECT* rect) override;
    // 0 the picture, 1 the first button, 2 the second, 3 the count, 4 the badge.
    int HitTest(const POINT* point, int mode) override;
    int Draw(CDC* dc, const RECT* clip, const POINT* cursor, BOOL pressed) override;

    // The copies while selected, else 0.
    int GetCount() const { return m_selected ? m_count : 0; }
    void SetCount(int count) { m_count = count; }
    // Above 1 one less; from 1 the cell leaves the selection (count 0).
    void DecrementCount();
    RECT GetCountRect() const;
    void SetButtonState(int button, BOOL pressed);
    BOOL GetButtonState(int button) const { return m_buttons[button & 1]; }

private:
    RECT Relative(const RECT& rect) const { return OffsetRectBy(rect, m_target.left, m_target.top); }

    int m_count { 1 };
    BOOL m_buttons[2] {};
};
