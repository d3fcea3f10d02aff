/*
 * Exercises the array, list, map and rectangle classes directly, with no window involved. A test
 * changes one object step by step, so later expectations rest on the calls before them, and moving
 * a line shifts the indices, counts and positions that follow. Contents are compared in order for
 * the array and the list; the map's keys go through a set, so no iteration order is assumed.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "afxcoll.h"
#include "afxtypes.h"

TEST(CArray, InsertRemoveAndGrow)
{
    CArray<int, int> a;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.Add(i * 10), i);
    // The third argument is a repeat count: 0,10,20,30,40 becomes 0,10,99,99,20,30,40, and
    // removing index 0 leaves the six values in want.
    a.InsertAt(2, 99, 2);
    a.RemoveAt(0);
    ASSERT_EQ(a.GetSize(), 6);
    const int want[] = { 10, 99, 99, 20, 30, 40 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a[i], want[i]);
    a.RemoveAt(4, 10); // a count past the end removes to the end
    EXPECT_EQ(a.GetSize(), 4);
    // Writing index 6 of a four-element array grows it to seven; the skipped slots 4 and 5 read as
    // 0.
    a.SetAtGrow(6, 7);
    EXPECT_EQ(a.GetSize(), 7);
    EXPECT_EQ(a[5], 0);
    // The argument may refer to storage that the insertion shifts or reallocates, so the old value
    // 7 has to survive that.
    a.InsertAt(0, a[6]); // an element of the array itself
    EXPECT_EQ(a[0], 7);
    // Out-of-range reads and writes do not reach memory.
    EXPECT_EQ(a.GetAt(100), 0);
    a.SetAt(-1, 5);
    a.RemoveAt(100);
    EXPECT_EQ(a.GetSize(), 8);

    CStringArray strings;
    strings.Add("x");
    strings.Add(CString("y"));
    CStringArray copy;
    copy.Copy(strings);
    copy.Append(strings);
    EXPECT_EQ(copy.GetSize(), 4);
    EXPECT_STREQ(copy[3], "y");
}

TEST(CList, PositionsSurviveOtherRemovals)
{
    CList<int, int> list;
    // Keeps the position of element 2 while its neighbours come and go; it stays usable until
    // RemoveAt(two).
    POSITION two = nullptr;
    for (int i = 1; i <= 4; ++i) {
        POSITION p = list.AddTail(i);
        if (i == 2)
            two = p;
    }
    list.RemoveHead();
    list.RemoveTail();
    EXPECT_EQ(list.GetAt(two), 2);
    list.InsertBefore(two, 10);
    list.InsertAfter(two, 20);
    list.AddHead(0);
    std::string order;
    // GetNext returns the element at p and then advances p, which turns null after the tail and
    // ends the loop.
    for (POSITION p = list.GetHeadPosition(); p;)
        order += std::to_string(list.GetNext(p)) + ",";
    EXPECT_EQ(order, "0,10,2,20,3,");
    order.clear();
    for (POSITION p = list.GetTailPosition(); p;)
        order += std::to_string(list.GetPrev(p)) + ",";
    EXPECT_EQ(order, "3,20,2,10,0,");
    EXPECT_EQ(list.Find(20), list.FindIndex(3));
    // The search starts after the given position, so the only 2 is not found again.
    EXPECT_EQ(list.Find(2, list.Find(2)), nullptr);
    EXPECT_EQ(list.FindIndex(5), nullptr);
    list.RemoveAt(two);
    EXPECT_EQ(list.GetCount(), 4);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
}

TEST(CMap, LookupIterationAndRemoval)
{
    CMapStringToString map;
    for (int i = 0; i < 100; ++i)
        map.SetAt(CString(std::to_string(i)), CString(std::to_string(i * i)));
    // Key 7 already exists, so this overwrites its value and the count stays 100.
    map["7"] = "seven";
    EXPECT_EQ(map.GetCount(), 100);
    CString value;
    EXPECT_TRUE(map.Lookup("7", value));
    EXPECT_STREQ(value, "seven");
    EXPECT_FALSE(map.Lookup("100", value));
    EXPECT_TRUE(map.RemoveKey("7"));
    EXPECT_FALSE(map.RemoveKey("7"));

    std::set<std::string> seen;
    CString key;
    for (POSITION p = map.GetStartPosition(); p;) {
        map.GetNextAssoc(p, key, value);
        seen.insert(key.Str());
    }
    EXPECT_EQ(seen.size(), 99u);
    EXPECT_EQ(seen.count("7"), 0u);

    CMap<int, int, void*, void*> byNumber;
    int a = 0;
    byNumber[5] = &a;
    void* found = nullptr;
    EXPECT_TRUE(byNumber.Lookup(5, found));
    EXPECT_EQ(found, &a);
    byNumber.RemoveAll();
    EXPECT_EQ(byNumber.GetStartPosition(), nullptr);
}

TEST(CRect, GeometryOperators)
{
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(110, 20))); // right edge lies outside
    // TopLeft gives access to the rectangle's own corner: only left and top move, so the size
    // shrinks from 100x50 to 95x45.
    r.TopLeft() += CSize(5, 5);
    EXPECT_EQ(r, CRect(15, 25, 110, 70));
    EXPECT_EQ(r + CPoint(1, 2), CRect(16, 27, 111, 72));
    EXPECT_EQ((r & CRect(0, 0, 20, 30)), CRect(15, 25, 20, 30));
    EXPECT_TRUE((r & CRect(200, 200, 300, 300)).IsRectEmpty());
    EXPECT_EQ((CRect(0, 0, 1, 1) | CRect(5, 5, 6, 6)), CRect(0, 0, 6, 6));
    CRect d(0, 0, 10, 10);
    d.DeflateRect(1, 2);
    EXPECT_EQ(d, CRect(1, 2, 9, 8));
    CRect flipped(10, 10, 0, 0);
    flipped.NormalizeRect();
    EXPECT_EQ(flipped, CRect(0, 0, 10, 10));
    EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
    // The low word holds x as 0xFFFD, which must be sign-extended to give -3 and not 65533.
    EXPECT_EQ(CPoint(MAKELONG(-3, 4)), CPoint(-3, 4));
}
