// Edits: typing, the clipboard keys, input-method text, notifications,
// selection by keyboard and mouse, undo, limits, styles and the line messages.
#include "ControlTestSupport.h"

#include "user/Harness.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace controltest;
using namespace lum::user;

namespace {

class EditTest : public ControlTest {
protected:
    // Makes an edit and gives it the focus, so typing goes to the edit made last until a test
    // moves it. The notes are cleared after that, which keeps EN_SETFOCUS out of what tests
    // compare. Different ids and heights let several edits stand below one another.
    HWND MakeEdit(DWORD style = ES_AUTOHSCROLL, const char* text = "", int id = 1, int y = 10, int h = 22)
    {
        HWND edit = MakeControl(m_parent, "Edit", text, WS_BORDER | style, 10, y, 200, h, id);
        SetFocus(edit);
        PumpUntilIdle();
        Notes().clear();
        return edit;
    }
};

// Reads the selection through the two pointers, since the message's return value has just 16 bits
// for each end. The lower position comes first, whichever end the caret is at.
std::pair<int, int> Selection(HWND edit)
{
    DWORD start = 0, end = 0;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return { static_cast<int>(start), static_cast<int>(end) };
}

int Count(const std::vector<int>& codes, int code) { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }

} // namespace

TEST_F(EditTest, TypedTextCopiedWithTheKeysPastesIntoAnotherEdit)
{
    HWND first = MakeEdit(ES_AUTOHSCROLL, "", 1, 10);
    HWND second = MakeEdit(ES_AUTOHSCROLL, "", 2, 50);
    // Making the second edit took the focus, so it has to be given back before typing.
    SetFocus(first);
    Type(U"abc");
    Key(VK_BACK, U"\b");
    CtrlKey('A');
    // Three letters less one Backspace leave "ab", so selecting all gives 0 to 2.
    EXPECT_EQ(Selection(first), std::make_pair(0, 2));
    CtrlKey('C');
    Click(second, 5, 5);
    EXPECT_EQ(GetFocus(), second);
    CtrlKey('V');
    EXPECT_EQ(TextOf(first), "ab");
    EXPECT_EQ(TextOf(second), "ab");
    // Cut empties the first; undo brings the text back.
    SetFocus(first);
    CtrlKey('A');
    CtrlKey('X');
    EXPECT_EQ(TextOf(first), "");
    // The cut counts as one step, so a single undo brings back both characters.
    CtrlKey('Z');
    EXPECT_EQ(TextOf(first), "ab");
}

TEST_F(EditTest, ACommittedCompositionInsertsEveryCharacter)
{
    HWND edit = MakeEdit();
    Type(U"x");
    // The text of an input method arrives as a whole, without a key press for each character.
    InjectCommittedText(U"日本");
    PumpUntilIdle();
    EXPECT_EQ(TextOf(edit), "x日本");
    // Positions count characters, not bytes.
    EXPECT_EQ(Selection(edit), std::make_pair(3, 3));
    // The length is in bytes, unlike the selection: 1 for the "x" and 3 for each of the two other
    // characters in UTF-8.
    EXPECT_EQ(GetWindowTextLength(edit), 7);
}

TEST_F(EditTest, EveryChangeSendsOneUpdateAndOneChange)
{
    HWND edit = MakeEdit();
    Type(U"abc");
    EXPECT_EQ(Codes(edit), (std::vector<int> { EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE }));
    Notes().clear();
    // From 0 to -1 selects the whole text, so Left has a selection to collapse and still must not
    // report a change.
    SendMessage(edit, EM_SETSEL, 0, -1);
    Key(VK_LEFT);
    EXPECT_EQ(Count(Codes(edit), EN_CHANGE), 0); // moving the caret changes nothing
    SetWindowText(edit, "new");
    EXPECT_EQ(Count(Codes(edit), EN_CHANGE), 1);
    SendMessage(edit, EM_SETSEL, 0, 3);
    SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("other"));
    // Counted since the last clearing: one for SetWindowText and one for the replacement. Swapping
    // "new" for "other" removes and inserts text but is a single change.
    EXPECT_EQ(Count(Codes(edit), EN_CHANGE), 2);
    EXPECT_EQ(TextOf(edit), "other");
    // A key that changes nothing (Backspace at the start) sends nothing.
    Notes().clear();
    SendMessage(edit, EM_SETSEL, 0, 0);
    Key(VK_BACK, U"\b");
    EXPECT_TRUE(Codes(edit).empty());
}

