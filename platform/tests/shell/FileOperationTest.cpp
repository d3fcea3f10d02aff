#include "kernel.h"
#include "shell.h"
#include "user.h"
#include "user_harness.h"

#include "kernel/FileObject.h"
#include "shell/FileOperationUi.h"

#include "../kernel/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/mount.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A double-zero-terminated list of names.
std::string List(std::initializer_list<std::string> names)
{
    std::string list;
    for (const std::string& name : names)
        list += name + '\0';
    return list + '\0';
}

// The texts of a window's children, one after another, "|" after each.
std::string TextsOf(HWND window)
{
    std::string texts;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char text[2048] = {};
        GetWindowText(child, text, sizeof text);
        texts += std::string(text) + "|";
    }
    return texts;
}

// Answers the shell's dialogs as a person would, from a timer of whatever
// loop runs: each box that comes up is read (its texts kept, its picture
// saved for a person to look at) and the next answer's button pressed. A box
// beyond the answers is cancelled and counted.
class Answers {
public:
    // `before`, when given, runs as each box is read (a step of the test).
    explicit Answers(std::deque<int> buttons, std::string picture = {}, std::function<void(HWND)> before = {})
    {
        Current() = this;
        m_buttons = std::move(buttons);
        m_picture = std::move(picture);
        m_before = std::move(before);
        m_timer = SetTimer(nullptr, 0, 20, &Answers::Tick);
    }
    ~Answers()
    {
        KillTimer(nullptr, m_timer);
        Current() = nullptr;
    }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;

