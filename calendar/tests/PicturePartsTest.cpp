/*
 * Checks how date and time pictures are split into typed parts. The splitters fill a list supplied
 * by the caller and return whether the picture was accepted; Describe then walks that list into
 * one string, so kind, position, length, text and order are compared together.
 */
#include "calendar/PictureParts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "kind:start:length:text" of every part, joined by spaces.
std::string Describe(PicturePartList& parts)
{
    std::string out;
    for (PicturePart* p = parts.First(); p; p = parts.Next()) {
        if (!out.empty())
            out += " ";
        out += std::to_string(p->kind) + ":" + std::to_string(p->start) + ":" + std::to_string(p->length) + ":"
            + p->text.str();
    }
    return out;
}

} // namespace

TEST(PictureParts, DatePicturesSplitInTheirOwnOrder)
{
    // In the third case the leading gg yields no part and offsets are counted without it, so yy
    // starts at 0 and the slash at 2.
    struct Case { const char* picture; const char* parts; } cases[] = {
        { "yyyy/MM/dd", "2:0:4:yyyy 1:4:1:/ 3:5:2:MM 1:7:1:/ 4:8:2:dd" },
        { "dd.MM.yyyy", "4:0:2:dd 1:2:1:. 3:3:2:MM 1:5:1:. 2:6:4:yyyy" },
        { "ggyy/MM/dd", "2:0:2:yy 1:2:1:/ 3:3:2:MM 1:5:1:/ 4:6:2:dd" },
        { "d MMM yyyy", "4:0:1:d 1:1:1:  3:2:3:MMM 1:5:1:  2:6:4:yyyy" },
        { "~ d/M/yy.", "1:0:2:~  4:2:1:d 1:3:1:/ 3:4:1:M 1:5:1:/ 2:6:2:yy 1:8:1:." },
    };
    for (const Case& c : cases) {
        PicturePartList parts;
        EXPECT_TRUE(SplitDatePicture(c.picture, &parts)) << c.picture;
        EXPECT_EQ(Describe(parts), c.parts) << c.picture;
    }
    PicturePartList parts;
    EXPECT_FALSE(SplitDatePicture("MM/dd", &parts));
    EXPECT_EQ(parts.GetCount(), 0);
    EXPECT_FALSE(SplitDatePicture(nullptr, &parts));
    EXPECT_FALSE(SplitDatePicture("yyyy/MM/dd", nullptr));
}

TEST(PictureParts, TimePicturesTakeTwelveHourFieldsWhenNoTwentyFour)
{
    PicturePartList parts;
    ASSERT_TRUE(SplitTimePicture("H:mm:ss", &parts));
    EXPECT_EQ(Describe(parts), "5:0:1:H 1:1:1:: 6:2:2:mm 1:4:1:: 7:5:2:ss");
    // The list is filled again and holds the second picture's parts alone, so a split replaces
    // earlier content.
    ASSERT_TRUE(SplitTimePicture("tt hh:mm:ss", &parts));
    EXPECT_EQ(Describe(parts), "1:0:3:tt  5:3:2:hh 1:5:1:: 6:6:2:mm 1:8:1:: 7:9:2:ss");
    EXPECT_FALSE(SplitTimePicture("HH:mm", &parts));

    PicturePart probe;
    ASSERT_TRUE(SplitTimePicture("H:mm:ss", &parts));
    // The probe has no text set yet removes the mm part, so kind, start and length are enough for
    // a match. Four of the five parts remain.
    probe.kind = PP_MINUTE;
    probe.start = 2;
    probe.length = 2;
    EXPECT_TRUE(parts.DeleteEqual(probe));
    EXPECT_FALSE(parts.DeleteEqual(probe));
    EXPECT_EQ(parts.GetCount(), 4);
}
