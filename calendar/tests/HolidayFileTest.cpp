/*
 * Checks the path of a rule between the holiday file and memory: the parser turns a line into a
 * rule, HolidaySet keeps the lines and rules of the holiday and event sections, and RuleLine turns
 * a rule back into text. Most tests write a file, load it into one set, change or save it, and
 * load the result into a second set for comparison. A set needs a successful Load before it can
 * save, reload or take rules. Substitute holidays are off in the tests on files, so a match counts
 * the file's own rules.
 */
#include "calendar/CalendarClock.h"
#include "calendar/CalendarMath.h"
#include "calendar/HolidayLineParser.h"
#include "calendar/HolidaySet.h"
#include "calendar/RuleKeywords.h"
#include "calendar/SubstituteHolidays.h"
#include "CalendarTestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class HolidayFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array rather than a pointer to the literal, because mkdtemp writes the name into it.
        char pattern[] = "/tmp/lum-holidays-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // The path is set but no file is made; a test that needs one writes it.
        m_path = m_dir + "/holidays.txt";
        SetSubstituteHolidayMode(SUBSTITUTE_OFF);
    }
    void TearDown() override
    {
        // The mode belongs to the process and would otherwise stay off for later tests.
        SetSubstituteHolidayMode(SUBSTITUTE_FROM_LOCALE);
        std::filesystem::remove_all(m_dir);
    }
    void Write(const std::string& text) { std::ofstream(m_path, std::ios::binary) << text; }
    std::string Read() const
    {
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string m_dir;
    std::string m_path;
};

// The first rule that the parser makes of the line, or null.
const DateRule* Parsed(const char* line)
{
    // The returned rule belongs to the list the parser hands out, so a caller uses or copies it
    // before parsing another line.
    XtsStringList lines;
    lines.add(line);
    RuleList* rules = HolidayLineParser::GetInstance().ParseHolidayLines(&lines);
    return rules && rules->GetCount() ? rules->GetAt(0) : nullptr;
}

// Every date from 1900 to 2100 on which exactly the given rules of the set hold.
void ExpectSameDates(HolidaySet& a, HolidaySet& b)
{
    // Compares the number of matching rules on each of the 73414 days, not their names, and stops
    // at the first day that differs.
    for (int year = CAL_FIRST_YEAR; year <= CAL_LAST_YEAR; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= DaysInMonth(year, month); ++day) {
                // The count is taken at once, because the list returned by Match is refilled by
                // the next query on the same rules. For that reason both arguments may even be one
                // set.
                const int left = a.GetRules()->Match(year, month, day)->GetCount();
                const int right = b.GetRules()->Match(year, month, day)->GetCount();
                ASSERT_EQ(left, right) << year << "/" << month << "/" << day;
            }
}

} // namespace

