/*
 * Checks two number fields: UINumEdit, which refuses a key, deletion or paste that would break its
 * rules, and UIDecimalEdit, which filters characters while typing and rounds and limits the value
 * on Commit. The rule tests ask AcceptsChar and FormatValue of controls that have no window. The
 * others use the NumEdit fixture, where an EditHost is the parent and counts the change notices
 * that reach it. Keys arrive as WM_CHAR through Type and pastes go through the clipboard. The last
 * test repeats the main steps under a locale with a decimal comma.
 */
#include "uikit/UIDecimalEdit.h"
#include "uikit/UINumEdit.h"

#include "UiTest.h"
#include "user_clipboard.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Counts the edit notifications that reach the parent's own handlers, that is
// those the control did not keep to itself.
class EditHost : public CWnd {
public:
    BOOL CreateIn(HWND parent, const RECT& rect)
    {
        return CreateEx(0, AfxRegisterWndClass(0), "host", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect,
                        CWnd::FromHandle(parent), 1);
    }
    // Never set back to 0, so the expected counts add up within a test: 3 after typing 100, then 4
    // after the minus sign. Every test has a new fixture and so starts from 0.
    int m_changes { 0 };

protected:
    void OnEditChange() { ++m_changes; }
    DECLARE_MESSAGE_MAP()
};

// Only id 11 is mapped, so notices from the fixture's second edit (12) or from a field created as
// 13 are not counted.
BEGIN_MESSAGE_MAP(EditHost, CWnd)
    ON_EN_CHANGE(11, OnEditChange)
END_MESSAGE_MAP()

// The decorated form needs a prefix and a suffix, which only the owner's own
// subclass sets.
class DegreeEdit : public UINumEdit {
public:
    DegreeEdit()
    {
        // With one decimal, 45 then reads "~45.0 deg" when decorated and "45.0" when bare.
        m_prefix = "~";
        m_suffix = " deg";
    }
};

