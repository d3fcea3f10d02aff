/*
 * Checks reading and rewriting of single sections in INI-like text files, comparing whole file
 * contents byte for byte. The usual path is SetFileName, Open, GetLines or SetLines, then Close,
 * and it is Close or the destructor that writes changed lines. Other tests replace several
 * sections in one call, or make the write fail or meet something that is not a regular file. Those
 * last ones run in a forked child, so that limits, alarms and hangs stay out of the test process.
 */
#include "env/IniFile.h"
#include "env/IniSection.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every entry is followed by a bar, so an empty entry or a missing one changes the result, and an
// empty list gives an empty string.
std::string Lines(const XtsStringList& list)
{
    std::string all;
    for (int i = 0; i < list.GetCount(); ++i)
        all += list.GetAt(i).str() + "|";
    return all;
}

XtsStringList ListOf(std::initializer_list<const char*> items)
{
    XtsStringList list;
    for (const char* item : items)
        list.add(item);
    return list;
}

}

TEST(IniSection, ReadsOneSectionCaseInsensitivelyWithBlanksTrimmed)
{
    TempDir dir;
    const std::string file = dir / "holidays.txt";
    // Holds a UTF-8 byte order mark, CR LF ends, outer blanks and an empty line, none of which may
    // show up in the lines read. The tabs inside an entry and the text after the semicolon must
    // survive.
    TempDir::Write(file, "\xEF\xBB\xBF[Holidays]\r\n 1/1\t\t\tNew Year  \r\n\r\n*/5/3\tConstitution Day ; fixed\r\n"
                         "[Events]\r\nkey = value\r\n");
    IniSection ini;
    // FALSE here means that nothing was read, not that nothing is open: the next Open is refused
    // and Close succeeds.
    EXPECT_FALSE(ini.Open("Holidays")) << "no file set yet";
    EXPECT_FALSE(ini.Open("Other")) << "already open";
    EXPECT_TRUE(ini.Close());
    EXPECT_FALSE(ini.Close()) << "nothing open";

    EXPECT_TRUE(ini.SetFileName(file.c_str()));
    EXPECT_FALSE(ini.SetFileName(file.c_str())) << "a file is already set";
    EXPECT_TRUE(ini.Open("holidays"));
    EXPECT_EQ(Lines(ini.GetLines()), "1/1\t\t\tNew Year|*/5/3\tConstitution Day ; fixed|");
    // A section has to be closed before another can be opened on the same object.
    ini.Close();
    EXPECT_TRUE(ini.Open("Events"));
    EXPECT_EQ(Lines(ini.GetLines()), "key = value|");
    ini.Close();
    EXPECT_FALSE(ini.Open("Missing")) << "a missing section reads as no lines";
    EXPECT_EQ(ini.GetLines().GetCount(), 0);
    ini.Close();
    EXPECT_TRUE(ini.ClearFileName());
    EXPECT_FALSE(ini.ClearFileName());
}

TEST(IniSection, WritesBackOnlyChangedSectionsAndKeepsTheRestOfTheFile)
{
    TempDir dir;
    const std::string file = dir / "rules.ini";
    const std::string original = "; header comment\n[Holidays]\n1/1 Old\n\n[Events]\n2/2 Party\n";
    TempDir::Write(file, original);
    // Holds the permission bits, which are compared again after the file has been rewritten.
    const auto inodeBefore = std::filesystem::status(file).permissions();

    IniSection ini;
    ini.SetFileName(file.c_str());
    ini.Open("Holidays");
    ini.Close(); // unchanged: nothing written
    EXPECT_EQ(TempDir::Read(file), original);

    ini.Open("Holidays");
    // SetLines takes the complete new contents of the section, not additions; a null list is
    // refused and the call after it still works.
    XtsStringList lines = ListOf({ "1/1\t\t\t元日", "*/11/3\t\t\t文化の日" });
    EXPECT_FALSE(ini.SetLines(nullptr));
    EXPECT_TRUE(ini.SetLines(&lines));
    EXPECT_TRUE(ini.Close());
    // The empty line before [Events] counted as part of the replaced section and goes with it,
    // while the header comment stays.
    EXPECT_EQ(TempDir::Read(file), "; header comment\n[Holidays]\n1/1\t\t\t元日\n*/11/3\t\t\t文化の日\n[Events]\n2/2 Party\n");
    EXPECT_EQ(std::filesystem::status(file).permissions(), inodeBefore);

    // A new section is appended; an emptied one stays as an empty section.
    ini.Open("Extra");
    XtsStringList one = ListOf({ "a=b" });
    ini.SetLines(&one);
    ini.Close();
    ini.Open("Events");
    // Emptying this section also removes the blank line that had been put before the appended
    // [Extra], because it lay inside [Events] by then.
    XtsStringList none;
    ini.SetLines(&none);
    ini.Close();
    EXPECT_EQ(TempDir::Read(file),
              "; header comment\n[Holidays]\n1/1\t\t\t元日\n*/11/3\t\t\t文化の日\n[Events]\n[Extra]\na=b\n");

    // Round trip through a fresh reader.
    IniSection again;
    // A second object knows nothing of the first, so these lines can only come from the file. The
    // upper-case name must find the same section.
    again.SetFileName(file.c_str());
    EXPECT_TRUE(again.Open("HOLIDAYS"));
    EXPECT_EQ(Lines(again.GetLines()), "1/1\t\t\t元日|*/11/3\t\t\t文化の日|");

    size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        entries += e.path().filename() == "rules.ini" ? 0 : 1;
    EXPECT_EQ(entries, 0u) << "no temporary file is left behind";
}

