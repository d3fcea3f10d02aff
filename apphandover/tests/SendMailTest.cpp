// Sending photos by mail through the dialog: the attachments handed to
// xdg-email (a stand-in on PATH records its arguments), the reduced copies,
// the estimate and the stored settings.
#include "apphandover/SendMailDlg.h"

#include "resources/handover_ids.h"

#include "env/RegKey.h"
#include "env/tests/TempDir.h"
#include "uikit/tests/ModalDialogRun.h"
#include "uikit/tests/ModalSteps.h"
#include "uikit/tests/UiTest.h"

#include "HandoverTestSupport.h"
#include "test_cut_photos.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace handovertest;

namespace {

class SendMail : public ::testing::Test {
protected:
    uitest::PrivateRegistry m_registry;
    TempDir m_dir { "handover-mail" };
    std::string m_log { m_dir / "xdg-email.log" };
    std::unique_ptr<ScopedVariable> m_path;

    void SetUp() override
    {
        FakeMailProgram(0);
        const char* path = std::getenv("PATH");
        m_path = std::make_unique<ScopedVariable>("PATH", (m_dir / "bin" + ":" + (path ? path : "/usr/bin:/bin")).c_str());
    }
    // Records each argument on a line and ends with `code`.
    void FakeMailProgram(int code)
    {
        std::filesystem::create_directories(m_dir / "bin");
        const std::string script = m_dir / "bin/xdg-email";
        TempDir::Write(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + m_log + "'\nexit "
                                   + std::to_string(code) + "\n");
        chmod(script.c_str(), 0755);
    }
    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> lines;
        std::istringstream in(TempDir::Read(m_log));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // A dialog over `items` whose OK is clicked after `beforeOk` ran, when no
    // photo is left to send: the user is told once, the dialog stays (its
    // Cancel ends it) and nothing reaches the mail program.
    void ExpectNothingSentWithNoneLeft(WrapCoreList& items, const char* picture, const std::function<void()>& beforeOk)
    {
        std::filesystem::remove(m_log);
        SendMailDlg dialog;
        dialog.SetItems(&items);
        modalsteps::MessageBoxWatch::Seen().clear();
        modalsteps::MessageBoxWatch answers(&dialog, picture);
        const INT_PTR result = uitest::RunModal(dialog, {
            [&] {
                beforeOk();
                uitest::ClickItem(dialog, IDOK);
                return true;
            },
            [&] {
                if (modalsteps::MessageBoxWatch::Seen().empty() || !dialog.GetDlgItem(IDCANCEL)->IsWindowEnabled())
                    return false;
                uitest::ClickItem(dialog, IDCANCEL);
                return true;
            },
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(modalsteps::MessageBoxWatch::Seen().size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(m_log)) << "no empty message";
    }
};

TEST_F(SendMail, ReducedCopiesOfTwoPhotosOfOneNameAreTwoAttachments)
{
    RegKey(RegKey::UserProgramVersion, SendMailDlg::kSettingsKey).SetDWORD("Original", 0);
    WritePhoto(m_dir / "one/a.jpg", 800, 600);
    WritePhoto(m_dir / "two/a.jpg", 1000, 500, DUZO_IMAGE_PNG);
    WritePhoto(m_dir / "two/small.jpg", 200, 100);
    WrapCoreList items;
    for (const char* name : { "one/a.jpg", "two/a.jpg", "two/small.jpg" })
        items.Add(PhotoItem(m_dir / name));

    SendMailDlg dialog;
    dialog.SetItems(&items);
    std::string estimate, sizeText, picture;
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            // The worker has measured the copies once the estimate is a number.
            estimate = uitest::WindowText(dialog.GetDlgItem(IDC_MAIL_ESTIMATE_TEXT)->GetSafeHwnd());
            return !estimate.empty() && estimate != "???" && estimate != "0";
        },
        [&] {
            sizeText = uitest::WindowText(dialog.GetDlgItem(IDC_MAIL_SIZE_TEXT)->GetSafeHwnd());
            picture = uitest::SaveDialogPicture(dialog, "send-mail-reduced");
            uitest::ClickItem(dialog, IDOK);
            return true;
        },
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(sizeText, "640x480");
    EXPECT_FALSE(picture.empty());
    const std::vector<std::string> args = Recorded();
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(args[0], "--attach");
    EXPECT_EQ(args[2], "--attach");
    EXPECT_EQ(std::filesystem::path(args[1]).filename(), "a.jpg");
    EXPECT_EQ(std::filesystem::path(args[3]).filename(), "a_01.jpg");
    EXPECT_EQ(std::filesystem::path(args[5]).filename(), "small.jpg");
    EXPECT_EQ(SizeOfPhoto(args[1]).cx, 640);
    EXPECT_EQ(SizeOfPhoto(args[1]).cy, 480);
    EXPECT_EQ(SizeOfPhoto(args[3]).cx, 640);
    EXPECT_EQ(SizeOfPhoto(args[5]).cx, 200) << "a photo inside the box keeps its size";
    ULONGLONG total = 0;
    for (size_t i = 1; i < args.size(); i += 2)
        total += std::filesystem::file_size(args[i]);
    EXPECT_EQ(estimate, std::to_string(total / 1000)) << "the estimate is what was sent";
}

TEST_F(SendMail, UnchangedFilesAreAttachedAsTheyAreAndTheSettingsStay)
{
    WritePhoto(m_dir / "x/first photo.jpg", 64, 48);
    WritePhoto(m_dir / "x/$(second).jpg", 64, 48);
    WrapCoreList items;
    items.Add(PhotoItem(m_dir / "x/first photo.jpg"));
    items.Add(PhotoItem(m_dir / "x/$(second).jpg"));
    SendMailDlg dialog;
    dialog.SetItems(&items);
    std::string estimate, count;
    BOOL slidersEnabled = TRUE;
    const INT_PTR result = uitest::RunModal(dialog, { [&] {
        estimate = uitest::WindowText(dialog.GetDlgItem(IDC_MAIL_ESTIMATE_TEXT)->GetSafeHwnd());
        count = uitest::WindowText(dialog.GetDlgItem(IDC_MAIL_COUNT_TEXT)->GetSafeHwnd());
        slidersEnabled = dialog.GetDlgItem(IDC_MAIL_SIZE_SLIDER)->IsWindowEnabled();
        uitest::ClickItem(dialog, IDOK);
        return true;
    } });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Recorded(), (std::vector<std::string> { "--attach", m_dir / "x/first photo.jpg", "--attach",
                                                       m_dir / "x/$(second).jpg" }));
    const ULONGLONG sizes = std::filesystem::file_size(m_dir / "x/first photo.jpg")
        + std::filesystem::file_size(m_dir / "x/$(second).jpg");
    EXPECT_EQ(estimate, std::to_string(sizes / 1000));
    EXPECT_EQ(count, "2");
    EXPECT_FALSE(slidersEnabled);

