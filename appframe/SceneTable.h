// The program's scene table: the nine scenes by group and step, in the order
// the scene manager registers them. Other code names a scene by its row.
#pragma once

#include "appshared/SceneManager.h"

#include <array>

namespace scenes {

constexpr SceneRow kBrowse { "BROWSE", "BROWSE_FILES" };
constexpr SceneRow kPrintSelectPhotos { "PRINTPHOTO", "SELECT_PHOTOS" };
constexpr SceneRow kPrintSelectForm { "PRINTPHOTO", "SELECT_FORM" };
constexpr SceneRow kPrint { "PRINTPHOTO", "PRINT" };
constexpr SceneRow kImportSelectDevice { "ACQUISITION", "SELECT_DEVICE" };
constexpr SceneRow kImportSelectFolder { "ACQUISITION", "SELECT_FOLDER" };
constexpr SceneRow kImportEdit { "ACQUISITION", "EDIT" };
constexpr SceneRow kView { "VIEWER", "VIEW" };
constexpr SceneRow kDecor { "DECOR", "DECOR" };

constexpr int kRowCount = 9;
constexpr std::array<SceneRow, kRowCount> kRows { kBrowse,          kPrintSelectPhotos,  kPrintSelectForm,
                                                  kPrint,           kImportSelectDevice, kImportSelectFolder,
                                                  kImportEdit,      kView,               kDecor };

} // namespace scenes
