// The one entry point through which the decor document changes: it builds the
// edit command for an operation on the selection, executes it under the edit
// lock, records it on the edit history, keeps the drawing window's pages and
// the object tracker up to date, restores a sensible selection after undo and
// redo, and posts WM_EDIT_STATE_CHANGED to its listeners. It also carries the
// clipboard operations, the zoom steps and the queries that enable menus and
// buttons.
//
// Without a page layout (no drawing window yet) commands still run and are
// recorded; only the invalidation of pages is skipped.
//
// User-interface thread only.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lum::editor {

class EditCommand;
class Glyph;
class GlyphComposite;
class GlyphList;
class ObjectTracker;
class PageLayout;

class EditController {
public:
    static EditController& Instance();
    // The next Instance has no listeners, no page layout and no tracker.
    static void DestroyInstance();

    EditController& SetPageLayout(PageLayout* layout);
    EditController& SetTracker(ObjectTracker* tracker);
    PageLayout* GetPageLayout() const { return m_layout; }
    ObjectTracker* GetTracker() const { return m_tracker; }

    void AddListener(HWND window) { m_listeners.push_back(window); }
    void RemoveListener(HWND window);
    void NotifyListeners();

    // Runs the command (ownership passes) under the edit lock and records it;
    // false, with the command deleted, when it fails.
    bool Execute(std::unique_ptr<EditCommand> command, bool refreshTracker);

    // The palettes' property changes: one undoable step over the selection.
    bool ApplyProperties(std::vector<std::unique_ptr<EditCommand>> commands, bool refreshAll);
    // Adds the glyph (ownership passes to the document) on top of the container
    // and selects it with its descendants.
    bool InsertGlyph(GlyphComposite* container, Glyph* glyph);
    bool DeleteSelection();
    bool BringToFront();
    bool BringForward();
    bool SendBackward();
    bool SendToBack();
    bool MakeGroup();
    bool BreakGroup();
    bool Move(int32_t dx, int32_t dy);
    bool Rotate(int32_t centreX, int32_t centreY, int32_t angle);
    bool Scale(const RECT& oldBox, const RECT& newBox, int32_t angle);
    bool ChangeStringProperty(int32_t tag, const char* text);
    bool AlignLeft();
    bool AlignRight();
    bool AlignTop();
    bool AlignBottom();
    bool AlignHCenter();
    bool AlignVCenter();
    bool MakeSameWidth();
    bool MakeSameHeight();
    bool AlignHEqual();
    bool AlignVEqual();
    bool MoveBetweenPages(GlyphComposite* destination, int32_t dx, int32_t dy, int32_t destinationPage);

    bool Copy();
    bool Cut();
    // Pictures whose bytes do not decode are left out of the paste (see
    // GetPicturesLeftOut); a damaged clipboard stream pastes nothing (see
    // WasPasteDamaged).
    bool Paste(GlyphComposite* page);

    bool Undo();
    bool Redo();
    bool ZoomIn();
    bool ZoomOut();

    bool CanUndo() const;
    bool CanRedo() const;
    bool CanCut() const;
    bool CanPaste() const;
    bool HasMultipleSelection() const;
    bool CanBreakGroup() const;
    bool CanBringForward() const;
    bool CanSendBackward() const;
    bool CanZoomIn() const;
    bool CanZoomOut() const;

    int32_t GetPasteCount() const { return m_pasteCount; }
    // How many pictures the last paste left out because they did not decode.
    int32_t GetPicturesLeftOut() const { return m_picturesLeftOut; }
    // Whether the last paste found the clipboard's glyphs damaged.
    bool WasPasteDamaged() const { return m_pasteDamaged; }

    // The zoom steps (percent): 25 below 100, 50 up to 200, 100 above; 25..400.
    static int32_t NextZoomIn(int32_t zoom);
    static int32_t NextZoomOut(int32_t zoom);

private:
    EditController() = default;
    bool ExecuteOnSelection(std::unique_ptr<EditCommand> command, bool refreshTracker);
    bool Align(int32_t mode);
    void InvalidateOnCurrentPage(const GlyphList* list);
    void RefreshTracker();

    std::vector<HWND> m_listeners;
    PageLayout* m_layout { nullptr };
    ObjectTracker* m_tracker { nullptr };
    int32_t m_pasteCount { 0 };
    int32_t m_picturesLeftOut { 0 };
    bool m_pasteDamaged { false };
};

// The selection is not empty and holds no photo object ("FLPO") and no
// layout-template glyph ("FLTP"): those are never copied.
bool CanCopySelection();

} // namespace lum::editor