    // Cancel after switching to reduced copies still keeps the choice.
    SendMailDlg again;
    again.SetItems(&items);
    EXPECT_EQ(uitest::RunModal(again, { [&] {
                  uitest::ClickItem(again, IDC_MAIL_REDUCED);
                  return true;
              },
                                        [&] {
                                            uitest::ClickItem(again, IDCANCEL);
                                            return true;
                                        } }),
              IDCANCEL);
    DWORD original = 1;
    RegKey(RegKey::UserProgramVersion, SendMailDlg::kSettingsKey).GetDWORD("Original", &original);
    EXPECT_EQ(original, 0u);
}

// The reduced copies of a send that no mail program took are removed at once;
// the dialog stays open and says so.
TEST_F(SendMail, ReducedCopiesThatNoMailProgramTookAreRemoved)
{
    FakeMailProgram(3);
    RegKey(RegKey::UserProgramVersion, SendMailDlg::kSettingsKey).SetDWORD("Original", 0);
    WritePhoto(m_dir / "a.jpg", 800, 600);
    WritePhoto(m_dir / "b.jpg", 800, 600);
    WrapCoreList items;
    items.Add(PhotoItem(m_dir / "a.jpg"));
    items.Add(PhotoItem(m_dir / "b.jpg"));
    SendMailDlg dialog;
    dialog.SetItems(&items);
    modalsteps::MessageBoxWatch::Seen().clear();
    modalsteps::MessageBoxWatch answers(&dialog, "send-mail-failed-message");
    bool openAfter = false;
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            uitest::ClickItem(dialog, IDOK);
            return true;
        },
        [&] {
            // Once the message is answered, the dialog is the user's again.
            if (modalsteps::MessageBoxWatch::Seen().empty() || !dialog.IsWindowEnabled()
                || !dialog.GetDlgItem(IDCANCEL)->IsWindowEnabled())
                return false;
            openAfter = dialog.IsWindowVisible() != FALSE;
            uitest::ClickItem(dialog, IDCANCEL);
            return true;
        },
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(openAfter);
    ASSERT_EQ(modalsteps::MessageBoxWatch::Seen().size(), 1u);
    EXPECT_NE(modalsteps::MessageBoxWatch::Seen()[0].find("could not be handed to the mail program"), std::string::npos);
    const std::vector<std::string> args = Recorded();
    ASSERT_EQ(args.size(), 4u) << "the mail program was offered both copies";
    for (size_t i = 1; i < args.size(); i += 2) {
        EXPECT_FALSE(std::filesystem::exists(args[i])) << args[i];
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(args[i]).parent_path())) << "their folder goes too";
    }
    EXPECT_TRUE(std::filesystem::exists(m_dir / "a.jpg")) << "the photos themselves stay";
}

