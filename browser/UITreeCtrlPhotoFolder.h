// The owner-drawn tree the browser's side trees are built on: the item
// types every such tree uses, the image sets and state colours of its rows,
// the location chosen last (read by the parent after a selection), and the
// keyword hierarchy of the library, one category per top keyword with its
// keywords below, kept in step with keyword changes. Trees of devices and
// media servers derive from it and replace Init.
//
// User-interface thread only; the library's answers come as window messages.
#pragma once

#include "browser/KeywordTableLoad.h"
#include "uikit/UITreeCtrl.h"

#include <set>
#include <string>

class KeywordNode;

// What an item may carry: deleted with its item.
class PhotoFolderItemData {
public:
    virtual ~PhotoFolderItemData() = default;
};

class UITreeCtrlPhotoFolder : public UITreeCtrl {
public:
    // Item type codes.
    enum : int {
        kOnlineRoot = 3,
        kOnlineAlbum = 4,
        kNetworkRoot = 5,
        kMediaServer = 6,
        kMediaContainer = 7,
        kSeparator = 8,
        kKeyword = 9,
        kCategory = 16,
    };
    // WM_TREE_ITEM_CHOSEN's wParam for a keyword or category.
    static constexpr WPARAM kKeywordChosen = 6;
    // The text format of every image set (vertically centred, one line).
    static constexpr UINT kImageTextFormat = 36;

    static constexpr COLORREF kDarkBlue = RGB(24, 24, 119);
    static constexpr COLORREF kLilac = RGB(209, 208, 255);
    static constexpr COLORREF kInsertBlue = RGB(0, 0, 255);

    UITreeCtrlPhotoFolder();
    ~UITreeCtrlPhotoFolder() override;

    // The item (TVI_ROOT: the invisible root) exists and has the type.
    virtual BOOL IsItemOfType(UITreeItemRef item, int code);
    // Asks the library for the keyword table; the tree fills when it comes.
    virtual int Init(int flag);
    virtual int Reload();
    virtual void FreeSubtreeData(UITreeItemRef item);
    virtual void FreeItemData(UITreeItemRef item);
    virtual BOOL IsFolderItem(UITreeItemRef item);
    virtual std::string GetCurrentLocation() const { return m_currentLocation; }
    virtual void RegisterItemType(int code);
    // This tree has no item for a location; derived trees have.
    virtual BOOL SelectByLocation(const char* text);
    virtual BOOL AllowInsert(int depth, UITreeItemRef parent, UITreeItemRef after);
    virtual BOOL IsItemTypeRegistered(int code) const;

    BOOL DeleteAllItems() override;
    BOOL DeleteItem(UITreeItemRef item, BOOL redraw = TRUE) override;
    BOOL CanInsert(int levels, UITreeItemRef parent, UITreeItemRef after) override;
    // Besides the base rules: a top keyword stays at the top level, and a
    // keyword below one never moves to the top level.
    DROPEFFECT CanDropAt(DWORD keyState, int x, int y) override;
    int OnSelChanged(const char* text, UITreeItem* item) override;

    UITreeItem* InsertKeywordItem(const char* text, const char* uri, UITreeItemRef parent, UITreeItemRef after,
                                  BOOL redraw);
    // At the top level after the last category.
    UITreeItem* InsertCategoryItem(const char* text, const char* uri, BOOL redraw);
    void InsertKeywordNode(UITreeItemRef parent, UITreeItemRef after, KeywordNode* node);
    // Preorder after `start` (TVI_ROOT: from the top), URIs compared exactly.
    UITreeItem* FindItemByLocation(const char* text, UITreeItemRef start);
    // Below the first network root (the whole tree without one), URIs
    // compared without regard to case; TVI_ROOT's item for no URI.
    UITreeItem* FindMediaItemByURI(const char* uri);

    // The image sets, loaded on first use; each answers its row rectangle.
    int GetFolderImageSet(RECT* row);
    // Media servers by icon kind 0 to 4.
    int GetServerImageSet(int kind, RECT* row);
    int GetCategoryImageSet(RECT* row);

    // The table asked for by the last Init came.
    BOOL IsKeywordTableLoaded() const { return m_tableLoaded; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnDbCommandDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPhotoIndexChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // Empties the tree and asks for the keywords again; once they are in,
    // the location chosen before is selected again (or forgotten when it is
    // gone) and, with notifyParent, the parent is told.
    void Rebuild(bool notifyParent);
    void FinishRebuild();
    std::string m_currentLocation;

private:
    int LoadImageSet(int& cache, const char* file, const char* expandedFile);

    KeywordTableLoad m_table;
    BOOL m_tableLoaded { FALSE };
    std::string m_reselect;
    bool m_notifyParent { false };
    int m_folderSet { -1 };
    int m_serverSets[4] { -1, -1, -1, -1 };
    int m_categorySet { -1 };
    std::set<int> m_registeredTypes;
};
