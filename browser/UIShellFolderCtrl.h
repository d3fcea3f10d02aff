// The browser's folder tree: the shell namespace from the desktop down
// (the computer with its mounted volumes, the home folder, Pictures,
// Documents, the network's mounted shares), folders only, read from the
// shell when an item is expanded. A folder the selection rests on for half
// a second, or one clicked, is reported to the parent with
// WM_SHELL_FOLDER_CHOSEN. Folders can be dragged out, and files dropped on a
// folder are copied or moved there by the shell.
//
// User-interface thread only.
#pragma once

#include "afxcmn.h"
#include "afxole.h"
#include "uikit/UIDropTargetAdapter.h"
#include "uikit/UIDropTargetHandler.h"

#include <memory>
#include <string>
#include <vector>

struct IShellFolder;
struct ITEMIDLIST;
class ScrollBarPainter;

class UIShellFolderCtrl : public CTreeCtrl, public UIDropTargetHandler {
public:
    static constexpr UINT_PTR kSelectionTimer = 350;
    static constexpr UINT kSelectionDelay = 500;
    // While one of the desktop's own places (the home folder, Pictures,
    // Documents) is gone, the folder it would come back in is watched, and
    // the watch looked at this often.
    static constexpr UINT_PTR kPlaceTimer = 351;
    static constexpr UINT kPlaceCheckDelay = 500;
    // A folder clicked after another program removed or renamed it: its
    // parent is read again once the click is over.
    static constexpr UINT_PTR kGoneTimer = 352;

    UIShellFolderCtrl();
    ~UIShellFolderCtrl() override;

    // Makes the tree window: a child of `parent`, filled by Populate.
    BOOL CreateTree(CWnd* parent, const RECT& rect, UINT id = 0);

    // Deletes every item, then inserts the desktop and expands it.
    void Populate();
    // Reads the item's children anew; FALSE when it has no folder.
    BOOL FillChildren(HTREEITEM item);
    // The item of a folder, expanding the items on the way; the selection
    // stays as it is. Null when the folder is not in the tree.
    HTREEITEM FindPath(const char* path);
    // Selects an item already in the tree whose path is `path`.
    BOOL SelectPath(const char* path);
    // Reads the tree anew and expands it down to the folder selected before;
    // the folders that were open (and still exist) open again.
    BOOL Refresh();
    // Reads an existing folder's item anew and expands down to it.
    void RefreshFolder(const char* path);
    // An item already in the tree whose folder is `path` (no expansion).
    HTREEITEM FindItemByPath(const char* path);

    // The item's folder path; empty for an item without one (the computer,
    // the network).
    std::string GetItemPath(HTREEITEM item) const;
    const std::string& GetCurrentPath() const { return m_currentPath; }
    // Off while the owner selects an item itself, so that nothing is reported.
    void SetReportSelections(BOOL on) { m_reportSelections = on; }
    void EnableDrops(BOOL on) { m_dropsEnabled = on; }

    // What a drop of `files` on the folder `target` does: nothing on the
    // files' own folder or on one of the dropped folders (or below it), move
    // on the same volume, copy onto another; Control copies and Shift moves;
    // a move of files that only describe themselves (a file group
    // descriptor) copies.
    static DROPEFFECT DropEffectFor(const std::vector<std::string>& files, const std::string& target, DWORD keyState,
                                    bool fileGroupDescriptor);
    // Where the names a drop source mapped go: each one's last component
    // inside `target`; a name without a usable last component gives none.
    static std::vector<std::string> MappedTargets(const std::vector<std::string>& mapped, const std::string& target);

    // Drop target.
    DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keyState, int x, int y) override;
    DROPEFFECT OnDragOver(COleDataObject* data, DWORD keyState, int x, int y) override;
    BOOL OnDrop(COleDataObject* data, DROPEFFECT effect, int x, int y) override;
    DROPEFFECT OnDropEx(COleDataObject* data, DROPEFFECT effect, DROPEFFECT list, int x, int y) override;
    void OnDragLeave() override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    afx_msg void OnDeleteItem(NMHDR* notification, LRESULT* result);
    afx_msg void OnItemExpanding(NMHDR* notification, LRESULT* result);
    afx_msg void OnSelChanged(NMHDR* notification, LRESULT* result);
    afx_msg void OnClick(NMHDR* notification, LRESULT* result);
    afx_msg void OnBeginDrag(NMHDR* notification, LRESULT* result);
    afx_msg void OnRightClick(NMHDR* notification, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    struct Node;

    Node* NodeOf(HTREEITEM item) const;
    std::unique_ptr<Node> MakeNode(Node* parent, const ITEMIDLIST* relative, const char* displayName, ULONG attributes);
    IShellFolder* FolderOf(Node* node);
    int EnumerateChildren(HTREEITEM item, Node* node);
    HTREEITEM SearchBelow(HTREEITEM item, const std::string& target);
    HTREEITEM SearchFrom(HTREEITEM item, const std::string& target, bool network);
    void ReportPath(const std::string& path);
    // Watches, for each of the desktop's places missing from its items, the
    // nearest folder above it that exists; none when every place is there.
    void WatchMissingPlaces();
    void StopPlaceWatches();
    // A watched folder changed: a place that is back is read into the tree.
    void CheckMissingPlaces();
    // The effect done (DROPEFFECT_NONE when nothing was).
    DROPEFFECT HandleDroppedFiles(COleDataObject* data, DROPEFFECT effect, HTREEITEM target);

    Node* m_desktop { nullptr };
    std::string m_currentPath;
    UINT_PTR m_timer { 0 };
    BOOL m_suppressReports { FALSE };
    BOOL m_reportSelections { TRUE };
    BOOL m_dropsEnabled { TRUE };
    HTREEITEM m_dragItem { nullptr };
    int m_folderIcon { -1 };
    int m_openFolderIcon { -1 };
    struct PlaceWatch {
        std::string place; // the missing place
        HANDLE change;     // on the nearest folder above it that exists
    };
    std::vector<PlaceWatch> m_placeWatches;
    UINT_PTR m_placeTimer { 0 };
    std::string m_goneParent; // the folder to read again for kGoneTimer
    bool m_placeFirstLook { false };
    UIDropTargetAdapter m_dropTarget;
    std::unique_ptr<ScrollBarPainter> m_scrollPainter;
};
