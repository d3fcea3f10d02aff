// The converter's modeless progress: which photo goes where, a bar for the
// photo and one for the whole run (which never goes back), "n / count", and
// the time left, which is shown once the first photo is done (counted in
// whole photos) and then only when it drops or grows by more than five
// seconds (so it does not flicker).
// Cancel only marks the run cancelled: the converter stops at the next photo
// and the caller destroys the dialog.
#pragma once

#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIProgressCtrl.h"

#include <string>
#include <vector>

class ImageConverterProgressDlg : public UIDialog {
public:
    explicit ImageConverterProgressDlg(CWnd* parent = nullptr);
    ~ImageConverterProgressDlg() override;

    BOOL Create(CWnd* parent);
    void SetTotal(int count);
    void SetFileLists(const std::vector<std::string>& sources, const std::vector<std::string>& destinations);
    // `percent` of photo `index` (zero-based) is done.
    void SetProgress(int percent, int index);
    // `done` hundredths of a photo are done in all (photos are made side by
    // side, ahead of the one named): the run's bar follows it when it is
    // ahead of what SetProgress showed.
    void SetRunProgress(int done);
    BOOL IsCancelled() const { return m_cancelled; }

    // Seconds left after `elapsedMs` for `done` hundredths of `count` photos;
    // -1 before anything is done.
    static int RemainingSeconds(DWORD elapsedMs, int done, int count);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()

private:
    void ShowRemaining(int done);

    DWORD m_start { 0 };
    int m_shownSeconds { -1 };
    int m_shownDone { 0 }; // on the run's bar, in hundredths of a photo
    BOOL m_cancelled { FALSE };
    std::vector<std::string> m_sources;
    std::vector<std::string> m_destinations;
    UIProgressCtrl m_fileBar;
    UIProgressCtrl m_allBar;
    UIFlatButton m_cancel;
};
