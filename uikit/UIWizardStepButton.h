// One step of the wizard step bar: a bitmap button painted from three-piece
// skin pictures (a button form, and a tab form for the current step), an icon
// and a caption. Every picture stacks four states of equal height: normal,
// hot, pressed or on, disabled.
#pragma once

#include "uikit/UIBitmapButton.h"

#include "duzo_image.h"

class UIWizardStepButton : public UIBitmapButton {
public:
    enum Piece { LeftPiece = 0, CentrePiece = 1, RightPiece = 2 };

    // Sets the step's icon from a picture file; FALSE when it does not decode.
    BOOL LoadIcon(const char* path);
    void SetIcon(const TImage& icon) { static_cast<TImage&>(m_icon) = icon; }
    void SetCurrent(int current) { m_current = current ? 1 : 0; }
    int GetCurrent() const { return m_current; }
    // The quarter of the pictures a painted state shows.
    static int QuarterOf(int paintedState);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    TImageBMP m_pieces[3][2]; // [piece][0 button form, 1 tab form]
    TImageBMP m_icon;
    int m_current { 0 };
};
