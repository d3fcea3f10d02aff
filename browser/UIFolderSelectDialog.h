// The folder picker: the shell namespace as a tree (folders only, read when
// an item is opened), each folder's own icon filled in by a worker as the
// user goes, and, unless the caller says otherwise, thumbnails of the chosen
// folder's images on the right. OK needs a folder with images, or with
// kAnyFolder any folder of the filesystem. The last folder chosen (also on
// Cancel) is chosen again the next time.
#pragma once

#include "render/ImageRenderWnd.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIResizableDlg.h"

#include <memory>
#include <string>
#include <vector>

class CTreeCtrl;
class TShellFolder;
class UISplitterWnd;

// The preview pane: thumbnails of 72 x 72 in cells of 86 x 86, for looking
// only.
class FolderPreviewWnd : public ImageRenderWnd {
public:
    FolderPreviewWnd();
    ~FolderPreviewWnd() override;
    // Shows the thumbnails of these image files, in this order.
    void SetPaths(const std::vector<std::string>& paths);

private:
    void ClearCells();
    std::vector<std::pair<std::string, int>> m_shown; // path, render-manager id
};

class UIFolderSelectDialog : public UIResizableDlg {
public:
    // Mode bits.
    static constexpr UINT kAnyFolder = 1; // OK for every folder of the filesystem
    static constexpr UINT kNoPreview = 2;
    // The per-user value holding the last folder's item ID list.
    static constexpr const char* kSelectedValue = "FolderTreeSelected";

    UIFolderSelectDialog(CWnd* parent, UINT mode);
    ~UIFolderSelectDialog() override;

    // Any folder, without the preview (the converter's destination): TRUE
    // with the folder when the user chose one.
    static BOOL PickAnyFolder(CWnd* owner, std::string& folder);

    // The chosen folder's path; empty when none was chosen.
    std::string GetSelectedFolder() const { return m_selectedPath; }
    CTreeCtrl* GetTree() const;
    FolderPreviewWnd* GetPreview() const { return m_preview.get(); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg LRESULT OnIconWanted(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct IconQueue;

    void FillTree();
    void ListChildren(HTREEITEM item);
    void SelectRemembered();
    void OnSelectionChanged(HTREEITEM item);
    TShellFolder* FolderOf(HTREEITEM item) const;
    void StopIconThread();
    void PlaceSplitter();

    UINT m_mode;
    std::unique_ptr<FolderPreviewWnd> m_preview;
    std::unique_ptr<UISplitterWnd> m_splitter;
    std::shared_ptr<IconQueue> m_icons;
    std::string m_selectedPath;
    std::unique_ptr<TShellFolder> m_selectedFolder;
    int m_closedIcon { 0 };
    int m_openIcon { 0 };
    HBITMAP m_grip { nullptr };
    SIZE m_gripSize {};
    std::unique_ptr<CTreeCtrl> m_tree;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
};
