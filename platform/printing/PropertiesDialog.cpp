// The printer's own settings dialog, which a driver shows for a queue: the
// paper, its borderless variant where the queue has one, and the copies. It
// edits a device mode the caller made from the queue and its own fields.
#include "printing/CupsQueue.h"

#include "user.h"
#include "user_controls.h"
#include "user_dialog.h"
#include "user_dialog_template.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace lum::printing {
namespace {

constexpr int kPropertiesPaperList = 1001;
constexpr int kPropertiesBorderless = 1002;
constexpr int kPropertiesCopies = 1003;
constexpr int kPropertiesMaxCopies = 999;

struct PropertiesEdit {
    const QueueInfo* queue;
    DEVMODEA* devMode;
    LUMDEVMODEEXTRA* extra;
    // The device mode's own size, listed after the queue's papers, when no
    // paper of the queue has it (a program's sheet of 10 x 15 cm, say).
    bool ownSize { false };
};

// Whether a device mode's width and length (tenths of a millimetre) are a
// paper's (1/100 mm), either way round, within a millimetre.
bool PropertiesSizeIs(const DEVMODEA& devMode, const QueuePaper& paper)
{
    auto near = [](int tenths, int hundredths) { return std::abs(tenths * 10 - hundredths) <= 100; };
    const int width = devMode.dmPaperWidth, length = devMode.dmPaperLength;
    return (near(width, paper.width) && near(length, paper.length))
        || (near(width, paper.length) && near(length, paper.width));
}

// "100 x 150 mm", tenths shown only where there are some.
std::string PropertiesOwnSizeName(const DEVMODEA& devMode)
{
    auto millimetres = [](int tenths) {
        char text[16];
        if (tenths % 10 == 0)
            std::snprintf(text, sizeof text, "%d", tenths / 10);
        else
            std::snprintf(text, sizeof text, "%d.%d", tenths / 10, tenths % 10);
        return std::string(text);
    };
    return millimetres(devMode.dmPaperWidth) + " x " + millimetres(devMode.dmPaperLength) + " mm";
}

bool PropertiesOwnSizeChosen(HWND dialog, const PropertiesEdit& edit)
{
    return edit.ownSize
        && SendDlgItemMessage(dialog, kPropertiesPaperList, CB_GETCURSEL, 0, 0) == LRESULT(edit.queue->papers.size());
}

const QueuePaper* PropertiesChosenPaper(HWND dialog, const QueueInfo& queue)
{
    const LRESULT index = SendDlgItemMessage(dialog, kPropertiesPaperList, CB_GETCURSEL, 0, 0);
    if (index < 0 || size_t(index) >= queue.papers.size())
        return nullptr;
    return &queue.papers[size_t(index)];
}

// The borderless box is offered only for a paper that has the variant; an
// own size is printed as the device mode's paper is.
void OfferPropertiesBorderless(HWND dialog, const PropertiesEdit& edit)
{
    const QueuePaper* paper = PropertiesOwnSizeChosen(dialog, edit) ? PaperOf(*edit.queue, *edit.devMode)
                                                                     : PropertiesChosenPaper(dialog, *edit.queue);
    const bool offered = paper && paper->hasBorderless;
    EnableWindow(GetDlgItem(dialog, kPropertiesBorderless), offered ? TRUE : FALSE);
    if (!offered)
        CheckDlgButton(dialog, kPropertiesBorderless, BST_UNCHECKED);
}

void InitProperties(HWND dialog, PropertiesEdit& edit)
{
    const QueueInfo& queue = *edit.queue;
    SetWindowText(dialog, (queue.name + " Properties").c_str());
    const DEVMODEA& devMode = *edit.devMode;
    const QueuePaper* current = PaperOf(queue, devMode);
    edit.ownSize = devMode.dmPaperWidth > 0 && devMode.dmPaperLength > 0
        && std::none_of(queue.papers.begin(), queue.papers.end(),
                        [&](const QueuePaper& paper) { return PropertiesSizeIs(devMode, paper); });
    for (const QueuePaper& paper : queue.papers) {
        const LRESULT index = SendDlgItemMessage(dialog, kPropertiesPaperList, CB_ADDSTRING, 0, LPARAM(paper.displayName.c_str()));
        if (&paper == current && !edit.ownSize)
            SendDlgItemMessage(dialog, kPropertiesPaperList, CB_SETCURSEL, WPARAM(index), 0);
    }
    if (edit.ownSize) {
        const std::string name = PropertiesOwnSizeName(devMode);
        const LRESULT index = SendDlgItemMessage(dialog, kPropertiesPaperList, CB_ADDSTRING, 0, LPARAM(name.c_str()));
        SendDlgItemMessage(dialog, kPropertiesPaperList, CB_SETCURSEL, WPARAM(index), 0);
    }
    CheckDlgButton(dialog, kPropertiesBorderless, edit.extra->borderless ? BST_CHECKED : BST_UNCHECKED);
    OfferPropertiesBorderless(dialog, edit);
    SetDlgItemInt(dialog, kPropertiesCopies, UINT(std::clamp<int>(edit.devMode->dmCopies, 1, kPropertiesMaxCopies)), FALSE);
}

// Takes the dialog's choices into the device mode (the own size keeps the
// paper fields as they are); a copies box that holds no number keeps the
// copies there were.
void ApplyProperties(HWND dialog, const PropertiesEdit& edit)
{
    if (const QueuePaper* paper = PropertiesChosenPaper(dialog, *edit.queue)) {
        edit.devMode->dmPaperSize = paper->code;
        edit.devMode->dmPaperWidth = short(paper->width / 10);
        edit.devMode->dmPaperLength = short(paper->length / 10);
        edit.devMode->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    }
    edit.extra->borderless = IsDlgButtonChecked(dialog, kPropertiesBorderless) == BST_CHECKED ? 1 : 0;
    BOOL isNumber = FALSE;
    const UINT copies = GetDlgItemInt(dialog, kPropertiesCopies, &isNumber, FALSE);
    if (isNumber && copies > 0) {
        edit.devMode->dmCopies = short(std::min<UINT>(copies, kPropertiesMaxCopies));
        edit.devMode->dmFields |= DM_COPIES;
    }
}

INT_PTR CALLBACK PropertiesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        InitProperties(dialog, *reinterpret_cast<PropertiesEdit*>(lParam));
        return TRUE;
    }
    const auto* edit = reinterpret_cast<const PropertiesEdit*>(GetWindowLongPtr(dialog, DWLP_USER));
    if (!edit || message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    case kPropertiesPaperList:
        if (HIWORD(wParam) == CBN_SELCHANGE)
            OfferPropertiesBorderless(dialog, *edit);
        return TRUE;
    case IDOK:
        ApplyProperties(dialog, *edit);
        EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int ShowPropertiesDialog(HWND owner, const QueueInfo& queue, DEVMODEA& devMode, LUMDEVMODEEXTRA& extra)
{
    lum::DialogTemplateWriter tmpl(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0, 0,
                                   0, 200, 90, "Properties");
    tmpl.SetFont(8, "DejaVu Sans");
    auto add = [&tmpl](DWORD id, const char* cls, const char* text, DWORD style, short x, short y, short cx, short cy) {
        tmpl.AddItem(id, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy);
    };
    add(0xFFFF, "Static", "Paper size:", SS_LEFT, 7, 9, 50, 10);
    add(kPropertiesPaperList, "ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 7, 133, 120);
    add(kPropertiesBorderless, "Button", "Print without borders", BS_AUTOCHECKBOX | WS_TABSTOP, 60, 25, 133, 12);
    add(0xFFFF, "Static", "Copies:", SS_LEFT, 7, 45, 50, 10);
    add(kPropertiesCopies, "Edit", "", ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 43, 40, 13);
    add(IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 86, 68, 50, 15);
    add(IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 143, 68, 50, 15);
    PropertiesEdit edit { &queue, &devMode, &extra };
    const INT_PTR result = DialogBoxIndirectParam(nullptr, tmpl.Template(), owner, PropertiesDialogProc, LPARAM(&edit));
    return result == IDOK ? IDOK : IDCANCEL;
}

} // namespace lum::printing
