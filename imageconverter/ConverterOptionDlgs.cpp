/*
 * Runs the two option dialogs on one pattern: a handler stores the choice in the dialog's member,
 * then a Show method sets the controls from that member. The member is thus the one source of what
 * is displayed, and opening a dialog shows the value set beforehand. Choices are stored at once
 * and cancelling does not put the old value back, so the caller must heed the modal result.
 */
#include "imageconverter/ConverterOptionDlgs.h"

#include "resources/converter_ids.h"

#include "env/TextFunctions.h"

#include "afxcmn.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

void WidenDropDownToEntries(CComboBox& list)
{
    CClientDC dc(&list);
    CFont* font = list.GetFont();
    // A new DC holds the system font, so without the list's own font the widths would be wrong.
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    int widest = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString text;
        list.GetLBText(i, text);
        widest = std::max(widest, static_cast<int>(dc.GetTextExtent(text).cx));
    }
    if (old)
        dc.SelectObject(old);
    list.SetDroppedWidth(static_cast<UINT>(widest + 4));
}

// ---- JPEG quality ----

BEGIN_MESSAGE_MAP(JpegQualityDlg, UIDialog)
    ON_CBN_SELCHANGE(IDC_JPEG_QUALITY_PRESET, OnPresetChosen)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

JpegQualityDlg::JpegQualityDlg(CWnd* parent) : UIDialog(IDD_JPEG_QUALITY, parent) { }

JpegQualityDlg::~JpegQualityDlg() = default;

void JpegQualityDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_JPEG_QUALITY_SLIDER, m_slider);
    DDX_Control(dx, IDC_JPEG_QUALITY_PRESET, m_presets);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

// Relies on kPresets being in ascending order: step 5 gives index 2 (quality 7), step 8 gives
// index 3 (quality 10).
int JpegQualityDlg::PresetFor(int step)
{
    for (int i = 0; i < static_cast<int>(std::size(kPresets)); ++i)
        if (kPresets[i] >= step)
            return i;
    return static_cast<int>(std::size(kPresets)) - 1;
}

BOOL JpegQualityDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    CString names;
    names.LoadString(IDS_JPEG_QUALITY_PRESETS);
    std::vector<std::string> pieces;
    SplitString(names, '\n', pieces);
    // Exactly one entry per preset, blank if the resource has too few names, so that a list index
    // can be used on kPresets.
    pieces.resize(std::size(kPresets));
    for (const std::string& name : pieces)
        m_presets.AddString(name.c_str());
    WidenDropDownToEntries(m_presets);
    m_presets.SetCurSel(2);
    // The range must be set before ShowQuality moves the slider, which keeps its position within
    // the range.
    m_slider.SetRange(1, 10);
    m_slider.SetTicFreq(1);
    ShowQuality();
    return TRUE;
}

// Setting the selection or the slider position from code sends no change notification, so the
// handlers can call this without being called again.
void JpegQualityDlg::ShowQuality()
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", m_quality);
    SetDlgItemText(IDC_JPEG_QUALITY_VALUE, text);
    const int preset = PresetFor(m_quality);
    if (m_presets.GetCurSel() != preset)
        m_presets.SetCurSel(preset);
    m_slider.SetPos(m_quality);
}

void JpegQualityDlg::OnPresetChosen()
{
    const int preset = m_presets.GetCurSel();
    // The selection is -1 when nothing is chosen.
    if (preset < 0 || preset >= static_cast<int>(std::size(kPresets)))
        return;
    // Choosing a preset moves the quality to its exact step, whereas a slider step between presets
    // is kept and only shows the next preset up.
    m_quality = kPresets[preset];
    ShowQuality();
}

void JpegQualityDlg::OnHScroll(UINT, UINT, CScrollBar*)
{
    // Read from the slider because the message carries a position only for thumb drags, not for
    // keys or clicks on the track.
    m_quality = m_slider.GetPos();
    ShowQuality();
}

// ---- TIFF compression ----

BEGIN_MESSAGE_MAP(TiffCompressionDlg, UIDialog)
    ON_BN_CLICKED(IDC_TIFF_NONE, OnNone)
    ON_BN_CLICKED(IDC_TIFF_LZW, OnLzw)
END_MESSAGE_MAP()

TiffCompressionDlg::TiffCompressionDlg(CWnd* parent) : UIDialog(IDD_TIFF_COMPRESSION, parent) { }

TiffCompressionDlg::~TiffCompressionDlg() = default;

void TiffCompressionDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TIFF_GROUP, m_group);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL TiffCompressionDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    ShowMode();
    return TRUE;
}

// Sets both buttons each time, so one is cleared as the other is checked; a mode other than 0 or 1
// leaves both clear.
void TiffCompressionDlg::ShowMode()
{
    CheckDlgButton(IDC_TIFF_NONE, m_mode == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_TIFF_LZW, m_mode == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void TiffCompressionDlg::OnNone()
{
    m_mode = 0;
    ShowMode();
}

void TiffCompressionDlg::OnLzw()
{
    m_mode = 1;
    ShowMode();
}
