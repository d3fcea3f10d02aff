// What the browser tells about the first photo of a selection: the file
// (thumbnail, name, place, size, times, shooting date, pixel size) and the
// camera settings stored in its Exif block. Both are read-only and modal;
// whatever cannot be read stays empty.
#pragma once

#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"

#include <memory>
#include <string>

class CToolTipCtrl;
class UIAnimationWnd;
class WrapCoreList;

namespace photoinfo {

// "%d KB (%d bytes)"-style text of a size: kilobytes rounded up, then bytes.
std::string SizeText(const char* format, unsigned long long size);
// The string number of an Exif light source; 0 for a value without one.
UINT LightSourceString(long value);
// The string number of an Exif flash value.
UINT FlashString(long value);
// The tooltip string of a control of either dialog; 0 for none.
UINT TooltipString(int controlId);

} // namespace photoinfo

// What both dialogs share: their own copy of the selection (the first item
// is shown), OK, and the tooltips of their controls.
class PhotoFactsDlg : public UIDialog {
public:
    PhotoFactsDlg(UINT templateId, WrapCoreList* items, CWnd* parent);
    ~PhotoFactsDlg() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void EnableTooltips();

    std::unique_ptr<WrapCoreList> m_items;

private:
    std::unique_ptr<CToolTipCtrl> m_tips;
    std::string m_tipText;
    UIFlatButton m_ok;
};

class UIPhotoInfoDlg : public PhotoFactsDlg {
public:
    UIPhotoInfoDlg(WrapCoreList* items, CWnd* parent = nullptr);
    ~UIPhotoInfoDlg() override;

protected:
    BOOL OnInitDialog() override;

private:
    std::unique_ptr<UIAnimationWnd> m_thumbnail;
};

class UIExifInfoDlg : public PhotoFactsDlg {
public:
    UIExifInfoDlg(WrapCoreList* items, CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
};
