// The strip at the top of the import and print scenes: the wizard's steps side
// by side, separated by arrows, the current one drawn in tab form. A click on
// a step posts WM_WIZARD_STEP (wParam = its zero-based index) to the bar's
// parent; the scene decides whether to switch and marks the new current step.
#pragma once

#include "afxwin.h"
#include "duzo_image.h"

#include <memory>
#include <vector>

class UIWizardStepButton;

class UIWizardStepBar : public CWnd {
public:
    UIWizardStepBar();
    ~UIWizardStepBar() override;

    // The step's icon comes from `imageFile`, or when no such file exists
    // from that name in the suite's skin folder. Answers the step's index.
    int AddStep(const char* imageFile, const char* caption, BOOL enabled);
    int AddStepById(const char* imageFile, UINT captionId, BOOL enabled);
    void SetCurrentStep(int index);
    void EnableStep(int index, BOOL enable);
    UIWizardStepButton* GetStep(int index) const;
    int GetStepCount() const { return static_cast<int>(m_steps.size()); }

protected:
    void Layout();
    // Step width for the current client width.
    int StepWidth() const;
    int ArrowWidth() const { return m_arrow.IsValid() ? m_arrow.GetWidth() : 0; }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    TImageBMP m_arrow;
    std::vector<std::unique_ptr<UIWizardStepButton>> m_steps;
};
