// The device chooser of the first import step: one cell for every camera
// folder of a mounted volume (its name, how many files an import would take
// and up to four thumbnails) and one for every camera or scanner, in rows of
// 314 x 104 pixels. A worker scans the volumes when the window is made and on
// every rescan; meanwhile the window shows the scan's progress, and a scan
// that finds nothing says so. A click on a cell is the pick that starts the
// wizard: WM_ITEM_PICKED (1, device index) for a device, (0, list) for a
// folder, whose file list the scene then takes; a click on a folder cell's
// link first lets the user choose the files.
//
// User-interface thread only, but for the scan worker (DeviceScan.h).
#pragma once

#include "import/ui/DeviceScan.h"

#include "render/WrapCore.h"

#include "afxwin.h"
#include "duzo_image.h"

#include <memory>
#include <string>
#include <vector>

class FilePathList;
class SourceManager;

class SelectCameraWnd : public CWnd {
public:
    static constexpr SIZE kCellSize { 314, 104 };
    static constexpr int kWidthReserve = 13;

    // One cell of the chooser.
    struct Cell {
        int kind { 0 }; // 0 a camera folder, 1 a device
        std::string path;
        std::string caption;
        std::vector<WrapCoreRef> thumbnails;
        std::vector<bool> ready;
        int toImport { 0 };
        int seen { 0 };
        int deviceIndex { -1 };
        bool camera { false }; // a device whose pictures can be chosen
        RECT rect {};
        int state { 0 }; // 1 while the pointer is over it
        bool pressed { false };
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
    // A completed click on the cell; `link` when it was on the cell's link.
    virtual void OnCellClicked(Cell* cell, BOOL link);

    const std::vector<std::unique_ptr<Cell>>& GetCells() const { return m_cells; }
    bool IsScanning() const { return m_scanning; }
    bool IsNothingFound() const { return m_nothingFound; }
    int GetProgress() const { return m_progress; }
    int GetProgressTotal() const { return m_progressTotal; }
    // How many scans were started in this window's life.
    int GetScanCount() const { return m_scanCount; }
    SourceManager* GetSourceManager() const { return m_sources.get(); }
    // The rectangles that take clicks: the picture area and the link.
    static RECT PictureArea(const RECT& cell);
    static RECT LinkArea(const RECT& cell);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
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
    void BuildCells();
    void LayoutCells();
    void DrawCell(CDC& dc, const Cell& cell);
    void DrawMessage(CDC& dc, const CRect& client);
    void RunPendingRescan();
    // Lets the user tick a camera's pictures; false when there was nothing to
    // choose from or the user cancelled.
    bool ChooseCameraPictures(const Cell& cell);
    void EnableOwnerAndSelf();
    // Which area of which cell lies under the point: 0 the picture, 1 the link.
    Cell* HitTest(CPoint point, int* area);
    static bool LoadFrameStrip(TImage& strip, const char* name);

    CWnd* m_owner { nullptr };
    DeviceScanner m_scanner;
    std::vector<ScannedFolder> m_folders;
    std::vector<std::unique_ptr<Cell>> m_cells;
    std::unique_ptr<SourceManager> m_sources;
    std::unique_ptr<FilePathList> m_picked;
    std::vector<std::string> m_chosenPictures;
    bool m_scanning { false };
    bool m_nothingFound { false };
    bool m_rescanPending { false };
    bool m_picking { false };
    bool m_buttonDown { false };
    int m_progress { 0 };
    int m_scanCount { 0 };
    int m_progressTotal { DeviceScanJob::kSteps };
    Cell* m_hot { nullptr };
    TImage m_folderFrames;
    TImage m_deviceFrames;
};
