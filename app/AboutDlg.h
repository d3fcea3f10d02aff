// The about box: the program's name and the suite's version, read from the
// "Version=" line of "version.txt" in the suite's root folder.
#pragma once

#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"

class AboutDlg : public UIDialog {
public:
    explicit AboutDlg(CWnd* parent = nullptr);

    // The text after the first "Version=" of the first line holding it; empty
    // when the file or the line is missing.
    static CString ReadVersion(const char* rootFolder);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    UIFlatButton m_ok;
};
