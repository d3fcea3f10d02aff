// Every dialog template of the resource library, created from the template
// alone (no dialog class's code): each label, button, check box, radio button
// and group box must show its whole text in the template's font, no label may
// show a number or an id's name where a word belongs (a string missing from
// the string table shows as its number), and no control may reach out of the
// dialog or cover another. Each dialog's picture is left in the test output
// for a person to look at.
#include "UiTest.h"
#include "DialogLayoutCheck.h"

#include "uikit/UIFlatButton.h"

#include "gdi.h"
#include "user.h"
#include "user_controls.h"
#include "user_dialog.h"
#include "user_dialog_template.h"
#include "user_harness.h"
#include "user_resource.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using dialogcheck::CheckLabels;
using dialogcheck::Finding;
using dialogcheck::Report;
using dialogcheck::TextOf;

// Deliberate exceptions, by dialog and control id, each with its reason.
const dialogcheck::Exceptions kKnownExceptions = {
};

// The face the Japanese templates name.
constexpr const char* kJapaneseDialogFont = "Noto Sans CJK JP";

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

BOOL CALLBACK CollectDialog(HMODULE, LPCSTR, LPSTR name, LONG_PTR param)
{
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<int>*>(param)->push_back(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

// Labels that do not fit or show ids, and controls out of the dialog or over each other.
std::vector<Finding> CheckDialog(HWND dialog, int id)
{
    return dialogcheck::CheckAll(dialog, id, kKnownExceptions, dialogcheck::Stage::Template);
}

// The controls the findings name, in order.
std::vector<int> ControlsOf(const std::vector<Finding>& findings)
{
    std::vector<int> controls;
    for (const Finding& f : findings)
        controls.push_back(f.control);
    return controls;
}

class DialogLabelsTest : public uitest::UiTest {
protected:
    // A dialog made from a template written by the test, or null.
    HWND Make(lum::DialogTemplateWriter& writer)
    {
        m_bytes = writer.Bytes();
        return CreateDialogIndirectParam(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(m_bytes.data()), Frame(),
                                         PlainDialogProc, 0);
    }
    std::vector<BYTE> m_bytes;
};

// The check itself finds what it looks for, and only that, on a template made here.
TEST_F(DialogLabelsTest, CheckFindsClippedLabelsAndNumbers)
{
    lum::DialogTemplateWriter writer(WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 240, 140, "Check");
    writer.SetFont(9, "Tahoma");
    const DWORD child = WS_CHILD | WS_VISIBLE;
    writer.AddItem(10, 0x82, "Fits", child | SS_LEFT, 5, 5, 100, 10);
    writer.AddItem(11, 0x82, "A label far too long for its place", child | SS_LEFTNOWORDWRAP, 5, 18, 40, 10);
    writer.AddItem(12, 0x82, "Two words wrapped into a box of one line", child | SS_LEFT, 5, 30, 60, 10);
    writer.AddItem(13, 0x82, "61234", child | SS_LEFT, 5, 42, 60, 10);
    writer.AddItem(14, 0x80, "Include subfolders", child | BS_AUTOCHECKBOX, 5, 54, 40, 10);
    writer.AddItem(15, 0x80, "OK", child | BS_PUSHBUTTON, 5, 66, 50, 14);
    writer.AddItem(16, 0x80, "Options of the picture", child | BS_GROUPBOX, 5, 82, 30, 30);
    writer.AddItem(17, 0x82, "Shortened on purpose when it does not fit", child | SS_LEFT | SS_ENDELLIPSIS, 5, 115, 40, 10);
    writer.AddItem(18, 0x80, "IDS_MISSING", child | BS_AUTORADIOBUTTON, 5, 125, 150, 10);
    writer.AddItem(19, 0x82, "Version %s", child | SS_LEFT, 120, 5, 100, 10);
    HWND dialog = Make(writer);
    ASSERT_TRUE(dialog);
    const std::vector<int> found = ControlsOf(CheckLabels(dialog, 0));
    // A shown dialog's value fields hold numbers, and its forms are filled in.
    const std::vector<int> foundShown = ControlsOf(CheckLabels(dialog, 0, {}, dialogcheck::Stage::Shown));
    DestroyWindow(dialog);
    EXPECT_EQ(found, (std::vector<int> { 11, 12, 13, 14, 16, 18 }));
    EXPECT_EQ(foundShown, (std::vector<int> { 11, 12, 14, 16, 18, 19 }));
}

// An owner-drawn button that the toolkit's flat button draws is measured in
// the interface font the flat button draws in; another owner's is not judged.
TEST_F(DialogLabelsTest, CheckMeasuresFlatButtonsInTheirOwnFont)
{
    lum::DialogTemplateWriter writer(WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 200, 60, "Check");
    writer.SetFont(9, "Tahoma");
    const DWORD ownerDrawn = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    writer.AddItem(30, 0x80, "OK", ownerDrawn, 5, 5, 50, 14);
    writer.AddItem(31, 0x80, "Shift All Photos at Once", ownerDrawn, 60, 5, 40, 14);
    writer.AddItem(32, 0x80, "Drawn by someone else entirely", ownerDrawn, 5, 25, 30, 14);
    HWND dialog = Make(writer);
    ASSERT_TRUE(dialog);
    UIFlatButton fits;
    UIFlatButton cut;
    ASSERT_TRUE(fits.SubclassDlgItem(30, CWnd::FromHandle(dialog)));
    ASSERT_TRUE(cut.SubclassDlgItem(31, CWnd::FromHandle(dialog)));
    const std::vector<int> found = ControlsOf(CheckLabels(dialog, 0));
    fits.UnsubclassWindow();
    cut.UnsubclassWindow();
    DestroyWindow(dialog);
    EXPECT_EQ(found, (std::vector<int> { 31 }));
}

// The placement check finds a control reaching out of the dialog and two
// controls covering each other, and lets a group box, an etched line or a
// panel hold others, neighbours touch and a hidden control lie anywhere.
TEST_F(DialogLabelsTest, CheckFindsControlsOutsideTheDialogAndOverEachOther)
{
    lum::DialogTemplateWriter writer(WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 200, 100, "Check");
    writer.SetFont(9, "Tahoma");
    const DWORD child = WS_CHILD | WS_VISIBLE;
    writer.AddItem(20, 0x80, "Options", child | BS_GROUPBOX, 5, 5, 120, 60);
    writer.AddItem(21, 0x80, "Keep", child | BS_AUTOCHECKBOX, 10, 15, 50, 10);
    writer.AddItem(22, 0x82, "Name:", child | SS_LEFT, 10, 30, 40, 10);
    writer.AddItem(23, 0x81, "", child | WS_BORDER, 40, 30, 60, 12);
    writer.AddItem(24, 0x80, "OK", child | BS_PUSHBUTTON, 150, 80, 60, 14);
    writer.AddItem(25, 0x82, "", child | SS_ETCHEDHORZ, 5, 70, 120, 1);
    writer.AddItem(26, 0x82, "Below", child | SS_LEFT, 5, 68, 40, 8);
    writer.AddItem(27, 0x80, "Later", WS_CHILD | BS_PUSHBUTTON, 10, 30, 50, 14);
    writer.AddItem(28, 0x82, "Left", child | SS_LEFT, 131, 40, 31, 10);
    writer.AddItem(29, 0x82, "Right", child | SS_LEFT, 162, 40, 31, 10);
    writer.AddItem(33, 0x82, "", child | SS_LEFT, 130, 52, 50, 24);
    writer.AddItem(34, 0x82, "Held", child | SS_LEFT, 135, 56, 30, 10);
    HWND dialog = Make(writer);
    ASSERT_TRUE(dialog);
    const std::vector<int> found = ControlsOf(dialogcheck::CheckPlacement(dialog, 0));
    DestroyWindow(dialog);
    EXPECT_EQ(found, (std::vector<int> { 22, 24 }));
}

std::vector<int> AllDialogs()
{
    std::vector<int> dialogs;
    EnumResourceNames(nullptr, RT_DIALOG, CollectDialog, reinterpret_cast<LONG_PTR>(&dialogs));
    return dialogs;
}

// Creates each dialog in the resources' current language, checks it and
// leaves its picture as "<prefix><id>.png"; answers the templates that could
// not be created.
std::vector<int> CheckDialogs(HWND owner, const std::vector<int>& dialogs, const std::string& prefix,
                              std::vector<Finding>& findings)
{
    std::vector<int> notCreated;
    for (int id : dialogs) {
        HWND dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(id), owner, PlainDialogProc, 0);
        if (!dialog) {
            notCreated.push_back(id);
            continue;
        }
        // Shown off the frame's way for its picture, without activating anything.
        SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        uitest::Pump();
        std::vector<Finding> found = CheckDialog(dialog, id);
        findings.insert(findings.end(), found.begin(), found.end());
        lum::user::SaveTestPicture(lum::user::GrabWindowPixels(dialog), prefix + std::to_string(id));
        DestroyWindow(dialog);
        uitest::Pump();
    }
    return notCreated;
}

TEST_F(DialogLabelsTest, EveryDialogShowsItsLabelsWhole)
{
    const std::vector<int> dialogs = AllDialogs();
    ASSERT_FALSE(dialogs.empty()) << "the resource library holds no dialog templates";
    std::vector<Finding> findings;
    const std::vector<int> notCreated = CheckDialogs(Frame(), dialogs, "dialog-", findings);
    EXPECT_TRUE(findings.empty()) << findings.size() << " controls clipped, out of place or showing ids:\n" << Report(findings);
    std::ostringstream missing;
    for (int id : notCreated)
        missing << id << " ";
    EXPECT_TRUE(notCreated.empty()) << "dialog templates that could not be created: " << missing.str();
    EXPECT_GT(dialogs.size() - notCreated.size(), 10u);
}

// A user whose locale is Japanese gets the Japanese templates where there are
// some, in a font that has the Japanese letters; they too show every label whole.
TEST_F(DialogLabelsTest, EveryJapaneseDialogShowsItsLabelsWhole)
{
    constexpr LANGID kJapanese = 0x0411; // Japanese (Japan)
    std::vector<int> japanese;
    for (int id : AllDialogs())
        if (FindResourceEx(nullptr, RT_DIALOG, MAKEINTRESOURCE(id), kJapanese))
            japanese.push_back(id);
    ASSERT_FALSE(japanese.empty()) << "no dialog template has a Japanese version";
    lum::SetUILanguage(kJapanese);
    std::vector<Finding> findings;
    const std::vector<int> notCreated = CheckDialogs(Frame(), japanese, "dialog-ja-", findings);
    // The Japanese version was the one made (its texts are not all ASCII), and
    // its font is on the machine rather than replaced by another face.
    bool japaneseText = false;
    char face[LF_FACESIZE] = {};
    if (HWND dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(japanese.front()), Frame(), PlainDialogProc, 0)) {
        for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
            const std::string text = TextOf(control);
            japaneseText |= std::any_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x80; });
        }
        HDC dc = GetDC(dialog);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(dialog, WM_GETFONT, 0, 0)));
        GetTextFaceA(dc, sizeof face, face);
        SelectObject(dc, old);
        ReleaseDC(dialog, dc);
        DestroyWindow(dialog);
    }
    lum::SetUILanguage(0);
    EXPECT_TRUE(japaneseText) << "dialog " << japanese.front() << " was not made in Japanese";
    EXPECT_STREQ(face, kJapaneseDialogFont) << "the machine lacks the Japanese dialogs' font (scripts/packages.txt)";
    EXPECT_TRUE(findings.empty()) << findings.size() << " Japanese controls clipped, out of place or showing ids:\n" << Report(findings);
    EXPECT_TRUE(notCreated.empty()) << notCreated.size() << " Japanese templates could not be created";
}

} // namespace
