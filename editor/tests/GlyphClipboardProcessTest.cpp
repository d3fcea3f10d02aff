// Glyphs through the clipboard between two programs: one test process copies
// a page under "Tagsmith Glyph Format", another on the same private X server
// pastes it; both write the page as a glyph stream, which must be equal.
#include "editor/BrushTable.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphList.h"
#include "editor/GlyphMaterial.h"
#include "editor/GlyphStream.h"
#include "editor/Material.h"
#include "editor/MaterialStocker.h"
#include "editor/PropertyValue.h"
#include "editor/PenStroke.h"

#include "MaterialTestSupport.h"
#include "XServer.h"
#include "afxfile.h"
#include "duzo_brush.h"
#include "user.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace lum::editor {
namespace {

// The parent test passes its folder in this variable. Without it the result is empty, and
// CopiesAPage stops before it touches the clipboard.
std::string ChildDir()
{
    const char* dir = std::getenv("LUM_CHILD_DIR");
    return dir ? dir : "";
}

void StartDisplayOnce()
{
    // A static local runs its initialiser once per process, however often the function is called.
    // The argument data is static too, so the pointers stay valid after the lambda returns.
    static const bool display = [] {
        static int argc = 1;
        static char name[] = "editor_tests";
        static char* argv[] = { name, nullptr };
        return lum::user::StartDisplay(argc, argv);
    }();
    (void)display;
}

// Mixes plain glyphs with a group, so that nesting, text, a gradation fill and pen data all have
// to survive the trip. Each release() hands the new glyph to its container.
void BuildPage(GlyphComposite& page)
{
    page.AddChild(CreateLineGlyph(1000, 1000, 3000, 2000, 0, 50, 0xFF0000FF).release());
    page.AddChild(CreateShapeGlyph(GlyphTag("STST"), 4000, 4000, 2000, 2000, 150, 300, 40, 0xFF00FF00, 2, 0x8000FFFF)
                      .release());
    auto* group = page.AddChild(new GlyphGroup)->AsComposite();
    TextStyle style;
    // The escaped bytes put text beyond ASCII through the clipboard.
    style.text = "Clipboard \xE6\x96\x87\xE5\xAD\x97";
    style.face1 = "DejaVu Sans";
    style.fillKind = 6;
    style.gradation1 = 0xFF0000FF, style.gradation2 = 0xFF00FF00;
    group->AddChild(CreateTextExGlyph(2000, 6000, 3000, 800, 0, style, nullptr).release());
    auto stroke = CreatePenStroke(GlyphTag("PNHA"));
    const POINT points[] = { { 0, 0 }, { 700, 300 }, { 1400, -200 } };
    const int32_t values[] = { 0, 300, 300 };
    // The count covers both arrays, so points and values must keep the same length as it.
    stroke->AppendPoints(points, values, 3);
    group->AddChild(CreatePenPathGlyph(6000, 6000, 1500, 600, 0, *stroke).release());
}

// The page glyph for glyph: each property's tag, type and bytes; brushes by
// their stored description and materials by kind and bytes, since their
// numbers are each process's own.
void Describe(Glyph* glyph, std::string& out, int depth)
{
    char line[64];
    const int32_t kind = glyph->GetType();
    // The kind's four bytes are printed as characters in memory order. The precision in %.4s stops
    // after them, as an integer has no terminating zero.
    std::snprintf(line, sizeof line, "%*s%.4s\n", depth * 2, "", reinterpret_cast<const char*>(&kind));
    out += line;
    // The walk's position is kept in the glyph, so it is restarted before the first tag is asked
    // for; tag 0 ends it.
    glyph->RestartPropertyWalk();
    for (int32_t t = glyph->NextPropertyTag(); t != 0; t = glyph->NextPropertyTag()) {
        const PropertyValue* value = glyph->FindOwnProperty(t);
        std::string bytes(static_cast<const char*>(value->GetData()), size_t(value->GetSize()));
        // Tags whose low byte is 'b' hold a brush number. The number's own bytes are replaced by
        // what the brush stores, which can be compared between processes.
        if ((t & 0xFF) == 'b') {
            TStreamMemory stored;
            if (TBrush* brush = BrushTable::Instance().GetBrush(glyph->GetInt(t)))
                brush->Store(&stored);
            bytes = std::string(reinterpret_cast<const char*>(stored.GetBuffer()), size_t(stored.GetLength()));
        } else if (t == tag::MaterialId) {
            Material* material = MaterialStocker::Instance().Get(glyph->GetInt(t));
            // Kind 0 stands for a number with no material behind it. A material without a source
            // adds its kind only.
            bytes = "material " + std::to_string(material ? material->GetType() : 0);
            if (CFile* source = material ? material->OpenSource(0) : nullptr) {
                std::vector<char> data(size_t(source->GetLength()));
                // Rewinding makes the read start at the first byte wherever the source stood,
                // matching the buffer sized from the full length.
                source->SeekToBegin();
                source->Read(data.data(), UINT(data.size()));
                bytes += std::string(data.begin(), data.end());
                material->CloseSource();
            }
        }
        std::snprintf(line, sizeof line, "%*s %.4s %d ", depth * 2, "", reinterpret_cast<const char*>(&t),
            value->GetType());
        out += line;
        // One byte at a time, so a long value is not cut off by the 64-byte line buffer.
        for (unsigned char c : bytes) {
            std::snprintf(line, sizeof line, "%02x", c);
            out += line;
        }
        out += "\n";
    }
    // Children follow their container's properties, indented one level deeper, so a change in
    // order or nesting also makes the streams differ.
    if (GlyphComposite* children = glyph->AsComposite())
        for (size_t i = 0; i < children->GetChildCount(); ++i)
            Describe(children->GetChild(i), out, depth + 1);
}

// Starts at the page's children: properties of the page itself stay out of the comparison. Binary
// mode keeps the text free of newline translation.
void WriteStream(GlyphComposite& page, const std::string& path)
{
    std::string text;
    for (size_t i = 0; i < page.GetChildCount(); ++i)
        Describe(page.GetChild(i), text, 0);
    std::ofstream(path, std::ios::binary) << text;
}

// The DISABLED_ prefix keeps this out of a normal run; the process test below starts it by its
// full name in a child process.
TEST(DISABLED_GlyphClipboardChild, CopiesAPage)
{
    const std::string dir = ChildDir();
    ASSERT_FALSE(dir.empty());
    StartDisplayOnce();
    GlyphComposite page;
    BuildPage(page);
    GlyphList all;
    for (size_t i = 0; i < page.GetChildCount(); ++i)
        all.Add(page.GetChild(i));
    ASSERT_TRUE(CopyGlyphsToClipboard(nullptr, all));
    WriteStream(page, dir + "/copied");
    // Written last, because the parent starts the reader as soon as this file appears: by then the
    // clipboard is filled and the copied stream has been written.
    std::ofstream(dir + "/ready") << "";
    // Under X the program that owns a selection delivers its data on request, so this process has
    // to stay alive and handle events until the paste is over, for at most 20 seconds.
    EXPECT_TRUE(oletest::PumpUntilFile(dir + "/done", 20000));
}

TEST(DISABLED_GlyphClipboardChild, PastesItAsAnotherProgram)
{
    const std::string dir = ChildDir();
    StartDisplayOnce();
    lum::user::PumpUntilIdle();
    GlyphComposite page;
    // A failed paste returns from the test here, so no pasted stream is written.
    ASSERT_EQ(PasteGlyphsFromClipboard(nullptr, &page), S_OK);
    WriteStream(page, dir + "/pasted");
}

// Runs the two children in step through marker files: the writer copies and reports ready, the
// reader pastes and exits, then done releases the writer. Both streams are read only after both
// children have been waited for.
TEST(GlyphClipboardProcess, APageCopiedHereIsPastedEqualByAnotherProgram)
{
    oletest::XServer server;
    if (!server.Running())
        GTEST_SKIP() << "needs Xvfb (/usr/bin/Xvfb) for a second program to paste the glyphs";
    test::MaterialFiles dir;
    const std::vector<std::string> env { "LUM_CHILD_DIR=" + dir.Folder() };
    const pid_t writer = oletest::StartChildTest(server.Display(), "DISABLED_GlyphClipboardChild.CopiesAPage", env);
    ASSERT_TRUE(oletest::WaitForFile(dir.Folder() + "/ready", 20000));
    const pid_t reader
        = oletest::StartChildTest(server.Display(), "DISABLED_GlyphClipboardChild.PastesItAsAnotherProgram", env);
    // The reader has to finish before done is written, since the writer leaves on done and could
    // no longer serve the paste.
    EXPECT_TRUE(oletest::WaitChild(reader, 20000));
    std::ofstream(dir.Path("done")) << "";
    EXPECT_TRUE(oletest::WaitChild(writer, 20000));
    const std::vector<BYTE> copied = test::ReadAll(dir.Path("copied"));
    const std::vector<BYTE> pasted = test::ReadAll(dir.Path("pasted"));
    dir.Path("ready");
    // Two empty or nearly empty streams would also be equal, so the size is checked first.
    ASSERT_GT(copied.size(), 200u);
    EXPECT_EQ(copied, pasted);
}

} // namespace
} // namespace lum::editor
