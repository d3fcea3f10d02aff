/*
 * Checks what the selection holds after each operation and what it tells its listeners. The
 * fixture registers a fake window on the shared selection, each test changes the selection, and
 * the recorded messages are compared with the lists. In wParam the low word counts the selected
 * glyphs and the high word the locked ones, while the low word of lParam counts the selected
 * glyphs that share the first one's parent. The selection is a single shared instance, so it has
 * to be destroyed and created anew around each test.
 */
#include "TestGlyphs.h"

#include "editor/EditorMessages.h"
#include "editor/GlyphPage.h"
#include "editor/SelectedGlyph.h"

#include <gtest/gtest.h>

namespace lum::editor {
namespace {

using test::FakeWindow;
using test::MakeLeaf;
using test::Names;
using test::RecordingPoster;

class SelectedGlyphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SelectedGlyph::DestroyInstance();
        for (const char* name : { "A", "B", "C" })
            page.AddChild(MakeLeaf(name));
        a = page.GetChild(0);
        b = page.GetChild(1);
        c = page.GetChild(2);
        SelectedGlyph::Instance().AddListener(FakeWindow(7));
        // Emptied last, so that the tests count only the messages they cause themselves.
        poster.posted.clear();
    }
    // Runs before the page member is destroyed, so the selection is gone before the glyphs it
    // refers to.
    void TearDown() override { SelectedGlyph::DestroyInstance(); }

    SelectedGlyph& Sel() { return SelectedGlyph::Instance(); }

    RecordingPoster poster;
    GlyphPage page;
    Glyph* a {};
    Glyph* b {};
    Glyph* c {};
};

TEST_F(SelectedGlyphTest, SelectingNothingPostsTwiceWithZeroCounts)
{
    Sel().Select(nullptr);
    EXPECT_TRUE(Sel().GetList().IsEmpty());
    EXPECT_TRUE(Sel().GetCantSelectList().IsEmpty());
    ASSERT_EQ(poster.posted.size(), 2u);
    for (auto& m : poster.posted) {
        EXPECT_EQ(m.window, FakeWindow(7));
        EXPECT_EQ(m.message, WM_GLYPH_SELECTION_CHANGED);
        EXPECT_EQ(m.wParam, 0u);
        EXPECT_EQ(m.lParam, 0);
    }
}

TEST_F(SelectedGlyphTest, LockedGlyphsAreKeptApart)
{
    b->SetBool(tag::SelectionLock, true);
    Sel().Select(b);
    EXPECT_TRUE(Sel().GetList().IsEmpty());
    EXPECT_EQ(Names(Sel().GetCantSelectList()), "B");
    EXPECT_EQ(poster.posted.back().wParam, 0x00010000u);

    // The null entry is skipped and counted nowhere: two selected and one locked give 0x00010002.
    Sel().SelectList(GlyphList { a, b, nullptr, c });
    EXPECT_EQ(Names(Sel().GetList()), "A C");
    EXPECT_EQ(poster.posted.back().wParam, 0x00010002u);
    EXPECT_EQ(poster.posted.back().lParam, 0x00010002);

    // Toggle ignores the lock and empties the locked list.
    Sel().Toggle(nullptr, true);
    EXPECT_TRUE(Sel().GetList().IsEmpty());
    EXPECT_TRUE(Sel().GetCantSelectList().IsEmpty());
}

TEST_F(SelectedGlyphTest, ToggleAddOneAndCounts)
{
    Sel().SelectList(GlyphList { b, c });
    GlyphList ab { a, b };
    // With true, the list is toggled into the selection: B is there and leaves, A is missing and
    // goes to the end. With false, below, the list replaces the selection.
    Sel().Toggle(&ab, true);
    EXPECT_EQ(Names(Sel().GetList()), "C A");
    Sel().Toggle(&ab, false);
    EXPECT_EQ(Names(Sel().GetList()), "A B");
    Sel().SelectOne(c, true);
    EXPECT_EQ(Names(Sel().GetList()), "A B C");
    Sel().SelectOne(nullptr, true);
    EXPECT_TRUE(Sel().GetList().IsEmpty());

    EXPECT_TRUE(Sel().Add(a));
    EXPECT_FALSE(Sel().Add(a));
    poster.posted.clear();
    // False reports that A was already selected; B is added all the same.
    EXPECT_FALSE(Sel().AddList(GlyphList { b, a }));
    EXPECT_EQ(Names(Sel().GetList()), "A B");
    EXPECT_EQ(poster.posted.size(), 2u);

    // Three selected of which two share the first one's parent.
    GlyphPage other;
    Glyph* x = other.AddChild(MakeLeaf("X"));
    Sel().SelectList(GlyphList { a, x, c });
    EXPECT_EQ(LOWORD(poster.posted.back().wParam), 3);
    EXPECT_EQ(LOWORD(poster.posted.back().lParam), 2);

    RECT bounds {};
    EXPECT_TRUE(Sel().GetBounds(&bounds));

    Sel().RemoveListener(FakeWindow(7));
    poster.posted.clear();
    // This also lets go of X, which is destroyed with its page at the end of the test body.
    Sel().Clear();
    EXPECT_TRUE(poster.posted.empty());
}

TEST_F(SelectedGlyphTest, HiddenPhotoObjectsLeaveTheSelection)
{
    auto* photo = new GlyphGroup;
    Glyph* inside = photo->AddChild(MakeLeaf("P"));
    photo->SetBool(tag::PhotoObject, true);
    photo->SetInt(tag::Hidden, 0);
    page.AddChild(photo);

    Sel().SelectList(GlyphList { photo, inside, a });
    EXPECT_EQ(Sel().GetList().GetCount(), 3u);

    photo->SetInt(tag::Hidden, 1);
    // Setting the tag does not touch the selection; Notify is what drops the hidden glyphs.
    Sel().Notify();
    EXPECT_EQ(Names(Sel().GetList()), "A");

    // Selected alone, a glyph inside the hidden photo object goes too.
    Sel().Select(inside);
    EXPECT_TRUE(Sel().GetList().IsEmpty());

    photo->SetInt(tag::Hidden, 0);
    Sel().Select(inside);
    EXPECT_EQ(Names(Sel().GetList()), "P");

    GlyphList list { inside, photo, a };
    photo->SetInt(tag::Hidden, 2);
    // The return value counts the removed glyphs: the photo object and the one inside it, but not
    // A. A hidden value of 2 works like 1.
    EXPECT_EQ(DropLockedGlyphs(list), 2u);
    GlyphList orphan { MakeLeaf("O") };
    EXPECT_EQ(DropLockedGlyphs(orphan), 0u);
    // This leaf was never added to a page, so the test has to free it.
    delete orphan[0];
}

} // namespace
} // namespace lum::editor
