// The drawing window driven as a person drives it: the tracker's move, turn
// and resize, the text tool with an input method, the pen, the keyboard move
// and the grid. Screenshots go to the test output folder.
#include "EditorUiTestSupport.h"

#include "editor_ui/DecorScene.h"
#include "editor_ui/ObjectTracker.h"

#include "editor/GlyphFactory.h"
#include "editor/GlyphList.h"
#include "editor/GlyphStream.h"
#include "editor/PenStroke.h"

#include "uikit/SkinImage.h"
#include "uikit/UIInPlaceWnd.h"
#include "resources/editor_ids.h"

#include "user_cursor.h"
#include "user_tablet.h"
#include "test_wait.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace {

using namespace edtest;

class DrawWndInput : public DrawWindowTest {
protected:
    // A shape selected by a click on it, away from its centre (a press at
    // the centre right after would make a double click).
    Glyph* SelectedShape(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        Glyph* shape = AddShape(x, y, w, h);
        SelectedGlyph::Instance().Clear();
        m_draw->GetTracker().UpdateFromSelection();
        uitest::Click(Draw(), ToClient(POINT { x - w / 4, y }));
        EXPECT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), shape);
        return shape;
    }
};

TEST_F(DrawWndInput, DraggingInsideThreeEighthsMovesBeyondTurnsAndShiftSnapsTheTurn)
{
    Glyph* shape = SelectedShape(10000, 8000, 6000, 4000);
    ASSERT_NE(shape, nullptr);
    const size_t before = HistoryCount();
    // From the centre, 30 pixels right and 15 down: 1000 and 500 page units at 0.03.
    Drag(ToClient(POINT { 10000, 8000 }), ToClient(POINT { 11000, 8500 }));
    EXPECT_EQ(HistoryCount(), before + 1);
    EXPECT_EQ(shape->GetInt(tag::PX), 11000);
    EXPECT_EQ(shape->GetInt(tag::PY), 8500);
    EXPECT_EQ(shape->GetInt(tag::PA), 0);
    SavePicture(m_frame.GetSafeHwnd(), "tracker-moved");

    // Inside the frame beyond 3/8 of the larger side (2250) from the centre: a turn.
    const POINT centre { 11000, 8500 };
    const POINT corner { centre.x + 2700, centre.y - 1800 };
    Drag(ToClient(corner), ToClient(POINT { centre.x + 1800, centre.y - 2700 }), MK_SHIFT);
    EXPECT_EQ(HistoryCount(), before + 2);
    EXPECT_EQ(shape->GetInt(tag::PX), 11000) << "a turn keeps the centre";
    const int32_t angle = shape->GetInt(tag::PA);
    EXPECT_NE(angle, 0);
    EXPECT_EQ(angle % 450, 0) << "Shift snaps the turn to 45 degrees: " << angle;
    SavePicture(m_frame.GetSafeHwnd(), "tracker-turned");
}

// A move that loses the mouse to another window (a message box, another
// program's window taking it) ends where the object was last shown: one
// command, the window takes commands again, and a later click elsewhere on
// the page does not finish the old move there.
TEST_F(DrawWndInput, AMoveThatLosesTheMouseEndsWhereItWasShown)
{
    Glyph* shape = SelectedShape(10000, 8000, 6000, 4000);
    ASSERT_NE(shape, nullptr);
    const size_t before = HistoryCount();
    uitest::MouseMove(Draw(), ToClient(POINT { 10000, 8000 }));
    uitest::MouseDown(Draw(), ToClient(POINT { 10000, 8000 }));
    for (int i = 1; i <= 4; ++i)
        uitest::MouseMove(Draw(), ToClient(POINT { 10000 + i * 250, 8000 + i * 125 }), MK_LBUTTON);
    uitest::Pump();
    ASSERT_TRUE(m_draw->GetTracker().IsPressed());
    ::SetCapture(m_frame.GetSafeHwnd());
    uitest::Pump();
    ::ReleaseCapture();
    uitest::Pump();
    EXPECT_FALSE(m_draw->GetTracker().IsPressed());
    EXPECT_FALSE(m_draw->GetCurrentTool()->IsPressed());
    EXPECT_EQ(HistoryCount(), before + 1);
    EXPECT_EQ(shape->GetInt(tag::PX), 11000);
    EXPECT_EQ(shape->GetInt(tag::PY), 8500);
    const bool grid = m_draw->GetLayout().IsGridVisible();
    ::SendMessage(Draw(), WM_COMMAND, kCmdGrid, 0);
    EXPECT_NE(m_draw->GetLayout().IsGridVisible(), grid) << "the window takes commands again";
    ::SendMessage(Draw(), WM_COMMAND, kCmdGrid, 0);

    uitest::Click(Draw(), ToClient(POINT { 22000, 17000 }));
    EXPECT_EQ(shape->GetInt(tag::PX), 11000) << "the click does not finish the old move";
    EXPECT_EQ(HistoryCount(), before + 1);
}

// The dark pixels (red, green and blue summing below 300; the shapes' blue
// sums to 368) on the window's row through a client point, strictly between
// two client x positions.
int DarkPixelsAcross(HWND window, POINT left, POINT right)
{
    const lum::user::WindowPixels pixels = lum::user::GrabWindowPixels(window);
    RECT frame {};
    ::GetWindowRect(window, &frame);
    ::ClientToScreen(window, &left);
    ::ClientToScreen(window, &right);
    const int y = left.y - frame.top;
    int dark = 0;
    for (int x = left.x - frame.left + 1; x < right.x - frame.left; ++x) {
        if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height)
            continue;
        const COLORREF c = pixels.ColorAt(x, y);
        dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 300;
    }
    return dark;
}

