/*
 * Runs the colour parser, LoadThemeColors and FontManager against registry values that the tests
 * write themselves. The colour tests read the result from process-wide variables, which the
 * ThemeColorsTest fixture saves and puts back around the test body. In the font tests a manager
 * picks up its settings when it is constructed, so a test writes its values first and then builds
 * a TestFontManager. Expected faces depend on which fonts the machine has, and the tests ask
 * FaceExists before choosing them.
 */
#include "UiTest.h"

#include "uikit/FontManager.h"
#include "uikit/UITheme.h"

#include <memory>

namespace {

// All 32 bits are set. RGB() leaves the top byte zero, so no colour that parses can equal this
// value, not even white (0x00FFFFFF).
constexpr COLORREF kInvalid = static_cast<COLORREF>(-1);

TEST(ParseColorStringTest, ReadsHashAndSixHexDigitsOnly)
{
    struct Case {
        const char* text;
        COLORREF expected;
    };
    const Case cases[] = {
        { "#FF0000", RGB(255, 0, 0) },
        { "#FF0000xy", RGB(255, 0, 0) }, // characters after the seventh are ignored
        { "#0a1B2c", RGB(0x0a, 0x1b, 0x2c) },
        { "#ff00", kInvalid },           // too short
        { "FF0000", kInvalid },          // no '#'
        { "#FFGG00", kInvalid },         // only two fields scan
        { "", kInvalid },
        { nullptr, kInvalid },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseColorString(c.text), c.expected) << (c.text ? c.text : "(null)");
}

// LoadThemeColors writes to globals that outlive the test, so the five it may change here are
// copied beforehand and restored afterwards.
class ThemeColorsTest : public ::testing::Test {
protected:
    // TearDown restores by index, so the order of this list and the indices there must change
    // together.
    void SetUp() override { m_saved = { Theme, ThemeBorder, ThemeSelect, MenuBG, MenuBorder }; }
    void TearDown() override
    {
        Theme = m_saved[0];
        ThemeBorder = m_saved[1];
        ThemeSelect = m_saved[2];
        MenuBG = m_saved[3];
        MenuBorder = m_saved[4];
    }
    // As a member it is constructed before SetUp and destroyed after TearDown, so it covers the
    // whole test body.
    uitest::PrivateRegistry m_registry;
    std::array<COLORREF, 5> m_saved {};
};

TEST_F(ThemeColorsTest, UserValueFirstMachineOnlyWhenUserMissingOrEmpty)
{
    // Taken before loading, because these two colours are expected to come through unchanged.
    const COLORREF defaultTheme = Theme;
    const COLORREF defaultMenuBorder = MenuBorder;
    uitest::PrivateRegistry::SetMachineString("Colors", "Theme", "#010203");
    uitest::PrivateRegistry::SetUserString("Colors", "Theme", "#12"); // malformed: hides the machine value
    uitest::PrivateRegistry::SetMachineString("Colors", "ThemeBorder", "#0A0B0C");
    uitest::PrivateRegistry::SetUserString("Colors", "ThemeBorder", "#A0B0C0");
    uitest::PrivateRegistry::SetMachineString("Colors", "ThemeSelect", "#112233");
    uitest::PrivateRegistry::SetUserString("Colors", "ThemeSelect", ""); // empty counts as absent
    uitest::PrivateRegistry::SetMachineString("Colors", "MenuBG", "#445566");
    // There is no user value here, so the machine value is read; it does not parse and the
    // built-in colour stays.
    uitest::PrivateRegistry::SetMachineString("Colors", "MenuBorder", "bad");

    LoadThemeColors();

    // A string that fails to parse leaves the variable alone; the parser's invalid marker is not
    // stored.
    EXPECT_EQ(Theme, defaultTheme);
    EXPECT_EQ(ThemeBorder, RGB(0xA0, 0xB0, 0xC0));
    EXPECT_EQ(ThemeSelect, RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(MenuBG, RGB(0x44, 0x55, 0x66));
    EXPECT_EQ(MenuBorder, defaultMenuBorder);
}

TEST(ThemeDefaultsTest, BuiltInColoursHoldWithoutSettings)
{
    // This test has no fixture and reads the same Theme variable, so it counts on ThemeColorsTest
    // restoring it when both run in one process.
    EXPECT_EQ(Theme, RGB(231, 250, 175));
    EXPECT_EQ(ThemeGradation1, RGB(251, 253, 243));
    EXPECT_EQ(ThemeGradation2, RGB(208, 242, 121));
    EXPECT_EQ(PaletteAccentColor, AccentColor);
}

// A manager of the test's own, built from the current settings.
class TestFontManager : public FontManager {
public:
    TestFontManager() = default;
};

class FontManagerTest : public ::testing::Test {
protected:
    uitest::PrivateRegistry m_registry;
};

TEST_F(FontManagerTest, DefaultsWithoutSettings)
{
    TestFontManager fonts;
    LOGFONT normal {};
    LOGFONT small {};
    ASSERT_TRUE(fonts.GetLogFont(&normal));
    ASSERT_TRUE(fonts.GetSmallLogFont(&small));
    // A negative lfHeight asks GDI for a character height in pixels, a positive one for a cell
    // height.
    EXPECT_EQ(normal.lfHeight, -12);
    EXPECT_EQ(small.lfHeight, -11);
    EXPECT_EQ(normal.lfWeight, FW_NORMAL);
    EXPECT_FALSE(normal.lfUnderline);
    EXPECT_EQ(normal.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(normal.lfClipPrecision, CLIP_LH_ANGLES);
    EXPECT_EQ(normal.lfQuality, DEFAULT_QUALITY);
    EXPECT_EQ(small.lfQuality, ANTIALIASED_QUALITY);
    const char* expectedFace = FontManager::FaceExists("MS UI Gothic") ? "MS UI Gothic" : "Tahoma";
    EXPECT_STREQ(fonts.GetFaceName(), expectedFace);
    EXPECT_STREQ(normal.lfFaceName, expectedFace);
    EXPECT_STREQ(small.lfFaceName, expectedFace);

    LOGFONT bold {};
    ASSERT_NE(fonts.GetBoldFont()->GetSafeHandle(), nullptr);
    fonts.GetBoldFont()->GetLogFont(&bold);
    // 600 is FW_SEMIBOLD, one step lighter than FW_BOLD (700).
    EXPECT_EQ(bold.lfWeight, 600);
    LOGFONT underline {};
    fonts.GetUnderlineFont()->GetLogFont(&underline);
    EXPECT_TRUE(underline.lfUnderline);
    EXPECT_NE(fonts.GetFont()->GetSafeHandle(), nullptr);
    EXPECT_NE(fonts.GetSmallFont()->GetSafeHandle(), nullptr);
}

TEST_F(FontManagerTest, MachineSettingsSetSizesAndFace)
{
    uitest::PrivateRegistry::SetMachineDWORD(nullptr, "DefaultFontPoint", 12);
    uitest::PrivateRegistry::SetMachineDWORD(nullptr, "DefaultSmallFontPoint", 10);
    uitest::PrivateRegistry::SetMachineString(nullptr, "DefaultFontName", "Some Face");
    // The per-user key is not consulted.
    RegKey(RegKey::UserProgramVersion, nullptr).SetString("DefaultFontName", "User Face");
    TestFontManager fonts;
    LOGFONT normal {};
    LOGFONT small {};
    fonts.GetLogFont(&normal);
    fonts.GetSmallLogFont(&small);
    // Points become pixels at 96 per inch: 12 * 96 / 72 = 16, and 10 * 96 / 72 = 13.3, rounded to
    // 13.
    EXPECT_EQ(normal.lfHeight, -16);
    EXPECT_EQ(small.lfHeight, -13);
    // The manager does not check the configured face itself.
    EXPECT_STREQ(fonts.GetFaceName(), "Some Face");
}

TEST_F(FontManagerTest, ArialBecomesTahomaOnlyWhenTahomaIsThereAndTheNameMatchesExactly)
{
    const bool hasTahoma = FontManager::FaceExists("Tahoma");
    struct Case {
        const char* configured;
        const char* expected;
    };
    // The last two rows rule out a comparison that ignores case and one that matches a prefix.
    const Case cases[] = {
        { "Arial", hasTahoma ? "Tahoma" : "Arial" },
        { "MS Sans Serif", hasTahoma ? "Tahoma" : "MS Sans Serif" },
        { "arial", "arial" },
        { "Arial Black", "Arial Black" },
    };
    for (const Case& c : cases) {
        uitest::PrivateRegistry::SetMachineString(nullptr, "DefaultFontName", c.configured);
        // Built anew in the loop, since a manager made before the write would still hold the
        // previous name.
        TestFontManager fonts;
        EXPECT_STREQ(fonts.GetFaceName(), c.expected) << c.configured;
    }
}

TEST_F(FontManagerTest, NullPointersAndFacesAnswerFalse)
{
    TestFontManager fonts;
    EXPECT_FALSE(fonts.GetLogFont(nullptr));
    EXPECT_FALSE(fonts.GetSmallLogFont(nullptr));
    EXPECT_FALSE(FontManager::FaceExists(nullptr));
    EXPECT_FALSE(FontManager::FaceExists("No Such Face Anywhere 1234"));
    // A face the system has is found under its own name.
    char face[LF_FACESIZE] {};
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, fonts.GetFont()->GetSafeHandle());
    // GDI reports the face it really selected, which can differ from the one requested, so this
    // name is known to exist.
    GetTextFaceA(dc, LF_FACESIZE, face);
    // Puts the old font back first, so the manager's font is in no device context when the manager
    // is destroyed.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    EXPECT_TRUE(FontManager::FaceExists(face)) << face;
}

TEST(FontManagerInstanceTest, OneManagerForTheProcess)
{
    uitest::PrivateRegistry registry;
    FontManager* first = FontManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FontManager::Instance(), first);
}

} // namespace
