// The base of the two small floating palettes (the tool selector and the
// select palette): a caption-less modeless dialog owned by the palette host,
// dragged by any point, that the user cannot close (Alt+F4, the system
// menu's Close, Enter and Esc do nothing), that paints a background picture,
// hands the keyboard focus to its focus target after every click (a thread
// mouse hook sees the clicks its buttons take), and stays on the screen of
// the main window it belongs to: when it is placed, dragged, and when the
// screen changes, it is moved back into that screen's work area. It belongs
// to that main window: it keeps its place beside it when the main window
// moves or is maximised; one placed on the main window stays inside it when
// the main window becomes too small for it, and goes back to its place when
// the window grows again; and it stays in view, below the dialog, while a
// modal dialog holds the main window (which disables the palette with it).
#pragma once

#include "afxdlg.h"

#include <memory>
#include <vector>

class TImage;
class UIBitmapButton;

class FloatingPalette : public CDialog {
public:
    FloatingPalette();
    ~FloatingPalette() override;

    // The modeless dialog of the floating template, owned by `owner`.
    BOOL CreateFloating(CWnd* owner);
    // Moves the window by the least amount that brings it into the work area
    // of the main window's screen.
    void KeepOnScreen();
    static RECT FitIntoWorkArea(RECT window, const RECT& work);
    // `window` moved into `area` (the main window's client area) when its
    // corner lies inside it; a palette placed beside the main window stays
    // beside it. Used when the main window changes, not after the user's drag.
    static RECT FitIntoMainWindow(RECT window, const RECT& area);

protected:
    void OnOK() override { }
    void OnCancel() override { }
    // Where the keyboard focus goes after a click.
    virtual HWND FocusTarget() const = 0;
    void ReturnFocus() const;
    // Installs the palette's mouse hook procedure for the buttons' clicks
    // (removed in OnDestroy).
    void HookClicks(int (*hook)(void* owner, UINT message, MOUSEHOOKSTRUCT* data));
    // What the palettes' hook procedures do: a click on one of the palette's
    // buttons gives the keyboard focus back.
    static int OnHookedClick(void* owner, UINT message, MOUSEHOOKSTRUCT* data)
    {
        return HookCallback(owner, message, data);
    }
    void PaintBackground(CDC* dc);
    bool LoadBackground(const char* name);
    UIBitmapButton* AddButton(const RECT& rect, const char* picture, UINT tooltip);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg void OnSysCommand(UINT command, LPARAM lParam);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnNcLButtonDown(UINT hitTest, CPoint point);
    afx_msg void OnClose();
    afx_msg LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

    virtual void PaintExtras(CDC*) { }
    // What the palette tears down as its window ends: the buttons, the hooks.
    void DestroyButtons();

    std::vector<std::unique_ptr<UIBitmapButton>> m_buttons;
    std::unique_ptr<TImage> m_background;

private:
    class OwnerWatch;
    static int HookCallback(void* owner, UINT message, MOUSEHOOKSTRUCT* data);
    // The top-level window the palette belongs to, or null.
    HWND MainWindow() const;
    // That window's client area in screen coordinates (empty without one or
    // while it is minimised), and the work area of its screen.
    RECT MainClientArea() const;
    RECT WorkArea() const;
    // Notes where the palette is from the main window's corner.
    void RememberPlace();
    // The main window moved or changed size: the palette keeps its place from its corner.
    void FollowMainWindow();

    bool m_hooked { false };
    std::unique_ptr<OwnerWatch> m_ownerWatch;
    POINT m_offset {};          // from the main window's top-left corner
    bool m_placed { false };    // m_offset holds
    bool m_following { false }; // the palette moves itself after the main window
};
