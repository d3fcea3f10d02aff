// The program's message box: a skinned modal dialog that takes a text and the
// system's message-box style word (button set and icon), sizes itself to the
// text and answers the system's command ids.
#pragma once

#include "afxstr.h"
#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"

class UIMessageBoxDlg : public UIDialog {
public:
    // The button sets of the style word's low four bits.
    enum ButtonSet { kOk = 0, kOkCancel = 1, kAbortRetryIgnore = 2, kYesNoCancel = 3, kYesNo = 4, kRetryCancel = 5 };
    static constexpr int kButtonWidth = 93;
    static constexpr int kButtonHeight = 21;

    UIMessageBoxDlg(LPCSTR text, UINT style, UINT helpContext = 0);
    // The text is the string `textId` of the resource library.
    UIMessageBoxDlg(UINT textId, UINT style, UINT helpContext = 0);
    ~UIMessageBoxDlg() override;

    // The window title; the application's title when left empty.
    void SetCaption(LPCSTR caption);

    int GetButtonSet() const { return m_buttonSet; }
    HICON GetIcon() const { return m_icon; }
    const CString& GetText() const { return m_text; }
    // The message's place in the client area, as measured at initialisation.
    const RECT& GetTextRect() const { return m_textRect; }
    int GetMinWidth() const { return m_minWidth; }
    // The field that shows a text too tall for the screen; null otherwise.
    HWND GetScrollingText() const { return m_scrollingText.m_hWnd; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg void OnButton1();
    afx_msg void OnButton2();
    afx_msg void OnButton3();
    DECLARE_MESSAGE_MAP()

private:
    void ApplyStyle(UINT style);
    // The first layout, before the size is known.
    void PlaceButtonsInitially();
    // The layout for a window of width w and height h.
    void PlaceButtons(int w, int h);
    void PlaceButton(UIFlatButton& button, int x, int y);
    // The text in a read-only field that scrolls, at `rect` of the client area.
    bool ShowScrollingText(const RECT& rect);

    UIFlatButton m_buttons[3];
    CEdit m_scrollingText; // only for a text taller than the screen
    CString m_caption;
    CString m_text;
    int m_buttonSet { kOk };
    UINT m_helpContext { 0 }; // kept from the caller; nothing reads it
    int m_minWidth { 0 };
    RECT m_windowRect {};
    RECT m_textRect {};
    UINT m_textFormat { 0 };
    HICON m_icon { nullptr };
};
