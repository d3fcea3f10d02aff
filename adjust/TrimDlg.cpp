/*
 * Runs the crop dialog: a list of aspect ratios and two orientation buttons steer a CropCanvas,
 * and OK keeps its rectangle. The ratios come from a string resource and travel as packed numbers
 * in the combo box items. A new ratio or orientation goes through ApplyAspect to the canvas and
 * then UpdateControls; a WM_CROP_CHANGED message leads to UpdateControls alone. m_trim is the
 * rectangle the crop is compared with, so OK is enabled only while the two differ.
 */
#include "adjust/TrimDlg.h"

#include "adjust/ImageOperationList.h"
#include "env/AppEnv.h"
#include "env/RegKey.h"
#include "resources/adjust_trim_ids.h"
#include "uikit/SkinImage.h"

#include "afxstr.h"
#include "duzo_image.h"

#include <cstdlib>

namespace lum::adjust {

namespace {

constexpr const char* kSettingsKey = "Settings\\Trimming";
constexpr const char* kAspectValue = "AspectList";
constexpr int kButtonWidth = 36;
constexpr int kButtonHeight = 24;
constexpr int kComboListFactor = 5;

// An entry whose data has no height part of its own counts as a free crop.
bool IsFreeEntry(int32_t data)
{
    // Both halves must be zero or less: 0:0 packs to 0 and is free, 4:3 packs to 0x00040003 and is
    // not.
    return data < 0x10000 && static_cast<int16_t>(data & 0xFFFF) <= 0;
}

} // namespace

BEGIN_MESSAGE_MAP(TrimDlg, UIResizableDlg)
    ON_CBN_SELCHANGE(IDC_TRIM_ASPECT, OnAspectChanged)
    ON_MESSAGE(WM_CROP_CHANGED, OnCropChanged)
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

TrimDlg::TrimDlg(const char* path, const ImageOperationList* list, CWnd* parent)
    : UIResizableDlg(IDD_TRIM, parent), m_path(path ? path : ""), m_list(list)
{
    AddAnchor(IDC_TRIM_CANVAS, 0x30); // stretch both ways
    AddAnchor(IDC_TRIM_ASPECT_LABEL, 0x02); // follow the bottom edge
    AddAnchor(IDC_TRIM_ASPECT, 0x02);
    AddAnchor(IDC_TRIM_LANDSCAPE, 0x02);
    AddAnchor(IDC_TRIM_PORTRAIT, 0x02);
    AddAnchor(IDOK, 0x03); // follow the right and bottom edges
    AddAnchor(IDCANCEL, 0x03);
    if (m_list)
        m_trim = m_list->GetTrimRect();
    // The photo decodes while the dialog is made.
    m_canvas = std::make_unique<CropCanvas>(m_path.c_str(), m_list);
}

TrimDlg::~TrimDlg() = default;

// Lines come in pairs, a name and then a ratio such as "4:3". A last name without a ratio is
// dropped, a missing final line break does no harm, and a blank line counts as a line, so it would
// shift the pairs after it.
std::vector<TrimDlg::AspectEntry> TrimDlg::ParseAspectList(const char* text)
{
    std::vector<AspectEntry> entries;
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += *p;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        const std::string& value = lines[i + 1];
        const int a = std::atoi(value.c_str());
        const size_t colon = value.find(':');
        const int b = colon == std::string::npos ? 0 : std::atoi(value.c_str() + colon + 1);
        // The first number goes in the upper 16 bits and the second in the lower: 4:3 becomes
        // 262147. The second must lie within 0 to 32767, as it is read back as a signed 16-bit
        // value and a negative one would overwrite the upper half.
        entries.push_back({ lines[i], static_cast<int32_t>(static_cast<uint32_t>(a) << 16 | static_cast<uint32_t>(b)) });
    }
    return entries;
}

