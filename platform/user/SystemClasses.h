// The layer's own window classes (standard and common controls) are
// registered on first use of their name, so a program may create them
// without an initialisation call, as it can on Windows.
#pragma once

#include <string>

namespace lum::user {

// Registers the system class whose case-folded name is `key` if the layer has
// one and it is not registered yet; answers whether it registered one.
bool RegisterSystemClass(const std::string& key);

} // namespace lum::user

namespace lum::comctl {
// The common controls' part of RegisterSystemClass (platform/comctl).
bool RegisterCommonClass(const std::string& key);
} // namespace lum::comctl

namespace lum::controls {
// The standard controls' part of RegisterSystemClass (platform/controls).
bool RegisterStandardClass(const std::string& key);
} // namespace lum::controls