    const std::vector<std::string>& Boxes() const { return m_boxes; }
    int Unexpected() const { return m_unexpected; }

private:
    static Answers*& Current()
    {
        static Answers* current = nullptr;
        return current;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        Answers* self = Current();
        HWND box = GetActiveWindow();
        if (!self || !box || box == self->m_answered || !IsWindowVisible(box) || !GetDlgItem(box, 0xFFFF))
            return;
        self->m_answered = box;
        char caption[128] = {};
        GetWindowText(box, caption, sizeof caption);
        self->m_boxes.push_back(std::string(caption) + ": " + TextsOf(box));
        if (!self->m_picture.empty())
            lum::user::SaveTestPicture(lum::user::GrabWindowPixels(box),
                                       self->m_picture + "-" + std::to_string(self->m_boxes.size()));
        if (self->m_before)
            self->m_before(box);
        int button = IDCANCEL;
        if (self->m_buttons.empty())
            ++self->m_unexpected;
        else {
            button = self->m_buttons.front();
            self->m_buttons.pop_front();
        }
        PostMessage(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    }

    std::deque<int> m_buttons;
    std::string m_picture;
    std::function<void(HWND)> m_before;
    std::vector<std::string> m_boxes;
    int m_unexpected { 0 };
    HWND m_answered { nullptr };
    UINT_PTR m_timer { 0 };
};

constexpr int kReplaceAll = 100; // the replace question's "Replace All"

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class FileOperationTest : public ::testing::Test {
protected:
    // `from` and `to` are lists made by List (an empty `to` passes none).
    int Run(UINT function, const std::string& from, const std::string& to, WORD flags)
    {
        m_op = SHFILEOPSTRUCT {};
        m_op.wFunc = function;
        m_op.pFrom = from.c_str();
        m_op.pTo = to.empty() ? nullptr : to.c_str();
        m_op.fFlags = flags;
        return SHFileOperation(&m_op);
    }

    TempFolder m_dir;
    SHFILEOPSTRUCT m_op {};
};

TEST_F(FileOperationTest, DeletingWithUndoMovesToTheTrashWithItsRecord)
{
    m_dir.write("Summer 2004.jpg", "photo");
    ASSERT_EQ(Run(FO_DELETE, List({ m_dir / "Summer 2004.jpg" }), "", FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT), 0);
    EXPECT_FALSE(m_op.fAnyOperationsAborted);
    EXPECT_FALSE(m_dir.exists("Summer 2004.jpg"));
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    std::ifstream file(trash + "/files/Summer 2004.jpg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "photo");
    std::ifstream info(trash + "/info/Summer 2004.jpg.trashinfo");
    const std::string record(std::istreambuf_iterator<char>(info), {});
    std::string encoded = m_dir.path();
    EXPECT_EQ(record.rfind("[Trash Info]\nPath=" + encoded + "/Summer%202004.jpg\nDeletionDate=", 0), 0u) << record;

    // Without undo the item is gone; a missing one is reported.
    fs::create_directories(m_dir / "album/sub");
    m_dir.write("album/sub/a.jpg", "x");
    EXPECT_EQ(Run(FO_DELETE, List({ m_dir / "album", m_dir / "missing.jpg" }), "", FOF_NOCONFIRMATION), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(m_op.fAnyOperationsAborted);
    EXPECT_FALSE(m_dir.exists("album"));
    EXPECT_NE(Run(FO_DELETE, List({ "/" }), "", FOF_NOCONFIRMATION | FOF_NOERRORUI), 0);
}

// A photo whose name is as long as a name may be goes to the trash too, twice
// over: its record would not fit under its own name with ".trashinfo" after
// it, so it is kept there under a shorter one, its record naming where it was
// (the whole name).
TEST_F(FileOperationTest, APhotoWithTheLongestNameGoesToTheTrash)
{
    std::string name;
    while (name.size() + 3 <= 255 - 4)
        name += "\xE5\x86\x99"; // 写
    name += ".jpg";
    ASSERT_LE(name.size(), 255u);
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    for (const char* content : { "first", "second" }) {
        SCOPED_TRACE(content);
        m_dir.write(name, content);
        ASSERT_EQ(Run(FO_DELETE, List({ m_dir / name }), "", FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI),
                  0);
        EXPECT_FALSE(m_dir.exists(name));
    }
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(trash + "/info")) {
        std::ifstream info(entry.path());
        const std::string record(std::istreambuf_iterator<char>(info), {});
        if (record.find("Path=" + m_dir.path() + "/%E5%86%99") == std::string::npos)
            continue;
        EXPECT_NE(record.find(".jpg\nDeletionDate="), std::string::npos) << record;
        const std::string stored = entry.path().filename().string();
        ASSERT_GT(stored.size(), std::string(".trashinfo").size());
        const std::string file = trash + "/files/" + stored.substr(0, stored.size() - std::string(".trashinfo").size());
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
        EXPECT_EQ(fs::path(file).extension(), ".jpg");
        ++kept;
    }
    EXPECT_EQ(kept, 2);
}

TEST_F(FileOperationTest, CopyOntoAnExistingNameGetsANewNameAndReportsTheMapping)
{
    fs::create_directories(m_dir / "target");
    m_dir.write("a.jpg", "new");
    m_dir.write("target/a.jpg", "old");
    ASSERT_EQ(Run(FO_COPY, List({ m_dir / "a.jpg" }), List({ m_dir / "target" }), FOF_RENAMEONCOLLISION | FOF_WANTMAPPINGHANDLE | FOF_SILENT), 0);
    EXPECT_EQ(m_dir.read("target/a.jpg"), "old");
    EXPECT_EQ(m_dir.read("target/a (2).jpg"), "new");
    ASSERT_NE(m_op.hNameMappings, nullptr);
    const auto* mappings = static_cast<const SHNAMEMAPPINGHANDLE*>(m_op.hNameMappings);
    ASSERT_EQ(mappings->uNumberOfMappings, 1u);
    EXPECT_EQ(std::string(mappings->lpSHNameMapping[0].pszOldPath), m_dir / "target/a.jpg");
    EXPECT_EQ(std::string(mappings->lpSHNameMapping[0].pszNewPath), m_dir / "target/a (2).jpg");
    EXPECT_EQ(mappings->lpSHNameMapping[0].cchNewPath, int((m_dir / "target/a (2).jpg").size()));
    SHFreeNameMappings(m_op.hNameMappings);

    // A copy onto itself in its own folder gets the next free name.
    ASSERT_EQ(Run(FO_COPY, List({ m_dir / "a.jpg" }), List({ m_dir.path() }), FOF_RENAMEONCOLLISION), 0);
    EXPECT_EQ(m_dir.read("a (2).jpg"), "new");
}

// Where an item meets a name that is taken, the user says whether it takes
// its place; the answer "all" holds for the rest, Cancel ends the operation
// there; the caller's FOF_NOCONFIRMATION answers "all" beforehand. A rename
// never takes another item's place.
TEST_F(FileOperationTest, ATakenNameIsReplacedOnlyWhenTheUserSaysSo)
{
    const struct {
        const char* name;
        UINT function;
        WORD flags;
        std::deque<int> answers;
        const char* a; // what target/a.jpg and target/b.jpg hold afterwards, and
        const char* b; // whether c.jpg arrived
        bool c;
        int result;
        size_t questions;
    } cases[] = {
        { "skip both", FO_COPY, 0, { IDNO, IDNO }, "old a", "old b", true, 0, 2 },
        { "replace one, skip one", FO_COPY, 0, { IDYES, IDNO }, "new a", "old b", true, 0, 2 },
        { "replace all", FO_MOVE, 0, { kReplaceAll }, "new a", "new b", true, 0, 1 },
        { "cancel", FO_COPY, 0, { IDCANCEL }, "old a", "old b", false, ERROR_CANCELLED, 1 },
        { "the caller said yes to all", FO_COPY, FOF_NOCONFIRMATION, {}, "new a", "new b", true, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir / "target");
        fs::create_directories(m_dir / "target");
        for (const char* name : { "a", "b", "c" })
            m_dir.write(std::string(name) + ".jpg", std::string("new ") + name);
        m_dir.write("target/a.jpg", "old a");
        m_dir.write("target/b.jpg", "old b");
        Answers answers(c.answers, std::string("FileOperationTest-replace-") + std::to_string(&c - cases));
        EXPECT_EQ(Run(c.function, List({ m_dir / "a.jpg", m_dir / "b.jpg", m_dir / "c.jpg" }), List({ m_dir / "target" }),
                      static_cast<WORD>(c.flags | FOF_SILENT)),
                  c.result);
        EXPECT_EQ(m_dir.read("target/a.jpg"), c.a);
        EXPECT_EQ(m_dir.read("target/b.jpg"), c.b);
        EXPECT_EQ(m_dir.exists("target/c.jpg"), c.c);
        EXPECT_EQ(bool(m_op.fAnyOperationsAborted), std::string(c.a) == "old a" || std::string(c.b) == "old b");
        ASSERT_EQ(answers.Boxes().size(), c.questions);
        EXPECT_EQ(answers.Unexpected(), 0);
        if (c.questions) {
            const std::string& first = answers.Boxes()[0];
            EXPECT_TRUE(Has(first, "Replace File: ")) << first;
            EXPECT_TRUE(Has(first, "already holds a file named \"a.jpg\"")) << first;
            EXPECT_TRUE(Has(first, c.function == FO_MOVE ? "the one you are moving" : "the one you are copying")) << first;
        }
        if (c.function == FO_MOVE) {
            EXPECT_FALSE(m_dir.exists("a.jpg")) << "a replaced item moved leaves its place";
        }
    }

    // A rename onto a taken name is refused without a question, and told.
    m_dir.write("target/x.jpg", "x");
    Answers told({ IDOK });
    EXPECT_EQ(Run(FO_RENAME, List({ m_dir / "target/x.jpg" }), List({ m_dir / "target/b.jpg" }), 0), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(m_dir.read("target/x.jpg"), "x");
    ASSERT_EQ(told.Boxes().size(), 1u);
    EXPECT_TRUE(Has(told.Boxes()[0], "Rename: |\"x.jpg\" was not renamed: an item named \"b.jpg\" is already there."))
        << told.Boxes()[0];

    // A file never takes a folder's place, nor a folder a file's, whatever the
    // caller said beforehand: the one there would be deleted for the other (a
    // folder with all it holds). Refused without a question, and told.
    fs::create_directories(m_dir / "target/album.jpg");
    m_dir.write("target/album.jpg/kept.jpg", "kept");
    m_dir.write("album.jpg", "file");
    fs::create_directories(m_dir / "folder/x.jpg");
    m_dir.write("folder/x.jpg/in.jpg", "in");
    for (const WORD flags : { WORD(0), WORD(FOF_NOCONFIRMATION) }) {
        SCOPED_TRACE(flags);
        Answers refused({ IDOK });
        EXPECT_EQ(Run(FO_MOVE, List({ m_dir / "album.jpg", m_dir / "folder/x.jpg" }), List({ m_dir / "target" }),
                      static_cast<WORD>(flags | FOF_SILENT)),
                  ERROR_ALREADY_EXISTS);
        EXPECT_EQ(m_dir.read("target/album.jpg/kept.jpg"), "kept");
        EXPECT_EQ(m_dir.read("target/x.jpg"), "x");
        EXPECT_EQ(m_dir.read("album.jpg"), "file");
        EXPECT_EQ(m_dir.read("folder/x.jpg/in.jpg"), "in");
        ASSERT_EQ(refused.Boxes().size(), 1u);
        EXPECT_TRUE(Has(refused.Boxes()[0], "2 of 2 items were not moved.")) << refused.Boxes()[0];
        EXPECT_TRUE(Has(refused.Boxes()[0], "already holds an item of that name:\n\"album.jpg\", \"x.jpg\"."))
            << refused.Boxes()[0];
    }
}

// A deletion is asked first, once for all its items, unless the caller asked
// already; No leaves everything where it is.
TEST_F(FileOperationTest, ADeletionIsAskedOnceUnlessTheCallerAskedAlready)
{
    const struct {
        const char* name;
        WORD flags;
        std::vector<std::string> items;
        std::deque<int> answers;
        const char* question; // empty: none
        bool deleted;
    } cases[] = {
        { "one to the trash", FOF_ALLOWUNDO, { "a.jpg" }, { IDOK }, "Move to Trash: |Do you want to move \"a.jpg\" to the trash?", true },
        { "several, kept", FOF_ALLOWUNDO, { "a.jpg", "b.jpg" }, { IDCANCEL }, "Do you want to move these 2 items to the trash?", false },
        { "a folder", FOF_ALLOWUNDO, { "album" }, { IDOK }, "move the folder \"album\" and everything in it to the trash?", true },
        { "for good", 0, { "a.jpg" }, { IDOK }, "Delete: |Do you want to delete \"a.jpg\" for good?", true },
        { "asked already", FOF_ALLOWUNDO | FOF_NOCONFIRMATION, { "a.jpg", "b.jpg" }, {}, "", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.write("a.jpg", "a");
        m_dir.write("b.jpg", "b");
        fs::create_directories(m_dir / "album");
        m_dir.write("album/c.jpg", "c");
        std::string list;
        for (const std::string& item : c.items)
            list += m_dir / item + '\0';
        list += '\0';
        Answers answers(c.answers, std::string("FileOperationTest-delete-") + std::to_string(&c - cases));
        const int result = Run(FO_DELETE, list, "", static_cast<WORD>(c.flags | FOF_SILENT));
        EXPECT_EQ(result, c.deleted ? 0 : ERROR_CANCELLED);
        for (const std::string& item : c.items)
            EXPECT_EQ(m_dir.exists(item), !c.deleted) << item;
        EXPECT_EQ(answers.Unexpected(), 0);
        if (*c.question) {
            ASSERT_EQ(answers.Boxes().size(), 1u);
            EXPECT_TRUE(Has(answers.Boxes()[0], c.question)) << answers.Boxes()[0];
        } else {
            EXPECT_TRUE(answers.Boxes().empty());
        }
    }
}

// The items that were not done are told in one message at the end, each with
// its reason: a name taken, a folder that cannot be written, a full disk, an
// item gone. A deletion of an item gone already is no failure to tell.
TEST_F(FileOperationTest, WhatWasNotDoneIsToldInOneMessageWithTheReasons)
{
    if (const char* why = std::getenv("LUM_NO_MOUNT_NAMESPACE"))
        GTEST_FAIL() << "a read-only folder and a full disk need a mount namespace: " << why;
    // A read-only folder (a bind mount) and a memory disk of 64 KB.
    fs::create_directories(m_dir / "locked");
    m_dir.write("locked/kept.jpg", "kept");
    ASSERT_EQ(::mount((m_dir / "locked").c_str(), (m_dir / "locked").c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(::mount(nullptr, (m_dir / "locked").c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    fs::create_directories(m_dir / "small");
    ASSERT_EQ(::mount("lumsmall", (m_dir / "small").c_str(), "tmpfs", 0, "size=64k"), 0);
    struct Unmount {
        std::string a, b;
        ~Unmount()
        {
            ::umount2(a.c_str(), MNT_DETACH);
            ::umount2(b.c_str(), MNT_DETACH);
        }
    } unmount { m_dir / "locked", m_dir / "small" };
    m_dir.write("big.jpg", std::string(256 * 1024, 'x'));
    m_dir.write("ok.jpg", "ok");
    m_dir.write("a.jpg", "a");

    const struct {
        const char* name;
        UINT function;
        WORD flags;
        std::vector<std::string> from;
        std::string to;
        std::vector<const char*> said;
    } cases[] = {
        { "copied onto a full disk", FO_COPY, 0, { "gone.jpg", "big.jpg", "ok.jpg" }, "small",
          { "Copy: |2 of 3 items were not copied.", "It is no longer there:\n\"gone.jpg\".",
            "The disk of \"", "\" is full:\n\"big.jpg\"." } },
        { "moved into a read-only folder", FO_MOVE, 0, { "a.jpg" }, "locked",
          { "Move: |\"a.jpg\" was not moved: the folder \"" } },
        { "deleted from a read-only folder", FO_DELETE, FOF_ALLOWUNDO | FOF_NOCONFIRMATION, { "locked/kept.jpg", "gone.jpg" }, "",
          { "Move to Trash: |\"kept.jpg\" was not moved to the trash: the folder \"" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string from;
        for (const std::string& item : c.from)
            from += m_dir / item + '\0';
        from += '\0';
        Answers answers({ IDOK }, std::string("FileOperationTest-report-") + std::to_string(&c - cases));
        EXPECT_NE(Run(c.function, from, c.to.empty() ? "" : List({ m_dir / c.to }), static_cast<WORD>(c.flags | FOF_SILENT)), 0);
        EXPECT_TRUE(m_op.fAnyOperationsAborted);
        ASSERT_EQ(answers.Boxes().size(), 1u) << "one message for the whole operation";
        for (const char* part : c.said)
            EXPECT_TRUE(Has(answers.Boxes()[0], part)) << answers.Boxes()[0];
    }
    EXPECT_TRUE(m_dir.exists("a.jpg")) << "nothing is lost";
    EXPECT_TRUE(m_dir.exists("big.jpg"));
    EXPECT_TRUE(m_dir.exists("locked/kept.jpg"));
    EXPECT_EQ(m_dir.read("small/ok.jpg"), "ok") << "the other items are still done";
    EXPECT_FALSE(m_dir.exists("small/big.jpg")) << "no part of a copy that did not fit is left";

    // A move from another volume that replaces a file but does not fit:
    // the file it was to replace is still there, and so is the one moved.
    m_dir.write("small/big.jpg", "old big");
    {
        Answers answers({ IDOK });
        EXPECT_NE(Run(FO_MOVE, List({ m_dir / "big.jpg" }), List({ m_dir / "small" }), FOF_NOCONFIRMATION | FOF_SILENT), 0);
        ASSERT_EQ(answers.Boxes().size(), 1u);
        EXPECT_TRUE(Has(answers.Boxes()[0], "is full")) << answers.Boxes()[0];
    }
    EXPECT_EQ(m_dir.read("small/big.jpg"), "old big") << "a failed replace keeps what it was to replace";
    EXPECT_EQ(fs::file_size(m_dir / "big.jpg"), 256u * 1024);

    // The reasons in words, for each kind of failure.
    using lum::shell::FileFailure;
    using lum::shell::FileOperationUi;
    const std::string locked = m_dir / "locked";
    EXPECT_EQ(FileOperationUi::Reason({ m_dir / "a.jpg", locked + "/a.jpg", ERROR_ACCESS_DENIED, {} }, FO_COPY),
              "the folder \"" + locked + "\" cannot be written");
    EXPECT_EQ(FileOperationUi::Reason({ locked + "/kept.jpg", m_dir / "kept.jpg", ERROR_ACCESS_DENIED, {} }, FO_MOVE),
              "the folder \"" + locked + "\" cannot be written") << "the folder it would leave";
    EXPECT_EQ(FileOperationUi::Reason({ m_dir / "a.jpg", m_dir / "t/a.jpg", ERROR_ALREADY_EXISTS, {} }, FO_COPY),
              "\"" + m_dir / "t" + "\" already holds an item of that name");
    EXPECT_EQ(FileOperationUi::Reason({ m_dir / "x", m_dir / "x/y", DE_DESTSUBTREE, {} }, FO_MOVE),
              "a folder cannot go into itself");
    EXPECT_EQ(FileOperationUi::Reason({ m_dir / "a.jpg", {}, ERROR_ACCESS_DENIED, "The trash folder \"/v/.Trash-1\" may not be used." },
                                      FO_DELETE),
              "the trash folder \"/v/.Trash-1\" may not be used");
    // The items of one reason go together; a long list names the first and
    // counts the rest.
    std::vector<FileFailure> many;
    for (int i = 0; i < 9; ++i)
        many.push_back({ locked + "/p" + std::to_string(i) + ".jpg", {}, ERROR_ACCESS_DENIED, {} });
    many.insert(many.begin() + 2, { m_dir / "gone.jpg", {}, ERROR_FILE_NOT_FOUND, {} });
    for (int i = 0; i < 4; ++i)
        many.push_back({ m_dir / ("x" + std::to_string(i)), {}, ERROR_ACCESS_DENIED, "reason " + std::to_string(i) });
    const std::string report = FileOperationUi::Report(many, FO_DELETE, true, 20);
    EXPECT_EQ(report.rfind("14 of 20 items were not moved to the trash.\n\nThe folder \"" + locked + "\" cannot be written:\n"
                           "\"p0.jpg\", \"p1.jpg\", \"p2.jpg\", \"p3.jpg\", \"p4.jpg\", \"p5.jpg\" and 3 more.\n\n"
                           "It is no longer there:\n\"gone.jpg\".\n\n",
                           0),
              0u)
        << report;
    EXPECT_TRUE(Has(report, "\n\n2 more for other reasons.")) << "four reasons at most: " << report;
}

// A long operation shows its progress, over its owner, which takes no input
// meanwhile; Cancel ends it after the item at hand.
TEST_F(FileOperationTest, TheProgressWindowShowsTheWorkAndCancelEndsIt)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "FileOperationTestOwner";
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, "FileOperationTestOwner", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                                nullptr, nullptr, nullptr);
    SetForegroundWindow(owner);
    lum::user::PumpUntilIdle();
    fs::create_directories(m_dir / "target");
    for (const char* name : { "a", "b", "c" })
        m_dir.write(std::string(name) + ".jpg", name);
    m_dir.write("target/a.jpg", "old a");
    lum::shell::FileOperationUi::SetProgressDelay(0);
    // The replace question of the first item comes while the progress window
    // is up: it is read, and its Cancel pressed, before the question is answered.
    std::string progress;
    bool ownerEnabled = true;
    Answers answers({ IDYES }, "FileOperationTest-progress", [&](HWND box) {
        HWND window = GetWindow(box, GW_OWNER);
        char caption[64] = {};
        GetWindowText(window, caption, sizeof caption);
        progress = std::string(caption) + ": " + TextsOf(window);
        lum::user::SaveTestPicture(lum::user::GrabWindowPixels(window), "FileOperationTest-progress-window");
        ownerEnabled = IsWindowEnabled(owner);
        PostMessage(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
    });
    const std::string from = List({ m_dir / "a.jpg", m_dir / "b.jpg", m_dir / "c.jpg" });
    const std::string to = List({ m_dir / "target" });
    SHFILEOPSTRUCT op { owner, FO_COPY, from.c_str(), to.c_str(), 0, FALSE, nullptr, nullptr };
    EXPECT_EQ(SHFileOperation(&op), ERROR_CANCELLED);
    lum::shell::FileOperationUi::SetProgressDelay(1000);
    EXPECT_TRUE(op.fAnyOperationsAborted);
    EXPECT_TRUE(Has(progress, "Copying: Copying \"a.jpg\"|to \"" + m_dir / "target" + "\"|")) << progress;
    EXPECT_TRUE(Has(progress, "1 of 3|Cancel|")) << progress;
    EXPECT_FALSE(ownerEnabled) << "the owner takes no input under the progress window";
    EXPECT_TRUE(IsWindowEnabled(owner)) << "and takes it again afterwards";
    EXPECT_EQ(m_dir.read("target/a.jpg"), "a") << "the item at hand is done";
    EXPECT_FALSE(m_dir.exists("target/b.jpg")) << "the rest is not";
    EXPECT_FALSE(m_dir.exists("target/c.jpg"));
    EXPECT_EQ(FindWindow(nullptr, "Copying"), nullptr) << "the progress window is gone";
    DestroyWindow(owner);
    lum::user::PumpUntilIdle();
}

TEST_F(FileOperationTest, TheListingNamesWhatTheOperationThenDoes)
{
    fs::create_directories(m_dir / "target");
    fs::create_directories(m_dir / "other");
    m_dir.write("a.jpg", "a");
    m_dir.write("other/a.jpg", "a2");
    m_dir.write("b.jpg", "b");
    m_dir.write("target/a.jpg", "old");
    m_dir.write("target/b.jpg", "old");
    using Items = std::vector<std::pair<std::string, std::string>>;
    auto listed = [](const SHFILEOPSTRUCT& op) {
        Items items;
        lum::ListShellFileItems(&op, [](const char* from, const char* to, void* context) {
            static_cast<Items*>(context)->emplace_back(from, to ? to : "");
        }, &items);
        return items;
    };
    // Two sources of one name into a folder that has it: each its own free name.
    const std::string from = List({ m_dir / "a.jpg", m_dir / "other/a.jpg" });
    const std::string into = List({ m_dir / "target" });
    SHFILEOPSTRUCT copy { nullptr, FO_COPY, from.c_str(), into.c_str(), FOF_RENAMEONCOLLISION, FALSE, nullptr, nullptr };
    const Items items = listed(copy);
    EXPECT_EQ(items, (Items { { m_dir / "a.jpg", m_dir / "target/a (2).jpg" }, { m_dir / "other/a.jpg", m_dir / "target/a (3).jpg" } }));
    EXPECT_FALSE(m_dir.exists("target/a (2).jpg")) << "listing does nothing";
    ASSERT_EQ(SHFileOperation(&copy), 0);
    EXPECT_EQ(m_dir.read("target/a (2).jpg"), "a");
    EXPECT_EQ(m_dir.read("target/a (3).jpg"), "a2");

    // A name that is taken is listed, as the user may let the item replace
    // it; a rename onto one is refused and not listed; a deletion names no target.
    const std::string both = List({ m_dir / "a.jpg", m_dir / "b.jpg" });
    SHFILEOPSTRUCT move { nullptr, FO_MOVE, both.c_str(), into.c_str(), 0, FALSE, nullptr, nullptr };
    EXPECT_EQ(listed(move), (Items { { m_dir / "a.jpg", m_dir / "target/a.jpg" }, { m_dir / "b.jpg", m_dir / "target/b.jpg" } }));
    const std::string renamed = List({ m_dir / "target/a.jpg" });
    const std::string onto = List({ m_dir / "target/b.jpg" });
    SHFILEOPSTRUCT rename { nullptr, FO_RENAME, renamed.c_str(), onto.c_str(), 0, FALSE, nullptr, nullptr };
    EXPECT_TRUE(listed(rename).empty());
    const std::string gone = List({ m_dir / "b.jpg" });
    SHFILEOPSTRUCT remove { nullptr, FO_DELETE, gone.c_str(), nullptr, FOF_NOCONFIRMATION, FALSE, nullptr, nullptr };
    EXPECT_EQ(listed(remove), (Items { { m_dir / "b.jpg", "" } }));
}

TEST_F(FileOperationTest, CopiesMovesAndRenamesFilesAndFolders)
{
    fs::create_directories(m_dir / "album/sub");
    m_dir.write("album/sub/p.jpg", "p");
    m_dir.write("album/q.jpg", "q");

    // A folder is copied whole; several destinations with FOF_MULTIDESTFILES.
    ASSERT_EQ(Run(FO_COPY, List({ m_dir / "album" }), List({ m_dir / "copy" }), FOF_NOCONFIRMMKDIR), 0);
    EXPECT_EQ(m_dir.read("copy/sub/p.jpg"), "p");
    ASSERT_EQ(Run(FO_COPY, List({ m_dir / "album/q.jpg", m_dir / "album/sub/p.jpg" }), List({ m_dir / "x/one.jpg", m_dir / "two.jpg" }),
                  FOF_MULTIDESTFILES | FOF_NOCONFIRMMKDIR),
              0);
    EXPECT_EQ(m_dir.read("x/one.jpg"), "q");
    EXPECT_EQ(m_dir.read("two.jpg"), "p");

    // Wildcards, files only; a folder made for several items.
    ASSERT_EQ(Run(FO_MOVE, List({ m_dir / "album/*" }), List({ m_dir / "moved" }), FOF_FILESONLY | FOF_NOCONFIRMMKDIR), 0);
    EXPECT_EQ(m_dir.read("moved/q.jpg"), "q");
    EXPECT_FALSE(m_dir.exists("moved/sub"));
    EXPECT_TRUE(m_dir.exists("album/sub/p.jpg"));

    // A bare new name stays in the item's folder.
    ASSERT_EQ(Run(FO_RENAME, List({ m_dir / "album/sub" }), List({ "renamed" }), 0), 0);
    EXPECT_EQ(m_dir.read("album/renamed/p.jpg"), "p");

    // Never into itself.
    EXPECT_EQ(Run(FO_COPY, List({ m_dir / "album" }), List({ m_dir / "album/renamed" }), FOF_NOERRORUI), DE_DESTSUBTREE);
    EXPECT_EQ(Run(FO_MOVE, List({ m_dir / "nothing.jpg" }), List({ m_dir / "x" }), FOF_NOERRORUI), ERROR_FILE_NOT_FOUND);
}

// A file the program holds open through its database engine (the photo
// library) is refused to moves, renames and deletions, and so is every folder
// above it, as a file open without delete sharing is; copies go on, a link to
// the folder is moved itself, and once the file is let go everything moves.
TEST_F(FileOperationTest, AFileHeldInUseAndTheFoldersAboveItStayWhereTheyAre)
{
    fs::create_directories(m_dir / "home/data/library");
    m_dir.write("home/data/library/photos.db", "rows");
    m_dir.write("home/photo.jpg", "p");
    fs::create_directories(m_dir / "elsewhere");
    fs::create_symlink(m_dir / "home", m_dir / "link");
    const std::string held = m_dir / "home/data/library/photos.db";
    lum::kernel::HoldPathInUse(held);
    struct Release {
        std::string path;
        ~Release() { lum::kernel::ReleasePathInUse(path); }
    } release { held };

    const WORD quiet = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    const struct {
        const char* name;
        UINT function;
        std::string from;
        std::string to;
        WORD flags;
    } refused[] = {
        { "the file moved", FO_MOVE, m_dir / "home/data/library/photos.db", m_dir / "elsewhere", quiet },
        { "the file renamed", FO_RENAME, m_dir / "home/data/library/photos.db", "other.db", quiet },
        { "its folder renamed", FO_RENAME, m_dir / "home/data/library", "old", quiet },
        { "a folder above it moved", FO_MOVE, m_dir / "home", m_dir / "elsewhere", quiet },
        { "a folder above it moved through a link", FO_MOVE, m_dir / "link/data", m_dir / "elsewhere", quiet },
        { "a folder above it to the trash", FO_DELETE, m_dir / "home/data", "", quiet | FOF_ALLOWUNDO },
        { "a folder above it deleted", FO_DELETE, m_dir / "home", "", quiet },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.function, List({ c.from }), c.to.empty() ? "" : List({ c.to }), c.flags), ERROR_SHARING_VIOLATION);
        EXPECT_TRUE(m_op.fAnyOperationsAborted);
        EXPECT_EQ(m_dir.read("home/data/library/photos.db"), "rows");
        EXPECT_EQ(m_dir.read("home/photo.jpg"), "p");
    }
    // The user is told why.
    const std::string said = lum::shell::FileOperationUi::Report(
        { { m_dir / "home", m_dir / "elsewhere/home", ERROR_SHARING_VIOLATION, {} } }, FO_MOVE, false, 1);
    EXPECT_EQ(said, "\"home\" was not moved: a file in it is in use.");

    // What leaves the file where it is goes on.
    EXPECT_EQ(Run(FO_COPY, List({ m_dir / "home" }), List({ m_dir / "elsewhere" }), quiet), 0);
    EXPECT_EQ(m_dir.read("elsewhere/home/data/library/photos.db"), "rows");
    EXPECT_EQ(Run(FO_MOVE, List({ m_dir / "home/photo.jpg" }), List({ m_dir / "elsewhere" }), quiet), 0);
    EXPECT_EQ(Run(FO_RENAME, List({ m_dir / "link" }), List({ "link2" }), quiet), 0);
    EXPECT_TRUE(fs::is_symlink(m_dir / "link2"));

    lum::kernel::ReleasePathInUse(held);
    release.path.clear();
    EXPECT_EQ(Run(FO_RENAME, List({ m_dir / "home" }), List({ "home2" }), quiet), 0);
    EXPECT_EQ(m_dir.read("home2/data/library/photos.db"), "rows");
}

TEST(ShellTextTest, ByteSizesKeepThreeDigitsAndTimeSpansTheirSignificantDigits)
{
    const struct {
        LONGLONG size;
        const char* text;
    } sizes[] = {
        { 0, "0 bytes" }, { 532, "532 bytes" }, { 999, "999 bytes" }, { 1000, "0.97 KB" }, { 1536, "1.50 KB" },
        { 1487, "1.45 KB" }, { 12700, "12.4 KB" }, { 126000, "123 KB" }, { 5LL * 1024 * 1024 + 1, "5.00 MB" },
        { 3LL << 40, "3.00 TB" },
    };
    char buffer[32];
    for (const auto& c : sizes)
        EXPECT_STREQ(StrFormatByteSize64(c.size, buffer, sizeof buffer), c.text) << c.size;
    EXPECT_STREQ(StrFormatByteSize64(1536, buffer, 4), "1.5");

    const struct {
        DWORD ms;
        int digits;
        const char* text;
    } spans[] = {
        { 34000, 3, " 34 sec" }, { 34000, 2, " 34 sec" }, { 34000, 1, " 30 sec" }, { 74000, 3, " 1 min 14 sec" },
        { 74000, 2, " 1 min 10 sec" }, { 74000, 1, " 1 min" }, { 3723000, 5, " 1 hr 2 min 3 sec" }, { 0, 3, " 0 sec" },
    };
    for (const auto& c : spans) {
        EXPECT_EQ(StrFromTimeInterval(buffer, sizeof buffer, c.ms, c.digits), int(strlen(c.text)));
        EXPECT_STREQ(buffer, c.text) << c.ms << " " << c.digits;
    }
}

TEST(FolderLocationsTest, FoldersFollowTheDesktopsUserFolders)
{
    char path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_MYPICTURES, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, std::getenv("XDG_PICTURES_DIR"));
    ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, std::getenv("XDG_DOCUMENTS_DIR"));
    ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, std::getenv("XDG_DATA_HOME"));

    const std::string desktop = std::string(std::getenv("HOME")) + "/Desktop";
    std::error_code ec;
    fs::remove_all(desktop, ec);
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_DESKTOP, nullptr, 0, path), S_FALSE);
    EXPECT_EQ(path, desktop);
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_DESKTOPDIRECTORY, TRUE));
    EXPECT_TRUE(fs::is_directory(desktop));

    for (int virtualFolder : { CSIDL_DRIVES, CSIDL_NETWORK, CSIDL_COMMON_PICTURES })
        EXPECT_EQ(SHGetFolderPath(nullptr, virtualFolder, nullptr, 0, path), E_FAIL) << virtualFolder;
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, path), S_OK);
}

} // namespace
