// The pen palettes: the category menu, the width handed to the tool, the
// favourites shared with a second program, and the Change Pen palette.
#include "palettes/DecorPickers.h"
#include "palettes/PaletteLook.h"
#include "palettes/PaletteBrushes.h"
#include "palettes/PickerGrids.h"
#include "palettes/PenPalettes.h"
#include "palettes/PenSizeWnd.h"

#include "uikit/UIBitmapButton.h"

#include "appshared/ApplicationStack.h"
#include "resources/palette_ids.h"

#include "PaletteTestSupport.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

// Works the pen palettes through menu commands, clicks and slider presses, then reads the outcome
// from the armed pen in ToolSettings, the favourites in EditDataStore, or the selected glyph. The
// favourites file is shared between processes, so the tests that write it hold a
// FavouriteFilesTurn from their first line. Favourites and the PenCategory setting have to be in
// place before OpenPenTool, because the palette takes them up when it opens. One test runs this
// executable a second time; the two processes share a window registry in one folder and signal
// each other with the files "ready" and "result".
extern char** environ;

namespace palette_test {
namespace {

using lum::editor::EditDataStore;
using lum::editor::PenStyle;

// The two programs meet in a window registry of their own.
constexpr const char* kChildFolder = "LUM_PALETTE_FAVOURITES_CHILD";

// Both programs must pass the same folder, since the registry's path and name are made from it:
// "/tmp/abc" gives "/tmp/abc/application_stack" and "palette-test-abc". ReplaceInstance(nullptr)
// puts the registry away at the end.
void UseRegistryIn(const std::string& folder)
{
    ApplicationStack::ReplaceInstance(
        std::make_unique<ApplicationStack>(folder + "/application_stack", "palette-test-" + folder.substr(folder.rfind('/') + 1)));
}

// Gives the first line only, without its line end; a file that is missing or empty gives an empty
// string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// Looks about twenty times a second and pumps in between, so this program goes on answering window
// messages while it waits. It tells only that the file exists, not that its text is complete, and
// returns false when the time is up.
bool WaitForFile(const std::string& path, int seconds)
{
    for (int i = 0; i < seconds * 20; ++i) {
        if (std::filesystem::exists(path))
            return true;
        Pump();
        usleep(50000);
    }
    return false;
}

class PenPaletteTest : public HostedPaletteTest {
protected:
    // Leaves the file and the store holding the same pens in category 0. Their colours rise by
    // 0x100, so three pens would be 0xFF0000FF, 0xFF0001FF and 0xFF0002FF, which lets a test
    // recognise their order. It returns nothing because ASSERT_TRUE needs a void function.
    static void SaveFavourites(int count)
    {
        EditDataStore& store = EditDataStore::Instance();
        // The file goes before the reload, or the reload would bring back the favourites of an
        // earlier run.
        std::remove(store.PenFilePath().c_str());
        store.ReloadPens();
        for (int i = 0; i < count; ++i) {
            lum::editor::PenItem item;
            item.category = 0, item.nameId = 18007;
            item.pen = PenStyle { GlyphTag("PNSD"), 300, 0, 0, 0xFF0000FFu + uint32_t(i) * 0x100, 1, "" };
            store.pens.push_back(item);
        }
        ASSERT_TRUE(store.SavePens());
    }
    // Null when the host shows some other palette, as Shown casts dynamically; callers check it
    // before use.
    NewPenPalette* OpenPenTool()
    {
        m_host.SelectTool(1);
        Pump();
        return Shown<NewPenPalette>();
    }
    // A client rectangle starts at (0, 0), so half of right and bottom is the middle of the
    // button.
    static void ClickButton(CWnd* button)
    {
        RECT r {};
        ::GetClientRect(button->GetSafeHwnd(), &r);
        Click(button->GetSafeHwnd(), POINT { r.right / 2, r.bottom / 2 });
    }
};

TEST_F(PenPaletteTest, WithoutFavouritesTheToolStartsOnTheFirstBuiltInPensAndOutlinePensGetTwoFifths)
{
    // Taken before the file is touched and declared first, so it is released after the other
    // locals. On release it also empties the store's pens and texts.
    FavouriteFilesTurn turn;
    SaveFavourites(0);
    MakeHost();
    NewPenPalette* palette = OpenPenTool();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->GetCategory(), 1);
    EXPECT_EQ(m_draw.current, 4);
    EXPECT_EQ(lum::editor::ToolSettings::Instance().mode, lum::editor::ToolSettings::kPen);
    KeepPicture(Frame(), "editor-new-pen-palette");

