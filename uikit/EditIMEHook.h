// The hook an in-place edit box puts on itself so that the input method stays
// usable in a small box and the text stays within 10000 characters: the
// composition window moves clear of a narrow box, an input method open when
// the box loses the input context is reopened when it comes back, and typing
// stops at the limit.
#pragma once

#include "uikit/CSubclassWnd.h"

class EditIMEHook : public CSubclassWnd {
public:
    // The box holds at most this many characters.
    static constexpr int kMaxChars = 10000;

    EditIMEHook() = default;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BOOL RefusesChar(UINT ch);
    void MoveCompositionWindow();
    void OnSetContext(BOOL active);

    // The input method was open when the box lost the input context.
    bool m_reopenIme { false };
};
