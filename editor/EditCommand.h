// An undoable change of a decor document, made for a list of glyphs. Property
// changes go through Glyph::SetProperty with the command's recorder, so the base
// Undo and Redo replay the recorded old and new values; commands that change the
// tree's structure add what they need to put things back.
#pragma once

#include "editor/ChangeRecorder.h"
#include "editor/GlyphList.h"
#include "env/UndoCommand.h"

namespace lum::editor {

class GlyphPage;

// Kind numbers answered by UndoCommand::GetKind.
enum EditCommandKind : int32_t {
    kEditMacro = 1,
    kEditAdd = 2,
    kEditInsert = 3,
    kEditDelete = 4,
    kEditOrder = 5,
    kEditProperty = 6,
    kEditMakeGroup = 7,
    kEditBreakGroup = 8,
    kEditMoveBetweenPages = 9,
};

class EditCommand : public UndoCommand {
public:
    explicit EditCommand(const GlyphList& targets);
    ~EditCommand() override;

    int32_t GetKind() const override { return 0; }
    // Sets every recorded new value again, in record order.
    bool Redo() override;
    // Puts back every recorded old value, the newest record first.
    bool Undo() override;

    virtual const char* GetName() const = 0;
    // The glyphs to select after an undo or redo of the command; may be null.
    virtual const GlyphList* GetSelection() const { return &m_targets; }
    virtual void SetPage(int32_t page) { m_page = page; }
    virtual int32_t GetPage() const { return m_page; }

    const GlyphList& GetTargets() const { return m_targets; }
    ChangeRecorder* GetRecorder() { return &m_recorder; }
    const ChangeRecorder& GetRecords() const { return m_recorder; }
    bool IsUndone() const { return m_undone; }

protected:
    void SetUndone(bool undone) { m_undone = undone; }

    GlyphList m_targets;
    ChangeRecorder m_recorder;

private:
    bool m_undone { false };
    int32_t m_page { -1 };
};

// The page to mark when a command changes a photo object: the nearest page above
// the first target that is a photo object and lies on a page; null when none.
GlyphPage* FindPhotoObjectPage(const GlyphList& targets);
// The nearest "gPAG" glyph from `start` upward (start included); null when none.
GlyphPage* FindPageFrom(Glyph* start);

} // namespace lum::editor
