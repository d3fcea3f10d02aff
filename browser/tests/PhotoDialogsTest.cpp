// The rename dialogs, the shooting-date dialog and the property dialogs,
// driven through the input harness, with the library and the photo files
// they change.
#include "browser/DateChangeDlg.h"
#include "browser/NameDialogs.h"
#include "browser/PhotoInfoDialogs.h"
#include "browser/RenameDialogs.h"

#include "BrowserTestSupport.h"
#include "DialogSteps.h"
#include "photodb/DbManager.h"
#include "photodb/DbUserInterface.h"
#include "photodb/PhotoRecords.h"
#include "photodb/tests/PhotoFiles.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"
#include "resources/browser_ids.h"
#include "resources/browser_trees_ids.h"
#include "uikit/tests/DialogsTestUtil.h"
#include "uikit/tests/ScrollTestUtil.h"
#include "uikit/tests/UiTest.h"

#include "ado.h"
#include "duzo_exif.h"
#include "env/tests/FileSizeLimit.h"
#include "user_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace dialogsteps;

// The application for as long as it lives: its message boxes are answered
// OK and kept.
class RecordingApp : public CWinApp {
public:
    // The box is never put on screen, so a scripted step that sets one off is not left waiting for
    // an answer. A null prompt is kept as an empty string, because a std::string must not be built
    // from a null pointer. The number of texts is therefore the number of boxes asked for,
    // whatever they said.
    int DoMessageBox(LPCSTR prompt, UINT, UINT) override
    {
        texts.push_back(prompt ? prompt : "");
        return IDOK;
    }
    // In the order in which the boxes came up, so texts[0] is the first one told.
    std::vector<std::string> texts;
};

// Tests that need photo files or the library run on this fixture. A photo is made in m_folder and
// added to the library, a dialog is run on it, and then two independent readers, ExifDate for the
// file and LibraryDate for the row, tell whether both sides of the change were made. The pure
// rules are tested with plain TESTs, without it.
class PhotoDialogs : public ::testing::Test {
protected:
    // Makes the file first and then adds it to the library, which needs it on disk. An empty date
    // gives a 64 x 48 JPEG from WriteJpeg; otherwise the same date goes into each of the three
    // dates of ExifJpeg. The checks are EXPECTs because ASSERT macros work only in functions that
    // return void.
    std::string AddPhoto(const std::string& name, const std::string& exifDate)
    {
        const std::string path = m_folder / name;
        if (exifDate.empty())
            EXPECT_TRUE(browsertest::WriteJpeg(path, 64, 48, 90));
        else
            phototest::WriteBytes(path, phototest::ExifJpeg(exifDate, exifDate, exifDate));
        EXPECT_TRUE(DbManager::Instance()->AddPhotoFile(path.c_str())) << path;
        return path;
    }
    // Asks the library, not the file, for the date. The query object carries its own result: it is
    // submitted and then read back, and the cast holds because the object was made as that very
    // type just above.
    static SYSTEMTIME LibraryDate(const std::string& path)
    {
        RecordRef query(new GetPhotoPhotoDate(path.c_str(), nullptr));
        DbManager::Instance()->Submit(query.Get(), nullptr, TRUE);
        return static_cast<GetPhotoPhotoDate*>(query.Get())->GetDate();
    }
    // Opens the file anew at every call, so it sees what is on disk now. The returned string is
    // built before the temporary TExifFile ends with the statement.
    static std::string ExifDate(const std::string& path)
    {
        return TExifFile(path.c_str()).GetDateTime().GetString();
    }
    // The items keep the order of the paths, which the tests rely on: the date dialog starts at
    // the first one and Next goes down the list. Dialogs get a pointer to the list, so the callers
    // declare the list before the dialog, and it outlives the dialog.
    WrapCoreList ItemsOf(const std::vector<std::string>& paths)
    {
        WrapCoreList list;
        for (const std::string& path : paths) {
            list.Add(new WrapCoreForImage(path.c_str(), nullptr, nullptr, FALSE)); // the list holds it
        }
        return list;
    }

    uitest::PrivateRegistry m_registry;
    TempDir m_folder { "photodialogs" };
};

// ---- rename

