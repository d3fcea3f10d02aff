/*
 * Decodes UTF-8 strictly, moving the caller's index past each character or broken sequence, and
 * checks whole strings by running the same decoder until it meets a fault.
 */
#include "kernel/Utf8.h"

namespace lum::kernel {

char32_t DecodeUtf8(const unsigned char* text, size_t n, size_t& i, bool& valid)
{
    // The caller must ensure i < n, as the first byte is read unchecked.
    const unsigned char c = text[i];
    valid = true;
    if (c < 0x80) {
        ++i;
        return c;
    }
    size_t extra;
    char32_t cp;
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        ++i;
        valid = false;
        return kReplacement;
    }
    size_t k = 1;
    for (; k <= extra; ++k) {
        if (i + k >= n)
            break;
        const unsigned char cc = text[i + k];
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        if (cc < lo || cc > hi)
            break;
        // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (k <= extra) {
        // k counts the bytes accepted before the fault. In F0 90 41 the 41 stops the loop at k =
        // 2, so two bytes are consumed and 41 is decoded next as a letter.
        i += k;
        valid = false;
        return kReplacement;
    }
    i += extra + 1;
    return cp;
}

bool IsValidUtf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        bool valid;
        DecodeUtf8(bytes, text.size(), i, valid);
        if (!valid)
            return false;
    }
    return true;
}

} // namespace lum::kernel
