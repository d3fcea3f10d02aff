// Private to the registry: the in-memory tree of one hive.
#pragma once

#include "kernel/Utf8.h"
#include "wintypes.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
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
    // In the order they were first set, which is the order RegEnumValue answers.
    std::vector<HiveValue> values;
    // Keyed by the folded name, so look-up ignores case and enumeration is in
    // name order.
    std::map<std::string, std::unique_ptr<HiveKey>> children;

    HiveKey* FindChild(std::string_view name) const;
    HiveValue* FindValue(std::string_view name);
    const HiveValue* FindValue(std::string_view name) const;
};

// The form of a key or value name that comparisons use: ASCII letters folded
// always, other letters folded by Unicode case folding when the name is valid
// UTF-8 (a name that is not is compared byte for byte beyond ASCII).
std::string FoldName(std::string_view name);

bool SameName(std::string_view a, std::string_view b);

using lum::kernel::IsValidUtf8;

} // namespace lum::registry