TEST_F(EditTest, FocusIsReported)
{
    HWND first = MakeEdit(ES_AUTOHSCROLL, "", 1, 10);
    HWND second = MakeEdit(ES_AUTOHSCROLL, "", 2, 50);
    SetFocus(first);
    Notes().clear();
    // Nothing is pumped before the checks, since the edits report to the parent during the
    // SetFocus call itself.
    SetFocus(second);
    EXPECT_EQ(Codes(first), std::vector<int> { EN_KILLFOCUS });
    EXPECT_EQ(Codes(second), std::vector<int> { EN_SETFOCUS });
}

TEST_F(EditTest, KeyboardMovesAndExtendsTheSelection)
{
    HWND edit = MakeEdit(ES_AUTOHSCROLL, "one two three");
    SendMessage(edit, EM_SETSEL, 0, 0);
    // The steps build on one another and cannot be reordered. Shift+Home, for example, moves the
    // caret from 8 to 0 and selects 0 to 8, and Ctrl+Right then starts from that caret and lands
    // on 4.
    struct Step {
        UINT vk;
        bool shift;
        bool ctrl;
        std::pair<int, int> want;
    } steps[] = {
        { VK_END, false, false, { 13, 13 } },
        { VK_LEFT, true, true, { 8, 13 } },  // Ctrl+Shift+Left selects the last word
        { VK_LEFT, false, false, { 8, 8 } }, // Left collapses to the selection's start
        { VK_HOME, true, false, { 0, 8 } },
        { VK_RIGHT, false, true, { 4, 4 } }, // from the caret (0) to the next word
        { VK_RIGHT, true, false, { 4, 5 } },
    };
    for (const Step& s : steps) {
        if (s.shift)
            InjectKey(VK_SHIFT, true);
        if (s.ctrl)
            InjectKey(VK_CONTROL, true);
        Key(s.vk);
        if (s.ctrl)
            InjectKey(VK_CONTROL, false);
        if (s.shift)
            InjectKey(VK_SHIFT, false);
        PumpUntilIdle();
        EXPECT_EQ(Selection(edit), s.want) << s.vk;
    }
    // The last step left 4 to 5 selected, the "t" of "two", and Delete removes just that.
    Key(VK_DELETE);
    EXPECT_EQ(TextOf(edit), "one wo three");
}

TEST_F(EditTest, TheMousePlacesSelectsAndExtends)
{
    HWND edit = MakeEdit(ES_AUTOHSCROLL, "alpha beta gamma");
    Click(edit, 2, 10);
    EXPECT_EQ(Selection(edit), std::make_pair(0, 0));
    // Far to the right of the text, so the caret goes to its end, position 16.
    Click(edit, 195, 10);
    EXPECT_EQ(Selection(edit), std::make_pair(16, 16));
    // A double click selects the word under the pointer.
    LRESULT pos = SendMessage(edit, EM_POSFROMCHAR, 7, 0);
    int x = GET_X_LPARAM(pos);
    POINT pt { x, 10 };
    ClientToScreen(edit, &pt);
    // Both clicks are queued before pumping, so they fall on one point with no delay and count as
    // a double click.
    InjectMouse(WM_LBUTTONDOWN, pt);
    InjectMouse(WM_LBUTTONUP, pt);
    InjectMouse(WM_LBUTTONDOWN, pt);
    InjectMouse(WM_LBUTTONUP, pt);
    PumpUntilIdle();
    EXPECT_EQ(Selection(edit), std::make_pair(6, 10));
    // Shift+click extends from the anchor; a drag selects.
    Click(edit, 2, 10);
    InjectKey(VK_SHIFT, true);
    // The plain click set the anchor at 0. This one lands on the left edge of character 7, so the
    // selection runs from 0 to 7.
    Click(edit, x, 10, MK_SHIFT);
    InjectKey(VK_SHIFT, false);
    EXPECT_EQ(Selection(edit), std::make_pair(0, 7));
    POINT from { 2, 10 };
    POINT to { x, 10 };
    ClientToScreen(edit, &from);
    ClientToScreen(edit, &to);
    InjectMouse(WM_LBUTTONDOWN, from);
    InjectMouse(WM_MOUSEMOVE, to);
    InjectMouse(WM_LBUTTONUP, to);
    PumpUntilIdle();
    EXPECT_EQ(Selection(edit), std::make_pair(0, 7));
}

