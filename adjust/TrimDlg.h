// The trimming dialog: the photo in a crop canvas, an aspect list with a
// landscape and a portrait button, OK and Cancel. After OK the caller reads the
// chosen crop with GetTrimRect and records it as a trim operation.
#pragma once

#include "adjust/CropCanvas.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIResizableDlg.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lum::adjust {

class ImageOperationList;

class TrimDlg : public UIResizableDlg {
public:
    enum : int { Landscape = 0, Portrait = 1 };

    TrimDlg(const char* path, const ImageOperationList* list, CWnd* parent);
    ~TrimDlg() override;

    // The trim on entry; after OK the chosen crop, in pixels of the turned photo.
    CRect GetTrimRect() const { return m_trim; }

    // For tests.
    CropCanvas* GetCanvas() const { return m_canvas.get(); }
    int GetOrientation() const { return m_orientation; }
    UIBitmapButton& LandscapeButton() { return m_landscape; }
    UIBitmapButton& PortraitButton() { return m_portrait; }

    BOOL OnInitDialog() override;

    // The aspect-list resource text parsed into (name, item data) pairs; a
    // value "A:B" gives the data (A << 16) | B.
    struct AspectEntry {
        std::string name;
        int32_t data { 0 };
    };
    static std::vector<AspectEntry> ParseAspectList(const char* text);

protected:
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnAspectChanged();
    afx_msg LRESULT OnCropChanged(WPARAM, LPARAM);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void FillAspectList();
    void ApplyAspect(BOOL reset);
    void UpdateControls();
    void PlaceButton(UIBitmapButton& button, UINT placeholderId, const char* imageName);

    std::string m_path;
    const ImageOperationList* m_list { nullptr }; // the caller's
    CRect m_trim;
    int m_orientation { Landscape };
    std::unique_ptr<CropCanvas> m_canvas;
    bool m_canvasUsed { false };
    UIBitmapButton m_landscape;
    UIBitmapButton m_portrait;
    UIComboBox m_aspect;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
};

} // namespace lum::adjust
