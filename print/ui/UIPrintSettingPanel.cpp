/*
 * Shows the printer settings and keeps the controls, the printer manager and the parent window in
 * step. m_selected is the index both in the printer list and in the manager. A choice goes to the
 * manager first; the Refresh methods then read back what the printer holds and fill, set or hide
 * the controls by it, because one setting can change what others offer. The parent hears of
 * borderless, copies and the third toggle through SendOption. The position adjustment at the right
 * stays in the panel's own fields.
 */
#include "print/ui/UIPrintSettingPanel.h"

#include "print/ui/PrintMessages.h"
#include "print/ui/PrintPrompts.h"
#include "resources/print_ids.h"

#include "uikit/FontManager.h"
#include "uikit/SkinImage.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIComboBox.h"
#include "uikit/UISliderTrans.h"
#include "uikit/UISpinCtrl.h"
#include "uikit/UITheme.h"

#include "duzo_image.h"
#include "env/RegKey.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

namespace {

// The column of the position adjustment starts here; AdjustRect counts from it, so 12 to 32 there
// is 270 to 290 in the panel.
constexpr int kAdjustLeft = 258;
constexpr COLORREF kTextColor = RGB(83, 83, 102);
constexpr COLORREF kOffTextColor = RGB(244, 241, 244);
constexpr COLORREF kAdjustBackground = RGB(237, 235, 225);
constexpr COLORREF kCornerColor = RGB(177, 179, 175);

CRect AdjustRect(int left, int top, int right, int bottom)
{
    return CRect(kAdjustLeft + left, top, kAdjustLeft + right, bottom);
}

// Letter case does not matter. An empty start matches nothing, so a name the manager cannot give
// does not pick the first entry.
bool BeginsWith(const std::string& text, const std::string& start)
{
    return !start.empty() && strncasecmp(text.c_str(), start.c_str(), start.size()) == 0;
}

// The item data holds the printer's code for the entry, which is what the manager works with; -1
// when no entry has it.
int FindByData(const CComboBox& list, DWORD_PTR data)
{
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetItemData(i) == data)
            return i;
    return -1;
}

// Takes the first entry that begins with the name, so "A4" is also met by an earlier "A4 Plus".
int FindBeginning(const CComboBox& list, const std::string& start)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        CString text;
        list.GetLBText(i, text);
        if (BeginsWith(std::string(text.GetString()), start))
            return i;
    }
    return -1;
}

// Many controls are optional or may have failed to be created; with the check here the callers
// need none.
void Show(CWnd* window, BOOL show)
{
    if (window && window->GetSafeHwnd())
        window->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void PaintPicture(CDC& dc, const TImage& image, int x, int y)
{
    ::StretchDIBits(dc.GetSafeHdc(), x, y, image.GetWidth(), image.GetHeight(), 0, 0, image.GetWidth(),
                    image.GetHeight(), image.GetBits(), reinterpret_cast<const BITMAPINFO*>(image.GetBITMAPINFOHEADER()),
                    DIB_RGB_COLORS, SRCCOPY);
}

} // namespace

BEGIN_MESSAGE_MAP(UIPrintSettingPanel, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

UIPrintSettingPanel::UIPrintSettingPanel(int flags, BOOL borderlessOption, BOOL exifOption)
    : m_flags(flags)
    , m_borderlessOption(borderlessOption)
    , m_borderlessState(borderlessOption)
    , m_exifOption(exifOption)
{
}

// Destroyed while the object is still of this class, so that its own OnDestroy runs.
UIPrintSettingPanel::~UIPrintSettingPanel()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL UIPrintSettingPanel::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(AfxRegisterWndClass(0), "UIPrintSettingPanel", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect,
                        parent, id);
}

// Only stores the values. The check box and the spin controls take them over in OnCreate, so this
// belongs before Create.
void UIPrintSettingPanel::SetAdjustment(BOOL on, float left, float top)
{
    m_adjust = on;
    m_left = left;
    m_top = top;
}

std::string UIPrintSettingPanel::FormatOffset(float offset)
{
    char text[32];
    std::snprintf(text, sizeof text, "%1.1fmm", double(offset));
    return text;
}

