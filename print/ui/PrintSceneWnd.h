// The base window of the print wizard's steps: the print header and the three
// print steps in the step bar. The print step may be entered once a layout is
// chosen.
#pragma once

#include "appframe/WizardSceneWnd.h"

class PrintSceneWnd : public WizardSceneWnd {
public:
    // The window is step `current` (0 photos, 1 layout, 2 print).
    explicit PrintSceneWnd(int current) : m_current(current) { }

protected:
    void ShowHeader() override;
    StepPlace GetStepPlace() const override;

private:
    int m_current;
};
