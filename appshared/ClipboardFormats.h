// The clipboard and drag formats the program registers by name, each kept in
// a process-wide value: registered on first use (or all at once by
// RegisterClipboardFormats at start-up), the same number in every program.
#pragma once

#include "ole.h"

namespace ClipFormat {
// The shell's virtual-file descriptors of dragged items ("FileGroupDescriptor").
CLIPFORMAT FileGroupDescriptor();
// The contents of one dragged file, rendered on demand ("FileContents").
CLIPFORMAT FileContents();
// Copy or move hint of a drag or a clipboard transfer ("Preferred DropEffect").
CLIPFORMAT PreferredDropEffect();
// Item ID lists of dragged shell items ("Shell IDList Array").
CLIPFORMAT ShellIdList();
// The decoration editor's glyph stream ("Tagsmith Glyph Format").
CLIPFORMAT GlyphFormat();
// A photo list the drawing window accepts ("Framewright Studio PhotoList").
CLIPFORMAT PhotoList();
} // namespace ClipFormat

void RegisterClipboardFormats();
