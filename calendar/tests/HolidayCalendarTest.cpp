#include "CalendarTestUtil.h"

#include "appshared/SceneManager.h"
#include "calendar/HolidaySet.h"
#include "env/PrivateMessages.h"
#include "env/RegKey.h"


namespace {

using caltest::CalendarWorld;

const char* const kInstallation = "; delivered with the suite\r\n"
                                  "[Holidays]\r\n"
                                  "*/1/1 New Year\r\n"
                                  "*/5/5 Children ; a comment\r\n"
                                  "[Events]\r\n"
                                  "*/12/24 Eve\r\n";

std::vector<std::string> NamesOn(HolidayCalendar& calendar, int year, int month, int day)
{
    std::vector<std::string> names;
    for (const DateRule* rule : calendar.GetRulesForDate(year, month, day)->Items())
        names.push_back(rule->GetName().str());
    return names;
}

class HolidayCalendarTest : public CalendarWorld { };

} // namespace

TEST_F(HolidayCalendarTest, MergesBothFilesWithoutDuplicates)
{
    Write(InstallPath(), kInstallation);
    Write(UserPath(), "[Holidays]\n*/1/1 New Year\n*/1/1 Own Day\n[Events]\n*/1/1 New Year\n");
    HolidayCalendar& calendar = MakeCalendar();

    // The same rule in both files is one rule; a different name or flag is another.
    EXPECT_EQ(NamesOn(calendar, 2004, 1, 1), (std::vector<std::string> { "New Year", "Own Day", "New Year" }));
    EXPECT_EQ(NamesOn(calendar, 2004, 5, 5), (std::vector<std::string> { "Children " }));
    EXPECT_EQ(calendar.GetRuleList(TRUE)->GetCount(), 3);
    EXPECT_EQ(calendar.GetRuleList(FALSE)->GetCount(), 3);
}

TEST_F(HolidayCalendarTest, MissingFilesAnswerFromWhatExists)
{
    Write(InstallPath(), kInstallation);
    HolidayCalendar& calendar = MakeCalendar();
    EXPECT_EQ(NamesOn(calendar, 2010, 12, 24), (std::vector<std::string> { "Eve" }));

    HolidayCalendar empty((m_dir / "none" / "holidays.txt").string(), (m_dir / "nothing.txt").string());
    EXPECT_EQ(empty.GetRulesForDate(2010, 1, 1)->GetCount(), 0);
    EXPECT_TRUE(empty.Reload()) << "a missing file is no failure";
}

TEST_F(HolidayCalendarTest, SaveRulesWritesTheUserFileReloadsAndBroadcasts)
{
    Write(InstallPath(), kInstallation);
    Write(UserPath(), "[Holidays]\n*/2/2 Old ; dropped when rewritten\n");
    HolidayCalendar& calendar = MakeCalendar();

    RuleList installation(*calendar.GetRuleList(TRUE));
    installation.Clear(); // the installation's rules cannot be changed from here
    RuleList user;
    const DateRule party = caltest::YearlyRule(7, 7, "Party", FALSE);
    const DateRule rest = caltest::YearlyRule(8, 8, "Rest", TRUE);
    user.AddUnique(&party);
    user.AddUnique(&rest);

    ASSERT_TRUE(calendar.SaveRules(&installation, &user));
    EXPECT_EQ(Read(InstallPath()), kInstallation) << "the installation file is never rewritten";
    EXPECT_EQ(Read(UserPath()), "[Holidays]\n*/8/8\t\t\tRest\n\n[Events]\n*/7/7\t\t\tParty\n");
    EXPECT_EQ(Broadcasts(), (std::vector<UINT> { WM_HOLIDAYS_CHANGED, WM_CALENDAR_OBJECTS_REFRESH }));
    for (const caltest::Received& r : caltest::ReceivedMessages()) {
        EXPECT_EQ(r.wParam, 0u);
        EXPECT_EQ(r.lParam, 0);
    }

    // The reload brought back the installation's rules and the new user rules.
    EXPECT_EQ(calendar.GetRuleList(TRUE)->GetCount(), 3);
    EXPECT_EQ(NamesOn(calendar, 2004, 7, 7), (std::vector<std::string> { "Party" }));
    EXPECT_TRUE(NamesOn(calendar, 2004, 2, 2).empty());
    EXPECT_EQ(NamesOn(calendar, 2004, 1, 1), (std::vector<std::string> { "New Year" }));
}

