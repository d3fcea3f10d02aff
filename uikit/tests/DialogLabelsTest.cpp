// Every dialog template of the resource library, created from the template
// alone (no dialog class's code), hidden: each label, button, check box, radio
// button and group box must show its whole text in the template's font, and
// no label may show a number or an id's name where a word belongs (a string
// missing from the string table shows as its number). Each dialog's picture
// is left in the test output for a person to look at.
#include "UiTest.h"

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

// Deliberate exceptions, by dialog and control id, each with its reason.
const std::set<std::pair<int, int>> kKnownExceptions = {
};

// The face the Japanese templates name.
constexpr const char* kJapaneseDialogFont = "Noto Sans CJK JP";

// Room a check box's or radio button's box and its gap take before the text.
constexpr int kCheckBoxRoom = 17;
// Room a push button's frame takes on both sides together.
constexpr int kPushButtonRoom = 4;
// Room a group box's caption takes beside its text (the indent and the gaps).
constexpr int kGroupBoxRoom = 10;

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

BOOL CALLBACK CollectDialog(HMODULE, LPCSTR, LPSTR name, LONG_PTR param)
{
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<int>*>(param)->push_back(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

std::string ClassOf(HWND control)
{
    char name[64] = {};
    GetClassName(control, name, sizeof name);
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

std::string TextOf(HWND control)
{
    std::string text(static_cast<size_t>(GetWindowTextLength(control)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowText(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A text that is a number, or that looks like a resource id's name, where a
// word is expected.
bool LooksLikeId(const std::string& text)
{
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return true;
    for (const char* prefix : { "IDS_", "IDC_", "IDD_", "IDM_", "ID_" }) {
        if (text.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

struct Finding {
    int dialog { 0 };
    int control { 0 };
    std::string text;
    std::string problem;
};

// The size the text needs in the control's font: one line, or wrapped at `wrapWidth` when it is positive.
SIZE Measure(HWND control, const std::string& text, UINT format, int wrapWidth)
{
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(control, WM_GETFONT, 0, 0)));
    RECT rect { 0, 0, wrapWidth > 0 ? wrapWidth : 0, 0 };
    DrawText(dc, text.c_str(), -1, &rect, format | DT_CALCRECT | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return { rect.right - rect.left, rect.bottom - rect.top };
}

// What is wrong with the control's text, empty when nothing is.
std::string CheckControl(HWND control)
{
    const std::string kind = ClassOf(control);
    const std::string text = TextOf(control);
    if (text.empty())
        return {};
    const LONG style = GetWindowLong(control, GWL_STYLE);
    RECT client {};
    GetClientRect(control, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    std::ostringstream problem;
    if (kind == "static") {
        const LONG type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)
            return {};
        if (LooksLikeId(text))
            return "shows an id or number where a word belongs";
        if (style & SS_ELLIPSISMASK)
            return {}; // shortened on purpose to fit
        const UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
        const bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
        const SIZE needed = Measure(control, text, format, wraps ? width : 0);
        if (needed.cx > width || needed.cy > height)
            problem << "needs " << needed.cx << "x" << needed.cy << ", has " << width << "x" << height;
        return problem.str();
    }
    if (kind != "button")
        return {};
    const LONG type = style & BS_TYPEMASK;
    if (type == BS_OWNERDRAW || (style & (BS_BITMAP | BS_ICON)))
        return {};
    if (LooksLikeId(text))
        return "shows an id or number where a word belongs";
    const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
        type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
    const bool pushLike = !box || (style & BS_PUSHLIKE);
    int room = kPushButtonRoom;
    if (type == BS_GROUPBOX)
        room = kGroupBoxRoom;
    else if (!pushLike)
        room = kCheckBoxRoom;
    const bool multiLine = (style & BS_MULTILINE) && type != BS_GROUPBOX;
    const SIZE needed = Measure(control, text, 0, multiLine ? std::max(1, width - room) : 0);
    // A group box's caption sits on its frame, so only its width counts.
    if (needed.cx + room > width || (type != BS_GROUPBOX && needed.cy > height))
        problem << "needs " << needed.cx + room << "x" << needed.cy << ", has " << width << "x" << height;
    return problem.str();
}

// The controls of `dialog` (template `id`) whose text is clipped or shows an id.
std::vector<Finding> CheckDialog(HWND dialog, int id)
{
    std::vector<Finding> findings;
    for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
        const int controlId = GetDlgCtrlID(control);
        if (kKnownExceptions.count({ id, controlId }))
            continue;
        std::string problem = CheckControl(control);
        if (!problem.empty())
            findings.push_back({ id, controlId, TextOf(control), problem });
    }
    return findings;
}

class DialogLabelsTest : public uitest::UiTest { };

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
    const std::vector<BYTE> bytes = writer.Bytes();
    HWND dialog = CreateDialogIndirectParam(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), Frame(),
                                            PlainDialogProc, 0);
    ASSERT_TRUE(dialog);
    std::vector<int> found;
    for (const Finding& f : CheckDialog(dialog, 0))
        found.push_back(f.control);
    DestroyWindow(dialog);
    EXPECT_EQ(found, (std::vector<int> { 11, 12, 13, 14, 16, 18 }));
}

std::vector<int> AllDialogs()
{
    std::vector<int> dialogs;
    EnumResourceNames(nullptr, RT_DIALOG, CollectDialog, reinterpret_cast<LONG_PTR>(&dialogs));
    return dialogs;
}

std::string Report(const std::vector<Finding>& findings)
{
    std::ostringstream report;
    for (const Finding& f : findings)
        report << "dialog " << f.dialog << ", control " << f.control << " \"" << f.text << "\": " << f.problem << "\n";
    return report.str();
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
    EXPECT_TRUE(findings.empty()) << findings.size() << " labels clipped or showing ids:\n" << Report(findings);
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
    EXPECT_TRUE(findings.empty()) << findings.size() << " Japanese labels clipped or showing ids:\n" << Report(findings);
    EXPECT_TRUE(notCreated.empty()) << notCreated.size() << " Japanese templates could not be created";
}

} // namespace