// Gives null when the window cannot be created, and the callers allow for that. The id is 0, so
// OnCommand knows the box by its handle.
std::unique_ptr<UIBitmapButton> UIPrintSettingPanel::MakeCheckBox(const CRect& rect, UINT text, COLORREF background)
{
    auto box = std::make_unique<UIBitmapButton>();
    if (!box->Create(&rect, this, 0))
        return nullptr;
    TImage strip;
    if (LoadSkinImage(strip, "CheckBox17.bmp"))
        box->SetImage(&strip);
    // The caption goes to the right of the box, which grows to hold it.
    box->SetImageText("", static_cast<HFONT>(m_font.GetSafeHandle()), text, background);
    return box;
}

int UIPrintSettingPanel::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    DWORD point = 9;
    RegKey(RegKey::MachineProgramVersion, nullptr).GetDWORD("DefaultFontPoint", &point);
    // CreatePointFont counts in tenths of a point: 9 becomes 90. The fonts come before the
    // controls, which are given their handles.
    m_font.CreatePointFont(int(point) * 10, FontManager::Instance()->GetFaceName());
    // "-9.9mm" fits its 43-pixel box only two points smaller.
    m_valueFont.CreatePointFont(std::max(6, int(point) - 2) * 10, FontManager::Instance()->GetFaceName());
    m_adjustPicture = std::make_unique<TImage>();
    m_adjustPictureOff = std::make_unique<TImage>();
    LoadSkinImage(*m_adjustPicture, "AdjustPosition.bmp");
    LoadSkinImage(*m_adjustPictureOff, "AdjustPositionOff.bmp");

    // Without CBS_SORT the entries stay in the order they were added. The printer list depends on
    // it: its selection is used directly as the manager's printer index.
    const DWORD listStyle = WS_CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
    auto makeList = [&](const CRect& rect, UINT id) {
        auto list = std::make_unique<UIComboBox>();
        if (!list->Create(listStyle | WS_VISIBLE, rect, this, id))
            return std::unique_ptr<UIComboBox>();
        // The control does not take over the font, so m_font has to last as long as the lists.
        list->SetFont(&m_font);
        return list;
    };
    // The height of a drop-down list's rectangle includes the opened part, hence 95 pixels for a
    // single row.
    m_printers = makeList(CRect(68, 15, 251, 110), PrinterList);
    m_media = makeList(CRect(68, 108, 251, 298), MediaList);
    if (m_flags & ShowPaperList)
        m_papers = makeList(CRect(68, 79, 251, 269), PaperList);

    m_properties = std::make_unique<UIBitmapButton>();
    const CRect properties(146, 39, 251, 67);
    if (m_properties->Create(&properties, this, 0)) {
        TImage strip;
        if (LoadSkinImage(strip, "PropertiesButton.bmp"))
            m_properties->SetImage(&strip);
        const CRect text(0, 0, properties.Width(), properties.Height());
        m_properties->SetText(static_cast<HFONT>(m_font.GetSafeHandle()), IDS_PRINT_PROPERTIES, &text);
    }
    if (m_flags & ShowAdjustment) {
        m_adjustToggle = MakeCheckBox(AdjustRect(12, 15, 32, 35), IDS_PRINT_ADJUST, kAdjustBackground);
        if (m_adjustToggle)
            m_adjustToggle->SetState(m_adjust ? 1 : 0);
        // The spin controls count whole numbers in tenths of a millimetre, moved up by 10 mm: -9.9
        // is position 1, 0.0 is 100, 2.5 is 125 and 9.9 is 199. Rounding is needed because a float
        // such as 12.3 times 10 may come out just below 123.
        for (auto [spin, rect, offset] : { std::tuple { &m_topSpin, AdjustRect(112, 83, 131, 106), m_top },
                                           std::tuple { &m_leftSpin, AdjustRect(112, 126, 131, 149), m_left } }) {
            *spin = std::make_unique<UISpinCtrl>();
            if (!(*spin)->Create(UDS_ARROWKEYS, &rect, this, 0)) {
                // A spin control without a window is dropped, so the null checks elsewhere leave
                // it out.
                spin->reset();
                continue;
            }
            (*spin)->SetRange32(1, 199);
            (*spin)->SetPos(int(std::lround((offset + 10.0f) * 10.0f)));
            (*spin)->EnableWindow(m_adjust);
        }
    }
    m_borderless = MakeCheckBox(CRect(41, 140, 61, 160), IDS_PRINT_BORDERLESS, DialogBackgroundColor);
    m_exif = MakeCheckBox(CRect(41, 165, 61, 185), IDS_PRINT_EXIF, DialogBackgroundColor);
    // It has the same rectangle as the EXIF box, so the two would cover each other if both were
    // shown.
    if (m_flags & ShowThirdToggle)
        m_thirdToggle = MakeCheckBox(CRect(41, 165, 61, 185), IDS_PRINT_THIRD_TOGGLE, DialogBackgroundColor);

    // The manager needs its printer slots before anything is asked about m_selected.
    FillPrinters();
    if (HasPrinters()) {
        int chosen = -1;
        const std::string fallback = lum::print::PrinterManager::GetDefaultPrinterName();
        // The printer kept from before goes first, then the system's default. The condition on
        // chosen ends the search at the first match, and empty names are passed over; when neither
        // is found, the first printer is taken.
        for (const std::string& wanted : { m_printerName, fallback }) {
            for (int i = 0; chosen < 0 && !wanted.empty() && i < m_manager.GetPrinterCount(); ++i)
                if (strcasecmp(m_manager.GetListedName(i).c_str(), wanted.c_str()) == 0)
                    chosen = i;
        }
        m_selected = std::max(chosen, 0);
        m_printers->SetCurSel(m_selected);
        // The first refresh fills the lists, as the layout's paper and media are looked up in
        // them. The second is needed because both choices can change what the printer offers.
        // Borderless comes last, when paper and media are settled.
        RefreshAll();
        SelectLayoutPaper();
        SelectLayoutMedia();
        RefreshAll();
        RestoreBorderless();
    } else {
        NoPrinter();
    }
    // Where borderless printing is an option, the position can be adjusted only on a printer that
    // does not support it.
    if (m_borderlessOption && m_adjustToggle) {
        int on = 0;
        const int supported = m_manager.GetBorderless(m_selected, &on);
        m_adjustToggle->Enable(HasPrinters() && !supported);
    }
    // Created hidden; RefreshQuality shows it only for a printer with more than one quality step.
    // RefreshAll does not touch it, so the callers refresh it themselves.
    m_quality = std::make_unique<UISliderTrans>();
    m_quality->SetBackgroundColor(DialogBackgroundColor);
    if (m_quality->Create(WS_CHILD | TBS_HORZ | TBS_TOP | TBS_AUTOTICKS, CRect(90, 210, 220, 245), this, 0))
        RefreshQuality(TRUE);
    else
        m_quality.reset();
    return 0;
}

