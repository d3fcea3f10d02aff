// The postmark palettes with the stand-in postmark library, and the stamp
// category files of the illustration folder.
#include "palettes/DecorPickers.h"
#include "palettes/PostmarkPalettes.h"

#include "uikit/CommandWindowList.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIEditCtrl.h"

#include "editor/GlyphFactory.h"
#include "editor/GlyphMaterial.h"
#include "editor/PostmarkMaterial.h"
#include "editor/VArededorLib.h"
#include "duzo_image.h"
#include "editor/EditDataStore.h"
#include "render/RenderCell.h"
#include "resources/palette_ids.h"

#include "PaletteTestSupport.h"

#include <cstdlib>

namespace palette_test {
namespace {

// Each test picks a glyph in the document or a tool on the host, fetches the palette this brings
// up with Shown, and drives it with clicks, keys or WM_COMMAND messages. The results are then read
// back from the glyph, from the shared ToolSettings or from the stored settings. The postmark
// library is one instance shared by the whole process, so it is reset before every test; otherwise
// the test that empties it could leave its zero count to the next one.
class PostmarkPaletteTest : public HostedPaletteTest {
protected:
    void SetUp() override
    {
        HostedPaletteTest::SetUp();
        lum::editor::VArededorLib::Reset();
    }
    Glyph* AddPostmark(int32_t kind)
    {
        return m_document->Add(lum::editor::CreatePostmarkGlyph(4000, 4000, 3000, 3000, 0, kind, 0x0000FF, "one",
                                                                "two", "three", "DejaVu Sans"));
    }
};

TEST_F(PostmarkPaletteTest, TheLinesFollowTheKindKeepThirtyCharactersAndTabStaysAmongTheShownOnes)
{
    // The steps below select kinds 0, 1 and 2, so a library with another count would make the
    // later failures misleading.
    ASSERT_EQ(lum::editor::VArededorLib::Instance().GetPostmarkCount(), 3) << "the stand-in library";
    MakeHost();
    Glyph* postmark = AddPostmark(1);
    Document::Select({ postmark });
    ChangePostmarkPalette* palette = Shown<ChangePostmarkPalette>();
    ASSERT_NE(palette, nullptr);
    PostmarkLines& lines = palette->Lines();
    EXPECT_EQ(lines.Count(), 3);
    EXPECT_EQ(palette->Picker()->GetSelectedKind(), 1);
    // Lines are counted from zero: index 1 is the second line.
    EXPECT_EQ(lines.Text(1), "two");
    KeepPicture(Frame(), "editor-change-postmark");

    // Typing 31 characters keeps 30, and the glyph gets them.
    Click(lines.Edit(0)->GetSafeHwnd(), POINT { 5, 5 });
    // Selecting the whole text first makes the typing replace "one" instead of adding to it, so
    // the limit is measured from an empty line.
    lines.Edit(0)->SetSel(0, -1);
    // 26 small letters and A to E make 31 characters; the final E is the one that must be dropped.
    Type("abcdefghijklmnopqrstuvwxyzABCDE");
    EXPECT_EQ(lines.Text(0), "abcdefghijklmnopqrstuvwxyzABCD");
    // The glyph is read as well as the edit box: PPMA holds the first line, PPMB the second and
    // PPMT the kind.
    EXPECT_STREQ(postmark->GetString(GlyphTag("PPMA")), "abcdefghijklmnopqrstuvwxyzABCD");

    // Tab cycles through the three shown lines.
    const HWND first = lines.Edit(0)->GetSafeHwnd();
    Key(VK_TAB);
    EXPECT_EQ(::GetFocus(), lines.Edit(1)->GetSafeHwnd());
    Key(VK_TAB);
    EXPECT_EQ(::GetFocus(), lines.Edit(2)->GetSafeHwnd());
    Key(VK_TAB);
    EXPECT_EQ(::GetFocus(), first);

    // A one-line kind hides lines 2 and 3 but keeps their texts; Tab stays in line 1.
    palette->Picker()->Select(0);
    Pump();
    EXPECT_EQ(lines.Count(), 1);
    EXPECT_FALSE(::IsWindowVisible(lines.Edit(1)->GetSafeHwnd()));
    EXPECT_EQ(postmark->GetInt(GlyphTag("PPMT")), 0);
    EXPECT_STREQ(postmark->GetString(GlyphTag("PPMB")), "two");
    ::SetFocus(first);
    // With one line shown, the next line after the first is the first again, so the focus must not
    // land on a hidden edit.
    Key(VK_TAB);
    EXPECT_EQ(::GetFocus(), first);
    // A kind without lines hides them all.
    palette->Picker()->Select(2);
    Pump();
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_FALSE(::IsWindowVisible(first));
}

// A line along an arc is laid out character by character: a character
// outside the basic plane (an emoji, a rare ideograph) is one character there,
// drawn whole as on a straight line, not as two halves that stand for nothing.
TEST_F(PostmarkPaletteTest, ALineOnAnArcDrawsEachCharacterWhole)
{
    // The texts are UTF-8: one four-byte character, another one, and a four-byte character between
    // A and b. The last literal is split because a hex escape takes every hex digit that follows,
    // so the b would otherwise become part of \x80.
    const char* const texts[] = { "\xF0\x9F\x98\x80", "\xF0\xA0\x80\x8B", "A\xF0\x9D\x90\x80" "b" };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto outline = [&](int line) {
            std::unique_ptr<Glyph> glyph = lum::editor::CreatePostmarkGlyph(4000, 4000, 3000, 3000, 0, 1, 0x0000FF,
                line == 0 ? text : "", line == 1 ? text : "", line == 2 ? text : "", "DejaVu Sans");
            auto* material = glyph ? dynamic_cast<lum::editor::PostmarkMaterial*>(
                                         static_cast<lum::editor::GlyphMaterial*>(glyph.get())->GetMaterial())
                                   : nullptr;
            // Zero stands for a glyph or material that could not be had. The check that the
            // straight line has more than zero points keeps three failures from passing as three
            // equal outlines.
            return material ? material->GetPointCount() : size_t(0);
        };
        const size_t straight = outline(0);
        EXPECT_GT(straight, 0u);
        // Bending a line moves and turns its characters but adds no points, so an equal count
        // means that the same shapes were drawn.
        EXPECT_EQ(outline(1), straight) << "along the arc above";
        EXPECT_EQ(outline(2), straight) << "along the arc below";
    }
}

TEST_F(PostmarkPaletteTest, APostmarkKindWithoutANameIsShownAsUnknown)
{
    MakeHost();
    Document::Select({ AddPostmark(0) });
    ChangePostmarkPalette* palette = Shown<ChangePostmarkPalette>();
    ASSERT_NE(palette, nullptr);
    const auto& cells = palette->Picker()->GetCells();
    ASSERT_EQ(cells.size(), 3u);
    const RECT* second = cells[1]->GetItemRect();
    const CPoint scroll = palette->Picker()->GetScrollPosition();
    // Cell rectangles are in the coordinates of the scrolled content while NameAt takes a point of
    // the window, so the scroll position is subtracted. The 10 pixels put the point inside the
    // cell instead of on its edge.
    EXPECT_EQ(palette->Picker()->NameAt(POINT { second->left + 10 - scroll.x, second->top + 10 - scroll.y }), "Unknown");
    const RECT* first = cells[0]->GetItemRect();
    EXPECT_EQ(palette->Picker()->NameAt(POINT { first->left + 10 - scroll.x, first->top + 10 - scroll.y }), "Postmark 1");
}

// Stamp category files in a folder of their own.
class StampCategoryFiles {
public:
    // mkdtemp replaces the six X in place and creates the folder, which is why it gets the
    // string's own buffer. If it fails, m_root stays empty.
    StampCategoryFiles()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "stamp-categories.XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_root = pattern;
    }
    ~StampCategoryFiles()
    {
        std::error_code ignored;
        // The overload with an error code reports a failure instead of throwing, since an
        // exception leaving a destructor would end the program.
        std::filesystem::remove_all(m_root, ignored);
    }
    // Writes one category file but does not create the folder that its path names. The texts go in
    // unescaped, so they must hold no XML markup characters. The temporary stream closes at the
    // end of the statement, so the file is complete when Add returns.
    void Add(const std::string& file, const std::string& version, const std::string& path, const std::string& name)
    {
        std::ofstream(m_root + "/" + file) << "<?xml version=\"1.0\"?><illust_stamp_category version=\"" << version
                                           << "\"><category path=\"" << path << "\"/><name>" << name
                                           << "</name></illust_stamp_category>";
    }
    const std::string& Root() const { return m_root; }

private:
    // Has no slash at its end; users put one before the file name.
    std::string m_root;
};

