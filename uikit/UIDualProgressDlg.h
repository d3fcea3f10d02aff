// The modeless two-bar progress dialog of print jobs, with a cancel button.
// The job's worker updates it through its operations (the messages cross to
// the dialog's thread), polls IsCancelled, and ends it by posting
// WM_WORK_DONE (wParam nonzero: cancelled).
#pragma once

#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIProgressCtrl.h"

#include <atomic>
#include <memory>

class UIDualProgressDlg : public UIDialog {
public:
    // Told once the dialog has been initialised.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnProgressDialogReady(UIDualProgressDlg* dialog) = 0;
    };

    UIDualProgressDlg();
    ~UIDualProgressDlg() override;

    // Sets the text above the first bar and repaints it.
    virtual void SetMessage(LPCSTR text);
    // Makes the dialog on `parent` (null: the application's main window) and
    // shows it centred across the parent and raised above its middle.
    virtual BOOL Create(CWnd* parent);
    virtual void SetValue(DWORD_PTR value) { m_value = value; }
    virtual void SetListener(Listener* listener) { m_listener = listener; }
    virtual BOOL IsCancelled() { return m_cancelled.load(); }
    // The first bar (SetRange and SetPos, also called SetFirstRange and
    // SetFirstPos) and the second (also called SetSecondRange and SetSecondPos).
    virtual void SetRange(int low, int high);
    // Also shows whether the job is being cancelled.
    virtual void SetPos(int position);
    virtual void SetRange2(int low, int high);
    virtual void SetPos2(int position);
    // One bar only: the second bar is hidden and its label emptied.
    virtual void SetSingleBar(BOOL single) { m_singleBar = single; }

    DWORD_PTR GetValue() const { return m_value; }
    UIProgressCtrl* GetBar(int index) { return index == 0 ? m_bar1.get() : index == 1 ? m_bar2.get() : nullptr; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
    afx_msg LRESULT OnWorkDone(WPARAM cancelled, LPARAM);
    afx_msg void OnCancelButton();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<UIProgressCtrl> ReplacePlaceholder(UINT id);

    UIFlatButton m_cancel;
    std::atomic<BOOL> m_cancelled { FALSE }; // read by the job's worker
    DWORD_PTR m_value { 0 };
    Listener* m_listener { nullptr };
    std::unique_ptr<UIProgressCtrl> m_bar1;
    std::unique_ptr<UIProgressCtrl> m_bar2;
    BOOL m_singleBar { FALSE };
};
