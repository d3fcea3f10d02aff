// Private to the registry: the in-memory tree of one hive.
#pragma once

#include "kernel/Utf8.h"
#include "wintypes.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lum::registry {

struct HiveValue {
    std::string name;
    DWORD type { 0 };
    std::vector<BYTE> data;
};

struct HiveKey {
    std::string name;
    std::string keyClass;
    // Keyed by the folded name, so look-up ignores case and enumeration is in
    // name order.
    std::map<std::string, std::unique_ptr<HiveKey>> children;

    HiveKey* FindChild(std::string_view name) const;

    // In the order they were first set, which is the order RegEnumValue answers.
    const std::vector<HiveValue>& Values() const { return m_values; }
    HiveValue* FindValue(std::string_view name);
    const HiveValue* FindValue(std::string_view name) const;
    // Adds a value whose name the key does not hold yet.
    HiveValue& AddValue(HiveValue value);
    // False when the key holds no value of that name.
    bool EraseValue(std::string_view name);

private:
    std::vector<HiveValue> m_values;
    // Folded name -> position in m_values, so that finding a value costs the
    // same in a key of ten values as in one of ten thousand.
    std::unordered_map<std::string, size_t> m_valueIndex;
};

// The form of a key or value name that comparisons use: ASCII letters folded
// always, other letters folded by Unicode case folding when the name is valid
// UTF-8 (a name that is not is compared byte for byte beyond ASCII).
std::string FoldName(std::string_view name);

using lum::kernel::IsValidUtf8;

} // namespace lum::registry
