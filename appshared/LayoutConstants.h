// Where the scene windows put their buttons and bars: rectangles and sizes in
// pixels relative to the scene window, fixed for the life of the process.
#pragma once

#include "wintypes.h"

namespace SceneLayout {

// The wizard buttons of the import, viewer, decoration and print steps.
constexpr SIZE kGoToTopButton { 95, 29 };  // "GoToTop.bmp"
constexpr SIZE kGoToBackButton { 45, 29 }; // "GoToBack.bmp"
constexpr int kGoToBackLeft = 180;
constexpr SIZE kGoToNextButton { 47, 29 }; // "GoToNext.bmp"
constexpr RECT kWizardStepBar { 236, 15, 740, 64 };

// The import review's tools.
constexpr SIZE kToolSaveButton { 44, 48 }; // "Tool_Save.bmp"
constexpr RECT kReviewToolArea { 0, 0, 104, 48 };
constexpr RECT kToolBackImage { 0, 0, 44, 48 };  // "Tool_BackImage.bmp", also the viewer's
constexpr RECT kToolNextImage { 52, 0, 96, 48 }; // "Tool_NextImage.bmp"

// The browser's folder buttons and its location rectangle.
constexpr RECT kFolderPrevButton { 77, 33, 132, 62 }; // "FolderPrev.bmp"
constexpr RECT kFolderNextButton { 132, 33, 187, 62 }; // "FolderNext.bmp"
constexpr RECT kFolderUpButton { 187, 33, 242, 62 };   // "FolderUp.bmp"
constexpr RECT kBrowserRect { 10, 64, 210, 90 };

// The tool buttons of the browser ("Import.bmp", "Rotation.bmp",
// "SingleView.bmp", "SlideShow.bmp", "Print.bmp", "MadeByPhoto.bmp",
// "Mail.bmp") and of the viewer ("Save.bmp", "Delete.bmp", "ZoomIn.bmp",
// "Undo.bmp", "Rotation.bmp", "Revise.bmp", "Picture_Edit.bmp", "Trim.bmp"):
// side by side from (246, 13), 48 high.
constexpr int kBrowserToolCount = 7;
constexpr int kViewerToolCount = 8;
constexpr POINT kToolRowOrigin { 246, 13 };
constexpr SIZE kBrowserToolButton { 68, 48 };
constexpr SIZE kViewerToolButton { 60, 48 };
constexpr RECT ToolButtonRect(SIZE button, int index)
{
    return RECT { kToolRowOrigin.x + button.cx * index, kToolRowOrigin.y, kToolRowOrigin.x + button.cx * (index + 1),
                  kToolRowOrigin.y + button.cy };
}
constexpr RECT BrowserToolRect(int index) { return ToolButtonRect(kBrowserToolButton, index); }
constexpr RECT ViewerToolRect(int index) { return ToolButtonRect(kViewerToolButton, index); }

// "ImageBack.bmp" areas of the first print step and of the device step.
constexpr RECT kPrintImageBackAreas[2] { { 0, 2, 132, 24 }, { 140, 2, 272, 24 } };
constexpr RECT kDeviceImageBackArea { 0, 0, 113, 21 };

} // namespace SceneLayout
