// The template grid: the template folder's templates grouped by maker without
// regard to case, the category captions, a click that chooses a template
// (stored as "Paper Layout", posted to the parent and kept among the five
// most recently used), and the recently used category read afresh.
#include "PrintUiTestSupport.h"

#include "print/ui/PrintMessages.h"
#include "print/ui/PrintPrompts.h"
#include "print/ui/TemplateRenderWnd.h"
#include "resources/print_ids.h"

#include "appshared/SceneManager.h"
#include "render/DataCacheManager.h"
#include "render/RenderCellTemplate.h"
#include "uikit/tests/UiTest.h"

#include "test_fifo_watch.h"

#include <fstream>
#include <unistd.h>

namespace printuitest {
namespace {

// Each test fills the temporary folder, creates the grid over it and then acts through injected
// mouse input, checking the outcome in the grid's cells, the private registry, the scene values
// and the messages the parent recorded. The grid is not handed m_scenes, yet a choice shows up in
// its values, so the manager has to exist while cells are clicked.
class TemplateRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before any test creates its grid, so the folder is known by the time the templates
        // are looked for. The ASSERT below is fatal, and a fatal failure in SetUp makes the test
        // framework skip the test body.
        uitest::PrivateRegistry::SetMachineString(nullptr, "TemplatePath", m_folder.Path().c_str());
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "template test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100,
                                      640, 420, nullptr, nullptr));
    }
    void TearDown() override
    {
        // The child window goes before its parent, and a test that stopped before creating the
        // grid has no handle to destroy.
        if (m_grid.GetSafeHwnd())
            m_grid.DestroyWindow();
        m_parent.DestroyWindow();
        // Messages still queued are handled here, after the windows are gone and while the data
        // cache manager still exists.
        lum::user::PumpUntilIdle();
        DestroyDataCacheManager();
    }
    // Call this after the templates are written: the tests ask for categories and cells right
    // after it, with no further step that would read the folder.
    void MakeGrid() { ASSERT_TRUE(m_grid.Create(&m_parent, CRect(0, 0, 640, 420), &m_parent, 0)); }
    void ClickCell(int index)
    {
        // The rectangle is fetched afresh for each click and is in the grid's client coordinates.
        // An index past the last cell makes at() throw instead of clicking somewhere arbitrary.
        const RECT* rect = m_grid.GetCells().at(size_t(index))->GetItemRect();
        Click(m_grid.GetSafeHwnd(), POINT { (rect->left + rect->right) / 2, rect->top + 60 });
    }
    // Entry i is the value "MRU" followed by i, with 0 the most recent. The result is empty when
    // there is no such entry, which the tests use to show that a place is unused.
    static std::string Mru(int i)
    {
        std::string value;
        RegKey(RegKey::UserProgramVersion, "TemplateMRU").GetString(("MRU" + std::to_string(i)).c_str(), value);
        return value;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    uitest::PrivateRegistry m_registry;
    uitest::TempFolder m_folder;
    Recorder m_parent { { WM_TEMPLATE_CHOSEN } };
    TemplateRenderWnd m_grid;
    SceneManager m_scenes;
};

TEST_F(TemplateRenderTest, TheCellUnderTheRestingPointerShowsItsTextsInATip)
{
    WriteTemplate(m_folder.Path(), "a", "Acme", { { 1000, 1000, 5000, 5000 } }, "Postcard Deluxe");
    WriteTemplate(m_folder.Path(), "b", "Acme", { { 1000, 1000, 9000, 9000 } }, "Square Prints");
    MakeGrid();
    ASSERT_EQ(m_grid.ShowCategory("Acme"), 1);
    ASSERT_EQ(m_grid.GetCells().size(), 2u);
    HWND grid = m_grid.GetSafeHwnd();
    HWND tip = m_grid.GetToolTip().GetSafeHwnd();
    ASSERT_TRUE(tip) << "the grid has a tooltip control";
    // Cell 1 belongs to template "b", the one titled "Square Prints".
    auto* cell = static_cast<RenderCellTemplate*>(m_grid.GetCells()[1]);
    const RECT item = *cell->GetItemRect();
    lum::user::InjectMouse(WM_MOUSEMOVE, Screen(grid, POINT { (item.left + item.right) / 2, item.top + 60 }));
    // The grid hands the mouse to its tip in PreTranslateMessage.
    ASSERT_TRUE(PumpTranslatedUntil([&] { return m_grid.IsTipShown() != FALSE; }));
    ASSERT_TRUE(IsWindowVisible(tip));
    // The tip lies over the cell it tells of.
    RECT shown {}, cellOnScreen = item;
    GetWindowRect(tip, &shown);
    // A RECT is passed as two points, its top left and bottom right corners. The cell is in client
    // coordinates while GetWindowRect answers in screen coordinates, so they can be compared only
    // after this mapping.
    MapWindowPoints(grid, nullptr, reinterpret_cast<POINT*>(&cellOnScreen), 2);
    RECT overlap {};
    EXPECT_TRUE(IntersectRect(&overlap, &shown, &cellOnScreen));
    EXPECT_GT(shown.right - shown.left, 40) << "wide enough for its text";
    // The title is looked for in the cell's own strings; the tip itself is checked by its width
    // and its drawn pixels.
    const std::string expected = cell->GetText(1) + " " + cell->GetText(2);
    EXPECT_NE(expected.find("Square Prints"), std::string::npos) << expected;
    EXPECT_GT(InkOf(tip), 30) << "the text is drawn";
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(tip), "print-template-tooltip");

    // Off the cells the tip goes away.
    lum::user::InjectMouse(WM_MOUSEMOVE, Screen(grid, POINT { 630, 410 }));
    // The point (630, 410) is still inside the 640 by 420 grid, so the tip has to go because no
    // cell lies there, not because the pointer left the window.
    EXPECT_TRUE(PumpTranslatedUntil([&] { return !IsWindowVisible(tip); }));
}

