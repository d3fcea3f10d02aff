// The resource compiler run on scripts: faults are reported as
// "file:line: reason", fail the run and leave no output behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

// What a run of the compiler left: its exit code and all it printed. The status stays -1 when the
// compiler could not be started or did not exit by itself, so neither can pass for a reported
// fault, which is 1.
struct Outcome {
    int status { -1 };
    std::string errors;
};

// Runs the compiler through the shell on one script. The quotes keep paths with spaces whole, and
// 2>&1 is needed because popen reads only standard output. The line numbers the tests expect count
// from the script's own first line, so the prelude must not shift them.
Outcome Compile(const std::filesystem::path& script, const std::filesystem::path& output)
{
    const std::string command = std::string("'") + LUM_RC_PATH + "' -o '" + output.string() + "' -I '"
        + LUM_RC_INCLUDE_DIR + "' --prelude user.h '" + script.string() + "' 2>&1";
    Outcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    // Reads to the end before pclose, which waits for the compiler; one blocked on a full pipe
    // would not finish. Lines longer than the buffer arrive in pieces and are joined again.
    while (fgets(buffer, sizeof buffer, pipe))
        run.errors += buffer;
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Gives each test an empty folder and removes it afterwards. The process id in its name keeps test
// programs that run at the same time apart.
class CompilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("lum-rc-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path Write(const std::string& name, const std::string& text)
    {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the compiler opens it. An existing file of that name is replaced.
        std::ofstream(dir / name) << text;
        return dir / name;
    }
    std::filesystem::path dir;
};

} // namespace

TEST_F(CompilerTest, AGoodScriptCompiles)
{
    auto script = Write("good.rc", "#define IDS_A 1\n"
                                   "STRINGTABLE\nBEGIN\n  IDS_A \"a\\tb\"\n  2, \"c\"\nEND\n"
                                   "5 ACCELERATORS\nBEGIN\n  VK_F1, 100, VIRTKEY\nEND\n");
    Outcome run = Compile(script, dir / "out");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(dir / "out"));
}

TEST_F(CompilerTest, FaultsNameTheFileTheLineAndTheReason)
{
    // A faulty script and the start of its message, beginning with the line number. Text that
    // follows, such as the place of an earlier definition, is not compared.
    struct Case {
        const char* script;
        const char* expected; // after "bad.rc:"
    };
    const Case cases[] = {
        { "STRINGTABLE\nBEGIN\n  1 \"a\"\n  2 \"b\n END\n", "4: string is not closed" },
        { "STRINGTABLE\nBEGIN\n  1 \"a\"\n  1 \"b\"\nEND\n", "4: string 1 is already defined at" },
        { "\n\n1 DIALOGEX 0, 0, 10\nBEGIN\nEND\n", "4: expected ',' after the width" },
        { "1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  PUSHBUTTON \"OK\", NO_SUCH_ID, 0, 0, 10, 10\nEND\n",
          "3: undefined name NO_SUCH_ID" },
        { "1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  FROB \"x\", 1, 0, 0, 1, 1\nEND\n", "3: unknown control statement 'FROB'" },
        { "1 MENU\nBEGIN\n  MENUITEM \"a\", 1, SPARKLY\nEND\n", "3: unknown menu item option 'SPARKLY'" },
        { "1 MENU\nBEGIN\nEND\n", "3: a menu needs at least one item" },
        { "1 ACCELERATORS\nBEGIN\n  \"ab\", 1\nEND\n", "3: an accelerator's text must be one character" },
        { "1 ACCELERATORS\nBEGIN\n  65, 1, CONTROL\nEND\n", "3: SHIFT, CONTROL and ALT need VIRTKEY" },
        { "1 BITMAP \"missing.bmp\"\n", "1: cannot read missing.bmp" },
        { "1 WIDGET \"x\"\n", "1: unknown resource type 'WIDGET'" },
        { "#include \"nowhere.h\"\n", "1: cannot find include file nowhere.h" },
        { "#if 1\n1 RCDATA { 1 }\n", "1: #if without #endif" },
        { "/* open\n\n", "1: comment is not closed" },
        { "1 RCDATA\nBEGIN\n  1 / 0\nEND\n", "3: division by zero" },
        { "1 RCDATA\nBEGIN\n 1\n", "3: END missing at the end of the script" },
        { "1 RCDATA { 1 }\n1 RCDATA { 2 }\n", "2: resource 1 of type 10 is already defined at" },
        { "#error stop here\n", "1: #error stop here" },
        { "LANGUAGE 0x11, 1\n1 RCDATA { 1 }\n1 RCDATA { 2 }\n",
          "3: resource 1 of type 10 in language 0x0411 is already defined at" },
        { "LANGUAGE 0x11, 1\nSTRINGTABLE\nBEGIN\n  1 \"a\"\n  1 \"b\"\nEND\n",
          "5: string 1 in language 0x0411 is already defined at" },
        { "LANGUAGE 0x400, 1\n", "1: language 1024, 1 is out of range" },
    };
    for (const Case& c : cases) {
        auto script = Write("bad.rc", c.script);
        // Clears any earlier output, so that the check below speaks of this run alone.
        std::filesystem::remove(dir / "out");
        Outcome run = Compile(script, dir / "out");
        EXPECT_EQ(run.status, 1) << c.script;
        EXPECT_NE(run.errors.find(script.string() + ":" + c.expected), std::string::npos)
            << "script:\n" << c.script << "\nerrors: " << run.errors;
        EXPECT_FALSE(std::filesystem::exists(dir / "out")) << c.script;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.tmp")) << c.script;
    }
}

TEST_F(CompilerTest, OneResourceMayBeDefinedOnceInEachLanguage)
{
    // String 1 and resource 1 appear before and after the LANGUAGE line, so they differ only in
    // language. Resource 2 is first given a language of its own, 0x09, 1, which must end with that
    // statement: if it carried over, the last line would define resource 2 twice in one language
    // and the run would fail.
    auto script = Write("languages.rc", "STRINGTABLE\nBEGIN\n  1 \"a\"\nEND\n1 RCDATA { 1 }\n"
                                        "LANGUAGE 0x11, 1\nSTRINGTABLE\nBEGIN\n  1 \"b\"\nEND\n1 RCDATA { 2 }\n"
                                        "2 RCDATA LANGUAGE 0x09, 1 { 3 }\n2 RCDATA { 4 }\n");
    Outcome run = Compile(script, dir / "out");
    EXPECT_EQ(run.status, 0) << run.errors;
}

TEST_F(CompilerTest, ADuplicateAcrossScriptsNamesBothPlaces)
{
    auto a = Write("a.rc", "STRINGTABLE\nBEGIN\n  7 \"x\"\nEND\n");
    auto b = Write("b.rc", "\nSTRINGTABLE\nBEGIN\n  7 \"y\"\nEND\n");
    const std::string command = std::string("'") + LUM_RC_PATH + "' -o '" + (dir / "out").string() + "' '"
        + a.string() + "' '" + b.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512] = {};
    std::string errors;
    while (fgets(buffer, sizeof buffer, pipe))
        errors += buffer;
    EXPECT_NE(pclose(pipe), 0);
    EXPECT_NE(errors.find(b.string() + ":4: string 7 is already defined at " + a.string() + ":3"), std::string::npos)
        << errors;
}
