// A standard drop-down combo box in the program's flat look: the frame and
// the drop button are painted over the system's drawing, highlighted while
// the pointer is over the box or it has the focus, and its open list gets
// the program's own scroll bars; Tab is reported to the
// parent (WM_CONTROL_TAB) and Return and Delete stay with the box.
#pragma once

#include "afxctrl.h"
#include "uikit/ScrollBarPainter.h"
#include "uikit/UIFramePainter.h"

class UIComboBox : public CComboBox {
public:
    static constexpr UINT_PTR kHoverTimer = 1122;
    static constexpr UINT_PTR kDropButtonTimer = 1123;
    static constexpr UINT_PTR kDropPollTimer = 1124;
    static constexpr UINT kPollInterval = 100;

    UIComboBox() = default;
    explicit UIComboBox(int scheme) : m_framePainter(scheme) { }
    ~UIComboBox() override;

    // Paints frame, drop button and edit frame over the system's drawing.
    virtual void DrawFrame();
    virtual void DrawDropButton(CDC* dc, const CRect& rect, BOOL disabled, BOOL pressed);
    virtual void DrawEditFrame(CDC* dc, const CRect& rect, BOOL flat);
    virtual void FillFrame(CDC* dc, const CRect& rect, BOOL disabled);

    BOOL PreTranslateMessage(MSG* msg) override;

    BOOL IsHot() const { return m_hot; }
    BOOL IsPressed() const { return m_pressed; }
    BOOL IsDropButtonHot() const { return m_dropButtonHot; }
    BOOL IsDropListAttached() const { return m_dropList.m_hWnd != nullptr; }

    // The parts, from the client rectangle.
    CRect GetTextArea() const;
    CRect GetDropButtonRect() const;
    CRect GetEditFrameRect() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void AttachDropList(HWND list);
    void DetachDropList();
    static CRect DropButtonRectOf(const CRect& box);
    // The hover and drop-button looks for a pointer position (client coordinates).
    void TrackPointer(CPoint point);

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* wnd);
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg BOOL OnReflectSetFocus();
    afx_msg BOOL OnReflectKillFocus();
    afx_msg BOOL OnReflectDropDown();
    afx_msg BOOL OnReflectCloseUp();
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    DECLARE_MESSAGE_MAP()

    BYTE m_pressed { 0 };
    BYTE m_hot { 0 };
    BYTE m_dropButtonHot { 0 };
    BYTE m_dropButtonPoll { 0 };
    BYTE m_hoverPoll { 0 };
    BYTE m_dropPoll { 0 };
    UIFramePainter m_framePainter { 0 };
    // Paints the open list's scroll bars in the program's colours.
    ScrollBarPainter m_scrollBarPainter;
    // The drop-down list box while it is open.
    CWnd m_dropList;
};
