// Edit commands that change glyph properties only. Every change is recorded, so
// the base EditCommand undo and redo replay it.
#pragma once

#include "editor/EditCommand.h"

#include "wintypes.h"

#include <vector>

namespace lum::editor {

// Sets one tag on every target that already has it with the same type
// (references followed); other targets are left alone.
class ChangePropertyCommand : public EditCommand {
public:
    ChangePropertyCommand(const GlyphList& targets, int32_t tag, int32_t type, const void* data, int32_t size);
    int32_t GetKind() const override { return kEditProperty; }
    const char* GetName() const override { return "ChangeProperty"; }
    bool Do() override;

private:
    int32_t m_tag;
    int32_t m_type;
    std::vector<uint8_t> m_value;
};

// Sets "PHD " on a list of glyphs; after undo and redo the given selection is
// selected rather than the glyphs changed.
class HidePhotoObjectCommand : public ChangePropertyCommand {
public:
    HidePhotoObjectCommand(const GlyphList& glyphs, int32_t value, const GlyphList& selection);
    const char* GetName() const override { return "CommandHidePhotoObject"; }
    const GlyphList* GetSelection() const override { return &m_selection; }

private:
    GlyphList m_selection;
};

// The commands below mark "FLFL" on the page of a changed photo object; the page
// is found when the command is made.
class PhotoPageCommand : public EditCommand {
public:
    explicit PhotoPageCommand(const GlyphList& targets);
    int32_t GetKind() const override { return kEditProperty; }

protected:
    void MarkPhotoPage();

private:
    GlyphPage* m_photoPage { nullptr };
};

class MoveCommand : public PhotoPageCommand {
public:
    MoveCommand(const GlyphList& targets, int32_t dx, int32_t dy);
    const char* GetName() const override { return "Move"; }
    bool Do() override;

private:
    int32_t m_dx;
    int32_t m_dy;
};

// Turns the centres about (cx, cy) and adds the angle to "PA  ".
class RotateCommand : public PhotoPageCommand {
public:
    RotateCommand(const GlyphList& targets, int32_t cx, int32_t cy, int32_t angle);
    const char* GetName() const override { return "Rotate"; }
    bool Do() override;

private:
    int32_t m_cx;
    int32_t m_cy;
    int32_t m_angle;
};

// Maps centres and sizes from the old box to the new one, both seen turned by the
// angle. An old box without width or height cannot be mapped: Do refuses it.
class ScaleCommand : public PhotoPageCommand {
public:
    ScaleCommand(const GlyphList& targets, const RECT& oldBox, const RECT& newBox, int32_t angle);
    const char* GetName() const override { return "Scale"; }
    bool Do() override;

private:
    RECT m_old;
    RECT m_new;
    int32_t m_angle;
};

enum AlignMode : int32_t {
    kAlignLeft = 1,
    kAlignRight = 2,
    kAlignTop = 4,
    kAlignBottom = 8,
    kAlignHCenter = 16,
    kAlignVCenter = 32,
    kAlignSameWidth = 64,
    kAlignSameHeight = 128,
    kAlignHEqual = 256,
    kAlignVEqual = 512,
};

// Aligns, sizes or spaces the siblings of the first target; a container's
// descendants move along with it.
class AlignCommand : public PhotoPageCommand {
public:
    AlignCommand(const GlyphList& targets, int32_t mode);
    const char* GetName() const override { return "Align"; }
    bool Do() override;

private:
    GlyphList m_working;
    int32_t m_mode;
};

// Rounds to the nearest integer, ties to even, clamped to the 32-bit range.
int32_t RoundNearestEven(double value);

} // namespace lum::editor
