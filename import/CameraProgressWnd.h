// The modeless window that shows a camera transfer: "picture n of m", a bar
// and Cancel, which asks before it stops the transfer after the current
// picture.
#pragma once

#include "uikit/UIDialog.h"

#include <memory>

class UIProgressCtrl;

class CameraProgressWnd : public UIDialog {
public:
    explicit CameraProgressWnd(int count, CWnd* parent = nullptr);
    ~CameraProgressWnd() override;

    BOOL OnInitDialog() override;
    bool IsCancelled() const { return m_cancelled; }
    // After a failed picture: stops without asking.
    void Abort();

protected:
    afx_msg LRESULT OnProgressStep(WPARAM done, LPARAM total);
    afx_msg void OnCancelButton();
    void OnOK() override { }
    void OnCancel() override { OnCancelButton(); }
    DECLARE_MESSAGE_MAP()

private:
    int m_count;
    bool m_cancelled { false };
    std::unique_ptr<UIProgressCtrl> m_progress;
};

// Hands out the calling thread's waiting messages, so that windows stay
// alive during a long step on the user-interface thread.
void DispatchWaitingMessages();
