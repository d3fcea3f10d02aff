// The question whether a file may be overwritten, asked by the batch
// converter: a picture, the template's text with the file's name in it, and
// four answers (yes, yes to all, no, cancel).
#pragma once

#include "afxctrl.h"
#include "afxstr.h"
#include "duzo_image.h"
#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"

class UIInfoDlg : public UIDialog {
public:
    // Runs modally and answers IDYES, IDNO, the yes-to-all id (231) or IDCANCEL.
    explicit UIInfoDlg(LPCSTR argument, CWnd* parent = nullptr);
    // Members end in reverse order: the picture, the argument, the buttons,
    // the two statics, then the dialog.
    ~UIInfoDlg() override;

    // The template's text with its "%s" replaced by `argument`; "%%" becomes "%".
    static CString FormatMessageText(const CString& format, const CString& argument);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnDestroy();
    afx_msg void OnYes();
    afx_msg void OnYesToAll();
    afx_msg void OnNo();
    DECLARE_MESSAGE_MAP()

private:
    CStatic m_picture;
    CStatic m_text;
    UIFlatButton m_cancel;
    UIFlatButton m_no;
    UIFlatButton m_yesToAll;
    UIFlatButton m_yes;
    CString m_argument;
    TImageBMP m_image;
};
