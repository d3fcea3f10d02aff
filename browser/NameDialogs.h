// The browser's small dialogs: the delete question with its two check boxes,
// and the name entries for a new folder and a new keyword. Every refusal
// keeps the dialog open with its message; nothing is created by them except
// the keyword of the new-keyword dialog.
#pragma once

#include "browser/NameEditDlg.h"
#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"

#include <functional>
#include <string>

// "Remove from the library" and "delete the files". Deleting files always
// removes their photos from the library, so checking the second checks and
// locks the first; a forced dialog keeps the first checked throughout.
class UICheckMessageDlg : public UIDialog {
public:
    explicit UICheckMessageDlg(CWnd* parent = nullptr);

    void SetText(const char* text) { m_text = text ? text : ""; }
    void SetForce(BOOL force) { m_force = force; }
    BOOL GetRemoveFromLibrary() const { return m_removeFromLibrary; }
    BOOL GetDeleteFiles() const { return m_deleteFiles; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnDeleteFilesClicked();
    DECLARE_MESSAGE_MAP()

private:
    std::string m_text;
    BOOL m_force { FALSE };
    BOOL m_removeFromLibrary { FALSE };
    BOOL m_deleteFiles { FALSE };
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
};

// The name of a new folder (at most 30 characters). With a unique default the
// proposal is the first of "New Folder", "New Folder (1)", ... that the base
// folder does not hold, and OK refuses a name that exists there; with the
// character check OK refuses a name a file may not carry. The name is taken
// as typed.
class UINewFolderNameDlg : public UINameEditDlg {
public:
    static constexpr int kMaxName = 30;

    UINewFolderNameDlg(BOOL uniqueDefault, BOOL checkCharacters, CWnd* parent = nullptr);
    // For a folder of the file system: both options on.
    UINewFolderNameDlg(const char* baseFolder, CWnd* parent = nullptr);

    // The first of `name`, "name (1)", "name (2)", ... that is not taken.
    static std::string ProposeName(const std::string& name, const std::function<bool(const std::string&)>& taken);

protected:
    // A dialog of its own template for another kind of folder, both options
    // on, the name trimmed at both ends.
    UINewFolderNameDlg(UINT templateId, CWnd* parent);
    // Whether the folder the new one goes into holds `name` already.
    virtual bool Holds(const std::string& name) const;
    // How the refusal of a name the folder holds names it.
    virtual std::string HeldName(const std::string& name) const;

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::string m_baseFolder;
    BOOL m_uniqueDefault { FALSE };
    BOOL m_checkCharacters { FALSE };
};

// A new keyword (at most 60 characters) under the keyword tree's current
// entry; a keyword made under the top entry "KEY://1" becomes a top keyword.
// The library checks the name and creates the keyword; its refusal is shown
// and the dialog stays.
class UINewKeywordDlg : public UINameEditDlg {
public:
    static constexpr int kMaxName = 60;

    explicit UINewKeywordDlg(CWnd* parent = nullptr);

    void SetParentKeyUri(const char* uri) { m_parentUri = uri ? uri : ""; }
    BOOL IsCreated() const { return m_created; }
    int GetNewKeywordId() const { return m_newId; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::string m_parentUri;
    BOOL m_created { FALSE };
    int m_newId { 0 };
};

// The decimal id after the last "/" of a keyword URI; 0 when there is none.
int KeywordIdOfUri(const std::string& uri);