void PutNumEditClipboard(const char* text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // CF_TEXT data ends with a null character, so that byte is copied along.
    const size_t size = strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(GlobalLock(block), text, size);
    GlobalUnlock(block);
    // The clipboard owns the block from here on, so it is unlocked first and not freed afterwards.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

std::string NumEditTextOf(const CWnd& wnd)
{
    CString text;
    wnd.GetWindowText(text);
    return text.Str();
}

// Pastes the text over the selection [start, end); answers what the field shows then.
std::string PasteOver(CEdit& edit, const char* text, int start, int end)
{
    PutNumEditClipboard(text);
    edit.SetSel(start, end);
    // SendMessage returns once the paste has been handled, so the text can be read without
    // pumping.
    edit.SendMessage(WM_PASTE);
    return NumEditTextOf(edit);
}

// One keystroke on a field: its limits, the text before the key, the selection [start, end) the
// key replaces, and whether the key is taken. A maxLength of 0 sets no limit on the length.
struct KeyCase {
    double min, max;
    int precision, maxLength;
    const char* text;
    int start, end;
    UINT ch;
    bool accepted;
};

// The control has no window here, so the text and the selection come from the arguments alone.
TEST(NumEditRules, KeystrokesThatWouldLeaveTheRangeAreRefused)
{
    // A key is judged by the text it would leave. A point after the 1 of "123" would leave 1.23,
    // two decimals where one is allowed, while in "12" it leaves 1.2. A 3 in front of "-5" would
    // put a digit before the sign, but a minus typed over the old one is fine. With a minimum of
    // 10, Backspace may not turn 15 into 1 but may turn 150 into 15; at the start of the text it
    // removes nothing and passes. Code 3, Ctrl+C, passes as well.
    const KeyCase cases[] = {
        // -100 to 100, whole numbers: 1, 0, 0 make 100 and a further 0 is refused.
        { -100, 100, 0, 0, "", 0, 0, '1', true },
        { -100, 100, 0, 0, "1", 1, 1, '0', true },
        { -100, 100, 0, 0, "10", 2, 2, '0', true },
        { -100, 100, 0, 0, "100", 3, 3, '0', false },
        { -100, 100, 0, 0, "5", 0, 0, '-', true },
        { -100, 100, 0, 0, "5", 1, 1, '-', false },
        { -100, 100, 0, 0, "-5", 0, 0, '-', false },
        { -100, 100, 0, 0, "-5", 0, 1, '-', true },
        { -100, 100, 0, 0, "-5", 0, 0, '3', false },
        { -100, 100, 0, 0, "5", 1, 1, '.', false },
        { -100, 100, 0, 0, "5", 1, 1, 'x', false },
        { 0, 100, 0, 0, "5", 0, 0, '-', false },
        // 0.1 to 5 with one decimal: 0, 0. and 0.0 on the way; a 6 is refused.
        { 0.1, 5, 1, 0, "", 0, 0, '0', true },
        { 0.1, 5, 1, 0, "0", 1, 1, '.', true },
        { 0.1, 5, 1, 0, "0.", 2, 2, '0', true },
        { 0.1, 5, 1, 0, "0.0", 3, 3, '6', false },
        { 0.1, 5, 1, 0, "5", 1, 1, '6', false },
        { 0.1, 5, 1, 0, "", 0, 0, '6', false },
        { 0.1, 5, 1, 0, "0.5", 1, 1, '.', false },
        { 0.1, 5, 1, 0, "123", 1, 1, '.', false },
        { 0.1, 5, 1, 0, "12", 1, 1, '.', true },
        // The maximum length.
        { 0, 99999, 0, 2, "12", 2, 2, '3', false },
        { 0, 99999, 0, 2, "12", 1, 2, '3', true },
        { -50, 50, 0, 2, "12", 0, 0, '-', false },
        // Backspace and other control characters.
        { 1, 300, 0, 0, "15", 2, 2, VK_BACK, true },
        { 10, 300, 0, 0, "15", 2, 2, VK_BACK, false },
        { 10, 300, 0, 0, "15", 0, 0, VK_BACK, true },
        { 10, 300, 0, 0, "150", 2, 3, VK_BACK, true },
        { 10, 300, 0, 0, "15", 0, 0, 3, true },
    };
    for (const KeyCase& c : cases) {
        UINumEdit edit;
        edit.SetMin(c.min);
        edit.SetMax(c.max);
        edit.SetPrecision(c.precision);
        edit.SetMaxLength(c.maxLength);
        EXPECT_EQ(edit.AcceptsChar(c.text, c.start, c.end, c.ch) != FALSE, c.accepted)
            << "'" << c.text << "' [" << c.start << "," << c.end << ") + " << c.ch << " in " << c.min << ".." << c.max;
    }
}

// The two forms of one value: display is what FormatValue(true) gives, with grouping, and editing
// is the bare form to type in.
struct FormatCase {
    short decimals;
    BOOL grouping;
    double value;
    const char* display;
    const char* editing;
};

TEST(DecimalEditRules, FormsOfTheValue)
{
    // The sign is no part of the grouping, so -1234.5 gives "-1,234.50"; -0.5 keeps its sign
    // although its whole part is 0, and 999 is too short for a comma.
    const FormatCase cases[] = {
        { 3, TRUE, 0.05, "0.050", "0.050" },
        { 1, TRUE, 12345.5, "12,345.5", "12345.5" },
        { 0, TRUE, 1234567, "1,234,567", "1234567" },
        { 2, TRUE, -1234.5, "-1,234.50", "-1234.50" },
        { 1, FALSE, 12345.5, "12345.5", "12345.5" },
        { 2, TRUE, -0.5, "-0.50", "-0.50" },
        { 0, TRUE, 999, "999", "999" },
    };
    for (const FormatCase& c : cases) {
        UIDecimalEdit edit;
        // Wide enough that every value in the table lies within the limits.
        edit.SetRange(-1e9, 1e9);
        edit.SetFormat(c.decimals, c.grouping);
        edit.SetValue(c.value);
        EXPECT_EQ(edit.FormatValue(true), c.display) << c.value;
        EXPECT_EQ(edit.FormatValue(false), c.editing) << c.value;
    }
    // The prefix and the suffix belong to the display form only.
    UIDecimalEdit framed;
    framed.SetFormat(1, TRUE);
    framed.SetPrefix("size ");
    framed.SetSuffix(" pt");
    framed.SetValue(12);
    EXPECT_EQ(framed.FormatValue(true), "size 12.0 pt");
    EXPECT_EQ(framed.FormatValue(false), "12.0");
}

// The fields under test are locals of the test bodies, so they are destroyed before m_host, their
// parent.
class NumEdit : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_host.CreateIn(Frame(), CRect(0, 0, 300, 200)));
        // A second control that can take the focus, so that a test can make the field lose it.
        ASSERT_TRUE(m_other.Create(WS_CHILD | WS_VISIBLE, CRect(10, 100, 100, 120), &m_host, 12));
    }
    // Sends each character straight to the control, so no key-down message comes with it. The cast
    // keeps a byte above 127 from turning into a negative code.
    void Type(CWnd& edit, const char* keys)
    {
        for (const char* k = keys; *k; ++k)
            edit.SendMessage(WM_CHAR, static_cast<unsigned char>(*k));
        uitest::Pump();
    }
    EditHost m_host;
    CEdit m_other;
};