TEST_F(TemplateRenderTest, TemplatesAreGroupedByTheirMakerWhateverItsCase)
{
    WriteTemplate(m_folder.Path(), "a", "Acme", { { 1000, 1000, 5000, 5000 } });
    WriteTemplate(m_folder.Path(), "b", "ACME", { { 1000, 1000, 5000, 5000 } });
    WriteTemplate(m_folder.Path(), "c", "Other", { { 1000, 1000, 5000, 5000 } });
    WriteTemplate(m_folder.Path(), "d", "standard", { { 1000, 1000, 5000, 5000 } });
    // This file and the directory made next both end in .xml but must add neither a category nor a
    // cell, which the exact counts below would show.
    TempDir::Write((m_folder / "broken.xml").string(), "<label_template version=\"1.9\"/>");
    std::filesystem::create_directory(m_folder / "sub.xml");
    MakeGrid();
    std::vector<std::string> names;
    m_grid.GetCategoryNames(names);
    const std::string standard = LoadPrintString(IDS_PRINT_CATEGORY_STANDARD);
    const std::string other = LoadPrintString(IDS_PRINT_CATEGORY_OTHER);
    EXPECT_EQ(names, (std::vector<std::string> { standard, "Acme", other }))
        << "fixed captions first and last, each once, makers between";
    // The names asked for above number three, while the category list has a fourth entry, the
    // recently used one. The two orders differ as well: here "Acme" comes first, there the
    // standard caption does.
    ASSERT_EQ(m_grid.GetCategories().size(), 4u) << "three makers and the recently used";
    EXPECT_EQ(m_grid.GetCategories()[0].GetName(), "Acme") << "named as the first one found";
    EXPECT_EQ(m_grid.GetCategories()[0].GetFiles().size(), 2u);
    EXPECT_TRUE(m_grid.HasTemplates("aCmE"));
    EXPECT_TRUE(m_grid.HasTemplates(standard.c_str()));
    EXPECT_FALSE(m_grid.HasTemplates(LoadPrintString(IDS_PRINT_CATEGORY_RECENT).c_str()));
    EXPECT_FALSE(m_grid.HasTemplates(nullptr));
    EXPECT_EQ(m_grid.ShowCategory(nullptr), 0);
    EXPECT_EQ(m_grid.ShowCategory("acme"), 1);
    ASSERT_EQ(m_grid.GetCells().size(), 2u);
    auto* cell = static_cast<RenderCellTemplate*>(m_grid.GetCells()[1]);
    EXPECT_STREQ(cell->GetPath(), "b.xml");
    // The cell keeps the spelling of its own file, although its category is called "Acme" after
    // template "a".
    EXPECT_EQ(cell->GetText(0), "ACME");
    EXPECT_EQ(cell->GetText(2), "b-no");
    EXPECT_EQ(cell->GetText(3), "A4");
    lum::user::PumpUntilIdle();
    SavePicture(m_grid.GetSafeHwnd(), "template-grid");
}

