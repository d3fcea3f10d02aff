// Private to the platform layer and the resource compiler: the UTF-16 texts
// of dialog and menu templates to and from the UTF-8 the rest of the program
// uses. Free of the rest of the layer, so the compiler builds it in.
#pragma once

#include <string>
#include <string_view>

namespace lum::dialog {

// An invalid sequence becomes U+FFFD (one per bad byte in UTF-8, one per lone surrogate in UTF-16).
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
void AppendUtf8(std::string& out, char32_t c);

} // namespace lum::dialog
