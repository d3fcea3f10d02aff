// The modeless window that shows a camera transfer: "picture n of m", a bar
// and Cancel, which asks before it stops the transfer after the current
// picture.
#pragma once

#include "import/ImportProgressDlg.h"

class CameraProgressWnd : public ImportProgressDlg {
public:
    explicit CameraProgressWnd(int count, CWnd* parent = nullptr);
    ~CameraProgressWnd() override;

    bool IsCancelled() const { return m_cancelled; }
    // After a failed picture: stops without asking.
    void Abort();

protected:
    int GetTotal() const override { return m_count; }
    bool CanCancel() const override { return !m_cancelled; }
    void OnCancelAnswered(bool stop) override { m_cancelled = stop; }

private:
    int m_count;
    bool m_cancelled { false };
};

// Hands out the calling thread's waiting messages, so that windows stay
// alive during a long step on the user-interface thread.
void DispatchWaitingMessages();
