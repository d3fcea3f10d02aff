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

#include "browser/online/MediaTreeRows.h"
#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"

#include <string>
#include <vector>

class MediaContainerNode;
class MediaNode;
class UITreeCtrl;
class UITreeItem;

class UINewFolderDlg : public UIDialog {
public:
    static constexpr int kMaxName = 30;
    UINewFolderDlg(MediaContainerNode* container, CWnd* parent = nullptr);
    // The name, trimmed at both ends.
    const std::string& GetName() const { return m_name; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnNameChanged();
    DECLARE_MESSAGE_MAP()

private:
    MediaContainerNode* m_container;
    std::string m_name;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
};

class UINameEntryDlg : public UIDialog {
public:
    static constexpr int kMaxName = 30;
    UINameEntryDlg(MediaNode* node, CWnd* parent = nullptr);
    const std::string& GetName() const { return m_name; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    MediaNode* m_node;
    std::string m_name;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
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
