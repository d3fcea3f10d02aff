// Accelerator tables turning keys into commands, and bitmaps, icons and
// cursors from the resource library and from files.
#include "gdi.h"
#include "kernel.h"
#include "user.h"
#include "user/Harness.h"

#include "fixtures/fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Command ids in the order they arrived. It is global because the window procedure is a plain
// function with no access to the test's locals.
std::vector<WORD> g_commands;

// Records the low word of each WM_COMMAND, which is the command id. The high word is 1 for an
// accelerator and 0 for a menu choice, so a command from elsewhere fails the test.
LRESULT CALLBACK CommandProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        EXPECT_EQ(HIWORD(wParam), 1); // from an accelerator
        g_commands.push_back(LOWORD(wParam));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Loads the resource library anew for each test. A failed load is fatal in SetUp, so the test body
// does not run with a null module.
class ResourceUseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = LoadLibrary(LUM_TEST_RES_FILE);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override { FreeLibrary(module); }
    HMODULE module { nullptr };
};

// Runs the keys through the queue, offering each message to the table first.
void Type(HWND hwnd, HACCEL table, std::initializer_list<std::pair<UINT, bool>> keys, const std::u32string& text = {})
{
    // The whole sequence is queued before any of it is handled. Only presses carry the text;
    // releases get an empty string.
    for (auto [vk, down] : keys)
        lum::user::InjectKey(vk, down, down ? text : std::u32string());
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A message the table has turned into a command must not be dispatched as well. The others
        // pass through TranslateMessage, whose WM_CHAR comes back through this loop and so can
        // match an entry that names a character instead of a key.
        if (!TranslateAccelerator(hwnd, table, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

} // namespace

TEST_F(ResourceUseTest, AcceleratorsMatchKeysWithExactlyTheirModifiersAndCharacters)
{
    HACCEL table = LoadAccelerators(module, MAKEINTRESOURCE(IDR_KEYS));
    ASSERT_NE(table, nullptr);
    ACCEL entries[8];
    // Without a destination the call returns the number of entries; with room for 8 it returns the
    // 6 it copied.
    ASSERT_EQ(CopyAcceleratorTable(table, nullptr, 0), 6);
    ASSERT_EQ(CopyAcceleratorTable(table, entries, 8), 6);
    EXPECT_EQ(entries[0].fVirt, FVIRTKEY | FCONTROL);
    EXPECT_EQ(entries[0].key, 'O');
    // No FVIRTKEY means the key is a character code. Ctrl+L is 12 because L is the twelfth letter.
    EXPECT_EQ(entries[3].fVirt, 0);
    EXPECT_EQ(entries[3].key, 12); // "^L"
    EXPECT_EQ(entries[5].fVirt, FVIRTKEY | FALT | FNOINVERT);

    WNDCLASS wc;
    wc.lpfnWndProc = CommandProc;
    wc.lpszClassName = "AcceleratorTestWindow";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, "AcceleratorTestWindow", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // Injected keys go to the window with the focus. Pumping first clears the messages of its
    // creation, and the list is emptied last so that it holds only what the keys cause.
    SetFocus(hwnd);
    lum::user::PumpUntilIdle();
    g_commands.clear();
    Type(hwnd, table, { { VK_CONTROL, true }, { 'O', true }, { 'O', false }, { VK_CONTROL, false } });
    Type(hwnd, table, { { 'O', true }, { 'O', false } }, U"o"); // no Ctrl: nothing
    Type(hwnd, table, { { VK_F5, true }, { VK_F5, false } });
    Type(hwnd, table, { { VK_SHIFT, true }, { VK_F5, true }, { VK_F5, false }, { VK_SHIFT, false } }); // Shift extra
    Type(hwnd, table, { { VK_CONTROL, true }, { VK_SHIFT, true }, { 'S', true }, { 'S', false }, { VK_SHIFT, false },
                        { VK_CONTROL, false } });
    Type(hwnd, table, { { 'A', true }, { 'A', false } }, U"a"); // the character entry
    // The zero separates the two tables in the list. The second table holds only entry 0, Ctrl+O,
    // so F5 must add nothing after the zero, though it gave ID_VIEW_GRID with the first.
    g_commands.push_back(0);
    HACCEL made = CreateAcceleratorTable(entries, 1);
    Type(hwnd, made, { { VK_F5, true }, { VK_F5, false } });
    EXPECT_EQ(g_commands, (std::vector<WORD> { ID_FILE_OPEN, ID_VIEW_GRID, ID_FILE_SAVE, ID_HELP_ABOUT, 0 }));
    EXPECT_TRUE(DestroyAcceleratorTable(made));
    // The handle is no longer valid after the first call, and a second destroy must report that by
    // returning FALSE.
    EXPECT_FALSE(DestroyAcceleratorTable(made));
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    DestroyWindow(hwnd);
}

TEST_F(ResourceUseTest, BitmapsLoadFromResourcesAndFilesWithTheirPixels)
{
    struct Way {
        const char* what;
        HBITMAP bitmap;
    };
    const std::string file = std::string(LUM_RC_FIXTURES) + "/tiny.bmp";
    // Four ways to the same picture: by number, by name, as a DIB section and straight from the
    // file. All are loaded before the loop, which checks them alike and deletes them.
    const Way ways[] = {
        { "LoadBitmap", LoadBitmap(module, MAKEINTRESOURCE(IDB_TINY)) },
        { "by name", LoadBitmap(module, "Cap_Close_Btn.bmp") },
        { "section", static_cast<HBITMAP>(LoadImage(module, MAKEINTRESOURCE(IDB_TINY), IMAGE_BITMAP, 0, 0,
                                                   LR_CREATEDIBSECTION)) },
        { "file", static_cast<HBITMAP>(LoadImage(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)) },
    };
    for (const Way& way : ways) {
        ASSERT_NE(way.bitmap, nullptr) << way.what;
        BITMAP info {};
        GetObject(way.bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 2) << way.what;
        EXPECT_EQ(info.bmHeight, 2) << way.what;
        HDC dc = CreateCompatibleDC(nullptr);
        // GetPixel reads a bitmap through the device context it is selected into. The old bitmap
        // goes back before the clean-up, since a bitmap should not be deleted while it is
        // selected.
        HGDIOBJ old = SelectObject(dc, way.bitmap);
        // The file's bottom row is red, green; its top row blue, white.
        EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0)) << way.what;
        EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 0)) << way.what;
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255)) << way.what;
        EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255)) << way.what;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(way.bitmap);
    }
    EXPECT_EQ(LoadBitmap(module, MAKEINTRESOURCE(999)), nullptr);
}

