// The strip of tabs above the browser's left pane that switches the pane
// between keywords, calendar, folders and devices. A click on a tab selects
// it and tells the parent WM_CATEGORY_CHOSEN (wParam the tab's name text,
// kept by the tab); the browser selects a tab by name without a message when
// it changes the pane itself. Tabs slide to their places on a 33 ms timer; a
// selected tab is always wide enough for its label while the others shrink
// to their icons when space is short.
//
// User-interface thread only.
#pragma once

#include "afxcmn.h"
#include "afxwin.h"
#include "duzo_image.h"
#include "uikit/UIImageStrip.h"

#include <memory>
#include <string>
#include <vector>

class UICategoryItem {
public:
    // Loads the icon (two frames: normal, selected) from the file, or the
    // resource library's bitmap of the file's name when the file is missing.
    UICategoryItem(const char* label, const char* name, const char* iconPath);
    virtual ~UICategoryItem() = default;

    // One step of the current rectangle toward the target: each edge covers
    // half of its distance (the last pixel alone). TRUE when anything moved.
    virtual BOOL Animate();
    virtual UICategoryItem* HitTest(POINT point);
    virtual void Draw(TImage& backBuffer);

    // The label's width plus room for the icon, and its height, measured once
    // in the interface font; TRUE when both are nonzero.
    BOOL GetSize(int* width, int* height);
    void SetRect(const RECT& target) { m_target = target; }

    const RECT& GetCurrentRect() const { return m_current; }
    const RECT& GetTargetRect() const { return m_target; }
    const std::string& GetLabel() const { return m_label; }
    const std::string& GetName() const { return m_name; }
    BOOL IsSelected() const { return m_selected; }
    void SetSelected(BOOL selected) { m_selected = selected; }
    const UIImageStrip* GetIcon() const { return m_icon.get(); }
    BOOL HasIcon() const { return m_icon != nullptr || m_hasOwnIcon; }

private:
    RECT m_current {};
    RECT m_target {};
    std::string m_label;
    std::string m_name;
    std::string m_iconPath;
    BOOL m_selected { FALSE };
    int m_width { 0 };
    int m_height { 0 };
    std::unique_ptr<UIImageStrip> m_icon;
    TImage m_ownIcon; // the resource library's, when the suite has no picture
    BOOL m_hasOwnIcon { FALSE };
};

class UICategoryBar : public CWnd {
    DECLARE_DYNAMIC(UICategoryBar)
public:
    static constexpr UINT kTimerId = 3333;
    static constexpr UINT kTimerMilliseconds = 33;
    static constexpr COLORREF kFaceColor = RGB(212, 215, 208);
    static constexpr COLORREF kSelectedFaceColor = RGB(255, 255, 255);
    static constexpr COLORREF kBorderColor = RGB(177, 179, 175);

    UICategoryBar();
    ~UICategoryBar() override;

    // With height 0 no window is made.
    BOOL Create(const RECT& rect, int height, CWnd* parent, UINT id);
    // Appends a tab; the next layout places it.
    BOOL AddItem(const char* label, const char* name, const char* iconPath);
    // Selects the tabs of that name (letter case ignored), deselects the
    // others and lays out again; tells nobody.
    int SelectByName(const char* name);

    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    UICategoryItem* GetItem(int index) const;
    void Layout();

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    UICategoryItem* ItemAt(POINT point) const;
    void Redraw();

    TImage m_backBuffer;
    UINT_PTR m_timer { 0 };
    int m_height { 0 };
    BOOL m_layoutDirty { FALSE };
    UICategoryItem* m_pressed { nullptr };
    std::vector<std::unique_ptr<UICategoryItem>> m_items;
    BOOL m_tooltips { TRUE };
    CToolTipCtrl m_tooltip;
    RECT m_tooltipRect {};
};