// The printer list and the properties button stay in view. Clearing m_mediaRowShown also takes the
// media label out of OnPaint.
void UIPrintSettingPanel::NoPrinter()
{
    ShowPrintMessage(IDS_PRINT_NO_PRINTER, MB_ICONEXCLAMATION | MB_OK);
    Show(m_borderless.get(), FALSE);
    Show(m_thirdToggle.get(), FALSE);
    Show(m_exif.get(), FALSE);
    Show(m_media.get(), FALSE);
    Show(m_papers.get(), FALSE);
    m_mediaRowShown = FALSE;
    if (m_adjustToggle)
        m_adjustToggle->Enable(FALSE);
}

// Takes down only the windows; the control objects stay until the panel itself is deleted.
void UIPrintSettingPanel::OnDestroy()
{
    for (CWnd* child : std::initializer_list<CWnd*> { m_printers.get(), m_media.get(), m_papers.get(), m_properties.get(),
                                                      m_adjustToggle.get(), m_leftSpin.get(), m_topSpin.get(),
                                                      m_borderless.get(), m_thirdToggle.get(), m_exif.get(),
                                                      m_quality.get() })
        if (child && child->GetSafeHwnd())
            child->DestroyWindow();
    CWnd::OnDestroy();
}

// Adds one slot and one list entry for each printer, in the same order, which makes the list's
// index valid for the manager too.
void UIPrintSettingPanel::FillPrinters()
{
    const int count = m_manager.Enumerate();
    for (int i = 0; i < count; ++i) {
        m_manager.AddPrinterSlot();
        if (m_printers)
            m_printers->AddString(m_manager.GetListedName(i).c_str());
    }
}

