/*
 * Previews the first photo of a list on the desktop in four placements and, on OK, writes it as a
 * bitmap and makes that the wallpaper. OnInitDialog keeps a picture for the preview in m_source;
 * DrawPreview draws it into m_preview at the rectangles from PreviewRects, and OnPaint copies
 * m_preview to the window. OnOK loads the photo again at full size, and SetAsWallpaper writes it
 * through WriteWallpaper and brings the earlier file back if the desktop does not take the new
 * one.
 */
#include "apphandover/WallpaperDlg.h"

#include "render/WrapCore.h"
#include "render/WrapCoreList.h"
#include "resources/handover_ids.h"

#include "env/AppEnv.h"
#include "env/RatioFit.h"
#include "env/RegKey.h"

#include "desktop_apps.h"
#include "duzo_effect.h"
#include "duzo_image.h"
#include "gdi.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

SIZE ScreenSize() { return { GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) }; }

// Keeps both sides at 1 or more: a 4000 x 10 picture in a 200 x 150 box would be only half a pixel
// high, and no image can be made with a side of 0.
SIZE Fitted(SIZE picture, SIZE box)
{
    int width = 0, height = 0;
    FitSize(picture.cx, picture.cy, box.cx, box.cy, &width, &height);
    return { std::max(1, width), std::max(1, height) };
}

} // namespace

BEGIN_MESSAGE_MAP(WallpaperDlg, UIDialog)
    ON_WM_PAINT()
    ON_BN_CLICKED(IDC_WALLPAPER_CENTRE, OnPlacementClicked)
    ON_BN_CLICKED(IDC_WALLPAPER_TILE, OnPlacementClicked)
    ON_BN_CLICKED(IDC_WALLPAPER_STRETCH, OnPlacementClicked)
    ON_BN_CLICKED(IDC_WALLPAPER_FIT, OnPlacementClicked)
END_MESSAGE_MAP()

WallpaperDlg::WallpaperDlg(CWnd* parent) : UIDialog(IDD_WALLPAPER, parent), m_colour(DesktopColour()) { }

WallpaperDlg::~WallpaperDlg() = default;

void WallpaperDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

// Returns where the picture is to be drawn, in preview pixels, or nothing when a size is not
// positive. The picture is scaled as the screen is to the preview: 960 x 540 on a 1920 x 1080
// screen becomes 96 x 54 in a 192 x 108 preview, centred at 48, 27.
std::vector<RECT> WallpaperDlg::PreviewRects(Placement placement, SIZE real, SIZE screen, SIZE preview)
{
    std::vector<RECT> rects;
    if (real.cx <= 0 || real.cy <= 0 || screen.cx <= 0 || screen.cy <= 0)
        return rects;
    const LONG scaledWidth = preview.cx * real.cx / screen.cx;
    const LONG scaledHeight = preview.cy * real.cy / screen.cy;
    switch (placement) {
    case Centre: {
        // Negative for a picture wider than the screen, which then hangs over equally on both
        // sides and is cut off by the preview's edges.
        const LONG x = (preview.cx - scaledWidth) / 2;
        const LONG y = (preview.cy - scaledHeight) / 2;
        rects.push_back({ x, y, x + scaledWidth, y + scaledHeight });
        break;
    }
    case Tile: {
        // Rounded up so that the last row and column cover the rest: 800 pixels on a 1920 wide
        // screen give 2719 / 800 = 3 columns.
        const LONG rows = (screen.cy + real.cy - 1) / real.cy;
        const LONG columns = (screen.cx + real.cx - 1) / real.cx;
        for (LONG row = 0; row < rows; ++row)
            for (LONG column = 0; column < columns; ++column) {
                const LONG x = column * scaledWidth;
                const LONG y = row * scaledHeight;
                rects.push_back({ x, y, x + scaledWidth, y + scaledHeight });
            }
        break;
    }
    case Stretch:
        rects.push_back({ 0, 0, preview.cx, preview.cy });
        break;
    case Fit: {
        const SIZE size = Fitted(real, preview);
        const LONG x = (preview.cx - size.cx) / 2;
        const LONG y = (preview.cy - size.cy) / 2;
        rects.push_back({ x, y, x + size.cx, y + size.cy });
        break;
    }
    }
    return rects;
}

// The setting is text with red, green and blue in decimal, and a COLORREF has red in its lowest
// byte: "58 110 165" gives 0x00A56E3A. Parts that are missing stay 0; without the setting the
// colour is white.
COLORREF WallpaperDlg::DesktopColour()
{
    std::string text;
    if (!RegKey(HKEY_CURRENT_USER, "Control Panel\\Colors").GetString("Background", text))
        return RGB(255, 255, 255);
    std::istringstream in(text);
    COLORREF colour = 0;
    int value = 0;
    for (int shift = 0; shift < 24 && in >> value; shift += 8)
        colour |= static_cast<COLORREF>(value & 0xFF) << shift;
    return colour;
}

