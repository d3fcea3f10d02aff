/*
 * Registers the formats by name as one set and hands out their numbers through accessors that
 * share a single static object. RegisterClipboardFormats fills that set at a chosen moment;
 * otherwise whichever accessor is called first fills it for all of them.
 */
#include "appshared/ClipboardFormats.h"

#include "user_clipboard.h"

namespace {

CLIPFORMAT Register(const char* name)
{
    // Registered formats are numbered from 0xC000 to 0xFFFF, so narrowing to the 16-bit CLIPFORMAT
    // loses nothing; a failed registration gives 0.
    return static_cast<CLIPFORMAT>(RegisterClipboardFormat(name));
}

// Registered together on first use.
struct Formats {
    CLIPFORMAT fileGroupDescriptor { Register("FileGroupDescriptor") };
    CLIPFORMAT fileContents { Register("FileContents") };
    CLIPFORMAT preferredDropEffect { Register("Preferred DropEffect") };
    CLIPFORMAT shellIdList { Register("Shell IDList Array") };
    CLIPFORMAT glyphFormat { Register("Tagsmith Glyph Format") };
    CLIPFORMAT photoList { Register("Framewright Studio PhotoList") };
};

const Formats& All()
{
    static const Formats formats;
    return formats;
}

} // namespace

CLIPFORMAT ClipFormat::FileGroupDescriptor() { return All().fileGroupDescriptor; }
CLIPFORMAT ClipFormat::FileContents() { return All().fileContents; }
CLIPFORMAT ClipFormat::PreferredDropEffect() { return All().preferredDropEffect; }
CLIPFORMAT ClipFormat::ShellIdList() { return All().shellIdList; }
CLIPFORMAT ClipFormat::GlyphFormat() { return All().glyphFormat; }
CLIPFORMAT ClipFormat::PhotoList() { return All().photoList; }

void RegisterClipboardFormats()
{
    All();
}
