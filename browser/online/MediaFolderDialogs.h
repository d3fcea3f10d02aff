// The small dialogs of the media-server features of the browser:
// - UINewFolderDlg: the name of a new folder on a media server, proposed and
//   checked against the folders the server's container already holds;
// - UINameEntryDlg: a name the server asks for before an operation is tried
//   again (its Cancel ends the caller's retry loop);
// - UIMediaServerDestinationDlg: the media-server folder that photos are
//   copied into; OK starts the upload dialog.
// User-interface thread only; the destination dialog hears of servers and
// listings through the media-server manager's posted messages.
#pragma once

#include "browser/NameDialogs.h"
#include "browser/online/MediaTreeRows.h"
#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"

#include <string>
#include <vector>

class MediaContainerNode;
class MediaNode;
class UITreeCtrl;
class UITreeItem;

// The new-folder dialog with the server's container as the folder: its
// children's names are the ones taken.
class UINewFolderDlg : public UINewFolderNameDlg {
public:
    UINewFolderDlg(MediaContainerNode* container, CWnd* parent = nullptr);

protected:
    bool Holds(const std::string& name) const override;
    std::string HeldName(const std::string& name) const override { return name; }

private:
    MediaContainerNode* m_container;
};

class UINameEntryDlg : public UINameEditDlg {
public:
    static constexpr int kMaxName = 30;
    UINameEntryDlg(MediaNode* node, CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    // The server judges the name.
    bool IsAcceptable(const std::string&) const override { return true; }

private:
    MediaNode* m_node;
};

class UIMediaServerDestinationDlg : public UIDialog {
public:
    static constexpr UINT_PTR kSearchTimer = 413;
    static constexpr UINT kSearchWait = 10000;

    UIMediaServerDestinationDlg(const std::vector<std::string>* files, CWnd* parent = nullptr);
    ~UIMediaServerDestinationDlg() override;

    UITreeCtrl* GetTree() const { return m_tree; }
    const std::string& GetDestinationURI() const { return m_destination; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg LRESULT OnTreeSelChanged(WPARAM text, LPARAM item);
    afx_msg LRESULT OnServersChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSearchState(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSearchDone(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void AddServers();

    const std::vector<std::string>* m_files;
    UITreeCtrl* m_tree { nullptr };
    std::string m_destination;
    MediaTreeImages m_images;
    UINT_PTR m_timer { 0 };
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
};
