// Window objects: classes, creation and destruction order, long values,
// subclassing, properties, text and the window tree.
#include "UserTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace usertest;

namespace {

HWND MakeTopWindow(const char* title = "top", DWORD style = WS_OVERLAPPEDWINDOW)
{
    return CreateWindowEx(0, RecordingClass(), title, style, 10, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
}

// The id travels in the menu parameter, which CreateWindowEx takes as the child identifier when
// WS_CHILD is set. WS_CHILD is added whatever the caller passes, so a style argument replaces only
// WS_VISIBLE.
HWND MakeChild(HWND parent, int id, int x = 0, int y = 0, int cx = 50, int cy = 40, DWORD style = WS_VISIBLE)
{
    return CreateWindowEx(0, RecordingClass(), "", WS_CHILD | style, x, y, cx, cy, parent,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

// Resets the log and the reaction but does not pump the queue, so these tests look at what is sent
// during a call, not at posted messages. The reaction is dropped again at the end so that it
// cannot answer for a later test's windows.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log().Clear();
        SetReaction(nullptr);
    }
    void TearDown() override { SetReaction(nullptr); }
};

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

} // namespace

TEST_F(WindowTest, ClassesAreFoundWithoutRegardToCaseAndRefuseDuplicates)
{
    WNDCLASS wc;
    wc.lpfnWndProc = PlainProc;
    wc.cbClsExtra = 4;
    wc.cbWndExtra = 4;
    wc.lpszClassName = "Lum.Plain";
    ATOM atom = RegisterClass(&wc);
    ASSERT_NE(atom, 0);
    EXPECT_EQ(RegisterClass(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    WNDCLASS info;
    ASSERT_TRUE(GetClassInfo(nullptr, "LUM.PLAIN", &info));
    EXPECT_EQ(info.lpfnWndProc, &PlainProc);
    // The atom stands in the place of the name pointer, so the lookup has to accept either form.
    EXPECT_TRUE(GetClassInfo(nullptr, MAKEINTATOM(atom), &info));

    HWND hwnd = CreateWindowEx(0, "lum.plain", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    char name[32];
    EXPECT_EQ(GetClassName(hwnd, name, sizeof name), 9);
    EXPECT_STREQ(name, "Lum.Plain"); // the registered spelling
    // The size counts the terminator and the result does not: 4 bytes hold three characters,
    // giving "Lum" and 3.
    EXPECT_EQ(GetClassName(hwnd, name, 4), 3);
    EXPECT_STREQ(name, "Lum");

    // Class extra bytes are shared by the class's windows; the atom reads back.
    SetClassLong(hwnd, 0, 0x1234);
    EXPECT_EQ(GetClassLong(hwnd, 0), 0x1234u);
    EXPECT_EQ(GetClassLong(hwnd, GCW_ATOM), atom);
    // Zero is also a value the extra bytes can hold, so the last error is cleared first and then
    // tells a failed read from a stored zero.
    SetLastError(0);
    EXPECT_EQ(GetClassLong(hwnd, 2), 0u); // 2 + 4 bytes run past the 4 extra bytes
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

    EXPECT_FALSE(UnregisterClass("Lum.Plain", nullptr)); // a window still uses it
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClass("Lum.Plain", nullptr));
    EXPECT_EQ(CreateWindowEx(0, "Lum.Plain", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(WindowTest, CreationAndDestructionSendTheirMessagesInOrder)
{
    HWND top = MakeTopWindow();
    HWND child = MakeChild(top, 7);
    HWND grandchild = MakeChild(child, 8);
    ASSERT_TRUE(top && child && grandchild);
    // Filtering by top keeps the two children's own creation messages out. Repeats would be listed
    // again, so the comparison also shows that each message came exactly once.
    std::vector<UINT> creation = Log().Only({ WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE }, top);
    EXPECT_EQ(creation, (std::vector<UINT> { WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE }));
    // The parent hears of its child's birth.
    auto parentNotes = Log().Only({ WM_PARENTNOTIFY }, top);
    EXPECT_EQ(parentNotes.size(), 1u);

    Log().Clear();
    EXPECT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (auto& e : Log().Entries())
        if (e.msg == WM_DESTROY || e.msg == WM_NCDESTROY)
            order.emplace_back(e.hwnd, e.msg);
    // WM_DESTROY runs from the parent down and WM_NCDESTROY comes back from the deepest window up,
    // so a parent is still there while its children finish. Handle and message are compared as
    // pairs because either one alone would not show this nesting.
    std::vector<std::pair<HWND, UINT>> expected { { top, WM_DESTROY },          { child, WM_DESTROY },
                                                  { grandchild, WM_DESTROY },   { grandchild, WM_NCDESTROY },
                                                  { child, WM_NCDESTROY },      { top, WM_NCDESTROY } };
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(grandchild));
    EXPECT_FALSE(DestroyWindow(top));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, CreationFailsWhenTheWindowRefusesIt)
{
    struct Case {
        UINT msg;
        LRESULT answer;
    };
    // The two messages refuse in different ways: WM_NCCREATE with 0, WM_CREATE with -1. A 0 from
    // WM_CREATE means carry on, so one shared answer would not do for both.
    for (Case c : { Case { WM_NCCREATE, FALSE }, Case { WM_CREATE, -1 } }) {
        // The reaction is stored beyond this statement, so it holds its own copy of the case.
        SetReaction([c](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
            if (msg != c.msg)
                return false;
            *r = c.answer;
            return true;
        });
        Log().Clear();
        EXPECT_EQ(MakeTopWindow(), nullptr) << c.msg;
        // The failed call returns no handle, so it is taken from the first message logged. The log
        // was cleared just before, which ties that entry to this attempt.
        HWND made = Log().Entries().front().hwnd;
        EXPECT_FALSE(IsWindow(made));
    }
}

TEST_F(WindowTest, HandlesAreThirtyTwoBitAndStayInvalidAfterDestruction)
{
    std::vector<HWND> old;
    for (int i = 0; i < 200; ++i) {
        HWND h = CreateWindowEx(0, RecordingClass(), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(h, nullptr);
        EXPECT_LE(reinterpret_cast<uintptr_t>(h), 0xFFFFFFFFu);
        old.push_back(h);
        // Destroying each window before the next is made frees its slot, which gives the later
        // rounds a chance to reuse it.
        DestroyWindow(h);
    }
    // Slots are reused, but never under a handle that was already given out.
    HWND fresh = CreateWindowEx(0, RecordingClass(), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    for (HWND h : old) {
        EXPECT_NE(h, fresh);
        EXPECT_FALSE(IsWindow(h));
    }
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(-1))));
    EXPECT_FALSE(IsWindow(nullptr));
    DestroyWindow(fresh);
}

TEST_F(WindowTest, WindowLongsAndExtraBytes)
{
    HWND hwnd = MakeTopWindow();
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_USERDATA), 0);
    // The value needs 41 bits. Storage of only 32 would give back 0x456789AB, so the comparison
    // proves the full pointer width is kept.
    SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(0x123456789ABLL));
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_USERDATA), static_cast<LONG_PTR>(0x123456789ABLL));

    // The recording class has 16 extra bytes: a pointer fits at 8, not at 9.
    SetWindowLongPtr(hwnd, 8, -5);
    EXPECT_EQ(GetWindowLongPtr(hwnd, 8), -5);
    // The -5 fills bytes 8 to 15 with sign bits above its low byte. The upper half, at 12 in
    // little-endian order, therefore reads as 0xFFFFFFFF, which is -1.
    EXPECT_EQ(GetWindowLong(hwnd, 12), -1);
    // The call returns the previous value, which may rightly be 0, so the cleared last error is
    // what shows the refusal. Eight bytes from 9 would end at 17, past the 16 available.
    SetLastError(0);
    EXPECT_EQ(SetWindowLongPtr(hwnd, 9, 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_EQ(GetWindowLong(hwnd, -100), 0);

    // Style changes are announced before and after.
    Log().Clear();
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    // The previous style comes back. WS_OVERLAPPEDWINDOW includes the maximize box, so clearing
    // that bit is a real change.
    EXPECT_EQ(SetWindowLong(hwnd, GWL_STYLE, style & ~WS_MAXIMIZEBOX), style);
    EXPECT_EQ(Log().Only({ WM_STYLECHANGING, WM_STYLECHANGED }, hwnd),
              (std::vector<UINT> { WM_STYLECHANGING, WM_STYLECHANGED }));
    EXPECT_EQ(GetWindowLong(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX, 0);

    HWND child = MakeChild(hwnd, 42);
    EXPECT_EQ(GetWindowLongPtr(child, GWLP_ID), 42);
    EXPECT_EQ(GetDlgCtrlID(child), 42);
    SetWindowLongPtr(child, GWLP_ID, 43);
    // The lookup goes by the child's present id, so the new number finds it and the one given at
    // creation no longer does.
    EXPECT_EQ(GetDlgItem(hwnd, 43), child);
    EXPECT_EQ(GetDlgItem(hwnd, 42), nullptr);
    DestroyWindow(hwnd);
}

namespace {

std::vector<std::string> g_trace;
// Each pointer holds the procedure that its subclass replaced, not the subclass itself: g_first
// ends up as the class's own procedure and g_second as FirstSubclass.
WNDPROC g_first = nullptr;
WNDPROC g_second = nullptr;

// Passes every message on to the saved procedure, so g_first has to be set before a message
// arrives here. Only WM_USER is traced, which keeps other traffic out of the expected order.
LRESULT CALLBACK FirstSubclass(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_USER)
        g_trace.push_back("first");
    return CallWindowProc(g_first, h, m, w, l);
}

LRESULT CALLBACK SecondSubclass(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_USER)
        g_trace.push_back("second");
    return CallWindowProc(g_second, h, m, w, l);
}

} // namespace