TEST_F(EditTest, UndoTakesBackTheLastTypingAndRedoesItSecondTime)
{
    HWND edit = MakeEdit(ES_AUTOHSCROLL, "x");
    EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
    SendMessage(edit, EM_SETSEL, 1, 1);
    // The five letters typed in a row form one undo step: the first undo below removes them all,
    // and the second puts them back.
    Type(U"hello");
    EXPECT_TRUE(SendMessage(edit, EM_CANUNDO, 0, 0));
    EXPECT_TRUE(SendMessage(edit, EM_UNDO, 0, 0));
    EXPECT_EQ(TextOf(edit), "x");
    SendMessage(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(edit), "xhello");
    SendMessage(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
    // Emptying the undo buffer forgets the step but not that the text was modified; that flag has
    // to be cleared separately.
    EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
    SendMessage(edit, EM_SETMODIFY, FALSE, 0);
    EXPECT_FALSE(SendMessage(edit, EM_GETMODIFY, 0, 0));
}

TEST_F(EditTest, TheLimitCutsInsertionsAndReportsMaxText)
{
    HWND edit = MakeEdit();
    SendMessage(edit, EM_LIMITTEXT, 3, 0);
    EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 3);
    // The first three letters fill the limit. The fourth is refused and gives the one EN_MAXTEXT.
    Type(U"abcd");
    EXPECT_EQ(TextOf(edit), "abc");
    EXPECT_EQ(Count(Codes(edit), EN_MAXTEXT), 1);
    SendMessage(edit, EM_SETSEL, 1, 1);
    // The selection is empty and the text is already at its limit, so nothing of "xyz" fits.
    SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("xyz"));
    EXPECT_EQ(TextOf(edit), "abc");
    // The program's own text is not limited.
    SetWindowText(edit, "longer");
    EXPECT_EQ(TextOf(edit), "longer");
}

TEST_F(EditTest, StylesFilterAndProtectTheText)
{
    HWND number = MakeEdit(ES_AUTOHSCROLL | ES_NUMBER, "", 1, 10);
    Type(U"1a2");
    EXPECT_EQ(TextOf(number), "12");

    HWND upper = MakeEdit(ES_AUTOHSCROLL | ES_UPPERCASE, "", 2, 40);
    Type(U"ab");
    EXPECT_EQ(TextOf(upper), "AB");

    HWND readOnly = MakeEdit(ES_AUTOHSCROLL | ES_READONLY, "fixed", 3, 70);
    Type(U"z");
    Key(VK_BACK, U"\b");
    EXPECT_EQ(TextOf(readOnly), "fixed");
    SendMessage(readOnly, EM_SETREADONLY, FALSE, 0);
    SendMessage(readOnly, EM_SETSEL, 5, 5);
    Type(U"!");
    EXPECT_EQ(TextOf(readOnly), "fixed!");

    // A password is shown as stars and never reaches the clipboard.
    HWND password = MakeEdit(ES_AUTOHSCROLL | ES_PASSWORD, "", 4, 100);
    EXPECT_EQ(SendMessage(password, EM_GETPASSWORDCHAR, 0, 0), '*');
    Type(U"pw");
    // Puts "clip" on the clipboard before the password edit tries to copy. Pasting over the plain
    // edit at the end would show "pw" if that copy had gone through.
    HWND plain = MakeEdit(ES_AUTOHSCROLL, "clip", 5, 130);
    CtrlKey('A');
    CtrlKey('C');
    SetFocus(password);
    CtrlKey('A');
    CtrlKey('C');
    SetFocus(plain);
    SendMessage(plain, EM_SETSEL, 0, -1);
    CtrlKey('V');
    EXPECT_EQ(TextOf(plain), "clip");
    EXPECT_EQ(TextOf(password), "pw");
}