// The move zone's circle (3/8 of the larger side) shows inside the frame of a
// selection, also when only the frame's area is repainted: on the row through
// the centre it crosses twice between the frame's edges.
TEST_F(DrawWndInput, TheSelectionFrameShowsTheMoveCircle)
{
    Glyph* shape = AddShape(10000, 8000, 6000, 4000);
    SelectedGlyph::Instance().Clear();
    m_draw->GetTracker().UpdateFromSelection();
    m_draw->Invalidate(FALSE);
    uitest::Pump();
    // A little inside the shape's outline and the frame's handles.
    const POINT left = ToClient(POINT { 10000 - 2700, 8000 }), right = ToClient(POINT { 10000 + 2700, 8000 });
    EXPECT_EQ(DarkPixelsAcross(Draw(), left, right), 0) << "nothing dark inside the shape before the selection";
    uitest::Click(Draw(), ToClient(POINT { 10000 - 6000 / 4, 8000 }));
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), shape);
    uitest::Pump();
    EXPECT_GE(DarkPixelsAcross(Draw(), left, right), 2);
    SavePicture(m_frame.GetSafeHwnd(), "tracker-move-circle");
}

TEST_F(DrawWndInput, AResizeNeverGoesBelowEightyAndEscapeLeavesNoCommand)
{
    Glyph* shape = SelectedShape(10000, 8000, 6000, 4000);
    ASSERT_NE(shape, nullptr);
    const size_t before = HistoryCount();
    // The bottom-right handle dragged far across the top-left one.
    Drag(ToClient(POINT { 13000, 10000 }), ToClient(POINT { 3000, 2000 }));
    EXPECT_EQ(HistoryCount(), before + 1);
    EXPECT_EQ(shape->GetInt(tag::PW), 80);
    EXPECT_EQ(shape->GetInt(tag::PH), 80);
    EXPECT_EQ(shape->GetInt(tag::PX) - 40, 7000) << "the opposite corner stays where it was";

    ASSERT_TRUE(EditController::Instance().Undo());
    m_draw->GetTracker().UpdateFromSelection();
    const size_t undone = HistoryCount();
    // Esc in the middle of a drag: the frame comes back, nothing is recorded.
    const POINT from = ToClient(POINT { 10000, 8000 });
    uitest::MouseMove(Draw(), from);
    uitest::MouseDown(Draw(), from);
    uitest::MouseMove(Draw(), POINT { from.x + 40, from.y + 40 }, MK_LBUTTON);
    uitest::MouseMove(Draw(), POINT { from.x + 80, from.y + 60 }, MK_LBUTTON);
    EXPECT_TRUE(m_draw->GetTracker().HasOperation());
    Key(VK_ESCAPE);
    uitest::MouseUp(Draw(), POINT { from.x + 80, from.y + 60 });
    EXPECT_EQ(HistoryCount(), undone);
    EXPECT_EQ(shape->GetInt(tag::PX), 10000);
    EXPECT_EQ(shape->GetInt(tag::PW), 6000);
    EXPECT_FALSE(m_draw->GetTracker().HasOperation());
}

// A handle's outer half lies off the glyph: a click there keeps the
// selection (it is no click on empty page), and a drag from there resizes.
TEST_F(DrawWndInput, AClickOnAHandleOffTheGlyphKeepsTheSelection)
{
    Glyph* shape = SelectedShape(10000, 8000, 6000, 4000);
    ASSERT_NE(shape, nullptr);
    // 3 pixels (100 page units) beyond the bottom-right corner.
    const POINT outside { 13100, 10100 };
    ASSERT_EQ(shape->HitTest(&outside), nullptr) << "the point lies off the shape";
    ASSERT_NE(m_draw->GetTracker().HitHandle(outside), kHandleNone);
    uitest::Click(Draw(), ToClient(outside));
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), shape) << "the selection stays";
    const size_t before = HistoryCount();
    // The top-left handle's outer half (a press there right after the click
    // would be a double click).
    Drag(ToClient(POINT { 6900, 5900 }), ToClient(POINT { 5900, 4900 }));
    EXPECT_EQ(HistoryCount(), before + 1);
    EXPECT_GT(shape->GetInt(tag::PW), 6000) << "the handle resized the shape";
    // A click on empty page well away from the frame clears the selection.
    uitest::Click(Draw(), ToClient(POINT { 22000, 17000 }));
    EXPECT_TRUE(SelectedGlyph::Instance().GetList().IsEmpty());
}

