// The small window shown over its owner while an online album request runs:
// a line of text and a Cancel button (hidden unless a request offers it).
// The owner is disabled while the window exists, and enabled and focused
// again when it closes.
// User-interface thread only.
#pragma once

#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"

class GlimmerpostWaitDlg : public UIDialog {
public:
    GlimmerpostWaitDlg();
    ~GlimmerpostWaitDlg() override;

    // Creates and shows the window over `owner` with the text.
    BOOL Open(HWND owner, const char* text);
    void SetText(const char* text);
    // Destroys the window with the end code (IDOK or IDCANCEL).
    void Close(int endCode);
    BOOL IsCancelPressed() const { return m_cancelPressed; }
    int GetEndCode() const { return m_endCode; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
    void OnOK() override { }
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void GiveBackOwner();

    HWND m_owner { nullptr };
    BOOL m_cancelPressed { FALSE };
    int m_endCode { 0 };
    UIFlatButton m_cancel;
};
