// What the three print scenes share beside their base window: the plain
// panes' colour, the loading of a picture onto a captioned button, and the
// global values they read.
#pragma once

#include "afxwin.h"

#include <memory>
#include <string>

class UIBitmapButton;
class GlobalValues;

namespace printui {

constexpr COLORREF kPlainPaneColor = RGB(177, 179, 175);

// A button with the picture of that name and a caption filling it.
std::unique_ptr<UIBitmapButton> MakeTextButton(CWnd* parent, const CRect& rect, const char* picture, UINT text);
GlobalValues* Values();
// "Paper Layout", "" when not set.
std::string PaperLayout();

} // namespace printui
