// The brushes the Change palettes register before they hand property changes
// to the editor: the glyphs refer to brushes by their index in the brush
// table. Every maker answers the index (0 when nothing could be registered).
#pragma once

#include <cstdint>
#include <string>

namespace lum::palettes {

int32_t RegisterSolidBrush(uint32_t rgba);
// A texture of the image file, made 24 bits deep; 0 when the file does not open.
int32_t RegisterTextureBrush(const std::string& path);
// Kind 3 circular, 5 top-down, 6 left-right; 32 steps from start to end.
int32_t RegisterGradationBrush(int32_t kind, uint32_t start, uint32_t end);

// What a registered brush is: its kind (0 for no brush), its first colour and
// its last (both the colour for a solid brush), and for a texture the file its
// picture was read from (empty when it came from no file).
struct BrushFacts {
    int32_t kind { 0 };
    uint32_t first { 0 };
    uint32_t last { 0 };
    std::string texture;
};
BrushFacts ReadBrush(int32_t index);

} // namespace lum::palettes