// The text as shown in the list; empty without a list or a selection.
std::string UIPrintSettingPanel::GetPrinterName() const
{
    if (!m_printers || m_printers->GetCurSel() < 0)
        return {};
    CString text;
    m_printers->GetLBText(m_printers->GetCurSel(), text);
    return text.GetString();
}

// Answers the printer's media code and not the position in the list; -1 when the printer has no
// media or none is selected.
int UIPrintSettingPanel::GetSelectedMedia() const
{
    if (!m_media || m_manager.GetMediaCount(m_selected) <= 0 || m_media->GetCurSel() < 0)
        return -1;
    return int(m_media->GetItemData(m_media->GetCurSel()));
}

// The media list goes first, since it has the manager make the chosen printer ready before the
// others ask about it.
void UIPrintSettingPanel::RefreshAll()
{
    RefreshMediaList();
    RefreshPaperList();
    RefreshBorderless();
    RefreshExifPrint();
    RefreshThirdToggle();
}

// Fills the list out of sight and shows it only if the printer names media. The label's flag goes
// with it, and the repaint at the end draws or removes the label.
void UIPrintSettingPanel::RefreshMediaList()
{
    if (!m_media)
        return;
    Show(m_media.get(), FALSE);
    m_manager.EnsurePrinter(m_selected);
    m_media->ResetContent();
    m_mediaRowShown = FALSE;
    const int count = m_manager.GetMediaCount(m_selected);
    if (count > 0) {
        m_mediaRowShown = TRUE;
        for (int i = 0; i < count; ++i) {
            const std::string name = m_manager.GetMediaNameAt(m_selected, i);
            // Entries without a name are left out, so list positions can differ from the
            // manager's; the code goes along as item data.
            if (name.empty())
                continue;
            const int at = m_media->AddString(name.c_str());
            m_media->SetItemData(at, DWORD_PTR(m_manager.GetMediaCodeAt(m_selected, i)));
        }
        const std::string current = m_manager.GetMediaNameByCode(m_selected, m_manager.GetMediaType(m_selected));
        const int found = FindBeginning(*m_media, current);
        if (found >= 0) {
            m_media->SetCurSel(found);
        } else if (m_media->GetCount() > 0) {
            // The printer's current media is not in the list: the first entry is taken and the
            // manager told, so that both agree.
            m_media->SetCurSel(0);
            m_manager.SetMediaType(m_selected, int(m_media->GetItemData(0)));
        }
        Show(m_media.get(), TRUE);
    }
    Invalidate(FALSE);
}

void UIPrintSettingPanel::RefreshPaperList()
{
    if (!m_papers)
        return;
    Show(m_papers.get(), FALSE);
    // With no paper list to be had, the control stays hidden.
    if (m_manager.BuildPaperList(m_selected) == -1)
        return;
    m_papers->ResetContent();
    for (int i = 0; i < m_manager.GetPaperCount(m_selected); ++i) {
        const int at = m_papers->AddString(m_manager.GetPaperNameAt(m_selected, i).c_str());
        m_papers->SetItemData(at, DWORD_PTR(m_manager.GetPaperCodeAt(m_selected, i)));
    }
    const std::string current = m_manager.GetPaperNameByCode(m_selected, m_manager.GetPaperSize(m_selected));
    const int found = FindBeginning(*m_papers, current);
    if (found >= 0) {
        m_papers->SetCurSel(found);
    } else {
        m_papers->SetCurSel(0);
        m_manager.SetPaperSize(m_selected, 0);
    }
    Show(m_papers.get(), TRUE);
}

// The first value says what changed: 1 the third toggle, 2 borderless, 3 the number of copies. It
// is sent, not posted, so the parent has handled it when this returns.
void UIPrintSettingPanel::SendOption(WPARAM what, LPARAM value)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_PRINT_OPTION_CHANGED, what, value);
}