TEST_F(DrawWndInput, ATextClickOpensTheBoxAndTypingWithAnInputMethodMakesOneCommand)
{
    TextStyle style;
    style.text = "";
    style.face1 = "DejaVu Sans";
    style.fontSize = 600;
    style.color = 0xFF202020;
    ToolSettings::Instance().SetText(&style, 0, nullptr, false);
    m_draw->SetTool(kToolCreate);
    const size_t before = HistoryCount();
    const POINT at = ToClient(POINT { 8000, 6000 });
    uitest::MouseMove(Draw(), at);
    uitest::MouseDown(Draw(), at);
    uitest::MouseMove(Draw(), POINT { at.x + 2, at.y + 1 }, MK_LBUTTON);
    uitest::MouseUp(Draw(), POINT { at.x + 2, at.y + 1 });
    ASSERT_TRUE(m_draw->IsInPlaceVisible()) << "a click under 4 pixels opens the box";
    Glyph* typed = m_draw->GetCreateTool().GetNewGlyph();
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetInt(tag::PW), CreateTool::kClickTextWidth);
    EXPECT_EQ(Layer()->GetChildCount(), 0u) << "the glyph is added when the text is committed";

    lum::user::InjectKey('A', true, U"a");
    lum::user::InjectKey('A', false);
    lum::user::InjectKey('B', true, U"b");
    lum::user::InjectKey('B', false);
    uitest::Pump();
    lum::user::InjectComposition(U"にほん");
    lum::user::InjectCommittedText(U"日本");
    uitest::Pump();
    SavePicture(m_frame.GetSafeHwnd(), "text-typing");
    Key(VK_RETURN);
    EXPECT_FALSE(m_draw->IsInPlaceVisible());
    ASSERT_EQ(Layer()->GetChildCount(), 1u);
    EXPECT_STREQ(Layer()->GetChild(0)->GetString(tag::Text), "ab日本");
    EXPECT_EQ(HistoryCount(), before + 1);
    uitest::Pump();
    SavePicture(m_frame.GetSafeHwnd(), "text-committed");

    // Esc in a second box leaves no glyph and an empty selection.
    m_draw->SetTool(kToolSelect);
    m_draw->SetTool(kToolCreate);
    ToolSettings::Instance().SetText(&style, 0, nullptr, false);
    uitest::Click(Draw(), ToClient(POINT { 8000, 12000 }));
    ASSERT_TRUE(m_draw->IsInPlaceVisible());
    lum::user::InjectKey('C', true, U"c");
    lum::user::InjectKey('C', false);
    Key(VK_ESCAPE);
    EXPECT_FALSE(m_draw->IsInPlaceVisible());
    EXPECT_EQ(Layer()->GetChildCount(), 1u);
    EXPECT_TRUE(SelectedGlyph::Instance().GetList().IsEmpty());
    EXPECT_EQ(HistoryCount(), before + 1);
}

// Remembers the decoration editor's messages instead of showing them.
class PlacementMessages : public DecorPrompts {
public:
    PlacementMessages() { SetDecorPrompts(this); }
    ~PlacementMessages() override { SetDecorPrompts(nullptr); }
    int Show(CWnd*, const std::string& text, UINT) override
    {
        said.push_back(text);
        return IDOK;
    }
    std::vector<std::string> said;
};

// A click with an illustration or picture that cannot be read placed an
// empty glyph or silently nothing: now it places nothing and says why, naming
// the file; an illustration that reads is placed by the same click.
TEST_F(DrawWndInput, AClickWithAnIllustrationThatCannotBeReadSaysSoAndPlacesNothing)
{
    PlacementMessages messages;
    const std::string broken = (m_folder / "broken.png").string();
    {
        std::ofstream out(broken, std::ios::binary);
        out << "\x89PNG\r\n\x1A\n" << std::string(600, '\x5A');
    }
    const std::string good = (m_folder / "star.png").string();
    {
        TImage star;
        ASSERT_TRUE(star.Create(40, 40, 32));
        std::memset(star.GetBits(), 0x40, star.GetSize());
        TImagePNG writer;
        ASSERT_GE(star.SetImage(&writer, good.c_str(), 1), 0);
    }
    const struct {
        bool stamp;
        std::string path;
        const char* name;
    } kCases[] = { { true, broken, "broken.png" },
                   { true, (m_folder / "gone.png").string(), "gone.png" },
                   { false, broken, "broken.png" },
                   { true, good, nullptr } };
    size_t placed = 0;
    int32_t across = 4000;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        if (c.stamp)
            ToolSettings::Instance().SetStampImage(c.path.c_str());
        else
            ToolSettings::Instance().SetImageFile(c.path.c_str());
        m_draw->SetTool(kToolCreate);
        const size_t before = HistoryCount();
        messages.said.clear();
        // Each click elsewhere: two at one place would make a double click.
        across += 4000;
        uitest::Click(Draw(), ToClient(POINT { across, 7000 }));
        uitest::Pump();
        if (!c.name) {
            EXPECT_TRUE(messages.said.empty());
            EXPECT_EQ(Layer()->GetChildCount(), ++placed);
            EXPECT_EQ(HistoryCount(), before + 1);
            continue;
        }
        ASSERT_EQ(messages.said.size(), 1u);
        EXPECT_NE(messages.said[0].find(c.name), std::string::npos) << messages.said[0];
        EXPECT_NE(messages.said[0].find("nothing was placed"), std::string::npos) << messages.said[0];
        EXPECT_EQ(Layer()->GetChildCount(), placed);
        EXPECT_EQ(HistoryCount(), before);
        EXPECT_EQ(ToolSettings::Instance().mode, ToolSettings::kNothing) << "the tool is put down";
    }
}

