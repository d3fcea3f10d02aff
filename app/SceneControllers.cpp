#include "app/SceneControllers.h"

#include "appframe/LumarchiveSceneManager.h"
#include "browser/LumarcSceneBrowse.h"
#include "browserview/LumarcSceneViewer.h"
#include "editor_ui/DecorScene.h"
#include "import/ui/AcquisitionScenes.h"
#include "print/ui/PrintScenes.h"

namespace {

// One factory per row of the scene table, in the table's order. A scene that
// is built replaces its null with a function answering its controller, e.g.
//     [] { return std::unique_ptr<SceneInterface>(std::make_unique<BrowseSceneInterface>()); },
const CLumarchiveSceneManager::ControllerFactories kFactories {
    [] { return std::unique_ptr<SceneInterface>(std::make_unique<BrowseSceneInterface>()); }, // BROWSE / BROWSE_FILES
    // PRINTPHOTO / SELECT_PHOTOS: printing, step 1
    [] { return std::unique_ptr<SceneInterface>(std::make_unique<PrintPhotoSceneInterface>()); },
    // PRINTPHOTO / SELECT_FORM: printing, step 2
    [] { return std::unique_ptr<SceneInterface>(std::make_unique<PrintPhotoSceneInterface2>()); },
    // PRINTPHOTO / PRINT: printing, step 3
    [] { return std::unique_ptr<SceneInterface>(std::make_unique<PrintPhotoSceneInterface3>()); },
    // ACQUISITION / SELECT_DEVICE: import, step 1
    [] { return std::unique_ptr<SceneInterface>(std::make_unique<AcquisitionSceneInterface>()); },
    // ACQUISITION / SELECT_FOLDER: import, step 2
    [] { return std::unique_ptr<SceneInterface>(std::make_unique<AcquisitionSceneInterface2>()); },
    // ACQUISITION / EDIT: import, step 3
    [] { return std::unique_ptr<SceneInterface>(std::make_unique<AcquisitionSceneInterface3>()); },
    [] { return std::unique_ptr<SceneInterface>(std::make_unique<ViewerSceneInterface>()); }, // VIEWER / VIEW
    // DECOR / DECOR: the decoration editor
    [] { return std::unique_ptr<SceneInterface>(std::make_unique<lum::editor::DecorSceneInterface>()); },
};

} // namespace

void InstallSceneControllers() { CLumarchiveSceneManager::SetControllerFactories(kFactories); }