// Reads support and state back from the manager. The parent is told each time, with 0 for a
// printer that cannot print borderless, so it does not keep the state of the printer before.
// Without the option nothing is sent.
void UIPrintSettingPanel::RefreshBorderless()
{
    if (!m_borderlessOption) {
        Show(m_borderless.get(), FALSE);
        return;
    }
    int on = 0;
    m_borderlessSupported = m_manager.GetBorderless(m_selected, &on);
    m_borderlessState = on;
    if (m_borderlessSupported) {
        if (m_borderless)
            m_borderless->SetState(on ? 1 : 0);
        Show(m_borderless.get(), TRUE);
        SendOption(2, on ? 1 : 0);
    } else {
        Show(m_borderless.get(), FALSE);
        SendOption(2, 0);
    }
}

void UIPrintSettingPanel::RefreshExifPrint()
{
    if (!m_exifOption) {
        Show(m_exif.get(), FALSE);
        return;
    }
    m_exifSupported = m_manager.IsExifPrintSupported(m_selected);
    if (m_exifSupported) {
        if (m_exif)
            m_exif->SetState(m_manager.IsExifPrintOn(m_selected) ? 1 : 0);
        Show(m_exif.get(), TRUE);
    } else {
        // A printer without EXIF printing gets it switched off in the manager too, not just a
        // hidden box.
        if (m_exif)
            m_exif->SetState(0);
        Show(m_exif.get(), FALSE);
        m_manager.SetExifPrint(m_selected, 0);
    }
}

void UIPrintSettingPanel::RefreshThirdToggle() { Show(m_thirdToggle.get(), HasPrinters()); }

// With reset the slider goes to its highest step, for instance 3 of 3, and the manager is told;
// without it the printer's own quality stays.
void UIPrintSettingPanel::RefreshQuality(BOOL reset)
{
    if (!m_quality)
        return;
    Show(m_quality.get(), FALSE);
    const int count = m_manager.GetQualityCount(m_selected);
    // The range must not end below its start, so a count of 0 still gives 1 to 1.
    m_quality->SetRange(1, std::max(count, 1), TRUE);
    m_quality->SetLineSize(1);
    m_quality->SetPageSize(1);
    m_quality->SetTicFreq(1);
    if (!m_manager.IsQualitySupported(m_selected) || count <= 1)
        return;
    int position = m_manager.GetQuality(m_selected);
    if (reset) {
        position = count;
        m_manager.SetQuality(m_selected, count);
    }
    // A quality outside the steps cannot be shown, and the slider stays hidden.
    if (position < 1 || position > count)
        return;
    m_quality->SetPos(position);
    Show(m_quality.get(), TRUE);
    Invalidate(FALSE);
}

// Asks for the template's paper on the chosen printer. The code is read back afterwards, because
// the printer may hold another than the one asked for, and the list follows only if it has that
// code.
void UIPrintSettingPanel::SelectLayoutPaper()
{
    lum::print::PrinterInfo* printer = m_manager.GetPrinter(m_selected);
    if (!printer)
        return;
    m_manager.SetPaperSize(m_selected, printer->MapPaperSizeCode(m_layoutPaper));
    // A code names no paper of the sheet's size for every template (a
    // 10 x 15 cm sheet is one of "Others"): the size decides.
    printer->TakeSheetSize(m_layoutWidth, m_layoutHeight);
    int code = 0;
    if (m_papers && m_manager.GetPaperSizeOut(m_selected, &code)) {
        const int at = FindByData(*m_papers, DWORD_PTR(code));
        if (at >= 0)
            m_papers->SetCurSel(at);
    }
}

// Turns borderless on again when it was wanted, and only if the printer supports it and has it
// off. RefreshBorderless then sets the box and tells the parent.
void UIPrintSettingPanel::RestoreBorderless()
{
    if (!m_borderlessWanted || !m_borderlessOption)
        return;
    int on = 0;
    if (!m_manager.GetBorderless(m_selected, &on) || on)
        return;
    m_manager.SetBorderless(m_selected, 1);
    RefreshBorderless();
}

