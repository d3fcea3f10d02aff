#include "editor/BrushTable.h"

#include "duzo_brush.h"

#include <gtest/gtest.h>

namespace lum::editor {
namespace {

// Deletions of counted brushes; outlives the table that the fixture destroys.
int deleted = 0;

class BrushTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BrushTable::Destroy();
        deleted = 0;
    }
    void TearDown() override { BrushTable::Destroy(); }
};

// Counts its deletions, so that sharing is seen to free the duplicate.
class CountedSolid : public TBrushSolid {
public:
    explicit CountedSolid(DWORD rgba) : TBrushSolid(rgba) { }
    ~CountedSolid() override { ++deleted; }
};

TEST_F(BrushTableTest, EqualBrushesShareOneIndex)
{
    BrushTable& table = BrushTable::Instance();
    EXPECT_EQ(table.GetCount(), 1);
    ASSERT_NE(table.GetBrush(0), nullptr);
    EXPECT_EQ(table.GetBrush(0)->GetType(), TBrush::kSolid);

    auto* red = new CountedSolid(0xFF0000FF);
    EXPECT_EQ(table.Register(red), 1);
    EXPECT_EQ(table.Register(new CountedSolid(0xFF0000FF)), 1);
    EXPECT_EQ(deleted, 1); // the second red, not the registered one
    EXPECT_EQ(table.GetBrush(1), red);
    EXPECT_EQ(table.Register(new TBrushSolid(0xFFFF0000)), 2);
    EXPECT_EQ(table.Register(new TBrushTopDownGradation(TColorGradation(TColor(0xFF0000FF), TColor(0xFFFF0000), 32))), 3);
    EXPECT_EQ(table.Register(new TBrushTopDownGradation(TColorGradation(TColor(0xFF0000FF), TColor(0xFFFF0000), 32))), 3);
    EXPECT_EQ(table.GetCount(), 4);

    // Equal to the default brush, yet an index of its own.
    EXPECT_EQ(table.Register(new TBrushSolid()), 4);
    EXPECT_TRUE(table.GetBrush(4)->IsEqualBrush(table.GetBrush(0)));
}

TEST_F(BrushTableTest, LookupsOutsideTheTableAnswerNoBrush)
{
    BrushTable& table = BrushTable::Instance();
    table.Register(new TBrushSolid(0xFF00FF00));
    for (int32_t index : { -1, 2, 1000, INT32_MIN, INT32_MAX })
        EXPECT_EQ(table.GetBrush(index), nullptr) << index;
    EXPECT_NE(table.GetBrush(1), nullptr);

    // No brush, or one the table already holds: nothing changes hands.
    EXPECT_EQ(table.Register(nullptr), 0);
    EXPECT_EQ(table.Register(table.GetBrush(1)), 1);
    EXPECT_EQ(table.Register(table.GetBrush(0)), 0);
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_NE(table.GetBrush(1), nullptr);
}

TEST_F(BrushTableTest, DestroyStartsAgainFromTheDefaultBrush)
{
    BrushTable::Instance().Register(new CountedSolid(0xFF0000FF));
    BrushTable::Instance().Register(new CountedSolid(0xFFFF0000));
    BrushTable::Destroy();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(BrushTable::Instance().GetCount(), 1);
    EXPECT_EQ(BrushTable::Instance().GetBrush(1), nullptr);
    EXPECT_EQ(BrushTable::Instance().Register(new TBrushSolid(0xFFFF0000)), 1);
}

// What a glyph stream does with a brush: store it, read it in another table,
// and find it shared with an equal brush registered there.
TEST_F(BrushTableTest, StoredBrushRegistersOntoItsEqual)
{
    TImage picture;
    picture.Create(2, 2, 24);
    picture.SetFileName("/textures/paper.bmp");
    auto* texture = new TBrushTexture;
    texture->SetTextureImage(&picture);
    int32_t index = BrushTable::Instance().Register(texture);
    TStreamMemory stream;
    ASSERT_TRUE(BrushTable::Instance().GetBrush(index)->Store(&stream));

    BrushTable::Destroy();
    BrushTable& table = BrushTable::Instance();
    table.Register(new TBrushSolid(0xFF00FF00));
    auto* again = new TBrushTexture;
    again->SetTextureImage(&picture);
    int32_t expected = table.Register(again);
    stream.SeekFromBegin(0);
    EXPECT_EQ(table.Register(TBrushFactory::Create(&stream)), expected);
    EXPECT_EQ(table.GetCount(), 3);
}

} // namespace
} // namespace lum::editor
