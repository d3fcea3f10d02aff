/*
 * Keeps done and undone commands in one deque, split by m_cursor: those before it can be undone,
 * those from it on redone. Undo and Redo move the cursor and the change counter together, so the
 * counter is back at zero at the save point. Push first drops the redoable tail, then trims the
 * oldest commands beyond the depth limit.
 */
#include "env/UndoHistory.h"

#include "env/UndoCommand.h"

#include "kernel_system.h"

namespace lum {

uint64_t QueryTotalPhysicalMemory()
{
    MEMORYSTATUS status {};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return status.dwTotalPhys;
}

int32_t UndoHistory::MaxDepthForMemory(uint64_t totalPhysicalMemory)
{
    constexpr uint64_t k64MB = 67108864;
    constexpr uint64_t k128MB = 134217728;
    if (totalPhysicalMemory < k64MB)
        return 20;
    if (totalPhysicalMemory < k128MB)
        return 50;
    return INT32_MAX;
}

UndoHistory::UndoHistory() : UndoHistory(QueryTotalPhysicalMemory()) { }

UndoHistory::UndoHistory(uint64_t totalPhysicalMemory) : m_maxDepth(MaxDepthForMemory(totalPhysicalMemory)) { }

// Defined here because the header only forward-declares UndoCommand, and deleting through the
// unique_ptrs needs the complete type.
UndoHistory::~UndoHistory() = default;

UndoCommand* UndoHistory::GetCommand(size_t index) const
{
    return index < m_commands.size() ? m_commands[index].get() : nullptr;
}

bool UndoHistory::Undo()
{
    if (!CanUndo())
        return false;
    --m_cursor;
    m_commands[m_cursor]->Undo();
    --m_changeCounter;
    return true;
}

bool UndoHistory::Redo()
{
    if (!CanRedo())
        return false;
    m_commands[m_cursor]->Redo();
    ++m_cursor;
    ++m_changeCounter;
    return true;
}

bool UndoHistory::Push(std::unique_ptr<UndoCommand> command)
{
    DropRedo();
    m_commands.push_back(std::move(command));
    m_cursor = m_commands.size();
    if (m_commands.size() > static_cast<size_t>(m_maxDepth))
        TrimOldest(m_commands.size() - static_cast<size_t>(m_maxDepth));
    // Below zero the saved state lay among the undone commands just discarded: it
    // can no longer be reached by undo and redo.
    if (m_changeCounter < 0)
        m_modified = true;
    // After a save, one undo and a push, the counter goes from -1 back to 0 here; only m_modified
    // then still tells that the state differs from the saved one.
    ++m_changeCounter;
    m_changePending = false;
    return true;
}

bool UndoHistory::DropRedo()
{
    if (!CanRedo())
        return false;
    m_commands.erase(m_commands.begin() + static_cast<ptrdiff_t>(m_cursor), m_commands.end());
    m_cursor = m_commands.size();
    OnChanged();
    return true;
}

bool UndoHistory::TrimOldest(size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (m_commands.empty())
            return true;
        // The oldest command left is now one that can be redone.
        if (m_cursor == 0)
            return false;
        m_commands.pop_front();
        // With the front gone every index shifts down by one, and the cursor follows to stay at
        // the same command.
        --m_cursor;
    }
    return true;
}

bool UndoHistory::Clear(bool keepModified)
{
    bool trimmed = TrimOldest(m_commands.size());
    if (!keepModified) {
        m_changeCounter = 0;
        m_modified = false;
        m_changePending = false;
    }
    return trimmed;
}

void UndoHistory::SetSavePoint()
{
    m_changeCounter = 0;
    m_modified = false;
    m_changePending = false;
}

} // namespace lum
