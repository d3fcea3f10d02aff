/*
 * Pins down how XtsString behaves as a value and how XtsStringList walks its entries. A string
 * counts bytes, compares by content, takes a null pointer as empty and is untouched by later
 * changes to what it was copied from. The list keeps its own cursor, so the order of the calls in
 * the second test matters.
 */
#include "veve.h"

#include <gtest/gtest.h>

#include <string>

TEST(XtsString, AssignsCopiesAndCompares)
{
    XtsString a;
    EXPECT_STREQ(a.GetText(), "");
    EXPECT_EQ(a.GetLength(), 0);
    a = "年賀状";
    EXPECT_EQ(a.GetLength(), 9) << "the length counts bytes of the UTF-8 text";
    XtsString b(a);
    EXPECT_TRUE(a == b);
    a = static_cast<const char*>(nullptr);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_FALSE(a == b);
    EXPECT_STREQ(b, "年賀状");
}

TEST(XtsStringList, IteratesWithACursorAndCopiesOnAssignment)
{
    XtsStringList list;
    EXPECT_EQ(list.First(), nullptr);
    list.add("one");
    list.add(XtsString("two"));
    list.add("three");

    std::string seen;
    for (const XtsString* s = list.First(); s; s = list.Next())
        seen += s->str() + ",";
    EXPECT_EQ(seen, "one,two,three,");
    ASSERT_NE(list.Next(), nullptr) << "after the end the iteration starts again";
    EXPECT_STREQ(list.Current()->GetText(), "one");

    // Next moves the cursor from "one" to "two", Prev brings it back, and one more Prev runs off
    // the front and gives null.
    list.Next();
    EXPECT_STREQ(list.Prev()->GetText(), "one");
    EXPECT_EQ(list.Prev(), nullptr);

    XtsStringList copy;
    copy.add("stale");
    // Assignment replaces the stale entry, so three entries remain, not four, and they outlive
    // RemoveAll on the source.
    copy = list;
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    ASSERT_EQ(copy.GetCount(), 3);
    EXPECT_STREQ(copy.First()->GetText(), "one");
    EXPECT_STREQ(copy.GetAt(2).GetText(), "three");
}
