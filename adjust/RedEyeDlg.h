// The red-eye dialog: the user clicks the red eyes of the photo in a zoomable
// view; each click is corrected at once on the view's copy by the "REDE"
// filter, and on OK the dialog hands back one filter command listing every
// point, which the caller applies to the photo itself. The caller's photo is
// never changed here.
#pragma once

#include "adjust/RedEyeView.h"

#include "uikit/UIBitmapButton.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIGroupBox.h"
#include "uikit/UINumEdit.h"
#include "uikit/UIResizableDlg.h"

#include "afxcmn.h"

#include <string>
#include <vector>

class TImage;

namespace lum::adjust {

class RedEyeDlg : public UIResizableDlg {
public:
    // A null or empty rectangle stands for the whole photo; a reference size
    // of 0 for the photo's own.
    RedEyeDlg(const TImage* image, const RECT* rect, int referenceWidth, int referenceHeight, CWnd* parent = nullptr);
    ~RedEyeDlg() override;

    // Empty without points; else "REDE NUM<n>" and " PT<x>,<y>" per point in
    // click order (fractions of the photo's width and height), then ";".
    std::string GetFilterCommand() const;

    BOOL OnInitDialog() override;

    RedEyeView& View() { return m_view; }
    int GetMode() const { return m_mode; }
    const std::vector<POINT>& Points() const { return m_points; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnZoomFieldChanged();
    afx_msg LRESULT OnPointPicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnViewZoomChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnModeRequested(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // The mode buttons: the text format is the owner's to set.
    class ModeButton : public UIBitmapButton {
    public:
        void SetTextFormat(UINT format) { m_textFormat = format; }
    };

    void ReplaceModeButton(ModeButton& button, UINT id);
    void ChangeMode(int mode);
    void ShowMode();
    void ShowZoom(int zoom);

    const TImage* m_image { nullptr }; // the caller's; never changed
    int m_imageWidth { 0 };
    int m_imageHeight { 0 };
    CRect m_rect;
    int m_referenceWidth { 0 };
    int m_referenceHeight { 0 };
    std::vector<POINT> m_points; // pixels of the whole photo, in click order
    int m_mode { RedEyeView::Pan };
    RedEyeView m_view;
    ModeButton m_panButton;
    ModeButton m_pickButton;
    CSliderCtrl m_zoomBar;
    UINumEdit m_zoomField;
    UIGroupBox m_frame;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
};

} // namespace lum::adjust