TEST(IniSection, CreatesAMissingFileAndKeepsCrLfAndLineBreaksOutOfEntries)
{
    TempDir dir;
    const std::string fresh = dir / "new.ini";
    {
        // The inner scope ends the object's life before the file is read, as no Close is called
        // here.
        IniSection ini;
        ini.SetFileName(fresh.c_str());
        EXPECT_FALSE(ini.Open("Holidays"));
        // The first entry carries a line break followed by a header. The break must become a
        // blank, or the next read would see a new section there.
        XtsStringList lines = ListOf({ "1/1 a\n[Injected]", "2/2 b" });
        ini.SetLines(&lines);
    } // the destructor closes and writes
    EXPECT_EQ(TempDir::Read(fresh), "[Holidays]\n1/1 a [Injected]\n2/2 b\n");

    // Through a link, the linked file is rewritten and the link stays.
    const std::string link = dir / "link.ini";
    // Putting a new file in the link's own place would turn the link into a regular file, so both
    // the link and its target are checked.
    std::filesystem::create_symlink(fresh, link);
    {
        IniSection viaLink;
        viaLink.SetFileName(link.c_str());
        viaLink.Open("Holidays");
        XtsStringList one = ListOf({ "3/3 c" });
        viaLink.SetLines(&one);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TempDir::Read(fresh), "[Holidays]\n3/3 c\n");

    const std::string dos = dir / "dos.ini";
    // The section added to this file must take over its CR LF ends, including the blank line put
    // before it.
    TempDir::Write(dos, "[A]\r\nx\r\n");
    IniSection ini;
    ini.SetFileName(dos.c_str());
    ini.Open("B");
    XtsStringList lines = ListOf({ "y" });
    ini.SetLines(&lines);
    ini.Close();
    EXPECT_EQ(TempDir::Read(dos), "[A]\r\nx\r\n\r\n[B]\r\ny\r\n");
}

TEST(IniSection, SeveralSectionsAreReplacedInOneRewriteKeepingTheRest)
{
    TempDir dir;
    const std::string file = dir / "holidays.txt";
    TempDir::Write(file, "; top\n[Events]\nold event\n[Other]\nkeep=1\n[holidays]\nold holiday\n[EVENTS]\nlater event\n");
    // Names match without regard to case, and the header takes the spelling given here: [holidays]
    // becomes [Holidays]. The second [EVENTS] disappears with its line, since e1 already stands at
    // the first. Of "New" and "new" the earlier one wins.
    ASSERT_TRUE(IniFile::WriteSections(file, { { "Holidays", { "h1", "h2" } },
                                               { "Events", { "e1" } },
                                               { "New", { "n1" } },
                                               { "new", { "ignored" } } }));
    // Each replaced section stays where it stood (repeats merge into the
    // first), a missing one is appended, a name given twice is written once.
    EXPECT_EQ(TempDir::Read(file), "; top\n[Events]\ne1\n[Other]\nkeep=1\n[Holidays]\nh1\nh2\n\n[New]\nn1\n");

    // With no file there yet, the sections are written in the order given, and one without lines
    // still gets its header.
    ASSERT_TRUE(IniFile::WriteSections(dir / "fresh.txt", { { "A", { "x" } }, { "B", {} } }));
    EXPECT_EQ(TempDir::Read(dir / "fresh.txt"), "[A]\nx\n\n[B]\n");
}

TEST(IniSection, AFailedWriteLeavesTheFileWhole)
{
    TempDir dir;
    const std::string file = dir / "holidays.txt";
    const std::string original = "[Holidays]\n1/1 New Year\n[Events]\n2/2 Party\n";
    TempDir::Write(file, original);

    // A child whose file-size limit is far below the new contents: the write
    // fails part-way, as on a full disk.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of SIGXFSZ would kill the child at the first write beyond the limit;
        // ignored, the write fails with an error that the code has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit of 64 bytes is above the 43 of the original but far below the new section,
        // whose 50 lines of 44 bytes come to 2,200.
        struct rlimit limit { 64, 64 };
        setrlimit(RLIMIT_FSIZE, &limit);
        IniSection ini;
        ini.SetFileName(file.c_str());
        ini.Open("Holidays");
        XtsStringList lines;
        for (int i = 0; i < 50; ++i)
            lines.add("*/1/1 a long holiday name that does not fit");
        ini.SetLines(&lines);
        // Leaves at once without running destructors, so the child's copy of dir does not delete
        // the folder the parent is about to examine.
        _exit(ini.Close() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(TempDir::Read(file), original);
    // The one entry allowed is the original file itself.
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    EXPECT_EQ(entries, 1) << "the partial temporary file is removed";
}

TEST(IniSection, AFifoOrAFolderInTheFilesPlaceIsNeitherWaitedForNorWrittenOver)
{
    TempDir dir;
    const std::string fifo = dir / "holidays.txt";
    const std::string folder = dir / "events.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);

    // In a child that an alarm ends: a reader waiting on the FIFO for a
    // writer would otherwise hold the test for ever.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGALRM ends the child after ten seconds if an open blocks, and the parent then sees a
        // signal instead of a normal exit.
        alarm(10);
        // Carried back as the exit status, because a failed expectation in the child would not
        // reach the parent's results.
        int failures = 0;
        for (const std::string& path : { fifo, folder }) {
            IniSection ini;
            ini.SetFileName(path.c_str());
            if (ini.Open("Holidays"))
                ++failures; // nothing to read there
            XtsStringList lines = ListOf({ "1/1 New Year" });
            ini.SetLines(&lines);
            ini.Close(); // writes nothing over it (tested below)
        }
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the section was waited for (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The types are checked too, as a rename over the FIFO would succeed and quietly leave a
    // regular file there.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}
