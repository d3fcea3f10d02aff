/*
 * Checks how command lines are split, how programs are started and waited for, and how
 * ShellExecuteEx chooses between running a file and handing it to the desktop's opener. Small
 * shell scripts stand in for the programs: each writes the arguments it received to a file, one
 * per line, and the test compares that file after the process has ended. Waiting before reading is
 * essential, since the script runs alongside the test.
 */
#include "kernel.h"
#include "shell.h"
#include "user.h"

#include "kernel/CommandLine.h"

#include "../kernel/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

// A script that writes each of its arguments on a line of "args" in the
// folder it is started in, and exits with 7.
void WriteArgsScript(const TempFolder& dir, const std::string& name)
{
    // Uses printf because echo may treat an argument such as "-n" as an option. The exit code 7
    // cannot be mistaken for a plain success or a common failure.
    dir.write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args\nexit 7\n");
    chmod((dir / name).c_str(), 0755);
}

// Backslashes matter only before a quote: a\\b keeps both, a\"b yields a literal quote, and in
// "a\\"b the pair becomes one backslash, the quote closes and b joins on, giving a\b. A doubled
// quote inside quotes gives one quote, an empty pair is an empty argument, and a blank line has no
// arguments.
TEST(CommandLineTest, LinesSplitAsWindowsProgramsSplitThem)
{
    const struct {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        { R"("C:\Program Files\x.exe" a b)", { R"(C:\Program Files\x.exe)", "a", "b" } },
        { R"(prog "two words"  plain)", { "prog", "two words", "plain" } },
        { R"(prog a\\b a\"b "a\\"b)", { "prog", R"(a\\b)", R"(a"b)", R"(a\b)" } },
        { R"(prog "say ""hi""" x)", { "prog", R"(say "hi")", "x" } },
        { R"(prog "/photos/my trip/a.jpg" /photos/b.jpg)", { "prog", "/photos/my trip/a.jpg", "/photos/b.jpg" } },
        { R"(prog "" $HOME;rm)", { "prog", "", "$HOME;rm" } },
        { "  ", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(lum::kernel::SplitCommandLine(c.line), c.args) << c.line;
}

TEST(ProcessTest, AnArgumentVectorReachesTheProgramUnchanged)
{
    TempFolder dir;
    // The script writes its arguments into "args" of the folder it runs in:
    // started from the test's folder, it is told to go there first.
    dir.write("tool", "#!/bin/sh\ncd \"$1\" || exit 1\nshift\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args\n");
    chmod((dir / "tool").c_str(), 0755);
    // The first element is the program's own name and does not appear in "$@". The folder comes
    // next and is used up by cd and shift, so the file holds what follows it.
    const std::vector<std::string> args { "tool", dir.path(), "it's \"quoted\" and spaced.jpg", "$(x)", "", "-v", "a\\\"b" };
    HANDLE process = lum::StartProgram((dir / "tool").c_str(), args);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    CloseHandle(process);
    // The empty argument shows as a blank line between "$(x)" and "-v".
    EXPECT_EQ(dir.read("args"), "it's \"quoted\" and spaced.jpg\n$(x)\n\n-v\na\\\"b\n");

    EXPECT_EQ(lum::StartProgram((dir / "missing").c_str(), args), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The program exists, but a vector without even a program name is refused.
    EXPECT_EQ(lum::StartProgram((dir / "tool").c_str(), {}), nullptr);
}

TEST(ProcessTest, AProgramGetsItsArgumentsWithoutAShellAndItsEndIsWaitable)
{
    TempFolder dir;
    WriteArgsScript(dir, "tool");
    // Kept in a writable string because CreateProcess takes a non-const command line. A shell
    // would expand $HOME and run echo after the semicolon; here they must arrive as text.
    std::string line = "tool \"a photo.jpg\" $HOME;echo c\\\"d";
    STARTUPINFO startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info {};
    // Asked for as "tool.exe", the program "tool" runs.
    ASSERT_TRUE(CreateProcess((dir / "tool.exe").c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.path().c_str(), &startup, &info));
    EXPECT_EQ(WaitForInputIdle(info.hProcess, 1000), 0u);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    // The process has already ended, so its thread handle must be signalled without further
    // waiting.
    EXPECT_EQ(WaitForSingleObject(info.hThread, 0), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(dir.read("args"), "a photo.jpg\n$HOME;echo\nc\"d\n");
    EXPECT_EQ(GetProcessId(info.hProcess), info.dwProcessId);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}

TEST(ProcessTest, ARunningProgramIsStillActiveUntilTerminated)
{
    std::string line = "sleep 30";
    STARTUPINFO startup {};
    PROCESS_INFORMATION info {};
    // With no application name, the program is taken from the first word of the line. It sleeps
    // far longer than the checks take, so it cannot end by itself in between.
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 50), WAIT_TIMEOUT);
    EXPECT_TRUE(TerminateProcess(info.hProcess, 42));
    // The exit code is read after this wait, because a terminated process may take a moment to
    // end.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(code, 42u);
    // A process that has ended cannot be terminated again.
    EXPECT_FALSE(TerminateProcess(info.hProcess, 1));
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);

    TempFolder dir;
    std::string missing = dir / "nothing";
    EXPECT_FALSE(CreateProcess(missing.c_str(), missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    dir.write("photo.jpg", "\xff\xd8\xff");
    EXPECT_FALSE(CreateProcess((dir / "photo.jpg").c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    // The photo exists but was not made executable, so the error differs from that of a missing
    // file.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

// Puts a recording script ahead of the real opener on PATH and passes it the output file in
// OPENED. The script and the opened files live in separate folders.
class ShellExecuteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A stand-in for the desktop's opener that records what it was given.
        std::filesystem::create_directories(m_bin / "");
        m_bin.write("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OPENED\"\n");
        chmod((m_bin / "xdg-open").c_str(), 0755);
        // Saved before PATH is changed, so that TearDown can put it back for later tests.
        m_oldPath = std::getenv("PATH");
        setenv("PATH", (m_bin.path() + ":" + m_oldPath).c_str(), 1);
        setenv("OPENED", (m_dir / "opened").c_str(), 1);
    }
    void TearDown() override { setenv("PATH", m_oldPath.c_str(), 1); }

    // Opens and waits for the opener to finish.
    intptr_t Open(LPCSTR file, LPCSTR parameters = nullptr, LPCSTR verb = "open")
    {
        // Removes the last record, so that an opener that did not run cannot pass on an old
        // result.
        std::filesystem::remove(m_dir / "opened");
        SHELLEXECUTEINFO info {};
        info.cbSize = sizeof info;
        // Without this flag no process handle is returned, and there would be nothing to wait on.
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = verb;
        info.lpFile = file;
        info.lpParameters = parameters;
        info.lpDirectory = m_dir.path().c_str();
        info.nShow = SW_SHOWNORMAL;
        ShellExecuteEx(&info);
        if (info.hProcess) {
            WaitForSingleObject(info.hProcess, 10000);
            CloseHandle(info.hProcess);
        }
        // Values above 32 mean success; lower ones are SE_ERR codes.
        return reinterpret_cast<intptr_t>(info.hInstApp);
    }

    TempFolder m_bin;
    TempFolder m_dir;
    std::string m_oldPath;
};

TEST_F(ShellExecuteTest, DocumentsFoldersAndUrlsGoToTheDesktopsOpenerAsOneArgument)
{
    // The space, "?" and ";" must arrive on one line, which shows that the address was neither
    // split nor read by a shell.
    EXPECT_GT(Open("https://example.org/a b?x=1;y"), 32);
    EXPECT_EQ(m_dir.read("opened"), "https://example.org/a b?x=1;y\n");

    m_dir.write("-n photo.jpg", "x");
    EXPECT_GT(Open("-n photo.jpg"), 32);
    EXPECT_EQ(m_dir.read("opened"), m_dir / "-n photo.jpg\n") << "an absolute path, never an option";

    // A photo with the execute bit (as on a memory card) is opened, not run.
    m_dir.write("card.jpg", "\xff\xd8\xff\xe0");
    chmod((m_dir / "card.jpg").c_str(), 0755);
    EXPECT_GT(Open((m_dir / "card.jpg").c_str(), "ignored"), 32);
    EXPECT_EQ(m_dir.read("opened"), m_dir / "card.jpg\n");

    EXPECT_GT(Open(m_dir.path().c_str(), nullptr, "explore"), 32);
    EXPECT_EQ(m_dir.read("opened"), m_dir.path() + "\n");
    EXPECT_GT(Open("mailto:someone@example.org", nullptr, nullptr), 32);
    EXPECT_EQ(m_dir.read("opened"), "mailto:someone@example.org\n");
}

TEST_F(ShellExecuteTest, ProgramsRunWithTheirParametersAndFailuresAreCodes)
{
    WriteArgsScript(m_dir, "viewer");
    SHELLEXECUTEINFO info {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    // A bare name, found through lpDirectory. Being an executable script, it is run with its
    // parameters split into two arguments.
    info.lpFile = "viewer";
    info.lpParameters = "\"/photos/a b.jpg\" /photos/c.jpg";
    info.lpDirectory = m_dir.path().c_str();
    ASSERT_TRUE(ShellExecuteEx(&info));
    EXPECT_GT(reinterpret_cast<intptr_t>(info.hInstApp), 32);
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    EXPECT_EQ(m_dir.read("args"), "/photos/a b.jpg\n/photos/c.jpg\n");

    // A missing file and a missing folder have different codes. "print" fails although the program
    // exists, and an empty name counts as a file not found.
    EXPECT_EQ(Open("missing.jpg"), SE_ERR_FNF);
    EXPECT_EQ(Open((m_dir / "no folder/x.jpg").c_str()), SE_ERR_PNF);
    EXPECT_EQ(Open("viewer", nullptr, "print"), SE_ERR_NOASSOC);
    EXPECT_EQ(Open(""), SE_ERR_FNF);
}

} // namespace