TEST(HolidayLine, ReadsDateSpecificationsAndNames)
{
    // A missing day or an unreadable year still gives a simple component, with the value 0 as
    // checked below, so the line is not dropped. A season word fills all three components.
    struct Case { const char* line; int kind[3]; } cases[] = {
        { "*/3-5/1 Spring", { DRK_EVERY, DRK_RANGE, DRK_SIMPLE } },
        { "2000-2005/5/5 Kids", { DRK_RANGE, DRK_SIMPLE, DRK_SIMPLE } },
        { "*/1/2Mon Coming of Age", { DRK_EVERY, DRK_SIMPLE, DRK_WEEK_COUNT_OF_MONTH } },
        { "*/1/1-3 New Year", { DRK_EVERY, DRK_SIMPLE, DRK_RANGE } },
        { "2004/2 Short", { DRK_SIMPLE, DRK_SIMPLE, DRK_SIMPLE } },
        { "x/1/1 Bad year", { DRK_SIMPLE, DRK_SIMPLE, DRK_SIMPLE } },
        { "vernalequinox Spring", { DRK_SEASON, DRK_SEASON, DRK_SEASON } },
    };
    for (const Case& c : cases) {
        const DateRule* rule = Parsed(c.line);
        ASSERT_NE(rule, nullptr) << c.line;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rule->GetKind(i), c.kind[i]) << c.line << " component " << i;
        EXPECT_TRUE(rule->IsHoliday());
    }

    int low = 0, high = 0;
    // GetRange turns the open upper side into INT_MAX, while the stored values read further down
    // keep CAL_NOVALUE for an open side.
    Parsed("*/3-/1 x")->GetRange(RC_MONTH, &low, &high);
    EXPECT_EQ(low, 3);
    EXPECT_EQ(high, INT_MAX);
    EXPECT_EQ(Parsed("*/-5/1 x")->GetValues(RC_MONTH, DRK_RANGE)->GetAt(0), CAL_NOVALUE);
    EXPECT_EQ(Parsed("2004/2 Short")->GetSingle(RC_DAY), 0);
    EXPECT_EQ(Parsed("x/1/1 Bad")->GetSingle(RC_YEAR), 0);
    EXPECT_STREQ(Parsed("VernalEquinox Spring")->GetName(), "Spring");
    // The name stops right at the semicolon, so the blank before it stays part of the name.
    EXPECT_STREQ(Parsed("2004/12/24 Party ; bring food")->GetName(), "Party ");
    EXPECT_STREQ(Parsed("*/5/3\t\t\tConstitution Day")->GetName(), "Constitution Day");

    // No month has a sixth Monday and "Xyz" is no weekday; such a line gives no rule at all,
    // rather than one with a zero in it.
    for (const char* bad : { "*/1/6Mon Sixth", "*/1/2Xyz Nowhere", "1/1;x", "", "   ", "; only a comment" })
        EXPECT_EQ(Parsed(bad), nullptr) << bad;
}

TEST(HolidayLine, EveryKindTheReaderKnowsSurvivesWritingAndReading)
{
    // Covers single values, ranges closed and open on either side, an nth weekday and season
    // words, since each is written in a form of its own.
    for (const char* line : { "*/1/1 New Year", "2000-2005/5/5 Kids", "*/1/2Mon Coming", "*/3-/1 Open high",
                              "*/-5/1 Open low", "1990-/*/1-7 Early days", "2004/12/24 Party",
                              "AutumnalEquinox Autumn", "WinterSolstice Winter" }) {
        const DateRule* parsed = Parsed(line);
        ASSERT_NE(parsed, nullptr) << line;
        // Copied before the second parse, which goes through the same parser instance.
        const DateRule original(*parsed);
        const XtsString written = HolidaySet::RuleLine(original);
        const DateRule* reread = Parsed(written);
        ASSERT_NE(reread, nullptr) << written.GetText();
        // Equality takes in the name and the flags too, so a change to either in writing would
        // show here.
        EXPECT_TRUE(*reread == original) << line << " -> " << written.GetText();
    }
}

// A name ends at ";" or at a tab when a line is read: a name holding one (typed
// in the rule editor) was cut there at the next load, the rest taken for a
// comment. Written, ";" becomes the full-width semicolon and the breaks blanks.
TEST_F(HolidayFile, ANameWithASemicolonOrATabKeepsItsWordsThroughSaveAndLoad)
{
    // The bytes EF BC 9B are the full-width semicolon in UTF-8. The third literal is split because
    // a hex escape swallows each hex digit after it: "\x9B" followed directly by "B" would be read
    // as one longer escape.
    const struct {
        const char* name;
        const char* reread;
    } cases[] = {
        { "Mom; Dad", "Mom\xEF\xBC\x9B Dad" },
        { "Tea\tTime", "Tea Time" },
        { "A;B;C", "A\xEF\xBC\x9B"
                   "B\xEF\xBC\x9B"
                   "C" },
        { "Plain Day", "Plain Day" },
    };
    for (const auto& c : cases) {
        HolidaySet set;
        // Succeeds in the first round although the file does not exist yet, and from then on the
        // set knows its path.
        ASSERT_TRUE(set.Load(m_path.c_str()));
        DateRule rule;
        rule.SetEvery(0);
        rule.SetSingle(1, 5);
        rule.SetSingle(2, 5);
        rule.SetName(c.name);
        rule.SetHoliday(TRUE);
        // From the second round on, the file holds the rule of the round before; without this the
        // count below would be 2.
        ASSERT_TRUE(set.ClearRules());
        ASSERT_TRUE(set.AddRule(&rule));
        ASSERT_TRUE(set.Save());

        HolidaySet reloaded;
        ASSERT_TRUE(reloaded.Load(m_path.c_str()));
        ASSERT_EQ(reloaded.GetRules()->GetCount(), 1) << Read();
        EXPECT_STREQ(reloaded.GetRules()->GetAt(0)->GetName(), c.reread) << Read();
    }
}

