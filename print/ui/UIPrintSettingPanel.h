// The printer settings beside the print preview: the printer, its paper type
// and paper size, borderless and shooting-information printing, the print
// quality, and a small shift of the printed image (-9.9 to +9.9 mm). It owns
// the printer manager whose printer objects the print job then uses, writes
// every choice straight into the chosen printer's object, and tells the scene
// of what changes the preview or the job with WM_PRINT_OPTION_CHANGED.
//
// User-interface thread only, and only while no print job runs.
#pragma once

#include "print/PrinterManager.h"

#include "afxcmn.h"
#include "afxwin.h"

#include <memory>
#include <string>

class TImage;
class UIBitmapButton;
class UIComboBox;
class UISliderTrans;
class UISpinCtrl;

class UIPrintSettingPanel : public CWnd {
public:
    enum Flags { ShowAdjustment = 1, ShowPaperList = 2, ShowThirdToggle = 4 };
    enum ControlId { PrinterList = 730, MediaList = 731, PaperList = 732 };
    static constexpr SIZE kSize { 397, 260 };
    static constexpr int kMaxCopies = 100;

    UIPrintSettingPanel(int flags, BOOL borderlessOption, BOOL exifOption);
    ~UIPrintSettingPanel() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    // Before creation.
    void SetPrinterName(const std::string& name) { m_printerName = name; }
    void SetAdjustment(BOOL on, float left, float top);
    void SetCopies(int copies) { m_copies = copies; }
    void SetLayoutPaperCode(int code) { m_layoutPaper = code; }
    void SetLayoutMediaCode(int code) { m_layoutMedia = code; }
    // The layout's sheet (1/100 mm): the printer takes a paper of its size,
    // else the sheet's own size, whatever paper its code names.
    void SetLayoutSheetSize(int width, int height)
    {
        m_layoutWidth = width;
        m_layoutHeight = height;
    }
    // Borderless printing chosen on an earlier visit: switched on again
    // where the layout and the printer offer it.
    void SetBorderlessWanted(BOOL on) { m_borderlessWanted = on; }

    lum::print::PrinterManager& GetPrinterManager() { return m_manager; }
    // The printer list's selected text.
    std::string GetPrinterName() const;
    int GetPrinterIndex() const { return m_selected; }
    // The selected paper type's code; -1 without paper types.
    int GetSelectedMedia() const;
    float GetLeftOffset() const { return m_left; }
    float GetTopOffset() const { return m_top; }
    BOOL IsAdjustmentOn() const { return m_adjust; }
    int GetCopies() const { return m_copies; }
    // Whether the borderless box is offered, and whether it is on.
    BOOL IsBorderlessOffered() const { return m_borderlessOption && m_borderlessSupported; }
    BOOL IsBorderlessOn() const { return IsBorderlessOffered() && m_borderlessState; }

    // "%1.1fmm" of an offset; a spin position's offset.
    static std::string FormatOffset(float offset);
    static float OffsetOfPosition(int position) { return float(position - 100) / 10.0f; }

    // The controls, for the scene's tests.
    UIComboBox* GetPrinterList() const { return m_printers.get(); }
    UIComboBox* GetMediaList() const { return m_media.get(); }
    UIComboBox* GetPaperList() const { return m_papers.get(); }
    UIBitmapButton* GetBorderlessBox() const { return m_borderless.get(); }
    UIBitmapButton* GetExifBox() const { return m_exif.get(); }
    UIBitmapButton* GetAdjustToggle() const { return m_adjustToggle.get(); }
    UIBitmapButton* GetPropertiesButton() const { return m_properties.get(); }
    UISpinCtrl* GetTopSpin() const { return m_topSpin.get(); }
    UISpinCtrl* GetLeftSpin() const { return m_leftSpin.get(); }
    UISliderTrans* GetQualitySlider() const { return m_quality.get(); }
    // The value boxes' rectangles (client coordinates).
    static CRect TopValueRect() { return CRect(258 + 67, 83, 258 + 110, 105); }
    static CRect LeftValueRect() { return CRect(258 + 67, 126, 258 + 110, 148); }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    bool HasPrinters() const { return m_manager.GetPrinterCount() > 0; }
    void FillPrinters();
    void RefreshAll();
    void RefreshMediaList();
    void RefreshPaperList();
    void RefreshBorderless();
    void RefreshExifPrint();
    void RefreshThirdToggle();
    void RefreshQuality(BOOL reset);
    void SelectLayoutPaper();
    void SelectLayoutMedia();
    void RestoreBorderless();
    void OnPrinterChosen();
    void OnMediaChosen();
    void OnPaperChosen();
    void OnProperties();
    void OnBorderlessClicked();
    void OnExifClicked();
    void OnThirdToggleClicked();
    void OnAdjustClicked();
    void SendOption(WPARAM what, LPARAM value);
    void NoPrinter();
    // A check box with its caption on the area's background colour.
    std::unique_ptr<UIBitmapButton> MakeCheckBox(const CRect& rect, UINT text, COLORREF background);
    void DrawLabel(CDC& dc, UINT text, const CRect& rect, UINT format, COLORREF color);

    int m_flags { 0 };
    std::unique_ptr<UIComboBox> m_printers;
    std::unique_ptr<UIComboBox> m_media;
    std::unique_ptr<UIComboBox> m_papers;
    std::unique_ptr<UIBitmapButton> m_properties;
    std::unique_ptr<UIBitmapButton> m_adjustToggle;
    std::unique_ptr<UISpinCtrl> m_leftSpin;
    std::unique_ptr<UISpinCtrl> m_topSpin;
    std::unique_ptr<TImage> m_adjustPicture;
    std::unique_ptr<TImage> m_adjustPictureOff;
    std::unique_ptr<UIBitmapButton> m_borderless;
    std::unique_ptr<UIBitmapButton> m_thirdToggle;
    std::unique_ptr<UIBitmapButton> m_exif;
    std::unique_ptr<UISliderTrans> m_quality;
    lum::print::PrinterManager m_manager;
    int m_copies { 1 };
    BOOL m_mediaRowShown { TRUE };
    std::string m_printerName;
    BOOL m_borderlessOption { FALSE };
    int m_borderlessState { 0 };
    int m_borderlessSupported { 0 };
    BOOL m_exifOption { FALSE };
    int m_exifSupported { 0 };
    BOOL m_adjust { FALSE };
    float m_left { 0 };
    float m_top { 0 };
    int m_selected { 0 };
    int m_layoutPaper { 0 };
    int m_layoutMedia { 0 };
    int m_layoutWidth { 0 };
    int m_layoutHeight { 0 };
    BOOL m_borderlessWanted { FALSE };
    CFont m_font;
    CFont m_valueFont;
};