TEST_F(EditTest, MultiLineTextIsAddressedByLines)
{
    HWND edit = MakeEdit(ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN, "first\r\nsecond\r\n", 1, 10, 120);
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 1, 0), 7);
    EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 2, 0), 15);
    EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 3, 0), -1);
    EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, 9, 0), 1);
    // Takes a character position and not a line number: 9 lies in "second", whose length without
    // the break is 6.
    EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, 9, 0), 6);
    char buffer[16] {};
    *reinterpret_cast<WORD*>(buffer) = sizeof(buffer);
    // The buffer's first word tells the edit how much room it has. The text comes back without a
    // terminator, so the string is built from the returned length.
    EXPECT_EQ(SendMessage(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer)), 6);
    EXPECT_EQ(std::string(buffer, 6), "second");
    // Return makes a line break; Backspace removes it whole.
    SendMessage(edit, EM_SETSEL, 15, 15);
    Type(U"x");
    Key(VK_RETURN, U"\r");
    Type(U"y");
    EXPECT_EQ(TextOf(edit), "first\r\nsecond\r\nx\r\ny");
    // Position 18 is the start of the "y" line: 15, then the "x" and the two characters of the
    // break. Backspace takes both of those at once.
    SendMessage(edit, EM_SETSEL, 18, 18);
    Key(VK_BACK, U"\b");
    EXPECT_EQ(TextOf(edit), "first\r\nsecond\r\nxy");
    Key(VK_UP);
    EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, -1, 0), 1);
    // The dialog keeps Tab and Escape; Return only without ES_WANTRETURN.
    MSG tab { edit, WM_KEYDOWN, VK_TAB, 0 };
    MSG enter { edit, WM_KEYDOWN, VK_RETURN, 0 };
    EXPECT_FALSE(SendMessage(edit, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab)) & DLGC_WANTALLKEYS);
    EXPECT_TRUE(SendMessage(edit, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS);
}

TEST_F(EditTest, AWrappingEditBreaksLongLinesAtSpaces)
{
    // Without ES_AUTOHSCROLL a multi-line edit wraps at its width, so text with no line break in
    // it gives several lines.
    HWND edit = MakeEdit(ES_MULTILINE, "", 1, 10, 200);
    SetWindowText(edit, "word word word word word word word word word word word word word word word");
    LRESULT lines = SendMessage(edit, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(lines, 1);
    for (int line = 1; line < lines; ++line) {
        int start = static_cast<int>(SendMessage(edit, EM_LINEINDEX, line, 0));
        // Each "word " takes 5 characters, so words start at multiples of 5. Any other remainder
        // would mean a break inside a word or before its space.
        EXPECT_EQ(start % 5, 0) << "line " << line << " starts inside a word";
    }
}

TEST_F(EditTest, ATextTooWideForAFixedEditIsRefused)
{
    // Made directly because MakeEdit fixes the width at 200. This edit is 40 wide and lacks
    // ES_AUTOHSCROLL, so its text has to fit.
    HWND edit = MakeControl(m_parent, "Edit", "", WS_BORDER, 10, 10, 40, 22, 1);
    SetFocus(edit);
    Notes().clear();
    Type(U"mmmmmmmmmmmmmmmmmmmm");
    std::string text = TextOf(edit);
    // Some letters fit and not all twenty do. How many depends on the font, so only the two bounds
    // are checked.
    EXPECT_LT(text.size(), 20u);
    EXPECT_FALSE(text.empty());
    EXPECT_GE(Count(Codes(edit), EN_MAXTEXT), 1);
}

TEST_F(EditTest, AMultiLineEditScrollsWithItsOwnBar)
{
    HWND edit = MakeEdit(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, "", 1, 10, 80);
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    SetWindowText(edit, text.c_str());
    PumpUntilIdle();
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(edit, SB_VERT, &info));
    EXPECT_EQ(info.nMax, 30); // 31 lines, the last one empty
    EXPECT_GT(info.nPage, 1u);
    EXPECT_EQ(info.nPos, 0);
    Notes().clear();
    SCROLLBARINFO bar;
    ASSERT_TRUE(GetScrollBarInfo(edit, OBJID_VSCROLL, &bar));
    // Four pixels above the bar's lower end is inside its down arrow. The rectangle is already in
    // screen coordinates and needs no conversion.
    POINT down { (bar.rcScrollBar.left + bar.rcScrollBar.right) / 2, bar.rcScrollBar.bottom - 4 };
    InjectMouse(WM_LBUTTONDOWN, down);
    InjectMouse(WM_LBUTTONUP, down);
    PumpUntilIdle();
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), 1);
    EXPECT_EQ(Codes(edit), std::vector<int> { EN_VSCROLL });
    // Moving the caret to the end brings the last line into view.
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(text.size()), static_cast<LPARAM>(text.size()));
    SendMessage(edit, EM_SCROLLCARET, 0, 0);
    // The first visible line plus the lines on a page gives the number of lines when the last one
    // stands at the bottom edge.
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0) + static_cast<LRESULT>(info.nPage), 31);
}

