/*
 * Drives an in-place text editor and an input-method hook with injected keys, clicks and window
 * messages, and checks the resulting rectangles, texts, focus and callback codes. The editor tests
 * open an edit with BeginEdit and pass a recorder as its callback, so that the notifications can
 * be compared afterwards. Injected input waits in a queue, so the message loop is pumped before
 * its effect is checked. The hook tests work on a bare multiline edit and send it messages
 * directly, which needs no pumping.
 */
#include "uikit/EditIMEHook.h"
#include "uikit/FontManager.h"
#include "uikit/UIInPlaceWnd.h"

#include "SelfTreeTestUtil.h"
#include "UiTest.h"
#include "user_ime.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using selftreetest::RecordingWnd;

// Every callback adds one entry to each vector. Tests often clear only the codes, so equal indexes
// need not belong together; the two last entries do as soon as one more call has arrived.
struct Calls {
    std::vector<int> codes;
    std::vector<std::string> texts;
};

// Reads the text during the call, so a test sees what the edit held when the code was sent and not
// what it holds later. userData must point to a Calls that lives as long as the callback can still
// come.
void Record(void* userData, HWND edit, int code)
{
    auto* calls = static_cast<Calls*>(userData);
    calls->codes.push_back(code);
    char text[256] {};
    // Cuts the text after 255 characters; the longest one recorded here has 6 + 78 = 84.
    GetWindowText(edit, text, sizeof text);
    calls->texts.push_back(text);
}

// Sends a press and a release per character and pumps once at the end, so a string arrives as one
// burst. The virtual-key code of a letter is its uppercase ASCII code: 'c' goes out as 0x43.
// Digits would work too, but punctuation would hit unrelated keys. No Shift is sent, so the tests
// expect lowercase text.
void Type(const char* keys)
{
    for (const char* p = keys; *p; ++p) {
        // toupper is undefined for negative values other than EOF, hence the step through unsigned
        // char.
        const UINT vk = static_cast<UINT>(toupper(static_cast<unsigned char>(*p)));
        lum::user::InjectKey(vk, true);
        lum::user::InjectKey(vk, false);
    }
    uitest::Pump();
}

void Press(UINT vk)
{
    lum::user::InjectKey(vk, true);
    lum::user::InjectKey(vk, false);
    uitest::Pump();
}

// The editor lives in m_owner, 380 by 280 pixels, whose size the placement checks refer to.
// m_other is a 20-pixel strip to its right, a neighbour that a click can go to.
class InPlace : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_owner.CreateIn(Frame(), CRect(0, 0, 380, 280)));
        ASSERT_TRUE(m_other.CreateIn(Frame(), CRect(380, 0, 400, 300)));
        ASSERT_TRUE(m_edit.Create(&m_owner));
        // The font has to be set before an edit opens, because Measured uses the edit's font to
        // work out the expected size.
        m_edit.SetFont(FontManager::Instance()->GetFont());
        uitest::Pump();
    }
    // Gives the frame in the owner's client coordinates, the ones BeginEdit takes, so it compares
    // directly with the requested place.
    CRect FrameRect()
    {
        CRect rect;
        m_edit.GetFrame()->GetWindowRect(&rect);
        m_owner.ScreenToClient(&rect);
        return rect;
    }
    // What the editor's measuring gives for a text, before the frame's border.
    CSize Measured(const char* text)
    {
        CClientDC dc(&m_edit);
        CFont* old = dc.SelectObject(m_edit.GetFont());
        CRect spaces(0, 0, 0, 0);
        // Two spaces set the least size, so that a text without any width still gets a box.
        dc.DrawText("  ", 2, &spaces, DT_CALCRECT);
        CRect measured(0, 0, 0, 0);
        dc.DrawText(text, static_cast<int>(strlen(text)), &measured, DT_CALCRECT);
        dc.SelectObject(old);
        // With spaces of 8 by 16 and a text of 30 by 16 this is max(8 - 2, 30) + 2 = 32 wide and
        // 16 + 1 = 17 high. A text of no width gives (8 - 2) + 2 = 8, just the width of the
        // spaces.
        return CSize(std::max(spaces.Width() - 2, measured.Width()) + 2, std::max(spaces.Height(), measured.Height()) + 1);
    }

    RecordingWnd m_owner;
    RecordingWnd m_other;
    UIInPlaceWnd m_edit;
    Calls m_calls;
};