// A paste whose picture bytes did not decode placed a black box that the
// save put into the photo: the picture is left out and the paste says so; the
// rest of the paste (here a shape) lands as it was copied. A stream cut short
// pasted nothing without a word: it says so too.
TEST_F(DrawWndInput, APasteOfDataThatDoesNotDecodeSaysSoAndPlacesNoBlackBox)
{
    PlacementMessages messages;
    const std::string picture = (m_folder / "copied.jpg").string();
    ASSERT_TRUE(WriteTestPhoto(picture, 64, 48, RGB(20, 40, 200)));
    GlyphComposite source;
    source.AddChild(CreatePictureGlyph(6000, 6000, 6400, 4800, 0, picture.c_str(), 0).release());
    source.AddChild(CreateShapeGlyph(GlyphTag("STRC"), 15000, 9000, 2000, 2000, 0, 0, 40, 0xFF000000, 2,
        0xFF3060E0).release());
    ASSERT_EQ(source.GetChildCount(), 2u);
    GlyphList both;
    source.CollectChildren(both, true);
    CMemFile file;
    ASSERT_EQ(WriteGlyphSelection(&file, both), S_OK);
    std::vector<uint8_t> whole(size_t(file.GetLength()));
    file.SeekToBegin();
    file.Read(whole.data(), UINT(whole.size()));
    const uint8_t jpeg[] = { 0xFF, 0xD8, 0xFF };
    const size_t pictureAt
        = size_t(std::search(whole.begin(), whole.end(), std::begin(jpeg), std::end(jpeg)) - whole.begin());
    ASSERT_GT(whole.size() - pictureAt, 48u);

    const struct {
        const char* name;
        bool cutShort;
        const char* said;
        size_t placed;
    } kCases[] = { { "picture damaged", false, "1 pasted picture", 1 },
                   { "stream cut short", true, "nothing was pasted", 0 } };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = whole;
        if (c.cutShort)
            bytes.resize(pictureAt + 20);
        else
            std::fill(bytes.begin() + std::ptrdiff_t(pictureAt) + 3, bytes.begin() + std::ptrdiff_t(pictureAt) + 48,
                uint8_t('Z'));
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        ASSERT_NE(SetClipboardData(GlyphClipboardFormat(), block), nullptr);
        CloseClipboard();

        messages.said.clear();
        const size_t before = Layer()->GetChildCount();
        ::SendMessage(Draw(), WM_COMMAND, ID_EDIT_PASTE, 0);
        uitest::Pump();
        ASSERT_EQ(messages.said.size(), 1u);
        EXPECT_NE(messages.said[0].find(c.said), std::string::npos) << messages.said[0];
        ASSERT_EQ(Layer()->GetChildCount(), before + c.placed) << "the shape at most, never the picture";
        // Where the picture would have landed the photo shows, not a black box.
        const POINT where = ToClient(POINT { 6200, 6200 });
        EXPECT_NE(uitest::Shot(Draw()).Client(where.x, where.y), RGB(0, 0, 0));
    }
}

TEST_F(DrawWndInput, ASecondClickOnASelectedTextEditsItInPlaceAndAnUnchangedTextMakesNoCommand)
{
    TextStyle style;
    style.text = "Hello";
    style.face1 = "DejaVu Sans";
    style.fontSize = 600;
    ToolSettings::Instance().SetText(&style, 0, nullptr, false);
    std::unique_ptr<Glyph> text = ToolSettings::Instance().CreateGlyph(9000, 7000, 6000, 1500, 0);
    ASSERT_TRUE(text);
    ToolSettings::Instance().TakeMode();
    Glyph* raw = text.get();
    ASSERT_TRUE(EditController::Instance().InsertGlyph(Layer(), text.release()));
    const size_t before = HistoryCount();
    ASSERT_EQ(m_draw->GetSelectTool().CanEditText(), raw);
    ::SendMessage(Draw(), WM_COMMAND, kCmdTextEdit, 0);
    ASSERT_TRUE(m_draw->IsInPlaceVisible());
    Key(VK_RETURN);
    EXPECT_EQ(HistoryCount(), before) << "committing an unchanged text";

    // The delayed second click opens the box through the same command.
    uitest::Click(Draw(), ToClient(POINT { 9000, 7000 }));
    ASSERT_TRUE(lum::test::WaitFor(
        [&] {
            uitest::Pump();
            return m_draw->IsInPlaceVisible();
        },
        3000, "the in-place box"));
    Key(VK_END);
    lum::user::InjectKey('X', true, U"x");
    lum::user::InjectKey('X', false);
    Key(VK_RETURN);
    EXPECT_EQ(HistoryCount(), before + 1);
    EXPECT_STREQ(raw->GetString(tag::Text), "Hellox");
}