TEST_F(EditTest, AnEditWidenedAfterItScrolledShowsItsTextFromTheStart)
{
    // A narrow edit that grows with its text (as a box typed in place does):
    // typing past its edge scrolls, and once it is wide enough the first
    // letters show again, on one line as on several.
    for (const DWORD style : { DWORD(ES_AUTOHSCROLL), DWORD(ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL) }) {
        SCOPED_TRACE(style);
        HWND edit = MakeEdit(style, "", 1, 10, 40);
        // MakeEdit gives a width of 200, so the edit is narrowed to 30 before typing to make the
        // text scroll.
        SetWindowPos(edit, nullptr, 0, 0, 30, 40, SWP_NOMOVE | SWP_NOZORDER);
        Type(U"Hello 210");
        // The word comes out unsigned, and a letter scrolled off to the left has a negative x.
        // Without the cast, -10 would read as 65526 and look like a place far to the right.
        const auto firstX = [edit] { return static_cast<short>(LOWORD(SendMessage(edit, EM_POSFROMCHAR, 0, 0))); };
        ASSERT_LT(firstX(), 0) << "the narrow edit scrolled its first letters away";
        SetWindowPos(edit, nullptr, 0, 0, 190, 40, SWP_NOMOVE | SWP_NOZORDER);
        PumpUntilIdle();
        EXPECT_GE(firstX(), 0) << "the widened edit still hides its first letter";
        // "Hello 210" has nine characters, so index 8 is the last one. It must be visible at the
        // same time as the first.
        const int last = static_cast<short>(LOWORD(SendMessage(edit, EM_POSFROMCHAR, 8, 0)));
        RECT client {};
        GetClientRect(edit, &client);
        EXPECT_LT(last, client.right) << "the caret's end stays in view";
        DestroyWindow(edit);
    }
}

namespace {

// What a subclass of the edit saw of its context menu.
struct MenuSeen {
    WNDPROC editProc { nullptr };
    bool handleContextMenu { false }; // the subclass answers WM_CONTEXTMENU itself
    std::vector<std::pair<UINT, const char*>> keys; // pressed once the menu is up
    int contextMenus { 0 };
    int menus { 0 };
    std::vector<bool> enabled; // Undo, Cut, Copy, Paste, Delete, Select All
} g_seen;

// Counts the edit's context menu messages and works the menu from inside. Everything but an
// answered WM_CONTEXTMENU is passed on to the edit's own procedure, which is what opens the menu.
LRESULT CALLBACK MenuSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CONTEXTMENU) {
        // Counted before the early return, so requests that the subclass answers itself are
        // included.
        ++g_seen.contextMenus;
        if (g_seen.handleContextMenu)
            return 0;
    }
    // An open menu runs its own message loop, and the test does not get control back until it
    // closes. The keys are therefore queued here, just before it appears, for that loop to read.
    if (msg == WM_INITMENUPOPUP) {
        ++g_seen.menus;
        auto menu = reinterpret_cast<HMENU>(wParam);
        g_seen.enabled.clear();
        for (UINT id : std::initializer_list<UINT> { WM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, EM_SETSEL })
            g_seen.enabled.push_back(!(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED));
        for (auto& [vk, text] : g_seen.keys) {
            std::u32string typed;
            for (const char* c = text; *c; ++c)
                typed += static_cast<char32_t>(*c);
            InjectKey(vk, true, typed);
            InjectKey(vk, false);
        }
    }
    return CallWindowProc(g_seen.editProc, hwnd, msg, wParam, lParam);
}

} // namespace

