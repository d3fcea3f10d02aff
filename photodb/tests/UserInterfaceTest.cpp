// The library reaches the user only through the interface the application
// sets: these tests set a recording one and open no window.
#include "DbTestSupport.h"
#include "PhotoFiles.h"

#include "photodb/DbStrings.h"
#include "photodb/DbUserInterface.h"

#include "resources/photodb_ids.h"

#include "env/RegKey.h"

#include <sys/stat.h>

namespace {

// Lives as a local in a test: the constructor installs it as the library's interface and the
// destructor sets the interface back to null, so no later test reaches a dead object. It answers
// every question and folder confirmation with 0, and only records the jobs it is given, without
// filling any library.
class RecordingInterface : public DbUserInterface {
public:
    RecordingInterface() { SetDbUserInterface(this); }
    ~RecordingInterface() override { SetDbUserInterface(nullptr); }

    void ShowMessage(const std::string& text) override { m_shown.push_back(text); }
    BOOL AskYesNo(const std::string& text) override
    {
        m_asked.push_back(text);
        return 0;
    }
    BOOL ConfirmFolders(std::vector<RegisteredFolderRow>&) override { return 0; }
    void RunFirstRunJob(DbManager&, const DbFirstRunJob& job) override
    {
        // Keeps the two plain numbers of the job and not its rows or tree, which are pointers into
        // the caller's data.
        m_jobs.push_back({ job.mode, job.captionId });
    }

    std::vector<std::string> m_shown;
    std::vector<std::string> m_asked;
    std::vector<std::pair<int, int>> m_jobs;
};

class UserInterface : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // Cleared before and after each test, so a first run finished in one test is not taken as
        // finished in the next.
        Shared().DeleteValue("FinishedInitDB");
    }
    void TearDown() override
    {
        Shared().DeleteValue("FinishedInitDB");
        LibraryTest::TearDown();
    }
    static RegKey Shared() { return RegKey(RegKey::UserSuite, nullptr); }
};

TEST_F(UserInterface, WithoutOneTheFirstRunStaysToBeDone)
{
    // Holds only while every RecordingInterface of an earlier test has been destroyed.
    ASSERT_EQ(GetDbUserInterface(), nullptr);
    ASSERT_TRUE(Db().NeedsFirstRun());
    EXPECT_EQ(Db().InitDB(), 0);
    EXPECT_TRUE(Db().NeedsFirstRun()) << "nothing was offered or filled, so nothing is recorded as finished";
}

TEST_F(UserInterface, TheFirstRunAsksAndRunsItsJobsThroughIt)
{
    RecordingInterface ui;
    ASSERT_TRUE(Db().NeedsFirstRun());
    EXPECT_EQ(Db().InitDB(), 1);
    // Checked before back(), which is undefined on an empty vector.
    ASSERT_FALSE(ui.m_jobs.empty());
    EXPECT_EQ(ui.m_jobs.back(), std::make_pair(static_cast<int>(DbFirstRunJob::Defaults),
                                               static_cast<int>(IDS_FIRSTRUN_PREPARING)))
        << "without confirmed folders the defaults are prepared";
    EXPECT_FALSE(Db().NeedsFirstRun());

    const std::string list = m_dir + "/PhotoFolders.lst";
    EXPECT_EQ(Db().ImportFolderList(list.c_str()), 0) << "the user declined the older list";
    // One entry for the whole test: InitDB asked nothing through AskYesNo, and the import asked
    // once.
    EXPECT_EQ(ui.m_asked, std::vector<std::string> { LoadDbString(IDS_FIRSTRUN_ASK_OLD_LIST) });
}

TEST_F(UserInterface, RefusalsAreShownThroughIt)
{
    RecordingInterface ui;
    const std::string folder = m_dir + "/photos";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    phototest::WriteBytes(folder + "/a.jpg", phototest::PlainJpeg());
    const int keyword = Db().CreateKeyword(0, "Trips");
    ASSERT_GT(keyword, 0);
    EXPECT_TRUE(Db().AddKeywordToFolderPhotos(folder.c_str(), keyword));
    EXPECT_TRUE(ui.m_shown.empty());
    // The repeated call still returns true, so the shown message is the only sign that the photo
    // already had the keyword.
    EXPECT_TRUE(Db().AddKeywordToFolderPhotos(folder.c_str(), keyword));
    EXPECT_EQ(ui.m_shown, std::vector<std::string> { LoadDbString(IDS_PHOTO_HAS_KEYWORD) });
}

} // namespace
