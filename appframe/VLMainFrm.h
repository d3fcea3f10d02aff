// The main window's frame: a skinned caption and border painted through the
// toolkit's painters, a placement kept in the registry and pulled inside the
// work area, a minimum size, its place in the suite's shared window registry,
// every menu command offered first to the command-window list, the Alt key and
// menu mnemonics handed to the view's flat menu bar, and a close that the
// current scene may refuse. The program's frame (CMainFrame) derives from it.
#pragma once

#include "uikit/SkinPainter.h"
#include "uikit/VLUICapPainter.h"

#include "afxdoc.h"
#include "env/PrivateMessages.h"

#include <vector>
#include <optional>

// Asks the frame to open the flat menu bar by keyboard: wParam a mnemonic
// character, or 0 for the Alt key alone; lParam whether the bar takes the focus.
constexpr UINT WM_OPEN_MENU_BAR = lum::kWmApp + 0x61;

class VLMainFrm : public CFrameWnd {
    DECLARE_DYNAMIC(VLMainFrm)
public:
    static constexpr int kMinWidth = 800;
    static constexpr int kMinHeight = 570;
    static constexpr const char* kPlacementKey = "WindowPlacement";

    VLMainFrm();
    ~VLMainFrm() override;

    // The application's main window as a frame of this kind, or null.
    static VLMainFrm* GetMainFrame();
    SkinPainter& GetSkinPainter() { return m_skin; }
    // Paints the skin into the window's border: everything but its client
    // area and, unless asked for, its caption (the caption painter's).
    void PaintBorder(CWnd* window, BOOL withCaption);

    // Windows that want menu commands before the frame's own routing.
    static void RegisterCommandWindow(HWND window);
    static void UnregisterCommandWindow(HWND window);
    // Windows that hear of online-album photos becoming ready (relayed by the
    // program's frame), newest first; a window is listed once.
    int AddRelayWindow(HWND window);
    int RemoveRelayWindow(HWND window);
    const std::vector<HWND>& GetRelayWindows() const { return m_relayWindows; }
    // Installs a non-null table and answers the previous one; null changes
    // nothing and answers null.
    HACCEL SetAccelTable(HACCEL table);

    // Called once, on the first start of the program for this user; its answer
    // is stored as "FirstBoot".
    virtual DWORD OnFirstBoot() { return 1; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void ActivateFrame(int cmdShow = -1) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;

    // The window property named after the executable's base name, by which a
    // second start finds the first instance.
    static CString InstancePropertyName();
    // Pulls `rect` inside `area`: no larger than it, not beyond any of its edges.
    static void FitInto(RECT& rect, const RECT& area);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnSizing(UINT edge, LPRECT rect);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnNcPaint();
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg LRESULT OnMenuChar(UINT character, UINT flags, CMenu* menu);
    afx_msg void OnClose();
    afx_msg BOOL OnQueryEndSession();
    afx_msg LRESULT OnPaintCaption(WPARAM wParam, LPARAM lParam);
    afx_msg void OnActivateApp(BOOL active, DWORD thread);
    afx_msg LRESULT OnOldWheel(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOpenMenuBar(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPowerBroadcast(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHolidaysChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnHelp();
    afx_msg void OnUpdateHelp(CCmdUI* ui);
    afx_msg void OnPreferences();
    DECLARE_MESSAGE_MAP()

    // The help file, when there is one.
    static CString HelpFilePath();

private:
    void SavePlacement();
    // Keeps the window height's parity opposite to the caption height's.
    static bool HeightParityWrong(int height);
    void SendFrameActivate(BOOL active);

    SkinPainter m_skin;
    VLUICapPainter m_caption;
    CFont m_captionFont;
    int m_parityFixedHeight { -1 };
    std::vector<HWND> m_relayWindows; // newest first
    // The stored restored rectangle of a window made maximised, until it is shown.
    std::optional<CRect> m_restoredRect;
};