    // The menu commands map to the categories of the table, not by their order.
    struct Case {
        UINT command;
        int category;
    } const cases[] = { { 30217, 6 }, { 30219, 4 }, { 30222, 7 }, { 30215, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(NewPenPalette::CategoryOfCommand(c.command), c.category);
    }
    // Sent straight to the palette, in place of opening the menu and choosing from it.
    palette->SendMessage(WM_COMMAND, 30215, 0); // the outline pens
    Pump();
    EXPECT_EQ(palette->GetCategory(), 2);
    // A width of 200 from the slider: the outline pen's second width is 80.
    const HWND slider = palette->SizePanel()->Slider().GetSafeHwnd();
    // In whole numbers 225 * 200 / 550 is 81, and the 1 makes it 82. At that ratio pixel 81 stands
    // for a width of 198 and pixel 82 for 200, so without the 1 the slider would fall short.
    const int x = 225 * 200 / 550 + 1;
    Press(slider, POINT { x, 30 });
    Release(slider, POINT { x, 30 });
    EXPECT_EQ(palette->GetWidth(), 200);
    const PenStyle& armed = lum::editor::ToolSettings::Instance().GetPen();
    EXPECT_EQ(armed.kind, GlyphTag("PNEG"));
    EXPECT_EQ(armed.width, 200);
    // Two fifths of the slider's width: 200 * 2 / 5.
    EXPECT_EQ(armed.borderWidth, 80);
    EXPECT_NE(palette->Picker()->GetSelectedPen()->width, 200) << "the catalogue keeps its own width";

    // The translucent pens: a marker, then a plain translucent pen of the
    // same colour; a click on the second arms the plain one.
    palette->SendMessage(WM_COMMAND, 30217, 0);
    Pump();
    EXPECT_EQ(palette->GetCategory(), 6);
    ASSERT_GE(palette->Picker()->GetCells().size(), 2u);
    const RECT* second = palette->Picker()->GetCells()[1]->GetItemRect();
    ASSERT_NE(second, nullptr);
    Click(palette->Picker()->GetSafeHwnd(), POINT { (second->left + second->right) / 2, (second->top + second->bottom) / 2 });
    EXPECT_EQ(palette->Picker()->GetSelectedIndex(), 1);
    const PenStyle& translucent = lum::editor::ToolSettings::Instance().GetPen();
    EXPECT_EQ(translucent.kind, GlyphTag("PNAA"));
    // The top byte of the colour is its opacity, 0x96 here against 0xFF for a solid pen.
    EXPECT_EQ(translucent.color >> 24, 0x96u);
    KeepPicture(Frame(), "editor-new-pen-translucent");

    // An empty favourites category: the message, and the drawing window selects.
    palette->SendMessage(WM_COMMAND, 30213, 0);
    Pump();
    EXPECT_TRUE(palette->IsEmpty());
    EXPECT_EQ(m_draw.current, 3);
    EXPECT_EQ(m_host.GetToolMode(), 4) << "the pen palette stays";
    EXPECT_FALSE(::IsWindowVisible(palette->SizePanel()->GetSafeHwnd()));
    KeepPicture(Frame(), "editor-new-pen-empty-favourites");
}

TEST_F(PenPaletteTest, ItsOwnBroadcastDoesNotReloadThePaletteAnotherOneDoes)
{
    FavouriteFilesTurn turn;
    SaveFavourites(2);
    EditDataStore& store = EditDataStore::Instance();
    store.pens.pop_back(); // the file holds two, this program knows of one
    ASSERT_TRUE(lum::palettes::EditToolKey().SetDWORD("PenCategory", 0));
    MakeHost();
    NewPenPalette* palette = OpenPenTool();
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->GetCategory(), 0);
    EXPECT_EQ(palette->Picker()->GetCells().size(), 1u);
    // The first parameter names the window that sent the broadcast. With the palette's own handle
    // nothing is reloaded; a reload would have raised the count to the two pens in the file.
    palette->SendMessage(WM_PEN_FAVORITES_CHANGED, reinterpret_cast<WPARAM>(palette->GetSafeHwnd()), 0);
    Pump();
    EXPECT_EQ(palette->Picker()->GetCells().size(), 1u);
    // This value is not the palette's handle, so the broadcast counts as another program's and the
    // file is read again.
    palette->SendMessage(WM_PEN_FAVORITES_CHANGED, 0x7001, 1);
    Pump();
    EXPECT_EQ(palette->Picker()->GetCells().size(), 2u);
    std::remove(store.PenFilePath().c_str());
}

TEST_F(PenPaletteTest, DeletingTheLastFavouriteEmptiesThePaletteOfASecondProgram)
{
    FavouriteFilesTurn turn;
    SaveFavourites(1);
    const std::string folder = m_settings.Folder().string();
    UseRegistryIn(folder);
    // The second program: the same test executable, running the child role.
    const std::string filter = "--gtest_filter=PenPaletteTest.DISABLED_SecondProgram";
    std::string variable = std::string(kChildFolder) + "=" + folder;
    // The child gets this program's environment plus the folder. The list holds bare pointers, so
    // the strings behind them must live until posix_spawn has returned, and a null has to end it.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(variable.data());
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    // GoogleTest passes over a DISABLED_ test even when the filter names it, unless this flag is
    // given.
    char also[] = "--gtest_also_run_disabled_tests";
    std::vector<char*> argv { self, const_cast<char*>(filter.c_str()), also, nullptr };
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self, nullptr, nullptr, argv.data(), env.data()), 0);
    // Kept and asserted only after waitpid, because an ASSERT leaves the test at once and the
    // child would not be waited for.
    const bool ready = WaitForFile(folder + "/ready", 60);

    ASSERT_TRUE(lum::palettes::EditToolKey().SetDWORD("PenCategory", 0));
    MakeHost();
    NewPenPalette* palette = OpenPenTool();
    if (ready && palette) {
        ASSERT_EQ(palette->GetCategory(), 0);
        ASSERT_TRUE(::IsWindowVisible(palette->DeleteButton()->GetSafeHwnd()));
        // The palette asks before it deletes; the fixture's MessageLog answers OK.
        ClickButton(palette->DeleteButton());
        EXPECT_TRUE(palette->IsEmpty());
        EXPECT_EQ(EditDataStore::Instance().CountPens(0), 0u);
    }
    const bool done = WaitForFile(folder + "/result", 30);
    int status = 0;
    // The result file appears before its text is written. Once the child has ended the text is
    // complete and can be compared.
    waitpid(child, &status, 0);
    ApplicationStack::ReplaceInstance(nullptr);
    ASSERT_TRUE(ready) << "the second program did not start";
    ASSERT_TRUE(done) << "the second program did not answer";
    EXPECT_EQ(ReadFile(folder + "/result"), "empty");
    std::remove(EditDataStore::Instance().PenFilePath().c_str());
}

