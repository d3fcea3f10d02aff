/*
 * Builds the tool buttons from a table, one under another, and turns a press into a tool type for
 * the host. OnCommand finds the pressed button by its window, lights it, calls the callback and
 * then gives the focus back, in that order. PressToolButton changes only the look, so the host can
 * call it without the choice coming back to it. The table here, kButtonTypes in the header and
 * ButtonIndex must agree on the button order.
 */
#include "palettes/ToolSelectorDlg.h"

#include "uikit/UIBitmapButton.h"

#include "editor/EditDataStore.h"
#include "resources/palette_ids.h"

#include <utility>

namespace {

struct SelectorButtonFace {
    const char* picture;
    UINT tooltip;
};
constexpr SelectorButtonFace kSelectorFaces[6] = {
    { "Palette_Select.bmp", IDS_PALETTE_TOOL_SELECT },
    { "Palette_Pen.bmp", IDS_PALETTE_TOOL_PEN },
    { "Palette_Text.bmp", IDS_PALETTE_TOOL_TEXT },
    { "Palette_Stamp.bmp", IDS_PALETTE_TOOL_STAMP },
    { "Palette_Figure.bmp", IDS_PALETTE_TOOL_SHAPE },
    { "Palette_Calendar.bmp", IDS_PALETTE_TOOL_CALENDAR },
};
constexpr SIZE kButtonSize { 30, 35 };
constexpr int kButtonGap = 3;

} // namespace

BEGIN_MESSAGE_MAP(ToolSelectorDlg, FloatingPalette)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

ToolSelectorDlg::ToolSelectorDlg(CWnd* host, ToolChosen chosen, POINT position)
    : m_host(host), m_chosen(std::move(chosen)), m_rect { position.x, position.y, position.x + kSize.cx, position.y + kSize.cy }
{
}

int ToolSelectorDlg::ButtonIndex(int type)
{
    // The inverse of kButtonTypes: type 4 sits at index 3 and type 3 at index 4. A type without a
    // button gives -1.
    switch (type) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 4:
    case 5: return 3;
    case 3: return 4;
    case 7: return 5;
    default: return -1;
    }
}

UIBitmapButton* ToolSelectorDlg::ButtonOf(int type) const
{
    const int index = ButtonIndex(type);
    return index < 0 || static_cast<size_t>(index) >= m_buttons.size() ? nullptr : m_buttons[static_cast<size_t>(index)].get();
}

BOOL ToolSelectorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LoadBackground("Palette_Base.bmp");
    for (int i = 0; i < 6; ++i) {
        // A button starts every 35 + 3 = 38 pixels, so the last one, i = 5, spans 208 to 243 in a
        // window 248 high.
        const int top = 18 + i * (kButtonSize.cy + kButtonGap);
        AddButton(RECT { 5, top, 5 + kButtonSize.cx, top + kButtonSize.cy }, kSelectorFaces[i].picture, kSelectorFaces[i].tooltip);
    }
    PressToolButton(0);
    MoveWindow(&m_rect, FALSE);
    // The corners of the picture are rounded; the window follows them, so
    // that no square corner of the desktop's colour shows.
    ::SetWindowRgn(m_hWnd, ::CreateRoundRectRgn(0, 0, kSize.cx + 1, kSize.cy + 1, 4, 4), FALSE);
    KeepOnScreen();
    HookClicks(&ToolSelectorMouseHook);
    ShowWindow(SW_SHOWNA);
    return TRUE;
}

void ToolSelectorDlg::PressToolButton(int type)
{
    UIBitmapButton* chosen = ButtonOf(type);
    if (!chosen)
        return;
    for (auto& button : m_buttons)
        button->SetState(button.get() == chosen ? 1 : 0);
}

BOOL ToolSelectorDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The buttons' clicks come with a wParam of 0, so the pressed one is told by its window in
    // lParam.
    if (wParam == 0 && m_host) {
        const HWND from = reinterpret_cast<HWND>(lParam);
        for (size_t i = 0; i < m_buttons.size(); ++i)
            if (m_buttons[i]->GetSafeHwnd() == from) {
                const int type = kButtonTypes[i];
                PressToolButton(type);
                if (m_chosen)
                    m_chosen(type);
                ReturnFocus();
                break;
            }
    }
    return CDialog::OnCommand(wParam, lParam);
}

HWND ToolSelectorDlg::FocusTarget() const { return m_host ? m_host->GetSafeHwnd() : nullptr; }

void ToolSelectorDlg::OnDestroy()
{
    // The place is read while the window still exists, in screen coordinates.
    RECT window {};
    GetWindowRect(&window);
    lum::editor::EditDataStore::Instance().SaveToolSelectorPos(POINT { window.left, window.top });
    Default();
    DestroyButtons();
}
