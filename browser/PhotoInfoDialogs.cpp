/*
 * Shows the facts of the first photo in a list: one dialog for its file properties and thumbnail,
 * one for its camera settings. PhotoFactsDlg holds what they share, namely the item list, the OK
 * button and the tooltips. Each OnInitDialog runs the base first so that the controls exist, then
 * fills the fields from the item or from the file at its path. The tooltips are registered there
 * too, and their text is supplied later, when OnNotify is asked for it. A fact that cannot be read
 * generally leaves its field as the template has it.
 */
#include "browser/PhotoInfoDialogs.h"

#include "browser/DialogText.h"
#include "render/WrapCoreList.h"
#include "resources/browser_trees_ids.h"
#include "resources/online_ids.h"
#include "uikit/UIAnimationWnd.h"
#include "uikit/UITheme.h"

#include "afxcmn.h"
#include "afxmsg.h"
#include "comctl.h"
#include "duzo_exif.h"
#include "duzo_image.h"
#include "kernel_locale.h"
#include "kernel_system.h"

#include <cmath>
#include <cstring>
#include <vector>

using browserdlg::LoadText;

namespace {

struct TipEntry {
    int control;
    UINT text;
};
// One table serves both dialogs. A row whose control is not in the open dialog is skipped by
// AddTooltips, so a new field needs just a row here to get its tip.
constexpr TipEntry kTips[] = {
    { IDC_INFO_NAME, IDS_TIP_INFO_NAME },
    { IDC_INFO_PLACE, IDS_TIP_INFO_PLACE },
    { IDC_INFO_SIZE, IDS_TIP_INFO_SIZE },
    { IDC_INFO_CREATED, IDS_TIP_INFO_CREATED },
    { IDC_INFO_MODIFIED, IDS_TIP_INFO_MODIFIED },
    { IDC_INFO_EXIF_DATE, IDS_TIP_INFO_EXIF_DATE },
    { IDC_INFO_WIDTH, IDS_TIP_INFO_WIDTH },
    { IDC_INFO_HEIGHT, IDS_TIP_INFO_HEIGHT },
    { IDC_INFO_HIDDEN_BUTTON, IDS_TIP_INFO_BUTTON },
    { IDC_EXIF_MAKER, IDS_TIP_EXIF_MAKER },
    { IDC_EXIF_MODEL, IDS_TIP_EXIF_MODEL },
    { IDC_EXIF_MAX_APERTURE, IDS_TIP_EXIF_MAX_APERTURE },
    { IDC_EXIF_FOCAL_LENGTH, IDS_TIP_EXIF_FOCAL_LENGTH },
    { IDC_EXIF_F_NUMBER, IDS_TIP_EXIF_F_NUMBER },
    { IDC_EXIF_EXPOSURE_BIAS, IDS_TIP_EXIF_EXPOSURE_BIAS },
    { IDC_EXIF_SHUTTER_SPEED, IDS_TIP_EXIF_SHUTTER_SPEED },
    { IDC_EXIF_LIGHT_SOURCE, IDS_TIP_EXIF_LIGHT_SOURCE },
    { IDC_EXIF_ISO_SPEED, IDS_TIP_EXIF_ISO_SPEED },
    { IDC_EXIF_FLASH, IDS_TIP_EXIF_FLASH },
};

struct LightEntry {
    long value;
    UINT text;
};
// The values are the Exif LightSource codes. A code without a row, such as 4, gets no string, and
// the dialog then shows an empty field.
constexpr LightEntry kLights[] = {
    { 0, IDS_LIGHT_UNKNOWN },     { 1, IDS_LIGHT_DAYLIGHT },    { 2, IDS_LIGHT_FLUORESCENT },
    { 3, IDS_LIGHT_TUNGSTEN },    { 17, IDS_LIGHT_STANDARD_A }, { 18, IDS_LIGHT_STANDARD_B },
    { 19, IDS_LIGHT_STANDARD_C }, { 20, IDS_LIGHT_D55 },        { 21, IDS_LIGHT_D65 },
    { 22, IDS_LIGHT_D75 },        { 255, IDS_LIGHT_OTHER },
};

// Adds a tooltip, answered by TTN_NEEDTEXT, to every control of the table
// the dialog holds.
void AddTooltips(CWnd* dialog, CToolTipCtrl& tips)
{
    if (!tips.Create(dialog))
        return;
    for (const TipEntry& tip : kTips) {
        if (CWnd* control = dialog->GetDlgItem(tip.control))
            tips.AddTool(control);
    }
    tips.Activate(TRUE);
}

// The text of a TTN_NEEDTEXT for a tool named by its window; FALSE for any
// other notification.
BOOL AnswerTooltip(CWnd* dialog, LPARAM lParam, std::string& buffer)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header || header->code != TTN_NEEDTEXT)
        return FALSE;
    auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
    UINT text = 0;
    // With this flag idFrom holds the tool's window handle instead of an id, so the control id has
    // to be fetched from the window.
    if (info->uFlags & TTF_IDISHWND) {
        const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom));
        // Control ids are unique just within their parent, so a window from elsewhere must not be
        // looked up in this table.
        if (::GetParent(reinterpret_cast<HWND>(header->idFrom)) == dialog->GetSafeHwnd())
            text = photoinfo::TooltipString(id);
    }
    buffer = text ? LoadText(text) : std::string();
    // The tooltip receives a pointer into the buffer, not a copy made here. The buffer must
    // therefore outlive this call, which is why the dialog passes its member m_tipText.
    info->lpszText = buffer.data();
    return TRUE;
}

