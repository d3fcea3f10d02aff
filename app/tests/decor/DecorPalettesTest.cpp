// The decoration scene as the program assembles it: the palettes' column
// beside the real drawing window, tools picked in the floating selector,
// objects made on the page and changed through their palettes, the changes
// undone and redone with the scene's buttons, and the Edit menu's keys, all
// through the input harness.
#include "app/DecorPalettes.h"

#include "DecorTeardown.h"
#include "ShellTest.h"

#include "appframe/SceneTable.h"
#include "editor/EditHistory.h"
#include "editor/EditDataStore.h"
#include "editor/ToolSettings.h"
#include "env/AppEnv.h"
#include "env/RegKey.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphTag.h"
#include "editor/SelectedGlyph.h"
#include "editor_ui/DecorCore.h"
#include "editor_ui/DecorScene.h"
#include "editor_ui/EditController.h"
#include "editor_ui/PageLayout.h"
#include "palettes/CalendarPalettes.h"
#include "palettes/PenPalettes.h"
#include "palettes/SelectToolPalette.h"
#include "palettes/ShapePalettes.h"
#include "palettes/TextFontToolWnd.h"
#include "palettes/TextPalettes.h"
#include "palettes/TextSettings.h"
#include "palettes/ToolPaletteWnd.h"
#include "palettes/ToolSelectorDlg.h"
#include "uikit/ColorPaletteWnd.h"
#include "uikit/FlatPopupMenu.h"
#include "uikit/ColorPickerWnd.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIDecimalEdit.h"
#include "uikit/UIFlatToolbarMenu.h"
#include "resources/editor_ids.h"
#include "uikit/UIEditCtrl.h"
#include "uikit/UIInPlaceWnd.h"
#include "uikit/UIMenuButton.h"
#include "uikit/tests/ModalSteps.h"
#include "appframe/VLMainView.h"

#include "duzo_image.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace lum::editor;
using lum::app::DecorPaletteHost;

bool WritePhoto(const std::string& path, int width, int height)
{
    TImage image;
    if (!image.Create(width, height, DUZO_PF_24BIT))
        return false;
    HDC dc = image.GetDC();
    const RECT all { 0, 0, width, height };
    HBRUSH brush = CreateSolidBrush(RGB(150, 190, 220));
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    std::unique_ptr<TImage> writer(TImageGenerator::CreateInstance(path.c_str()));
    return writer && image.SetImage(writer.get(), path.c_str(), 1) >= 0;
}

GlyphComposite* Layer() { return AsContainer(DecorCore::Instance().GetDecorationLayer(0)); }

// The decoration of that kind on the page, or null.
Glyph* Decoration(int32_t kind)
{
    for (size_t i = 0; i < Layer()->GetChildCount(); ++i)
        if (Layer()->GetChild(i)->GetType() == kind)
            return Layer()->GetChild(i);
    return nullptr;
}

void Key(UINT key)
{
    lum::user::InjectKey(key, true);
    lum::user::InjectKey(key, false);
    uitest::Pump();
}

void Type(const std::string& text)
{
    for (char c : text) {
        const UINT key = (c >= 'a' && c <= 'z') ? UINT(c - 'a' + 'A') : UINT(static_cast<unsigned char>(c));
        lum::user::InjectKey(key, true, std::u32string(1, char32_t(c)));
        lum::user::InjectKey(key, false);
    }
    uitest::Pump();
}

// A check box takes clicks on its box, at its left end.
void ClickBox(CWnd* box)
{
    ASSERT_NE(box, nullptr);
    RECT r {};
    ::GetClientRect(box->GetSafeHwnd(), &r);
    uitest::Click(box->GetSafeHwnd(), POINT { std::min<LONG>(r.right / 2, 8), r.bottom / 2 });
}

void ClickMiddle(CWnd* window)
{
    ASSERT_NE(window, nullptr);
    RECT r {};
    ::GetClientRect(window->GetSafeHwnd(), &r);
    uitest::Click(window->GetSafeHwnd(), POINT { r.right / 2, r.bottom / 2 });
}

class DecorPalettesTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        lum::app::InstallDecorPalettes();
        m_photo = (m_folder.Path() / "Lake.jpg").string();
        ASSERT_TRUE(WritePhoto(m_photo, 1200, 900));
        auto factories = shelltest::TestScenes();
        factories[8] = [] { return std::unique_ptr<SceneInterface>(std::make_unique<DecorSceneInterface>()); };
        MakeMainWindow(factories);
        Manager()->GetValues().SetString(LumarcSceneDecor::kImagePathKey, m_photo.c_str());
        Manager()->EnableScene(scenes::kDecor.scene, TRUE, scenes::kDecor.group);
        Manager()->ChangeScene(scenes::kDecor);
        uitest::Pump();
        m_scene = dynamic_cast<LumarcSceneDecor*>(Manager()->GetCurrentSceneWnd());
        ASSERT_NE(m_scene, nullptr);
        auto* host = dynamic_cast<DecorPaletteHost*>(m_scene->GetPaletteHost());
        ASSERT_NE(host, nullptr) << "the program's factory made the palettes' column";
        m_palettes = &host->GetPalettes();
        m_draw = m_scene->GetDrawWnd();
        ASSERT_NE(m_draw, nullptr);
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        decortest::EndDecorPalettesAndScene();
    }

    HWND Draw() const { return m_draw->GetSafeHwnd(); }
    POINT ToClient(POINT page) const
    {
        m_draw->GetLayout().GetCurrentPage()->PageToWindow(&page, 1);
        return page;
    }
    void PickTool(int type) { ClickMiddle(m_palettes->GetToolSelector()->ButtonOf(type)); }
    // A click of the creation tool at a page point.
    void ClickPage(POINT page, WPARAM keys = 0)
    {
        const POINT at = ToClient(page);
        uitest::MouseMove(Draw(), at, keys);
        uitest::MouseDown(Draw(), at, keys);
        uitest::MouseUp(Draw(), at, keys);
    }
    void Drag(POINT fromPage, POINT toPage)
    {
        const POINT from = ToClient(fromPage), to = ToClient(toPage);
        uitest::MouseMove(Draw(), from);
        uitest::MouseDown(Draw(), from);
        for (int i = 1; i <= 6; ++i)
            uitest::MouseMove(Draw(), POINT { from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6 },
                              MK_LBUTTON);
        uitest::MouseUp(Draw(), to);
    }
    void Undo() { ClickMiddle(m_scene->GetUndoButton()); }
    void Redo() { ClickMiddle(m_scene->GetRedoButton()); }
    template <typename Palette> Palette* Shown() const
    {
        return dynamic_cast<Palette*>(m_palettes->GetPropertyPalette());
    }
    // Chooses the text, turns its palette's automatic size off and clicks
    // into the size field; null when the text's palette did not show.
    UIDecimalEdit* ClickSizeFieldOf(Glyph* text)
    {
        SelectedGlyph::Instance().Select(text);
        SelectedGlyph::Instance().Notify();
        uitest::Pump();
        ChangeTextPaletteWnd* palette = Shown<ChangeTextPaletteWnd>();
        if (!palette)
            return nullptr;
        ClickBox(palette->FontTab()->Tool().AutoSizeBox());
        UIDecimalEdit* size = palette->FontTab()->Tool().SizeEdit();
        uitest::Click(size->GetSafeHwnd(), POINT { 10, 5 });
        return size;
    }
    // The whole screen around the main frame, floating palettes included.
    std::string Shot(const std::string& name) const
    {
        RECT area {};
        ::GetWindowRect(Frame()->GetSafeHwnd(), &area);
        return SaveScreenShot(area, "decor-palettes-" + name);
    }

    std::string m_photo;
    LumarcSceneDecor* m_scene { nullptr };
    ToolPaletteWnd* m_palettes { nullptr };
    DrawWnd* m_draw { nullptr };
};

