// The base of the browser's name dialogs (new folder, new keyword, renames,
// a name a media server asks for): one edit, limited to a number of
// characters, that opens focused with its whole text selected, and an OK
// button enabled only while the name is acceptable (by default: it holds more
// than blanks). The derived dialog checks the name and ends on OK.
#pragma once

#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"

#include <string>

class UINameEditDlg : public UIDialog {
public:
    const std::string& GetName() const { return m_name; }

protected:
    // With `trimmed` the name is the edit's text without the blanks at its
    // ends; otherwise it is taken as typed.
    UINameEditDlg(UINT templateId, int editId, int maxLength, bool trimmed, CWnd* parent);

    // Limits the edit, puts `text` into it, focused and fully selected, and
    // enables OK by the rule.
    void ShowName(const std::string& text);
    // The edit's text, trimmed when the dialog trims.
    std::string TypedName();
    // Whether OK takes `name` (as TypedName gives it).
    virtual bool IsAcceptable(const std::string& name) const;
    void UpdateOk();
    // Shows the invalid-character message and answers true when a file could
    // not carry `name`.
    bool RefuseInvalidCharacters(const std::string& name, UINT boxType);

    void DoDataExchange(CDataExchange* dx) override;
    // Every change of the edit sets OK again.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    int m_maxLength;
    std::string m_name;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;

private:
    int m_editId;
    bool m_trimmed;
};

// Text without blanks (spaces and tabs) at both ends.
std::string TrimBlanks(const std::string& text);
