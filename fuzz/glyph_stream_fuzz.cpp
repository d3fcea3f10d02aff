// Fuzzes the glyph stream reader (pages and the clipboard's glyph format):
// every input is read into a composite, which is then written again, and the
// materials and brushes it made are released.
#include "editor/BrushTable.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphStream.h"
#include "editor/MaterialStocker.h"

#include "afxfile.h"

#include "fuzz_gui_app.h"

#include <cstdint>
#include <vector>

using namespace lum::editor;

namespace {

// Writes the composite to a memory file and returns its bytes. Seeds are made this way, and
// whatever an input was read into goes through it too, with the same flags value as the reader's.
std::vector<uint8_t> Written(GlyphComposite& root)
{
    CMemFile file;
    GlyphStreamOptions options;
    options.flags = 1;
    WriteGlyphDocument(&file, &root, &options);
    std::vector<uint8_t> bytes(size_t(file.GetLength()));
    // Writing leaves the position at the end, where a read would get nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), UINT(bytes.size()));
    return bytes;
}

} // namespace

std::vector<std::vector<uint8_t>> LumFuzzSeeds()
{
    EnsureFuzzGuiApplication("glyph_stream_fuzz");
    std::vector<std::vector<uint8_t>> seeds;
    {
        // The scope destroys the glyphs before the shared materials and brushes are released
        // below.
        GlyphComposite root;
        root.AddChild(CreateLineGlyph(0, 0, 1000, 500, 0, 40, 0xFF0000FF).release());
        TextStyle style;
        style.text = "Seed";
        style.fillKind = 5;
        root.AddChild(CreateTextExGlyph(500, 500, 1000, 300, 0, style, nullptr).release());
        // The group joins the root while still empty and is filled through the returned pointer,
        // which gives the seed a nested level.
        auto* group = root.AddChild(new GlyphGroup)->AsComposite();
        group->AddChild(CreateShapeGlyph(GlyphTag("STHT"), 0, 0, 500, 500, 0, 0, 10, 0, 2, 0xFFFF0000).release());
        seeds.push_back(Written(root));
    }
    MaterialStocker::Release();
    BrushTable::Destroy();
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzGuiApplication("glyph_stream_fuzz");
    // CMemFile takes a writable buffer, while the fuzzer's input must not be changed.
    std::vector<uint8_t> copy(data, data + size);
    {
        CMemFile file(copy.data(), UINT(copy.size()));
        GlyphComposite target;
        GlyphStreamOptions options;
        options.flags = 1;
        // The result is not looked at: what was read before a failure is still written out.
        ReadGlyphStream(&file, &target, &options);
        Written(target);
    }
    MaterialStocker::Release();
    BrushTable::Destroy();
    return 0;
}
