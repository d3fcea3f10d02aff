// Private to the registry: the text form of a hive file.
//
// A hive is a JSON document, indented so that a person can read and mend it:
//   { "format": "lumarchive-registry", "version": 1, "root": KEY }
//   KEY   = { "name": NAME, "class": TEXT, "values": [VALUE...], "keys": [KEY...] }
//   VALUE = { "name": NAME, "type": TYPE, DATA }
// TYPE is "REG_SZ", "REG_DWORD", ... or the type's number for other types.
// DATA is the plainest form that gives back the stored bytes exactly:
// "string" for a REG_SZ/REG_EXPAND_SZ of UTF-8 text with one terminating zero,
// "strings" for a REG_MULTI_SZ of non-empty UTF-8 strings, "dword" for a
// 4-byte REG_DWORD, otherwise "hex" (the bytes in hexadecimal). A name or a
// class that is not UTF-8 is kept as "nameHex" or "classHex". Empty parts are
// left out. Parsing is strict:
// anything else makes the file damaged.
#pragma once

#include "registry/HiveTree.h"

#include <string>

namespace lum::registry {

std::string SerializeHive(const HiveKey& root);

// Fills root (which must be empty) from the file's bytes; on failure answers
// false and a short reason for the user, and whether the file is a hive of a
// later version than this program reads (not damage: a newer program wrote it).
bool ParseHive(const std::string& bytes, HiveKey& root, std::string& error, bool* newer = nullptr);

} // namespace lum::registry
