// The decoration editor's single undo history. Besides the history it keeps the
// listener windows that learn, by WM_UNDO_HISTORY_CHANGED, when commands that
// could still have been redone are discarded. Every command in it is an
// EditCommand: the edit controller is the only code that pushes into it.
#pragma once

#include "env/UndoHistory.h"

#include "wintypes.h"

#include <vector>

namespace lum::editor {

class GlyphList;

class EditHistory : public UndoHistory {
public:
    static EditHistory& Instance();
    // Deletes the instance with every command; the next Instance is empty and has
    // no listeners.
    static void DestroyInstance();
    // The depth used by the next instance made (tests); 0 asks the machine again.
    static void SetPhysicalMemoryForNewInstances(uint64_t bytes);

    void AddListener(HWND window) { m_listeners.push_back(window); }
    void RemoveListener(HWND window);

    // The selection and page of the command just before the cursor; null (page
    // untouched) when nothing can be undone.
    const GlyphList* PeekUndo(int32_t* page) const;
    // The same for the command at the cursor.
    const GlyphList* PeekRedo(int32_t* page) const;

protected:
    void OnChanged() override;

private:
    explicit EditHistory(uint64_t totalPhysicalMemory) : UndoHistory(totalPhysicalMemory) { }

    std::vector<HWND> m_listeners;
};

} // namespace lum::editor
