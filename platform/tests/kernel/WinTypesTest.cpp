#include "wintypes.h"

#include <gtest/gtest.h>

TEST(WinTypes, WordPackingAndSignedCoordinates)
{
    EXPECT_EQ(MAKELONG(0x1234, 0xABCD), static_cast<LONG>(0xABCD1234u));
    EXPECT_EQ(LOWORD(0xABCD1234u), 0x1234);
    EXPECT_EQ(HIWORD(0xABCD1234u), 0xABCD);
    // Mouse coordinates left of or above a window arrive as negative 16-bit values.
    LPARAM lp = MAKELPARAM(static_cast<WORD>(-5), static_cast<WORD>(-300));
    EXPECT_EQ(GET_X_LPARAM(lp), -5);
    EXPECT_EQ(GET_Y_LPARAM(lp), -300);
}

TEST(WinTypes, ColorAndFourCharacterCodes)
{
    COLORREF c = RGB(0x11, 0x22, 0x33);
    EXPECT_EQ(c, 0x00332211u);
    EXPECT_EQ(GetRValue(c), 0x11);
    EXPECT_EQ(GetGValue(c), 0x22);
    EXPECT_EQ(GetBValue(c), 0x33);
    // The first character is the lowest byte, so the code reads in memory order.
    EXPECT_EQ(MakeFourCC('Y', 'B', 'A', 'L'), 0x4C414259u);
    EXPECT_EQ(HRESULT_FROM_WIN32(2), static_cast<HRESULT>(0x80070002u));
}

TEST(WinTypes, SizesMatchTheProgramsExpectations)
{
    static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(BOOL) == 4);
    static_assert(sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));
    static_assert(sizeof(FILETIME) == 8 && sizeof(SYSTEMTIME) == 16 && sizeof(GUID) == 16);
    static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8);
    SUCCEED();
}