TEST_F(DecorPalettesTest, TheColumnStandsBesideTheDrawingWindowAndTheSelectorPicksItsTools)
{
    // The column fills the scene's right edge from top to bottom; the drawing
    // window ends where it begins.
    CRect column = shelltest::RectInParent(m_palettes);
    CRect drawing = shelltest::RectInParent(m_draw);
    CRect scene;
    m_scene->GetClientRect(&scene);
    EXPECT_EQ(column.Width(), DecorPaletteHost::kWidth);
    EXPECT_TRUE(::IsWindowVisible(m_palettes->GetSafeHwnd()));
    EXPECT_LE(drawing.right, column.left);
    EXPECT_GE(column.right, scene.right - 2);
    EXPECT_GT(column.Height(), drawing.Height());
    ASSERT_TRUE(::IsWindowVisible(m_palettes->GetToolSelector()->GetSafeHwnd()));

    const struct {
        const char* name;
        int type;
        DrawTool* tool;
        int palette;
        int toolMode;
    } cases[] = {
        { "pen", 1, &m_draw->GetPenTool(), 1, 4 },
        { "text", 2, &m_draw->GetCreateTool(), 2, 2 },
        { "shape", 3, &m_draw->GetCreateTool(), 3, 2 },
        { "calendar", 7, &m_draw->GetCreateTool(), 7, 2 },
        { "select", 0, &m_draw->GetSelectTool(), 0, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PickTool(c.type);
        EXPECT_EQ(m_draw->GetCurrentTool(), c.tool);
        EXPECT_EQ(m_palettes->GetPaletteType(), c.palette);
        EXPECT_EQ(m_palettes->GetToolMode(), c.toolMode);
        EXPECT_TRUE(m_palettes->GetToolSelector()->ButtonOf(c.type)->IsOn());
        EXPECT_EQ(::GetFocus(), m_palettes->GetSafeHwnd()) << "the selector keeps no focus";
    }
}

TEST_F(DecorPalettesTest, TheSelectorFirstOpensBesideThePageNotOverIt)
{
    // With no place saved, the selector stands near the scene's left edge,
    // and the page starts to its right.
    CRect scene, selector;
    m_scene->GetWindowRect(&scene);
    ToolSelectorDlg* dialog = m_palettes->GetToolSelector();
    ::GetWindowRect(dialog->GetSafeHwnd(), &selector);
    EXPECT_EQ(selector.left, scene.left + ToolPaletteWnd::kSelectorOffset.x);
    POINT pageTopLeft = ToClient(POINT { 0, 0 });
    ::ClientToScreen(Draw(), &pageTopLeft);
    EXPECT_LE(selector.right, pageTopLeft.x) << "the page's left edge lies under the selector";
    // Every tool button can be clicked where it shows.
    for (int type : { 0, 1, 2, 3, 4, 7 }) {
        CRect button;
        ::GetWindowRect(dialog->ButtonOf(type)->GetSafeHwnd(), &button);
        EXPECT_TRUE(selector.PtInRect(button.CenterPoint())) << type;
    }
    Shot("opened");
}

TEST_F(DecorPalettesTest, ATypedTextChangedThroughItsPaletteIsUndoneAndRedone)
{
    PickTool(2);
    ASSERT_NE(Shown<NewTextPaletteWnd>(), nullptr);
    ClickPage(POINT { 8000, 6000 });
    ASSERT_TRUE(m_draw->IsInPlaceVisible());
    Type("summer at the lake");
    Key(VK_RETURN);
    ASSERT_EQ(Layer()->GetChildCount(), 1u);
    Glyph* text = Layer()->GetChild(0);
    EXPECT_STREQ(text->GetString(tag::Text), "summer at the lake");
    const int32_t madeSize = text->GetInt(tag::FontSize);

    // The new text is selected: its Change palette follows.
    SelectedGlyph::Instance().Select(text);
    SelectedGlyph::Instance().Notify();
    uitest::Pump();
    ChangeTextPaletteWnd* palette = Shown<ChangeTextPaletteWnd>();
    ASSERT_NE(palette, nullptr);
    UIDecimalEdit* size = palette->FontTab()->Tool().SizeEdit();
    // "Fit to box" off, then a size typed in points.
    ClickBox(palette->FontTab()->Tool().AutoSizeBox());
    EXPECT_FALSE(text->GetBool(tag::AutoSize));
    const size_t before = EditHistory::Instance().GetCursor();
    uitest::Click(size->GetSafeHwnd(), POINT { 10, 5 });
    size->SetSel(0, -1);
    Type("12");
    EXPECT_EQ(text->GetInt(tag::FontSize), 423);
    EXPECT_GT(EditHistory::Instance().GetCursor(), before) << "every typed size is applied at once";
    EXPECT_TRUE(m_scene->GetUndoButton()->IsEnabled());
    Shot("text");

    // Undo takes back the typing, then "Fit to box"; the palette follows.
    for (int i = 0; i < 8 && EditHistory::Instance().GetCursor() > before; ++i) {
        Undo();
        }
    EXPECT_EQ(text->GetInt(tag::FontSize), madeSize);
    EXPECT_FALSE(text->GetBool(tag::AutoSize));
    Undo();
    EXPECT_TRUE(text->GetBool(tag::AutoSize));
    ASSERT_NE(Shown<ChangeTextPaletteWnd>(), nullptr) << "the text is selected again";
    EXPECT_TRUE(Shown<ChangeTextPaletteWnd>()->FontTab()->Tool().AutoSizeBox()->IsOn())
        << "the palette shows the text as it is again";
    for (int i = 0; i < 8 && m_scene->GetRedoButton()->IsEnabled(); ++i)
        Redo();
    EXPECT_EQ(text->GetInt(tag::FontSize), 423);
    EXPECT_FALSE(text->GetBool(tag::AutoSize));
}

TEST_F(DecorPalettesTest, AShapeAndACalendarChangedThroughTheirPalettesAreUndoneAndRedone)
{
    PickTool(3);
    ASSERT_NE(Shown<NewShapePalette>(), nullptr);
    Drag(POINT { 4000, 4000 }, POINT { 10000, 9000 });
    ASSERT_EQ(Layer()->GetChildCount(), 1u);
    Glyph* shape = Layer()->GetChild(0);
    EXPECT_EQ(m_palettes->GetToolMode(), 3) << "the made shape ends the tool";
    EXPECT_EQ(m_draw->GetCurrentTool(), &m_draw->GetSelectTool());

    // A click on the shape selects it and shows its Change palette.
    const POINT inside = ToClient(POINT { 7000, 6500 });
    uitest::Click(Draw(), inside);
    ChangeShapePalette* shapePalette = Shown<ChangeShapePalette>();
    ASSERT_NE(shapePalette, nullptr);
    const int32_t fill = shape->GetInt(GlyphTag("PSBT"));
    const bool filled = shapePalette->FillBox()->IsOn();
    ClickMiddle(shapePalette->FillBox());
    EXPECT_NE(shapePalette->FillBox()->IsOn(), filled);
    const int32_t changed = shape->GetInt(GlyphTag("PSBT"));
    EXPECT_NE(changed, fill);
    Shot("shape");
    Undo();
    EXPECT_EQ(shape->GetInt(GlyphTag("PSBT")), fill);
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), shape) << "the undone shape is selected again";
    Redo();
    EXPECT_EQ(shape->GetInt(GlyphTag("PSBT")), changed);

    PickTool(7);
    ASSERT_NE(Shown<NewCalendarPalette>(), nullptr);
    Drag(POINT { 13000, 3000 }, POINT { 24000, 14000 });
    ASSERT_EQ(Layer()->GetChildCount(), 2u);
    Glyph* calendar = Decoration(GlyphTag("gCAL"));
    ASSERT_NE(calendar, nullptr);
    SelectedGlyph::Instance().Select(calendar);
    SelectedGlyph::Instance().Notify();
    uitest::Pump();
    ChangeCalendarPalette* calendarPalette = Shown<ChangeCalendarPalette>();
    ASSERT_NE(calendarPalette, nullptr);
    const int32_t size = calendar->GetInt(tag::FontSize);
    ClickMiddle(calendarPalette->TabButton(1));
    ClickMiddle(calendarPalette->OptionsPanel()->Button(CalendarOptionsPanel::kMondayFirst));
    EXPECT_EQ(calendar->GetInt(GlyphTag("PCFW")), 1);
    EXPECT_EQ(calendar->GetInt(tag::FontSize), size);
    Shot("calendar");
    Undo();
    EXPECT_EQ(calendar->GetInt(GlyphTag("PCFW")), 0);
    Redo();
    EXPECT_EQ(calendar->GetInt(GlyphTag("PCFW")), 1);
}

