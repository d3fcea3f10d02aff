// What the import scenes share: their header, the step bar with the four
// import steps and the splitter's layout of the device and destination steps.
// The wizard's buttons and the splitter's placement are the shell's, shared
// with the print scenes; the import scenes name them as their own.
#pragma once

#include "app/frame/SceneParts.h"

#include <memory>

class UIWizardStepBar;

namespace importui {

using sceneparts::DestroyChildWindow;
using sceneparts::kSceneButtonTextColors;
using sceneparts::LoadProgramPicture;
using sceneparts::MakeSceneSplitter;
using sceneparts::PlaceSceneSplitter;
using sceneparts::PlaceUnderSiblings;
using sceneparts::WizardButtons;

// The header and title of the import steps.
void SetImportHeader();

// The step bar at (236, 15) to (740, 64) with the four import steps; the
// steps up to `enabledSteps` are enabled and `current` is marked.
std::unique_ptr<UIWizardStepBar> MakeImportStepBar(CWnd* parent, int enabledSteps, int current);

// The splitter's layout of the device and destination steps: one region
// within margins of 5, 4, 5 and 6, rounded by 8.
UILayoutRecord SingleRegionLayout();

} // namespace importui