// Puts a bitmap button in place of a control from the dialog template and gives it the same id. If
// the button cannot be created it has no window, which is why other methods test its handle first.
void TrimDlg::PlaceButton(UIBitmapButton& button, UINT placeholderId, const char* imageName)
{
    HWND placeholder = ::GetDlgItem(m_hWnd, static_cast<int>(placeholderId));
    if (!placeholder)
        return;
    CRect rect;
    ::GetWindowRect(placeholder, &rect);
    ScreenToClient(&rect);
    ::DestroyWindow(placeholder);
    // Keeps the placeholder's left and bottom edges but not its size: a bottom of 300 gives a
    // button from 276 to 300.
    const CRect place(rect.left, rect.bottom - kButtonHeight, rect.left + kButtonWidth, rect.bottom);
    if (!button.Create(&place, this, placeholderId))
        return;
    // A picture file in the UI data folder takes precedence over the built-in bitmap.
    const char* folder = AppEnv::Instance()->GetUIDataPath();
    if (folder && *folder && button.LoadImage((std::string(folder) + "/" + imageName).c_str()))
        return;
    TImage strip;
    if (LoadBitmapResourceImage(strip, imageName))
        button.SetImage(&strip);
}

BOOL TrimDlg::OnInitDialog()
{
    UIResizableDlg::OnInitDialog();
    m_ok.SubclassDlgItem(IDOK, this);
    m_cancel.SubclassDlgItem(IDCANCEL, this);
    m_aspect.SubclassDlgItem(IDC_TRIM_ASPECT, this);

    DWORD saved = 0;
    RegKey(RegKey::UserProgramVersion, kSettingsKey).GetDWORD(kAspectValue, &saved);

    CRect combo;
    m_aspect.GetWindowRect(&combo);
    ScreenToClient(&combo);
    // The height of a drop-down combo box includes its list, so a closed height of 24 becomes 120
    // to leave room for the entries.
    m_aspect.SetWindowPos(nullptr, 0, 0, combo.Width(), combo.Height() * kComboListFactor,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    if (m_canvasUsed) // opened again: a canvas with its crop as the list has it
        m_canvas = std::make_unique<CropCanvas>(m_path.c_str(), m_list);
    m_canvasUsed = true;
    m_canvas->CreateOver(IDC_TRIM_CANVAS, this, IDC_TRIM_CANVAS);
    PlaceButton(m_landscape, IDC_TRIM_LANDSCAPE, "TrimHorz.bmp");
    PlaceButton(m_portrait, IDC_TRIM_PORTRAIT, "TrimVert.bmp");

    // The photo's own shape, turned with it.
    LONG fileWidth = m_canvas->GetFileSize().cx;
    LONG fileHeight = m_canvas->GetFileSize().cy;
    const bool turned = m_list && (m_list->GetRotation() & 1);
    m_orientation = fileWidth < fileHeight ? Portrait : Landscape;
    if (turned) {
        // Works only while Landscape and Portrait are 0 and 1. A 3000 x 2000 file with an odd
        // rotation becomes portrait, 2000 x 3000.
        m_orientation = 1 - m_orientation;
        std::swap(fileWidth, fileHeight);
    }
    // The trim rectangle is in the turned photo's pixels: compare it with the
    // turned size, or every turned photo would count as trimmed.
    const bool trimmed = fileWidth > 0 && fileHeight > 0 && CRect(0, 0, fileWidth, fileHeight) != m_trim;

    // The list has to be filled and an entry selected before ApplyAspect, which reads the
    // selection. A saved index past the end falls back to the first entry.
    FillAspectList();
    const int count = m_aspect.GetCount();
    if (count > 0)
        m_aspect.SetCurSel(static_cast<int>(saved) < count ? static_cast<int>(saved) : 0);

    if (trimmed) {
        m_orientation = m_trim.Width() < m_trim.Height() ? Portrait : Landscape;
        ApplyAspect(FALSE);
        // Read back so that later comparisons start from the canvas's own rectangle; OK then stays
        // disabled until the crop changes.
        m_trim = m_canvas->GetCropRect();
    } else {
        ApplyAspect(TRUE);
    }
    UpdateControls();
    return TRUE;
}

// If the string is missing the list stays empty, and ApplyAspect then sets a 0:0 aspect.
void TrimDlg::FillAspectList()
{
    CString text;
    if (!text.LoadString(IDS_TRIM_ASPECTS))
        return;
    for (const AspectEntry& entry : ParseAspectList(text)) {
        const int index = m_aspect.AddString(entry.name.c_str());
        if (index >= 0)
            m_aspect.SetItemData(index, static_cast<uint32_t>(entry.data));
    }
}

void TrimDlg::ApplyAspect(BOOL reset)
{
    if (!m_canvas)
        return;
    const int selected = m_aspect.GetCurSel();
    if (selected < 0) {
        m_canvas->SetAspect(0, 0, reset);
        return;
    }
    const auto data = static_cast<int32_t>(static_cast<uint32_t>(m_aspect.GetItemData(selected)));
    const int high = data >> 16;
    // The cast restores the sign of the lower half. Portrait swaps the two numbers, so 4:3 is
    // applied as 3:4.
    const int low = static_cast<int16_t>(data & 0xFFFF);
    if (m_orientation == Landscape)
        m_canvas->SetAspect(high, low, reset);
    else
        m_canvas->SetAspect(low, high, reset);
}

void TrimDlg::UpdateControls()
{
    if (!m_canvas)
        return;
    const CRect crop = m_canvas->GetCropRect();
    m_ok.EnableWindow(crop != m_trim);
    const int selected = m_aspect.GetCurSel();
    const bool free = selected < 0
        || IsFreeEntry(static_cast<int32_t>(static_cast<uint32_t>(m_aspect.GetItemData(selected))));
    // Turning makes no difference to a square crop, and a free crop has no ratio to turn.
    const BOOL orientable = crop.Width() != crop.Height() && !free;
    if (m_landscape.GetSafeHwnd()) {
        m_landscape.Enable(orientable);
        m_landscape.SetState(m_orientation == Landscape ? 1 : 0);
    }
    if (m_portrait.GetSafeHwnd()) {
        m_portrait.Enable(orientable);
        m_portrait.SetState(m_orientation == Portrait ? 1 : 0);
    }
}

void TrimDlg::OnAspectChanged()
{
    ApplyAspect(TRUE);
    UpdateControls();
}

// The orientation buttons are recognised by their window handle, not by id. The test for a null
// handle keeps a button that was never created from matching.
BOOL TrimDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const auto from = reinterpret_cast<HWND>(lParam);
    if (wParam == 0 && from) {
        if (from == m_landscape.GetSafeHwnd() || from == m_portrait.GetSafeHwnd()) {
            m_orientation = from == m_landscape.GetSafeHwnd() ? Landscape : Portrait;
            OnAspectChanged();
            return TRUE;
        }
    }
    return UIResizableDlg::OnCommand(wParam, lParam);
}

