// The review of imported photos on the real main window: stepping, deleting,
// turning and saving, and the question before unsaved changes are left.
#include "WizardTestSupport.h"

#include "ExifPhotos.h"
#include "ImportTestSupport.h"

#include "appframe/SceneTable.h"
#include "browserview/UIImageViewWnd.h"
#include "browserview/UISingleSelectWnd.h"
#include "import/ui/LumarcSceneAcquisition3.h"
#include "import/ui/ReviewSave.h"
#include "resources/adjust_trim_ids.h"
#include "resources/editor_ids.h"
#include "resources/import_wizard_ids.h"

#include "render/DataCacheManager.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIMessageBoxDlg.h"

#include "duzo_exif.h"
#include "test_cut_photos.h"
#include "user_harness.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Drives the import review on the real main window with small generated JPEGs, then checks the
// buttons, the current index, the history and the bytes or Exif data left on disk. Open writes the
// photos, hands their items to the wizard and enters the review scene; WaitForDecode pumps
// messages until a picture is there. Commands are sent synchronously, so the answer to a question
// or message box has to be armed before the command that raises it. The ReviewSave tests at the
// end call the file functions directly, without a window.
constexpr const char* kShotTime = "2004:01:16 10:20:30";

// Photos are 32 x 16, so a quarter turn is seen at once as 16 x 32. No thumbnail is put in, and a
// level of 40 gives a left half of 40 and a right half of 215.
void WriteExifPhoto(const std::string& path, int level) { wiztest::WriteExifPhoto(path, 32, 16, level, kShotTime); }

// Holds what the tests share: the files Open has written, how many unsaved-changes questions came
// up, and the words of the last one. The window is made in SetUp, so a test can call Open straight
// away.
class Review : public wiztest::WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        MakeWizardWindow();
    }
    void TearDown() override
    {
        // The chooser is static and would outlive the test, whose lambda refers to local
        // variables, so it is taken out here.
        LumarcSceneAcquisition3::SetSavePathChooser(nullptr);
        WizardTest::TearDown();
    }
    // Answers the next unsaved-changes question with a click on the button
    // (with a screenshot of the question when `picture` names one).
    void AnswerSaveChanges(int button, std::string picture = {})
    {
        // Arms one answer for one question, so a test calls this again before the next action that
        // may ask. The step writes to the fixture through `this`; a test that may end with the
        // step still waiting drops it with ForgetPendingSteps.
        shelltest::WhenReady([] { return shelltest::ShownWindow("Save Changes") != nullptr; }, [this, button, picture] {
            HWND dialog = shelltest::ShownWindow("Save Changes");
            ++asked;
            char text[512] {};
            ::GetDlgItemText(dialog, IDC_SAVE_CHANGES_TEXT, text, sizeof text);
            question = text;
            if (!picture.empty())
                SavePicture(dialog, picture);
            shelltest::QueueClickAtMiddle(::GetDlgItem(dialog, button));
        });
    }
    // Counts over the whole test and is not reset between questions, hence the expected 1, 2, 3 in
    // a test that asks three times.
    int asked { 0 };
    std::string question;
    // The review of `count` imported photos in "<Pictures>/Trip", with an
    // Exif orientation when one is given.
    LumarcSceneAcquisition3* Open(int count, int orientation = 0)
    {
        // Files are written first, then wrapped in items that go both to the cache manager and to
        // the list. The list is handed over before the scene change, because the review is entered
        // with the wizard's current items.
        auto items = std::make_shared<WrapCoreList>();
        for (int i = 1; i <= count; ++i) {
            // Appends to `paths`, so a test that opens the review more than once clears the list
            // first; otherwise paths[0] would still name a photo of the earlier pass.
            paths.push_back(wiztest::PictureFolder() + "/Trip/IMG_000" + std::to_string(i) + ".JPG");
            // Photo 1 has level 40, photo 2 has 80, photo 3 has 120, so the photos differ in their
            // pixels.
            WriteExifPhoto(paths.back(), i * 40);
            if (orientation) {
                // Without this step the file has no orientation entry, which GetOrientation
                // reports as 0; the tests tell that 0 from a written 1.
                const int fd = open(paths.back().c_str(), O_RDWR | O_CLOEXEC);
                EXPECT_TRUE(TExifFile::SetOrientation(fd, orientation));
                close(fd);
            }
            auto* item = new WrapCoreForImportFile(paths.back().c_str(), nullptr, GetDataCacheManager(), TRUE);
            GetDataCacheManager()->AddItem(item);
            items->Add(item);
        }
        Values().SetCurrentItems(items);
        Manager()->EnableScene(scenes::kImportEdit.scene, TRUE, scenes::kImportEdit.group);
        Manager()->ChangeScene(scenes::kImportEdit);
        return Current<LumarcSceneAcquisition3>();
    }
    bool WaitForDecode(LumarcSceneAcquisition3* review)
    {
        // Ends at the first picture the review holds, even if it is a preview. Tests that need the
        // picture of the file itself wait for HasPreview to turn false as well.
        return PumpUntil([review] { return review->GetDecodedImage() != nullptr; });
    }
    // SendMessage returns after the command has been handled, including a modal question it
    // opened. The caller can therefore check the outcome on the next line, but must have armed the
    // answer beforehand.
    static void Command(LumarcSceneAcquisition3* review, UINT id) { review->SendMessage(WM_COMMAND, id, 0); }

    std::vector<std::string> paths;
};

