/*
 * Checks the message box and the file-name question in two ways. Tests that measure build a
 * modeless box through ShownMessageBox, let its messages run out and then read window rectangles.
 * Tests that need an answer use RunModal, whose callback inspects the box while it is up and ends
 * by queueing a click or a key, which closes the box with the id being compared. The tall-text
 * test also replaces the screen size, and has to put it back because other tests measure against
 * the screen.
 */
#include "uikit/UIInfoDlg.h"
#include "uikit/UIMessageBoxDlg.h"

#include "DialogLayoutCheck.h"
#include "DialogsTestUtil.h"
#include "UiTest.h"
#include "resources/resource.h"
#include "env/TextFunctions.h"
#include "resources/uikit_dialogs_ids.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace dialogs_test;
using lum::user::PumpUntilIdle;

namespace {

// A message box made without its modal loop, so that a test can look at it
// and then run the loop to read the answer.
class ShownMessageBox {
public:
    ShownMessageBox(LPCSTR text, UINT style) : m_dialog(text, style)
    {
        // Create makes the dialog modeless and returns at once, where DoModal would hold the test
        // until an answer came.
        m_dialog.Create(IDD_UI_MESSAGEBOX, nullptr);
        m_dialog.ShowWindow(SW_SHOW);
        PumpUntilIdle();
    }
    ~ShownMessageBox()
    {
        // The window has to go here, because m_dialog itself is destroyed right after this body. A
        // box that has already closed has no handle left to destroy.
        if (m_dialog.m_hWnd)
            m_dialog.DestroyWindow();
    }