LRESULT TrimDlg::OnCropChanged(WPARAM, LPARAM)
{
    // ApplyAspect is left out on purpose: it would push the ratio back into the canvas.
    UpdateControls();
    return 0;
}

void TrimDlg::OnOK()
{
    if (m_canvas)
        m_trim = m_canvas->GetCropRect();
    const int selected = m_aspect.GetCurSel();
    // The list index is saved, not the ratio, so reordering the string resource changes what a
    // saved value selects. No selection is stored as 0.
    RegKey(RegKey::UserProgramVersion, kSettingsKey).SetDWORD(kAspectValue, selected < 0 ? 0 : static_cast<DWORD>(selected));
    EndDialog(IDOK);
}

void TrimDlg::OnSize(UINT type, int cx, int cy)
{
    UIResizableDlg::OnSize(type, cx, cy);
    Invalidate(FALSE);
}

// The canvas and button objects outlive the window; destroying their windows here lets
// OnInitDialog create them anew when the dialog is opened again.
void TrimDlg::OnDestroy()
{
    UIResizableDlg::OnDestroy();
    if (m_canvas && m_canvas->GetSafeHwnd())
        m_canvas->DestroyWindow();
    if (m_landscape.GetSafeHwnd())
        m_landscape.DestroyWindow();
    if (m_portrait.GetSafeHwnd())
        m_portrait.DestroyWindow();
}

} // namespace lum::adjust
