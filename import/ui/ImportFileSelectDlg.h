// The chooser of single files of a camera folder: every file the import would
// take as a thumbnail with a check state, none checked at first. OK replaces
// the caller's list by the checked paths (all of them, when the user agrees,
// if none is checked); Cancel leaves it as it was.
#pragma once

#include "render/ImageRenderWnd.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIResizableDlg.h"

#include "duzo_image.h"

#include <memory>
#include <string>
#include <vector>

class FilePathList;
class SourceItem;
class WrapCore;

// The grid of the chooser: 114 x 114 captioned cells, thumbnails of 72 x 72,
// each cell's selected look its check state. A click toggles the cell and
// tells the parent WM_ITEM_PICKED (checked, total); there is no hover.
class ImportImageSelectWnd : public ImageRenderWnd {
public:
    static constexpr SIZE kCellSize { 114, 114 };
    static constexpr int kThumbnailSide = 72;
    static constexpr int kWidthReserve = 13;

    ImportImageSelectWnd(COLORREF background, BOOL initialCheck);
    ~ImportImageSelectWnd() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    BOOL SetFiles(const std::vector<std::string>* paths, BOOL diskCache, BOOL cancelPending);
    // A camera's pictures (not owned), shown by the camera's own previews;
    // their paths are the pictures' places on the camera.
    BOOL SetSourceItems(const std::vector<SourceItem*>& items);
    void SelectAll();
    void SelectNone();
    BOOL GetCheckedPaths(std::vector<std::string>* out) const;
    // Drops the cells whose file is gone (a camera's pictures are no files
    // here and stay); with `resetThumbnails` the others make theirs anew.
    BOOL RemoveMissingFiles(BOOL resetThumbnails) override;
    int GetCheckedCount() const;
    int GetCount() const { return static_cast<int>(m_cells.size()); }
    // The cell's rectangle in client coordinates.
    RECT GetCellRect(int index) const;

protected:
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void ClearCells();
    void AddCell(WrapCore* item, const std::string& path);
    void SetAll(BOOL checked);
    void Notify();

    BOOL m_initialCheck;
    // The path of every cell, in cell order (a camera picture's place on the camera).
    std::vector<std::string> m_paths;
};

class ImportFileSelectDlg : public UIResizableDlg {
public:
    explicit ImportFileSelectDlg(CWnd* parent = nullptr);
    ~ImportFileSelectDlg() override;

    // The name in the header (none clears it).
    void SetSourceName(const char* name);
    // The list to work on (not owned).
    void SetList(FilePathList* list) { m_list = list; }
    // A camera's pictures instead of a list; OK leaves the chosen pictures'
    // paths in `chosen` (not owned).
    void SetSourceItems(std::vector<SourceItem*> items, std::vector<std::string>* chosen)
    {
        m_sourceItems = std::move(items);
        m_chosen = chosen;
    }
    void SetDiskCacheFlag(BOOL flag) { m_diskCache = flag; }

    ImportImageSelectWnd* GetGrid() const { return m_grid.get(); }
    int GetCheckedCount() const { return m_checked; }
    int GetTotalCount() const { return m_total; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnItemPicked(WPARAM checked, LPARAM total);
    // The idle update of the class library: the controls' update handlers.
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
    afx_msg void OnSelectAll();
    afx_msg void OnSelectNone();
    afx_msg void OnChooseOk();
    DECLARE_MESSAGE_MAP()

private:
    FilePathList* m_list { nullptr };
    std::vector<SourceItem*> m_sourceItems;
    std::vector<std::string>* m_chosen { nullptr };
    std::string m_sourceName;
    bool m_hasSourceName { false };
    int m_checked { 0 };
    int m_total { 0 };
    BOOL m_diskCache { TRUE };
    std::unique_ptr<ImportImageSelectWnd> m_grid;
    UIFlatButton m_ok;
    UIFlatButton m_all;
    UIFlatButton m_none;
    UIFlatButton m_cancel;
    TImage m_grip;
};