TEST_F(DecorPalettesTest, APenStrokeTakesTheColourChosenInItsPalette)
{
    PickTool(1);
    ASSERT_NE(Shown<NewPenPalette>(), nullptr);
    Drag(POINT { 3000, 12000 }, POINT { 15000, 16000 });
    PickTool(0); // ends the stroke
    ASSERT_EQ(Layer()->GetChildCount(), 1u);
    Glyph* path = Layer()->GetChild(0);

    SelectedGlyph::Instance().Select(path);
    SelectedGlyph::Instance().Notify();
    uitest::Pump();
    ChangePenPalette* palette = Shown<ChangePenPalette>();
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(palette->SubPanel(), nullptr);
    EXPECT_NE(dynamic_cast<PenColorPanel*>(palette->SubPanel()), nullptr);
    ColorPickerWnd* picker = palette->SubPanel()->Picker(0);
    ASSERT_NE(picker, nullptr) << "a plain pen shows its colour";
    const uint32_t before = palette->Pen().color;
    // Swatches 0 and 63 lie at the grid's two ends: one differs from the pen's colour.
    ColorPaletteWnd* swatches = picker->GetPalette();
    for (int swatch : { 0, 63 }) {
        const RECT cell = swatches->GetSwatchRect(swatch);
        uitest::Click(swatches->GetSafeHwnd(), POINT { (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 });
        if (palette->Pen().color != before)
            break;
    }
    const uint32_t after = palette->Pen().color;
    ASSERT_NE(after, before);
    const size_t steps = EditHistory::Instance().GetCursor();
    Shot("pen");
    Undo();
    EXPECT_EQ(EditHistory::Instance().GetCursor(), steps - 1);
    Redo();
    EXPECT_EQ(EditHistory::Instance().GetCursor(), steps);
}

TEST_F(DecorPalettesTest, TheSelectPaletteGroupsAndAlignsAsOneUndoableStepEach)
{
    PickTool(3);
    Drag(POINT { 3000, 3000 }, POINT { 7000, 6000 });
    PickTool(3);
    Drag(POINT { 12000, 9000 }, POINT { 17000, 13000 });
    ASSERT_EQ(Layer()->GetChildCount(), 2u);
    Glyph* first = Layer()->GetChild(0);
    Glyph* second = Layer()->GetChild(1);

    // A rubber band around both selects them and shows the select palette
    // (drawn from the right: the tool selector floats over the page's left).
    PickTool(0);
    Drag(POINT { 19000, 15000 }, POINT { 1000, 1000 });
    ASSERT_EQ(SelectedGlyph::Instance().GetList().GetCount(), 2);
    SelectToolPalette* select = m_palettes->GetSelectPalette();
    ASSERT_TRUE(::IsWindowVisible(select->GetSafeHwnd()));

    ClickMiddle(select->GetButton(SelectToolPalette::kAlignLeft));
    RECT a {}, b {};
    first->GetBounds(&a);
    second->GetBounds(&b);
    EXPECT_EQ(a.left, b.left);
    Shot("select");

    ClickMiddle(select->GetButton(SelectToolPalette::kGroup));
    ASSERT_EQ(Layer()->GetChildCount(), 1u);
    EXPECT_EQ(Layer()->GetChild(0)->GetType(), GlyphTag("gGRP"));
    Undo();
    EXPECT_EQ(Layer()->GetChildCount(), 2u);
    Undo();
    first->GetBounds(&a);
    second->GetBounds(&b);
    EXPECT_NE(a.left, b.left) << "the alignment is a step of its own";
    Redo();
    Redo();
    EXPECT_EQ(Layer()->GetChildCount(), 1u);
}

} // namespace

