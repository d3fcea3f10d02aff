// The browser's back and forward list.
#include "appshared/NavigationHistory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lets a null result be compared and printed as text; building a std::string from a null pointer
// is undefined.
std::string Text(const char* text)
{
    return text ? text : "(null)";
}

TEST(NavigationHistory, AddingAfterGoingBackDropsTheEntriesAhead)
{
    NavigationHistory history;
    EXPECT_FALSE(history.CanBack());
    EXPECT_FALSE(history.CanForward());
    EXPECT_EQ(history.Back(1), nullptr) << "an empty history";
    EXPECT_TRUE(history.Add("/photos/A", "a"));
    EXPECT_TRUE(history.Add("KEY://3", "b"));
    EXPECT_TRUE(history.Add("/photos/C", "c"));
    EXPECT_TRUE(history.CanBack());
    EXPECT_FALSE(history.CanForward());

    EXPECT_EQ(Text(history.Back(1)), "KEY://3");
    EXPECT_TRUE(history.CanForward());
    EXPECT_TRUE(history.Add("/photos/D", "d"));
    EXPECT_EQ(history.Forward(1), nullptr) << "C was dropped";
    EXPECT_FALSE(history.CanForward());
    EXPECT_EQ(history.Count(), 3);

    // From index 2 three steps would lead to -1. The move is refused whole and not shortened to
    // the first entry.
    EXPECT_EQ(history.Back(3), nullptr) << "before the first entry";
    EXPECT_EQ(history.GetCurrentIndex(), 2) << "nothing changed";
    EXPECT_EQ(Text(history.Back(2)), "/photos/A");
    EXPECT_EQ(Text(history.Forward(2)), "/photos/D");
    // A null location is refused and the list keeps its length.
    EXPECT_FALSE(history.Add(nullptr, "x"));
    EXPECT_EQ(history.Count(), 3);
}

TEST(NavigationHistory, ALocationWithoutANameIsNamedByItsLastComponent)
{
    NavigationHistory history;
    history.Add("/photos/Summer trip", nullptr);
    history.Add("/photos/Winter/", nullptr);
    // Only the last extension goes, so a dot inside the name survives.
    history.Add("/photos/scan.2003.tif", nullptr);
    EXPECT_EQ(Text(history.GetDisplayName(0)), "Summer trip");
    EXPECT_EQ(Text(history.GetDisplayName(1)), "Winter");
    EXPECT_EQ(Text(history.GetDisplayName(2)), "scan.2003");
    EXPECT_EQ(history.GetDisplayName(3), nullptr);
}

} // namespace