// One of the chosen photos cannot be read (garbage, or gone since it was
// chosen) and one is cut short: the mail goes with the copies that could be
// made, and one message names the photos not in it, the cut one as damaged
// (no folder or program the user could change would have let it be copied).
TEST_F(SendMail, APhotoWithoutACopyIsNamedAndTheOthersAreSent)
{
    RegKey(RegKey::UserProgramVersion, SendMailDlg::kSettingsKey).SetDWORD("Original", 0);
    WritePhoto(m_dir / "a.jpg", 800, 600);
    TempDir::Write(m_dir / "damaged.jpg", std::string(4000, 'x'));
    const std::vector<BYTE> cut = lum::test::CutJpeg(lum::test::CameraLikeJpeg(800, 600, 3, true), 0.5);
    TempDir::Write(m_dir / "cut short.jpg", std::string(cut.begin(), cut.end()));
    WrapCoreList items;
    items.Add(PhotoItem(m_dir / "a.jpg"));
    items.Add(PhotoItem(m_dir / "damaged.jpg"));
    items.Add(PhotoItem(m_dir / "cut short.jpg"));
    SendMailDlg dialog;
    dialog.SetItems(&items);
    modalsteps::MessageBoxWatch::Seen().clear();
    modalsteps::MessageBoxWatch answers(&dialog, "send-mail-photo-left-out");
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            uitest::ClickItem(dialog, IDOK);
            return true;
        },
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(modalsteps::MessageBoxWatch::Seen().size(), 1u) << "the photos left out are named at once";
    const std::string told = modalsteps::MessageBoxWatch::Seen()[0];
    const size_t damagedPart = told.find("are damaged");
    const size_t unreadPart = told.find("could not be read");
    ASSERT_NE(damagedPart, std::string::npos) << told;
    ASSERT_NE(unreadPart, std::string::npos) << told;
    const size_t cutName = told.find("cut short.jpg");
    EXPECT_TRUE(cutName > damagedPart && cutName < unreadPart) << "the cut photo is named as damaged: " << told;
    EXPECT_GT(told.find("damaged.jpg", unreadPart), unreadPart) << "the unreadable one as unread: " << told;
    const std::vector<std::string> args = Recorded();
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(std::filesystem::path(args[1]).filename(), "a.jpg");

    // With no photo left to send, nothing goes to the mail program.
    WrapCoreList bad;
    bad.Add(PhotoItem(m_dir / "damaged.jpg"));
    ExpectNothingSentWithNoneLeft(bad, "send-mail-nothing-left", [] { });
}

// Files sent as they are: an empty photo file is named as not attached, like
// a photo with no reduced copy, rather than handed over as an empty
// attachment; the other photos still go.
TEST_F(SendMail, AnEmptyUnchangedFileIsNamedAndNotAttached)
{
    RegKey(RegKey::UserProgramVersion, SendMailDlg::kSettingsKey).SetDWORD("Original", 1);
    WritePhoto(m_dir / "a.jpg", 64, 48);
    TempDir::Write(m_dir / "empty.jpg", "");
    WrapCoreList items;
    items.Add(PhotoItem(m_dir / "a.jpg"));
    items.Add(PhotoItem(m_dir / "empty.jpg"));
    SendMailDlg dialog;
    dialog.SetItems(&items);
    modalsteps::MessageBoxWatch::Seen().clear();
    modalsteps::MessageBoxWatch answers(&dialog, "send-mail-unchanged-empty-file");
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            uitest::ClickItem(dialog, IDOK);
            return true;
        },
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(modalsteps::MessageBoxWatch::Seen().size(), 1u) << "the empty file is named";
    EXPECT_NE(modalsteps::MessageBoxWatch::Seen()[0].find("empty.jpg"), std::string::npos)
        << modalsteps::MessageBoxWatch::Seen()[0];
    EXPECT_EQ(Recorded(), (std::vector<std::string> { "--attach", m_dir / "a.jpg" }));

    WrapCoreList none;
    none.Add(PhotoItem(m_dir / "empty.jpg"));
    ExpectNothingSentWithNoneLeft(none, "send-mail-unchanged-empty-only", [] { });
}

