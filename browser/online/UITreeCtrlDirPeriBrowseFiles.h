// The browser's tree of locations that are not folders of this computer: the
// online album service with the user's albums, and the media servers of the
// home network with their folders. Choosing an album or a folder makes it
// the browser's location (read with GetCurrentLocation after each
// WM_TREE_ITEM_CHOSEN, or sent as WM_NAVIGATE_URI); its context menus sign in
// and out, make and delete albums and media-server folders; image files
// dropped on a media-server folder are copied into it.
//
// Kinds of WM_TREE_ITEM_CHOSEN sent to the parent: 3 a media server or
// folder was listed (or a listing ended while a location is current), 4 and
// 5 a right click on the online or the network root, -1 after signing out,
// kServerGone (no text) after a media server left the network.
//
// User-interface thread only; the media-server manager's reports arrive as
// its posted messages.
#pragma once

#include "browser/online/MediaTreeRows.h"
#include "browser/UITreeCtrlPhotoFolder.h"

#include <string>
#include <utility>
#include <vector>

class MediaContainerNode;

class UITreeCtrlDirPeriBrowseFiles : public UITreeCtrlPhotoFolder {
public:
    // A click selects (and the selection opens what it lists); a double
    // click opens and closes.
    static constexpr int kTreeStyle = UITS_DEFAULT & ~UITS_CLICKEXPAND;
    // Apart from the keyword tree's kind (UITreeCtrlPhotoFolder::kKeywordChosen).
    static constexpr int kServerGone = 7;
    static constexpr UINT_PTR kSearchTimer = 413;
    static constexpr UINT kSearchWait = 10000;

    UITreeCtrlDirPeriBrowseFiles();
    ~UITreeCtrlDirPeriBrowseFiles() override;

    // Builds the roots: the separator, the online albums' root when the
    // service is installed (listing the albums when signed in), and the
    // network root when media servers are supported. Answers 0.
    int Init(int flag = 0) override;
    // Selects the item of a location without a report; false when none.
    BOOL SelectByLocation(const char* location) override;

    // The online album service.
    BOOL LoginToGlimmerpost(UITreeItem* root);
    BOOL RescanGlimmerpost(UITreeItem* root);
    BOOL LogoutFromGlimmerpost(UITreeItem* root);
    BOOL CreateAlbum(UITreeItem* root);
    BOOL DeleteAlbum(UITreeItem* album);

    // Media servers.
    BOOL AddServers(int flag);
    void RemoveNotifiedServer();
    // Deletes the rows of servers no longer known, and the folder rows of a
    // server whose node holds no listing (one that left and came back).
    void RemoveRowsWithoutNodes();
    void AddNotifiedChildren();
    void ListChildContainers(UITreeItem* item, const std::vector<MediaContainerNode*>& children);
    void UploadDroppedFiles(const char* uri, const std::vector<std::string>& paths);
    void CreateContainer(UITreeItem* item);
    void DeleteContainer(UITreeItem* item);

    // The context menu of an item: the menu resource (0: none) and the
    // enabled state of its entries.
    struct MenuPlan {
        UINT menu { 0 };
        std::vector<std::pair<UINT, BOOL>> entries;
    };
    MenuPlan PlanContextMenu(UITreeItem* item);
    // Runs a command of the context menus on `item`.
    void RunMenuCommand(UITreeItem* item, UINT command);

    int OnSelChanged(const char* text, UITreeItem* item) override;
    BOOL DeleteAllItems() override;
    BOOL CanDrag(UITreeItem* item) override;
    DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keyState, int x, int y) override;
    DROPEFFECT OnDragOver(COleDataObject* data, DWORD keyState, int x, int y) override;
    DROPEFFECT OnDropEx(COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList, int x, int y) override;

protected:
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnServersChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSearchState(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSearchDone(WPARAM wParam, LPARAM lParam);
    // A server did not answer: when the location shown is one of its, the
    // user is told once for that choice of location.
    afx_msg LRESULT OnServerSilent(WPARAM wParam, LPARAM lParam);
    // A photo's download found the disk full: the user is told once for
    // each choice of location.
    afx_msg LRESULT OnDiskFull(WPARAM wParam, LPARAM lParam);
    // Once per folder: some of its photos' names were shortened or cleaned.
    afx_msg LRESULT OnNamesAltered(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPhotoIndexChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void SendChosen(int kind, const char* text);
    // Adds, opened, the rows of the listed folders down to the media-server
    // folder of `uri`; its row, or null when its server has not listed it.
    UITreeItem* RevealMediaFolder(const char* uri);
    void InsertAlbums(UITreeItem* root, int count);
    // The container node of a server or folder item, or null.
    MediaContainerNode* NodeOfItem(UITreeItem* item);
    // The container under a client point and whether the point is on the
    // middle of its row.
    UITreeItem* DropTargetAt(int x, int y, bool* middle);
    void MarkDropTarget(UITreeItem* item);

    MediaTreeImages m_images;
    int m_onlineRootSet { -1 };
    int m_networkRootSet { -1 };
    int m_separatorSet { -1 };
    BOOL m_mediaSupport { FALSE };
    bool m_registered { false };
    UINT_PTR m_timer { 0 };
    UITreeItem* m_dropTarget { nullptr };
    // The location the user was told its server does not answer (empty:
    // not told since the location was chosen).
    std::string m_toldSilent;
    std::string m_toldAltered; // the folder whose altered names were told
    // The location the user was told could not be listed (empty: not told
    // since the location was chosen).
    std::string m_toldUnreadable;
    // The location for which the user was told the disk is full.
    std::string m_toldDiskFull;
};
