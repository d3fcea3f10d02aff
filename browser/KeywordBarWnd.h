// The keyword tree: the photo library's keyword hierarchy as a self-drawn
// tree, loaded asynchronously, one item per keyword with an icon by level;
// the chosen keyword's branch shows the with-photo icons. Choosing a keyword
// sends WM_NAVIGATE_URI with its "KEY://" location to the parent. The tree
// rebuilds when keywords change anywhere in the suite and selects the same
// keyword again (by its id, else the remembered location or its nearest
// existing ancestor).
//
// BrowserKeywordTree, the browser's pane, adds drops of photos (they get the
// keyword) and folders (each becomes a sub-keyword holding the folder's
// photos), moving keywords by drag and drop, a context menu of keyword
// commands for the parent and opening a closed keyword while files hover
// over it.
//
// User-interface thread only.
#pragma once

#include "browser/KeywordTableLoad.h"
#include "browser/LocationBarWnd.h"

#include <string>
#include <vector>

class KeywordNode;
class KeywordTree;

// Posted by a tree to itself after it changed keywords, so that it reloads.
constexpr UINT WM_KEYWORD_TREE_EDITED = 0x13BD;

class KeywordBarItem final : public TreeWndItem {
public:
    // Image kinds.
    enum { kLarge = 0, kLargeWithPhoto, kMiddle, kMiddleWithPhoto, kSmall, kSmallWithPhoto, kKinds };

    KeywordBarItem(const char* name, int keywordId, const std::string& uri);
    // Selection marks the item's branch (it and its descendants).
    void SetSelected(BOOL selected) override;
    void Draw(CDC* dc, const POINT* offset) override;
    void SetKindImages(int kind, UIImageStrip* strip);
    void SetBranch(BOOL on);

    int GetKeywordId() const { return m_keywordId; }
    const CString& GetName() const { return m_text2; }
    const CString& GetUri() const { return m_text; }
    void SetUri(const std::string& uri);
    BOOL IsBranch() const { return m_branch; }
    // The kind the icon is drawn from: by depth, with photo on the branch;
    // -1 for items deeper than the third level.
    int IconKind() const;

private:
    int m_keywordId;
    BOOL m_branch { FALSE };
    DibRef m_kinds[kKinds][3];
};

class KeywordBarWnd : public LocationBarWnd {
public:
    KeywordBarWnd();
    ~KeywordBarWnd() override;

    // A child titled "Keyword Bar Window"; with `showAll` the keyword that
    // stands for all photos gets an item.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id, BOOL showAll);
    // Asks for the keyword table. 1.
    int RequestKeywords();
    // Selects the keyword of the location or its nearest existing ancestor;
    // 1 when an item was found.
    int SelectByUri(const char* uri);
    void Reload() override;
    virtual TreeWndItem* GetSelectedKeyword() const { return GetSelectedItem(); }

    KeywordBarItem* GetAllPhotosItem() const { return m_allPhotos; }
    KeywordBarItem* GetImportedItem() const { return m_imported; }
    // The item of a keyword id, or none.
    KeywordBarItem* FindById(int keywordId) const;
    // A table load is in flight.
    bool IsLoading() const { return m_table.IsWaiting(); }
    // The last table answer held the keywords (an empty list included), not
    // a failure to read them.
    bool HasKeywordTable() const { return m_hasTable; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnDbCommandDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnKeywordTreeEdited(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // Deletes every item and forgets the pointers into them.
    virtual void ForgetItems();
    void AddKeywordItems(KeywordBarItem* parent, KeywordTree* nodes);
    KeywordBarItem* AddKeywordItem(KeywordBarItem* parent, KeywordNode* node);
    void CountEdit();
    // Chooses the keyword of before again once the table is back: by its id
    // after a change of keywords, else by the remembered location.
    void Reselect();
    static void BroadcastChange(HWND sender);

    enum Strip { kLargeStrip = 0, kLargePhoto, kMiddleStrip, kMiddlePhoto, kSmallStrip, kSmallPhoto, kAllStrip,
                 kAllPhoto, kImportedStrip, kImportedPhoto, kStripCount };
    int m_strips[kStripCount] {};
    BOOL m_showAll { FALSE };
    KeywordBarItem* m_allPhotos { nullptr };
    KeywordBarItem* m_imported { nullptr };
    // Keyword ids start at 1.
    static constexpr int kNoKeyword = 0;
    KeywordTableLoad m_table;
    // The keyword selected when a rebuild began, chosen again once loaded.
    int m_reselectId { kNoKeyword };
    // Where the tree goes when the keyword selected before a rebuild is gone
    // (deleted by another window or program): the keyword beside it, else
    // its parent, as after a deletion here.
    struct StepAside {
        int from { kNoKeyword };
        std::vector<int> to;
    };
    StepAside m_stepAside;
    bool m_hasTable { false };
    int m_editCount { 0 };
};

class BrowserKeywordTree final : public KeywordBarWnd {
public:
    static constexpr UINT_PTR kAutoExpandTimer = 7212;
    static constexpr UINT kAutoExpandDelay = 1000;

    BrowserKeywordTree();

    BOOL CanDrag(TreeWndItem* item) override;
    DROPEFFECT DragTest(COleDataObject* data, int x, int y, TreeWndItem** item, int* parts) override;
    DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keyState, int x, int y) override;
    DROPEFFECT OnDragOver(COleDataObject* data, DWORD keyState, int x, int y) override;
    BOOL OnDrop(COleDataObject* data, DROPEFFECT effect, int x, int y) override;
    // Leaves the drop to OnDrop (the toolkit tree's own answer takes none).
    DROPEFFECT OnDropEx(COleDataObject*, DROPEFFECT, DROPEFFECT, int, int) override { return static_cast<DROPEFFECT>(-1); }

    // Gives the dropped photos the keyword of the item at the point and
    // makes the folders sub-keywords (asking first). TRUE when an item was hit.
    BOOL DropFiles(const std::vector<std::string>& paths, POINT client);
    // Whether moving `dragged` to `target` (part: into, before or after) is allowed.
    BOOL CheckMoveTarget(TreeWndItem* dragged, TreeWndItem* target, int part) const;
    // Moves the keyword and stores its new parent and order. TRUE when moved.
    BOOL MoveKeyword(KeywordBarItem* dragged, KeywordBarItem* target, int part);
    // The first free name for a folder keyword under the parent: the name,
    // then "name (0)", "name (1)" ...; empty when the library refuses.
    static std::string FindFolderKeywordName(const std::string& parentName, const std::string& name);

protected:
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ForgetItems() override;
    void FinishDrop();
    TreeWndItem* m_expandCandidate { nullptr };
    TreeWndItem* m_contextItem { nullptr };
};
