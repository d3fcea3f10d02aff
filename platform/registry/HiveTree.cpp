/*
 * Finds, adds and removes a key's subkeys and values by folded name, so spellings that differ only
 * in case reach the same entry. Values sit in a vector with an index from folded name to position,
 * and adding or erasing must change both together.
 */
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
    // Invalid UTF-8 must not pass through QString, which would replace the bad bytes and could
    // make different names equal.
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

const HiveValue* HiveKey::FindValue(std::string_view name) const
{
    auto it = m_valueIndex.find(FoldName(name));
    return it == m_valueIndex.end() ? nullptr : &m_values[it->second];
}

HiveValue& HiveKey::AddValue(HiveValue value)
{
    m_valueIndex.emplace(FoldName(value.name), m_values.size());
    m_values.push_back(std::move(value));
    return m_values.back();
}

bool HiveKey::EraseValue(std::string_view name)
{
    auto it = m_valueIndex.find(FoldName(name));
    if (it == m_valueIndex.end())
        return false;
    const size_t position = it->second;
    m_valueIndex.erase(it);
    m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(position));
    // Closes the gap in the index: after position 1 of three is erased, the value at 2 has moved
    // to 1, and its old entry would point past the end.
    for (auto& [folded, index] : m_valueIndex)
        if (index > position)
            --index;
    return true;
}

} // namespace lum::registry