// Empty when there is no user data folder; SetAsWallpaper then returns FALSE before it touches a
// file.
std::string WallpaperDlg::WallpaperPath()
{
    const char* folder = AppEnv::Instance()->GetUserDataPath();
    return folder && *folder ? std::string(folder) + "/" + kFileName : std::string();
}

// Only Fit changes the size, to the largest that the screen holds; the other placements write the
// picture as it is. The work is done on a copy, as the caller's picture is const.
BOOL WallpaperDlg::WriteWallpaper(const TImage& picture, Placement placement, SIZE screen, const std::string& path)
{
    if (path.empty() || !picture.IsValid())
        return FALSE;
    TImage written(picture);
    if (placement == Fit && screen.cx > 0 && screen.cy > 0) {
        const SIZE size = Fitted({ picture.GetWidth(), picture.GetHeight() }, screen);
        TEffectImage::ConvertDepth(&written, 24);
        TEffectImage::Resize(&written, size.cx, size.cy);
    }
    // A wallpaper the desktop is reading is never seen half-written.
    const std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    TImageBMP bmp;
    if (written.SetImage(&bmp, temporary.c_str(), 1) < 0)
        return FALSE;
    // Both names are in one folder, so rename replaces the old file in a single step. Until then
    // path is untouched, which SetAsWallpaper counts on after a failure.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return FALSE;
    }
    return TRUE;
}

WallpaperDlg::Placement WallpaperDlg::GetPlacement() const
{
    if (IsDlgButtonChecked(IDC_WALLPAPER_TILE) == BST_CHECKED)
        return Tile;
    if (IsDlgButtonChecked(IDC_WALLPAPER_STRETCH) == BST_CHECKED)
        return Stretch;
    if (IsDlgButtonChecked(IDC_WALLPAPER_FIT) == BST_CHECKED)
        return Fit;
    return Centre;
}

BOOL WallpaperDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    DWORD type = 0;
    RegKey(RegKey::UserProgramVersion, kSettingsKey).GetDWORD("type", &type);
    // The control only marks the place of the preview: its rectangle is kept, and it is destroyed
    // so that OnPaint can draw there.
    if (CWnd* area = GetDlgItem(IDC_WALLPAPER_PREVIEW)) {
        area->GetWindowRect(&m_previewRect);
        ScreenToClient(&m_previewRect);
        area->DestroyWindow();
    }
    m_preview = std::make_unique<TImage>();
    m_preview->Create(std::max(1, m_previewRect.Width()), std::max(1, m_previewRect.Height()), DUZO_PF_24BIT);
    if (m_items && m_items->Count() > 0) {
        std::unique_ptr<TImage> full(m_items->At(0)->GetFullImage());
        if (full && (full->GetWidth() > m_preview->GetWidth() || full->GetHeight() > m_preview->GetHeight())) {
            const SIZE size = Fitted({ full->GetWidth(), full->GetHeight() },
                                     { m_preview->GetWidth(), m_preview->GetHeight() });
            auto reduced = std::make_unique<TImage>(*full);
            TEffectImage::ConvertDepth(reduced.get(), 24);
            TEffectImage::Resize(reduced.get(), size.cx, size.cy);
            // The reduced picture carries the photo's true size along. Without it, a 4000 x 3000
            // photo cut down to 200 x 150 would be previewed as a tiny picture in Centre and Tile.
            reduced->AddInt32("real_width", full->GetWidth());
            reduced->AddInt32("real_height", full->GetHeight());
            full = std::move(reduced);
        }
        m_source = std::move(full);
    }
    // The stored "type" is a Placement value used as an index here, so this order has to match
    // that enum. Numbers above 3 select Fit.
    static const UINT kRadios[] = { IDC_WALLPAPER_CENTRE, IDC_WALLPAPER_TILE, IDC_WALLPAPER_STRETCH,
                                    IDC_WALLPAPER_FIT };
    CheckRadioButton(IDC_WALLPAPER_CENTRE, IDC_WALLPAPER_FIT, kRadios[std::min<DWORD>(type, 3)]);
    DrawPreview();
    return TRUE;
}

