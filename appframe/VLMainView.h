// The main window's view: the flat menu bar in a 20-pixel strip at its top
// and, below it, the window of the current scene. A command's enabling is
// asked of the view's children (the scene window) first.
#pragma once

#include "afxdoc.h"

#include <memory>

class UIFlatToolbarMenu;

class VLMainView : public CView {
    DECLARE_DYNAMIC(VLMainView)
public:
    static constexpr int kMenuBarHeight = 20;
    static constexpr UINT kMenuBarId = 124;
    // The fill of the view where no scene covers it.
    static constexpr COLORREF kBackground = RGB(213, 213, 222);

    ~VLMainView() override;

    UIFlatToolbarMenu* GetMenuBar() const { return m_menuBar.get(); }
    BOOL IsMenuBarShown() const { return m_menuShown; }
    // Makes the bar from the view's menu when it has none; FALSE when it could not.
    BOOL CreateMenuBar();
    void DestroyMenuBar();
    void ShowMenuBar(BOOL show);
    // Rebuilds the bar from another menu.
    void SetMenuId(UINT id);
    UINT GetMenuId() const { return m_menuId; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;
    void OnDraw(CDC* dc) override;

protected:
    VLMainView();

    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnIgnoredCommand();
    afx_msg LRESULT OnFrameActivate(WPARAM wParam, LPARAM lParam);
    // Opens the menu bar by keyboard, as the frame asks (WM_OPEN_MENU_BAR).
    afx_msg LRESULT OnOpenMenuBar(WPARAM wParam, LPARAM lParam);
    afx_msg void OnNcPaint();
    DECLARE_MESSAGE_MAP()

    UINT m_menuId { 0 };

private:
    std::unique_ptr<UIFlatToolbarMenu> m_menuBar;
    BOOL m_menuShown { TRUE };
};

