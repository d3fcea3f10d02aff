// Private to the platform layer: resource look-up shared by the loaders of
// strings, bitmaps, icons, menus, accelerators and dialogs.
#pragma once

#include "res/ResourceFile.h"

namespace lum::res {

// `module` itself, or the resource source for null.
HMODULE ResolveModule(HMODULE module);
std::shared_ptr<ResourceFile> FileOf(HMODULE module);
// The entry, with `keep` holding its file alive; null with the last error set.
const ResourceEntry* FindEntry(HMODULE module, LPCSTR type, LPCSTR name, std::shared_ptr<ResourceFile>* keep);

} // namespace lum::res