TEST_F(DrawWndInput, TwoPenDragsMakeOneGlyphAndShiftDrawsAStraightSegment)
{
    PenStyle pen;
    pen.kind = GlyphTag("PNSD");
    pen.width = 120;
    pen.color = 0xFF1020C0;
    pen.brushMode = 1;
    ToolSettings::Instance().SetPen(pen);
    m_draw->SetTool(TOOL_FREE_HAND);
    const size_t before = HistoryCount();
    Drag(ToClient(POINT { 5000, 5000 }), ToClient(POINT { 9000, 7000 }));
    Drag(ToClient(POINT { 5000, 9000 }), ToClient(POINT { 9000, 12000 }));
    ASSERT_NE(m_draw->GetPenTool().GetStroke(), nullptr);
    SavePicture(m_frame.GetSafeHwnd(), "pen-live");
    EXPECT_EQ(Layer()->GetChildCount(), 0u) << "the stroke is still being drawn";
    m_draw->RefreshTool();
    uitest::Pump();
    ASSERT_EQ(Layer()->GetChildCount(), 1u);
    EXPECT_EQ(HistoryCount(), before + 1);
    EXPECT_TRUE(SelectedGlyph::Instance().GetList().IsEmpty()) << "the new pen glyph is not selected";
    SavePicture(m_frame.GetSafeHwnd(), "pen-committed");

    // Shift from the press: only the press and the release point.
    Drag(ToClient(POINT { 12000, 4000 }), ToClient(POINT { 18000, 10000 }), MK_SHIFT);
    const PenStroke* stroke = m_draw->GetPenTool().GetStroke();
    ASSERT_NE(stroke, nullptr);
    ASSERT_EQ(stroke->GetCount(), 2);
    const POINT end = stroke->GetPoints()[1];
    const POINT expected = ToPage(ToClient(POINT { 18000, 10000 }));
    EXPECT_EQ(end.x, expected.x);
    EXPECT_EQ(end.y, expected.y);

    // A single click leaves one point, which is not committed.
    m_draw->RefreshTool();
    const size_t afterLine = HistoryCount();
    uitest::Click(Draw(), ToClient(POINT { 20000, 15000 }));
    m_draw->RefreshTool();
    EXPECT_EQ(HistoryCount(), afterLine);
}

// The wheel in the middle of a pen drag ends the stroke (the page scrolls
// under it): what was drawn becomes a glyph, and the window lets the mouse
// go, so that the next click anywhere reaches the window it is aimed at.
TEST_F(DrawWndInput, TheWheelDuringAPenDragEndsTheStrokeAndLetsTheMouseGo)
{
    PenStyle pen;
    pen.kind = GlyphTag("PNSD");
    pen.width = 120;
    pen.color = 0xFF1020C0;
    pen.brushMode = 1;
    ToolSettings::Instance().SetPen(pen);
    m_draw->SetTool(TOOL_FREE_HAND);
    for (int i = 0; i < 3; ++i)
        m_draw->SendMessage(WM_COMMAND, 30002);
    uitest::Pump();
    const POINT from = ToClient(POINT { 5000, 5000 });
    uitest::MouseMove(Draw(), from);
    uitest::MouseDown(Draw(), from);
    for (int i = 1; i <= 4; ++i)
        uitest::MouseMove(Draw(), POINT { from.x + 20 * i, from.y + 10 * i }, MK_LBUTTON);
    ASSERT_EQ(::GetCapture(), Draw());
    lum::user::InjectWheel(uitest::ToScreen(Draw(), POINT { from.x + 80, from.y + 40 }), -WHEEL_DELTA, MK_LBUTTON);
    uitest::Pump();
    EXPECT_EQ(Layer()->GetChildCount(), 1u) << "the stroke so far is a glyph";
    for (int i = 5; i <= 8; ++i)
        uitest::MouseMove(Draw(), POINT { from.x + 20 * i, from.y + 10 * i }, MK_LBUTTON);
    uitest::MouseUp(Draw(), POINT { from.x + 160, from.y + 80 });
    uitest::Pump();
    EXPECT_NE(::GetCapture(), Draw()) << "the mouse is free again";
    m_draw->RefreshTool();
    EXPECT_EQ(Layer()->GetChildCount(), 1u);
    m_draw->SetTool(kToolSelect);
}

TEST_F(DrawWndInput, ArrowKeysMoveTenOrOnePixelAndEscapeMovesNothing)
{
    Glyph* shape = SelectedShape(10000, 8000, 4000, 4000);
    ASSERT_NE(shape, nullptr);
    const int32_t tenPixels = ::MulDiv(10, Page()->GetLogicalWidth(), Page()->GetViewWidth());
    const int32_t onePixel = ::MulDiv(1, Page()->GetLogicalWidth(), Page()->GetViewWidth());
    const size_t before = HistoryCount();
    Key(VK_LEFT);
    EXPECT_EQ(m_draw->GetCurrentTool()->GetKind(), kToolKeyMove);
    Key(VK_RETURN);
    EXPECT_EQ(m_draw->GetCurrentTool()->GetKind(), kToolSelect);
    EXPECT_EQ(HistoryCount(), before + 1);
    EXPECT_EQ(shape->GetInt(tag::PX), 10000 - tenPixels);

    lum::user::InjectKey(VK_SHIFT, true);
    Key(VK_LEFT);
    lum::user::InjectKey(VK_SHIFT, false);
    Key(VK_RETURN);
    EXPECT_EQ(shape->GetInt(tag::PX), 10000 - tenPixels - onePixel);
    EXPECT_EQ(HistoryCount(), before + 2);

    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_ESCAPE);
    EXPECT_EQ(m_draw->GetCurrentTool()->GetKind(), kToolSelect);
    EXPECT_EQ(HistoryCount(), before + 2);
    EXPECT_EQ(shape->GetInt(tag::PY), 8000);

    // A click while moving by keyboard ends the move with its command; the
    // click itself does not reach the window (the selection stays).
    Key(VK_RIGHT);
    uitest::Click(Draw(), ToClient(POINT { 20000, 15000 }));
    EXPECT_EQ(m_draw->GetCurrentTool()->GetKind(), kToolSelect);
    EXPECT_EQ(HistoryCount(), before + 3);
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), shape);
}