// The favourites' delete button shows its whole word beside its picture (it
// showed "Delet": the word was centred in a rectangle reaching past the
// button's right edge).
class DeleteFavouriteButtonTest : public PaletteTest { };

TEST_F(DeleteFavouriteButtonTest, ShowsItsWholeWordBesideItsPicture)
{
    std::unique_ptr<UIBitmapButton> button = lum::palettes::MakeDeleteFavouriteButton(FrameWnd());
    ASSERT_NE(button->GetSafeHwnd(), nullptr);
    button->ShowWindow(SW_SHOW);
    // Repaints the button and waits for it before taking the pixels, so that a change of text is
    // in the picture.
    const auto shown = [&] {
        button->Invalidate(FALSE);
        button->UpdateWindow();
        Pump();
        return lum::user::GrabWindowPixels(button->GetSafeHwnd());
    };
    const auto worded = shown();
    KeepPicture(button->GetSafeHwnd(), "delete-favourite-button");
    CString word;
    word.LoadString(IDS_PALETTE_DELETE_FAVORITE);
    // The word is measured in the font the button is given, which makes the expected width follow
    // the language and the font. The old font is selected back before the device context is
    // released at the end of the block.
    CRect measured(0, 0, 0, 0);
    {
        CClientDC dc(button.get());
        HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), lum::palettes::InterfaceFont());
        ::DrawText(dc.GetSafeHdc(), word.GetString(), -1, &measured, DT_CALCRECT | DT_SINGLELINE);
        ::SelectObject(dc.GetSafeHdc(), old);
    }
    // The same button without its word: pixels that differ between the two pictures belong to the
    // word and not to the icon or the border.
    button->SetText(lum::palettes::InterfaceFont(), "", nullptr);
    const auto bare = shown();
    ASSERT_EQ(worded.width, 73);
    ASSERT_EQ(bare.width, worded.width);
    // Starts as an empty span, so a last column still at -1 means that no pixel differed.
    int first = worded.width, last = -1;
    for (int y = 0; y < worded.height; ++y)
        for (int x = 0; x < worded.width; ++x)
            if (worded.At(x, y) != bare.At(x, y))
                first = std::min(first, x), last = std::max(last, x);
    ASSERT_GE(last, 0) << "no word drawn";
    EXPECT_GE(first, 28) << "the word starts beside the picture";
    // Two pixels are allowed because a measured width includes blank space beside the letters,
    // which leaves no mark in the picture.
    EXPECT_GE(last - first + 1, measured.Width() - 2) << "the whole word is drawn, " << measured.Width() << " wide";
}

