// Two small windows around the library's keywords. The keyword chooser is a
// resizable dialog in which the user picks one keyword from the keyword tree
// and gives it to a list of photos; it confirms the success and closes, and
// stays open when no photo could get the keyword. The keyword window is the
// strip under the browser's keyword tree with the new-keyword and
// delete-keyword buttons, whose clicks it hands to its parent unchanged.
//
// User-interface thread only.
#pragma once

#include "uikit/UIFlatButton.h"
#include "uikit/UIResizableDlg.h"

#include <memory>
#include <string>
#include <vector>

class KeywordBarWnd;
class UIBitmapButton;

class KeywordChooserDlg : public UIResizableDlg {
public:
    // Copies the paths (none for no list).
    explicit KeywordChooserDlg(const std::vector<std::string>* photoPaths);
    ~KeywordChooserDlg() override;

    KeywordBarWnd* GetKeywordTree() const { return m_keywordTree.get(); }
    const std::string& GetChosenUri() const { return m_chosenUri; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg LRESULT OnNavigateURI(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
    std::string m_chosenUri;
    std::vector<std::string> m_photoPaths;
    std::unique_ptr<KeywordBarWnd> m_keywordTree;
};

class KeywordWnd : public CWnd {
public:
    static constexpr int kButtonWidth = 74;
    static constexpr int kButtonHeight = 32;
    static constexpr COLORREF kBackground = 0xDCE5E2;

    KeywordWnd();
    ~KeywordWnd() override;

    // A child titled "Lumarchive Keyword Window".
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    void EnableNewButton(BOOL enable);
    void EnableDeleteButton(BOOL enable);
    HWND GetNewButtonWindow() const;
    HWND GetDeleteButtonWindow() const;

protected:
    // The buttons' clicks go to the parent as they came.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<UIBitmapButton> m_newButton;
    std::unique_ptr<UIBitmapButton> m_deleteButton;
};
