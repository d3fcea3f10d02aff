/*
 * Drives UndoHistory with commands that write their redo, undo and deletion into a string, so a
 * test can compare both which commands were touched and in what order. The history owns what is
 * pushed, and a cursor splits it into commands that can be undone and commands that can be redone.
 * The tests cover the depth limit taken from the memory size, cursor moves, trimming and clearing,
 * and the modified state relative to a save point.
 */
#include "env/UndoCommand.h"
#include "env/UndoHistory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lum {
namespace {

constexpr uint64_t kMB = 1024 * 1024;

// Appends what happens to a shared log, including its own deletion.
class LoggingCommand : public UndoCommand {
public:
    LoggingCommand(std::string name, std::string* log) : m_name(std::move(name)), m_log(log) { }
    ~LoggingCommand() override { *m_log += "~" + m_name + " "; }
    int32_t GetKind() const override { return 99; }
    bool Do() override { return true; }
    bool Redo() override
    {
        *m_log += "R" + m_name + " ";
        return false; // the history does not look at it
    }
    bool Undo() override
    {
        *m_log += "U" + m_name + " ";
        return false;
    }

private:
    std::string m_name;
    // Borrowed, and still written to by the destructor. A test must declare its log before the
    // history, so that the history and its commands are destroyed first.
    std::string* m_log;
};

// Names count up from `first`, so the log identifies the command: n = 1 with first = 7 pushes just
// "7".
void PushN(UndoHistory& h, int n, std::string* log, int first = 0)
{
    for (int i = 0; i < n; ++i)
        h.Push(std::make_unique<LoggingCommand>(std::to_string(first + i), log));
}

TEST(UndoHistory, DepthFollowsPhysicalMemory)
{
    // The expected count is the smaller of pushes and depth. One byte below 64 MB still gives 20
    // steps, 64 MB itself gives 50, and at 128 MB the depth is INT32_MAX, so all 60 pushes stay.
    struct {
        uint64_t memory;
        int32_t depth;
        int pushes;
        size_t kept;
    } cases[] = {
        { 48 * kMB, 20, 25, 20 },
        { 64 * kMB - 1, 20, 20, 20 },
        { 64 * kMB, 50, 60, 50 },
        { 100 * kMB, 50, 60, 50 },
        { 128 * kMB, INT32_MAX, 60, 60 },
        { 8192 * kMB, INT32_MAX, 60, 60 },
    };
    for (auto& c : cases) {
        std::string log;
        UndoHistory h(c.memory);
        EXPECT_EQ(h.GetMaxDepth(), c.depth) << c.memory;
        PushN(h, c.pushes, &log);
        EXPECT_EQ(h.GetCount(), c.kept) << c.memory;
        EXPECT_TRUE(h.CanUndo());
    }

    EXPECT_GT(QueryTotalPhysicalMemory(), 0u);
    EXPECT_EQ(UndoHistory().GetMaxDepth(), UndoHistory::MaxDepthForMemory(QueryTotalPhysicalMemory()));

    // The oldest go: with 48 MB, 25 pushes keep commands 5 to 24.
    std::string log;
    UndoHistory h(48 * kMB);
    PushN(h, 25, &log);
    EXPECT_EQ(log, "~0 ~1 ~2 ~3 ~4 ");
}

TEST(UndoHistory, UndoRedoMoveTheCursorWhateverTheCommandAnswers)
{
    std::string log;
    UndoHistory h(uint64_t { 0 });
    EXPECT_FALSE(h.Undo());
    EXPECT_FALSE(h.Redo());
    PushN(h, 2, &log);
    EXPECT_FALSE(h.Redo());
    EXPECT_TRUE(h.Undo());
    EXPECT_TRUE(h.Undo());
    EXPECT_FALSE(h.Undo());
    EXPECT_TRUE(h.Redo());
    // The commands answer false, yet the history reports success and moves on. The third Undo
    // finds the cursor at 0 and calls no command, so it leaves no entry here.
    EXPECT_EQ(log, "U1 U0 R0 ");
    EXPECT_EQ(h.GetCursor(), 1u);

    // A push discards what could be redone.
    log.clear();
    // The cursor stands at 1 of 2, so command 1 is redoable and is deleted by the push. Command 7
    // takes its place, which is why the count is still 2.
    PushN(h, 1, &log, 7);
    EXPECT_EQ(log, "~1 ");
    EXPECT_EQ(h.GetCount(), 2u);
    EXPECT_FALSE(h.CanRedo());
}

TEST(UndoHistory, TrimAndClearNeverDeleteRedoableCommands)
{
    std::string log;
    UndoHistory h(uint64_t { 0 });
    PushN(h, 5, &log);
    h.Undo();
    h.Undo();
    h.Undo();
    log.clear();
    // Of five commands three are undone, leaving the cursor at 2. Only 0 and 1 lie before it, so
    // the trim stops after two deletions although 5 was passed, and answers false with three
    // commands left.
    EXPECT_FALSE(h.TrimOldest(5));
    EXPECT_EQ(log, "~0 ~1 ");
    EXPECT_EQ(h.GetCount(), 3u);
    EXPECT_TRUE(h.CanRedo());
    EXPECT_FALSE(h.CanUndo());

    UndoHistory h2(uint64_t { 0 });
    PushN(h2, 5, &log);
    h2.Undo();
    h2.Undo();
    h2.Undo();
    EXPECT_TRUE(h2.IsModified());
    // Clear spares the three redoable commands. In this call and in the one on h3, IsModified
    // afterwards equals the argument passed.
    EXPECT_FALSE(h2.Clear(false));
    EXPECT_EQ(h2.GetCount(), 3u);
    EXPECT_FALSE(h2.IsModified());

    UndoHistory h3(uint64_t { 0 });
    PushN(h3, 2, &log);
    EXPECT_TRUE(h3.Clear(true));
    EXPECT_EQ(h3.GetCount(), 0u);
    EXPECT_TRUE(h3.IsModified());
    EXPECT_TRUE(h3.TrimOldest(3));
    EXPECT_FALSE(h3.DropRedo());
}

// One step of a modified-state script: p push, u undo, r redo, s save point,
// m mark modified, c a change pending (a stroke being drawn), d the pending
// change dropped unmade; then the expected IsModified.
struct ModifiedCase {
    const char* script;
    bool modified;
};

TEST(UndoHistory, ModifiedStateAgainstTheSavePoint)
{
    // The state depends on reaching the saved position again, not on the number of commands. In
    // "psupu" the save is at cursor 1, the undo goes to 0, and the next push deletes the command
    // that led to the saved state; no undo or redo can return there, so the history stays modified
    // until another save. In "ppsuurr" nothing is discarded, and the two redos lead back to the
    // save at 2.
    const ModifiedCase cases[] = {
        { "", false },
        { "p", true },
        { "ps", false },
        { "psu", true },
        { "psur", false },
        { "psup", true },
        { "psupu", true },
        { "psupuu", true },
        { "psupuus", false },
        { "ppsuurr", false },
        { "psm", true },
        { "pu", false },
        { "pupu", false },
        // A change pending counts until it is pushed; undo then takes it back.
        { "c", true },
        { "cd", false },
        { "cp", true },
        { "cpu", false },
        { "pscpu", false },
        { "pscpur", true },
        { "psucp", true },
        { "psucpu", true },
        { "cs", false },
    };
    for (const ModifiedCase& c : cases) {
        std::string log;
        UndoHistory h(uint64_t { 0 });
        for (const char* s = c.script; *s; ++s) {
            switch (*s) {
            case 'p': PushN(h, 1, &log); break;
            // The answer is ignored on purpose: "psupuu" undoes once more than there are commands,
            // and that extra step must change nothing.
            case 'u': h.Undo(); break;
            case 'r': h.Redo(); break;
            case 's': h.SetSavePoint(); break;
            case 'm': h.SetModified(); break;
            case 'c': h.SetChangePending(); break;
            case 'd': h.DropChangePending(); break;
            }
        }
        EXPECT_EQ(h.IsModified(), c.modified) << c.script;
    }
}

} // namespace
} // namespace lum