TEST_F(EditTest, TheContextMenuOffersWhatTheStateAllowsAndSendsTheChoice)
{
    HWND edit = MakeEdit(ES_AUTOHSCROLL, "hello world");
    // An empty clipboard is what makes Paste unavailable in the states checked below.
    ASSERT_TRUE(OpenClipboard(edit));
    EmptyClipboard();
    CloseClipboard();
    g_seen = {};
    // The reset above also cleared the saved procedure, so it comes before this assignment. The
    // subclass forwards to the procedure stored here.
    g_seen.editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MenuSubclass)));
    // A caret with no selection leaves Cut, Copy and Delete nothing to act on; Select All is then
    // the one item enabled.
    SendMessage(edit, EM_SETSEL, 2, 2);

    // A right click opens it; the keyboard picks Select All.
    g_seen.keys = { { 'A', "a" } };
    POINT pt { 20, 10 };
    ClientToScreen(edit, &pt);
    InjectMouse(WM_RBUTTONDOWN, pt);
    InjectMouse(WM_RBUTTONUP, pt);
    PumpUntilIdle();
    EXPECT_EQ(g_seen.menus, 1);
    EXPECT_EQ(g_seen.enabled, (std::vector<bool> { false, false, false, false, false, true }));
    EXPECT_EQ(Selection(edit), std::make_pair(0, 11));

    // The menu key opens it at the caret; with everything selected, the
    // selection's items are offered and Select All is not. Escape closes it.
    g_seen.keys = { { VK_ESCAPE, "\x1b" } };
    Key(VK_APPS);
    EXPECT_EQ(g_seen.menus, 2);
    EXPECT_EQ(g_seen.enabled, (std::vector<bool> { false, true, true, false, true, false }));
    EXPECT_EQ(TextOf(edit), "hello world");
    // Shift+F10 opens it too, and not the parent's menu bar.
    int keyMenus = 0;
    SetParentReaction([&](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
        // The low four bits of a WM_SYSCOMMAND code are used by the system, so they are masked off
        // before comparing. The reaction just counts and returns false, which leaves the default
        // handling in place.
        keyMenus += msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU;
        return false;
    });
    InjectKey(VK_SHIFT, true);
    Key(VK_F10);
    InjectKey(VK_SHIFT, false);
    PumpUntilIdle();
    EXPECT_EQ(g_seen.menus, 3);
    EXPECT_EQ(keyMenus, 0);

    // A subclass that answers WM_CONTEXTMENU itself keeps the edit's menu away.
    g_seen.handleContextMenu = true;
    InjectMouse(WM_RBUTTONDOWN, pt);
    InjectMouse(WM_RBUTTONUP, pt);
    PumpUntilIdle();
    // Three requests opened the menu, by right click, menu key and Shift+F10. This fourth one was
    // counted but opened nothing, so the number of menus stays at 3.
    EXPECT_EQ(g_seen.contextMenus, 4);
    EXPECT_EQ(g_seen.menus, 3);
    SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_seen.editProc));
}

TEST_F(EditTest, AMultiLineEditWithoutAutoScrollTakesNoLinesPastItsHeight)
{
    // Room for two lines of the default font, and nothing scrolls.
    HWND edit = MakeEdit(ES_MULTILINE | ES_WANTRETURN, "", 1, 10, 36);
    Type(U"one\rtwo\rthree"); // the second Return is refused
    // The letters of "three" are still accepted after the refused Return, so they carry on behind
    // "two" on the second line.
    EXPECT_EQ(TextOf(edit), "one\r\ntwothree");
    EXPECT_GE(Count(Codes(edit), EN_MAXTEXT), 1);
    // Within the lines it shows, typing goes on; the program's own text is not held back.
    SendMessage(edit, EM_SETSEL, 3, 3);
    Type(U"s");
    EXPECT_EQ(TextOf(edit), "ones\r\ntwothree");
    SetWindowText(edit, "a\r\nb\r\nc");
    EXPECT_EQ(TextOf(edit), "a\r\nb\r\nc");
    // With ES_AUTOVSCROLL the same edit scrolls on instead.
    HWND scrolling = MakeEdit(ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, "", 2, 60, 36);
    Type(U"one\rtwo\rthree");
    EXPECT_EQ(TextOf(scrolling), "one\r\ntwo\r\nthree");
}