TEST(RenameFileDlgRules, SplitsTheNameAndKeepsRoomForLongNames)
{
    // The extension starts at the last dot, so "archive.tar.gz" keeps "archive.tar" as its base. A
    // dot at the very start begins no extension: ".hidden" is all base. The room for a name is 30
    // characters, but a base that is already longer gets its own length, 40 for the last case, so
    // that it still fits in its field.
    struct Case {
        const char* path;
        const char* folder;
        const char* base;
        const char* extension;
        int maxLength;
    } cases[] = {
        { "/p/IMG_0001.JPG", "/p/", "IMG_0001", ".JPG", 30 },
        { "/p/archive.tar.gz", "/p/", "archive.tar", ".gz", 30 },
        { "/p/.hidden", "/p/", ".hidden", "", 30 },
        { "/p/Summer 2004", "/p/", "Summer 2004", "", 30 },
        { "/p/0123456789012345678901234567890123456789.jpg", "/p/", "0123456789012345678901234567890123456789", ".jpg", 40 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string folder, base, extension;
        UIRenameFileDlg::SplitPath(c.path, &folder, &base, &extension);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(extension, c.extension);
        // The limit is known from the path alone, so the dialog is built here but not run.
        EXPECT_EQ(UIRenameFileDlg(c.path).GetMaxNameLength(), c.maxLength);
    }
}

// The id taken before the rename is the proof that the row was kept: a row deleted and added again
// could have the right path and still have lost its identity, along with what hangs on it.
TEST_F(PhotoDialogs, RenamingAPhotoRenamesItsFileAndItsLibraryRow)
{
    const std::string old = AddPhoto("IMG_0001.JPG", "");
    const int id = DbManager::Instance()->GetPhotoID(old.c_str(), TRUE);
    ASSERT_GT(id, 0);
    UIRenameFileDlg dialog(old.c_str());
    // RunSteps drives the open dialog through the steps in order and returns the dialog's own
    // result. What one step types or clicks is looked at in a later step, once the dialog has had
    // its turn to handle the input.
    const INT_PTR result = RunSteps(dialog, {
        [&](CDialog& d) {
            EXPECT_EQ(Text(d, IDC_RENAME_NAME), "IMG_0001");
            EXPECT_EQ(Text(d, IDC_RENAME_EXTENSION), ".JPG");
            TypeText("Beach"); // the whole name is selected: typing replaces it
        },
        [&](CDialog& d) {
            browsertest::SaveShot(d.m_hWnd, "rename-file");
            ClickControl(d, IDOK);
        },
    });
    // An ASSERT, since the new path and the changed flag say something only after OK.
    ASSERT_EQ(result, IDOK);
    const std::string renamed = m_folder / "Beach.JPG";
    EXPECT_EQ(dialog.GetNewPath(), renamed);
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(dialog.IsLibraryChanged());
    EXPECT_EQ(DbManager::Instance()->GetPhotoID(renamed.c_str(), TRUE), id) << "the same row, at the new path";
    // An id of 0 means that the library has no row for the path.
    EXPECT_EQ(DbManager::Instance()->GetPhotoID(old.c_str(), TRUE), 0);
}

// Goes through the names that must not rename anything: one with a slash, one of blanks only, and
// the old name itself. The first is refused with a message box, the second by a disabled OK
// button, and the third is accepted with OK but moves nothing.
TEST_F(PhotoDialogs, ASlashInTheNameIsRefusedAndTheSameNameChangesNothing)
{
    const std::string old = AddPhoto("IMG_0002.JPG", "");
    const int id = DbManager::Instance()->GetPhotoID(old.c_str(), TRUE);
    // The expected text is loaded from the string resources, so a change of its wording does not
    // break the comparison.
    CString refusal;
    refusal.LoadString(IDS_NAME_INVALID_CHARACTER);
    {
        // The block limits the life of the recording application to this one dialog. The steps
        // hold boxes by reference, so it must live until RunSteps returns.
        UIRenameFileDlg dialog(old.c_str());
        RecordingApp boxes;
        const INT_PTR result = RunSteps(dialog, {
            [&](CDialog&) { TypeText("a/b"); },
            [&](CDialog& d) { ClickControl(d, IDOK); },
            [&](CDialog& d) {
                EXPECT_EQ(boxes.texts.size(), 1u) << "refused before this step ran";
                // Retyping works only if the refusal left the dialog open, so this step also shows
                // that the slash did not end it.
                Retype(d, IDC_RENAME_NAME, "   ");
            },
            [&](CDialog& d) {
                EXPECT_FALSE(IsEnabled(d, IDOK)) << "blanks only";
                ClickControl(d, IDCANCEL);
            },
        });
        EXPECT_EQ(result, IDCANCEL);
        // An ASSERT, because the next line reads the first text and must not run on an empty list.
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], static_cast<LPCSTR>(refusal));
        EXPECT_TRUE(fs::exists(old));
    }
    // OK on the untouched name still ends with IDOK. A caller therefore has to ask
    // IsLibraryChanged, and not the result alone, to know whether there is anything to refresh.
    UIRenameFileDlg same(old.c_str());
    EXPECT_EQ(RunSteps(same, { [&](CDialog& d) { ClickControl(d, IDOK); } }), IDOK);
    EXPECT_TRUE(fs::exists(old));
    EXPECT_FALSE(same.IsLibraryChanged()) << "nothing to move";
    EXPECT_EQ(DbManager::Instance()->GetPhotoID(old.c_str(), TRUE), id);

    // A name of bytes that are no valid text shows with stand-ins; OK on it
    // untouched keeps the bytes, a name typed over it renames.
    const std::string latin = AddPhoto("\xE9t\xE9 latin1.jpg", "");
    // The byte 0xE9 followed by a plain letter or a blank is no valid UTF-8, while it is a legal
    // part of a file name. Writing back the text shown in the field would put other bytes in its
    // place, so the dialog has to notice that the field was not edited.
    UIRenameFileDlg untouched(latin.c_str());
    EXPECT_EQ(RunSteps(untouched, { [&](CDialog& d) { ClickControl(d, IDOK); } }), IDOK);
    EXPECT_TRUE(fs::exists(latin)) << "the name was not changed";
    UIRenameFileDlg retyped(latin.c_str());
    EXPECT_EQ(RunSteps(retyped, {
        [&](CDialog& d) { Retype(d, IDC_RENAME_NAME, "ete"); },
        [&](CDialog& d) { ClickControl(d, IDOK); },
    }), IDOK);
    EXPECT_FALSE(fs::exists(latin));
    // The new name is looked for in the folder of the old one: a rename changes the last part of
    // the path only, and the extension, which was not typed, is kept.
    EXPECT_TRUE(fs::exists(fs::path(latin).parent_path() / "ete.jpg"));
}