    UIMessageBoxDlg& operator*() { return m_dialog; }
    UIMessageBoxDlg* operator->() { return &m_dialog; }
    HWND Button(int id) const { return ::GetDlgItem(m_dialog.m_hWnd, id); }
    CString Caption(int id) const
    {
        CString text;
        m_dialog.GetDlgItemText(id, text);
        return text;
    }
    // The outer size in pixels, caption included. The height expected further down therefore adds
    // SM_CYCAPTION to the height of the contents.
    SIZE WindowSize() const
    {
        RECT r {};
        m_dialog.GetWindowRect(&r);
        return SIZE { r.right - r.left, r.bottom - r.top };
    }

private:
    UIMessageBoxDlg m_dialog;
};

// Captions are compared with the string table and not with words written into the tests, so a
// reworded resource does not break them.
CString ResourceText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

// A modal run gives one answer, so each style runs once for every button it shows: one run for
// MB_OK, three for MB_YESNOCANCEL, 13 in all.
TEST(MessageBoxDlg, EachButtonSetShowsItsButtonsAndAnswersTheSystemsIds)
{
    struct Case {
        UINT style;
        bool shown[3];
        int answers[3]; // of 201, 202, 203 (0: hidden)
    };
    // The answers belong to positions and do not follow the order in the style's name:
    // MB_ABORTRETRYIGNORE has Retry first, Ignore second and Abort third. MB_YESNO leaves the
    // middle button hidden, so No is the third button and not the second.
    const Case cases[] = {
        { MB_OK, { true, false, false }, { IDOK, 0, 0 } },
        { MB_OKCANCEL, { true, true, false }, { IDOK, IDCANCEL, 0 } },
        { MB_ABORTRETRYIGNORE, { true, true, true }, { IDRETRY, IDIGNORE, IDABORT } },
        { MB_YESNOCANCEL, { true, true, true }, { IDYES, IDNO, IDCANCEL } },
        { MB_YESNO | MB_ICONQUESTION, { true, false, true }, { IDYES, 0, IDNO } },
        { MB_RETRYCANCEL, { true, true, false }, { IDRETRY, IDCANCEL, 0 } },
    };
    const int ids[3] = { IDC_MESSAGEBOX_BUTTON1, IDC_MESSAGEBOX_BUTTON2, IDC_MESSAGEBOX_BUTTON3 };
    for (const Case& c : cases) {
        for (int b = 0; b < 3; ++b) {
            // A hidden button has nothing to click, and its 0 in answers is never compared.
            if (!c.shown[b])
                continue;
            UIMessageBoxDlg dialog("Go on?", c.style);
            const INT_PTR answer = RunModal(dialog, [&](CDialog& box) {
                // IsWindowVisible also asks whether the parent is visible, so a shown button
                // passes only once the box itself is on the screen.
                for (int i = 0; i < 3; ++i) {
                    EXPECT_EQ(::IsWindowVisible(::GetDlgItem(box.m_hWnd, ids[i])) != FALSE, c.shown[i])
                        << c.style << " button " << i;
                }
                EXPECT_EQ(dialogcheck::Problems(box.m_hWnd), "") << "style " << c.style;
                // This comes after the checks, since the click closes the box and its windows go
                // with it.
                QueueClick(::GetDlgItem(box.m_hWnd, ids[b]));
            });
            EXPECT_EQ(answer, c.answers[b]) << "style " << c.style << " button " << b;
        }
    }
}

TEST(MessageBoxDlg, YesNoTakesItsCaptionsFromTheResourcesAndEscapeCancels)
{
    UIMessageBoxDlg dialog("Delete the photo?", MB_YESNO | MB_ICONQUESTION);
    // Both getters are asked before any window exists, so the set and the icon have to follow from
    // the constructor's style alone.
    EXPECT_EQ(dialog.GetButtonSet(), UIMessageBoxDlg::kYesNo);
    EXPECT_EQ(dialog.GetIcon(), ::LoadIcon(nullptr, IDI_QUESTION));
    const INT_PTR answer = RunModal(dialog, [](CDialog& box) {
        CString yes, no;
        box.GetDlgItemText(IDC_MESSAGEBOX_BUTTON1, yes);
        box.GetDlgItemText(IDC_MESSAGEBOX_BUTTON3, no);
        EXPECT_EQ(yes, ResourceText(IDS_BUTTON_YES));
        EXPECT_EQ(no, ResourceText(IDS_BUTTON_NO));
        // GetDefID puts the button's id in the low word and a flag in the high word, hence the
        // mask.
        EXPECT_EQ(static_cast<UINT>(box.GetDefID() & 0xFFFF), static_cast<UINT>(IDC_MESSAGEBOX_BUTTON1));
        // Left to right: Yes at the left, No beside it.
        RECT yesRect {}, noRect {};
        ::GetWindowRect(::GetDlgItem(box.m_hWnd, IDC_MESSAGEBOX_BUTTON1), &yesRect);
        ::GetWindowRect(::GetDlgItem(box.m_hWnd, IDC_MESSAGEBOX_BUTTON3), &noRect);
        // The right edge of a RECT is exclusive, so the strict comparison asks for a gap of at
        // least one pixel.
        EXPECT_LT(yesRect.right, noRect.left);
        EXPECT_EQ(yesRect.top, noRect.top);
        // Escape must answer IDCANCEL although this set has no Cancel button.
        lum::user::InjectKey(VK_ESCAPE, true);
        lum::user::InjectKey(VK_ESCAPE, false);
    });
    EXPECT_EQ(answer, IDCANCEL);
}

TEST(MessageBoxDlg, TheIconFollowsTheStyleWord)
{
    struct Case {
        UINT style;
        LPCSTR icon;
    };
    // MB_OK has no icon bits and 0x70 lies above the last icon style, MB_ICONASTERISK (0x40). Both
    // fall back to the asterisk.
    const Case cases[] = {
        { MB_OK, IDI_ASTERISK },          { MB_ICONHAND, IDI_HAND },
        { MB_ICONQUESTION, IDI_QUESTION }, { MB_ICONEXCLAMATION, IDI_EXCLAMATION },
        { MB_ICONASTERISK, IDI_ASTERISK }, { 0x70, IDI_ASTERISK },
    };
    for (const Case& c : cases) {
        UIMessageBoxDlg dialog("text", c.style);
        EXPECT_EQ(dialog.GetIcon(), ::LoadIcon(nullptr, c.icon)) << c.style;
    }
    // The low four bits hold the button set, so 0x0E asks for set 14, while the highest one in use
    // here, MB_RETRYCANCEL, is 5.
    UIMessageBoxDlg odd("text", 0x0E);
    EXPECT_EQ(odd.GetButtonSet(), UIMessageBoxDlg::kOk) << "a set above 5 is the OK set";
}

// Each box has a scope of its own, so one window is destroyed before the next is made and
// measured.
TEST(MessageBoxDlg, TheWindowFitsTheText)
{
    const int caption = ::GetSystemMetrics(SM_CYCAPTION);
    {
        ShownMessageBox box("Done.", MB_OKCANCEL);
        EXPECT_EQ(box.WindowSize().cx, 260) << "a short text keeps the set's minimum width";
        EXPECT_EQ(box->GetMinWidth(), 260);
        RECT button {};
        ::GetWindowRect(box.Button(IDC_MESSAGEBOX_BUTTON1), &button);
        ::ScreenToClient((*box).m_hWnd, reinterpret_cast<POINT*>(&button));
        // ScreenToClient was given a single POINT, so only left and top are client coordinates
        // now. The right and bottom are still screen coordinates and can't be compared with them.
        EXPECT_EQ(button.left, 32);
        EXPECT_EQ(button.top, 80);
    }
    {
        std::string lines;
        for (int i = 0; i < 8; ++i)
            lines += "A line of the message.\n";
        ShownMessageBox box(lines.c_str(), MB_OK);
        const RECT& text = box->GetTextRect();
        const int textHeight = text.bottom - text.top;
        // An assertion, because the sizes expected below are computed from this height.
        ASSERT_GE(textHeight, 60);
        EXPECT_EQ(box.WindowSize().cy, caption + textHeight + 61);
        RECT button {};
        ::GetWindowRect(box.Button(IDC_MESSAGEBOX_BUTTON1), &button);
        ::ScreenToClient((*box).m_hWnd, reinterpret_cast<POINT*>(&button));
        const SIZE size = box.WindowSize();
        // With the window height checked above this comes to textHeight + 25: a text 100 pixels
        // high gives a window of caption + 161 and a button at 125.
        EXPECT_EQ(button.top, size.cy - (caption + 36));
        EXPECT_EQ(button.left, (size.cx - UIMessageBoxDlg::kButtonWidth) / 2);
    }
    {
        // A run of letters without a space offers no place to wrap, so the width has to give way.
        const std::string word(120, 'W');
        ShownMessageBox box(word.c_str(), MB_OK);
        EXPECT_EQ(box.WindowSize().cx, box->GetTextRect().right + 10) << "an unbroken word widens the window";
        EXPECT_GT(box.WindowSize().cx, 309);
    }
    {
        // A photo's path thousands of characters long, as a message names it:
        // the window stays on the screen, the path broken over lines, and its
        // button can be seen and pressed.
        const std::string path = "\"" + std::string(3000, 'D') + ".jpg\" could not be turned.";
        // The only spaces come after the 3000 letters, so wrapping at words is not enough and the
        // run itself has to be broken.
        ShownMessageBox box(path.c_str(), MB_OK);
        RECT window {}, button {};
        (*box).GetWindowRect(&window);
        ::GetWindowRect(box.Button(IDC_MESSAGEBOX_BUTTON1), &button);
        const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
        const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
        EXPECT_GE(window.left, 0);
        // Right and bottom edges are exclusive, so a value equal to the screen size still lies on
        // the screen.
        EXPECT_LE(window.right, screenWidth);
        EXPECT_GE(button.left, 0);
        EXPECT_LE(button.right, screenWidth);
        EXPECT_LE(button.bottom, screenHeight);
        const RECT& text = box->GetTextRect();
        EXPECT_GE(text.bottom - text.top, 60) << "the path takes several lines";
    }
}

// A text taller than the screen (hundreds of file names) keeps the box on the
// screen: the text scrolls in a read-only field and the buttons stay in sight
// and answer.
TEST(MessageBoxDlg, ATextTallerThanTheScreenScrollsAndTheButtonsStayOnIt)
{
    const RECT screen { 0, 0, 1024, 600 };
    // Set before the box is made, so that its layout meets the 600-pixel height. 201 lines would
    // have less than 3 pixels each there.
    lum::user::SetTestScreen(&screen);
    std::string lines = "These files could not be copied:\n";
    // The numbers run from 1001 to 1200, so IMG_1200.JPG, looked for below, is the last name.
    for (int i = 1; i <= 200; ++i)
        lines += "/media/card/DCIM/100CANON/IMG_" + std::to_string(1000 + i) + ".JPG\n";
    {
        ShownMessageBox box(lines.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION);
        RECT window {}, ok {}, cancel {};
        (*box).GetWindowRect(&window);
        ::GetWindowRect(box.Button(IDC_MESSAGEBOX_BUTTON1), &ok);
        ::GetWindowRect(box.Button(IDC_MESSAGEBOX_BUTTON2), &cancel);
        EXPECT_GE(window.top, screen.top);
        EXPECT_LE(window.bottom, screen.bottom);
        EXPECT_LE(ok.bottom, window.bottom);
        EXPECT_LE(cancel.bottom, screen.bottom);
        EXPECT_LT(ok.right, cancel.left);
        HWND field = box->GetScrollingText();
        // The calls that follow need a real window, so the test stops here without one.
        ASSERT_NE(field, nullptr) << "the text scrolls in a field";
        RECT fieldRect {};
        ::GetWindowRect(field, &fieldRect);
        EXPECT_LE(fieldRect.bottom, ok.top) << "the field ends above the buttons";
        CString shown;
        CWnd::FromHandle(field)->GetWindowText(shown);
        EXPECT_NE(shown.Find("IMG_1200.JPG"), -1) << "the whole text, its last line too";
        EXPECT_EQ(dialogcheck::Problems((*box).m_hWnd), "");
        // The wheel over the field scrolls the text.
        lum::user::InjectWheel(POINT { (fieldRect.left + fieldRect.right) / 2, (fieldRect.top + fieldRect.bottom) / 2 },
                               -WHEEL_DELTA);
        // The injected wheel turn only takes effect once its message is handled, so the line is
        // asked for after pumping.
        PumpUntilIdle();
        // The line index starts at 0, which means not scrolled at all.
        EXPECT_GT(::SendMessage(field, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
        lum::user::SaveTestPicture(lum::user::GrabScreenPixels(screen), "messagebox-tall-text");
    }
    // The modeless box went with its scope, so this dialog is alone when its loop takes the click.
    UIMessageBoxDlg dialog(lines.c_str(), MB_OKCANCEL);
    const INT_PTR answer
        = RunModal(dialog, [](CDialog& box) { QueueClick(::GetDlgItem(box.m_hWnd, IDC_MESSAGEBOX_BUTTON1)); });
    EXPECT_EQ(answer, IDOK);
    // A null pointer takes the replacement screen away again.
    lum::user::SetTestScreen(nullptr);
}

TEST(MessageBoxDlg, TheCaptionIsTheApplicationTitleUnlessOneWasSet)
{
    for (const char* caption : { "", "Photos" }) {
        UIMessageBoxDlg dialog("Keep the changes?", MB_YESNO);
        dialog.SetCaption(caption);
        // Filled inside the run and compared after it, because the window's text can only be read
        // while the window exists.
        CString shown;
        RunModal(dialog, [&](CDialog& box) {
            box.GetWindowText(shown);
            QueueClick(::GetDlgItem(box.m_hWnd, IDC_MESSAGEBOX_BUTTON3));
        });
        // An empty caption counts as none set, so the application's title is expected for it.
        EXPECT_EQ(shown, *caption ? CString(caption) : CString(GetAppTitle().c_str()));
    }
}

TEST(InfoDlg, TheFileNameTakesThePlaceOfTheFormat)
{
    struct Case {
        const char* format;
        const char* argument;
        const char* text;
    };
    // Only the first %s is replaced, so "%s and %s" with "one" keeps its second place as it is. A
    // doubled %% becomes a single percent sign, and a format without a place drops the argument.
    const Case cases[] = {
        { "Replace \"%s\"?", "a.jpg", "Replace \"a.jpg\"?" },
        { "%s is 100%% done", "It", "It is 100% done" },
        { "%s and %s", "one", "one and %s" },
        { "No place", "x", "No place" },
        { "%s", "100%s %d", "100%s %d" }, // a name is never read as a format
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIInfoDlg::FormatMessageText(c.format, c.argument), CString(c.text)) << c.format;
}

TEST(InfoDlg, ShowsTheQuestionAndAnswersWithTheButtonsId)
{
    HostWindow host;
    // The control id of each button is also the dialog's answer, so one number serves for the
    // click and for the check.
    for (int id : { IDYES, IDC_INFO_YES_TO_ALL, IDNO, IDCANCEL }) {
        UIInfoDlg dialog("holiday.jpg", &host);
        const INT_PTR answer = RunModal(dialog, [id](CDialog& box) {
            CString text;
            box.GetDlgItemText(IDC_INFO_TEXT, text);
            EXPECT_NE(text.Find("holiday.jpg"), -1);
            // A leftover "%s" would mean that the question's format was shown without the name put
            // in.
            EXPECT_EQ(text.Find("%s"), -1);
            EXPECT_EQ(static_cast<UINT>(box.GetDefID() & 0xFFFF), static_cast<UINT>(IDYES));
            QueueClick(::GetDlgItem(box.m_hWnd, id));
        });
        EXPECT_EQ(answer, id);
    }
}