// The user's short date and time without seconds of a file time; empty for zero.
std::string FileTimeText(const FILETIME& utc)
{
    // A zero FILETIME stands for the start of 1601; without this test an unset time would be shown
    // as a date.
    if (utc.dwLowDateTime == 0 && utc.dwHighDateTime == 0)
        return {};
    FILETIME local {};
    SYSTEMTIME time {};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time))
        return {};
    char date[64] = {};
    char clock[64] = {};
    GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, sizeof date);
    GetTimeFormat(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, clock, sizeof clock);
    return std::string(date) + " " + clock;
}

// Unlike FileTimeText, this does no conversion to local time: an Exif date is the camera's own
// clock time and carries no zone here. Text that cannot be converted gives an empty result.
std::string ExifDateText(const TString& exifText)
{
    SYSTEMTIME time {};
    if (!TExifFile::ConvertExifTimeToSysTime(exifText.GetString(), &time))
        return {};
    char date[64] = {};
    char clock[64] = {};
    GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, sizeof date);
    GetTimeFormat(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, clock, sizeof clock);
    return std::string(date) + " " + clock;
}

// The camera settings as the dialog shows them.
std::string ApertureText(double fNumber) { return browserdlg::Format("F%.1f", fNumber); }

std::string ShutterText(double seconds)
{
    // Zero or less is no usable exposure time, and zero would also break the division below. 0.008
    // becomes "1/125 s" and 2 becomes "2.0 s".
    if (seconds <= 0)
        return {};
    if (seconds < 1.0)
        return browserdlg::Format("1/%.0f s", 1.0 / seconds);
    return browserdlg::Format("%.1f s", seconds);
}

} // namespace

namespace photoinfo {

// The format must take two int values, kilobytes first and bytes second.
std::string SizeText(const char* format, unsigned long long size)
{
    // The low 32 bits, as the item reports them.
    const unsigned long bytes = static_cast<unsigned long>(size & 0xFFFFFFFFull);
    // Kilobytes are rounded up: 1024 bytes give 1, 1025 give 2, and an empty file gives 0.
    const unsigned long kilobytes = bytes / 1024 + (bytes % 1024 ? 1 : 0);
    return browserdlg::Format(format, static_cast<int>(kilobytes), static_cast<int>(bytes));
}

UINT LightSourceString(long value)
{
    for (const LightEntry& light : kLights) {
        if (light.value == value)
            return light.text;
    }
    return 0;
}

UINT FlashString(long value) { return value != 0 ? IDS_FLASH_FIRED : IDS_FLASH_NOT_FIRED; }

// The result 0 means that the control has no tip; AnswerTooltip then hands over an empty text.
UINT TooltipString(int controlId)
{
    for (const TipEntry& tip : kTips) {
        if (tip.control == controlId)
            return tip.text;
    }
    return 0;
}

} // namespace photoinfo

// ---- both dialogs

PhotoFactsDlg::PhotoFactsDlg(UINT templateId, WrapCoreList* items, CWnd* parent)
    : UIDialog(templateId, parent), m_items(std::make_unique<WrapCoreList>())
{
    // A null list leaves the dialog with its own empty one. The derived dialogs therefore test
    // Count before they ask for At(0), and need no test for null.
    if (items)
        *m_items = *items;
}

