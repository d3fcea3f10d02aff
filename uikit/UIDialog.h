// The base of the program's dialogs: a 1-pixel frame, a caption band painted
// from the skin with the caption text in a bold caption font, bitmap caption
// buttons with hover and pressed states, a resize grip, the dialog background
// colour for the client area and the static controls, and centring on the
// work area of the nearest monitor.
#pragma once

#include "uikit/UIDialogCapPaintCallBack.h"

#include "afxdlg.h"
#include "duzo_image.h"

class UIDialog : public CDialog {
public:
    explicit UIDialog(UINT templateId, CWnd* parent = nullptr);
    ~UIDialog() override;

    BOOL OnInitDialog() override;
    // Paints the client area on WM_PAINT; the default fills it with the dialog
    // background colour. Derived dialogs paint their headers and panels here.
    virtual void DrawBackground(CDC* dc);

    // Paints the frame, caption band, caption buttons, caption text and grip.
    void PaintNonClient();

    int GetCaptionButtonCount() const { return m_buttonCount; }
    const UIDialogCapPaintCallBack& GetCaptionHook() const { return m_captionHook; }
    // The caption text's rectangle in window coordinates, as last painted.
    const CRect& GetCaptionTextRect() const { return m_captionTextRect; }

protected:
    void DoDataExchange(CDataExchange* dx) override;

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnNcPaint();
    afx_msg void OnPaint();
    afx_msg BOOL OnNcActivate(BOOL active);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CFont m_captionFont;
    UIDialogCapPaintCallBack m_captionHook;
    TImage m_closeImage;
    TImage m_maxImage;
    TImage m_minImage;
    TImage m_restoreImage;
    TImage m_gripImage;
    CBrush m_whiteBrush;
    CBrush m_backgroundBrush;
    int m_buttonCount { 1 };
    int m_captionWidth { 0 }; // the system's caption-button width

private:
    void DrawCaptionButton(CDC& dc, TImage& strip, const CRect& cell, int hitCode);
    void DeleteGdiObjects();

    CRect m_captionTextRect;
};
