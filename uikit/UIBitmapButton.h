// The program's general push button: a plain child window that paints one of
// six frames of an image strip after its state, optionally with a text, shows
// hover feedback with its own cursors and a tooltip, and can repeat its click
// while held. A click is posted to the parent as WM_COMMAND with wParam 0 and
// lParam the button's window handle.
#pragma once

#include "afxcmn.h"
#include "afxwin.h"

class TImage;

class UIBitmapButton : public CWnd {
public:
    // Display states.
    enum State { Normal = 0, On = 1, Disabled = 2, Pressed = 3, OnPressed = 4, Hot = 5, OnHot = 6, StateCount = 7 };
    static constexpr UINT_PTR kRepeatTimer = 1205;

    UIBitmapButton();
    ~UIBitmapButton() override;

    // WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN at `rect` in the parent.
    BOOL Create(const RECT* rect, CWnd* parent, UINT id);
    // A strip of six equal frames, top to bottom: normal, hot, pressed, on,
    // on-pressed, disabled. FALSE (old image kept) for a null or empty image.
    virtual BOOL SetImage(TImage* image);
    // FALSE when the button already has an image or the file is no picture.
    virtual BOOL LoadImage(const char* path);
    // The same from a skin picture named by its bare file name ("FolderUp.bmp"):
    // the shared user-interface folder's file, else the resource library's.
    BOOL LoadSkin(const char* name);
    // The same from another user-interface folder (the program's own).
    BOOL LoadSkinFrom(const char* folder, const char* name);

    // 0 (on cleared), 1 (on set) or 3 (on unchanged, pressed look at rest);
    // other codes are refused.
    BOOL SetState(int code);
    void Enable(BOOL enable);
    BOOL IsEnabled() const { return m_enabled; }
    BOOL IsOn() const { return m_on; }
    int GetDisplayState() const { return m_displayState; }

    // Font (not owned), text and its rectangle in the client area; no repaint.
    void SetText(HFONT font, const char* text, const RECT* textRect);
    void SetText(HFONT font, UINT textId, const RECT* textRect);
    // An image with a left-aligned text to its right; the window widens to hold it.
    void SetImageText(const char* imageFile, HFONT font, const char* text, COLORREF background);
    void SetImageText(const char* imageFile, HFONT font, UINT textId, COLORREF background);
    void SetToolTip(const char* text);
    void SetToolTip(UINT textId);
    // Seven colours, one per display state.
    // How the text is placed in its rectangle (DrawText's format); centred
    // on one line unless set.
    void SetTextFormat(UINT format) { m_textFormat = format; }
    void SetTextColors(const COLORREF* colors);
    void SetAllTextColors(const COLORREF* color);
    void SetTextColor(COLORREF color, int state);
    // Clicks after 500 ms, then every `interval` ms (-1 keeps the last one).
    void SetAutoRepeat(BOOL on, int ignored, int interval);

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL HasImage() const { return m_bits != nullptr; }

    // When FALSE the text moves 1 pixel right and down in the pressed looks.
    BOOL m_fixedText { FALSE };
    // When TRUE each frame is stretched over the whole client area (a plain
    // face under a caption, made for one size and used at others); else it
    // is drawn at its own size from the top-left corner.
    BOOL m_stretchImage { FALSE };

protected:
    // The state painted: the display state, or Disabled for a disabled button.
    int PaintedState() const { return m_enabled ? m_displayState : Disabled; }
    // The caption as DrawText would draw it, in the painted state's colour.
    void DrawCaption(CDC* dc, const RECT& rect);
    void SetDisplayState(int state);
    void PostClick();
    void Press();
    void ShowCursor(int kind);
    bool CursorInside() const;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnFrameActivate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    HFONT m_font { nullptr };
    char* m_text { nullptr };
    CRect m_textRect;
    BOOL m_hasTextColors { FALSE };
    UINT m_textFormat { DT_CENTER | DT_VCENTER | DT_SINGLELINE };
    BITMAPINFO* m_frameHeader { nullptr };
    const BYTE* m_frames[StateCount] {};
    BYTE* m_bits { nullptr };
    CRect m_createRect;
    BOOL m_fillBackground { FALSE };
    COLORREF m_background { RGB(255, 255, 255) };
    int m_displayState { Normal };
    int m_prePressState { Normal };
    int m_restingState { Normal };
    COLORREF m_textColors[StateCount] {};
    BOOL m_enabled { TRUE };
    BOOL m_on { FALSE };
    CToolTipCtrl m_toolTip;
    BOOL m_hasToolTip { FALSE };
    BOOL m_frameActive { TRUE };
    BOOL m_autoRepeat { FALSE };
    UINT m_repeatDelay { 500 };
    UINT m_repeatInterval { 200 };
    int m_cursorKind { 0 };
};