// A line this program reads as no rule may be a form a newer program of the
// suite writes, or the user's own note: saving the dialog's rules, unchanged or
// with one removed, keeps it in its section.
TEST_F(HolidayCalendarTest, SavingRulesKeepsTheUserFileLinesThatGiveNoRule)
{
    Write(InstallPath(), kInstallation);
    Write(UserPath(), "[Holidays]\n; my family's days\n*/2/2 Mine\n*/3/lastFri Month end\n*/4/4 Gone\n"
                      "[Events]\n*/1/6Mon Sixth\n*/9/9 Walk\n");
    HolidayCalendar& calendar = MakeCalendar();
    RuleList user(*calendar.GetRuleList(FALSE));
    ASSERT_EQ(user.GetCount(), 3);

    ASSERT_TRUE(calendar.SaveRules(nullptr, &user));
    const DateRule gone = caltest::YearlyRule(4, 4, "Gone", TRUE);
    user.RemoveEqual(&gone);
    ASSERT_EQ(user.GetCount(), 2);
    ASSERT_TRUE(calendar.SaveRules(nullptr, &user));

    EXPECT_EQ(Read(UserPath()), "[Holidays]\n*/2/2\t\t\tMine\n; my family's days\n*/3/lastFri Month end\n"
                                "[Events]\n*/9/9\t\t\tWalk\n*/1/6Mon Sixth\n");
    EXPECT_EQ(NamesOn(calendar, 2004, 9, 9), (std::vector<std::string> { "Walk" }));
    EXPECT_TRUE(NamesOn(calendar, 2004, 4, 4).empty());
}

TEST_F(HolidayCalendarTest, AnInstallationListAloneLeavesTheUserFile)
{
    Write(InstallPath(), kInstallation);
    Write(UserPath(), "[Holidays]\n*/2/2 Mine\n");
    HolidayCalendar& calendar = MakeCalendar();
    RuleList installation(*calendar.GetRuleList(TRUE));
    ASSERT_TRUE(calendar.SaveRules(&installation, nullptr));
    EXPECT_EQ(NamesOn(calendar, 2004, 2, 2), (std::vector<std::string> { "Mine" }));
    EXPECT_EQ(NamesOn(calendar, 2004, 5, 5), (std::vector<std::string> { "Children " }))
        << "the installation's rules never move into the user's file";
}

TEST_F(HolidayCalendarTest, AFailedSaveSendsNothingAndKeepsTheRules)
{
    Write(InstallPath(), kInstallation);
    // The user's file would lie below a plain file, where nobody can write.
    Write((m_dir / "blocked").string(), "not a folder");
    HolidayCalendar calendar(InstallPath(), (m_dir / "blocked" / "holidays.txt").string());
    RuleList user;
    const DateRule party = caltest::YearlyRule(7, 7, "Party", FALSE);
    user.AddUnique(&party);
    const BOOL saved = calendar.SaveRules(nullptr, &user);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(Broadcasts().empty());
    EXPECT_TRUE(calendar.GetRulesForDate(2004, 7, 7)->GetCount() == 0) << "the merged rules stay as loaded";
    // The holiday list is filled from these: rules that never reached the
    // file must not come back as the user's when it opens again.
    EXPECT_EQ(calendar.GetRuleList(FALSE)->GetCount(), 0);
    EXPECT_EQ(calendar.GetRuleList(TRUE)->GetCount(), 3);
}

TEST_F(HolidayCalendarTest, TheFirstDayOfWeekIsAGlobalValue)
{
    {
        HolidayCalendar calendar(InstallPath(), UserPath());
        EXPECT_EQ(calendar.GetFirstDayOfWeek(), 0);
        calendar.SetFirstDayOfWeek(1); // no scene manager yet: kept in memory
        EXPECT_EQ(calendar.GetFirstDayOfWeek(), 1);
    }
    SceneManager manager;
    const RegKey values(RegKey::UserProgramVersion, GlobalValues::kRegistrySubkey);
    std::string text;
    {
        HolidayCalendar calendar(InstallPath(), UserPath());
        EXPECT_EQ(calendar.GetFirstDayOfWeek(), 0);
        calendar.SetFirstDayOfWeek(0);
        EXPECT_FALSE(values.GetString(HolidayCalendar::kFirstDayOfWeekKey, text)) << "an unchanged value writes nothing";
        calendar.SetFirstDayOfWeek(1);
        EXPECT_TRUE(values.GetString(HolidayCalendar::kFirstDayOfWeekKey, text));
        EXPECT_EQ(text, "1");
    }
    HolidayCalendar again(InstallPath(), UserPath());
    EXPECT_EQ(again.GetFirstDayOfWeek(), 1);
}

// The stored first day is outside input (the settings file, the machine's
// defaults, another program of the suite); the calendar displays index their
// weekday tables with it, so only a weekday number is taken.
TEST_F(HolidayCalendarTest, AStoredFirstDayOfWeekThatIsNoWeekdayReadsAsSunday)
{
    struct Case {
        const char* stored;
        int expected;
    } cases[] = {
        { "1", 1 }, { "6", 6 }, { "0", 0 }, { "-1", 0 }, { "7", 0 }, { "9", 0 }, { "-2147483648", 0 }, { "x", 0 },
    };
    const RegKey values(RegKey::UserProgramVersion, GlobalValues::kRegistrySubkey);
    for (const Case& c : cases) {
        ASSERT_TRUE(values.SetString(HolidayCalendar::kFirstDayOfWeekKey, c.stored));
        SceneManager manager; // loads the global values as stored
        HolidayCalendar calendar(InstallPath(), UserPath());
        EXPECT_EQ(calendar.GetFirstDayOfWeek(), c.expected) << c.stored;
    }
}
