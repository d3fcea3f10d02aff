// Code-page conversion and character stepping. Every multibyte code page the
// program converts with is UTF-8 (the ANSI code page of this system).

#include "kernel_locale.h"

#include "kernel/Utf8.h"
#include "kernel_handles.h"

#include <QChar>

#include <string>

using lum::kernel::DecodeUtf8;
using lum::kernel::kReplacement;

namespace {

// Zero is the failure result of both conversion functions, so they can return this call directly.
int Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

// Hands a conversion to the caller: its length alone for a zero outputSize,
// else the converted units when they fit.
template <typename Converted, typename Unit>
int Deliver(const Converted& converted, Unit* output, int outputSize)
{
    const int needed = static_cast<int>(converted.size());
    if (outputSize == 0)
        return needed;
    // A buffer that is too small receives nothing at all, not a truncated text.
    if (outputSize < needed)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::copy(converted.begin(), converted.end(), output);
    return needed;
}

bool IsUtf8CodePage(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_MACCP || codePage == CP_THREAD_ACP
        || codePage == CP_UTF8;
}

// Picks the shortest form for the value: U+20AC is below 0x10000 and gives E2 82 AC. Surrogates
// are not checked here; WideCharToMultiByte replaces them before calling.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

size_t Utf8Length(const unsigned char* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// Changes the case of the character, when its other case is as long in UTF-8.
char32_t ChangeCase(char32_t cp, bool upper)
{
    if (cp < 0x80) {
        if (upper && cp >= 'a' && cp <= 'z')
            return cp - 'a' + 'A';
        if (!upper && cp >= 'A' && cp <= 'Z')
            return cp - 'A' + 'a';
        return cp;
    }
    const char32_t changed = upper ? QChar::toUpper(cp) : QChar::toLower(cp);
    std::string a, b;
    AppendUtf8(a, cp);
    AppendUtf8(b, changed);
    return a.size() == b.size() ? changed : cp;
}

LPSTR ChangeCase(LPSTR text, bool upper)
{
    const auto value = reinterpret_cast<uintptr_t>(text);
    if (value < 0x10000) {
        // A single character in the pointer's low word: one byte, as for a
        // single-byte character of the ANSI code page.
        const auto c = static_cast<char32_t>(value & 0xFF);
        // The value 0x61 becomes 0x41 for upper case. A byte from 0x80 up is only part of a UTF-8
        // character and is returned unchanged.
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(c < 0x80 ? ChangeCase(c, upper) : c));
    }
    auto* bytes = reinterpret_cast<unsigned char*>(text);
    const size_t n = Utf8Length(bytes);
    size_t i = 0;
    while (i < n) {
        const size_t start = i;
        bool valid;
        const char32_t cp = DecodeUtf8(bytes, n, i, valid);
        // Malformed bytes stay as they are; DecodeUtf8 has already moved i past them.
        if (!valid)
            continue;
        const char32_t changed = ChangeCase(cp, upper);
        if (changed != cp) {
            std::string encoded;
            AppendUtf8(encoded, changed);
            // ChangeCase only returns a character of equal encoded length, so this overwrites
            // exactly the bytes just decoded. The caller's text must therefore be writable.
            for (size_t k = 0; k < encoded.size(); ++k)
                bytes[start + k] = static_cast<unsigned char>(encoded[k]);
        }
    }
    return text;
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR input, int inputLength, LPWSTR output, int outputSize)
{
    if (!IsUtf8CodePage(codePage))
        return Fail(ERROR_INVALID_PARAMETER);
    if (flags & ~static_cast<DWORD>(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS))
        return Fail(ERROR_INVALID_FLAGS);
    if (!input || inputLength == 0 || inputLength < -1 || outputSize < 0 || (outputSize > 0 && !output))
        return Fail(ERROR_INVALID_PARAMETER);
    const auto* bytes = reinterpret_cast<const unsigned char*>(input);
    // With -1 the terminator is converted too and counted in the result. With an explicit length,
    // no terminator is added.
    const size_t n = inputLength == -1 ? Utf8Length(bytes) + 1 : static_cast<size_t>(inputLength);
    std::u16string converted;
    // The units never outnumber the bytes: even a four-byte character gives only two.
    converted.reserve(n);
    for (size_t i = 0; i < n;) {
        bool valid;
        const char32_t cp = DecodeUtf8(bytes, n, i, valid);
        // Without the flag, the conversion goes on with the value DecodeUtf8 returned for the
        // malformed bytes.
        if (!valid && (flags & MB_ERR_INVALID_CHARS))
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
        // A character above U+FFFF becomes a surrogate pair: for U+1F600 the offset is 0xF600,
        // whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            converted += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            converted += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            converted += static_cast<char16_t>(cp);
        }
    }
    return Deliver(converted, output, outputSize);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR input, int inputLength, LPSTR output, int outputSize,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar)
{
    if (!IsUtf8CodePage(codePage))
        return Fail(ERROR_INVALID_PARAMETER);
    // UTF-8 has a form for every character: no default character applies.
    if (defaultChar || usedDefaultChar)
        return Fail(ERROR_INVALID_PARAMETER);
    if (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS))
        return Fail(ERROR_INVALID_FLAGS);
    if (!input || inputLength == 0 || inputLength < -1 || outputSize < 0 || (outputSize > 0 && !output))
        return Fail(ERROR_INVALID_PARAMETER);
    size_t n = 0;
    if (inputLength == -1) {
        while (input[n])
            ++n;
        ++n;
    } else {
        n = static_cast<size_t>(inputLength);
    }
    std::string converted;
    // Three bytes per unit is enough: a single unit needs at most three, and a surrogate pair
    // needs four for its two units.
    converted.reserve(n * 3);
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = input[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && input[i + 1] >= 0xDC00 && input[i + 1] <= 0xDFFF) {
            // The reverse of the split above: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            // The extra step of i consumes the second unit.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (input[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // An unpaired surrogate has no UTF-8 form.
            if (flags & WC_ERR_INVALID_CHARS)
                return Fail(ERROR_NO_UNICODE_TRANSLATION);
            cp = kReplacement;
        }
        AppendUtf8(converted, cp);
    }
    return Deliver(converted, output, outputSize);
}

