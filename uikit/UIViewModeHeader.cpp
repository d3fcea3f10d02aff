/*
 * Builds a row of image buttons when the header window is created, keeps them against the right
 * edge on a resize, and destroys them with the window. A button's click arrives as WM_COMMAND with
 * the button's window in lParam; the header sends its own numbered command to its parent and then
 * marks that button as on. A slot in m_buttons stays null when its button could not be created, so
 * users of the slots test them first.
 */
#include "uikit/UIViewModeHeader.h"

#include "afxmsg.h"
#include "resources/uikit_dialogs_ids.h"
#include "uikit/UIBitmapButton.h"

#include <string>

namespace {

const char* const kImages[UIViewModeHeader::kModeCount] = { "ViewMultiple1.bmp", "ViewMultiple2.bmp",
                                                             "ViewMultiple3.bmp", "ViewDetail.bmp" };
const UINT kTooltips[UIViewModeHeader::kModeCount] = { IDS_VIEW_MODE_SMALL, IDS_VIEW_MODE_MEDIUM,
                                                       IDS_VIEW_MODE_LARGE, IDS_VIEW_MODE_DETAIL };

bool IsMode(int mode) { return mode >= 0 && mode < UIViewModeHeader::kModeCount; }

} // namespace

IMPLEMENT_DYNAMIC(UIViewModeHeader, UIMessageHeader)

BEGIN_MESSAGE_MAP(UIViewModeHeader, UIMessageHeader)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

UIViewModeHeader::UIViewModeHeader() = default;

// Defined here because destroying the unique_ptr array needs the complete UIBitmapButton, which
// the header only declares.
UIViewModeHeader::~UIViewModeHeader() = default;

UIBitmapButton* UIViewModeHeader::GetViewButton(int mode) const
{
    return IsMode(mode) ? m_buttons[mode].get() : nullptr;
}

void UIViewModeHeader::SetViewMode(int mode)
{
    // A mode outside 0 to 3 matches no button, so it turns them all off.
    for (int i = 0; i < kModeCount; ++i) {
        if (m_buttons[i])
            m_buttons[i]->SetState(i == mode ? 1 : 0);
    }
}

void UIViewModeHeader::EnableViewButton(int mode, BOOL enable)
{
    if (IsMode(mode) && m_buttons[mode])
        m_buttons[mode]->Enable(enable);
}

BOOL UIViewModeHeader::OnCommand(WPARAM wParam, LPARAM lParam)
{
    for (int mode = 0; mode < kModeCount; ++mode) {
        // The window test keeps a command with a zero lParam, such as one from a menu, from
        // matching a button that has no window.
        if (m_buttons[mode] && m_buttons[mode]->m_hWnd
            && reinterpret_cast<HWND>(lParam) == m_buttons[mode]->m_hWnd) {
            // Sent, not posted: the parent has handled the command before the buttons change. Mode
            // 2 gives 701 + 2 = 703.
            if (HWND parent = ::GetParent(m_hWnd))
                ::SendMessage(parent, WM_COMMAND, kFirstCommand + static_cast<UINT>(mode), 0);
            SetViewMode(mode);
        }
    }
    return UIMessageHeader::OnCommand(wParam, lParam);
}

int UIViewModeHeader::OnCreate(LPCREATESTRUCT create)
{
    if (UIMessageHeader::OnCreate(create) == -1)
        return -1;
    for (int mode = 0; mode < kModeCount; ++mode) {
        auto button = std::make_unique<UIBitmapButton>();
        RECT rect { 0, 0, kButtonSize, kButtonSize };
        // A failed button leaves its slot null; the header is still created.
        if (!button->Create(&rect, this, 0))
            continue;
        button->LoadSkin(kImages[mode]);
        button->SetToolTip(kTooltips[mode]);
        m_buttons[mode] = std::move(button);
    }
    // The title stops before the buttons.
    SetTextMargins(0, 0, kModeCount * kButtonSize + 5, 0, 0);
    return 0;
}

void UIViewModeHeader::OnSize(UINT type, int cx, int cy)
{
    UIMessageHeader::OnSize(type, cx, cy);
    RECT client {};
    GetClientRect(&client);
    for (int mode = 0; mode < kModeCount; ++mode) {
        if (!m_buttons[mode] || !m_buttons[mode]->m_hWnd)
            continue;
        // With client.right at 300, mode 3 sits at 300 - 5 - 19 = 276 and mode 0 at 276 - 3 * 19 =
        // 219. That is 81 pixels from the edge, the same width as the text margin set in OnCreate.
        const int x = client.right - 5 - kButtonSize - (kModeCount - 1 - mode) * kButtonSize;
        m_buttons[mode]->MoveWindow(x, client.top + 2, kButtonSize, kButtonSize, TRUE);
    }
}

void UIViewModeHeader::OnDestroy()
{
    // The slots end up null, so a later SetViewMode or GetViewButton finds no stale button.
    for (auto& button : m_buttons) {
        if (button && button->m_hWnd)
            button->DestroyWindow();
        button.reset();
    }
    UIMessageHeader::OnDestroy();
}