TEST_F(NumEdit, TypingReachesTheParentOnlyWhenTheValueChanges)
{
    UINumEdit edit;
    const RECT rect { 10, 10, 100, 30 };
    ASSERT_TRUE(edit.Create(&rect, &m_host, 11));
    // Create was given no style, so the control adds the right alignment itself.
    EXPECT_TRUE(edit.GetStyle() & ES_RIGHT);
    edit.SetMin(-100);
    edit.SetMax(100);
    edit.SetValue(0, FALSE, TRUE);
    EXPECT_EQ(NumEditTextOf(edit), "0");
    EXPECT_EQ(m_host.m_changes, 0) << "the control's own text is no change";

    // With the "0" selected, the first key replaces it and the text grows through 1 and 10 to 100.
    edit.SetSel(0, -1);
    Type(edit, "100");
    EXPECT_EQ(NumEditTextOf(edit), "100");
    EXPECT_EQ(edit.GetValue(), 100);
    EXPECT_EQ(m_host.m_changes, 3) << "1, 10 and 100 each changed the value";
    Type(edit, "0-");
    EXPECT_EQ(NumEditTextOf(edit), "100") << "1000 and a minus at the end are refused";

    // The minus goes in front and makes -100, which is exactly the minimum and so still allowed.
    edit.SetSel(0, 0);
    Type(edit, "-");
    EXPECT_EQ(NumEditTextOf(edit), "-100");
    EXPECT_EQ(edit.GetValue(), -100);
    EXPECT_EQ(m_host.m_changes, 4);

    // Delete with an empty selection removes the next character only when the
    // rest is in range.
    edit.SetWindowText("1500");
    // SetWindowText is not held to the maximum of 100, which gives Delete something to judge: at
    // the start it would leave 500 and is refused, one place further it leaves 100 and is taken.
    edit.SetSel(0, 0);
    // Delete produces no character, so it is sent as a key-down message and not through Type.
    edit.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(NumEditTextOf(edit), "1500") << "500 is out of range";
    edit.SetSel(1, 1);
    edit.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(NumEditTextOf(edit), "100");

    edit.SetValue(500, FALSE, FALSE);
    EXPECT_EQ(edit.GetValue(), 100) << "limited to the maximum";
    edit.SetValue(-500, FALSE, FALSE);
    EXPECT_EQ(edit.GetValue(), -100);
    EXPECT_EQ(NumEditTextOf(edit), "-100");
}

TEST_F(NumEdit, DeletionsAndPastesThatLeaveTheRangeAreRefused)
{
    UINumEdit edit;
    const RECT rect { 10, 10, 100, 30 };
    ASSERT_TRUE(edit.Create(&rect, &m_host, 11));
    edit.SetMin(10);
    edit.SetMax(300);
    edit.SetValue(250, FALSE, TRUE);

    // Selects the "50" of "250", so that removing it would leave 2. The clear and the cut have to
    // refuse alike.
    edit.SetSel(1, 3);
    edit.SendMessage(WM_CLEAR);
    EXPECT_EQ(NumEditTextOf(edit), "250") << "2 is below the minimum";
    edit.SendMessage(WM_CUT);
    EXPECT_EQ(NumEditTextOf(edit), "250");
    // Only the last 0 is selected this time, and the 25 that remains is in range.
    edit.SetSel(2, 3);
    edit.SendMessage(WM_CUT);
    EXPECT_EQ(NumEditTextOf(edit), "25");

    EXPECT_EQ(PasteOver(edit, "99", 2, 2), "25") << "2599 is beyond the maximum";
    // The 1 in place of the 2 would make 15, which is in range, so it is the x that refuses the
    // paste, and the 1 is not kept either.
    EXPECT_EQ(PasteOver(edit, "1x", 0, 1), "25") << "a refused character stops the whole paste";
    EXPECT_EQ(PasteOver(edit, "12", 0, 1), "125");
    EXPECT_EQ(edit.GetValue(), 125);
}