// The ANSI code page is UTF-8, whose multibyte characters are not pairs of lead and trail byte, so
// no byte qualifies.
BOOL IsDBCSLeadByte(BYTE) { return FALSE; }

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte)
{
    if (codePage == 932)
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    return FALSE;
}

LPSTR CharNext(LPCSTR current)
{
    // At the terminator the pointer does not move, so callers must test for the end themselves;
    // CharPrev relies on this to notice that it is stuck.
    if (!current || !*current)
        return const_cast<LPSTR>(current);
    const auto* bytes = reinterpret_cast<const unsigned char*>(current);
    // Look no further than the terminator: a character cut short ends there.
    size_t n = 1;
    while (n < 4 && bytes[n])
        ++n;
    size_t i = 0;
    bool valid;
    DecodeUtf8(bytes, n, i, valid);
    return const_cast<LPSTR>(current + i);
}

LPSTR CharPrev(LPCSTR start, LPCSTR current)
{
    if (!start || !current || current <= start)
        return const_cast<LPSTR>(start);
    // Walk forward from a point before which no character can begin halfway:
    // at most three bytes back lies the start of the character before current.
    LPCSTR from = current - 1;
    int back = 0;
    // With "a" followed by E2 82 AC and current at the end, this steps back over AC and 82 and
    // stops at E2; the walk below then returns E2.
    while (from > start && back < 3 && (static_cast<unsigned char>(*from) & 0xC0) == 0x80) {
        --from;
        ++back;
    }
    LPCSTR previous = from;
    for (LPCSTR p = from; p < current;) {
        previous = p;
        LPCSTR next = CharNext(p);
        // An unmoved pointer means a terminator before current and would loop forever. A step
        // beyond current means that current lies inside a character, whose start is then the
        // answer.
        if (next == p || next > current)
            break;
        p = next;
    }
    return const_cast<LPSTR>(previous);
}

// ChangeCase would take a null pointer for the character zero, so null is returned here directly.
LPSTR CharUpper(LPSTR text) { return text ? ChangeCase(text, true) : text; }
LPSTR CharLower(LPSTR text) { return text ? ChangeCase(text, false) : text; }