TEST_F(Review, WithOnePhotoThereIsNothingToStepTo)
{
    LumarcSceneAcquisition3* review = Open(1);
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(WaitForDecode(review));
    EXPECT_FALSE(review->GetPreviousButton()->IsEnabled());
    EXPECT_FALSE(review->GetNextPhotoButton()->IsEnabled());
    EXPECT_TRUE(review->GetDeleteButton()->IsEnabled());
    EXPECT_FALSE(review->GetUndoButton()->IsEnabled()) << "nothing changed yet";
    // The key goes to the window with the focus, so the review takes it first; otherwise the index
    // would stay 0 just because the key went elsewhere.
    review->SetFocus();
    lum::user::InjectKey(VK_RIGHT, true);
    lum::user::InjectKey(VK_RIGHT, false);
    uitest::Pump();
    EXPECT_EQ(review->GetCurrentIndex(), 0);
    uitest::Pump();
    EXPECT_FALSE(SavePicture(Frame()->GetSafeHwnd(), "review-one").empty());
}

// The two panels behind the review's tools go by their window name: the left
// holds the photo steps, the right the Save to Trim row.
TEST_F(Review, TheToolPanelsAreFoundByNameBehindTheirButtons)
{
    LumarcSceneAcquisition3* review = Open(2);
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(WaitForDecode(review));
    std::vector<CRect> panels;
    // Each found panel is passed back as the place to search on from, and the null after the last
    // one ends the loop.
    for (HWND panel = nullptr; (panel = ::FindWindowEx(review->GetSafeHwnd(), panel, nullptr, "Sub Tool Wnd"));) {
        CRect rect;
        ::GetWindowRect(panel, &rect);
        panels.push_back(rect);
    }
    ASSERT_EQ(panels.size(), 2u);
    // FindWindowEx goes by the stacking order of the windows, not by their place on the screen, so
    // left and right are settled by sorting.
    std::sort(panels.begin(), panels.end(), [](const CRect& a, const CRect& b) { return a.left < b.left; });
    auto inside = [](CWnd* button, const CRect& panel) {
        CRect rect, both;
        button->GetWindowRect(&rect);
        // The overlap equals the button's own rectangle only when the whole button lies within the
        // panel; a button sticking out gives a smaller one.
        return both.IntersectRect(&rect, &panel) && both == rect;
    };
    EXPECT_TRUE(inside(review->GetPreviousButton(), panels[0]));
    EXPECT_TRUE(inside(review->GetNextPhotoButton(), panels[0]));
    EXPECT_TRUE(inside(review->GetSaveButton(), panels[1]));
    EXPECT_TRUE(inside(review->GetTrimButton(), panels[1]));
}