TEST_F(NumEdit, FocusShowsTheBareFormAndLeavingItTheDecoratedOne)
{
    DegreeEdit edit;
    const RECT rect { 10, 10, 100, 30 };
    ASSERT_TRUE(edit.Create(&rect, &m_host, 11));
    edit.SetMin(-180);
    edit.SetMax(180);
    edit.SetPrecision(1);
    edit.SetValue(45, TRUE, TRUE);
    EXPECT_EQ(NumEditTextOf(edit), "~45.0 deg");
    EXPECT_EQ(edit.GetValue(), 45) << "the decorated text is not read back as a number";

    // Taking the focus swaps in the bare form and selects all four characters of "45.0", so the 9
    // typed next replaces the whole number.
    edit.SetFocus();
    uitest::Pump();
    EXPECT_EQ(NumEditTextOf(edit), "45.0");
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4);
    Type(edit, "9");
    EXPECT_EQ(edit.GetValue(), 9);
    m_other.SetFocus();
    uitest::Pump();
    EXPECT_EQ(NumEditTextOf(edit), "~9.0 deg");
    EXPECT_EQ(edit.GetValue(), 9);
    // Only the typed 9 counts. The changes between the bare and the decorated form are the
    // control's own and do not reach the parent.
    EXPECT_EQ(m_host.m_changes, 1);
}

TEST_F(NumEdit, CreatedOverAPlaceholder)
{
    CEdit placeholder;
    ASSERT_TRUE(placeholder.Create(WS_CHILD | WS_VISIBLE, CRect(20, 40, 90, 60), &m_host, 77));
    UINumEdit edit;
    // There is no control 78 to take the place from, so this fails, and the same object can still
    // be created over 77.
    EXPECT_FALSE(edit.CreateOver(78, &m_host, 11));
    ASSERT_TRUE(edit.CreateOver(77, &m_host, 11));
    // The placeholder is gone and the new field stands in its rectangle under the id 11.
    EXPECT_EQ(::GetDlgItem(m_host.GetSafeHwnd(), 77), nullptr);
    CRect rect;
    edit.GetWindowRect(&rect);
    m_host.ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(20, 40, 90, 60));
}

TEST_F(NumEdit, DecimalFieldCommitsRoundedAndInRange)
{
    UIDecimalEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 100, 30), &m_host, 11));
    edit.SetRange(1, 300);
    edit.SetFormat(1, TRUE);
    edit.SetAllowNegative(FALSE);
    edit.SetValue(10);
    EXPECT_EQ(NumEditTextOf(edit), "10.0");

    // Each text goes in through SetWindowText, past the key checks, so Commit alone puts it right:
    // 500 falls to the maximum of 300, 0.5 rises to the minimum of 1, and 2.26 is rounded to one
    // decimal.
    struct {
        const char* typed;
        const char* shown;
        double value;
    } commits[] = { { "500", "300.0", 300 }, { "2.26", "2.3", 2.3 }, { "0.5", "1.0", 1 }, { "12", "12.0", 12 } };
    for (const auto& c : commits) {
        edit.SetWindowText(c.typed);
        edit.Commit();
        EXPECT_EQ(NumEditTextOf(edit), c.shown) << c.typed;
        // The value is the rounded one, 2.3 and not 2.26, so it agrees with what the field shows.
        EXPECT_DOUBLE_EQ(edit.GetValue(), c.value) << c.typed;
        EXPECT_TRUE(edit.IsValid());
    }
    edit.Commit();
    EXPECT_EQ(edit.GetValue(), 12) << "committing the shown form again keeps the value";

    edit.SetWindowText("");
    edit.Commit();
    EXPECT_FALSE(edit.IsValid());
    EXPECT_EQ(edit.GetValue(), 12) << "an empty field keeps the old value";

    // Typing: digits and one point; no minus sign here; Return commits.
    edit.SetSel(0, -1);
    // The a, the minus and the second point are dropped one by one, and the keys around them still
    // go in.
    Type(edit, "a-1.5.");
    EXPECT_EQ(NumEditTextOf(edit), "1.5");
    Type(edit, "\r");
    EXPECT_EQ(NumEditTextOf(edit), "1.5");
    EXPECT_EQ(edit.GetValue(), 1.5);
    // The commit by Return also ends the invalid state that the empty field left.
    EXPECT_TRUE(edit.IsValid());

    EXPECT_EQ(PasteOver(edit, "7.5", 0, 3), "7.5") << "the point inside the selection goes with it";
    EXPECT_EQ(PasteOver(edit, "1.2", 3, 3), "7.5") << "a second point is refused";

    // The range is still 1 to 300, so the -7.5 below shows that typing checks characters only; the
    // limits apply at Commit.
    edit.SetAllowNegative(TRUE);
    edit.SetSel(0, 0);
    Type(edit, "-");
    EXPECT_EQ(NumEditTextOf(edit), "-7.5");
}