// Shift pressed an odd number of times (a capital typed into a text, a
// Shift+arrow nudge) leaves its toggle bit set: the Delete key still deletes,
// and Shift+Delete, which is not Delete, still leaves the selection alone.
TEST_F(DrawWndInput, DeleteDeletesTheSelectionWhateverShiftWasPressedBefore)
{
    for (int shiftPresses = 0; shiftPresses < 3; ++shiftPresses) {
        // Each at a place of its own: two clicks at one point make a double click.
        Glyph* shape = SelectedShape(5000 + 7000 * shiftPresses, 8000, 4000, 4000);
        ASSERT_NE(shape, nullptr);
        for (int i = 0; i < shiftPresses; ++i)
            Key(VK_SHIFT);
        ASSERT_EQ(::GetKeyState(VK_SHIFT) < 0, false);
        lum::user::InjectKey(VK_SHIFT, true);
        Key(VK_DELETE);
        lum::user::InjectKey(VK_SHIFT, false);
        uitest::Pump();
        EXPECT_EQ(Layer()->GetChildCount(), 1u) << "Shift+Delete deleted, after " << shiftPresses << " Shift presses";
        Key(VK_DELETE);
        EXPECT_EQ(Layer()->GetChildCount(), 0u) << "Delete kept the selection, after " << shiftPresses
                                                << " Shift presses";
        EXPECT_TRUE(SelectedGlyph::Instance().GetList().IsEmpty());
    }
}

TEST_F(DrawWndInput, TheGridShowsAndMovesSnapToIt)
{
    ::SendMessage(Draw(), WM_COMMAND, kCmdGrid, 0);
    EXPECT_TRUE(m_draw->GetLayout().IsGridVisible());
    EXPECT_TRUE(Page()->snap);
    uitest::Pump();
    const std::string shot = SavePicture(m_frame.GetSafeHwnd(), "grid");
    EXPECT_FALSE(shot.empty());
    // 500 page units are 15 pixels at zoom 100: single blue dots.
    const uitest::Shot pixels(Draw());
    const POINT dot = ToClient(POINT { 5000, 5000 });
    EXPECT_EQ(pixels.Client(dot.x, dot.y), RGB(0, 0, 0xFF));

    Glyph* shape = SelectedShape(10100, 8100, 4000, 4000);
    ASSERT_NE(shape, nullptr);
    Drag(ToClient(POINT { 10100, 8100 }), ToClient(POINT { 11500, 8400 }));
    EXPECT_EQ((shape->GetInt(tag::PX) - 2000) % 500, 0) << shape->GetInt(tag::PX);
    ::SendMessage(Draw(), WM_COMMAND, kCmdGrid, 0);
    EXPECT_FALSE(m_draw->GetLayout().IsGridVisible());
}

TEST_F(DrawWndInput, ARightClickSelectsTheGlyphUnderThePointerBeforeTheMenu)
{
    Glyph* left = AddShape(6000, 8000, 3000, 3000);
    Glyph* right = AddShape(16000, 8000, 3000, 3000);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), right);
    // The menu is tracked modally: close it as soon as it shows.
    const POINT at = ToClient(POINT { 6000, 8000 });
    lum::user::InjectMouse(WM_MOUSEMOVE, uitest::ToScreen(Draw(), at));
    lum::user::InjectMouse(WM_RBUTTONDOWN, uitest::ToScreen(Draw(), at), MK_RBUTTON);
    uitest::Pump();
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), left);
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetCount(), 1u);
    // A menu asked for from the keyboard is not shown (and does not block).
    ::SendMessage(Draw(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Draw()), MAKELPARAM(-1, -1));
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), left);
}

TEST_F(DrawWndInput, TabletPressureSetsTheWidthOfEachPoint)
{
    PenStyle pen;
    pen.kind = GlyphTag("PNSD");
    pen.width = 255;
    pen.color = 0xFF000000;
    pen.brushMode = 1;
    ToolSettings::Instance().SetPen(pen);
    m_draw->SetTool(TOOL_FREE_HAND);
    const POINT from = ToClient(POINT { 6000, 6000 });
    const double pressures[] = { 0.2, 0.6, 1.0 };
    lum::user::InjectMouse(WM_MOUSEMOVE, uitest::ToScreen(Draw(), from));
    lum::user::InjectTabletPacket(uitest::ToScreen(Draw(), from), 0.1);
    lum::user::InjectMouse(WM_LBUTTONDOWN, uitest::ToScreen(Draw(), from), MK_LBUTTON);
    uitest::Pump();
    for (int i = 0; i < 3; ++i) {
        const POINT p { from.x + 20 * (i + 1), from.y + 10 * (i + 1) };
        lum::user::InjectTabletPacket(uitest::ToScreen(Draw(), p), pressures[i]);
        lum::user::InjectMouse(WM_MOUSEMOVE, uitest::ToScreen(Draw(), p), MK_LBUTTON);
        uitest::Pump();
    }
    // A packet far from the pointer (more than 10 mm) is dropped.
    lum::user::InjectTabletPacket(uitest::ToScreen(Draw(), POINT { from.x + 600, from.y }), 1.0);
    lum::user::InjectMouse(WM_MOUSEMOVE, uitest::ToScreen(Draw(), POINT { from.x + 80, from.y + 40 }), MK_LBUTTON);
    uitest::Pump();
    lum::user::InjectMouse(WM_LBUTTONUP, uitest::ToScreen(Draw(), POINT { from.x + 80, from.y + 40 }));
    uitest::Pump();
    const PenStroke* stroke = m_draw->GetPenTool().GetStroke();
    ASSERT_NE(stroke, nullptr);
    ASSERT_GE(stroke->GetCount(), 4);
    const int32_t* widths = stroke->GetValues();
    EXPECT_EQ(widths[1], 255 * 51 / 255);
    EXPECT_EQ(widths[2], 255 * 153 / 255);
    EXPECT_EQ(widths[3], 255);
    for (int i = 0; i < stroke->GetCount(); ++i)
        EXPECT_LT(std::abs(stroke->GetPoints()[i].x - 6000), 3000) << i;
    m_draw->RefreshTool();
}

