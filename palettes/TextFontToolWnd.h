// The panel in which the user picks the faces, the size, bold, italic,
// vertical writing, automatic size and the alignment of a text. It edits the
// record its owner binds (a text record with its change flags, or a
// calendar's text part) and posts WM_FONT_TOOL_CHANGED to the owner after
// every change; it never touches a glyph. Full mode adds the size,
// automatic-size and alignment controls; word mode cuts the panel down for
// the word palette.
//
// TextFontPanelWnd is the font tab of the Change Text palette around it.
#pragma once

#include "palettes/TextSettings.h"

#include "palettes/PanelWnd.h"
#include "palettes/TextTabWnd.h"

#include <memory>
#include <string>

class UIBitmapButton;
class UIDecimalEdit;
class UIHotFontCombo;

namespace lum::editor {
class EditDataStore;
}
namespace lum::palettes {
struct CalendarRecord;
}

class TextFontToolWnd : public SubPanelWnd {
public:
    static constexpr UINT kJapaneseListId = 1003;
    static constexpr UINT kLatinListId = 1006;
    static constexpr UINT kSizeEditId = 1087;
    static constexpr UINT_PTR kSizeTimer = 1;
    static constexpr UINT_PTR kPreviewTimer = 2;
    static constexpr UINT kPreviewDelay = 300;
    // The sizes the size box takes, in points.
    static constexpr double kLeastPoints = 1;
    static constexpr double kMostPoints = 300;

    TextFontToolWnd();
    ~TextFontToolWnd() override;

    void SetWordMode(bool word) { m_word = word; }
    BOOL Create(POINT origin, CWnd* owner, bool full);
    void SetTextSettings(lum::palettes::TextSettings* record, lum::palettes::TextChangeFlags* flags);
    void SetCalendarText(lum::palettes::CalendarRecord* record);

    // For tests and the palettes' own checks.
    UIDecimalEdit* SizeEdit() const { return m_sizeEdit.get(); }
    UIBitmapButton* BoldBox() const { return m_bold.get(); }
    UIBitmapButton* ItalicBox() const { return m_italic.get(); }
    UIBitmapButton* AutoSizeBox() const { return m_autoSize.get(); }
    UIBitmapButton* AlignButton(int group, int index) const;
    UIHotFontCombo* LatinList() const { return m_latinList.get(); }
    bool IsSizeTimerRunning() const { return m_sizeTimer != 0; }
    int HorizontalIndex() const { return m_horizontal; }
    int VerticalIndex() const { return m_vertical; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void CreateControls() override;
    void DestroyControls() override;
    void Paint(CDC* dc, const CRect& client) override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnFontChosen(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPreviewIdle(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ShowRecord();
    void ShowFaces(const std::string& latin, const std::string& japanese);
    void ShowSize(int32_t size, bool automatic);
    void ShowAlignment(int32_t fal);
    void ApplyWordLayout();
    void Notify();
    // A click on one of the tool's buttons, which changes the record; false
    // when `from` is none of them.
    bool PressButton(HWND from);
    // The full tool: the alignment buttons' choice and a size still being
    // typed go into the record with any change.
    void TakeAlignmentAndTypedSize();
    void WriteFaces(bool vertical);
    void OnSizeTyped();
    int32_t TypedSize() const;
    RECT SizeArea() const;
    UIBitmapButton* MakeBox(const RECT& rect, const char* picture, UINT text);
    // The face lists filled with the store's fonts (the Japanese list only
    // for a Japanese system).
    void CreateFaceLists(const lum::editor::EditDataStore& store);
    // The full tool's size box, auto-size box and six alignment buttons.
    void CreateSizeAndAlignment();

    bool m_full { false };
    bool m_word { false };
    bool m_japanese { false };
    lum::palettes::TextSettings* m_text { nullptr };
    lum::palettes::TextChangeFlags* m_flags { nullptr };
    lum::palettes::CalendarRecord* m_calendar { nullptr };
    std::string m_latinFace, m_japaneseFace;
    int m_horizontal { 0 };
    int m_vertical { 1 };
    UINT_PTR m_sizeTimer { 0 };
    // Set while the tool itself writes the size box: those updates are no typing.
    bool m_writingSize { false };
    bool m_autoSizeOn { false };

    std::unique_ptr<UIHotFontCombo> m_japaneseList;
    std::unique_ptr<UIHotFontCombo> m_latinList;
    std::unique_ptr<UIBitmapButton> m_verticalBox;
    std::unique_ptr<UIBitmapButton> m_bold;
    std::unique_ptr<UIBitmapButton> m_italic;
    std::unique_ptr<UIBitmapButton> m_autoSize;
    std::unique_ptr<UIDecimalEdit> m_sizeEdit;
    std::unique_ptr<UIBitmapButton> m_align[2][3];
    std::string m_labels[6];
};

class TextFontPanelWnd : public TextTabWnd {
public:
    TextFontPanelWnd();
    ~TextFontPanelWnd() override;
    TextFontToolWnd& Tool() { return m_tool; }

protected:
    void CreateControls() override;
    void DestroyControls() override;
    void ShowRecord() override;
    afx_msg LRESULT OnFontToolChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    TextFontToolWnd m_tool;
};