TEST_F(Review, DeletingAPhotoShowsTheOneNowInItsPlaceOrTheFirst)
{
    const struct {
        int deleted;
        int shown;     // index after the deletion
        // Deleting the last of three leaves no photo at index 2, so the first file is shown at
        // index 0. Deleting the first leaves index 0 too, but now with the second file.
        int shownFile; // which of the three files that is
    } cases[] = { { 2, 0, 0 }, { 0, 0, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE("deleting photo " + std::to_string(c.deleted + 1) + " of 3");
        paths.clear();
        // The earlier pass left photos of the same names here; starting from an empty folder keeps
        // them out of this one.
        fs::remove_all(wiztest::PictureFolder() + "/Trip");
        LumarcSceneAcquisition3* review = Open(3);
        ASSERT_NE(review, nullptr);
        ASSERT_TRUE(WaitForDecode(review));
        review->ShowImage(c.deleted);
        // Put in place before the click, since the delete question is asked and answered while the
        // click is handled.
        wiztest::ScriptedPrompts prompts({ IDOK });
        uitest::Click(review->GetDeleteButton()->GetSafeHwnd(), POINT { 22, 20 });
        ASSERT_EQ(prompts.texts.size(), 1u);
        EXPECT_FALSE(fs::exists(paths[static_cast<size_t>(c.deleted)])) << "moved to the trash";
        EXPECT_EQ(review->GetItems()->Count(), 2);
        EXPECT_EQ(review->GetStrip()->GetCells().size(), 2u);
        EXPECT_EQ(review->GetCurrentIndex(), c.shown);
        // Both cases end at index 0, so the index cannot tell them apart; the path shows which
        // photo is there.
        EXPECT_STREQ(review->GetItems()->At(review->GetCurrentIndex())->GetPath(), paths[static_cast<size_t>(c.shownFile)].c_str());
        // Goes out of the review, so that Open in the next pass enters it afresh with its own
        // items.
        Manager()->ChangeScene(scenes::kImportSelectDevice);
    }
}

// The photo after the deleted one takes its place, the next-to-last's too (it
// once jumped to the first), and so does one whose file another program
// removed meanwhile.
TEST_F(Review, DeletingTheNextToLastOrAGonePhotoShowsTheOneAfterIt)
{
    const struct {
        int count;
        int deleted;
        bool gone; // its file removed before the deletion
    } cases[] = { { 3, 1, false }, { 3, 1, true }, { 4, 1, true }, { 4, 2, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE("deleting photo " + std::to_string(c.deleted + 1) + " of " + std::to_string(c.count)
                     + (c.gone ? ", its file gone" : ""));
        paths.clear();
        fs::remove_all(wiztest::PictureFolder() + "/Trip");
        LumarcSceneAcquisition3* review = Open(c.count);
        ASSERT_NE(review, nullptr);
        ASSERT_TRUE(WaitForDecode(review));
        review->ShowImage(c.deleted);
        // The photo about to be deleted is decoded before its file is removed, so the case is a
        // photo that was on screen and then vanished, not one that failed to load.
        ASSERT_TRUE(WaitForDecode(review));
        if (c.gone)
            fs::remove(paths[static_cast<size_t>(c.deleted)]);
        // One scripted answer and one recorded text: a photo whose file is already gone still gets
        // the same single question.
        wiztest::ScriptedPrompts prompts({ IDOK });
        uitest::Click(review->GetDeleteButton()->GetSafeHwnd(), POINT { 22, 20 });
        ASSERT_EQ(prompts.texts.size(), 1u);
        EXPECT_EQ(review->GetItems()->Count(), c.count - 1);
        // The index stays and the list closes up. With four photos and index 2 deleted, index 2
        // now holds paths[3], IMG_0004.JPG, and three items are left.
        EXPECT_EQ(review->GetCurrentIndex(), c.deleted);
        EXPECT_STREQ(review->GetItems()->At(review->GetCurrentIndex())->GetPath(),
                     paths[static_cast<size_t>(c.deleted + 1)].c_str());
        Manager()->ChangeScene(scenes::kImportSelectDevice);
    }
}

TEST_F(Review, FourQuarterTurnsStayAChangeAndSaveTheFileAsItWas)
{
    LumarcSceneAcquisition3* review = Open(2);
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(WaitForDecode(review));
    EXPECT_EQ(review->GetFullWidth(), 32);
    for (int i = 0; i < 4; ++i)
        Command(review, ID_REVIEW_ROTATE_LEFT);
    // The rotation is back at 0, yet the photo counts as changed. Undo and Save therefore go by
    // the steps taken, not by the net turn.
    EXPECT_TRUE(review->IsImageModified());
    EXPECT_TRUE(review->GetUndoButton()->IsEnabled());
    EXPECT_EQ(review->GetHistory().GetRotation(), 0);
    EXPECT_TRUE(review->GetHistory().IsRotateOnly());
    EXPECT_EQ(review->GetFullWidth(), 32) << "upright again";
    Command(review, ID_REVIEW_SAVE);
    // The file began without an orientation, which reads as 0, so the 1 proves that the save wrote
    // to it.
    EXPECT_EQ(TExifFile(paths[0].c_str()).GetOrientation(), 1) << "turned by no quarter";
    FILETIME shot {};
    EXPECT_TRUE(TExifFile(paths[0].c_str()).GetDateTimeOriginal(&shot)) << "the Exif block stays";
    // The review is given time to hold a decoded picture after the save before its changed state
    // is read.
    ASSERT_TRUE(WaitForDecode(review));
    EXPECT_FALSE(review->IsImageModified());
}

TEST_F(Review, AQuarterTurnSavedTurnsTheFileAndTheReviewShowsItTurned)
{
    LumarcSceneAcquisition3* review = Open(2);
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(WaitForDecode(review));
    Command(review, ID_REVIEW_ROTATE_LEFT);
    EXPECT_EQ(review->GetFullWidth(), 16);
    EXPECT_EQ(review->GetFullHeight(), 32);
    uitest::Pump();
    EXPECT_FALSE(SavePicture(Frame()->GetSafeHwnd(), "review-turned").empty());
    Command(review, ID_REVIEW_SAVE);
    // Turns are counted in quarters counter-clockwise from upright, so a left turn is 1 and the
    // right turn in the later tests is 3.
    EXPECT_EQ(TExifFile(paths[0].c_str()).GetOrientation(), TExifFile::TurnedOrientation(1, 1));
    FILETIME shot {};
    EXPECT_TRUE(TExifFile(paths[0].c_str()).GetDateTimeOriginal(&shot));
    // A preview may stand in for a while after the save. The sizes below are to come from the
    // decoded file, so the wait goes on until the preview is gone.
    ASSERT_TRUE(PumpUntil([review] { return review->GetDecodedImage() && !review->HasPreview(); }));
    EXPECT_EQ(review->GetDecodedImage()->GetWidth(), 16) << "shown as the file now stands";
    EXPECT_EQ(review->GetDecodedImage()->GetHeight(), 32);
    EXPECT_FALSE(review->IsImageModified());
}

TEST_F(Review, LeavingAChangedPhotoAsksAndCancelKeepsIt)
{
    LumarcSceneAcquisition3* review = Open(2);
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(WaitForDecode(review));
    Command(review, ID_REVIEW_ROTATE_RIGHT);
    // Armed ahead of the command, which does not return until the question has been answered.
    AnswerSaveChanges(IDCANCEL, "review-save-changes");
    Command(review, ID_REVIEW_NEXT);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(question, LoadImportString(IDS_REVIEW_ASK_KEEP));
    EXPECT_EQ(review->GetCurrentIndex(), 0);
    EXPECT_TRUE(review->IsImageModified());

    // Leaving the wizard asks too, and Cancel keeps the review.
    AnswerSaveChanges(IDCANCEL);
    // ChangeScene comes back with the same review still current: Cancel stops the change of scene
    // just as it stops a step.
    Manager()->ChangeScene(scenes::kBrowse);
    EXPECT_EQ(Current<LumarcSceneAcquisition3>(), review);
    EXPECT_EQ(asked, 2);

    // Not saving drops the change: the file keeps its orientation.
    AnswerSaveChanges(IDC_SAVE_CHANGES_DONT_SAVE);
    Command(review, ID_REVIEW_NEXT);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(review->GetCurrentIndex(), 1);
    // 0 is what a file without an orientation entry gives, as Open wrote it; a saved turn would
    // have left another number.
    EXPECT_EQ(TExifFile(paths[0].c_str()).GetOrientation(), 0) << "the photo was left as it was";
}

// An imported photo that does not decode shows that it cannot be shown, and
// nothing turns, trims, decorates, adjusts, zooms or saves it; Delete and the
// steps stay, and the next photo shows as ever.
TEST_F(Review, APhotoThatDoesNotDecodeCanOnlyBeDeletedOrSteppedPast)
{
    LumarcSceneAcquisition3* review = Open(3);
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(WaitForDecode(review));
    const std::string bad = paths[1];
    // Spoiled after Open but before the review steps to it, so photo 1 decodes normally and the
    // failure comes with the step to photo 2.
    std::ofstream(bad, std::ios::binary | std::ios::trunc) << "not a photo";
    Command(review, ID_REVIEW_NEXT);
    uitest::Pump();
    ASSERT_EQ(review->GetCurrentIndex(), 1);
    EXPECT_TRUE(review->IsCannotShow());
    EXPECT_EQ(review->GetView()->GetImage(), nullptr);
    EXPECT_EQ(review->GetView()->GetNoticeName(), "IMG_0002.JPG");
    EXPECT_EQ(review->GetDecodedImage(), nullptr);
    EXPECT_FALSE(review->GetRotateButton()->IsEnabled());
    EXPECT_FALSE(review->GetTrimButton()->IsEnabled());
    EXPECT_FALSE(review->GetSaveButton()->IsEnabled());
    EXPECT_TRUE(review->GetDeleteButton()->IsEnabled());
    EXPECT_TRUE(review->GetNextPhotoButton()->IsEnabled());
    // Sent straight to the review, past the disabled button, so the command itself has to refuse
    // to turn a photo without a picture.
    Command(review, ID_REVIEW_ROTATE_RIGHT);
    EXPECT_FALSE(review->IsImageModified());
    EXPECT_EQ(TempDir::Read(bad), "not a photo");
    EXPECT_FALSE(SavePicture(Frame()->GetSafeHwnd(), "review-cannot-show").empty());

    // Steps from the failed photo to a good one, to see that the notice and the disabled buttons
    // do not carry over.
    Command(review, ID_REVIEW_NEXT);
    ASSERT_TRUE(WaitForDecode(review));
    EXPECT_FALSE(review->IsCannotShow());
    EXPECT_TRUE(review->GetRotateButton()->IsEnabled());
}

// The words of the message box shown now (its controls' texts).
std::string ShownBoxText()
{
    std::string text;
    HWND box = ::GetActiveWindow();
    if (auto* program = dynamic_cast<UIMessageBoxDlg*>(CWnd::FromHandlePermanent(box)))
        return std::string(static_cast<LPCSTR>(program->GetText()));
    if (box)
        ::EnumChildWindows(
            box,
            [](HWND child, LPARAM all) -> BOOL {
                // Holds 1023 characters and the closing null; a longer text is cut there.
                char part[1024] {};
                ::GetWindowText(child, part, sizeof part);
                *reinterpret_cast<std::string*>(all) += std::string(part) + "\n";
                // TRUE keeps the enumeration going; FALSE would stop it after the first child.
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&text));
    return text;
}

// A save that fails says why, naming the photo: a folder that cannot be
// written is never called a full disk (the user would free space for
// nothing), and a full disk is.
TEST_F(Review, ASaveThatFailsSaysWhyAndKeepsThePhoto)
{
    const struct {
        const char* what;
        bool readOnly;
        const char* cause;
    } cases[] = {
        { "read-only", true, "write protected" },
        { "full", false, "not enough space" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made before Open so that the photo is written onto it, and a new one for each pass,
        // because the case before has left its disk read-only or full.
        SmallDisk disk(wiztest::PictureFolder() + "/Trip", 1 << 20);
        if (!disk.Why().empty())
            GTEST_SKIP() << "no disk of its own under the photos: " << disk.Why();
        paths.clear();
        LumarcSceneAcquisition3* review = Open(1);
        ASSERT_NE(review, nullptr);
        ASSERT_TRUE(WaitForDecode(review));
        // Taken while the disk is still as Open left it, for the comparison after the failed save.
        const std::string original = TempDir::Read(paths[0]);
        if (c.readOnly)
            ASSERT_TRUE(disk.MakeReadOnly());
        else
            disk.Fill();
        Command(review, ID_REVIEW_ROTATE_RIGHT);
        std::string told;
        shelltest::WhenReady(
            [this] {
                // The main window can be active too, so the step waits for a visible window other
                // than the frame before it reads the words.
                HWND box = ::GetActiveWindow();
                return box && box != Frame()->GetSafeHwnd() && ::IsWindowVisible(box);
            },
            [&told] {
                told = ShownBoxText();
                // Return closes the box; without it the save command below would stay inside the
                // box's modal loop.
                lum::user::InjectKey(VK_RETURN, true);
                lum::user::InjectKey(VK_RETURN, false);
            });
        Command(review, ID_REVIEW_SAVE);
        uitest::Pump();
        EXPECT_NE(told.find("IMG_0001.JPG"), std::string::npos) << told;
        EXPECT_NE(told.find(c.cause), std::string::npos) << told;
        if (c.readOnly) {
            // The two causes must not be mixed: the write-protected case may not mention space at
            // all.
            EXPECT_EQ(told.find("space"), std::string::npos) << told;
        }
        EXPECT_TRUE(review->IsImageModified()) << "the change stays to be saved elsewhere";
        EXPECT_EQ(TempDir::Read(paths[0]), original);
        // Takes the change back before the scene is left. Otherwise the unsaved-changes question
        // would come up with no answer armed for it.
        Command(review, ID_REVIEW_UNDO);
        shelltest::ForgetPendingSteps();
        Manager()->ChangeScene(scenes::kBrowse);
        uitest::Pump();
    }
}

// Undo decodes the file again; a turn tapped before that picture is back was
// made on the changed picture about to go, and when the file's picture came
// the review asked to save a change the user had just undone, then showed
// the photo upright with a turn still waiting to be saved over it.
TEST_F(Review, ATurnTappedRightAfterUndoIsNotMadeOnThePictureGoingAway)
{
    LumarcSceneAcquisition3* review = Open(1);
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(WaitForDecode(review));
    const std::string original = TempDir::Read(paths[0]);
    const LONG width = review->GetDecodedImage()->GetWidth();
    // Only with unequal sides does the width tell the two pictures apart: 32 as the file has it,
    // 16 after a quarter turn.
    ASSERT_NE(width, review->GetDecodedImage()->GetHeight());
    Command(review, ID_REVIEW_ROTATE_RIGHT);
    // No question is expected. Should one come, this answers it, so the test fails on the count
    // instead of waiting in a dialog nobody closes.
    AnswerSaveChanges(IDOK);
    Command(review, ID_REVIEW_UNDO);
    Command(review, ID_REVIEW_ROTATE_RIGHT); // before the loader's picture is handled
    // Ends on either outcome, the question or the picture in the file's own width, so a failure is
    // seen without running out the wait.
    ASSERT_TRUE(PumpUntil([&] {
        return asked > 0 || (review->GetDecodedImage() && review->GetDecodedImage()->GetWidth() == width);
    }));
    // One more round of messages, so that a question following right after the picture is still
    // counted.
    uitest::Pump();
    EXPECT_EQ(asked, 0) << question;
    EXPECT_TRUE(TempDir::Read(paths[0]) == original) << "nothing saved over the photo";
    ASSERT_NE(review->GetDecodedImage(), nullptr);
    EXPECT_EQ(review->GetDecodedImage()->GetWidth(), width) << "the photo as its file has it";
    EXPECT_FALSE(review->IsImageModified()) << "no change left to save that the screen does not show";
    shelltest::ForgetPendingSteps();
}

// Another program moves the photo away while the review shows it changed;
// the user steps on and saves into it: the failure names the photo and says
// it is gone (not that it is damaged), and the change stays shown.
TEST_F(Review, APhotoMovedAwayBeforeItsSaveIsToldAsGone)
{
    LumarcSceneAcquisition3* review = Open(2);
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(WaitForDecode(review));
    Command(review, ID_REVIEW_ROTATE_RIGHT);
    // Renamed after the turn, so the review has the changed picture in memory while the path it
    // would save to no longer exists.
    fs::rename(paths[0], paths[0] + ".moved");
    std::string told;
    AnswerSaveChanges(IDOK);
    // Two steps wait at once, one for the question and one for the failure told after it. The
    // check for "Save Changes" keeps this one from pressing Return in the question.
    shelltest::WhenReady(
        [this] {
            HWND box = ::GetActiveWindow();
            return box && box != Frame()->GetSafeHwnd() && ::IsWindowVisible(box)
                && !shelltest::ShownWindow("Save Changes");
        },
        [this, &told] {
            told = ShownBoxText();
            SavePicture(::GetActiveWindow(), "review-photo-moved-away");
            lum::user::InjectKey(VK_RETURN, true);
            lum::user::InjectKey(VK_RETURN, false);
        });
    Command(review, ID_REVIEW_NEXT);
    uitest::Pump();
    EXPECT_EQ(asked, 1);
    EXPECT_NE(told.find("IMG_0001.JPG"), std::string::npos) << told;
    EXPECT_NE(told.find(SystemWords(ERROR_FILE_NOT_FOUND)), std::string::npos) << told;
    // Both system texts are looked for, since a missing file could also be reported as one that
    // cannot be read.
    EXPECT_EQ(told.find(SystemWords(ERROR_FILE_CORRUPT)), std::string::npos) << told;
    EXPECT_EQ(review->GetCurrentIndex(), 0) << "the user stays with the change";
    EXPECT_TRUE(review->IsImageModified());
    EXPECT_FALSE(fs::exists(paths[0])) << "nothing is written in its place";
    // The change is dropped so that none is left when the fixture closes the window.
    Command(review, ID_REVIEW_UNDO);
    shelltest::ForgetPendingSteps();
}

// Save into the photo on the way to the next one, and the disk is full: the
// failure is told and the review stays on the photo with its change, as it
// does when the wizard is left.
TEST_F(Review, AChangeWhoseSaveFailsKeepsTheUserOnThePhoto)
{
    SmallDisk disk(wiztest::PictureFolder() + "/Trip", 1 << 20);
    if (!disk.Why().empty())
        GTEST_SKIP() << "no disk to fill under the photos: " << disk.Why();
    LumarcSceneAcquisition3* review = Open(2);
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(WaitForDecode(review));
    Command(review, ID_REVIEW_ROTATE_RIGHT);
    // Read before the disk is filled, so the comparison at the end is with the photo as it was
    // before both failed saves.
    std::ifstream in(paths[0], std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    disk.Fill();
    int told = 0;
    // Arms one answer for one failure box. It is called again before the second attempt, which is
    // why `told` goes from 1 to 2.
    const auto answerFailure = [&] {
        shelltest::WhenReady(
            [this] {
                HWND box = ::GetActiveWindow();
                return box && box != Frame()->GetSafeHwnd() && ::IsWindowVisible(box)
                    && !shelltest::ShownWindow("Save Changes");
            },
            [&told] {
                ++told;
                lum::user::InjectKey(VK_RETURN, true);
                lum::user::InjectKey(VK_RETURN, false);
            });
    };
    // The question comes first and the failure box second, and both are armed before the step,
    // since both are modal and come up inside the same command.
    AnswerSaveChanges(IDOK);
    answerFailure();
    Command(review, ID_REVIEW_NEXT);
    uitest::Pump();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(told, 1) << "the failure is told";
    EXPECT_EQ(review->GetCurrentIndex(), 0);
    EXPECT_TRUE(review->IsImageModified());

    AnswerSaveChanges(IDOK);
    answerFailure();
    // The same change is still unsaved, so leaving the scene asks again, fails again and must
    // leave the same review current.
    Manager()->ChangeScene(scenes::kBrowse);
    uitest::Pump();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(Current<LumarcSceneAcquisition3>(), review) << "the user stays with the change";
    EXPECT_TRUE(review->IsImageModified());
    std::ifstream after(paths[0], std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), original);
    shelltest::ForgetPendingSteps();
}

TEST_F(Review, TheAnswersToSaveChangesSaveIntoThePhotoOrUnderANameTheUserChooses)
{
    LumarcSceneAcquisition3* review = Open(3);
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(WaitForDecode(review));

    // Save: the turn goes into the photo itself.
    Command(review, ID_REVIEW_ROTATE_RIGHT);
    AnswerSaveChanges(IDOK);
    Command(review, ID_REVIEW_NEXT);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(review->GetCurrentIndex(), 1);
    // The file had no orientation, which counts as upright, so the base is 1. A right turn is
    // three quarters counter-clockwise, hence the 3.
    EXPECT_EQ(TExifFile(paths[0].c_str()).GetOrientation(), TExifFile::TurnedOrientation(1, 3));

    // Save As: the turned photo goes under the chosen name, the photo stays.
    ASSERT_TRUE(WaitForDecode(review));
    const std::string copy = wiztest::PictureFolder() + "/turned.jpg";
    // Stands in for the file dialog: it gives the path back through `path` and returns TRUE for a
    // name chosen, FALSE for a choice given up.
    LumarcSceneAcquisition3::SetSavePathChooser([&](CWnd*, const std::string&, std::string& path) {
        path = copy;
        return TRUE;
    });
    Command(review, ID_REVIEW_ROTATE_RIGHT);
    AnswerSaveChanges(IDC_SAVE_CHANGES_SAVE_AS);
    Command(review, ID_REVIEW_NEXT);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(review->GetCurrentIndex(), 2);
    EXPECT_EQ(TExifFile(copy.c_str()).GetOrientation(), TExifFile::TurnedOrientation(1, 3));
    // Still 0, the value of a photo without an orientation entry, so the turn went into the copy
    // alone.
    EXPECT_EQ(TExifFile(paths[1].c_str()).GetOrientation(), 0) << "the photo itself is unchanged";
}

TEST_F(Review, SaveAsOfAnUnchangedPhotoCopiesItAndAsksBeforeReplacing)
{
    LumarcSceneAcquisition3* review = Open(1);
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(WaitForDecode(review));
    const std::string copy = wiztest::PictureFolder() + "/copy.jpg";
    std::ofstream(copy) << "in the way";
    // Hides the fixture's counter of the same name: this one counts how often a path was asked
    // for, not the unsaved-changes questions.
    int asked = 0;
    LumarcSceneAcquisition3::SetSavePathChooser([&](CWnd*, const std::string& suggested, std::string& path) {
        EXPECT_EQ(suggested, wiztest::PictureFolder() + "/Trip/IMG_0001");
        path = copy;
        // The first path meets Cancel at the replace question, the second meets OK, so two calls
        // are expected. A third would get FALSE, which gives the choice up instead of going round
        // again.
        return ++asked <= 2 ? TRUE : FALSE;
    });
    wiztest::ScriptedPrompts prompts({ IDCANCEL, IDOK });
    Command(review, ID_REVIEW_SAVE_AS);
    EXPECT_EQ(asked, 2) << "Cancel of the replace question asks for a path again";
    ASSERT_EQ(prompts.texts.size(), 2u);
    EXPECT_EQ(prompts.texts[0], FormatImportString(IDS_REVIEW_ASK_REPLACE, "copy.jpg"));
    FILETIME shot {};
    // The file held plain text before, so a shooting time read from it shows that the photo has
    // replaced it.
    EXPECT_TRUE(TExifFile(copy.c_str()).GetDateTimeOriginal(&shot)) << "a copy of the photo, Exif and all";
}

TEST_F(Review, ATurnedAndTrimmedPhotoSavedKeepsItsShootingDateAndStandsAsShown)
{
    // Stored 32 x 16, dark on the left.
    const struct {
        const char* name;
        int orientation; // the camera's
        int turns;       // the user's, counter-clockwise
        bool darkOnTop;  // as shown
    } cases[] = {
        { "turned by the user", 0, 1, false },
        { "turned by the camera", 6, 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        paths.clear();
        fs::remove_all(wiztest::PictureFolder() + "/Trip");
        LumarcSceneAcquisition3* review = Open(1, c.orientation);
        ASSERT_NE(review, nullptr);
        // The upright size and the trim are to be taken from the file's own picture, so a preview
        // is waited out.
        ASSERT_TRUE(PumpUntil([review] { return review->GetDecodedImage() && !review->HasPreview(); }));
        if (c.turns)
            Command(review, ID_REVIEW_ROTATE_LEFT);
        ASSERT_EQ(review->GetFullWidth(), 16) << "shown upright";
        shelltest::WhenReady([] { return shelltest::ShownWindow("Trim") != nullptr; },
                             [] {
                                 HWND dialog = shelltest::ShownWindow("Trim");
                                 HWND aspect = ::GetDlgItem(dialog, IDC_TRIM_ASPECT);
                                 // The position of the entry in the aspect list. CB_SETCURSEL does
                                 // not notify the parent, so the selection change is sent by hand;
                                 // without it the dialog would not learn of the new aspect before
                                 // OK.
                                 constexpr int kThreeByFour = 4;
                                 ::SendMessage(aspect, CB_SETCURSEL, kThreeByFour, 0);
                                 ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_TRIM_ASPECT, CBN_SELCHANGE),
                                               reinterpret_cast<LPARAM>(aspect));
                                 shelltest::QueueClickAtMiddle(::GetDlgItem(dialog, IDOK));
                             });
        uitest::Click(review->GetTrimButton()->GetSafeHwnd(), POINT { 22, 20 });
        // Read from the history, as the rectangle the user accepted; the size of the saved file is
        // measured against it further down.
        const CRect trim = review->GetHistory().GetTrimRect();
        ASSERT_FALSE(trim.IsRectEmpty());
        ASSERT_GT(trim.Height(), trim.Width()) << "three by four of the upright photo";
        uitest::Pump();
        EXPECT_FALSE(SavePicture(Frame()->GetSafeHwnd(), std::string("review-trimmed-") + (c.orientation ? "camera" : "user")).empty());

        Command(review, ID_REVIEW_SAVE);
        TExifFile saved(paths[0].c_str());
        EXPECT_STREQ(saved.GetDateTime(), kShotTime) << "the shooting date stays with the photo";
        // An orientation of 6 left in place would have viewers turn the already turned pixels a
        // second time.
        EXPECT_EQ(saved.GetOrientation(), 1) << "its pixels were turned: nothing more to turn";
        std::unique_ptr<TImage> back(TImageGenerator::CreateInstance(paths[0].c_str()));
        ASSERT_TRUE(back && back->Open(paths[0].c_str(), DUZO_OPEN_PATH) >= 0 && back->GetImage(0) >= 0);
        EXPECT_EQ(back->GetWidth(), trim.Width());
        EXPECT_EQ(back->GetHeight(), trim.Height());
        // Samples the middle column one row in from the top and from the bottom, at three bytes a
        // pixel: a width of 16 gives 16 / 2 * 3 = 24, the start of pixel 8. The halves have levels
        // 40 and 215, so JPEG losses cannot swap the comparison.
        const int top = back->GetLine(1)[trim.Width() / 2 * 3];
        const int bottom = back->GetLine(back->GetHeight() - 2)[trim.Width() / 2 * 3];
        EXPECT_EQ(top < bottom, c.darkOnTop) << "top " << top << ", bottom " << bottom;
        Manager()->ChangeScene(scenes::kImportSelectDevice);
    }
}

TEST_F(Review, ZoomingLeavesTheFitAndStepsByHalvesAndThirdsWithinItsLimits)
{
    LumarcSceneAcquisition3* review = Open(1);
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(WaitForDecode(review));
    UIImageViewWnd* view = review->GetView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetFitMode(), 1) << "a photo is first shown fitted";
    const int fitted = view->GetZoom();

    Command(review, ID_REVIEW_ZOOM_OUT);
    EXPECT_EQ(view->GetFitMode(), 0);
    // Going out takes two thirds in whole numbers and stops at 10. From 100 it would be 66, then
    // 44.
    EXPECT_EQ(view->GetZoom(), std::max(fitted * 2 / 3, 10));
    // Twenty steps are more than enough: from 400 the floor of 10 is reached in nine, the last one
    // from 14, where two thirds would give 9.
    for (int i = 0; i < 20; ++i)
        Command(review, ID_REVIEW_ZOOM_OUT_KEY);
    EXPECT_EQ(view->GetZoom(), 10) << "the least zoom";

    Command(review, ID_REVIEW_ZOOM_IN_KEY);
    // Going in adds half: 10 * 3 / 2 = 15.
    EXPECT_EQ(view->GetZoom(), 15);
    for (int i = 0; i < 20; ++i)
        Command(review, ID_REVIEW_ZOOM_IN);
    const int most = view->GetZoom();
    // The range allows for a stop at the limit or at the first step past it. With a limit of 400,
    // the steps from 15 run over 244 and 366 to 549, and both 400 and 549 lie below 600.
    EXPECT_GE(most, std::max(400, fitted));
    EXPECT_LT(most, std::max(400, fitted) * 3 / 2) << "stopped at the greatest zoom";
    Command(review, ID_REVIEW_ZOOM_IN);
    EXPECT_EQ(view->GetZoom(), most);
    EXPECT_EQ(view->GetFitMode(), 0);

    // Fitting is a mode of its own that zooming switches off, so it has to be asked for again.
    Command(review, ID_REVIEW_FIT);
    EXPECT_EQ(view->GetFitMode(), 1);
}

TEST(ReviewSave, TurningIntoAnotherFormatEncodesThePhotoInIt)
{
    uitest::TempFolder folder;
    const std::string source = (folder.Path() / "IMG_0001.JPG").string();
    const std::string target = (folder.Path() / "turned.png").string();
    WriteExifPhoto(source, 40);
    // The Exif orientation alone could not do this, as the target is to be a PNG: the pixels
    // themselves are turned and encoded.
    ASSERT_TRUE(importui::RotateImageFile(source.c_str(), target.c_str(), 1));
    EXPECT_EQ(TImageGenerator::GetImageType(target.c_str(), -1, 1), DUZO_IMAGE_PNG) << "not JPEG bytes under a PNG name";
    std::unique_ptr<TImage> back(TImageGenerator::CreateInstance(target.c_str()));
    ASSERT_TRUE(back && back->Open(target.c_str(), DUZO_OPEN_PATH) >= 0 && back->GetImage(0) >= 0);
    // 32 x 16 turned by one quarter, read back from the pixels of the PNG.
    EXPECT_EQ(back->GetWidth(), 16);
    EXPECT_EQ(back->GetHeight(), 32);
}

// A photo cut short without an Exif block can only be turned by encoding it
// again: over its own file that would make the grey below its break part of
// the photo, so it is refused as damaged; a new file is the user's choice.
TEST(ReviewSave, APhotoCutShortIsNotTurnedOverItself)
{
    uitest::TempFolder folder;
    const std::string photo = (folder.Path() / "IMG_0002.JPG").string();
    const std::vector<BYTE> cut = lum::test::CutJpeg(lum::test::CameraLikeJpeg(320, 240, 7, false), 0.5);
    std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(cut.data()), std::streamsize(cut.size()));
    auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    ::SetLastError(ERROR_SUCCESS);
    // Source and target are the same path here. The last error was cleared just before, so the
    // code checked next comes from this call.
    EXPECT_FALSE(importui::RotateImageFile(photo.c_str(), photo.c_str(), 1));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_CORRUPT));
    // Compared byte by byte: the refusal has to come before anything is written to the photo.
    EXPECT_EQ(bytesOf(photo), cut);
    const std::string copy = (folder.Path() / "turned.jpg").string();
    ASSERT_TRUE(importui::RotateImageFile(photo.c_str(), copy.c_str(), 1));
    TImage back;
    ASSERT_GE(back.Open(copy.c_str(), DUZO_OPEN_PATH), 0);
    ASSERT_GE(back.GetImage(0), 0);
    // The cut photo keeps its full 320 x 240, so a quarter turn makes it 240 wide even though part
    // of the picture is missing.
    EXPECT_EQ(back.GetWidth(), 240);
}