TEST_F(TemplateRenderTest, AChoiceIsRememberedOnceAmongTheFiveMostRecent)
{
    // Six templates, one more than the list keeps, so that choosing each in turn pushes one out.
    for (char name = 'a'; name <= 'f'; ++name)
        WriteTemplate(m_folder.Path(), std::string(1, name), "Acme", { { 1000, 1000, 5000, 5000 } });
    MakeGrid();
    m_grid.ShowCategory("Acme");
    ASSERT_EQ(m_grid.GetCells().size(), 6u);
    ClickCell(0);
    ClickCell(0);
    EXPECT_EQ(Mru(0), "a.xml");
    EXPECT_EQ(Mru(1), "") << "one entry for a template chosen twice";
    std::string layout;
    m_scenes.GetValues().GetString("Paper Layout", layout);
    // The scene value holds the full path, while the recent list and the posted message carry just
    // the file name.
    EXPECT_EQ(layout, (m_folder / "a.xml").string());
    // The message is posted, not sent, so the queue is emptied before the parent's count is read.
    // Both clicks on "a" are reported even though they make a single entry.
    lum::user::PumpUntilIdle();
    ASSERT_EQ(m_parent.Count(WM_TEMPLATE_CHOSEN), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(m_parent.Last(WM_TEMPLATE_CHOSEN)->wParam), "a.xml");

    for (int i = 1; i < 6; ++i)
        ClickCell(i);
    EXPECT_EQ((std::vector<std::string> { Mru(0), Mru(1), Mru(2), Mru(3), Mru(4) }),
              (std::vector<std::string> { "f.xml", "e.xml", "d.xml", "c.xml", "b.xml" }))
        << "the oldest dropped";
    std::vector<std::string> values;
    // Counting the stored values shows that the entry pushed out leaves no sixth value behind.
    RegKey(RegKey::UserProgramVersion, "TemplateMRU").EnumStringValues(values);
    EXPECT_EQ(values.size(), 5u);

    ClickCell(3); // "d" again moves to the front
    // The list goes from f, e, d, c, b to d, f, e, c, b. With "b" still last, choosing a listed
    // template again drops nothing.
    EXPECT_EQ(Mru(0), "d.xml");
    EXPECT_EQ(Mru(1), "f.xml");
    EXPECT_EQ(Mru(4), "b.xml");
}

TEST_F(TemplateRenderTest, TheRecentlyUsedCategoryLeavesOutTemplatesThatAreGone)
{
    WriteTemplate(m_folder.Path(), "kept", "Acme", { { 1000, 1000, 5000, 5000 } });
    // The entry without a file stands in front, so the grid has to pass over it and go on to the
    // next one.
    uitest::PrivateRegistry::SetUserString("TemplateMRU", "MRU0", "deleted.xml");
    uitest::PrivateRegistry::SetUserString("TemplateMRU", "MRU1", "kept.xml");
    MakeGrid();
    m_grid.ShowCategory(LoadPrintString(IDS_PRINT_CATEGORY_RECENT).c_str());
    ASSERT_EQ(m_grid.GetCells().size(), 1u);
    EXPECT_STREQ(m_grid.GetCells()[0]->GetPath(), "kept.xml");
}

TEST_F(TemplateRenderTest, WithoutATemplateFolderAChoiceIsStillPostedButNotStored)
{
    WriteTemplate(m_folder.Path(), "a", "Acme", { { 1000, 1000, 5000, 5000 } });
    MakeGrid();
    m_grid.ShowCategory("Acme");
    ASSERT_EQ(m_grid.GetCells().size(), 1u);
    // The path is removed once the cell is showing, so the click still has a template to choose
    // but no folder to build its full path from.
    RegKey(RegKey::MachineProgramVersion, nullptr).DeleteValue("TemplatePath");
    // A known value beforehand tells "left alone" apart from "overwritten with nothing".
    m_scenes.GetValues().SetString("Paper Layout", "before");
    ClickCell(0);
    std::string layout;
    m_scenes.GetValues().GetString("Paper Layout", layout);
    EXPECT_EQ(layout, "before");
    EXPECT_EQ(m_parent.Count(WM_TEMPLATE_CHOSEN), 1);
}

// A template whose picture is the file at `picture` (as the template names it).
void WriteTemplateWithPicture(const std::filesystem::path& folder, const std::string& name, const std::string& picture)
{
    // Name and picture go into the XML unescaped, so callers must pass text without markup
    // characters. The paper is A4 in hundredths of a millimetre: 21000 by 29700 is 210 by 297 mm.
    TempDir::Write((folder / (name + ".xml")).string(),
                   "<label_template version=\"2.0\"><maker>Acme</maker><model number=\"" + name
                       + "-no\">Model</model><paper size=\"A4\" width=\"21000\" height=\"29700\" type=\"Glossy\"/>"
                       + "<mask_emf path=\"" + picture + "\"/><frame_group id=\"0\"><frame type=\"0\"><origin left=\"1000\""
                       + " top=\"1000\" angle=\"0\"/><size width=\"5000\" height=\"5000\"/></frame></frame_group>"
                       + "</label_template>");
}

