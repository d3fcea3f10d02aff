// Private to the platform layer: reading UTF-8 one character at a time, for the
// code-page conversions and for whatever must tell well-formed text from bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace lum::kernel {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at text[i] (n bytes in all). An invalid sequence
// answers kReplacement and consumes its maximal valid prefix (at least one
// byte), as Unicode recommends, so one bad byte never swallows good text.
char32_t DecodeUtf8(const unsigned char* text, size_t n, size_t& i, bool& valid);

// Well-formed UTF-8: no overlong forms, surrogates, values past U+10FFFF or
// cut-short characters.
bool IsValidUtf8(std::string_view text);

} // namespace lum::kernel