namespace {

class DecorMenuTest : public DecorPalettesTest {
protected:
    // Chooses `command` in the drop-down of the menu bar's title `index`: the
    // title is clicked and the entry taken with the arrow keys and Enter.
    void FromMenuBar(int index, UINT command)
    {
        UIFlatToolbarMenu* bar = View()->GetMenuBar();
        ASSERT_NE(bar, nullptr);
        CWnd* title = bar->GetChild(index);
        ASSERT_NE(title, nullptr);
        RunOnMenuTitle(*bar, *title,
                       { modalsteps::ChooseMenuEntry(command), [] {
                            // An entry that cannot be chosen leaves its menu open.
                            HWND open = FindWindow("fpmMenuClass", nullptr);
                            if (!open || !IsWindowVisible(open))
                                return true;
                            Key(VK_ESCAPE);
                            return false;
                        } });
    }
    // Clicks the menu bar's title and runs the steps inside the drop-down it
    // opens, until every one was taken (or about eight seconds); then leaves
    // the bar with no title open.
    void RunOnMenuTitle(UIFlatToolbarMenu& bar, CWnd& title, std::vector<std::function<bool()>> steps)
    {
        {
            modalsteps::WhileModal modal(std::move(steps));
            shelltest::QueueClickAtMiddle(title.GetSafeHwnd());
            for (int i = 0; i < 400 && !modalsteps::WhileModal::Done(); ++i) {
                uitest::Pump();
                ::Sleep(20);
            }
        }
        uitest::Pump();
        for (int i = 0; i < 3 && bar.GetCurrentIndex() >= 0; ++i)
            Key(VK_ESCAPE);
    }
};

TEST_F(DecorMenuTest, TheMenusCommandsReachThePageAfterTextsWereTypedAndSized)
{
    // Three texts typed in place, then the last one's size typed into its
    // palette, where the focus stays.
    for (int i = 0; i < 3; ++i) {
        PickTool(2);
        ClickPage(POINT { 4000 + 5000 * i, 4000 + 3000 * i });
        ASSERT_TRUE(m_draw->IsInPlaceVisible());
        Type("text");
        Key(VK_RETURN);
    }
    ASSERT_EQ(Layer()->GetChildCount(), 3u);
    Glyph* last = Layer()->GetChild(0);
    UIDecimalEdit* size = ClickSizeFieldOf(last);
    ASSERT_NE(size, nullptr) << "the text's palette shows";
    size->SetSel(0, -1);
    Type("12");
    ASSERT_EQ(last->GetInt(tag::FontSize), 423);
    ASSERT_EQ(::GetFocus(), size->GetSafeHwnd());

    constexpr int kEditMenu = 1, kViewMenu = 2;
    FromMenuBar(kEditMenu, ID_EDIT_SELECT_ALL);
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetCount(), 3) << "Select All took every text";
    const int32_t zoom = m_draw->GetLayout().GetZoom();
    FromMenuBar(kViewMenu, ID_EDIT_ZOOM_IN);
    EXPECT_GT(m_draw->GetLayout().GetZoom(), zoom) << "Zoom In";
    FromMenuBar(kViewMenu, ID_EDIT_ZOOM_OUT);
    EXPECT_EQ(m_draw->GetLayout().GetZoom(), zoom) << "Zoom Out";
    const size_t before = EditHistory::Instance().GetCursor();
    FromMenuBar(kEditMenu, ID_EDIT_UNDO);
    EXPECT_EQ(EditHistory::Instance().GetCursor(), before - 1) << "Undo took back the page's last change";
    Shot("menu-commands");
}

