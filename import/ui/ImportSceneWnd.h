// The base window of the import wizard's steps: the import's header and its
// four steps in the step bar, and the end of an import. An import from a card
// ends with the window that leaves the wizard (or is destroyed) without going
// on to another step: the card's files the review listed are then offered for
// deletion, at most once in the window's life.
#pragma once

#include "appframe/WizardSceneWnd.h"

class ImportSceneWnd : public WizardSceneWnd {
public:
    // The steps up to `enabledSteps` may be entered; the window is step `current`.
    ImportSceneWnd(int enabledSteps, int current);

protected:
    void ShowHeader() override;
    StepPlace GetStepPlace() const override;
    // Next goes on to the next step, back to the one before; top ends the import.
    void OnBack() override;
    void OnNext() override;
    void OnTop() override;

    // The window is left for another step: the import goes on there.
    void EndStep() { m_ended = true; }
    // The import ends with this window, unless the window was already left.
    void EndImport();

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    int m_enabledSteps;
    int m_current;
    bool m_ended { false };
};