TEST_F(HolidayFile, LoadKeepsLinesAndSkipsWhatGivesNoRule)
{
    Write("; holidays of the family\n"
          "[Holidays]\n"
          "*/1/1\t\t\tNew Year\n"
          "*/1/1\t\t\tNew Year\n"
          "*/1/6Mon bad\n"
          "\n"
          "VernalEquinox Spring ; moves every year\n"
          "[Events]\n"
          "*/1/1\t\t\tNew Year\n"
          "1/1;x\n");
    HolidaySet set;
    ASSERT_TRUE(set.Load(m_path.c_str()));
    // The three are the holiday New Year, Spring and the event New Year. The flag is part of
    // equality, so the last is no duplicate of the first.
    EXPECT_EQ(set.GetRules()->GetCount(), 3); // duplicates merge; holiday and event stay apart
    EXPECT_EQ(set.GetRules()->WithHolidayFlag(FALSE)->GetCount(), 1);
    const int holidayLines = set.GetHolidayLines().GetCount();
    // The lines are kept apart from the rules: the repeated line and the unreadable one count here
    // although they add no rule.
    EXPECT_GE(holidayLines, 4);

    // Saving unchanged keeps the file's own lines, the bad ones included.
    ASSERT_TRUE(set.Save());
    HolidaySet again;
    ASSERT_TRUE(again.Load(m_path.c_str()));
    // The same number of lines after the round trip shows that duplicates are not folded in an
    // unchanged save.
    EXPECT_EQ(again.GetHolidayLines().GetCount(), holidayLines);
    EXPECT_NE(Read().find("*/1/6Mon bad"), std::string::npos);
    EXPECT_EQ(again.GetRules()->GetCount(), 3);
}

TEST_F(HolidayFile, AFileWithARuleForEveryDayOfACenturyLoadsEachRuleOnceInOrder)
{
    // An events file a program wrote: one line per day, each written twice,
    // and one date also a holiday.
    std::string text = "[Holidays]\n2000/1/1\t\t\tDay 2000-1-1\n[Events]\n";
    // Ends at 36525: 100 years of 365 days and 25 leap days.
    int days = 0;
    for (int year = 1927; year <= 2026; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= DaysInMonth(year, month); ++day, ++days) {
                const std::string line = std::to_string(year) + "/" + std::to_string(month) + "/" + std::to_string(day) +
                                         "\t\t\tDay " + std::to_string(year) + "-" + std::to_string(month) + "-" +
                                         std::to_string(day) + "\n";
                // Twice in a row, so half of the 73050 event lines must be recognized as
                // duplicates.
                text += line + line;
            }
    Write(text);
    HolidaySet set;
    ASSERT_TRUE(set.Load(m_path.c_str()));
    const RuleList* rules = set.GetRules();
    // The events once each, plus the one holiday.
    ASSERT_EQ(rules->GetCount(), days + 1);
    // The holiday section comes first in the list, which puts the events at 1 to days.
    EXPECT_TRUE(rules->GetAt(0)->IsHoliday());
    EXPECT_STREQ(rules->GetAt(1)->GetName().GetText(), "Day 1927-1-1");
    EXPECT_STREQ(rules->GetAt(days)->GetName().GetText(), "Day 2026-12-31");
    EXPECT_EQ(set.GetRules()->Match(2000, 1, 1)->GetCount(), 2) << "the holiday and the event of that day";

    // Copies keep them once too, and a rule equal to one of them is no new one.
    RuleList copy;
    copy.Assign(rules);
    // Each appended rule already has an equal in the copy, so the count must not move.
    copy.AppendAll(rules);
    EXPECT_EQ(copy.GetCount(), days + 1);
    EXPECT_FALSE(copy.AddUnique(rules->GetAt(days / 2)));
    // The same date under another name is a different rule.
    DateRule renamed(*rules->GetAt(days / 2));
    renamed.SetName("Another name");
    EXPECT_TRUE(copy.AddUnique(&renamed));
}