// A template pack comes from anywhere. Pictures named outside the template
// folder (through "..", an absolute path, a link), a device, a FIFO and a
// file too large for a picture are never read, and a FIFO named like a
// template is passed over, none waited on; thirty templates whose pictures
// are missing give one message, not thirty. Every template still shows its
// cell, and the message names each picture that could not be read.
TEST_F(TemplateRenderTest, PicturesOutsideTheFolderOrNoFilesAreNeverReadAndOneMessageNamesThemAll)
{
    const std::filesystem::path folder = m_folder.Path();
    // A sibling of the template folder, so that "../" plus its name reaches it; the process id
    // keeps test runs going on at the same time apart.
    const std::filesystem::path outside = folder.parent_path() / ("outside-" + std::to_string(getpid()));
    std::filesystem::create_directories(outside);
    TempDir::Write((outside / "secret.emf").string(), "the user's own file");
    std::filesystem::create_directories(folder / "pack");
    TempDir::Write((folder / "pack/good.emf").string(), "a picture");
    WriteTemplateWithPicture(folder, "good", "pack/good.emf");
    std::vector<std::string> refused;
    // Records each picture exactly as its template names it, for the cell count and the search of
    // the message at the end.
    const auto refuse = [&](const std::string& name, const std::string& picture) {
        WriteTemplateWithPicture(folder, name, picture);
        refused.push_back(picture);
    };
    refuse("up", "../outside-" + std::to_string(getpid()) + "/secret.emf");
    // A ".." at the root stays at the root, so surplus steps do no harm. The device has no end, so
    // reading it to the end would not finish.
    refuse("zero", "../../../../../../../../dev/zero");
    refuse("absolute", (outside / "secret.emf").string());
    // The link's own name lies inside the folder; only following it shows that the file is
    // elsewhere.
    std::filesystem::create_symlink(outside / "secret.emf", folder / "link.emf");
    refuse("link", "link.emf");
    ASSERT_TRUE(lum::test::MakeFifo((folder / "pipe.emf").string()));
    refuse("pipe", "pipe.emf");
    {
        std::ofstream big(folder / "big.emf", std::ios::binary);
        // Seeking to the last offset and writing one byte gives a file of 17 MiB, 17825792 bytes,
        // without writing the rest. The enclosing block closes the stream before the grid is made.
        big.seekp((17 << 20) - 1);
        big.put('x');
    }
    refuse("big", "big.emf");
    for (int i = 0; i < 30; ++i)
        refuse("missing" + std::to_string(100 + i), "missing" + std::to_string(100 + i) + ".emf");
    ASSERT_TRUE(lum::test::MakeFifo((folder / "trap.xml").string()));
    // Both the watch and the scripted prompts must be in place before the grid is made and the
    // category shown, since either step may touch the pictures or give the message.
    lum::test::FifoWatch watch({ (folder / "pipe.emf").string(), (folder / "trap.xml").string() });
    ScriptedPrompts prompts;

    MakeGrid();
    ASSERT_EQ(m_grid.ShowCategory("Acme"), 1);
    // Six special pictures and thirty missing ones make 36 refused; with "good" that is 37 cells,
    // and trap.xml adds none.
    EXPECT_EQ(m_grid.GetCells().size(), refused.size() + 1) << "every template shows its texts";
    ASSERT_EQ(prompts.texts.size(), 1u) << "one message for all of them";
    const std::string& text = prompts.texts[0];
    // A search backwards from position 0 can match only at the start, so this checks that the
    // message begins with the resource text.
    EXPECT_EQ(text.rfind(LoadPrintString(IDS_PRINT_MASKS_UNREADABLE), 0), 0u) << text;
    for (const std::string& picture : refused)
        EXPECT_NE(text.find(picture), std::string::npos) << picture << " is not named";
    EXPECT_EQ(text.find("good.emf"), std::string::npos);
    EXPECT_FALSE(watch.Waited()) << "a FIFO was waited on";
    std::error_code ignored;
    // The folder lies outside m_folder, so it is removed here; the error code overload reports a
    // failed removal without throwing.
    std::filesystem::remove_all(outside, ignored);
}

} // namespace
} // namespace printuitest
