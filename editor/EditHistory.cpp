/*
 * Creates the single editor history on first use and keeps it until DestroyInstance. The history
 * depth comes from a memory size: the injected one if it is not zero, otherwise the machine's.
 * Changes go out as posted messages to the listeners, and the two Peek methods look at the
 * commands on either side of the cursor without moving it.
 */
#include "editor/EditHistory.h"

#include "editor/EditCommand.h"
#include "editor/EditorMessages.h"
#include "editor/MessagePoster.h"

#include <algorithm>
#include <memory>

namespace lum::editor {

namespace {

std::unique_ptr<EditHistory>& TheInstance()
{
    static std::unique_ptr<EditHistory> instance;
    return instance;
}

uint64_t g_injectedMemory = 0;

} // namespace

EditHistory& EditHistory::Instance()
{
    auto& instance = TheInstance();
    if (!instance) {
        uint64_t memory = g_injectedMemory ? g_injectedMemory : QueryTotalPhysicalMemory();
        instance.reset(new EditHistory(memory));
    }
    return *instance;
}

void EditHistory::DestroyInstance() { TheInstance().reset(); }

void EditHistory::SetPhysicalMemoryForNewInstances(uint64_t bytes) { g_injectedMemory = bytes; }

void EditHistory::RemoveListener(HWND window)
{
    // Drops every entry of this window, so a window that was added twice is gone after one call.
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), window), m_listeners.end());
}

void EditHistory::OnChanged()
{
    for (HWND window : m_listeners)
        PostEditorMessage(window, WM_UNDO_HISTORY_CHANGED, 0, 0);
}

const GlyphList* EditHistory::PeekUndo(int32_t* page) const
{
    if (!CanUndo())
        return nullptr;
    // The cursor stands after the last command done, so with the cursor at 3 the command to undo
    // is number 2, while PeekRedo takes number 3 itself.
    auto* command = dynamic_cast<EditCommand*>(GetCommand(GetCursor() - 1));
    if (!command)
        return nullptr;
    if (page)
        *page = command->GetPage();
    return command->GetSelection();
}

const GlyphList* EditHistory::PeekRedo(int32_t* page) const
{
    if (!CanRedo())
        return nullptr;
    auto* command = dynamic_cast<EditCommand*>(GetCommand(GetCursor()));
    if (!command)
        return nullptr;
    if (page)
        *page = command->GetPage();
    return command->GetSelection();
}

} // namespace lum::editor
