// The print wizard: the scene group PRINTPHOTO with its three steps, each a
// scene controller of the scene manager. Step 0 (SELECT_PHOTOS) chooses the
// photos the browser handed over and how many prints of each; step 1
// (SELECT_FORM) chooses a layout template; step 2 (PRINT) shows the pages,
// the printer settings and prints. The steps hand each other the print photo
// list and "Paper Layout" (the template's path) through the global values.
//
// User-interface thread only.
#pragma once

#include "appframe/SceneInterface.h"

#include <string>

class PrintPhotoSceneInterface : public SceneInterface {
public:
    SceneWnd* Create(CWnd** parent) override;
};

class PrintPhotoSceneInterface2 : public SceneInterface {
public:
    SceneWnd* Create(CWnd** parent) override;
};

// Keeps the print settings between visits of the PRINT step, and the
// position adjustment ("topmargin", "leftmargin" under the user's "Print"
// key) for the life of the program.
class PrintPhotoSceneInterface3 : public SceneInterface {
public:
    PrintPhotoSceneInterface3();
    ~PrintPhotoSceneInterface3() override;

    // Rebuilds the layout from "Paper Layout" and the print photo list.
    SceneWnd* Create(CWnd** parent) override;

    struct Settings {
        std::string printerName;
        int adjustmentOn { 0 };
        int reserved { 0 };
        int media { -1 };
        float topOffset { 0 };
        float leftOffset { 0 };
        // Borderless printing as last chosen where it was offered.
        int borderless { 0 };
    };
    Settings& GetSettings() { return m_settings; }

    // A stored value in tenths of a millimetre around 100 as an offset in
    // millimetres, within what the panel can show; and back.
    static float OffsetOfStored(DWORD value);
    static DWORD StoredOfOffset(float offset);

private:
    Settings m_settings;
};