// How many pixels of what the window shows differ from what it shows once
// every page is drawn afresh: whatever a change left behind.
int StalePixels(DrawWnd& draw)
{
    uitest::Pump();
    const lum::user::WindowPixels shown = lum::user::GrabWindowPixels(draw.GetSafeHwnd());
    draw.GetLayout().RenderAll();
    ::InvalidateRect(draw.GetSafeHwnd(), nullptr, FALSE);
    uitest::Pump();
    const lum::user::WindowPixels fresh = lum::user::GrabWindowPixels(draw.GetSafeHwnd());
    if (shown.width != fresh.width || shown.height != fresh.height)
        return -1;
    int stale = 0;
    for (size_t i = 0; i < shown.pixels.size(); ++i)
        stale += shown.pixels[i] != fresh.pixels[i];
    return stale;
}

TEST_F(DrawWndInput, AResizedWindowShowsThePageOnceWhereItNowStands)
{
    const struct {
        const char* name;
        int width, height;
    } sizes[] = { { "smaller", 860, 600 }, { "larger", 900, 700 }, { "narrow", 500, 700 } };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.name);
        m_draw->MoveWindow(0, 0, size.width, size.height);
        EXPECT_EQ(StalePixels(*m_draw), 0);
        SavePicture(m_frame.GetSafeHwnd(), std::string("resized-") + size.name);
    }
}

TEST_F(DrawWndInput, ATextWithAThickOutlineTurnedLeavesNoOutlineBehind)
{
    TextStyle style;
    style.text = "WIDE";
    style.face1 = style.face2 = "DejaVu Sans";
    style.fontSize = 2000;
    style.autoSize = true; // the letters reach the box's edges
    style.color = 0xFFFFFFFF;
    style.edge1Width = 150;
    style.edge1Color = 0xFF000000;
    style.edge2Width = 150;
    style.edge2Color = 0xFF2040F0;
    Glyph* text = CreateTextExGlyph(10000, 8000, 9000, 3000, 0, style, nullptr).release();
    ASSERT_TRUE(EditController::Instance().InsertGlyph(Layer(), text));
    SelectedGlyph::Instance().Select(text);
    m_draw->GetTracker().UpdateFromSelection();
    uitest::Pump();
    ASSERT_EQ(StalePixels(*m_draw), 0);

    // Turned by its corner, well beyond 3/8 of its width from the centre.
    const POINT corner { 10000 + 4300, 8000 - 1300 };
    Drag(ToClient(corner), ToClient(POINT { 10000 + 1300, 8000 - 4300 }));
    ASSERT_NE(text->GetInt(tag::PA), 0);
    SavePicture(m_frame.GetSafeHwnd(), "outlined-text-turned");
    EXPECT_EQ(StalePixels(*m_draw), 0);
}

} // namespace

namespace {

// The cursor of the program's resources, as the drawing window loads it.
HCURSOR DrawingCursorOf(int32_t id) { return ::LoadCursor(ToolkitResources(), MAKEINTRESOURCE(id)); }

// The cursor's picture on a light ground, as rows of pixels.
std::vector<COLORREF> CursorPicture(HCURSOR cursor)
{
    TImage canvas;
    canvas.Create(32, 32, DUZO_PF_24BIT);
    HDC dc = canvas.GetDC();
    const RECT all { 0, 0, 32, 32 };
    HBRUSH light = ::CreateSolidBrush(RGB(200, 210, 220));
    ::FillRect(dc, &all, light);
    ::DeleteObject(light);
    ::DrawIconEx(dc, 0, 0, cursor, 32, 32, 0, nullptr, DI_NORMAL);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            pixels.push_back(::GetPixel(dc, x, y));
    canvas.ReleaseDC();
    return pixels;
}

} // namespace

