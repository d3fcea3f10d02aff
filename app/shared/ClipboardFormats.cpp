/*
 * Turns clipboard format names into the numeric ids the system hands out at run time. Each
 * accessor registers its name on its first call and keeps the id in a local static, which later
 * calls return; RegisterClipboardFormats runs through them up front.
 */
#include "app/shared/ClipboardFormats.h"

#include "user_clipboard.h"

namespace {

// Registering a name again yields the same id, which is how separate programs agree on a format.
CLIPFORMAT Register(const char* name)
{
    return static_cast<CLIPFORMAT>(RegisterClipboardFormat(name));
}

} // namespace

CLIPFORMAT ClipFormat::FileGroupDescriptor()
{
    static const CLIPFORMAT format = Register("FileGroupDescriptor");
    return format;
}

CLIPFORMAT ClipFormat::FileContents()
{
    static const CLIPFORMAT format = Register("FileContents");
    return format;
}

CLIPFORMAT ClipFormat::PreferredDropEffect()
{
    // The space is part of the name; another spelling would register a different format.
    static const CLIPFORMAT format = Register("Preferred DropEffect");
    return format;
}

CLIPFORMAT ClipFormat::ShellIdList()
{
    static const CLIPFORMAT format = Register("Shell IDList Array");
    return format;
}

CLIPFORMAT ClipFormat::GlyphFormat()
{
    static const CLIPFORMAT format = Register("Tagsmith Glyph Format");
    return format;
}

CLIPFORMAT ClipFormat::PhotoList()
{
    static const CLIPFORMAT format = Register("Framewright Studio PhotoList");
    return format;
}

void RegisterClipboardFormats()
{
    ClipFormat::FileGroupDescriptor();
    ClipFormat::FileContents();
    ClipFormat::PreferredDropEffect();
    ClipFormat::ShellIdList();
    ClipFormat::GlyphFormat();
    ClipFormat::PhotoList();
}
