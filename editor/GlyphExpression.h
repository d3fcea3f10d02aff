// The small expression language of derived-value properties ("PDPA", "PDPB",
// "PDPC"): prefix notation over 32-bit signed integers without white space or
// parentheses.
//   "#" digits     a decimal number ("#" alone is 0)
//   "$" + tag      the integer property of that four-character tag, 0 when absent
//   op left right  + - * / % & | ^ of two terms, the left term read first
// Any other character counts 0; the end of the text counts 0 for every further term.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lum::editor {

class Glyph;

// Evaluates the expression text (not the "$TAG?" head of a property) against the
// glyph's integer properties. Arithmetic wraps around like the 32-bit machine
// words the stored expressions were written for. Answers false, leaving result
// alone, for a division or remainder by zero, the overflowing division of the
// most negative integer by -1, or an expression nested deeper than
// kMaxExpressionDepth.
bool EvaluateGlyphExpression(const Glyph& glyph, const char* text, size_t length, int32_t* result);

inline constexpr int kMaxExpressionDepth = 256;

} // namespace lum::editor
