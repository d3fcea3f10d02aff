// Four-character tags of glyph kinds and glyph properties. A tag is stored as a
// signed 32-bit integer whose lowest byte is the first character, so the fourth
// character is the most significant: property maps ordered by this integer give
// the order in which the glyph stream writes properties.
#pragma once

#include <cstdint>

namespace lum::editor {

constexpr int32_t GlyphTag(const char (&code)[5])
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(code[0]))
        | (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8)
        | (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24));
}

// The tag spelled by four characters read from a text.
constexpr int32_t GlyphTagAt(const char* chars)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(chars[0]))
        | (static_cast<uint32_t>(static_cast<uint8_t>(chars[1])) << 8)
        | (static_cast<uint32_t>(static_cast<uint8_t>(chars[2])) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(chars[3])) << 24));
}

// Kinds whose first character is lower case (bit 0x20 of the lowest byte) are
// containers; every walker of a glyph tree uses this test.
constexpr bool IsContainerKind(int32_t kind) { return (kind & 0x20) != 0; }

namespace tag {
// Kinds.
inline constexpr int32_t Composite = GlyphTag("gCMP");
inline constexpr int32_t Group = GlyphTag("gGRP");
inline constexpr int32_t Page = GlyphTag("gPAG");
inline constexpr int32_t Proxy = GlyphTag("GPXY");

// Properties shared by every kind.
inline constexpr int32_t PX = GlyphTag("PX  ");
inline constexpr int32_t PY = GlyphTag("PY  ");
inline constexpr int32_t PW = GlyphTag("PW  ");
inline constexpr int32_t PH = GlyphTag("PH  ");
inline constexpr int32_t PA = GlyphTag("PA  ");
inline constexpr int32_t Hidden = GlyphTag("PHD ");
inline constexpr int32_t PhotoObject = GlyphTag("FLPO");
inline constexpr int32_t TemplateField = GlyphTag("FLTP");
inline constexpr int32_t PhotoObjectChanged = GlyphTag("FLFL");
inline constexpr int32_t SelectionLock = GlyphTag("PCSL");
inline constexpr int32_t ExpressionA = GlyphTag("PDPA");
inline constexpr int32_t ExpressionB = GlyphTag("PDPB");
inline constexpr int32_t ExpressionC = GlyphTag("PDPC");
inline constexpr int32_t PageKind = GlyphTag("PPTY");
inline constexpr int32_t Text = GlyphTag("PTXT");
inline constexpr int32_t Outline = GlyphTag("FO  ");
} // namespace tag

// Property types of the bag; other type numbers are stored and streamed as they are.
enum PropertyType : int32_t {
    kPropNone = 0,
    kPropBool = 1,
    kPropInt = 2,
    kPropFloat = 3,
    kPropString = 4,
    kPropBytes = 5,
    kPropReference = 6,
    kPropRect = 7,
};

} // namespace lum::editor