// A user whose locale writes a decimal comma (the program runs in the user's
// locale) still types and sees the point these fields accept: "2.5" is two and
// a half, not two.
TEST_F(NumEdit, FieldsReadAndShowThePointInALocaleWithADecimalComma)
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/numedit-locale.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // Removes the folder on every way out, the skips included. The error_code form of remove_all
    // reports a failure without throwing, as a destructor must not throw.
    struct Remove {
        std::string path;
        ~Remove()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } remove { folder };
    // A name with a slash makes localedef write the locale into that folder and not among the
    // system's own.
    const std::string make = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "no locale with a decimal comma can be built here";
    // The C library looks for locales in LOCPATH, so it has to be set before setlocale is called.
    setenv("LOCPATH", folder.c_str(), 1);
    // A null locale only asks for the current one. The answer is copied, because a later setlocale
    // call may overwrite it.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        // Undone by hand, since the Restore object does not exist yet on this path.
        unsetenv("LOCPATH");
        GTEST_SKIP() << "the built locale does not load";
    }
    // Declared after Remove and so destroyed before it: the old locale is back before the folder
    // is deleted.
    struct Restore {
        std::string locale;
        ~Restore()
        {
            std::setlocale(LC_NUMERIC, locale.c_str());
            unsetenv("LOCPATH");
        }
    } restore { previous };
    char check[16];
    // If printf still wrote a point here, the checks below would prove nothing about the comma.
    std::snprintf(check, sizeof check, "%.1f", 1.5);
    ASSERT_STREQ(check, "1,5") << "the locale is really in force";

    // The gamma field: one decimal, 0.1 to 5.
    UINumEdit gamma;
    const RECT rect { 10, 10, 100, 30 };
    ASSERT_TRUE(gamma.Create(&rect, &m_host, 11));
    gamma.SetPrecision(1);
    gamma.SetMin(0.1);
    gamma.SetMax(5.0);
    gamma.SetValue(1.0, FALSE, TRUE);
    EXPECT_EQ(NumEditTextOf(gamma), "1.0");
    gamma.SetSel(0, -1);
    Type(gamma, "2.5");
    EXPECT_EQ(NumEditTextOf(gamma), "2.5");
    EXPECT_DOUBLE_EQ(gamma.GetValue(), 2.5);
    gamma.SetSel(0, -1);
    // The 5 and the point are taken, as 5 is the maximum itself, and only the last 5 is refused.
    Type(gamma, "5.5");
    EXPECT_EQ(NumEditTextOf(gamma), "5.") << "5.5 is beyond the maximum";

    UIDecimalEdit size;
    ASSERT_TRUE(size.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 40, 100, 60), &m_host, 13));
    size.SetRange(1, 3000);
    size.SetFormat(1, TRUE);
    size.SetValue(1234.5);
    // The comma groups the thousands and the point marks the decimals, just the other way round
    // from the locale in force.
    EXPECT_EQ(NumEditTextOf(size), "1,234.5");
    size.SetSel(0, -1);
    // Return commits the text: 12.75 has one decimal too many and is rounded up to 12.8.
    Type(size, "12.75\r");
    EXPECT_EQ(NumEditTextOf(size), "12.8");
    EXPECT_DOUBLE_EQ(size.GetValue(), 12.8);
}

} // namespace
