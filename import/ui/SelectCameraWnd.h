// The device chooser of the first import step: one cell for every camera
// folder of a mounted volume (its name, how many files an import would take
// and up to four thumbnails) and one for every camera or scanner, in rows of
// 314 x 104 pixels. A worker scans the volumes when the window is made and on
// every rescan; meanwhile the window shows the scan's progress, and a scan
// that finds nothing says so. A click on a cell is the pick that starts the
// wizard: WM_ITEM_PICKED (1, device index) for a device, (0, list) for a
// folder, whose file list the scene then takes; a click on the button of a
// folder or a camera first lets the user choose its files.
//
// User-interface thread only, but for the scan worker (DeviceScan.h).
#pragma once

#include "import/ui/DeviceScan.h"

#include "render/ImageRenderWnd.h"
#include "render/RenderCellGroup.h"

#include "duzo_image.h"

#include <memory>
#include <string>
#include <vector>

class FilePathList;
class SourceManager;

class SelectCameraWnd : public ImageRenderWnd {
public:
    static constexpr SIZE kCellSize { 314, 104 };
    static constexpr int kWidthReserve = 13;

    // One cell of the chooser: its name is the caption, its index the
    // device's place in the source manager's list, its path the folder.
    struct Cell : RenderCellGroup {
        int toImport { 0 };
        int seen { 0 };
        bool camera { false }; // a device whose pictures can be chosen
    };

    SelectCameraWnd();
    ~SelectCameraWnd() override;

    BOOL Create(CWnd* owner, const RECT& rect, CWnd* parent, UINT id);

    // Starts a new scan; FALSE when its worker cannot be started.
    BOOL Rescan();
    std::unique_ptr<SourceManager> TakeDeviceManager();
    std::unique_ptr<FilePathList> TakePhotoFolderData();
    // The pictures ("<folder>/<name>") chosen from a camera by the last pick;
    // none when every picture is to be imported.
    std::vector<std::string> TakeChosenPictures() { return std::move(m_chosenPictures); }
    // Nothing to release before the scene is left here.
    void PrepareLeave() { }
    // A completed click on the cell; `link` when it was on the cell's button.
    virtual void OnCellClicked(Cell* cell, BOOL link);
    // Is a click ending now with the mouse at `screen` the second of a
    // double-click whose first picked a cell? The pick leaves the step at once,
    // so that second click lands on whatever the next step shows at that spot
    // (its Import button) without the user having seen it.
    static bool IsSecondClickOfPick(POINT screen);

    const std::vector<std::unique_ptr<Cell>>& GetCellList() const { return m_list; }
    bool IsScanning() const { return m_scanning; }
    bool IsNothingFound() const { return m_nothingFound; }
    int GetProgress() const { return m_progress; }
    int GetProgressTotal() const { return m_progressTotal; }
    // How many scans were started in this window's life.
    int GetScanCount() const { return m_scanCount; }
    SourceManager* GetSourceManager() const { return m_sources.get(); }
    // Where a cell takes clicks, in client coordinates: its picture, its button.
    RECT PictureAreaOf(const Cell& cell) const { return ToClient(cell.GetPictureRect()); }
    RECT ButtonAreaOf(const Cell& cell) const { return ToClient(cell.GetButtonRect()); }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg LRESULT OnProgressStep(WPARAM step, LPARAM total);
    afx_msg LRESULT OnWorkDone(WPARAM, LPARAM);
    afx_msg LRESULT OnThumbnailReady(WPARAM id, LPARAM);
    afx_msg LRESULT OnThumbnailFailed(WPARAM, LPARAM);
    afx_msg LRESULT OnDeviceListChanged(WPARAM, LPARAM);
    afx_msg LRESULT OnTransferFailed(WPARAM, LPARAM);
    afx_msg LRESULT OnTransferDone(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // A strip of three frames stacked top to bottom, as a cell takes it.
    struct FrameStrip {
        TImage image;
        GroupPicture picture;
    };
    // The picture of the user-interface data folder (else the resource
    // library's) cut into its three frames.
    static bool LoadFrameStrip(const char* name, FrameStrip& strip);
    void ClearCells();
    // Drops the cells of card folders that are no longer there (the card
    // pulled out since the scan).
    void DropGoneFolderCells();
    void BuildCells();
    void LayoutCells();
    void DrawMessage(CDC& dc, const CRect& client);
    void RunPendingRescan();
    // A pick that ends without handing anything over; the step stays.
    void EndPickInPlace();
    // Lets the user tick a camera's pictures; false when there was nothing to
    // choose from or the user cancelled.
    bool ChooseCameraPictures(const Cell& cell);
    void EnableOwnerAndSelf();
    // The cell under the point (client coordinates) and which of its areas:
    // 0 the picture, 1 the button.
    Cell* HitTest(CPoint point, int* area);

    CWnd* m_owner { nullptr };
    DeviceScanner m_scanner;
    std::vector<ScannedFolder> m_folders;
    std::vector<std::unique_ptr<Cell>> m_list;
    std::unique_ptr<SourceManager> m_sources;
    std::unique_ptr<FilePathList> m_picked;
    std::vector<std::string> m_chosenPictures;
    bool m_scanning { false };
    bool m_nothingFound { false };
    bool m_rescanPending { false };
    bool m_picking { false };
    int m_progress { 0 };
    int m_scanCount { 0 };
    int m_progressTotal { DeviceScanJob::kSteps };
    Cell* m_hot { nullptr };
    FrameStrip m_folderFrames;
    FrameStrip m_deviceFrames;
};