// Works like SelectLayoutPaper, but by the code alone. The media list must be filled before, or
// the entry is not found.
void UIPrintSettingPanel::SelectLayoutMedia()
{
    lum::print::PrinterInfo* printer = m_manager.GetPrinter(m_selected);
    if (!printer)
        return;
    m_manager.SetMediaType(m_selected, printer->MapPaperTypeCode(m_layoutMedia));
    int code = 0;
    if (m_media && m_manager.GetMediaTypeOut(m_selected, &code)) {
        const int at = FindByData(*m_media, DWORD_PTR(code));
        if (at >= 0)
            m_media->SetCurSel(at);
    }
}

// The lists are told apart by their ids, the buttons and boxes by their handles, as these all have
// the id 0.
BOOL UIPrintSettingPanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const HWND sender = reinterpret_cast<HWND>(lParam);
    if (HIWORD(wParam) == CBN_SELCHANGE) {
        switch (LOWORD(wParam)) {
        case PrinterList: OnPrinterChosen(); return TRUE;
        case MediaList: OnMediaChosen(); return TRUE;
        case PaperList: OnPaperChosen(); return TRUE;
        default: break;
        }
    }
    if (wParam == 0 && sender) {
        auto is = [sender](const std::unique_ptr<UIBitmapButton>& button) {
            return button && button->GetSafeHwnd() == sender;
        };
        if (is(m_properties))
            return OnProperties(), TRUE;
        if (is(m_borderless))
            return OnBorderlessClicked(), TRUE;
        if (is(m_exif))
            return OnExifClicked(), TRUE;
        if (is(m_thirdToggle))
            return OnThirdToggleClicked(), TRUE;
        if (is(m_adjustToggle))
            return OnAdjustClicked(), TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

// The lists are filled for the new printer before the template's paper and media are looked up in
// them, and all is refreshed again afterwards. The adjustment box comes last because it depends on
// the support flag RefreshAll has just set.
void UIPrintSettingPanel::OnPrinterChosen()
{
    if (!m_printers || m_printers->GetCurSel() < 0)
        return;
    m_selected = m_printers->GetCurSel();
    RefreshMediaList();
    RefreshPaperList();
    SelectLayoutPaper();
    SelectLayoutMedia();
    RefreshAll();
    if (m_manager.IsQualitySupported(m_selected))
        RefreshQuality(TRUE);
    else
        Show(m_quality.get(), FALSE);
    if (m_borderlessOption && m_adjustToggle)
        m_adjustToggle->Enable(!m_borderlessSupported);
}

// The media list itself is not rebuilt. Quality starts again at its highest step, since the number
// of steps is asked for anew.
void UIPrintSettingPanel::OnMediaChosen()
{
    if (m_manager.GetMediaCount(m_selected) > 0 && m_media && m_media->GetCurSel() >= 0)
        m_manager.SetMediaType(m_selected, int(m_media->GetItemData(m_media->GetCurSel())));
    m_manager.ApplyCopiesAndMedia(m_selected);
    RefreshBorderless();
    RefreshPaperList();
    RefreshExifPrint();
    RefreshThirdToggle();
    RefreshQuality(TRUE);
}

// Leaves the media and quality as they are; only the options are read again.
void UIPrintSettingPanel::OnPaperChosen()
{
    if (m_papers && m_papers->GetCurSel() >= 0)
        m_manager.SetPaperSize(m_selected, int(m_papers->GetItemData(m_papers->GetCurSel())));
    RefreshBorderless();
    RefreshExifPrint();
    RefreshThirdToggle();
}

void UIPrintSettingPanel::OnProperties()
{
    if (!HasPrinters()) {
        ShowPrintMessage(IDS_PRINT_NO_PRINTER, MB_ICONEXCLAMATION | MB_OK);
        return;
    }
    // The printer's dialog is to open with the number of copies set in the panel.
    m_manager.SetCopies(m_copies);
    CWnd* main = AfxGetMainWnd();
    // Only a confirmed dialog changes anything: a cancelled one answers IDCANCEL.
    if (m_manager.ShowPrinterProperties(m_selected, main ? main->GetSafeHwnd() : GetSafeHwnd()) != IDOK)
        return;
    RefreshAll();
    // Without reset, so a quality chosen in the dialog is kept.
    RefreshQuality(FALSE);
    // The driver may have changed the paper: show what it holds now.
    const std::string media = m_manager.GetMediaNameByCode(m_selected, m_manager.GetMediaType(m_selected));
    if (m_media && FindBeginning(*m_media, media) >= 0)
        m_media->SetCurSel(FindBeginning(*m_media, media));
    const std::string paper = m_manager.GetPaperNameByCode(m_selected, m_manager.GetPaperSize(m_selected));
    if (m_papers && (m_flags & ShowPaperList) && FindBeginning(*m_papers, paper) >= 0)
        m_papers->SetCurSel(FindBeginning(*m_papers, paper));
    // More than a hundred copies are kept as a hundred, and the scene hears the number kept.
    m_copies = std::clamp(m_manager.GetCopies(), 1, kMaxCopies);
    SendOption(3, m_copies);
}

// The box changes at once, but RefreshBorderless then sets it to what the printer really holds.
// Both lists are built again, as the papers and media on offer may differ; the quality is kept.
void UIPrintSettingPanel::OnBorderlessClicked()
{
    if (!HasPrinters()) {
        ShowPrintMessage(IDS_PRINT_NO_PRINTER, MB_ICONEXCLAMATION | MB_OK);
        return;
    }
    const int on = m_borderless && !m_borderless->IsOn() ? 1 : 0;
    if (m_borderless)
        m_borderless->SetState(on);
    m_manager.SetBorderless(m_selected, on);
    RefreshBorderless();
    RefreshMediaList();
    RefreshPaperList();
    RefreshQuality(FALSE);
}

// RefreshExifPrint reads the state back, so the box ends up showing what the manager took.
void UIPrintSettingPanel::OnExifClicked()
{
    if (!HasPrinters()) {
        ShowPrintMessage(IDS_PRINT_NO_PRINTER, MB_ICONEXCLAMATION | MB_OK);
        return;
    }
    const int on = m_exif && !m_exif->IsOn() ? 1 : 0;
    if (m_exif)
        m_exif->SetState(on);
    m_manager.SetExifPrint(m_selected, on);
    RefreshBorderless();
    RefreshExifPrint();
    RefreshThirdToggle();
}

// This state is not held by the printer manager; the parent alone is told.
void UIPrintSettingPanel::OnThirdToggleClicked()
{
    if (!m_thirdToggle)
        return;
    const int on = m_thirdToggle->IsOn() ? 0 : 1;
    m_thirdToggle->SetState(on);
    SendOption(1, on);
}

// Does nothing without a printer. The repaint is needed because the picture and the colour of
// labels and values depend on the state.
void UIPrintSettingPanel::OnAdjustClicked()
{
    if (!m_printers || m_printers->GetCount() == 0)
        return;
    m_adjust = !m_adjust;
    if (m_adjustToggle)
        m_adjustToggle->SetState(m_adjust ? 1 : 0);
    for (UISpinCtrl* spin : { m_topSpin.get(), m_leftSpin.get() })
        if (spin)
            spin->EnableWindow(m_adjust);
    Invalidate(FALSE);
}

void UIPrintSettingPanel::OnHScroll(UINT, UINT, CScrollBar*)
{
    // A hidden slider does not belong to the chosen printer's settings, so its position must not
    // reach the manager.
    if (m_quality && m_quality->IsWindowVisible())
        m_manager.SetQuality(m_selected, m_quality->GetPos());
}

void UIPrintSettingPanel::OnVScroll(UINT code, UINT position, CScrollBar* bar)
{
    // A spin control reports its new position under this code; other scroll codes carry none of
    // use here.
    if (code != SB_THUMBPOSITION || !bar)
        return;
    const HWND sender = bar->GetSafeHwnd();
    // Only the sender's handle tells the top value from the left one. The position arrives as an
    // unsigned number, and the cast through short brings a sign back.
    if (m_topSpin && sender == m_topSpin->GetSafeHwnd())
        m_top = OffsetOfPosition(int(short(position)));
    else if (m_leftSpin && sender == m_leftSpin->GetSafeHwnd())
        m_left = OffsetOfPosition(int(short(position)));
    else
        return;
    Invalidate(FALSE);
}

// OnPaint fills the background itself.
BOOL UIPrintSettingPanel::OnEraseBkgnd(CDC*) { return TRUE; }

// Sets only the text colour; the caller must have chosen the font and the transparent background
// mode.
void UIPrintSettingPanel::DrawLabel(CDC& dc, UINT text, const CRect& rect, UINT format, COLORREF color)
{
    dc.SetTextColor(color);
    const std::string label = LoadPrintString(text);
    CRect place = rect;
    ::DrawText(dc.GetSafeHdc(), label.c_str(), -1, &place, format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void UIPrintSettingPanel::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const CRect settings(0, 0, std::min<int>(kAdjustLeft, client.right), client.bottom);
    CBrush background(DialogBackgroundColor);
    dc.FillRect(&settings, &background);
    CFont* oldFont = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    DrawLabel(dc, IDS_PRINT_LABEL_PRINTER, CRect(0, 15, 64, 34), DT_RIGHT, kTextColor);
    if (m_flags & ShowPaperList)
        DrawLabel(dc, IDS_PRINT_LABEL_PAPER, CRect(0, 79, 64, 98), DT_RIGHT, kTextColor);
    // The label is painted and not a control, so it needs the flag to go away together with the
    // list.
    if (m_mediaRowShown)
        DrawLabel(dc, IDS_PRINT_LABEL_MEDIA, CRect(0, 108, 64, 127), DT_RIGHT, kTextColor);
    if (m_quality && m_quality->IsWindowVisible()) {
        DrawLabel(dc, IDS_PRINT_QUALITY, CRect(0, 210, 86, 245), DT_RIGHT, kTextColor);
        CRect channel;
        m_quality->GetChannelRect(&channel);
        // The channel is measured inside the slider, which starts at 90 in the panel. A channel
        // from 10 to 120 puts the labels' centres at 100 and 210, right over its ends.
        const int low = 90 + channel.left, high = 90 + channel.right;
        DrawLabel(dc, IDS_PRINT_QUALITY_LOW, CRect(low - 40, 190, low + 40, 208), DT_CENTER, kTextColor);
        DrawLabel(dc, IDS_PRINT_QUALITY_HIGH, CRect(high - 40, 190, high + 40, 208), DT_CENTER, kTextColor);
    }
    if (m_flags & ShowAdjustment) {
        const CRect area(kAdjustLeft, 0, client.right, client.bottom);
        CBrush adjustBackground(kAdjustBackground);
        dc.FillRect(&area, &adjustBackground);
        DrawLabel(dc, IDS_PRINT_ADJUST_TITLE, AdjustRect(36, 35, 139, 55), DT_LEFT, kTextColor);
        // A picture that could not be loaded is passed over, and the rest is still drawn.
        if (const TImage* picture = m_adjust ? m_adjustPicture.get() : m_adjustPictureOff.get(); picture && picture->IsValid())
            PaintPicture(dc, *picture, kAdjustLeft + 6, 66);
        const COLORREF valueColor = m_adjust ? kTextColor : kOffTextColor;
        DrawLabel(dc, IDS_PRINT_ADJUST_TOP, AdjustRect(67, 66, 139, 83), DT_LEFT, valueColor);
        DrawLabel(dc, IDS_PRINT_ADJUST_LEFT, AdjustRect(67, 109, 139, 126), DT_LEFT, valueColor);
        for (auto [rect, offset] : { std::pair { TopValueRect(), m_top }, std::pair { LeftValueRect(), m_left } }) {
            CBrush frame(valueColor);
            dc.FrameRect(&rect, &frame);
            CRect inside = rect;
            inside.DeflateRect(1, 1, 1, 1);
            dc.SetTextColor(valueColor);
            // The smaller font is only for the value; the panel's font goes back in before the
            // next round.
            CFont* labelFont = dc.SelectObject(&m_valueFont);
            ::DrawText(dc.GetSafeHdc(), FormatOffset(offset).c_str(), -1, &inside,
                       DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            dc.SelectObject(labelFont);
        }
    }
    dc.SelectObject(oldFont);
    // The four corner pixels come last, since the fills above cover them.
    for (POINT corner : { POINT { 0, 0 }, POINT { client.right - 1, 0 }, POINT { 0, client.bottom - 1 },
                          POINT { client.right - 1, client.bottom - 1 } })
        dc.SetPixel(corner.x, corner.y, kCornerColor);
}