TEST_F(InPlace, CreatedHiddenAndNamed)
{
    EXPECT_FALSE(m_edit.IsEditing());
    EXPECT_FALSE(m_edit.GetFrame()->IsWindowVisible());
    CString name;
    m_edit.GetFrame()->GetWindowText(name);
    EXPECT_EQ(name, "UIInPlaceFrame");
    EXPECT_EQ(m_edit.GetLimitText(), 10000u);
    EXPECT_TRUE(m_edit.GetStyle() & ES_MULTILINE);
}

TEST_F(InPlace, EmptyTextOpensABoxTheSizeOfTwoSpaces)
{
    m_edit.BeginEdit(40, 30, "", &Record, &m_calls);
    uitest::Pump();
    ASSERT_TRUE(m_edit.IsEditing());
    // The border counts on both sides, so the frame is two borders larger than the edit. The
    // horizontal metric is used for the height as well.
    const int border = GetSystemMetrics(SM_CXDLGFRAME);
    const CSize size = Measured("");
    EXPECT_EQ(FrameRect(), CRect(40, 30, 40 + size.cx + 2 * border, 30 + size.cy + 2 * border));
    CRect edit;
    m_edit.GetWindowRect(&edit);
    EXPECT_EQ(edit.Width(), size.cx);
    EXPECT_EQ(edit.Height(), size.cy);
    EXPECT_EQ(CWnd::GetFocus(), &m_edit);
    int start = -1;
    int end = -1;
    m_edit.GetSel(start, end);
    EXPECT_EQ(start, end);
}

TEST_F(InPlace, TheBoxGrowsWithTheTextUpToMostOfTheOwner)
{
    m_edit.BeginEdit(20, 20, "ab", &Record, &m_calls);
    uitest::Pump();
    int start = -1;
    int end = -1;
    m_edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 2) << "the whole text is selected";
    m_calls.codes.clear();
    const int before = FrameRect().Width();
    // The text opens fully selected, so typing at once would replace "ab". End drops the selection
    // and puts the caret behind it.
    Press(VK_END);
    Type("cdef");
    EXPECT_GT(FrameRect().Width(), before);
    ASSERT_FALSE(m_calls.codes.empty());
    EXPECT_EQ(m_calls.codes.back(), UIInPlaceWnd::kChanged);
    EXPECT_EQ(m_calls.texts.back(), "abcdef");

    Type("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz");
    const CRect frame = FrameRect();
    // The width stops at 85 percent of the owner's, in whole numbers: 380 * 85 / 100 = 323.
    EXPECT_EQ(frame.Width(), 380 * 85 / 100);
    EXPECT_LE(frame.right, 380) << "moved left to stay inside the owner";
    EXPECT_EQ(frame.top, 20);
}

TEST_F(InPlace, ThePlaceIsKeptInsideTheOwner)
{
    m_edit.BeginEdit(-30, 270, "text", &Record, &m_calls);
    uitest::Pump();
    const CRect frame = FrameRect();
    // A left of -30 is raised to 0. A top of 270 leaves only 10 pixels to the owner's lower edge,
    // so the frame moves up until it ends at 280.
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.bottom, 280);
    m_edit.CancelEdit();
    // The frame is read without pumping, so BeginEdit has to place it before it returns.
    m_edit.BeginEdit(370, 10, "text", &Record, &m_calls);
    EXPECT_EQ(FrameRect().right, 380);
}

TEST_F(InPlace, EscapeCancelsWithoutACommit)
{
    m_edit.BeginEdit(20, 20, "name", &Record, &m_calls);
    uitest::Pump();
    // Opening an edit may already have reported a change; clearing leaves only what the key
    // causes.
    m_calls.codes.clear();
    Press(VK_ESCAPE);
    EXPECT_EQ(m_calls.codes, (std::vector<int> { UIInPlaceWnd::kCancel }));
    EXPECT_FALSE(m_edit.IsEditing());
    EXPECT_EQ(CWnd::GetFocus(), &m_owner);
}

TEST_F(InPlace, ReturnCommitsOnceAndLeavesTheTextAlone)
{
    m_edit.BeginEdit(20, 20, "name", &Record, &m_calls);
    uitest::Pump();
    Press(VK_END);
    Type("x");
    m_calls.codes.clear();
    // This press carries its character as well, so there is a '\r' that could still be inserted
    // after the commit. The text check below would catch it.
    lum::user::InjectKey(VK_RETURN, true, U"\r");
    lum::user::InjectKey(VK_RETURN, false);
    uitest::Pump();
    EXPECT_EQ(m_calls.codes, (std::vector<int> { UIInPlaceWnd::kCommit }));
    EXPECT_EQ(m_calls.texts.back(), "namex");
    EXPECT_FALSE(m_edit.IsEditing());
    EXPECT_EQ(CWnd::GetFocus(), &m_owner);
    CString text;
    m_edit.GetWindowText(text);
    EXPECT_EQ(text, "namex") << "the Return's character did not reach the hidden edit";

    // Ending again does nothing: the callback is gone.
    m_edit.EndEdit();
    EXPECT_EQ(m_calls.codes.size(), 1u);
}