TEST_F(DecorMenuTest, TheViewMenuOffersZoomOnlyWhereItCanGoAndTheEditMenuDeleteOnlyWithASelection)
{
    constexpr int kEditMenu = 1, kViewMenu = 2;
    // Which of the commands the drop-down offers, read while it is open.
    const auto offered = [this](int index, std::vector<UINT> commands) {
        std::vector<bool> states;
        UIFlatToolbarMenu* bar = View()->GetMenuBar();
        CWnd* title = bar ? bar->GetChild(index) : nullptr;
        if (!title)
            return states;
        // The first step reads the drop-down's entries; the second closes it.
        const auto readOffered = [&] {
            for (HWND window = FindWindow("fpmMenuClass", nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
                auto* menu = reinterpret_cast<FlatPopupMenu*>(GetWindowLongPtr(window, GWLP_USERDATA));
                char name[32] {};
                GetClassName(window, name, sizeof name);
                if (std::string(name) != "fpmMenuClass" || !IsWindowVisible(window) || !menu
                    || menu->FindItem(commands.front()) < 0)
                    continue;
                for (UINT command : commands)
                    states.push_back(!(menu->GetItemFlags(menu->FindItem(command)) & FlatPopupMenu::kGrayed));
                return true;
            }
            return false;
        };
        const auto closeMenu = [this] {
            HWND open = FindWindow("fpmMenuClass", nullptr);
            if (!open || !IsWindowVisible(open))
                return true;
            // Away from the titles, so that none opens again.
            RECT page {};
            ::GetWindowRect(Draw(), &page);
            lum::user::InjectMouse(WM_MOUSEMOVE, POINT { (page.left + page.right) / 2, (page.top + page.bottom) / 2 });
            lum::user::InjectKey(VK_ESCAPE, true);
            lum::user::InjectKey(VK_ESCAPE, false);
            return false;
        };
        RunOnMenuTitle(*bar, *title, { readOffered, closeMenu });
        return states;
    };
    const std::vector<UINT> zoom { ID_EDIT_ZOOM_IN, ID_EDIT_ZOOM_OUT };
    // Larger up to 400 percent: Zoom In is no longer offered.
    for (int i = 0; i < 12 && m_scene->GetZoomInButton()->IsEnabled(); ++i)
        ClickMiddle(m_scene->GetZoomInButton());
    ASSERT_EQ(m_draw->GetLayout().GetZoom(), 400);
    EXPECT_EQ(offered(kViewMenu, zoom), (std::vector<bool> { false, true })) << "at 400 percent";
    // Smaller down to 25 percent: Zoom Out is no longer offered.
    for (int i = 0; i < 20 && m_scene->GetZoomOutButton()->IsEnabled(); ++i)
        ClickMiddle(m_scene->GetZoomOutButton());
    ASSERT_EQ(m_draw->GetLayout().GetZoom(), 25);
    EXPECT_EQ(offered(kViewMenu, zoom), (std::vector<bool> { true, false })) << "at 25 percent";

    // Delete needs something selected.
    PickTool(3);
    Drag(POINT { 4000, 4000 }, POINT { 10000, 9000 });
    ASSERT_EQ(Layer()->GetChildCount(), 1u);
    SelectedGlyph::Instance().Clear();
    uitest::Pump();
    EXPECT_EQ(offered(kEditMenu, { ID_EDIT_DELETE }), (std::vector<bool> { false }));
    SelectedGlyph::Instance().Select(Layer()->GetChild(0));
    SelectedGlyph::Instance().Notify();
    uitest::Pump();
    EXPECT_EQ(offered(kEditMenu, { ID_EDIT_DELETE }), (std::vector<bool> { true }));
}

TEST_F(DecorMenuTest, OpeningTheSaveMenuEndsTheStrokeInProgressAndOffersToSaveIt)
{
    // The pen draws one stroke until its tool is ended: opening the Save
    // menu ends it, so that the stroke is on the page and Save is offered.
    PickTool(1);
    Drag(POINT { 3000, 12000 }, POINT { 9000, 14000 });
    ASSERT_EQ(Layer()->GetChildCount(), 0u) << "the stroke is still being drawn";
    UIMenuButton* save = m_scene->GetSaveButton();
    bool offered = false;
    {
        modalsteps::WhileModal modal({ [save, &offered] {
            HWND open = FindWindow("fpmMenuClass", nullptr);
            if (!open || !IsWindowVisible(open))
                return false;
            auto* menu = reinterpret_cast<FlatPopupMenu*>(GetWindowLongPtr(open, GWLP_USERDATA));
            offered = menu && menu->FindItem(33784) >= 0
                && !(menu->GetItemFlags(menu->FindItem(33784)) & FlatPopupMenu::kGrayed);
            lum::user::InjectKey(VK_ESCAPE, true);
            lum::user::InjectKey(VK_ESCAPE, false);
            return true;
        } });
        shelltest::QueueClickAtMiddle(save->GetSafeHwnd());
        for (int i = 0; i < 400 && !modalsteps::WhileModal::Done(); ++i) {
            uitest::Pump();
            ::Sleep(20);
        }
        ASSERT_TRUE(modalsteps::WhileModal::Done()) << "the menu never opened";
    }
    uitest::Pump();
    EXPECT_EQ(Layer()->GetChildCount(), 1u) << "the stroke was ended";
    EXPECT_TRUE(offered) << "Save is offered for the stroke";
    // A second drag is a stroke of its own.
    Drag(POINT { 3000, 16000 }, POINT { 9000, 18000 });
    PickTool(0);
    EXPECT_EQ(Layer()->GetChildCount(), 2u);
}

} // namespace

namespace {

// The window pixels of the drawing window.
std::vector<COLORREF> DrawingPixels(HWND draw)
{
    const lum::user::WindowPixels grab = lum::user::GrabWindowPixels(draw);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < grab.height; ++y)
        for (int x = 0; x < grab.width; ++x)
            pixels.push_back(grab.ColorAt(x, y));
    return pixels;
}

// The paper pens draw with the paper the build ships ("Paper3.bmp" of the
// texture folder, named in the machine settings before anything reads it).
class PaperPenTest : public DecorPalettesTest {
protected:
    void SetUp() override
    {
        RegKey(RegKey::MachineSuite, nullptr).SetString("TexturePath", LUM_SHIPPED_TEXTURES);
        if (std::string(AppEnv::Instance()->GetTexturePath()) != LUM_SHIPPED_TEXTURES)
            GTEST_SKIP() << "the texture folder was read before this test named it";
        DecorPalettesTest::SetUp();
    }
};

TEST_F(PaperPenTest, ThePaperPensDrawWithTheShippedPaperAndAnUnusablePaperMakesNoStroke)
{
    PickTool(1);
    NewPenPalette* palette = Shown<NewPenPalette>();
    ASSERT_NE(palette, nullptr);
    palette->SendMessage(WM_COMMAND, 30221, 0); // the paper pens
    uitest::Pump();
    ASSERT_EQ(palette->GetCategory(), 9);
    const PenStyle pen = ToolSettings::Instance().GetPen();
    ASSERT_EQ(pen.kind, GlyphTag("PNAP"));

    // Every paper pen's preview shows its stroke.
    for (const lum::editor::PenItem& item : EditDataStore::Instance().pens) {
        if (item.category != 9)
            continue;
        std::unique_ptr<TImage> preview = EditDataStore::Instance().RenderPenPreview(&item.pen);
        ASSERT_NE(preview, nullptr);
        int inked = 0;
        for (LONG y = 0; y < preview->GetHeight(); ++y)
            for (LONG x = 0; x < preview->GetWidth(); ++x) {
                const BYTE* p = preview->GetLine(y) + x * (preview->GetBitCount() / 8);
                inked += p[0] < 200 || p[1] < 200 || p[2] < 200;
            }
        EXPECT_GT(inked, 50) << "the preview of the paper pen " << std::hex << item.pen.color << " is blank";
    }

    const std::vector<COLORREF> before = DrawingPixels(Draw());
    const size_t steps = EditHistory::Instance().GetCursor();
    Drag(POINT { 4000, 10000 }, POINT { 20000, 11000 });
    const std::vector<COLORREF> during = DrawingPixels(Draw());
    PickTool(0); // ends the stroke
    ASSERT_EQ(Layer()->GetChildCount(), 1u);
    EXPECT_EQ(EditHistory::Instance().GetCursor(), steps + 1);
    const std::vector<COLORREF> after = DrawingPixels(Draw());
    size_t drawnLive = 0, drawnKept = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        drawnLive += during[i] != before[i];
        drawnKept += after[i] != before[i];
    }
    EXPECT_GT(drawnLive, 300u) << "the stroke shows while it is drawn";
    EXPECT_GT(drawnKept, 300u) << "the stroke stays on the page";
    Shot("paper-pen");

    // A paper that is not the pen's kind of picture (a colour picture) makes
    // no invisible stroke and takes no undo step.
    const std::string colours = (m_folder.Path() / "Paper3.bmp").string();
    {
        TImage picture;
        ASSERT_TRUE(picture.Create(16, 16, DUZO_PF_24BIT));
        TImageBMP writer;
        ASSERT_GE(picture.SetImage(&writer, colours.c_str()), 0);
    }
    PenStyle unusable = pen;
    unusable.texturePath = colours;
    PickTool(1);
    ToolSettings::Instance().SetPen(unusable);
    m_draw->SendMessage(WM_SET_EDIT_TOOL, 4, 0);
    Drag(POINT { 4000, 15000 }, POINT { 20000, 16000 });
    PickTool(0);
    EXPECT_EQ(Layer()->GetChildCount(), 1u);
    EXPECT_EQ(EditHistory::Instance().GetCursor(), steps + 1);
}

} // namespace

