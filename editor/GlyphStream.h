// The glyph stream: the byte format in which glyph trees leave and enter the
// program (saved pages, the clipboard format "Tagsmith Glyph Format" shared
// with the suite's label program). Little-endian records, each starting with
// its size and a tag: 12-byte chunks ("GHED", object headers, "PEND", "GEND"),
// property records {size, tag, 0, type, length, bytes}, material records that
// embed a material's bytes on its first use in the stream, and after a brush
// property on the first use of its index the brush's stored description.
// Reading renumbers materials and brushes into this process's stocker and
// brush table.
//
// The reader takes outside bytes: every size is checked against what the
// stream holds before it is used, and a malformed stream answers
// E_ACCESSDENIED with the glyphs read so far left in the target.
#pragma once

#include "wintypes.h"

#include <cstdint>

class CFile;

namespace lum::editor {

class Glyph;
class GlyphComposite;
class GlyphList;

struct GlyphStreamOptions {
    int32_t size { 20 };
    // Handed to a material's OpenSource when it is embedded.
    int32_t sourceMode { 0 };
    // Called with (0, 1, data) after every object read and every child written.
    void (*progress)(int32_t, int32_t, void*) { nullptr };
    void* callbackData { nullptr };
    // Bit 0: no recalculation before writing a document or after reading.
    int32_t flags { 0 };
    // Reading: the most glyphs (at any depth) the stream may give; a stream
    // holding more answers E_ACCESSDENIED. 0: no limit.
    int32_t mostGlyphs { 0 };
    // Reading: when set, a picture, file part, stamp or photo whose embedded
    // bytes do not decode (or that came without any) leaves its glyph out,
    // which is counted here; without it such a glyph is read with its
    // material as it is, and shows the placeholder.
    int32_t* unreadablePictures { nullptr };
};

// The stream's limit on an object record (header and size word included).
inline constexpr int32_t kGlyphObjectRecordLimit = 2048;

HRESULT WriteGlyphSelection(CFile* stream, const GlyphList& glyphs, const GlyphStreamOptions* options = nullptr);
HRESULT WriteGlyphDocument(CFile* stream, GlyphComposite* root, const GlyphStreamOptions* options = nullptr);
HRESULT ReadGlyphStream(CFile* stream, GlyphComposite* target, const GlyphStreamOptions* options = nullptr);

// The most glyphs a paste takes from the clipboard. The clipboard is outside
// input: a stream of a few megabytes can name hundreds of thousands of glyphs,
// which would take the memory and freeze the drawing window for minutes.
inline constexpr int32_t kMostPastedGlyphs = 10000;

// The registered clipboard format (registered on the first call).
UINT GlyphClipboardFormat();
// Puts the glyphs on the clipboard as a glyph stream; false when the
// clipboard cannot be opened or the stream cannot be written.
bool CopyGlyphsToClipboard(HWND owner, const GlyphList& glyphs);
// Reads the clipboard's glyph stream into the target; S_FALSE when the
// clipboard holds no glyphs, E_ACCESSDENIED for a damaged stream or one of
// more than kMostPastedGlyphs glyphs. Pictures whose bytes do not decode are
// left out; `unreadable` (may be null) receives how many.
HRESULT PasteGlyphsFromClipboard(HWND owner, GlyphComposite* target, int32_t* unreadable = nullptr);

} // namespace lum::editor