TEST_F(InPlace, ShiftReturnBreaksTheLine)
{
    m_edit.BeginEdit(20, 20, "one", &Record, &m_calls);
    uitest::Pump();
    Press(VK_END);
    const int before = FrameRect().Height();
    // Shift goes down before Return and up after it, so it is held for the whole press. Without it
    // the same key would commit.
    lum::user::InjectKey(VK_SHIFT, true);
    lum::user::InjectKey(VK_RETURN, true, U"\r");
    lum::user::InjectKey(VK_RETURN, false);
    lum::user::InjectKey(VK_SHIFT, false);
    uitest::Pump();
    // Shift is up again by now, so the letters come out lowercase.
    Type("two");
    EXPECT_TRUE(m_edit.IsEditing());
    CString text;
    m_edit.GetWindowText(text);
    EXPECT_EQ(text, "one\r\ntwo");
    EXPECT_GT(FrameRect().Height(), before);
}

TEST_F(InPlace, AClickElsewhereCommitsBeforeThatWindowSeesIt)
{
    m_edit.BeginEdit(20, 20, "name", &Record, &m_calls);
    uitest::Pump();
    m_calls.codes.clear();
    // Inside the edit: the click is the edit's.
    CRect edit;
    m_edit.GetClientRect(&edit);
    uitest::Click(m_edit, { 3, edit.Height() / 2 });
    EXPECT_TRUE(m_edit.IsEditing());
    EXPECT_TRUE(m_calls.codes.empty());

    m_other.Clear();
    // This click is used up by ending the edit: it gives one commit, and the other window receives
    // no button message.
    uitest::Click(m_other, { 5, 5 });
    EXPECT_EQ(m_calls.codes, (std::vector<int> { UIInPlaceWnd::kCommit }));
    EXPECT_EQ(m_other.Count(WM_LBUTTONDOWN), 0);
    EXPECT_FALSE(m_edit.IsEditing());

    // Once the edit ended the hook is gone: clicks reach their window again.
    uitest::Click(m_other, { 5, 5 });
    EXPECT_EQ(m_other.Count(WM_LBUTTONDOWN), 1);
    EXPECT_EQ(m_calls.codes.size(), 1u);
}

TEST_F(InPlace, LosingTheFocusCommits)
{
    m_edit.BeginEdit(20, 20, "name", &Record, &m_calls);
    uitest::Pump();
    m_calls.codes.clear();
    // The focus moves by code, with no key or click, so the commit has to come from the loss of
    // focus itself.
    m_owner.SetFocus();
    uitest::Pump();
    EXPECT_EQ(m_calls.codes, (std::vector<int> { UIInPlaceWnd::kCommit }));
}

TEST_F(InPlace, ANewEditReplacesTheRunningOneSilently)
{
    // A recorder of its own for the first edit keeps its callbacks apart from those of the second.
    Calls first;
    m_edit.BeginEdit(20, 20, "first", &Record, &first);
    uitest::Pump();
    first.codes.clear();
    m_edit.BeginEdit(50, 50, "second", &Record, &m_calls);
    uitest::Pump();
    for (int code : first.codes)
        EXPECT_EQ(code, UIInPlaceWnd::kChanged) << "no commit or cancel for the replaced edit";
    m_edit.EndEdit();
    EXPECT_EQ(m_calls.codes.back(), UIInPlaceWnd::kCommit);
    EXPECT_EQ(m_calls.texts.back(), "second");
}

TEST_F(InPlace, DestroyingTheEditorCallsNoOne)
{
    // Held by pointer so that it can be destroyed in the middle of an edit. m_calls outlives it
    // and would show a late callback.
    auto editor = std::make_unique<UIInPlaceWnd>();
    ASSERT_TRUE(editor->Create(&m_owner));
    editor->BeginEdit(20, 20, "name", &Record, &m_calls);
    uitest::Pump();
    m_calls.codes.clear();
    editor.reset();
    uitest::Pump();
    EXPECT_TRUE(m_calls.codes.empty());
    uitest::Click(m_other, { 5, 5 });
    EXPECT_EQ(m_other.Count(WM_LBUTTONDOWN), 1) << "the mouse filter left with the editor";
}