namespace {

class DecorTextAndMenuTest : public DecorPalettesTest {
protected:
    Glyph* MakeText(POINT at, const std::string& text)
    {
        PickTool(2);
        ClickPage(at);
        EXPECT_TRUE(m_draw->IsInPlaceVisible());
        Type(text);
        Key(VK_RETURN);
        return Layer()->GetChildCount() ? Layer()->GetChild(0) : nullptr;
    }
    // Two quick clicks, as a person double-clicks.
    void DoubleClick(POINT page)
    {
        const POINT at = uitest::ToScreen(Draw(), ToClient(page));
        lum::user::InjectMouse(WM_MOUSEMOVE, at);
        for (int i = 0; i < 2; ++i) {
            lum::user::InjectMouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
            lum::user::InjectMouse(WM_LBUTTONUP, at);
        }
        uitest::Pump();
    }
    // A key pressed and released (with Ctrl, and Shift, held when asked),
    // taken as the program's loop takes keys: each meets the windows'
    // translations before it is dispatched.
    static void PressAsTheProgram(UINT key, bool ctrl = false, bool shift = false)
    {
        if (ctrl)
            lum::user::InjectKey(VK_CONTROL, true);
        if (shift)
            lum::user::InjectKey(VK_SHIFT, true);
        lum::user::InjectKey(key, true);
        lum::user::InjectKey(key, false);
        if (shift)
            lum::user::InjectKey(VK_SHIFT, false);
        if (ctrl)
            lum::user::InjectKey(VK_CONTROL, false);
        for (int round = 0; round < 3; ++round) {
            shelltest::PumpAsTheProgram();
            uitest::Pump();
        }
    }
    // Pumps until the condition holds or the time is up.
    static bool PumpUntil(const std::function<bool()>& done, int milliseconds = 3000)
    {
        const DWORD end = ::GetTickCount() + DWORD(milliseconds);
        while (!done() && ::GetTickCount() < end) {
            uitest::Pump();
            ::Sleep(10);
        }
        return done();
    }
};

// The Edit menu's keys and F2 act on the page while it has the focus, as the
// menu's entries do; a text being typed, in place or in a palette's field,
// keeps them for itself.
TEST_F(DecorTextAndMenuTest, TheEditKeysActOnThePageAndATextBeingTypedKeepsThem)
{
    Glyph* text = MakeText(POINT { 9000, 7000 }, "draft");
    ASSERT_NE(text, nullptr);
    const POINT middle { text->GetInt(tag::PX), text->GetInt(tag::PY) };
    PickTool(0);
    ClickPage(POINT { 2000, 2000 });
    ClickPage(middle);
    ASSERT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), text);
    ASSERT_EQ(::GetFocus(), Draw());

    // F2 opens the chosen text for typing; Ctrl+Z there is the text's.
    const size_t made = EditHistory::Instance().GetCursor();
    PressAsTheProgram(VK_F2);
    ASSERT_TRUE(m_draw->IsInPlaceVisible()) << "F2 opened no box";
    PressAsTheProgram('Z', true);
    EXPECT_TRUE(m_draw->IsInPlaceVisible());
    EXPECT_EQ(EditHistory::Instance().GetCursor(), made) << "Ctrl+Z in the box undid a change of the page";
    Type("final");
    Key(VK_RETURN);
    EXPECT_FALSE(m_draw->IsInPlaceVisible());
    EXPECT_STREQ(text->GetString(tag::Text), "final");

    // Copy and paste make a second text; undo and redo (both keys) take it
    // back and bring it again.
    ClickPage(POINT { 2000, 2000 });
    ClickPage(middle);
    ASSERT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), text);
    PressAsTheProgram('C', true);
    PressAsTheProgram('V', true);
    ASSERT_EQ(Layer()->GetChildCount(), 2u) << "Ctrl+C, Ctrl+V pasted nothing";
    PressAsTheProgram('Z', true);
    EXPECT_EQ(Layer()->GetChildCount(), 1u) << "Ctrl+Z";
    PressAsTheProgram('Y', true);
    EXPECT_EQ(Layer()->GetChildCount(), 2u) << "Ctrl+Y";
    PressAsTheProgram('Z', true);
    PressAsTheProgram('Z', true, true);
    EXPECT_EQ(Layer()->GetChildCount(), 2u) << "Ctrl+Shift+Z";
    EXPECT_TRUE(m_scene->GetUndoButton()->IsEnabled());
    EXPECT_FALSE(m_scene->GetRedoButton()->IsEnabled());

    // Select All, then Cut empties the page; Paste brings both back.
    PressAsTheProgram('A', true);
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetCount(), 2) << "Ctrl+A";
    PressAsTheProgram('X', true);
    EXPECT_EQ(Layer()->GetChildCount(), 0u) << "Ctrl+X";
    PressAsTheProgram('V', true);
    EXPECT_EQ(Layer()->GetChildCount(), 2u) << "Ctrl+V after Ctrl+X";
    Shot("edit-keys");

    // A size typed into the text's palette: Ctrl+A there is the field's.
    Glyph* pasted = Layer()->GetChild(0);
    UIDecimalEdit* size = ClickSizeFieldOf(pasted);
    ASSERT_NE(size, nullptr) << "the text's palette shows";
    ASSERT_EQ(::GetFocus(), size->GetSafeHwnd());
    PressAsTheProgram('A', true);
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetCount(), 1) << "Ctrl+A in a palette's field chose the page's objects";
    EXPECT_EQ(Layer()->GetChildCount(), 2u);
}

