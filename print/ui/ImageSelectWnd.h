// The photo grid of the print wizard's first step: one cell per photo handed
// to printing, where a click on the photo chooses it or not, the up and down
// buttons change its number of prints (1 to 100; held, they repeat), and a
// number can be typed into its count box. Every change is sent to the parent
// as WM_ITEM_PICKED (wParam the cell count, or 0 after a deselection or a
// button release; lParam the cell count).
//
// User-interface thread only.
#pragma once

#include "render/ImageRenderWnd.h"
#include "render/WrapCoreList.h"

#include "appshared/GlobalValues.h"

#include <string>
#include <vector>

class RenderCellPhotoSelect;

class ImageSelectWnd : public ImageRenderWnd {
public:
    static constexpr UINT_PTR kFirstRepeatTimer = 2301;
    static constexpr UINT_PTR kRepeatTimer = 2302;
    static constexpr int kMaxCount = 100;
    // The cell's areas, tested in this order.
    enum Area { Photo = 0, Up = 1, Down = 2, TipArea = 3, CountBox = 4, AreaCount = 5 };

    ImageSelectWnd();
    ~ImageSelectWnd() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // Replaces every cell by one per entry of the list, which must outlive them.
    void SetPhotoList(PrintPhotoList* list);
    void SelectAll();
    void DeselectAll();
    // The prints of the chosen photos.
    int GetTotalCount() const;
    // Writes each cell's count (0 when not chosen) into its entry; the list.
    PrintPhotoList* ApplyCounts();

    int GetCellCount() const { return int(m_selectCells.size()); }
    RenderCellPhotoSelect* GetCell(int index) const { return m_selectCells.at(size_t(index)); }
    BOOL GetMark(int index) const { return m_marks.at(size_t(index)); }
    void SetToolTipText(const std::string& text) { m_tipText = text; }

    void GetToolTipText(NMHDR* notification, LRESULT* result) override;

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    struct Hit {
        int cell { -1 };
        int area { -1 };
    };
    Hit HitAt(CPoint client) const;
    void Choose(int index, BOOL selected);
    void ButtonUpAt(CPoint client);
    void PressActiveButton();
    void StopTimers();
    void Repaint(int index, BOOL erase = TRUE);
    void Notify(WPARAM wParam);
    void DeleteCells();

    PrintPhotoList* m_list { nullptr };
    std::vector<RenderCellPhotoSelect*> m_selectCells;
    std::vector<BOOL> m_marks;
    std::vector<std::pair<std::string, int>> m_paths; // path and render id
    WrapCoreList m_items;
    int m_active { -1 };
    int m_activeArea { -1 };
    int m_keyTarget { -1 };
    int m_typed { 0 };
    std::string m_tipText;
};