class ImeHook : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL, CRect(10, 10, 60, 40),
                                  CWnd::FromHandle(Frame()), 5));
        // The control's own limit is twice the tested one, so a stop at 10000 comes from the hook
        // and not from the edit.
        m_edit.LimitText(20000);
        m_hook.HookWindow(&m_edit);
    }
    void TearDown() override
    {
        // Unhooking comes before the base class's teardown, the reverse of the order in SetUp.
        m_hook.HookWindow(static_cast<CWnd*>(nullptr));
        UiTest::TearDown();
    }
    // Counts bytes, so an 'é' in UTF-8 adds two.
    int Length() { return m_edit.GetWindowTextLength(); }

    CEdit m_edit;
    EditIMEHook m_hook;
};

TEST_F(ImeHook, TypingStopsAtTenThousandCharacters)
{
    m_edit.SetWindowText(std::string(9999, 'a').c_str());
    m_edit.SetSel(9999, 9999);
    // A line break is stored as "\r\n": 9999 + 2 = 10001 would pass the limit, while the single
    // 'b' below still fits at exactly 10000.
    m_edit.SendMessage(WM_CHAR, '\r', 0);
    EXPECT_EQ(Length(), 9999) << "a line break would take two places";
    m_edit.SendMessage(WM_CHAR, 'b', 0);
    EXPECT_EQ(Length(), 10000);
    m_edit.SendMessage(WM_CHAR, 'c', 0);
    EXPECT_EQ(Length(), 10000);
    // Backspace arrives as a character too and has to pass at the limit, or a full edit could not
    // be shortened by it.
    m_edit.SendMessage(WM_CHAR, '\b', 0);
    EXPECT_EQ(Length(), 9999);

    // Characters, not bytes, are counted.
    m_edit.SetWindowText((std::string(9998, 'a') + "\xC3\xA9").c_str());
    m_edit.SetSel(9999, 9999);
    m_edit.SendMessage(WM_CHAR, 'z', 0);
    EXPECT_EQ(Length(), 10001) << "9998 + 'é' (two bytes) + 'z' = 10000 characters";
}

TEST_F(ImeHook, AnOpenInputMethodIsReopenedWhenTheContextComesBack)
{
    HIMC context = ImmGetContext(m_edit);
    ASSERT_NE(context, nullptr);
    ImmSetOpenStatus(context, TRUE);
    // FALSE tells the window that it loses its input context, TRUE that it gets it back. The
    // method is closed on the way out, and its former state decides whether it opens again.
    m_edit.SendMessage(WM_IME_SETCONTEXT, FALSE, 0);
    EXPECT_FALSE(ImmGetOpenStatus(context));
    m_edit.SendMessage(WM_IME_SETCONTEXT, TRUE, 0);
    EXPECT_TRUE(ImmGetOpenStatus(context));

    ImmSetOpenStatus(context, FALSE);
    m_edit.SendMessage(WM_IME_SETCONTEXT, FALSE, 0);
    m_edit.SendMessage(WM_IME_SETCONTEXT, TRUE, 0);
    EXPECT_FALSE(ImmGetOpenStatus(context)) << "a closed one stays closed";
    ImmReleaseContext(m_edit, context);
}

TEST_F(ImeHook, TheCompositionWindowMovesClearOfANarrowBox)
{
    HIMC context = ImmGetContext(m_edit);
    ASSERT_NE(context, nullptr);
    // The edit is only 50 pixels wide here. The expected area is the client area with 100 pixels
    // added at the right and the bottom: 50 by 30 would give (0, 0, 150, 130).
    m_edit.SendMessage(WM_IME_STARTCOMPOSITION, 0, 0);
    COMPOSITIONFORM form;
    ASSERT_TRUE(ImmGetCompositionWindow(context, &form));
    CRect client;
    m_edit.GetClientRect(&client);
    EXPECT_EQ(form.dwStyle, static_cast<DWORD>(CFS_RECT));
    EXPECT_EQ(CRect(form.rcArea), CRect(0, 0, client.right + 100, client.bottom + 100));

    // A wide box leaves it where it is.
    COMPOSITIONFORM plain;
    plain.dwStyle = CFS_POINT;
    // CFS_POINT serves as a marker: if it is still there after the next start message, the form
    // was left alone.
    ImmSetCompositionWindow(context, &plain);
    m_edit.MoveWindow(10, 10, 200, 30);
    m_edit.SendMessage(WM_IME_STARTCOMPOSITION, 0, 0);
    ASSERT_TRUE(ImmGetCompositionWindow(context, &form));
    EXPECT_EQ(form.dwStyle, static_cast<DWORD>(CFS_POINT));
    ImmReleaseContext(m_edit, context);
}

} // namespace