// Defined here, where WrapCoreList is a complete type, as the smart pointer needs in order to
// delete it.
PhotoFactsDlg::~PhotoFactsDlg() = default;

void PhotoFactsDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
}

BOOL PhotoFactsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Requests for tip text are answered first; every other notification goes on to the base
    // class.
    if (AnswerTooltip(this, lParam, m_tipText))
        return TRUE;
    return UIDialog::OnNotify(wParam, lParam, result);
}

void PhotoFactsDlg::EnableTooltips()
{
    // The tip control is a member because it has to live as long as the dialog it serves. The
    // dialog's controls must exist by now, or no tool would be added.
    m_tips = std::make_unique<CToolTipCtrl>();
    AddTooltips(this, *m_tips);
}

// ---- file properties

UIPhotoInfoDlg::UIPhotoInfoDlg(WrapCoreList* items, CWnd* parent) : PhotoFactsDlg(IDD_PHOTO_INFO, items, parent) { }

UIPhotoInfoDlg::~UIPhotoInfoDlg() = default;

BOOL UIPhotoInfoDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    EnableTooltips();
    if (CWnd* details = GetDlgItem(IDC_INFO_HIDDEN_BUTTON))
        details->ShowWindow(SW_HIDE);
    // With nothing to show, the dialog still opens, its fields as the template has them.
    if (m_items->Count() == 0)
        return TRUE;
    WrapCore* item = m_items->At(0);

    if (CWnd* area = GetDlgItem(IDC_INFO_THUMBNAIL)) {
        // The template's control merely marks the spot for the thumbnail. Its rectangle is taken
        // before it is destroyed and converted from screen to client coordinates, since a child
        // window is placed relative to its parent.
        CRect place;
        area->GetWindowRect(&place);
        ScreenToClient(&place);
        area->DestroyWindow();
        m_thumbnail = std::make_unique<UIAnimationWnd>();
        m_thumbnail->m_background = DialogBackgroundColor;
        m_thumbnail->Create(nullptr, "Image Render Window", WS_CHILD | WS_VISIBLE, place, this, 0);
        if (const BITMAPINFOHEADER* header = item->GetBitmapInfoHeader()) {
            const BYTE* bits = item->GetThumbnailBits();
            // Uncompressed bitmaps may leave biSizeImage at 0, so the size is then worked out from
            // rows padded to 4 bytes. A row of 10 pixels at 24 bits is 240 bits: (240 + 31) / 32
            // is 8, times 4 makes 32 bytes. The height is negative in a bitmap stored top row
            // first, hence the absolute value.
            const size_t pixels = header->biSizeImage ? header->biSizeImage
                                                      : static_cast<size_t>((header->biWidth * header->biBitCount + 31) / 32 * 4)
                                                            * static_cast<size_t>(std::abs(header->biHeight));
            // AddFrame is given one block with the pixels directly behind the header. The vector
            // starts zeroed, so an item without thumbnail bits yields a frame of zero pixels.
            std::vector<BYTE> packed(sizeof(BITMAPINFOHEADER) + pixels);
            std::memcpy(packed.data(), header, sizeof(BITMAPINFOHEADER));
            if (bits)
                std::memcpy(packed.data() + sizeof(BITMAPINFOHEADER), bits, pixels);
            m_thumbnail->AddFrame(packed.data(), static_cast<unsigned>(packed.size()), TRUE);
        }
    }

    SetDlgItemText(IDC_INFO_NAME, item->GetName());
    std::string place;
    const int type = item->GetItemType();
    if (type == ItemType::Image && item->GetPath()) {
        place = item->GetPath();
        // "/photos/a.jpg" gives "/photos". "/a.jpg" gives "/", which cutting at the slash would
        // have left empty, and a path without any slash gives an empty place.
        const size_t slash = place.rfind('/');
        place = slash == 0 ? "/" : place.substr(0, slash == std::string::npos ? 0 : slash);
    } else if (type == ItemType::OnlinePhoto) {
        place = LoadText(IDS_TREE_ONLINE_ROOT);
    } else if (type == ItemType::MediaServerPhoto) {
        place = LoadText(IDS_TREE_NETWORK_ROOT);
    }
    SetDlgItemText(IDC_INFO_PLACE, place.c_str());
    SetDlgItemText(IDC_INFO_SIZE, photoinfo::SizeText(LoadText(IDS_INFO_SIZE_FORMAT).c_str(), item->GetFileSize()).c_str());
    SetDlgItemText(IDC_INFO_CREATED, FileTimeText(item->GetCreationTime()).c_str());
    SetDlgItemText(IDC_INFO_MODIFIED, FileTimeText(item->GetLastWriteTime()).c_str());

    // The file itself is opened just for items with this type bit and a path; for others the Exif
    // date, width and height stay untouched.
    if ((type & 0x1000) && item->GetPath()) {
        TExifFile exif(item->GetPath());
        if (exif.isExifFile()) {
            const std::string shot = ExifDateText(exif.GetDateTime());
            if (!shot.empty())
                SetDlgItemText(IDC_INFO_EXIF_DATE, shot.c_str());
        }
        std::unique_ptr<TImage> image(TImageGenerator::CreateInstance(item->GetPath()));
        LONG width = 0;
        LONG height = 0;
        // The order counts: the image must be open before its dimensions can be asked for, and a
        // negative result from either call skips both fields. This does not depend on the Exif
        // check, so a picture without Exif data still shows its size.
        if (image && image->Open(item->GetPath(), DUZO_OPEN_PATH) >= 0 && image->GetDimension(width, height) >= 0) {
            SetDlgItemText(IDC_INFO_WIDTH, std::to_string(width).c_str());
            SetDlgItemText(IDC_INFO_HEIGHT, std::to_string(height).c_str());
        }
    }
    return TRUE;
}