TEST_F(HolidayFile, MissingFileOrSectionGivesNothingAndClosedSetsDoNotSave)
{
    HolidaySet set;
    // A set that has loaded nothing has no path to write to or read from.
    EXPECT_FALSE(set.Save());
    EXPECT_FALSE(set.Reload());
    EXPECT_FALSE(set.AddRule(nullptr));
    // A file that does not exist counts as an empty one, not as a failure.
    ASSERT_TRUE(set.Load(m_path.c_str()));
    EXPECT_EQ(set.GetRules()->GetCount(), 0);
    EXPECT_EQ(set.GetHolidayLines().GetCount(), 0);
    // A file with neither section loads as well and gives no rules.
    Write("[Other]\nx=1\n");
    ASSERT_TRUE(set.Reload());
    EXPECT_EQ(set.GetRules()->GetCount(), 0);
    set.Clear();
    EXPECT_TRUE(set.GetPath().empty());
}

TEST_F(HolidayFile, RulesSurviveRegenerationSaveAndReloadForEveryYear)
{
    // The fields are year, month, weekday and day: 1 June 2004.
    FreezeCalendarNowAt(SYSTEMTIME { 2004, 6, 0, 1 });
    Write("[Holidays]\n"
          "*/1/1\t\t\tNew Year\n"
          "*/1/2Mon\t\t\tComing of Age\n"
          "2000-2005/5/3-5\t\t\tGolden Week\n"
          "VernalEquinox\t\t\tSpring\n"
          "autumnalequinox\t\t\tAutumn\n"
          "[Events]\n"
          "*/12/24\t\t\tParty\n");
    HolidaySet set;
    ASSERT_TRUE(set.Load(m_path.c_str()));
    ASSERT_EQ(set.GetRules()->GetCount(), 6);

    // A rule change regenerates every line from the rules.
    DateRule extra;
    // Adding and removing the same rule leaves the six rules as they were, but their lines are now
    // generated, so the save tests the writer and not the text above.
    extra.SetDate(2010, 7, 7);
    extra.SetName("Once");
    ASSERT_TRUE(set.AddRule(&extra));
    ASSERT_TRUE(set.RemoveRule(&extra));
    ASSERT_TRUE(set.Save());
    // The second set is read under the running clock. The season rules can match in each year only
    // if the file holds the season word and not a date of 2004.
    UnfreezeCalendarNow();

    HolidaySet reloaded;
    ASSERT_TRUE(reloaded.Load(m_path.c_str()));
    ASSERT_EQ(reloaded.GetRules()->GetCount(), 6) << Read();
    EXPECT_EQ(reloaded.GetRules()->WithSeason(SEASON_VERNAL)->GetCount(), 1);
    ExpectSameDates(set, reloaded);

    // In 1983 the equinox fell on the 21st, in 2004 on the 20th, so a fixed day would miss here.
    RuleList* spring = reloaded.GetRules()->Match(1983, 3, 21);
    ASSERT_EQ(spring->GetCount(), 1);
    EXPECT_STREQ(spring->GetAt(0)->GetName(), "Spring");
    // January 2004 begins on a Thursday, which makes the 12th its second Monday.
    EXPECT_EQ(reloaded.GetRules()->Match(2004, 1, 12)->GetCount(), 1);
    EXPECT_EQ(reloaded.GetRules()->Match(2004, 5, 4)->GetCount(), 1);
    // The day fits the range 3 to 5, but 2006 is past the years 2000 to 2005.
    EXPECT_EQ(reloaded.GetRules()->Match(2006, 5, 4)->GetCount(), 0);
}

