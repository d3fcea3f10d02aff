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