// The typed name is trimmed before it is compared and before it is stored. So "  Holidy " still
// counts as the old name and leaves OK disabled, while "  Holiday " enables it and reaches the
// library as "Holiday".
TEST_F(PhotoDialogs, AKeywordIsRenamedTrimmedAndOnlyToANewName)
{
    DbManager* library = DbManager::Instance();
    const int keyword = library->CreateKeyword(0, "Holidy");
    // Built before the first ASSERT, so its destructor runs on every way out of the test, an early
    // return included. It needs a name: an unnamed temporary would be gone at the end of this
    // line.
    const browsertest::KeywordsGoAgain left { keyword };
    ASSERT_GT(keyword, 0);
    const std::string uri = "KEY://" + std::to_string(keyword);
    UIKeywordNameDlg dialog(uri.c_str(), "Holidy");
    const INT_PTR result = RunSteps(dialog, {
        [&](CDialog& d) {
            EXPECT_FALSE(IsEnabled(d, IDOK)) << "the old name";
            Retype(d, IDC_RENAME_KEYWORD_NAME, "  Holidy ");
        },
        [&](CDialog& d) {
            EXPECT_FALSE(IsEnabled(d, IDOK)) << "the old name with blanks around it";
            Retype(d, IDC_RENAME_KEYWORD_NAME, "  Holiday ");
        },
        [&](CDialog& d) {
            EXPECT_TRUE(IsEnabled(d, IDOK));
            browsertest::SaveShot(d.m_hWnd, "rename-keyword");
            ClickControl(d, IDOK);
        },
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_TRUE(dialog.IsRenamed());
    EXPECT_EQ(dialog.GetName(), "Holiday");
    std::string stored;
    // Reads the name back from the library, since the dialog's own GetName would not show whether
    // anything was stored.
    ASSERT_TRUE(library->GetKeywordName(keyword, stored, TRUE));
    EXPECT_EQ(stored, "Holiday");
}

// A keyword the library cannot make or rename (its disk full from the OK on)
// is told, and the dialog stays with the name typed: before, OK did nothing,
// without a word.
TEST_F(PhotoDialogs, AKeywordNameTheLibraryCannotStoreIsToldAndTheDialogStays)
{
    DbManager* library = DbManager::Instance();
    // The process id in the names keeps them apart from those of another test process running at
    // the same time. The check that no keyword of a typed name exists needs such names.
    const std::string tag = std::to_string(getpid());
    const int keyword = library->CreateKeyword(0, ("Dune " + tag).c_str());
    const browsertest::KeywordsGoAgain left { keyword };
    ASSERT_GT(keyword, 0);
    // The name is read back and not put together again, so the dialog's old name and the
    // comparison at the end both start from what the library really holds.
    std::string before;
    ASSERT_TRUE(library->GetKeywordName(keyword, before, TRUE));
    const std::string uri = "KEY://" + std::to_string(keyword);

    // Both dialogs are made ahead of the cases, because a Case holds only a reference to its
    // dialog. The new keyword would go under the keyword made above, and the other dialog renames
    // that same keyword.
    UINewKeywordDlg made;
    made.SetParentKeyUri(uri.c_str());
    UIKeywordNameDlg renamed(uri.c_str(), before.c_str());
    struct Case {
        const char* what;
        CDialog& dialog;
        int field;
        std::string typed;
    };
    for (const Case& c : { Case { "new", made, IDC_KEYWORD_NAME, "Cove " + tag },
                           Case { "rename", renamed, IDC_RENAME_KEYWORD_NAME, "Lagoon " + tag } }) {
        SCOPED_TRACE(c.what);
        RecordingApp boxes;
        // An optional, because the limit has to begin in one step and end in another, which no
        // plain local variable could do.
        std::optional<lum::test::FileSizeLimit> full;
        bool stayed = false;
        const INT_PTR result = RunSteps(c.dialog, {
            [&](CDialog& d) { Retype(d, c.field, c.typed); },
            [&](CDialog& d) {
                // Set only now, right before the click: the typing before it goes on without the
                // limit, and the write started by OK is the one that meets it.
                full.emplace(64);
                ClickControl(d, IDOK);
            },
            [&](CDialog& d) {
                // Lifted first, so that nothing after the refusal runs into the limit.
                full.reset();
                // Noted here and checked after the dialog has closed. If OK had closed the dialog,
                // this step would not run, and the flag would still be false and fail the test.
                stayed = Text(d, c.field) == c.typed;
                ClickControl(d, IDCANCEL);
            },
        });
        // Does nothing after a normal run. It matters when the dialog closed too early and the
        // step that lifts the limit was skipped: the library calls below would otherwise still run
        // under it.
        full.reset();
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(stayed) << "the dialog stays with the name typed";
        EXPECT_EQ(boxes.texts.size(), 1u) << "the refusal is told";
        // The check of the count above does not stop the test, so an empty list must not be
        // indexed here.
        const std::string told = boxes.texts.empty() ? std::string() : boxes.texts[0];
        EXPECT_NE(told.find("could not be"), std::string::npos) << told;
        EXPECT_NE(told.find(c.typed), std::string::npos) << told;
        EXPECT_EQ(library->GetKeywordID(c.typed.c_str(), TRUE), 0) << "no keyword of that name";
    }
    // Checked after both cases: neither the failed new keyword nor the failed rename may have
    // touched the name of the existing one.
    std::string after;
    ASSERT_TRUE(library->GetKeywordName(keyword, after, TRUE));
    EXPECT_EQ(after, before);
}

// Another program holding the library (a write of its own in progress)
// refuses a new or renamed keyword. The library says why, once; the dialog
// adds no box of its own that would blame the disk, and stays with the name
// typed for another try.
TEST_F(PhotoDialogs, AKeywordNameRefusedByAnotherProgramsLockIsToldOnlyByTheLibrary)
{
    // Takes the place of the library's user interface: messages are collected in place of being
    // shown, and questions are answered with no, so nothing waits for a user.
    struct LibraryMessages : DbUserInterface {
        void ShowMessage(const std::string& text) override { texts.push_back(text); }
        BOOL AskYesNo(const std::string&) override { return FALSE; }
        BOOL ConfirmFolders(std::vector<RegisteredFolderRow>&) override { return FALSE; }
        void RunFirstRunJob(DbManager&, const DbFirstRunJob&) override { }
        std::vector<std::string> texts;
    } library;
    DbUserInterface* const before = GetDbUserInterface();
    SetDbUserInterface(&library);
    DbManager* manager = DbManager::Instance();
    const std::string tag = std::to_string(getpid());
    const int keyword = manager->CreateKeyword(0, ("Reef " + tag).c_str());
    const browsertest::KeywordsGoAgain left { keyword };
    ASSERT_GT(keyword, 0);
    const std::string uri = "KEY://" + std::to_string(keyword);

    UINewKeywordDlg made;
    made.SetParentKeyUri(uri.c_str());
    UIKeywordNameDlg renamed(uri.c_str(), ("Reef " + tag).c_str());
    struct Case {
        const char* what;
        CDialog& dialog;
        int field;
        std::string typed;
    };
    for (const Case& c : { Case { "new", made, IDC_KEYWORD_NAME, "Atoll " + tag },
                           Case { "rename", renamed, IDC_RENAME_KEYWORD_NAME, "Shoal " + tag } }) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so that the count of one below means one message per refusal and
        // not one for the whole test.
        library.texts.clear();
        RecordingApp boxes;
        // A second connection to the same database stands for the other program. It is opened in
        // one step and closed in the next, hence the optional.
        std::optional<Connection> other;
        bool stayed = false;
        const INT_PTR result = RunSteps(c.dialog, {
            [&](CDialog& d) { Retype(d, c.field, c.typed); },
            [&](CDialog& d) {
                other.emplace();
                other->Open("Data Source=" + manager->GetPath() + ";");
                // BEGIN IMMEDIATE takes SQLite's write lock at once, where a plain BEGIN would
                // wait for the first write. From here until the rollback the dialog's connection
                // cannot write. The row inserted next makes it a real write in progress.
                other->Execute("BEGIN IMMEDIATE");
                other->Execute("INSERT INTO KeywordList (DisplayName, ParentID) VALUES ('theirs', 0)");
                ClickControl(d, IDOK);
            },
            [&](CDialog& d) {
                // Takes back the inserted row and frees the lock before anything else is done, so
                // 'theirs' never becomes a keyword of the library.
                other->Execute("ROLLBACK");
                other.reset();
                stayed = Text(d, c.field) == c.typed;
                ClickControl(d, IDCANCEL);
            },
        });
        // Drops the connection if the dialog closed before the step that does so; otherwise there
        // is nothing left to drop.
        other.reset();
        scrolltest::PumpFor(100); // the library tells once the loop runs
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(stayed) << "the dialog stays with the name typed";
        // The counterpart of the message count below: the library speaks once and the dialog not
        // at all.
        EXPECT_TRUE(boxes.texts.empty()) << (boxes.texts.empty() ? "" : boxes.texts[0]);
        ASSERT_EQ(library.texts.size(), 1u) << "the library tells why";
        EXPECT_NE(library.texts[0].find("Another program"), std::string::npos) << library.texts[0];
        // Asked after the lock is gone and the loop has run, so a write that was merely put off
        // and made later would be found here too.
        EXPECT_EQ(manager->GetKeywordID(c.typed.c_str(), TRUE), 0) << "no keyword of that name, now or later";
    }
    SetDbUserInterface(before);
}

// ---- shooting date

TEST(DateChangeRules, NormalisingClampsTheFieldsAndWalksBackToARealDay)
{
    // First every field is brought into its own range: years to 1900 to 2100, months to 1 to 12,
    // days to 1 to 31, hours to 0 to 23, minutes to 0 to 59. Then the day goes back until the
    // month has it. So 2005-13-0 25:61 becomes 2005-12-01 23:59, and 2005-0-40 becomes 2005-01-31.
    // Nothing carries over: month 13 does not turn into January of the next year.
    struct Case {
        int year, month, day, hour, minute;
        int wantYear, wantMonth, wantDay, wantHour, wantMinute;
    } cases[] = {
        { 2004, 2, 31, 10, 0, 2004, 2, 29, 10, 0 },  // leap year
        { 2005, 2, 31, 10, 0, 2005, 2, 28, 10, 0 },
        { 2000, 2, 30, 0, 0, 2000, 2, 29, 0, 0 },    // divisible by 400
        { 1900, 2, 29, 0, 0, 1900, 2, 28, 0, 0 },    // divisible by 100 only
        { 2005, 4, 31, 7, 5, 2005, 4, 30, 7, 5 },
        { 1899, 5, 1, 0, 0, 1900, 5, 1, 0, 0 },
        { 2200, 5, 1, 0, 0, 2100, 5, 1, 0, 0 },
        { 2005, 13, 0, 25, 61, 2005, 12, 1, 23, 59 },
        { 2005, 0, 40, -1, -5, 2005, 1, 31, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        const COleDateTime date = datechange::NormaliseDate(c.year, c.month, c.day, c.hour, c.minute);
        // An ASSERT, because the fields of a date that is not valid mean nothing.
        ASSERT_EQ(date.GetStatus(), COleDateTime::valid);
        EXPECT_EQ(date.GetYear(), c.wantYear);
        EXPECT_EQ(date.GetMonth(), c.wantMonth);
        EXPECT_EQ(date.GetDay(), c.wantDay);
        EXPECT_EQ(date.GetHour(), c.wantHour);
        EXPECT_EQ(date.GetMinute(), c.wantMinute);
    }
    EXPECT_EQ(datechange::DaysInMonth(2004, 2), 29);
    EXPECT_EQ(datechange::DaysInMonth(2005, 2), 28);
    EXPECT_EQ(datechange::DaysInMonth(2005, 12), 31);
}

// The difference is given as a size and a direction: days, hours and minutes are never negative,
// and later tells on which side of the base the other date lies.
TEST(DateChangeRules, TheDifferenceIsExactAndRoundedToMinutes)
{
    // From 2004-04-29 09:59 to this base it is 2 days and 1 minute, so that case is earlier by 2,
    // 0 and 1. Nine seconds round to 0 minutes and are not shown, 31 seconds round up to 1 minute
    // and are. One year on is 365 days, since February 29 of 2004 lies before the base.
    const COleDateTime base(2004, 5, 1, 10, 0, 0);
    struct Case {
        COleDateTime other;
        bool shown, later;
        long days;
        int hours, minutes;
    } cases[] = {
        { COleDateTime(2004, 5, 1, 11, 30, 0), true, true, 0, 1, 30 },
        { COleDateTime(2004, 4, 29, 9, 59, 0), true, false, 2, 0, 1 },
        { COleDateTime(2004, 5, 1, 10, 0, 0), false, false, 0, 0, 0 },
        { COleDateTime(2004, 5, 1, 10, 0, 9), false, true, 0, 0, 0 },
        { COleDateTime(2004, 5, 1, 10, 0, 31), true, true, 0, 0, 1 },
        { COleDateTime(2005, 5, 1, 10, 0, 0), true, true, 365, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<LPCSTR>(c.other.Format("%Y-%m-%d %H:%M:%S")));
        const datechange::Difference d = datechange::MeasureDifference(base, c.other);
        EXPECT_EQ(d.shown, c.shown);
        // The direction counts only for a difference that is shown. With nothing to show it may be
        // either, so it is not checked.
        if (c.shown) {
            EXPECT_EQ(d.later, c.later);
        }
        EXPECT_EQ(d.days, c.days);
        EXPECT_EQ(d.hours, c.hours);
        EXPECT_EQ(d.minutes, c.minutes);
    }
}

// The photos whose date could not be changed (a read-only folder of hundreds)
// are named a few, then counted: a line each made a box taller than the
// screen, its OK button out of reach.
TEST_F(PhotoDialogs, TheDateFailureMessageNamesAFewPhotosAndCountsTheRest)
{
    // Up to ten photos are named and no rest is mentioned. From the eleventh on ten are named and
    // the others counted: 300 failures give ten names and "and 290 more".
    struct Case {
        size_t failed;
        size_t named;
        const char* more;
    } cases[] = { { 1, 1, nullptr }, { 10, 10, nullptr }, { 11, 10, "and 1 more" }, { 300, 10, "and 290 more" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failed);
        std::vector<std::string> failed;
        // Starting at 1000 gives the numbers the same length, 1000 to 1299 in the largest case, so
        // no path is part of another and the search below counts each named photo once.
        for (size_t i = 0; i < c.failed; ++i)
            failed.push_back("/photos/ro/IMG_" + std::to_string(1000 + i) + ".jpg");
        const std::string message = datechange::FailureMessage(failed);
        EXPECT_NE(message.find("could not be changed"), std::string::npos) << message;
        size_t named = 0;
        for (const std::string& path : failed)
            named += message.find(path) != std::string::npos ? 1 : 0;
        EXPECT_EQ(named, c.named) << message;
        EXPECT_NE(message.find(failed.front()), std::string::npos) << "the first is named";
        if (c.more)
            EXPECT_NE(message.find(c.more), std::string::npos) << message;
        else
            EXPECT_EQ(message.find("more"), std::string::npos) << message;
        // The bound on the line breaks keeps the height of the box the same for 11 failures and
        // for 300.
        EXPECT_LE(std::count(message.begin(), message.end(), '\n'), 12) << message;
    }
}

// The first photo goes from 10:00 to 11:30, and Shift All moves the others by the same 90 minutes:
// 12:15 becomes 13:45, and 23:00 on May 2 becomes 00:30 on May 3. The last one shows that the
// shift is done on whole dates, since adding to the hour field alone could not change the day.
TEST_F(PhotoDialogs, ShiftingTheFirstPhotoMovesAllThreeInTheirFilesAndTheLibrary)
{
    const std::vector<std::string> paths = {
        AddPhoto("a.jpg", "2004:05:01 10:00:00"),
        AddPhoto("b.jpg", "2004:05:01 12:15:00"),
        AddPhoto("c.jpg", "2004:05:02 23:00:00"),
    };
    WrapCoreList items = ItemsOf(paths);
    UIDateChangeDlg dialog(&items);
    const INT_PTR result = RunSteps(dialog, {
        [&](CDialog& d) {
            EXPECT_EQ(Text(d, IDC_DATE_FILE_NAME), "a.jpg");
            EXPECT_FALSE(IsEnabled(d, IDC_DATE_PREVIOUS));
            EXPECT_TRUE(IsEnabled(d, IDC_DATE_NEXT));
            EXPECT_FALSE(IsEnabled(d, IDC_DATE_SHIFT_ALL)) << "no difference yet";
            EXPECT_FALSE(IsEnabled(d, IDC_DATE_LIST_OK)) << "nothing changed yet";
            EXPECT_EQ(Text(d, IDC_DATE_DIFFERENCE), "");
            // Hour and minute are set in separate steps, so the editor has taken in and normalised
            // the first field before the second is typed.
            Retype(d, IDC_DATE_HOUR, "11");
            PressTab(); // leaving the field normalises
        },
        [&](CDialog& d) {
            Retype(d, IDC_DATE_MINUTE, "30");
            PressTab();
        },
        [&](CDialog& d) {
            EXPECT_TRUE(IsEnabled(d, IDC_DATE_SHIFT_ALL));
            EXPECT_TRUE(IsEnabled(d, IDC_DATE_RESTORE));
            EXPECT_EQ(Text(d, IDC_DATE_DIFFERENCE), "0 days 1 hours 30 minutes later");
            browsertest::SaveShot(d.m_hWnd, "date-editor");
            ClickControl(d, IDC_DATE_SHIFT_ALL);
        },
        [&](CDialog& d) {
            // Shift All leads straight to the confirmation list. Nothing is final yet: the same
            // button that opens the list from the editor accepts it there.
            EXPECT_TRUE(static_cast<UIDateChangeDlg&>(d).IsListMode());
            CListCtrl* list = static_cast<UIDateChangeDlg&>(d).GetConfirmList();
            EXPECT_TRUE(list->IsWindowVisible());
            // Row 1 is the second photo, and column 3 holds the new date. The photo was never
            // shown in the editor, so its new time can only come from the shift.
            EXPECT_EQ(std::string(static_cast<LPCSTR>(list->GetItemText(1, 3))), "2004-05-01 13:45");
            browsertest::SaveShot(d.m_hWnd, "date-confirmation");
            ClickControl(d, IDC_DATE_LIST_OK);
        },
    });
    ASSERT_EQ(result, IDOK);
    std::vector<DateChangeEntry> entries;
    // The entries are taken from the closed dialog and handed to WriteDateChanges, which puts the
    // dates into the files and the library and returns how many photos it changed.
    ASSERT_EQ(dialog.GetEntries(entries), 3);
    std::vector<std::string> failed;
    EXPECT_EQ(datechange::WriteDateChanges(entries, &failed), 3);
    EXPECT_TRUE(failed.empty());
    // The four tables go by the index of the photo. The file is compared as Exif text, the library
    // row by its day, hour and minute.
    const char* expected[] = { "2004:05:01 11:30:00", "2004:05:01 13:45:00", "2004:05:03 00:30:00" };
    const WORD days[] = { 1, 1, 3 };
    const WORD hours[] = { 11, 13, 0 };
    const WORD minutes[] = { 30, 45, 30 };
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(ExifDate(paths[i]), expected[i]);
        const SYSTEMTIME stored = LibraryDate(paths[i]);
        EXPECT_EQ(stored.wDay, days[i]);
        EXPECT_EQ(stored.wHour, hours[i]);
        EXPECT_EQ(stored.wMinute, minutes[i]);
    }
}

// Steps through both photos and back to show that the edited dates are kept per photo, that the
// list of days follows month and year, and that Cancel drops all of it.
TEST_F(PhotoDialogs, EditedDatesSurviveSteppingAndCancelChangesNothing)
{
    const std::vector<std::string> paths = { AddPhoto("a.jpg", "2004:02:10 08:00:00"),
                                             AddPhoto("b.jpg", "2005:02:10 08:00:00") };
    WrapCoreList items = ItemsOf(paths);
    UIDateChangeDlg dialog(&items);
    // Each field's change is its own step: the field is left (Tab) and the
    // editor normalises before the next one.
    auto set = [](int id, const char* text) {
        // The id and the text are captured by value, because the step runs long after set has
        // returned. The captured pointer stays good since string literals live as long as the
        // program.
        return [id, text](CDialog& d) {
            Retype(d, id, text);
            PressTab();
        };
    };
    // The month goes to January first because February offers no 31 to choose. Only then can the
    // day be set to 31 and the way back to February be tried.
    const INT_PTR result = RunSteps(dialog, {
        set(IDC_DATE_MONTH, "1"),
        set(IDC_DATE_DAY, "31"),
        set(IDC_DATE_MONTH, "2"),
        [&](CDialog& d) {
            // January 31 moved to February of a leap year is the 29th, with 29 days to choose from.
            EXPECT_EQ(Text(d, IDC_DATE_DAY), "29");
            // The number of entries is checked besides the text: the list of days itself must
            // shrink with the month, or a day that does not exist could still be picked.
            EXPECT_EQ(d.SendDlgItemMessage(IDC_DATE_DAY, CB_GETCOUNT), 29);
            ClickControl(d, IDC_DATE_NEXT);
        },
        [&](CDialog& d) {
            EXPECT_EQ(Text(d, IDC_DATE_FILE_NAME), "b.jpg");
            EXPECT_FALSE(IsEnabled(d, IDC_DATE_NEXT));
            // March serves the second photo as January did the first: it has a 31st to start from.
            Retype(d, IDC_DATE_MONTH, "3");
            PressTab();
        },
        set(IDC_DATE_DAY, "31"),
        set(IDC_DATE_MONTH, "2"),
        [&](CDialog& d) {
            EXPECT_EQ(Text(d, IDC_DATE_DAY), "28") << "2005 is no leap year";
            EXPECT_EQ(d.SendDlgItemMessage(IDC_DATE_DAY, CB_GETCOUNT), 28);
            // The years are tried at both ends, 2200 becoming 2100 and 1899 becoming 1900.
            // February 28 exists in each of them, so the day plays no part.
            Retype(d, IDC_DATE_YEAR, "2200");
            PressTab();
        },
        [&](CDialog& d) {
            EXPECT_EQ(Text(d, IDC_DATE_YEAR), "2100");
            Retype(d, IDC_DATE_YEAR, "1899");
            PressTab();
        },
        [&](CDialog& d) {
            EXPECT_EQ(Text(d, IDC_DATE_YEAR), "1900");
            ClickControl(d, IDC_DATE_PREVIOUS);
        },
        [&](CDialog& d) {
            EXPECT_EQ(Text(d, IDC_DATE_DAY), "29") << "the edited date is kept";
            EXPECT_EQ(Text(d, IDC_DATE_MONTH), "2");
            EXPECT_EQ(Text(d, IDC_DATE_OLD), "2004-02-10 08:00");
            // In the editor Cancel ends the dialog; in the confirmation list it only goes back to
            // the editor.
            ClickControl(d, IDCANCEL);
        },
    });
    EXPECT_EQ(result, IDCANCEL);
    // One photo is enough here: its date was changed in the dialog, and neither its file nor its
    // row may show that.
    EXPECT_EQ(ExifDate(paths[0]), "2004:02:10 08:00:00");
    EXPECT_EQ(LibraryDate(paths[0]).wDay, 10);
}

// The wheel and the arrow keys over a field step on from the number it shows:
// 08 o'clock and two notches down give 10, Up then 9; the minutes step from 0.
TEST_F(PhotoDialogs, TheWheelAndTheArrowKeysStepAFieldFromTheNumberItShows)
{
    const std::vector<std::string> paths = { AddPhoto("a.jpg", "2004:02:10 08:00:00") };
    WrapCoreList items = ItemsOf(paths);
    UIDateChangeDlg dialog(&items);
    // Gives a point a quarter of the width in from the left and halfway down, in screen
    // coordinates as GetWindowRect returns them. For a field that starts at 100 and is 60 wide, x
    // is 115.
    auto middleOf = [](CDialog& d, int id) {
        CRect rect;
        d.GetDlgItem(id)->GetWindowRect(&rect);
        return POINT { rect.left + rect.Width() / 4, rect.CenterPoint().y };
    };
    // A full tap, press and release; without the release the key would count as held down for the
    // steps that follow.
    auto key = [](UINT vk) {
        lum::user::InjectKey(vk, true);
        lum::user::InjectKey(vk, false);
    };
    const INT_PTR result = RunSteps(dialog, {
        [&](CDialog& d) {
            EXPECT_EQ(Text(d, IDC_DATE_HOUR), "8");
            ClickControl(d, IDC_DATE_HOUR);
        },
        [&](CDialog& d) {
            // A negative delta is a turn towards the user, which goes down the list and so to
            // higher numbers: 8 becomes 9, then 10.
            lum::user::InjectWheel(middleOf(d, IDC_DATE_HOUR), -WHEEL_DELTA);
            lum::user::InjectWheel(middleOf(d, IDC_DATE_HOUR), -WHEEL_DELTA);
        },
        [&](CDialog& d) {
            EXPECT_EQ(Text(d, IDC_DATE_HOUR), "10") << "two notches on from 8";
            key(VK_UP);
        },
        [&](CDialog& d) {
            EXPECT_EQ(Text(d, IDC_DATE_HOUR), "9");
            ClickControl(d, IDC_DATE_MINUTE);
        },
        [&](CDialog&) { key(VK_DOWN); },
        [&](CDialog& d) {
            EXPECT_EQ(Text(d, IDC_DATE_MINUTE), "1");
            // The hour is checked again to show that the key went to the field with the focus
            // alone.
            EXPECT_EQ(Text(d, IDC_DATE_HOUR), "9");
            EXPECT_TRUE(IsEnabled(d, IDC_DATE_RESTORE));
            ClickControl(d, IDCANCEL);
        },
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(ExifDate(paths[0]), "2004:02:10 08:00:00");
}

// Back from the confirmation list the editor looks as it did before it: the
// frames of the name and year fields are drawn again with the fields.
TEST_F(PhotoDialogs, BackFromTheListTheEditorsFieldsKeepTheirFrames)
{
    // The confirmation list takes the place of the editor's fields in the same window. The test
    // compares pixels because the fields could be back and working while the frames around them
    // were still missing.
    const std::vector<std::string> paths = { AddPhoto("a.jpg", "2004:02:10 08:00:00"),
                                             AddPhoto("b.jpg", "2005:02:10 08:00:00") };
    WrapCoreList items = ItemsOf(paths);
    UIDateChangeDlg dialog(&items);
    // The pixels of a field's frame (its outermost rows and columns), as the dialog shows them.
    auto frameOf = [](CDialog& d, int id) {
        // The picture covers the whole dialog window and starts at its top left corner, so the
        // field's screen rectangle is moved by the window's position before it can be used to read
        // pixels.
        const lum::user::WindowPixels shot = lum::user::GrabWindowPixels(d.m_hWnd);
        CRect outer, field;
        d.GetWindowRect(&outer);
        d.GetDlgItem(id)->GetWindowRect(&field);
        field.OffsetRect(-outer.left, -outer.top);
        std::vector<std::uint32_t> frame;
        // The right and bottom edges of a rectangle lie just outside it, so the last column and
        // row are one less. A field of 100 x 20 gives 2 * 100 + 2 * 20 = 240 pixels. The corners
        // come twice, which does not matter since both sides of the comparison are built alike.
        for (int x = field.left; x < field.right; ++x)
            frame.insert(frame.end(), { shot.At(x, field.top), shot.At(x, field.bottom - 1) });
        for (int y = field.top; y < field.bottom; ++y)
            frame.insert(frame.end(), { shot.At(field.left, y), shot.At(field.right - 1, y) });
        return frame;
    };
    // Taken before any edit. The edit that makes the list available goes to the month, so the two
    // fields compared keep their contents.
    std::vector<std::uint32_t> nameBefore, yearBefore;
    const INT_PTR result = RunSteps(dialog, {
        [&](CDialog& d) {
            nameBefore = frameOf(d, IDC_DATE_FILE_NAME);
            yearBefore = frameOf(d, IDC_DATE_YEAR);
            Retype(d, IDC_DATE_MONTH, "3");
            PressTab();
        },
        [&](CDialog& d) { ClickControl(d, IDC_DATE_LIST_OK); },
        [&](CDialog& d) {
            EXPECT_TRUE(static_cast<UIDateChangeDlg&>(d).IsListMode());
            ClickControl(d, IDCANCEL);
        },
        [&](CDialog&) {}, // the editor paints
        [&](CDialog& d) {
            EXPECT_FALSE(static_cast<UIDateChangeDlg&>(d).IsListMode());
            // Compared with EXPECT_TRUE and not EXPECT_EQ, so a failure prints the short message
            // and not two long rows of pixel values.
            EXPECT_TRUE(frameOf(d, IDC_DATE_FILE_NAME) == nameBefore) << "the name field's frame";
            EXPECT_TRUE(frameOf(d, IDC_DATE_YEAR) == yearBefore) << "the year field's frame";
            lum::user::SaveTestPicture(lum::user::GrabWindowPixels(d.m_hWnd), "date-dialog-back-from-list");
            ClickControl(d, IDCANCEL);
        },
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(ExifDate(paths[0]), "2004:02:10 08:00:00");
}

// Quick taps on Next (each a press and a release, the second coming as a
// double click) step one photo each.
TEST_F(PhotoDialogs, QuickTapsOnNextStepOnePhotoEach)
{
    // Four photos, so that three taps from the first end on the last. If the second tap were lost
    // as a double click, only the first and third would count and the dialog would stand at c.jpg.
    const std::vector<std::string> paths = { AddPhoto("a.jpg", "2004:02:10 08:00:00"),
                                             AddPhoto("b.jpg", "2005:02:10 08:00:00"),
                                             AddPhoto("c.jpg", "2006:02:10 08:00:00"),
                                             AddPhoto("d.jpg", "2007:02:10 08:00:00") };
    WrapCoreList items = ItemsOf(paths);
    UIDateChangeDlg dialog(&items);
    const INT_PTR result = RunSteps(dialog, {
        [&](CDialog& d) {
            // All three taps go in within one step, with no wait between them; spread over steps
            // they could come too slowly to make a double click.
            for (int tap = 0; tap < 3; ++tap)
                ClickControl(d, IDC_DATE_NEXT);
        },
        [&](CDialog& d) {
            EXPECT_EQ(Text(d, IDC_DATE_FILE_NAME), "d.jpg") << "three taps, three photos on";
            ClickControl(d, IDCANCEL);
        },
    });
    EXPECT_EQ(result, IDCANCEL);
}

// Another program replaced a photo of the library with one shot at another
// time: the dialog shows the date of the file now there, not the one the
// library read from the file of before; a change is made in both.
TEST_F(PhotoDialogs, APhotoReplacedByAnotherProgramShowsTheDateOfTheFileNowThere)
{
    // The order matters: the library reads the 2004 date when the photo is added, and the bytes
    // written next replace the file without the library being told.
    const std::string path = AddPhoto("a.jpg", "2004:05:01 10:00:00");
    phototest::WriteBytes(path, phototest::ExifJpeg("2010:07:04 16:20:00", "", ""));
    WrapCoreList items = ItemsOf({ path });
    UIDateChangeDlg dialog(&items);
    // Recorded to show that the dialog takes the newer file without a message box.
    RecordingApp boxes;
    const INT_PTR result = RunSteps(dialog, {
        [&](CDialog& d) {
            EXPECT_EQ(Text(d, IDC_DATE_OLD), "2010-07-04 16:20");
            EXPECT_EQ(Text(d, IDC_DATE_YEAR), "2010");
            // Only the hour changes, so the new date 17:20 also shows that the minutes come from
            // the file now there; the library's old date had 10:00.
            Retype(d, IDC_DATE_HOUR, "17");
            PressTab();
        },
        [&](CDialog& d) { ClickControl(d, IDC_DATE_LIST_OK); },
        [&](CDialog& d) {
            CListCtrl* list = static_cast<UIDateChangeDlg&>(d).GetConfirmList();
            EXPECT_EQ(std::string(static_cast<LPCSTR>(list->GetItemText(0, 2))), "2010-07-04 16:20") << "date now";
            EXPECT_EQ(std::string(static_cast<LPCSTR>(list->GetItemText(0, 3))), "2010-07-04 17:20");
            browsertest::SaveShot(d.m_hWnd, "date-replaced-file");
            // The same button as the step before: a second click within the
            // double-click time would be a double click.
            Sleep(GetDoubleClickTime() + 50);
            ClickControl(d, IDC_DATE_LIST_OK);
        },
    });
    ASSERT_EQ(result, IDOK);
    // The streamed text is evaluated only when the check fails, that is when there is a first text
    // to read.
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    std::vector<DateChangeEntry> entries;
    ASSERT_EQ(dialog.GetEntries(entries), 1);
    // Null is passed for the list of failed photos, since the returned count is enough here.
    EXPECT_EQ(datechange::WriteDateChanges(entries, nullptr), 1);
    EXPECT_EQ(ExifDate(path), "2010:07:04 17:20:00");
    // The row had 2004 until now, so the year shows that the library took the whole new date and
    // not a shift of its own old one.
    const SYSTEMTIME stored = LibraryDate(path);
    EXPECT_EQ(stored.wYear, 2010);
    EXPECT_EQ(stored.wHour, 17);
}

// A date is changed in both places or in neither: when the file cannot be written, its path goes
// to the failed list, it is not counted, and the row keeps 2004.
TEST_F(PhotoDialogs, AFileThatCannotBeWrittenLeavesTheLibraryRowAsItWas)
{
    const std::string path = AddPhoto("gone.jpg", "2004:05:01 10:00:00");
    // Loaded while the file is still there. The two flags make sure that this photo has a library
    // row and an Exif date, so there really are two places that could come to differ.
    DateChangeEntry entry = datechange::LoadEntry(path.c_str());
    ASSERT_EQ(entry.fromDatabase, 1);
    ASSERT_EQ(entry.exif, 1);
    entry.newDate = COleDateTime(2001, 1, 1, 1, 1, 0);
    fs::remove(path); // the photo vanished before the dates were written
    std::vector<std::string> failed;
    EXPECT_EQ(datechange::WriteDateChanges({ entry }, &failed), 0);
    EXPECT_EQ(failed, std::vector<std::string>({ path }));
    EXPECT_EQ(LibraryDate(path).wYear, 2004);
}

// The layout of many cameras and editors: a JFIF segment, then the Exif one.
// The new date goes into the Exif block and the library alike.
TEST_F(PhotoDialogs, APhotoWithItsExifAfterAJfifSegmentGetsTheNewDateInItsExif)
{
    // A JPEG starts with two bytes, then come segments: two bytes of marker, two of length with
    // the high byte first, then the data. The test takes ExifJpeg's first segment out and puts it
    // back behind a JFIF one.
    std::vector<BYTE> bytes = phototest::ExifJpeg("2004:05:01 10:00:00", "2004:05:01 10:00:00", "2004:05:01 10:00:00");
    // The length counts its own two bytes but not the marker before it, so a segment that starts
    // at 2 ends at 4 plus its length. A length of 32 would end it at 36.
    const auto exifEnd = static_cast<long>(4 + (size_t(bytes[4]) << 8 | bytes[5]));
    // Copied with its marker, and before the erase, which removes these very bytes.
    const std::vector<BYTE> exif(bytes.begin() + 2, bytes.begin() + exifEnd);
    bytes.erase(bytes.begin() + 2, bytes.begin() + exifEnd);
    // After the erase byte 3 is the marker of whatever segment comes first now. A JFIF segment is
    // put in only if there is none: 18 bytes, the marker and the 16 that its length states.
    if (bytes[3] != 0xE0)
        bytes.insert(bytes.begin() + 2, { 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0 });
    // The same sum, but bytes 4 and 5 now belong to the JFIF segment: with the one inserted above
    // the result is 4 + 16 = 20.
    const auto afterJfif = static_cast<long>(4 + (size_t(bytes[4]) << 8 | bytes[5]));
    bytes.insert(bytes.begin() + afterJfif, exif.begin(), exif.end());
    ASSERT_EQ(bytes[3], 0xE0) << "JFIF first";
    const std::string path = m_folder / "jfif.jpg";
    phototest::WriteBytes(path, bytes);
    // Added directly, since AddPhoto would write a file of its own.
    ASSERT_TRUE(DbManager::Instance()->AddPhotoFile(path.c_str()));

    DateChangeEntry entry = datechange::LoadEntry(path.c_str());
    ASSERT_EQ(entry.exif, 1);
    entry.newDate = COleDateTime(2006, 7, 8, 9, 10, 0);
    std::vector<std::string> failed;
    EXPECT_EQ(datechange::WriteDateChanges({ entry }, &failed), 1);
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(ExifDate(path), "2006:07:08 09:10:00");
    EXPECT_EQ(LibraryDate(path).wYear, 2006);
}

// ---- properties

TEST(PhotoInfoRules, SizesLightSourcesAndFlash)
{
    // Sizes are rounded up to whole KB: 1024 bytes are 1 KB and 1025 are already 2. Zero stays
    // zero, so the rounding does not add one blindly.
    EXPECT_EQ(photoinfo::SizeText("%d KB (%d bytes)", 1024), "1 KB (1024 bytes)");
    EXPECT_EQ(photoinfo::SizeText("%d KB (%d bytes)", 1025), "2 KB (1025 bytes)");
    EXPECT_EQ(photoinfo::SizeText("%d KB (%d bytes)", 0), "0 KB (0 bytes)");
    // A result of 0 means that there is no string for the value; light source 4 has none here, and
    // neither has a control without a tooltip, such as OK below.
    EXPECT_EQ(photoinfo::LightSourceString(4), 0u);
    EXPECT_EQ(photoinfo::LightSourceString(21), static_cast<UINT>(IDS_LIGHT_D65));
    EXPECT_EQ(photoinfo::LightSourceString(255), static_cast<UINT>(IDS_LIGHT_OTHER));
    EXPECT_EQ(photoinfo::FlashString(0), 10066u);
    // In Exif the lowest bit of the flash value tells whether the flash fired. It is set in 0x19
    // and clear in 0, and the two values lead to different strings.
    EXPECT_EQ(photoinfo::FlashString(0x19), 10065u);
    EXPECT_EQ(photoinfo::TooltipString(IDC_EXIF_FLASH), 10062u);
    EXPECT_EQ(photoinfo::TooltipString(IDOK), 0u);
}

TEST_F(PhotoDialogs, TheFileDialogShowsTheFirstPhotosFacts)
{
    const std::string path = AddPhoto("shot.jpg", "2004:05:01 10:00:00");
    WrapCoreList items = ItemsOf({ path });
    // The size is given to the item by hand, so the expected text does not depend on how many
    // bytes the file happens to have. 1025 also shows the rounding up.
    items.At(0)->SetFileSize(1025);
    items.At(0)->CreateThumbnail();
    UIPhotoInfoDlg dialog(&items);
    const INT_PTR result = RunSteps(dialog, { [&](CDialog& d) {
        EXPECT_EQ(Text(d, IDC_INFO_NAME), "shot.jpg");
        EXPECT_EQ(Text(d, IDC_INFO_PLACE), m_folder.path());
        EXPECT_EQ(Text(d, IDC_INFO_SIZE), "2 KB (1025 bytes)");
        EXPECT_EQ(Text(d, IDC_INFO_CREATED), "") << "no creation time known";
        EXPECT_NE(Text(d, IDC_INFO_EXIF_DATE), "");
        EXPECT_EQ(Text(d, IDC_INFO_WIDTH), "16");
        EXPECT_EQ(Text(d, IDC_INFO_HEIGHT), "16");
        EXPECT_FALSE(d.GetDlgItem(IDC_INFO_HIDDEN_BUTTON)->IsWindowVisible());
        browsertest::SaveShot(d.m_hWnd, "photo-info");
        ClickControl(d, IDOK);
    } });
    EXPECT_EQ(result, IDOK);

    // Runs on the same list as the dialog before it. The test picture holds dates but no flash or
    // light source: the missing flash shows as not fired, the missing light source as an empty
    // field.
    UIExifInfoDlg exif(&items);
    EXPECT_EQ(RunSteps(exif, { [&](CDialog& d) {
        CString notFired;
        notFired.LoadString(IDS_FLASH_NOT_FIRED);
        EXPECT_EQ(Text(d, IDC_EXIF_FLASH), static_cast<LPCSTR>(notFired)) << "no flash value reads as 0";
        EXPECT_EQ(Text(d, IDC_EXIF_LIGHT_SOURCE), "");
        browsertest::SaveShot(d.m_hWnd, "photo-exif");
        ClickControl(d, IDOK);
    } }), IDOK);
}

// A JPEG whose Exif block holds the aperture of the shot and the lens's widest
// (APEX values, tags 0x9202 and 0x9205).
std::vector<BYTE> ApertureJpeg(uint32_t shotApex, uint32_t widestApex)
{
    // The TIFF block inside the Exif segment: "II" for low byte first, the number 42, and the
    // offset 8 of the first directory. Offsets in it count from this header, not from the start of
    // the file.
    std::vector<BYTE> tiff = { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    auto u16 = [&](uint32_t v) { tiff.insert(tiff.end(), { BYTE(v), BYTE(v >> 8) }); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    // The offsets are worked out ahead, because the entries point forward to data written later.
    // The header takes 8 bytes; a directory takes 2 for its count, 12 per entry and 4 for the link
    // to the next. So the Exif directory starts at 26 and the values at 26 + 2 + 24 + 4 = 56.
    const uint32_t exifIfd = 8 + 2 + 12 + 4;
    const uint32_t values = exifIfd + 2 + 2 * 12 + 4;
    // One entry, tag 0x8769, which holds the offset of the Exif directory; the closing 0 says that
    // no other directory follows.
    u16(1), u16(0x8769), u16(4), u32(1), u32(exifIfd), u32(0);
    u16(2);
    // Type 5 is a fraction of two 32-bit numbers. Its 8 bytes do not fit into the entry, so the
    // entry holds an offset: 56 for the first and 64 for the second.
    u16(0x9202), u16(5), u32(1), u32(values);
    u16(0x9205), u16(5), u32(1), u32(values + 8);
    u32(0);
    // Must stay in the order of the entries above. The denominators are 1, so the APEX values are
    // whole numbers.
    u32(shotApex), u32(1), u32(widestApex), u32(1);
    std::vector<BYTE> segment = { 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0 };
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // The length is known only now. It leaves out the two marker bytes and is written high byte
    // first, whatever the order inside the TIFF block: 10 + 72 bytes make 82, so 80 is stored as 0
    // and 80.
    segment[2] = BYTE((segment.size() - 2) >> 8);
    segment[3] = BYTE(segment.size() - 2);
    std::vector<BYTE> jpeg = phototest::PlainJpeg();
    // Goes in right after the two bytes that start the file, in front of the other segments.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

TEST_F(PhotoDialogs, TheExifDialogShowsTheLensWidestApertureAsTheMaximum)
{
    const std::string path = m_folder / "lens.jpg";
    // An APEX aperture A stands for the F-number 2^(A/2): 5 gives about 5.66 and 3 about 2.83. The
    // two values differ, so a dialog that showed the aperture of the shot as the maximum would
    // fail the check.
    phototest::WriteBytes(path, ApertureJpeg(5, 3)); // shot at F5.6 with an F2.8 lens
    // The photo is not added to the library; the item is made from its path alone, and the
    // aperture has to come from the file.
    WrapCoreList items = ItemsOf({ path });
    UIExifInfoDlg exif(&items);
    EXPECT_EQ(RunSteps(exif, { [&](CDialog& d) {
        EXPECT_EQ(Text(d, IDC_EXIF_MAX_APERTURE), "F2.8");
        ClickControl(d, IDOK);
    } }), IDOK);
}

} // namespace
