// What the three print scenes share: their header, step bar, the plain
// panes' colour and the loading of a picture onto a button.
#pragma once

#include "afxwin.h"

#include <memory>

class UIBitmapButton;
class UIMessageHeader;
class UIWizardStepBar;
class GlobalValues;

namespace printui {

constexpr COLORREF kPlainPaneColor = RGB(177, 179, 175);

void SetPrintHeader();
// The step bar with the three print steps; the Print step is enabled as given.
std::unique_ptr<UIWizardStepBar> MakePrintStepBar(CWnd* parent, BOOL printEnabled, int current);
// A header with one line of text (line 0).
std::unique_ptr<UIMessageHeader> MakeHeader(CWnd* parent, UINT text);
// A button with the picture of that name and a caption filling it.
std::unique_ptr<UIBitmapButton> MakeTextButton(CWnd* parent, const CRect& rect, const char* picture, UINT text);
GlobalValues* Values();
// "Paper Layout", "" when not set.
std::string PaperLayout();

} // namespace printui