// None of the folders named here is created, so the list must depend on the files' contents alone.
TEST(StampCategoryTest, VersionsOrderAndFoldersOutsideTheIllustrationFolder)
{
    StampCategoryFiles files;
    files.Add("a.xml", "2.0", "Animals", "Animals");
    files.Add("b.xml", "1.9", "Old", "Old style");
    // The part after the point is a number of its own: 2.10 is a valid version 2, not a malformed
    // one.
    files.Add("c.xml", "2.10", "Flowers", "Flowers");
    files.Add("d.xml", "3.1", "Misc", "other");
    // A version without a point is refused, even though its number would do.
    files.Add("e.xml", "2", "NoPoint", "No point");
    files.Add("f.xml", "2.0", "Misc2", "Other");
    files.Add("g.xml", "2.0", "../outside", "Escapes");
    // The first .. only cancels Inner and the second one leaves the root, so looking at the start
    // of the path would not be enough to catch it.
    files.Add("h.xml", "2.0", "Inner/../../outside", "Escapes too");
    files.Add("i.xml", "2.0", "/etc", "Absolute");
    files.Add("j.xml", "2.0", "Seasons/Winter", "Winter");
    std::ofstream(files.Root() + "/k.xml") << "not xml at all";
    // The second argument is the name of the catch-all category. It is matched without regard to
    // case, so "other" in d.xml and "Other" in f.xml end up as one entry.
    const auto categories = lum::palettes::ReadStampCategories(files.Root(), "Other");
    std::vector<std::string> names;
    for (const auto& category : categories)
        names.push_back(category.name);
    // The order follows the file names a, c and j, except that Other goes last although f.xml
    // comes before j.xml.
    EXPECT_EQ(names, (std::vector<std::string> { "Animals", "Flowers", "Winter", "Other" }));
    EXPECT_EQ(categories.front().folder, files.Root() + "/Animals");
    EXPECT_EQ(categories.back().folder, files.Root() + "/Misc2") << "the later of the two named Other";
}