// ---- Exif properties

UIExifInfoDlg::UIExifInfoDlg(WrapCoreList* items, CWnd* parent) : PhotoFactsDlg(IDD_EXIF_INFO, items, parent) { }

BOOL UIExifInfoDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    if (m_items->Count() > 0 && m_items->At(0)->GetPath()) {
        TExifFile exif(m_items->At(0)->GetPath());
        if (exif.isExifFile()) {
            SetDlgItemText(IDC_EXIF_MAKER, exif.GetMaker().GetString());
            SetDlgItemText(IDC_EXIF_MODEL, exif.GetModel().GetString());
            // The getters below share this variable. Each field is set only if its own getter
            // succeeds, so a value left from the previous one is never shown.
            double value = 0;
            // Exif stores the maximum aperture as an APEX value, whose f-number is the square root
            // of 2 raised to it: 3 gives about 2.83, shown as "F2.8". The FNumber tag further down
            // is already the f-number and is shown directly.
            if (exif.GetMaxApertureValue(&value))
                SetDlgItemText(IDC_EXIF_MAX_APERTURE, ApertureText(std::pow(std::sqrt(2.0), value)).c_str());
            if (exif.GetFocalLength(&value))
                SetDlgItemText(IDC_EXIF_FOCAL_LENGTH, browserdlg::Format("%.1f mm", value).c_str());
            LONG number = 0;
            if (exif.GetISOSpeed(&number))
                SetDlgItemText(IDC_EXIF_ISO_SPEED, std::to_string(number).c_str());
            if (exif.GetFNumber(&value))
                SetDlgItemText(IDC_EXIF_F_NUMBER, ApertureText(value).c_str());
            if (exif.GetExposureTime(&value))
                SetDlgItemText(IDC_EXIF_SHUTTER_SPEED, ShutterText(value).c_str());
            // The plus flag prints the sign for positive values too, so 0.33 appears as "+0.3 EV".
            if (exif.GetExposureBias(&value))
                SetDlgItemText(IDC_EXIF_EXPOSURE_BIAS, browserdlg::Format("%+.1f EV", value).c_str());
            LONG flash = 0;
            exif.GetFlash(&flash);
            SetDlgItemText(IDC_EXIF_FLASH, LoadText(photoinfo::FlashString(flash)).c_str());
            LONG light = -1;
            const UINT lightText = exif.GetLightSource(&light) ? photoinfo::LightSourceString(light) : 0;
            // An unknown or absent light source clears the field. The string from LoadText lives
            // until the end of this statement, so its pointer is valid for the call.
            SetDlgItemText(IDC_EXIF_LIGHT_SOURCE, lightText ? LoadText(lightText).c_str() : "");
        }
    }
    EnableTooltips();
    return TRUE;
}
