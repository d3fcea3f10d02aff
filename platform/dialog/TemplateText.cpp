/*
 * Converts text between the UTF-16 of templates and the UTF-8 of the rest of the code. Both
 * directions go through whole code points, joining or splitting surrogate pairs on the way.
 * Malformed input does not stop a conversion: U+FFFD takes its place and reading goes on. The
 * functions keep no state between calls.
 */
#include "dialog/TemplateText.h"

namespace lum::dialog {

void AppendUtf8(std::string& out, char32_t c)
{
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // Ten bits come from each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A
            // half without its partner skips this and becomes U+FFFD in AppendUtf8.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // n is the sequence length told by the lead byte, or 0 for a byte that cannot lead.
        const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        char32_t cp = 0xFFFD;
        size_t used = 1;
        if (n == 1) {
            cp = c;
        } else if (n > 1 && i + n <= text.size()) {
            // Keeps the lead byte's payload bits: for n = 3 the mask is 0xFF >> 4 = 0x0F.
            char32_t v = c & (0xFF >> (n + 1));
            size_t k = 1;
            for (; k < n && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80; ++k)
                v = (v << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            // A broken sequence uses up one byte only, so E2 41 gives U+FFFD and then "A".
            if (k == n) {
                cp = v;
                used = n;
            }
        }
        i += used;
        if (cp >= 0x10000 && cp < 0x110000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp > 0xFFFF || (cp >= 0xD800 && cp < 0xE000) ? 0xFFFD : cp));
        }
    }
    return out;
}

} // namespace lum::dialog