// Files sent as they are: one moved away while the dialog shows is named and
// left out, not handed to the mail program as a name without a file; with
// none left, nothing is sent and the dialog stays.
TEST_F(SendMail, AnUnchangedFileGoneWhileTheDialogShowsIsNamedAndLeftOut)
{
    RegKey(RegKey::UserProgramVersion, SendMailDlg::kSettingsKey).SetDWORD("Original", 1);
    WritePhoto(m_dir / "x/kept.jpg", 64, 48);
    WritePhoto(m_dir / "x/Été & co's \"best\" #5.jpg", 64, 48);
    const std::string gone = m_dir / "x/Été & co's \"best\" #5.jpg";
    WrapCoreList items;
    items.Add(PhotoItem(m_dir / "x/kept.jpg"));
    items.Add(PhotoItem(gone));
    SendMailDlg dialog;
    dialog.SetItems(&items);
    modalsteps::MessageBoxWatch::Seen().clear();
    modalsteps::MessageBoxWatch answers(&dialog, "send-mail-unchanged-file-gone");
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            std::filesystem::rename(gone, m_dir / "moved.jpg");
            uitest::ClickItem(dialog, IDOK);
            return true;
        },
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(modalsteps::MessageBoxWatch::Seen().size(), 1u) << "the file left out is named";
    EXPECT_NE(modalsteps::MessageBoxWatch::Seen()[0].find("Été & co's \"best\" #5.jpg"), std::string::npos)
        << modalsteps::MessageBoxWatch::Seen()[0];
    EXPECT_EQ(Recorded(), (std::vector<std::string> { "--attach", m_dir / "x/kept.jpg" }));

    WrapCoreList none;
    none.Add(PhotoItem(m_dir / "x/kept.jpg"));
    ExpectNothingSentWithNoneLeft(none, "send-mail-unchanged-nothing-left",
                                  [&] { std::filesystem::remove(m_dir / "x/kept.jpg"); });
}

TEST_F(SendMail, AMailProgramThatRefusesIsAFailure)
{
    FakeMailProgram(3);
    EXPECT_FALSE(SendMailDlg::SendToMailProgram({ m_dir / "a.jpg" }));
    FakeMailProgram(0);
    EXPECT_TRUE(SendMailDlg::SendToMailProgram({ m_dir / "a.jpg" }));
    EXPECT_EQ(Recorded(), (std::vector<std::string> { "--attach", m_dir / "a.jpg" }));
}

// Another program sending at the same time: its copies are in a folder of its
// own, which this program's first send leaves alone while that program runs;
// a folder whose program is gone is a leftover and goes.
TEST(SendMailCopies, TwoProgramsSendingAtOnceKeepTheirCopies)
{
    int toChild[2], fromChild[2];
    // Closed on exec: the other program keeps only the ends it reads and writes.
    ASSERT_EQ(pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(fromChild, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    char self[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=SendMailCopies.DISABLED_OtherProgram";
    char disabled[] = "--gtest_also_run_disabled_tests";
    char* argv[] = { self, filter, disabled, nullptr };
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    // The other program says where its copy is once it has made it (after
    // the test framework's own lines).
    std::string output, theirs;
    for (char c; theirs.empty() && read(fromChild[0], &c, 1) == 1;) {
        if (c != '\n') {
            output += c;
            continue;
        }
        if (output.rfind("copy: ", 0) == 0)
            theirs = output.substr(6);
        output.clear();
    }
    // A leftover of a program that is gone (a process id that is free).
    const std::filesystem::path temp = std::filesystem::path(theirs).parent_path().parent_path();
    const std::filesystem::path leftover = temp / "mail-copies-2147483646" / "1";
    std::filesystem::create_directories(leftover);

    const std::string mine = SendMailDlg::MakeCopyFolder();
    const bool theirsKept = !theirs.empty() && std::filesystem::exists(theirs);
    close(toChild[1]); // lets the other program end
    int status = 0;
    waitpid(child, &status, 0);
    close(fromChild[0]);
    ASSERT_FALSE(theirs.empty()) << "the other program made no copy: " << output;
    EXPECT_TRUE(theirsKept) << theirs;
    EXPECT_FALSE(mine.empty());
    EXPECT_NE(std::filesystem::path(mine).parent_path(), std::filesystem::path(theirs).parent_path().parent_path());
    EXPECT_FALSE(std::filesystem::exists(leftover.parent_path())) << "a gone program's copies are removed";
}

// The other program's part: a reduced copy in its copy folder, kept until its
// input closes.
TEST(SendMailCopies, DISABLED_OtherProgram)
{
    const std::string folder = SendMailDlg::MakeCopyFolder();
    ASSERT_FALSE(folder.empty());
    const std::string copy = folder + "/a.jpg";
    TempDir::Write(copy, "copy");
    std::printf("copy: %s\n", copy.c_str());
    std::fflush(stdout);
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
}

TEST(SendMailNames, CopiesOfOneBaseNameGetNamesOfTheirOwn)
{
    EXPECT_EQ(SendMailDlg::ReducedCopyNames("/t", { "/a/x.jpg", "/b/x.png", "/c/x.jpeg", "/d/y.tif" }),
              (std::vector<std::string> { "/t/x.jpg", "/t/x_01.jpg", "/t/x_02.jpg", "/t/y.jpg" }));
}

} // namespace
