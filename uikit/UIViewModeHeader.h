// A message header with four small image buttons at its right end that
// switch the view mode of the pane below (three thumbnail sizes and a detail
// view); a click tells the parent by WM_COMMAND 701 to 704.
#pragma once

#include "uikit/UIMessageHeader.h"

#include <memory>

class UIBitmapButton;

class UIViewModeHeader : public UIMessageHeader {
    DECLARE_DYNAMIC(UIViewModeHeader)
public:
    static constexpr int kModeCount = 4;
    static constexpr int kButtonSize = 19;
    static constexpr UINT kFirstCommand = 701;

    UIViewModeHeader();
    ~UIViewModeHeader() override;

    // The button of `mode` (0 to 3) on, the others off.
    void SetViewMode(int mode);
    void EnableViewButton(int mode, BOOL enable);
    UIBitmapButton* GetViewButton(int mode) const;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<UIBitmapButton> m_buttons[kModeCount];
};