TEST_F(DecorTextAndMenuTest, ADoubleClickOnATextOpensItForEditingSelectedOrNot)
{
    Glyph* text = MakeText(POINT { 9000, 7000 }, "draft");
    ASSERT_NE(text, nullptr);
    const POINT middle { text->GetInt(tag::PX), text->GetInt(tag::PY) };
    PickTool(0);
    for (const bool selectedFirst : { false, true }) {
        SCOPED_TRACE(selectedFirst ? "selected first" : "not selected");
        SelectedGlyph::Instance().Clear();
        uitest::Pump();
        if (selectedFirst) {
            ClickPage(middle);
            ASSERT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), text);
            ::Sleep(::GetDoubleClickTime() + 100); // the next click starts a double click
            uitest::Pump();
        }
        DoubleClick(middle);
        ASSERT_TRUE(PumpUntil([&] { return m_draw->IsInPlaceVisible(); })) << "the double click opened no box";
        const std::string typed = selectedFirst ? "Hello 210" : "Greetings";
        Type(typed);
        // The box grows with the text and shows it from its first letter.
        const LRESULT first = m_draw->GetInPlace()->SendMessage(EM_POSFROMCHAR, 0, 0);
        EXPECT_GE(static_cast<short>(LOWORD(first)), 0) << "the first letter is scrolled out of the box";
        Shot(selectedFirst ? "double-click-typing" : "double-click-typing-unselected");
        Key(VK_RETURN);
        EXPECT_FALSE(m_draw->IsInPlaceVisible());
        EXPECT_STREQ(text->GetString(tag::Text), typed.c_str()) << "what was typed is the text";
    }
}


TEST_F(DecorTextAndMenuTest, TheFontTabShowsTheSizeOfATextResizedWithItsFrame)
{
    Glyph* text = MakeText(POINT { 9000, 7000 }, "Hello 210");
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->GetBool(tag::AutoSize)) << "a typed text fits its box";
    PickTool(0);
    ClickPage(POINT { text->GetInt(tag::PX), text->GetInt(tag::PY) });
    ASSERT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), text);
    uitest::Pump();
    const auto shownSize = [this] {
        ChangeTextPaletteWnd* palette = Shown<ChangeTextPaletteWnd>();
        return palette ? palette->FontTab()->Tool().SizeEdit()->GetValue() : -1.0;
    };
    EXPECT_NEAR(shownSize(), lum::palettes::PointsFromSize(text->GetInt(tag::FontSize)), 0.05);
    // The frame's lower right handle dragged out: the text grows.
    RECT bounds {};
    text->GetBounds(&bounds);
    const int32_t before = text->GetInt(tag::FontSize);
    Drag(POINT { bounds.right, bounds.bottom }, POINT { bounds.right + 6000, bounds.bottom + 3000 });
    uitest::Pump();
    ASSERT_GT(text->GetInt(tag::FontSize), before);
    EXPECT_NEAR(shownSize(), lum::palettes::PointsFromSize(text->GetInt(tag::FontSize)), 0.05) << "the size field kept the old size";
    Shot("text-resized");
}