// Both sections are replaced by one rewrite of the file. Written one after the
// other, a failure of the second (a full disk) left the file half new: a rule
// moved from the holidays to the events was in neither section any more.
TEST_F(HolidayFile, AFailedSaveLeavesTheOldFileWholeWithTheRuleThatWasMoved)
{
    // The opening comment and the last section belong to neither holidays nor events, and a save
    // has to carry them over.
    const std::string original = "; the family's days\n"
                                 "[Holidays]\n"
                                 "*/5/5\t\t\tMoved\n"
                                 "[Events]\n"
                                 "*/12/24\t\t\tParty\n"
                                 "[Other]\n"
                                 "kept=1\n";
    Write(original);
    HolidaySet set;
    ASSERT_TRUE(set.Load(m_path.c_str()));
    RuleList rules;
    rules.Assign(set.GetRules());
    // A copy, since RemoveEqual destroys the list's own rule.
    DateRule moved(*rules.GetAt(0));
    // Removed before the flag changes: afterwards the copy would no longer equal the rule in the
    // list.
    ASSERT_TRUE(rules.RemoveEqual(&moved));
    moved.SetHoliday(FALSE);
    rules.AddUnique(&moved);
    // 28 events, which with Party and the moved rule make the 30 expected at the end.
    for (int day = 1; day <= 28; ++day) {
        const DateRule event = caltest::YearlyRule(2, day, "an event with a name long enough to fill the file", FALSE);
        rules.AddUnique(&event);
    }
    ASSERT_TRUE(set.SetRules(&rules));

    // A child whose files may not grow beyond a size that holds the new
    // holidays but not the new events: the save fails part-way, as on a full
    // disk, after the first section would have been written.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when a file outgrows the limit; ignored, the
        // write fails with an error that Save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit { 256, 256 };
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit leaves without running the exit handlers or flushing the output buffers that the
        // child inherited from the test program.
        _exit(set.Save() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An exit code exists only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the failure is reported";
    EXPECT_EQ(Read(), original);
    // The one entry is the holiday file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1) << "no temporary file is left";

    // Unlimited, the same save writes both sections and keeps the other one.
    ASSERT_TRUE(set.Save());
    HolidaySet reloaded;
    ASSERT_TRUE(reloaded.Load(m_path.c_str()));
    EXPECT_EQ(reloaded.GetRules()->GetCount(), 30);
    // The one holiday has become an event, so its old line must be gone from the holiday section.
    EXPECT_EQ(reloaded.GetHolidayLines().GetCount(), 0);
    EXPECT_EQ(reloaded.GetRules()->WithHolidayFlag(FALSE)->GetCount(), 30);
    EXPECT_NE(Read().find("[Other]\nkept=1\n"), std::string::npos) << Read();
    // rfind from position 0 can match only at the very start, so this asks whether the file still
    // begins with the comment.
    EXPECT_EQ(Read().rfind("; the family's days\n", 0), 0u) << Read();
}

// A component outside its range was written as nothing: "*//3" for month 13,
// which the reader took for the 3rd of every month. Every component is now
// written as the reader reads it back, or the rule has no line and the save
// fails, leaving the file as it was.
TEST_F(HolidayFile, HostileComponentsReadBackAsThemselvesOrAreNotWritten)
{
    struct Case {
        const char* name;
        // A lambda without captures converts to a plain function pointer, so each row can carry
        // its own way of building the rule.
        void (*make)(DateRule&);
        const char* line; // the date text written, or null when none may be
    };
    // The sixth Monday and weekday 9 go in through SetComponent, because SetNthWeekday refuses
    // such numbers. Rows with null hold values or kinds for which the date text has no form that
    // reads back the same, such as a negative month beside the range sign "-".
    const Case cases[] = {
        { "month 13", [](DateRule& r) { r.SetEvery(0); r.SetSingle(1, 13); r.SetSingle(2, 3); }, "*/13/3" },
        { "month 0", [](DateRule& r) { r.SetEvery(0); r.SetSingle(1, 0); r.SetSingle(2, 3); }, "*/0/3" },
        { "day 40", [](DateRule& r) { r.SetSingle(0, 2004); r.SetSingle(1, 1); r.SetSingle(2, 40); }, "2004/1/40" },
        { "day 0", [](DateRule& r) { r.SetSingle(0, 2004); r.SetSingle(1, 2); r.SetSingle(2, 0); }, "2004/2/0" },
        { "year 2500", [](DateRule& r) { r.SetSingle(0, 2500); r.SetSingle(1, 1); r.SetSingle(2, 1); }, "2500/1/1" },
        { "huge day", [](DateRule& r) { r.SetEvery(0); r.SetSingle(1, 1); r.SetSingle(2, INT_MAX); }, "*/1/2147483647" },
        { "month range out", [](DateRule& r) { r.SetEvery(0); r.SetRange(1, 20, 30); r.SetSingle(2, 1); }, "*/20-30/1" },
        { "open range", [](DateRule& r) { r.SetEvery(0); r.SetRange(1, CAL_NOVALUE, CAL_NOVALUE); r.SetSingle(2, 1); }, "*/-/1" },
        { "years past 2100", [](DateRule& r) { r.SetRange(0, 1990, 2500); r.SetSingle(1, 5); r.SetSingle(2, 5); }, "1990-2500/5/5" },
        { "usual", [](DateRule& r) { r.SetEvery(0); r.SetSingle(1, 1); r.SetNthWeekday(2, 1); }, "*/1/2Mon" },
        { "negative month", [](DateRule& r) { r.SetEvery(0); r.SetSingle(1, -1); r.SetSingle(2, 3); }, nullptr },
        { "negative bound", [](DateRule& r) { r.SetEvery(0); r.SetRange(1, -5, 3); r.SetSingle(2, 3); }, nullptr },
        { "sixth Monday", [](DateRule& r) { r.SetEvery(0); r.SetSingle(1, 1); r.SetComponent(2, DRK_WEEK_COUNT_OF_MONTH, { 6, 1 }); }, nullptr },
        { "weekday 9", [](DateRule& r) { r.SetEvery(0); r.SetSingle(1, 1); r.SetComponent(2, DRK_WEEK_COUNT_OF_MONTH, { 2, 9 }); }, nullptr },
        { "several months", [](DateRule& r) { r.SetEvery(0); r.SetMultiple(1, { 1, 2 }); r.SetSingle(2, 3); }, nullptr },
        { "even months", [](DateRule& r) { r.SetEvery(0); r.SetEven(1); r.SetSingle(2, 3); }, nullptr },
        { "Mondays", [](DateRule& r) { r.SetEvery(0); r.SetSingle(1, 1); r.SetWeekday(1); }, nullptr },
        { "week of month", [](DateRule& r) { r.SetEvery(0); r.SetSingle(1, 1); r.SetWeekdayOfWeek(2, 1); }, nullptr },
        { "no month", [](DateRule& r) { r.SetEvery(0); r.SetSingle(2, 3); }, nullptr },
    };
    const std::string original = "[Holidays]\n*/1/1\t\t\tNew Year\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DateRule rule;
        c.make(rule);
        rule.SetName(c.name);
        rule.SetHoliday(TRUE);
        const XtsString line = HolidaySet::RuleLine(rule);
        // Rewritten for each row, so that a rule saved by one row is not found by the next.
        Write(original);
        HolidaySet set;
        ASSERT_TRUE(set.Load(m_path.c_str()));
        // The set accepts a rule that has no line; it is Save that refuses.
        ASSERT_TRUE(set.AddRule(&rule));
        if (!c.line) {
            EXPECT_TRUE(line.IsEmpty()) << line.GetText();
            // One rule without a line fails the whole save, so New Year keeps its old line and
            // nothing is lost.
            EXPECT_FALSE(set.Save());
            EXPECT_EQ(Read(), original);
            continue;
        }
        EXPECT_EQ(line.str(), std::string(c.line) + "\t\t\t" + c.name);
        ASSERT_TRUE(set.Save());
        HolidaySet reloaded;
        ASSERT_TRUE(reloaded.Load(m_path.c_str()));
        // New Year from the file and the row's rule after it.
        ASSERT_EQ(reloaded.GetRules()->GetCount(), 2) << Read();
        // Day 40 comes back as 40 and month 13 as 13: the reader neither corrects nor drops such a
        // value.
        EXPECT_TRUE(*reloaded.GetRules()->GetAt(1) == rule) << Read();
    }
}