// The second program's part: a New Pen palette on the favourites, until they are gone.
TEST(PenSubPanelTest, EachPenKindGetsThePanelOfItsKind)
{
    PenStyle pen;
    struct Case {
        const char* kind;
        bool (*is)(PenSubPanel*);
    };
    // Several kinds share a panel, such as PNZZ and PNFM, and PNAE has none. The lambdas capture
    // nothing, so they fit the plain function pointer of Case.
    const Case cases[] = {
        { "PNSD", [](PenSubPanel* p) { return dynamic_cast<PenColorPanel*>(p) != nullptr; } },
        { "PNRB", [](PenSubPanel* p) { return dynamic_cast<PenColorPanel*>(p) != nullptr; } },
        { "PNEG", [](PenSubPanel* p) { return dynamic_cast<PenTwoColorPanel*>(p) != nullptr; } },
        { "PNZZ", [](PenSubPanel* p) { return dynamic_cast<PenPatternPanel*>(p) != nullptr; } },
        { "PNFM", [](PenSubPanel* p) { return dynamic_cast<PenPatternPanel*>(p) != nullptr; } },
        { "PNAB", [](PenSubPanel* p) { return dynamic_cast<PenTexturePanel*>(p) != nullptr; } },
        { "PNAO", [](PenSubPanel* p) { return dynamic_cast<PenAlphaColorPanel*>(p) != nullptr; } },
        { "PNAE", [](PenSubPanel* p) { return p == nullptr; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The tag is first turned into a panel kind, and Make builds the panel for that; a kind
        // without a panel gives null.
        std::unique_ptr<PenSubPanel> panel = PenSubPanel::Make(PenSubPanel::KindOf(lum::editor::GlyphTagAt(c.kind)), &pen);
        EXPECT_TRUE(c.is(panel.get()));
    }
}

// A texture pen's stroke opens with its texture chosen in the list; choosing
// another gives the stroke that texture and offers the pen as a favourite.
TEST_F(PenPaletteTest, ATexturePenShowsItsTextureAndTakesAnotherOne)
{
    FavouriteFilesTurn turn;
    MakeHost();
    // TestTextureFolder makes Texture00.png to Texture05.png by default, so both names exist.
    const std::string first = TestTextureFolder() + "/Texture02.png";
    const std::string second = TestTextureFolder() + "/Texture04.png";
    // AddPenPath makes a PNSD stroke, so the texture stroke is put together here by hand.
    auto stroke = lum::editor::CreatePenStroke(GlyphTag("PNAB"));
    const POINT points[2] = { { 0, 0 }, { 1000, 1000 } };
    const int32_t values[2] = { 0, 0 };
    stroke->AppendPoints(points, values, 2);
    Glyph* glyph = m_document->Add(lum::editor::CreatePenPathGlyph(1000, 1000, 1000, 1000, 0, *stroke));
    ASSERT_NE(glyph, nullptr);
    // The brush has to be on the glyph before it is selected, because the Change palette takes its
    // texture from there as it opens.
    glyph->SetInt(GlyphTag("bP  "), lum::palettes::RegisterTextureBrush(first));
    Document::Select({ glyph });
    auto* palette = Shown<ChangePenPalette>();
    ASSERT_NE(palette, nullptr);
    auto* panel = dynamic_cast<PenTexturePanel*>(palette->SubPanel());
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->Textures(), nullptr);
    ASSERT_NE(panel->Textures()->GetCurrentPath(), nullptr) << "the stroke's texture is chosen in the list";
    EXPECT_EQ(std::string(panel->Textures()->GetCurrentPath()), first);
    EXPECT_EQ(palette->Pen().texturePath, first);
    // Nothing has been changed yet, so there is no new pen to offer.
    EXPECT_FALSE(palette->FavouriteButton()->IsEnabled());
    KeepPicture(Frame(), "change-pen-texture");

    // Another texture clicked in the list.
    const auto& textures = EditDataStore::Instance().textures;
    const auto at = std::find(textures.begin(), textures.end(), second);
    ASSERT_NE(at, textures.end());
    // The list shows the textures in the store's order, so an index there is also the index of the
    // cell.
    const RECT* cell = panel->Textures()->GetCells()[size_t(at - textures.begin())]->GetItemRect();
    // Cell rectangles count from the top of the whole list, while a click counts from the visible
    // part; the scroll position is the difference.
    const POINT scroll = panel->Textures()->GetScrollPosition();
    Click(panel->Textures()->GetSafeHwnd(),
          POINT { (cell->left + cell->right) / 2 - scroll.x, (cell->top + cell->bottom) / 2 - scroll.y });
    ASSERT_NE(panel->Textures()->GetCurrentPath(), nullptr);
    EXPECT_EQ(std::string(panel->Textures()->GetCurrentPath()), second);
    EXPECT_TRUE(palette->FavouriteButton()->IsEnabled());
    EXPECT_EQ(lum::palettes::ReadBrush(glyph->GetInt(GlyphTag("bP  "))).texture, second);
}

// Unlike ReadFile this takes the whole file byte for byte, so two results are equal only if the
// file is unchanged.
static std::string PenFavouriteBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Pen favourites whose file cannot be written are neither added nor deleted
// behind the user's back: the palette keeps what the file holds and says why.
TEST_F(PenPaletteTest, FavouritesThatCannotBeWrittenStayAsTheyWereAndTheUserIsTold)
{
    FavouriteFilesTurn turn;
    SaveFavourites(2);
    EditDataStore& store = EditDataStore::Instance();
    store.ReloadPens();
    ASSERT_EQ(store.CountPens(0), 2u);
    const std::string path = store.PenFilePath();
    const std::string saved = PenFavouriteBytes(path);
    ASSERT_FALSE(saved.empty());
    // The new file is written beside the old one first; a folder in that
    // place refuses it whoever runs the test.
    const std::string blocker = path + ".tmp";
    ASSERT_EQ(::mkdir(blocker.c_str(), 0700), 0);

    MakeHost();
    Glyph* stroke = m_document->AddPenPath();
    Document::Select({ stroke });
    auto* change = Shown<ChangePenPalette>();
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(change->FavouriteButton()->IsEnabled());
    MessageLog::ids.clear();
    ClickButton(change->FavouriteButton());
    ASSERT_EQ(MessageLog::ids.size(), 1u);
    EXPECT_EQ(MessageLog::ids[0], UINT(IDS_PALETTE_FAVORITES_NOT_SAVED));
    // The store is checked as well as the file: a pen left in memory would be written by the next
    // save that works.
    EXPECT_EQ(store.CountPens(0), 2u) << "not added";
    EXPECT_EQ(PenFavouriteBytes(path), saved);

    Document::Select({});
    ASSERT_TRUE(lum::palettes::EditToolKey().SetDWORD("PenCategory", 0));
    NewPenPalette* palette = OpenPenTool();
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->GetCategory(), 0);
    palette->Picker()->Select(1);
    MessageLog::ids.clear();
    ClickButton(palette->DeleteButton());
    Pump();
    // First the question, answered with OK, then the report that saving failed.
    ASSERT_EQ(MessageLog::ids.size(), 2u);
    EXPECT_EQ(MessageLog::ids[0], UINT(IDS_PALETTE_DELETE_QUESTION));
    EXPECT_EQ(MessageLog::ids[1], UINT(IDS_PALETTE_FAVORITES_NOT_SAVED));
    EXPECT_EQ(store.CountPens(0), 2u) << "not deleted";
    EXPECT_EQ(palette->Picker()->GetCells().size(), 2u);
    EXPECT_FALSE(palette->IsEmpty());
    EXPECT_EQ(PenFavouriteBytes(path), saved);
    // SaveFavourites gave the pens 0xFF0000FF and 0xFF0001FF; walking the store in order shows
    // that neither is lost or moved.
    uint32_t expected = 0xFF0000FFu;
    for (const auto& item : store.pens) {
        if (item.category == 0) {
            EXPECT_EQ(item.pen.color, expected) << "kept in its place";
            expected += 0x100;
        }
    }

    ::rmdir(blocker.c_str());
    // The folder in the way is removed along with the file, or later saves of the pens would fail
    // as well.
    std::remove(path.c_str());
}