// Every place and tool shows its own cursor: the selection frame's move, turn
// and eight size handles, each kind of object the creation tool makes, and
// each pen kind; every cursor is a picture of its own.
TEST_F(DrawWndInput, EachHandleToolAndPenKindShowsACursorOfItsOwn)
{
    Glyph* shape = SelectedShape(10000, 8000, 6000, 4000);
    ASSERT_NE(shape, nullptr);
    ToolSettings& settings = ToolSettings::Instance();
    struct Case {
        const char* name;
        int32_t tool;       // the drawing window's tool
        int32_t mode;       // the creation tool's mode
        int32_t penCursor;  // the pen palette's category
        POINT at;           // page point under the pointer
        int32_t cursor;
    } const cases[] = {
        { "move", 3, 0, 0, { 10000, 8000 }, IDC_DRAW_MOVE },
        { "turn", 3, 0, 0, { 12700, 9800 }, IDC_DRAW_ROTATE },
        { "right edge", 3, 0, 0, { 13000, 8000 }, IDC_DRAW_SIZE_WE },
        { "left edge", 3, 0, 0, { 7000, 8000 }, IDC_DRAW_SIZE_WE },
        { "top edge", 3, 0, 0, { 10000, 6000 }, IDC_DRAW_SIZE_NS },
        { "bottom edge", 3, 0, 0, { 10000, 10000 }, IDC_DRAW_SIZE_NS },
        { "top left", 3, 0, 0, { 7000, 6000 }, IDC_DRAW_SIZE_NWSE },
        { "bottom right", 3, 0, 0, { 13000, 10000 }, IDC_DRAW_SIZE_NWSE },
        { "top right", 3, 0, 0, { 13000, 6000 }, IDC_DRAW_SIZE_NESW },
        { "bottom left", 3, 0, 0, { 7000, 10000 }, IDC_DRAW_SIZE_NESW },
        { "text", 2, ToolSettings::kText, 0, { 20000, 15000 }, IDC_DRAW_CREATE_TEXT },
        { "decorated text", 2, ToolSettings::kDecoratedText, 0, { 20000, 15000 }, IDC_DRAW_CREATE_TEXT },
        { "picture", 2, ToolSettings::kPicture, 0, { 20000, 15000 }, IDC_DRAW_CREATE_PICTURE },
        { "stamp", 2, ToolSettings::kStamp, 0, { 20000, 15000 }, IDC_DRAW_CREATE_STAMP },
        { "postmark", 2, ToolSettings::kPostmark, 0, { 20000, 15000 }, IDC_DRAW_CREATE_STAMP },
        { "shape", 2, ToolSettings::kShape, 0, { 20000, 15000 }, IDC_DRAW_CREATE_SHAPE },
        { "favourite pen", 4, 0, 0, { 20000, 15000 }, IDC_DRAW_PEN },
        { "basic pen", 4, 0, 1, { 20000, 15000 }, IDC_DRAW_PEN },
        { "edged pen", 4, 0, 2, { 20000, 15000 }, IDC_DRAW_PEN_EDGED },
        { "crayon", 4, 0, 3, { 20000, 15000 }, IDC_DRAW_PEN_CRAYON },
        { "pattern pen", 4, 0, 4, { 20000, 15000 }, IDC_DRAW_PEN_PATTERN },
        { "neon pen", 4, 0, 5, { 20000, 15000 }, IDC_DRAW_PEN_NEON },
        { "marker", 4, 0, 6, { 20000, 15000 }, IDC_DRAW_PEN_MARKER },
        { "eraser", 4, 0, 7, { 20000, 15000 }, IDC_DRAW_PEN_ERASER },
        { "texture brush", 4, 0, 8, { 20000, 15000 }, IDC_DRAW_PEN_TEXTURE },
        { "paper pen", 4, 0, 9, { 20000, 15000 }, IDC_DRAW_PEN_PAPER },
    };
    std::vector<std::pair<int32_t, std::vector<COLORREF>>> pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tool == 3) {
            m_draw->SetTool(3);
            SelectedGlyph::Instance().Select(shape);
            m_draw->GetTracker().UpdateFromSelection();
        } else {
            SelectedGlyph::Instance().Clear();
            m_draw->GetTracker().UpdateFromSelection();
            settings.mode = c.mode;
            settings.penCursorKind = c.penCursor;
            m_draw->SetTool(c.tool);
        }
        // Away and back, so that the pointer enters the point afresh.
        lum::user::InjectMouse(WM_MOUSEMOVE, uitest::ToScreen(Draw(), ToClient(POINT { 26000, 19000 })));
        lum::user::InjectMouse(WM_MOUSEMOVE, uitest::ToScreen(Draw(), ToClient(c.at)));
        uitest::Pump();
        const HCURSOR expected = DrawingCursorOf(c.cursor);
        ASSERT_NE(expected, nullptr) << "the resources lack cursor " << c.cursor;
        ASSERT_NE(::GetCursor(), nullptr);
        // Each load makes a cursor of its own: the pictures are compared.
        const std::vector<COLORREF> picture = CursorPicture(expected);
        EXPECT_TRUE(CursorPicture(::GetCursor()) == picture) << "the window shows another cursor";
        if (std::none_of(pictures.begin(), pictures.end(), [&](const auto& p) { return p.first == c.cursor; }))
            pictures.emplace_back(c.cursor, picture);
    }
    settings.mode = 0;
    settings.penCursorKind = 0;
    m_draw->SetTool(3);
    // Each of the 19 cursors is a picture of its own, and shows something.
    EXPECT_EQ(pictures.size(), 19u);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const auto& [id, picture] = pictures[i];
        EXPECT_GT(std::count_if(picture.begin(), picture.end(), [](COLORREF c) { return c != RGB(200, 210, 220); }),
                  40)
            << "cursor " << id << " is nearly empty";
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(picture, pictures[j].second) << "cursors " << id << " and " << pictures[j].first << " look alike";
    }
    // All of them side by side, for a person to look at.
    lum::user::WindowPixels sheet;
    sheet.width = 40 * int(pictures.size());
    sheet.height = 40;
    sheet.pixels.assign(size_t(sheet.width) * sheet.height, 0xFFC8D2DCu);
    for (size_t i = 0; i < pictures.size(); ++i)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const COLORREF c = pictures[i].second[size_t(y) * 32 + x];
                sheet.pixels[size_t(y + 4) * sheet.width + 40 * i + x + 4]
                    = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            }
    setenv("LUM_TEST_OUTPUT", LUM_TEST_OUTPUT_DIR, 0);
    lum::user::SaveTestPicture(sheet, "editor-drawing-cursors");
}
