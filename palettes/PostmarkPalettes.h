// The postmark and illustration palettes.
//
// ChangePostmarkPalette: the one selected postmark: its kind in a list of
// previews, its colour, and its text lines (as many as the kind has); every
// change applies at once.
//
// NewIllustStampPalette: the New palette of both stamp tools. In its
// illustration mode the user picks a category (the stamp category files of
// the illustration folder) and an image; in its postmark mode a postmark
// kind, its colour and its lines. The choice goes to the tool settings at
// once and is kept in the "EditTool" settings.
#pragma once

#include "palettes/PaletteWnd.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class ColorPickerWnd;
class OriginalImageRenderWnd;
class PostmarkPicker;
class TImage;
class UIComboBox;
class UIEditCtrl;
class UIMenuButton;

namespace lum::palettes {
// One stamp category: its display name and its folder.
struct StampCategory {
    std::string name;
    std::string folder;
};
// The stamp categories of the illustration folder, in the combo box's order:
// files of version 2.0 or later only, the category named `otherName` (the
// last one read) moved to the end. A "path" that leaves the illustration
// folder (an absolute path or one with a ".." component) is refused.
std::vector<StampCategory> ReadStampCategories(const std::string& root, const std::string& otherName);
} // namespace lum::palettes

// The three line edits and their captions, shared by both palettes.
class PostmarkLines {
public:
    static constexpr int kMaxChars = 30;
    void Create(CWnd* parent, int firstTop);
    void Destroy();
    // Shows lines 1 to n (0 to 3), hides the others; their texts stay.
    void ShowLines(int count);
    int Count() const { return m_count; }
    std::string Text(int line) const;
    void SetText(int line, const std::string& text);
    // The edit after `from` on Tab among the shown ones; `from` itself when none.
    HWND NextOnTab(HWND from) const;
    UIEditCtrl* Edit(int line) const { return m_edits[static_cast<size_t>(line)].get(); }
    // Frames around the shown edits and their captions.
    void Paint(CDC* dc, const std::string& format) const;

private:
    std::array<std::unique_ptr<UIEditCtrl>, 3> m_edits;
    int m_count { 3 };
    int m_top { 0 };
};

// What both postmark palettes hold: the picker of the postmark kinds, the line
// edits (Tab moves among the shown ones) and the postmark colour.
class PostmarkPaletteWnd : public PaletteWnd {
public:
    ~PostmarkPaletteWnd() override;
    PostmarkPicker* Postmarks() const { return m_postmarks.get(); }
    PostmarkLines& Lines() { return m_lines; }
    ColorPickerWnd* ColorPicker() const { return m_colorPicker.get(); }

protected:
    PostmarkPaletteWnd(const char* title, UINT id);
    // The line edits from `linesTop` down, the picker in `pickerRect`, the
    // colour picker (the layout places it).
    void CreatePostmarkControls(int linesTop, const RECT& pickerRect);
    void DestroyControls() override;
    // Frames and captions of the shown line edits.
    void PaintLines(CDC* dc) const { m_lines.Paint(dc, m_lineFormat); }
    // Puts the colour picker's lower edge at `bottom`, 5 pixels in from the left.
    void PlaceColorPicker(int bottom);
    afx_msg LRESULT OnTabKey(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<PostmarkPicker> m_postmarks;
    PostmarkLines m_lines;
    std::unique_ptr<ColorPickerWnd> m_colorPicker;

private:
    std::string m_lineFormat;
};

class ChangePostmarkPalette : public PostmarkPaletteWnd {
public:
    ChangePostmarkPalette();
    ~ChangePostmarkPalette() override;
    // Reads the first selected glyph into the palette; FALSE when it is not of
    // the palette's kind.
    BOOL InitFromSelection();
    BOOL UpdateFromSelection() override { return InitFromSelection(); }
    BOOL ReadPostmark();
    void ApplyPostmark();
    PostmarkPicker* Picker() const { return Postmarks(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void CreateControls() override;
    void PlaceControls(int cx, int cy) override;
    void Paint(CDC* dc, const CRect& client) override;
    afx_msg LRESULT OnItemPicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnValueChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    int32_t m_kind { 0 };
    uint32_t m_color { 0 };
    std::array<std::string, 3> m_texts;
    bool m_edited { false };
};

class NewIllustStampPalette : public PostmarkPaletteWnd {
public:
    NewIllustStampPalette();
    ~NewIllustStampPalette() override;
    void SetMode(UINT command);
    void ApplyIllustration();
    void ApplyPostmark();
    int GetMode() const { return m_mode; }
    const std::vector<lum::palettes::StampCategory>& Categories() const { return m_categories; }
    UIComboBox* CategoryBox() const { return m_combo.get(); }
    OriginalImageRenderWnd* Grid() const { return m_grid.get(); }
    uint32_t GetColor() const { return m_color; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void CreateControls() override;
    void KeepSettings() override;
    void DestroyControls() override;
    void PlaceControls(int cx, int cy) override;
    void Shown() override;
    void Paint(CDC* dc, const CRect& client) override;
    afx_msg LRESULT OnItemPicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnValueChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void LoadCategories(const std::string& saved);
    void ShowCategory(int index);
    void ShowMode();

    std::unique_ptr<UIMenuButton> m_modeButton;
    std::unique_ptr<OriginalImageRenderWnd> m_grid;
    std::unique_ptr<UIComboBox> m_combo;
    int m_mode { 4 };
    std::string m_captions[2];
    std::unique_ptr<TImage> m_headers[2];
    std::vector<lum::palettes::StampCategory> m_categories;
    std::unique_ptr<TImage> m_preview;
    uint32_t m_color { 255 };
};