TEST_F(PenPaletteTest, DISABLED_SecondProgram)
{
    // Set only by the test that starts this one. That test holds the FavouriteFilesTurn while it
    // waits, so this one must not take a turn: it would block until the first program gave up.
    const char* folder = std::getenv(kChildFolder);
    if (!folder)
        GTEST_SKIP() << "run by the favourites test";
    UseRegistryIn(folder);
    ASSERT_TRUE(lum::palettes::EditToolKey().SetDWORD("PenCategory", 0));
    // Reads the one favourite that the first program saved before it started this one.
    EditDataStore::Instance().ReloadPens();
    MakeHost();
    NewPenPalette* palette = OpenPenTool();
    ASSERT_NE(palette, nullptr);
    ASSERT_FALSE(palette->IsEmpty());
    // Written only once the palette is open on the favourite, so the first program cannot delete
    // it before there is a palette here to hear of it.
    std::ofstream(std::string(folder) + "/ready") << "ready";
    // Pumps for at least 30 seconds unless the palette empties sooner. When the time runs out the
    // result is "full", so the first program gets an answer either way.
    for (int i = 0; i < 600 && !palette->IsEmpty(); ++i) {
        Pump();
        usleep(50000);
    }
    std::ofstream(std::string(folder) + "/result") << (palette->IsEmpty() ? "empty" : "full");
    ApplicationStack::ReplaceInstance(nullptr);
}

} // namespace
} // namespace palette_test