TEST_F(PostmarkPaletteTest, TheStampPaletteListsTheCategoriesAndKeepsItsChoices)
{
    StampCategoryFiles files;
    files.Add("a.xml", "2.0", "Animals", "Animals");
    // This path leads out of the folder, so only Animals may be listed, which gives the count of 1
    // below.
    files.Add("b.xml", "2.0", "../Escape", "Escape");
    std::filesystem::create_directory(files.Root() + "/Animals");
    std::filesystem::copy_file(TestTextureFolder() + "/Texture00.png", files.Root() + "/Animals/Cat.png");
    std::filesystem::copy_file(TestTextureFolder() + "/Texture03.png", files.Root() + "/Animals/Dog.png");
    RegKey(RegKey::MachineSuite, nullptr).SetString("IllustPath", files.Root().c_str());
    // The environment can keep a path it read earlier in the process. The setting then has no
    // effect, and the test is skipped instead of checking some other folder.
    if (std::string(AppEnv::Instance()->GetIllustPath()) != files.Root())
        GTEST_SKIP() << "the illustration folder was read before this test set it";
    MakeHost();
    m_host.SelectTool(4);
    NewIllustStampPalette* palette = Shown<NewIllustStampPalette>();
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->Categories().size(), 1u);
    EXPECT_EQ(palette->CategoryBox()->GetCount(), 1);
    // A picture is current without any click, so the tool is ready as soon as the palette shows.
    ASSERT_NE(palette->Grid()->GetCurrentPath(), nullptr);
    EXPECT_EQ(lum::editor::ToolSettings::Instance().mode, lum::editor::ToolSettings::kStamp);
    KeepPicture(Frame(), "editor-new-stamp-palette");

    // The postmark mode with a one-line kind; the colour is kept for next time.
    palette->SendMessage(WM_COMMAND, ID_STAMP_MODE_POSTMARK, 0);
    Pump();
    palette->Postmarks()->Select(0);
    Pump();
    EXPECT_EQ(palette->Lines().Count(), 1);
    EXPECT_EQ(lum::editor::ToolSettings::Instance().mode, lum::editor::ToolSettings::kPostmark);
    KeepPicture(Frame(), "editor-new-postmark-palette");
    m_host.SelectTool(0);
    // Starts at 0 so that a value that was not stored cannot pass for the 5 of the postmark mode;
    // the illustration mode is 4.
    DWORD mode = 0;
    EXPECT_TRUE(lum::palettes::EditToolKey().GetDWORD("StampToolType", &mode));
    EXPECT_EQ(mode, 5u);
}