TEST_F(WindowTest, SubclassingCallsTheNewestProcedureFirstAndUnwindsInReverse)
{
    HWND hwnd = MakeTopWindow();
    // The reaction runs inside the class's own procedure and so marks the end of the chain. Its 99
    // has to come back through both subclasses to reach SendMessage.
    SetReaction([](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg != WM_USER)
            return false;
        g_trace.push_back("original");
        *r = 99;
        return true;
    });
    WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd, GWLP_WNDPROC));
    g_first = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FirstSubclass)));
    g_second = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SecondSubclass)));
    EXPECT_EQ(g_first, original);
    EXPECT_EQ(g_second, &FirstSubclass);

    g_trace.clear();
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 99);
    EXPECT_EQ(g_trace, (std::vector<std::string> { "second", "first", "original" }));

    // The newest subclass is taken off first: g_second puts FirstSubclass back, then g_first
    // restores the original. In the opposite order the window would be left with FirstSubclass
    // installed.
    SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_second));
    SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_first));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd, GWLP_WNDPROC)), original);
    g_trace.clear();
    SendMessage(hwnd, WM_USER, 0, 0);
    EXPECT_EQ(g_trace, (std::vector<std::string> { "original" }));
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, PropertiesAndText)
{
    HWND hwnd = MakeTopWindow("Caption");
    HANDLE value = reinterpret_cast<HANDLE>(0x55);
    EXPECT_TRUE(SetProp(hwnd, "Lum.Key", value));
    EXPECT_EQ(GetProp(hwnd, "LUM.KEY"), value);
    // An atom in the place of the name is a key of its own, next to the string keys, which are
    // matched without regard to case.
    EXPECT_TRUE(SetProp(hwnd, MAKEINTATOM(0xC123), reinterpret_cast<HANDLE>(7)));
    EXPECT_EQ(GetProp(hwnd, MAKEINTATOM(0xC123)), reinterpret_cast<HANDLE>(7));
    EXPECT_EQ(RemoveProp(hwnd, "lum.key"), value);
    EXPECT_EQ(GetProp(hwnd, "Lum.Key"), nullptr);

    char text[64];
    EXPECT_EQ(GetWindowText(hwnd, text, sizeof text), 7);
    EXPECT_STREQ(text, "Caption");
    // "Fotos \u00fcber" is 11 bytes; an 8-byte buffer would cut the two-byte character in two.
    ASSERT_TRUE(SetWindowText(hwnd, "Fotos \xC3\xBC" "ber"));
    EXPECT_EQ(GetWindowTextLength(hwnd), 11);
    // Eight bytes leave seven for text. "Fotos " takes six, and the seventh would hold only the
    // first half of the next character, so the copy stops at 6. With nine bytes both halves fit
    // and the result is 8.
    EXPECT_EQ(GetWindowText(hwnd, text, 8), 6);
    EXPECT_STREQ(text, "Fotos ");
    EXPECT_EQ(GetWindowText(hwnd, text, 9), 8);
    DestroyWindow(hwnd);
    EXPECT_EQ(GetProp(hwnd, "Lum.Key"), nullptr);
    // For a destroyed window the buffer is still written: it becomes an empty string and does not
    // keep the earlier caption.
    EXPECT_EQ(GetWindowText(hwnd, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

namespace {

// The parameter carries the address of the caller's vector, which must live until the enumeration
// returns. Answering TRUE keeps the walk going to the end.
BOOL CALLBACK Collect(HWND hwnd, LPARAM param)
{
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
    return TRUE;
}

} // namespace

TEST_F(WindowTest, TreeWalksFollowZOrderAndOwnership)
{
    HWND top = MakeTopWindow("Lum tree test");
    HWND a = MakeChild(top, 1);
    HWND b = MakeChild(top, 2);
    HWND a1 = MakeChild(a, 3);
    // A new child goes behind its siblings: the children stand in creation order.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetParent(a1), a);
    EXPECT_TRUE(IsChild(top, a1));
    EXPECT_FALSE(IsChild(a, b));
    EXPECT_EQ(GetAncestor(a1, GA_ROOT), top);

    std::vector<HWND> all;
    EnumChildWindows(top, Collect, reinterpret_cast<LPARAM>(&all));
    // The walk goes into each child before moving to its sibling, so a1 stands between a and b.
    EXPECT_EQ(all, (std::vector<HWND> { a, a1, b }));

    // A popup created with a child as parent is owned by that child's top-level window.
    HWND popup = CreateWindowEx(0, RecordingClass(), "", WS_POPUP, 0, 0, 5, 5, a1, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), top);
    EXPECT_EQ(GetParent(popup), top);
    // GetParent answers the owner for a popup, while GA_PARENT answers its place in the tree,
    // which is the desktop.
    EXPECT_EQ(GetAncestor(popup, GA_PARENT), GetDesktopWindow());

    EXPECT_EQ(FindWindow(RecordingClass(), "LUM TREE TEST"), top);
    // A null start begins at the first child, and a given child starts the search just behind it.
    // Null class and title match any window.
    EXPECT_EQ(FindWindowEx(top, nullptr, nullptr, nullptr), a);
    EXPECT_EQ(FindWindowEx(top, a, nullptr, nullptr), b);
    std::vector<HWND> tops;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
    // Other top-level windows may exist at the same time, so the test looks for its own two and
    // does not compare the whole list.
    EXPECT_NE(std::find(tops.begin(), tops.end(), top), tops.end());
    EXPECT_NE(std::find(tops.begin(), tops.end(), popup), tops.end());

    // Destroying the owner takes its owned popup with it.
    DestroyWindow(top);
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(FindWindow(RecordingClass(), "Lum tree test"), nullptr);
}
