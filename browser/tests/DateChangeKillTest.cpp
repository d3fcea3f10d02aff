// A shooting-date change killed at each of its steps: at the next start the
// photo's Exif date and its library row agree, and nothing of the change is
// left beside the photo or in the data folder.
#include "browser/DateChangeDlg.h"

#include "env/AppEnv.h"
#include "env/Leftovers.h"
#include "env/tests/StepKill.h"
#include "env/tests/TempDir.h"
#include "photodb/DbManager.h"
#include "photodb/PhotoRecords.h"
#include "photodb/tests/PhotoFiles.h"

#include "duzo_exif.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kKilledPhotoVariable = "LUM_TEST_DATE_CHANGE_PHOTO";
constexpr const char* kShotBefore = "2004:05:01 10:00:00";
constexpr const char* kShotAfter = "2010:10:10 10:10:00";

std::string RowDateText(const std::string& path)
{
    RecordRef query(new GetPhotoPhotoDate(path.c_str(), nullptr));
    DbManager::Instance()->Submit(query.Get(), nullptr, TRUE);
    const SYSTEMTIME date = static_cast<GetPhotoPhotoDate*>(query.Get())->GetDate();
    char text[40]; // room for six fields of up to five digits each
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", date.wYear, date.wMonth, date.wDay, date.wHour,
                  date.wMinute, date.wSecond);
    return text;
}

std::vector<std::string> LeftoversIn(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (lum::IsLeftoverTemporaryName(name) || name.find("journal") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

// The child: the change of one photo's date, killed at the chosen point.
TEST(DateChangeKill, ChildRole)
{
    const char* photo = std::getenv(kKilledPhotoVariable);
    if (!steptest::KillPointChosen() || !photo)
        GTEST_SKIP() << "runs only as the child of AChangeKilledAtAnyStepLeavesFileAndLibraryAgreeing";
    DateChangeEntry entry = datechange::LoadEntry(photo);
    ASSERT_EQ(entry.exif, 1);
    ASSERT_EQ(entry.fromDatabase, 1);
    entry.newDate = COleDateTime(2010, 10, 10, 10, 10, 0);
    ASSERT_EQ(datechange::WriteDateChanges({ entry }, nullptr), 1);
}

TEST(DateChangeKill, AChangeKilledAtAnyStepLeavesFileAndLibraryAgreeing)
{
    TempDir folder("datekill");
    const char* dataFolder = AppEnv::Instance()->GetUserDataPath();
    ASSERT_TRUE(dataFolder);
    // Every step boundary of one photo's change, in order: the journal's
    // temporary complete, the journal in place, the Exif block's temporary
    // complete, the file written, the row written; then no kill at all.
    const std::vector<std::string> points = { "replace.complete#1", "date-change.journalled", "replace.complete#2",
                                              "date-change.file-written", "date-change.row-written", "nowhere" };
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE("killed at " + points[i]);
        const std::string photo = folder / ("IMG_" + std::to_string(i) + ".JPG");
        phototest::WriteBytes(photo, phototest::ExifJpeg(kShotBefore, kShotBefore, kShotBefore));
        ASSERT_TRUE(DbManager::Instance()->AddPhotoFile(photo.c_str()));
        ASSERT_EQ(RowDateText(photo), kShotBefore);
        setenv(kKilledPhotoVariable, photo.c_str(), 1);
        const steptest::ChildEnd end = steptest::RunChildKilledAt("browser_tests", "DateChangeKill.ChildRole", points[i]);
        unsetenv(kKilledPhotoVariable);
        if (i + 1 < points.size()) {
            ASSERT_TRUE(end.killed);
            datechange::FinishInterruptedChange(); // the next start
        } else {
            ASSERT_TRUE(end.finished);
        }
        const std::string exif = TExifFile(photo.c_str()).GetDateTime().GetString();
        // Killed before its journal was in place the change never began;
        // after, the start finished it.
        EXPECT_EQ(exif, i == 0 ? kShotBefore : kShotAfter);
        EXPECT_EQ(RowDateText(photo), exif) << "the library and the file agree";
        EXPECT_EQ(LeftoversIn(folder.path()), std::vector<std::string> {});
        EXPECT_EQ(LeftoversIn(dataFolder), std::vector<std::string> {});
    }
}

} // namespace