TEST_F(ResourceUseTest, IconsAndCursorsTakeTheImageNearestTheWantedSize)
{
    HICON big = LoadIcon(module, MAKEINTRESOURCE(IDI_SQUARE));
    ASSERT_NE(big, nullptr);
    ICONINFO info;
    // GetIconInfo hands out new bitmaps that belong to the caller, so both are deleted after each
    // use of info, apart from the icon itself.
    ASSERT_TRUE(GetIconInfo(big, &info));
    BITMAP bm {};
    GetObject(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXICON));
    EXPECT_TRUE(info.fIcon);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // The same resource asked for at 16 by 16 must give a 16 pixel image, where LoadIcon above
    // gave the system's icon size.
    HICON small = static_cast<HICON>(LoadImage(module, MAKEINTRESOURCE(IDI_SQUARE), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(small, nullptr);
    ASSERT_TRUE(GetIconInfo(small, &info));
    GetObject(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 16);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    HCURSOR cursor = LoadCursor(module, MAKEINTRESOURCE(IDC_POINTER));
    ASSERT_NE(cursor, nullptr);
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 3u);
    EXPECT_EQ(info.yHotspot, 5u);
    // A monochrome cursor has no colour bitmap; its mask then holds both parts.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(big);
    DestroyIcon(small);
    DestroyCursor(cursor);
    EXPECT_EQ(LoadIcon(module, MAKEINTRESOURCE(IDC_POINTER)), nullptr); // a cursor is no icon
}
