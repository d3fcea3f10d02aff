// Commands in the order they were done, with a cursor between the done and the
// undone ones, a depth limit chosen from the machine's memory, and a change
// counter against the last save point.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

namespace lum {

class UndoCommand;

class UndoHistory {
public:
    // The depth comes from the machine's total physical memory.
    UndoHistory();
    // The depth for the given amount of physical memory, in bytes.
    explicit UndoHistory(uint64_t totalPhysicalMemory);
    virtual ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // 20 below 64 MB, 50 below 128 MB, otherwise no limit (INT32_MAX).
    static int32_t MaxDepthForMemory(uint64_t totalPhysicalMemory);

    bool CanUndo() const { return m_cursor > 0; }
    bool CanRedo() const { return m_cursor < m_commands.size(); }
    bool Undo();
    bool Redo();
    // Takes ownership; discards what could be redone first. Answers true.
    bool Push(std::unique_ptr<UndoCommand> command);
    // Deletes the commands that could be redone; false when there were none.
    bool DropRedo();
    // Deletes up to `count` of the oldest commands, never one that can still be
    // redone; false when it stopped at the cursor.
    bool TrimOldest(size_t count);
    bool Clear(bool keepModified);
    bool IsModified() const { return m_changeCounter != 0 || m_modified || m_changePending; }
    void SetSavePoint();
    void SetModified() { m_modified = true; }
    // A change being made that is not a command yet (a pen stroke still being
    // drawn): the history counts as modified until the change is pushed, when
    // the counter takes it over and undo can take it back to the save point,
    // or until it is dropped unmade.
    void SetChangePending() { m_changePending = true; }
    void DropChangePending() { m_changePending = false; }
    bool IsChangePending() const { return m_changePending; }

    int32_t GetMaxDepth() const { return m_maxDepth; }
    size_t GetCount() const { return m_commands.size(); }
    size_t GetCursor() const { return m_cursor; }
    UndoCommand* GetCommand(size_t index) const;

protected:
    // Called when commands that could have been redone are discarded.
    virtual void OnChanged() { }

private:
    int32_t m_maxDepth { INT32_MAX };
    std::deque<std::unique_ptr<UndoCommand>> m_commands;
    // Index of the command the next redo performs; m_commands.size() when none.
    size_t m_cursor { 0 };
    int32_t m_changeCounter { 0 };
    bool m_modified { false };
    bool m_changePending { false };
};

// The machine's total physical memory in bytes.
uint64_t QueryTotalPhysicalMemory();

} // namespace lum