// The illustrations and textures the build writes into the shared root: every
// category of the stamp palette shows pictures, and a category whose folder
// is empty says so.
TEST_F(PostmarkPaletteTest, TheShippedIllustrationsFillEveryCategoryAndAnEmptyOneSaysSo)
{
    StampCategoryFiles files;
    // The quotes keep the shell from splitting a path that contains spaces.
    const std::string command = std::string(LUM_SHIPPED_STAMPS_TOOL) + " '" + files.Root() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> textures;
    lum::editor::EditDataStore::EnumImageFiles((files.Root() + "/Texture").c_str(), textures, DUZO_IMAGE_PNG);
    EXPECT_GE(textures.size(), 4u) << "textures for the texture pens and texts";
    std::ifstream paper(files.Root() + "/Texture/Paper3.bmp", std::ios::binary);
    // Filled with zeros, so a missing or short file fails the comparison with BM, the mark at the
    // start of a bitmap file. The array has no closing zero, hence the explicit length of 2.
    char magic[2] {};
    paper.read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "BM") << "the paper pens' paper";

    const std::string illust = files.Root() + "/Illust";
    std::ofstream(illust + "/90_empty.xml") << "<?xml version=\"1.0\"?><illust_stamp_category version=\"2.0\">"
                                               "<category path=\"Empty\"/><name>Empty</name></illust_stamp_category>";
    // The folder must really exist here: the case is a valid category with no pictures, not one
    // whose folder is missing.
    std::filesystem::create_directory(illust + "/Empty");
    RegKey(RegKey::MachineSuite, nullptr).SetString("IllustPath", illust.c_str());
    if (std::string(AppEnv::Instance()->GetIllustPath()) != illust)
        GTEST_SKIP() << "the illustration folder was read before this test set it";
    MakeHost();
    m_host.SelectTool(4);
    NewIllustStampPalette* palette = Shown<NewIllustStampPalette>();
    ASSERT_NE(palette, nullptr);
    UIComboBox* box = palette->CategoryBox();
    ASSERT_GE(box->GetCount(), 4) << "three shipped categories and the empty one";
    for (int i = 0; i < box->GetCount(); ++i) {
        CString name;
        box->GetLBText(i, name);
        box->SetCurSel(i);
        // SetCurSel does not send CBN_SELCHANGE, so the test sends the notification a user's
        // choice would cause. The low word is the box's control id, 300, and the high word is the
        // notification.
        palette->SendMessage(WM_COMMAND, MAKEWPARAM(300, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box->GetSafeHwnd()));
        Pump();
        if (name == "Empty") {
            EXPECT_EQ(palette->Grid()->GetPathCount(), 0u);
            EXPECT_EQ(palette->Grid()->GetEmptyText(), lum::palettes::PaletteString(IDS_PALETTE_EMPTY_CATEGORY));
            KeepPicture(Frame(), "editor-stamp-empty-category");
        } else {
            EXPECT_GE(palette->Grid()->GetPathCount(), 3u) << name;
            // The index in the name gives each category a picture of its own.
            KeepPicture(Frame(), "editor-stamp-category-" + std::to_string(i));
        }
    }
}

TEST_F(PostmarkPaletteTest, ChoosingThePostmarkModeLaysOutTheKindsToClick)
{
    MakeHost();
    m_host.SelectTool(4);
    NewIllustStampPalette* palette = Shown<NewIllustStampPalette>();
    ASSERT_NE(palette, nullptr);
    // The switch below proves something only if the palette starts in the illustration mode.
    ASSERT_EQ(palette->GetMode(), 4);
    palette->SendMessage(WM_COMMAND, ID_STAMP_MODE_POSTMARK, 0);
    Pump();
    PostmarkPicker* postmarks = palette->Postmarks();
    RECT grid {}, client {};
    postmarks->GetWindowRect(&grid);
    // GetWindowRect answers in screen coordinates; they are turned into the palette's own so that
    // they can be compared with its client area.
    palette->ScreenToClient(&grid);
    palette->GetClientRect(&client);
    EXPECT_EQ(grid.top, 125);
    // The lower edge is tied to the palette's height: a client area 600 high puts it at 469.
    EXPECT_EQ(grid.bottom, client.bottom - 131) << "from below the line edits to above the colour picker";

    // The second kind, clicked where it shows, becomes the tool's postmark.
    Click(postmarks->GetSafeHwnd(), POINT { 76 + 38, 38 });
    EXPECT_EQ(postmarks->GetSelectedIndex(), 1);
    EXPECT_EQ(lum::editor::ToolSettings::Instance().mode, lum::editor::ToolSettings::kPostmark);
    KeepPicture(Frame(), "editor-new-postmark-kinds");
}

