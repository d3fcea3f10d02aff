// Makes the first selected photo the desktop's wallpaper. The dialog shows the
// photo on a miniature desktop (the desktop colour, scaled like the screen)
// in one of four placements; OK writes it as a bitmap to the program's own
// wallpaper file in the per-user data folder and hands that to the desktop.
// Only that one file is ever replaced: whatever wallpaper the user had
// elsewhere is left alone. When the desktop cannot take it (no wallpaper
// portal, no settings service), the user is told and the file is removed
// again (an earlier wallpaper of the program's stays).
#pragma once

#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"

#include <memory>
#include <string>
#include <vector>

class TImage;
class WrapCoreList;

class WallpaperDlg : public UIDialog {
public:
    enum Placement { Centre = 0, Tile = 1, Stretch = 2, Fit = 3 };
    static constexpr const char* kSettingsKey = "Settings\\Wallpaper";
    static constexpr const char* kFileName = "FramewrightStudio.bmp";

    explicit WallpaperDlg(CWnd* parent = nullptr);
    ~WallpaperDlg() override;

    // Before DoModal; only the first item is used.
    void SetItems(WrapCoreList* items) { m_items = items; }

    // Where the picture of a real size is drawn in a preview of the screen:
    // one rectangle, or one per tile.
    static std::vector<RECT> PreviewRects(Placement placement, SIZE real, SIZE screen, SIZE preview);
    // The desktop colour from "Control Panel\Colors" "Background" ("r g b"),
    // white without it.
    static COLORREF DesktopColour();
    // The program's wallpaper file; empty without a per-user data folder.
    static std::string WallpaperPath();
    // Writes the picture as a bitmap over the file by a temporary beside it
    // and a rename; fitted into the screen first for the fit placement.
    static BOOL WriteWallpaper(const TImage& picture, Placement placement, SIZE screen, const std::string& path);
    // Writes the picture to `path` and makes it the desktop's wallpaper. When
    // the desktop does not take it, nothing made for it stays: the file at
    // `path` is as it was before.
    static BOOL SetAsWallpaper(const TImage& picture, Placement placement, SIZE screen, const std::string& path);

    Placement GetPlacement() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    afx_msg void OnPaint();
    afx_msg void OnPlacementClicked();
    DECLARE_MESSAGE_MAP()

private:
    void DrawPreview();

    WrapCoreList* m_items { nullptr };
    std::unique_ptr<TImage> m_source;  // the photo, reduced to the preview when larger
    std::unique_ptr<TImage> m_preview; // 24-bit, the preview area's size
    CRect m_previewRect;
    COLORREF m_colour { RGB(255, 255, 255) };
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
};
