/*
 * Tests small helpers: EXIF date parsing, a back and forward history of string pairs, a
 * pair-of-pointers type, a re-entrant lock, and photo dates with their display texts. Each test
 * builds its own objects, while the date tests share Local, which turns local calendar fields into
 * a time_t. The history test is one running sequence in which each step depends on the cursor left
 * by the step before.
 */
#include "env/BlobRef.h"
#include "env/CritSec.h"
#include "env/PhotoDate.h"
#include "env/StringPairHistory.h"
#include "kernel_files.h"
#include "kernel_handles.h"
#include "kernel_system.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

time_t Local(int y, int mo, int d, int h, int mi, int s)
{
    // struct tm counts years from 1900 and months from 0, so July 2003 is stored as 103 and 6.
    struct tm tm {};
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
    // -1 lets mktime decide whether daylight saving applies; 0 would put summer times an hour off
    // where it is observed.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}

TEST(ParseExifDateTime, ReadsLocalTimeAndRejectsPlaceholders)
{
    // A want of 0 means the text is rejected. 1970-01-01 and years from 2038 on are refused
    // although they are well-formed dates.
    struct Case { const char* text; time_t want; };
    const Case cases[] = {
        { "2003:07:15 10:20:30", Local(2003, 7, 15, 10, 20, 30) },
        { "1970:02:01 00:00:00", Local(1970, 2, 1, 0, 0, 0) },
        { "2037:12:31 23:59:59", Local(2037, 12, 31, 23, 59, 59) },
        { "0000:00:00 00:00:00", 0 },
        { "1970:01:01 00:00:00", 0 },
        { "2040:01:01 00:00:00", 0 },
        { "2038:01:01 00:00:00", 0 },
        { "2003:07:15 10:20", 0 },              // no second ":" after the minute
        { "2003-07-15 10:20:30", 0 },
        { "2003                     :07:15 10:20:30", 0 }, // separators beyond the scan window
        { "", 0 },
        { nullptr, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseExifDateTime(c.text), c.want) << (c.text ? c.text : "(null)");
}

TEST(StringPairHistory, PushBackForwardAndTheTwoLists)
{
    StringPairHistory h;
    EXPECT_EQ(h.GetCurrent(), "");
    EXPECT_EQ(h.Back(1), "");
    for (int i = 0; i < 14; ++i)
        h.Push("/p/" + std::to_string(i), "name " + std::to_string(i));
    EXPECT_EQ(h.GetCurrent(), "/p/13");
    EXPECT_EQ(h.GetCurrentSecond(), "name 13");

    std::vector<std::string> back;
    h.GetBackList(back);
    ASSERT_EQ(back.size(), 10u) << "at most ten";
    EXPECT_EQ(back.front(), "/p/12") << "nearest first";
    EXPECT_EQ(back.back(), "/p/3");

    // Back moves the cursor as well as answering: from entry 13 to entry 11.
    EXPECT_EQ(h.Back(2), "/p/11");
    EXPECT_EQ(h.Back(12), "") << "beyond the first entry";
    EXPECT_EQ(h.GetCurrent(), "/p/11") << "the cursor stays";
    std::vector<std::string> forward;
    // true asks for the second string of each pair; the later call without it uses the default.
    h.GetForwardList(forward, true);
    EXPECT_EQ(forward, (std::vector<std::string> { "name 12", "name 13" }));
    EXPECT_EQ(h.Forward(3), "");
    EXPECT_EQ(h.Forward(1), "/p/12");

    h.Back(1);
    // Entries 0 to 11 remain and the new one joins them, which makes 13.
    h.Push("/new", "new"); // drops the two newer entries
    EXPECT_EQ(h.GetCount(), 13);
    forward.clear();
    h.GetForwardList(forward);
    EXPECT_TRUE(forward.empty());
    EXPECT_EQ(h.Back(1), "/p/11");
}

TEST(SmallTypes, BlobRefCopiesAndCritSecExcludes)
{
    int a = 0, b = 0;
    const BlobRef ref(&a, &b, 12);
    BlobRef copy;
    EXPECT_EQ(copy.first, nullptr);
    copy = ref;
    EXPECT_EQ(copy.first, &a);
    EXPECT_EQ(copy.second, &b);
    EXPECT_EQ(copy.size, 12u);

    // The counter is a plain long, so without exclusion increments could be lost. Each thread
    // locks twice, and the first Unlock must leave the lock held; 4 * 20000 gives 80000.
    CritSec lock;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                lock.Lock();
                lock.Lock(); // re-entrant for its owner
                ++counter;
                lock.Unlock();
                lock.Unlock();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(PhotoDate, FileWithoutExifAnswersItsCreationTimeAndTextsFollowTheLocale)
{
    TempDir dir;
    const std::string photo = dir / "no-exif.jpg";
    TempDir::Write(photo, "not really a JPEG");
    // Creation time 2005-06-07 08:09:10 UTC, set through the kernel layer.
    SYSTEMTIME st {};
    st.wYear = 2005, st.wMonth = 6, st.wDay = 7, st.wHour = 8, st.wMinute = 9, st.wSecond = 10;
    FILETIME created {};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &created));
    HANDLE file = CreateFile(photo.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The null arguments leave the access and write times alone, so only the creation time can
    // give the expected answer.
    ASSERT_TRUE(SetFileTime(file, &created, nullptr, nullptr));
    CloseHandle(file);
    // 2005-06-07 is day 12941 after 1970-01-01: 12941 * 86400 + 29350 seconds for 08:09:10 =
    // 1118131750.
    EXPECT_EQ(GetPhotoFileTime(photo.c_str()), static_cast<time_t>(1118131750));
    EXPECT_EQ(GetPhotoFileTime((dir / "missing.jpg").c_str()), 0);

    // The expected texts need the US form: month first, no leading zeros, a 12-hour clock.
    setenv("LC_ALL", "en_US.UTF-8", 1);
    char text[64];
    const time_t when = Local(2003, 7, 15, 10, 20, 30);
    EXPECT_STREQ(FormatDateText(when, text, sizeof text), "7/15/2003");
    EXPECT_STREQ(FormatDateTimeText(when, text, sizeof text), "7/15/2003 10:20 AM");
    // The buffer starts out non-empty, and the answer must be an empty text, not a cut-off "7/1".
    char tiny[4] = "xyz";
    EXPECT_STREQ(FormatDateTimeText(when, tiny, sizeof tiny), "") << "a text that does not fit is left out";
}