// Someone who may write to the photo's folder plants links where the program
// once put its temporaries: turning the photo by its Exif block or writing it
// anew never writes through them, and the photo stays a file of its own.
TEST(ReviewSave, LinksPlantedBesideThePhotoAreNeverWrittenThrough)
{
    // The two ways of writing are tried in separate folders, each with its own photo and link, so
    // the first cannot hide a fault of the second.
    for (bool byExif : { true, false }) {
        SCOPED_TRACE(byExif ? "turned by its Exif block" : "written anew");
        uitest::TempFolder folder;
        const std::string photo = (folder.Path() / "IMG_0001.JPG").string();
        const std::string victim = (folder.Path() / "private.txt").string();
        WriteExifPhoto(photo, 40);
        std::ofstream(victim) << "the victim's own";
        // The link leads to private.txt, so a write that followed it would show up as changed text
        // there. The name carries the id of this very process.
        fs::create_symlink(victim, folder.Path() / (".~" + std::to_string(::getpid()) + "-IMG_0001.JPG"));
        if (byExif) {
            ASSERT_TRUE(importui::RotateImageFile(photo.c_str(), photo.c_str(), 1));
        } else {
            std::unique_ptr<TImage> picture(TImageGenerator::CreateInstance(photo.c_str()));
            ASSERT_TRUE(picture && picture->Open(photo.c_str(), DUZO_OPEN_PATH) >= 0 && picture->GetImage(0) >= 0);
            ASSERT_TRUE(importui::WriteImageFile(*picture, photo.c_str()));
        }
        std::ifstream in(victim);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the victim's own");
        // Had the link itself been moved over the photo, the photo would now be a link; its type
        // is checked next to see that a whole JPEG stands there.
        EXPECT_FALSE(fs::is_symlink(photo));
        EXPECT_EQ(TImageGenerator::GetImageType(photo.c_str(), -1, 1), DUZO_IMAGE_JPEG);
    }
}

} // namespace