void WallpaperDlg::DrawPreview()
{
    if (!m_source || !m_preview)
        return;
    HDC dc = m_preview->GetDC();
    const RECT all { 0, 0, m_preview->GetWidth(), m_preview->GetHeight() };
    HBRUSH brush = CreateSolidBrush(m_colour);
    // The whole area is filled first, which also wipes the previous placement; Centre and Fit may
    // leave part of it showing.
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // A picture that was small enough to keep has no such entries; the 0 then leads to its own
    // width and height.
    const LONG realWidth = m_source->FindInt32("real_width", 0);
    const LONG realHeight = m_source->FindInt32("real_height", 0);
    const SIZE real { realWidth > 0 ? realWidth : m_source->GetWidth(), realHeight > 0 ? realHeight : m_source->GetHeight() };
    SetStretchBltMode(dc, HALFTONE);
    for (const RECT& r : PreviewRects(GetPlacement(), real, ScreenSize(), { m_preview->GetWidth(), m_preview->GetHeight() }))
        m_source->Stretch(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, SRCCOPY);
    m_preview->ReleaseDC();
}

void WallpaperDlg::OnPlacementClicked()
{
    DrawPreview();
    InvalidateRect(nullptr, FALSE);
}

void WallpaperDlg::OnPaint()
{
    CPaintDC dc(this);
    if (m_preview)
        m_preview->Blt(dc.GetSafeHdc(), m_previewRect.left, m_previewRect.top, SRCCOPY);
    // The preview is drawn first and then taken out of the clip region, so that the background
    // does not paint over it. In the other order the preview itself would be clipped away.
    dc.ExcludeClipRect(&m_previewRect);
    DrawBackground(&dc);
}

// Returns TRUE only when the file is written and the desktop has accepted it. Otherwise path is
// left holding the earlier picture if a second name could be kept, or no new file.
BOOL WallpaperDlg::SetAsWallpaper(const TImage& picture, Placement placement, SIZE screen, const std::string& path)
{
    if (path.empty())
        return FALSE;
    // The program's file of an earlier wallpaper, which the desktop may still
    // show, keeps a second name until the new picture is taken.
    const std::string earlier = path + ".old";
    ::unlink(earlier.c_str());
    std::error_code error;
    // A hard link keeps the old contents reachable after rename has given path to the new file.
    // Where linking fails, a copy does the same; with no earlier file, keptEarlier is false.
    const bool keptEarlier = ::link(path.c_str(), earlier.c_str()) == 0
        || (std::filesystem::exists(path, error) && std::filesystem::copy_file(path, earlier, error));
    const bool written = WriteWallpaper(picture, placement, screen, path);
    // The fitted bitmap is already the screen's size: centred, it fills it.
    const auto style = placement == Fit ? lum::desktop::WallpaperStyle::Centre
                                        : static_cast<lum::desktop::WallpaperStyle>(placement);
    // On a refusal, the steps below depend on what happened: a new file over a kept one is
    // replaced by the ".old" name, an unwritten one leaves path as it was, so only the second name
    // goes, and a new file with no forerunner is deleted.
    if (written && lum::desktop::SetWallpaper(path.c_str(), style)) {
        ::unlink(earlier.c_str());
        return TRUE;
    }
    // Nothing took it: the bitmap made for it goes, and the earlier one is back.
    if (keptEarlier && written)
        ::rename(earlier.c_str(), path.c_str());
    else if (keptEarlier)
        ::unlink(earlier.c_str());
    else if (written)
        ::unlink(path.c_str());
    return FALSE;
}

void WallpaperDlg::OnOK()
{
    const Placement placement = GetPlacement();
    if (m_source && m_items && m_items->Count() > 0) {
        // Loaded afresh, because m_source may be reduced to the size of the preview.
        std::unique_ptr<TImage> full(m_items->At(0)->GetFullImage());
        if (!full) {
            // The preview was made when the dialog opened; the photo may have
            // gone since. The desktop is not the one to blame for that.
            const char* path = m_items->At(0)->GetPath();
            CString text;
            text.Format(static_cast<UINT>(IDS_WALLPAPER_PHOTO_GONE),
                        path ? std::filesystem::path(path).filename().string().c_str() : "");
            AfxMessageBox(text.GetString(), MB_OK | MB_ICONEXCLAMATION);
        } else if (!SetAsWallpaper(*full, placement, ScreenSize(), WallpaperPath())) {
            AfxMessageBox(IDS_WALLPAPER_NOT_SET, MB_OK | MB_ICONEXCLAMATION);
        }
    }
    // The placement is stored and the dialog closes even after one of the messages above, or when
    // there was no photo to set.
    RegKey(RegKey::UserProgramVersion, kSettingsKey).SetDWORD("type", static_cast<DWORD>(placement));
    UIDialog::OnOK();
}