// A root folder without the postmark library: both pickers say what is
// missing and where it was looked for, and the postmark mode makes nothing
// (not the illustration the other mode left in the tool).
TEST_F(PostmarkPaletteTest, WithoutThePostmarkLibraryThePickersSaySoAndAClickMakesNothing)
{
    // Only the empty temporary folder is wanted here, as a root that holds no postmark library.
    StampCategoryFiles root;
    RegKey(RegKey::MachineSuite, nullptr).SetString("RootPath", root.Root().c_str());
    if (std::string(AppEnv::Instance()->GetRootPath()) != root.Root())
        GTEST_SKIP() << "the root folder was read before this test set it";
    // SetUp reset the library before the root folder was changed, so it is reset again to be
    // looked for in the new place.
    lum::editor::VArededorLib::Reset();
    ASSERT_EQ(lum::editor::VArededorLib::Instance().GetPostmarkCount(), 0);
    MakeHost();
    m_host.SelectTool(4);
    NewIllustStampPalette* palette = Shown<NewIllustStampPalette>();
    ASSERT_NE(palette, nullptr);
    // Puts an illustration in the tool first, so that a mode switch that merely left it there
    // would be noticed.
    lum::editor::ToolSettings::Instance().SetStampImage((TestTextureFolder() + "/Texture00.png").c_str());
    // Forgets the modes sent while the tool was chosen, so the checks below see only what the
    // switch to postmarks sends.
    m_draw.modes.clear();
    palette->SendMessage(WM_COMMAND, ID_STAMP_MODE_POSTMARK, 0);
    Pump();
    PostmarkPicker* postmarks = palette->Postmarks();
    EXPECT_TRUE(postmarks->GetCells().empty());
    EXPECT_NE(postmarks->GetEmptyText().find(root.Root()), std::string::npos) << postmarks->GetEmptyText();
    EXPECT_EQ(lum::editor::ToolSettings::Instance().mode, lum::editor::ToolSettings::kNothing);
    ASSERT_FALSE(m_draw.modes.empty());
    EXPECT_EQ(m_draw.modes.back(), 0) << "the drawing window creates nothing";
    KeepPicture(Frame(), "editor-new-postmark-without-library");
    // Copied now, because selecting another tool takes this palette away before the text is
    // compared again.
    const std::string said = postmarks->GetEmptyText();

    // A postmark of a page made where the library was installed.
    m_host.SelectTool(0);
    Document::Select({ AddPostmark(1) });
    ChangePostmarkPalette* change = Shown<ChangePostmarkPalette>();
    ASSERT_NE(change, nullptr);
    EXPECT_TRUE(change->Picker()->GetCells().empty());
    EXPECT_EQ(change->Picker()->GetEmptyText(), said);
    KeepPicture(Frame(), "editor-change-postmark-without-library");
}

TEST_F(PostmarkPaletteTest, TheMenusEditCommandsGoToThePageWhileALineIsTyped)
{
    // The drawing window takes the menu's commands, as in the decoration scene.
    MakeHost();
    // The list is shared by the process and would outlast this window, so the window is taken out
    // again at the end.
    CommandWindowList::Instance()->Add(m_draw.GetSafeHwnd());
    Glyph* postmark = AddPostmark(1);
    Document::Select({ postmark });
    ChangePostmarkPalette* palette = Shown<ChangePostmarkPalette>();
    ASSERT_NE(palette, nullptr);
    UIEditCtrl* line = palette->Lines().Edit(0);
    Click(line->GetSafeHwnd(), POINT { 10, 5 });
    Type("Paris");
    // The case counts only while the edit line has the focus, since that is when it could take the
    // commands for itself.
    ASSERT_EQ(::GetFocus(), line->GetSafeHwnd());
    const std::string typed = palette->Lines().Text(0);
    // The click decides where in "one" the caret lands, so the test searches for the typed word
    // instead of comparing the whole line.
    ASSERT_NE(typed.find("Paris"), std::string::npos);

    // The menu bar names the main window as the sender.
    for (UINT command : { UINT(ID_EDIT_SELECT_ALL), UINT(ID_EDIT_UNDO), UINT(ID_EDIT_COPY) }) {
        SCOPED_TRACE(command);
        // Emptied for each command, so the comparison below demands exactly one delivery, neither
        // none nor two.
        m_draw.commands.clear();
        CommandWindowList::Instance()->RouteCommand(command, reinterpret_cast<LPARAM>(Frame()));
        Pump();
        EXPECT_EQ(m_draw.commands, std::vector<WPARAM> { command });
    }
    // An undo that reached the edit line would have taken typed letters away.
    EXPECT_EQ(palette->Lines().Text(0), typed) << "the line keeps what was typed";
    CommandWindowList::Instance()->Remove(m_draw.GetSafeHwnd());
}

} // namespace
} // namespace palette_test