// The open popup whose items include `command`, or null.
FlatPopupMenu* OpenPopupWith(UINT command)
{
    for (HWND window = FindWindow("fpmMenuClass", nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
        char name[32] {};
        GetClassName(window, name, sizeof name);
        if (std::string(name) != "fpmMenuClass" || !IsWindowVisible(window))
            continue;
        auto* menu = reinterpret_cast<FlatPopupMenu*>(GetWindowLongPtr(window, GWLP_USERDATA));
        if (menu && menu->FindItem(command) >= 0)
            return menu;
    }
    return nullptr;
}

// The index of the item of `menu` that opens the submenu holding `command`.
int SubmenuItemWith(FlatPopupMenu* menu, UINT command)
{
    for (int i = 0; menu && i < menu->GetItemCount(); ++i)
        if (FlatPopupMenu* sub = menu->GetSubmenu(i); sub && sub->FindItem(command) >= 0)
            return i;
    return -1;
}

// Steps that move the pointer down `menu`'s window until item `index` is
// highlighted, 3 pixels a step as a hand moves.
class PointerDownTheMenu {
public:
    explicit PointerDownTheMenu(std::function<FlatPopupMenu*()> menu, std::function<int(FlatPopupMenu*)> index)
        : m_menu(std::move(menu)), m_index(std::move(index))
    {
    }
    bool operator()()
    {
        FlatPopupMenu* menu = m_menu();
        if (!menu || !menu->GetWindow())
            return false;
        const int wanted = m_index(menu);
        RECT area {};
        GetWindowRect(menu->GetWindow(), &area);
        if (wanted >= 0 && m_y >= 0 && menu->GetSelectedIndex() == wanted)
            return true;
        m_y = m_y < 0 ? area.top + 4 : m_y + 3;
        if (wanted < 0 || m_y >= area.bottom)
            return true; // never highlighted: the test's own check fails
        point = POINT { (area.left + area.right) / 2, m_y };
        lum::user::InjectMouse(WM_MOUSEMOVE, point);
        return false;
    }
    POINT point {};

private:
    std::function<FlatPopupMenu*()> m_menu;
    std::function<int(FlatPopupMenu*)> m_index;
    LONG m_y { -1 };
};

TEST_F(DecorTextAndMenuTest, TheContextMenuGroupsAndUngroupsAndItsSubmenusOpenAfterARest)
{
    PickTool(3);
    Drag(POINT { 3000, 3000 }, POINT { 7000, 6000 });
    PickTool(3);
    Drag(POINT { 12000, 9000 }, POINT { 17000, 13000 });
    ASSERT_EQ(Layer()->GetChildCount(), 2u);
    PickTool(0);
    Drag(POINT { 19000, 15000 }, POINT { 1000, 1000 });
    ASSERT_EQ(SelectedGlyph::Instance().GetList().GetCount(), 2);

    // A right click on the second shape opens the menu (the selection stays
    // as it is); the steps are taken in the menu's loop.
    const POINT shape = uitest::ToScreen(Draw(), ToClient(POINT { 14000, 11000 }));
    const auto inMenu = [&](std::vector<std::function<bool()>> steps) {
        modalsteps::WhileModal modal(std::move(steps));
        lum::user::InjectMouse(WM_MOUSEMOVE, shape);
        lum::user::InjectMouse(WM_RBUTTONDOWN, shape, MK_RBUTTON);
        lum::user::InjectMouse(WM_RBUTTONUP, shape);
        for (int i = 0; i < 300 && !modalsteps::WhileModal::Done(); ++i) {
            uitest::Pump();
            ::Sleep(20);
        }
        const bool done = modalsteps::WhileModal::Done();
        uitest::Pump();
        return done;
    };
    const auto escape = [] {
        lum::user::InjectKey(VK_ESCAPE, true);
        lum::user::InjectKey(VK_ESCAPE, false);
        return true;
    };

    struct Step {
        const char* name;
        UINT command;
        size_t children; // on the page afterwards
    } const steps[] = { { "group", ID_EDIT_CTMENU_GROUP, 1 }, { "ungroup", ID_EDIT_CTMENU_UNGROUP, 2 } };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const UINT command = step.command;
        // Where the item that opens the group submenu lies, found by moving
        // down the menu once.
        auto toGroupItem = std::make_shared<PointerDownTheMenu>(
            [] { return OpenPopupWith(ID_EDIT_CTMENU_COPY); },
            [command](FlatPopupMenu* menu) { return SubmenuItemWith(menu, command); });
        ASSERT_TRUE(inMenu({ [toGroupItem] { return (*toGroupItem)(); }, escape }));
        const POINT item = toGroupItem->point;

        // Then as a quick hand: one move onto the item, and a rest there
        // opens its submenu by itself.
        DWORD rested = 0, opened = 0;
        auto toCommand = std::make_shared<PointerDownTheMenu>([command] { return OpenPopupWith(command); },
                                                              [command](FlatPopupMenu* menu) { return menu->FindItem(command); });
        const bool walked = inMenu({
            [item, &rested] {
                if (!OpenPopupWith(ID_EDIT_CTMENU_COPY))
                    return false;
                lum::user::InjectMouse(WM_MOUSEMOVE, item);
                rested = ::GetTickCount();
                return true;
            },
            [command, &rested, &opened, escape] {
                if (OpenPopupWith(command)) {
                    opened = ::GetTickCount();
                    return true;
                }
                // Never opened: the menu is closed, the steps after do nothing.
                if (::GetTickCount() - rested > 3000)
                    return escape() && escape();
                return false;
            },
            [toCommand, &opened] { return !opened || (*toCommand)(); },
            [toCommand, &opened] {
                if (opened) {
                    lum::user::InjectMouse(WM_LBUTTONDOWN, toCommand->point, MK_LBUTTON);
                    lum::user::InjectMouse(WM_LBUTTONUP, toCommand->point);
                }
                return true;
            },
        });
        EXPECT_TRUE(walked) << "the menu was not walked to its end";
        ASSERT_NE(opened, 0u) << "the submenu never opened while the pointer rested on its item";
        EXPECT_GE(opened - rested, 300u) << "the submenu opens after a rest, not at once";
        EXPECT_EQ(Layer()->GetChildCount(), step.children);
        if (step.children == 1) {
            EXPECT_EQ(Layer()->GetChild(0)->GetType(), GlyphTag("gGRP"));
        }
        EXPECT_EQ(OpenPopupWith(ID_EDIT_CTMENU_COPY), nullptr) << "the menu closed";
        Shot(std::string("context-") + step.name);
    }
}

// A right click on a text already selected opens the menu and nothing else:
// the click that selects what lies under the pointer is no second click on
// the text, so no text box opens behind the menu to take the command chosen.
TEST_F(DecorTextAndMenuTest, ARightClickOnASelectedTextOpensNoTextBoxBehindTheMenu)
{
    Glyph* text = MakeText(POINT { 9000, 7000 }, "Joy");
    ASSERT_NE(text, nullptr);
    const POINT middle { text->GetInt(tag::PX), text->GetInt(tag::PY) };
    PickTool(0);
    SelectedGlyph::Instance().Clear();
    ClickPage(middle);
    ASSERT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), text);
    ::Sleep(::GetDoubleClickTime() + 100);
    uitest::Pump();

    bool boxBehindTheMenu = true;
    DWORD opened = 0;
    modalsteps::WhileModal modal({
        [&] {
            if (!OpenPopupWith(ID_EDIT_CTMENU_DELETE))
                return false;
            opened = ::GetTickCount();
            return true;
        },
        // The user reads the menu for longer than a double click takes.
        [&] { return ::GetTickCount() - opened > ::GetDoubleClickTime() + 300; },
        [&] {
            boxBehindTheMenu = m_draw->IsInPlaceVisible();
            FlatPopupMenu* menu = OpenPopupWith(ID_EDIT_CTMENU_DELETE);
            if (!menu)
                return true;
            RECT area {};
            GetWindowRect(menu->GetWindow(), &area);
            // Down the menu until Delete is highlighted, then chosen.
            for (LONG y = area.top + 4; y < area.bottom; y += 3) {
                lum::user::InjectMouse(WM_MOUSEMOVE, POINT { (area.left + area.right) / 2, y });
                uitest::Pump();
                if (menu->GetSelectedIndex() == menu->FindItem(ID_EDIT_CTMENU_DELETE)) {
                    lum::user::InjectMouse(WM_LBUTTONDOWN, POINT { (area.left + area.right) / 2, y }, MK_LBUTTON);
                    lum::user::InjectMouse(WM_LBUTTONUP, POINT { (area.left + area.right) / 2, y });
                    return true;
                }
            }
            lum::user::InjectKey(VK_ESCAPE, true);
            lum::user::InjectKey(VK_ESCAPE, false);
            return true;
        },
    });
    const POINT at = uitest::ToScreen(Draw(), ToClient(middle));
    lum::user::InjectMouse(WM_MOUSEMOVE, at);
    lum::user::InjectMouse(WM_RBUTTONDOWN, at, MK_RBUTTON);
    lum::user::InjectMouse(WM_RBUTTONUP, at);
    ASSERT_TRUE(PumpUntil([] { return modalsteps::WhileModal::Done(); }, 6000)) << "the menu never opened";
    uitest::Pump();
    EXPECT_FALSE(boxBehindTheMenu) << "a text box opened behind the menu";
    EXPECT_FALSE(m_draw->IsInPlaceVisible());
    EXPECT_EQ(Layer()->GetChildCount(), 0u) << "the menu's Delete was not done";
    Shot("context-menu-on-a-selected-text");
}

} // namespace
