#include "registry/HiveTree.h"

#include <QString>

namespace lum::registry {

namespace {

bool IsAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string FoldName(std::string_view name)
{
    if (IsAscii(name) || !IsValidUtf8(name)) {
        std::string folded(name);
        for (char& c : folded)
            c = LowerAscii(c);
        return folded;
    }
    const QByteArray utf8 = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

HiveKey* HiveKey::FindChild(std::string_view name) const
{
    auto it = children.find(FoldName(name));
    return it == children.end() ? nullptr : it->second.get();
}

HiveValue* HiveKey::FindValue(std::string_view name)
{
    return const_cast<HiveValue*>(static_cast<const HiveKey*>(this)->FindValue(name));
}

bool SameName(std::string_view a, std::string_view b)
{
    if (IsAscii(a) && IsAscii(b)) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (LowerAscii(a[i]) != LowerAscii(b[i]))
                return false;
        return true;
    }
    return FoldName(a) == FoldName(b);
}

const HiveValue* HiveKey::FindValue(std::string_view name) const
{
    for (const HiveValue& value : values)
        if (SameName(value.name, name))
            return &value;
    return nullptr;
}

} // namespace lum::registry
