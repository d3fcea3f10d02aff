// Private to the registry: changes to a hive, and the journal that records them
// after the hive file.
//
// Rewriting the whole hive file for every change made a change cost as much as
// the hive is large. Each change is instead appended to "<hive>.journal" as one
// record, and the hive file is rewritten with the changes folded in only now
// and then (Hive::Compact). The journal names the hive file it follows by that
// file's size and hash: records apply only on top of that very content, so a
// journal left beside a newer hive file (one already holding its records, or
// one a person mended) is recognised and never applied twice or to the wrong
// base.
//
// Layout (little-endian):
//   header   "LUMHJNL1", u64 size and u64 HashBytes of the hive file, u64 HashBytes of these 24 bytes
//   record   u32 payload size, u64 HashBytes of the payload, payload
//   payload  u8 kind, u32 existing, u32 name count, the key names, value name, u32 type, data, class
// where each name, data or class is a u32 size and its bytes. A record is
// written with one write; a process killed in the middle leaves at most an
// incomplete last record, which readers skip and the next writer cuts off.
#pragma once

#include "registry/HiveTree.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lum::registry {

struct HiveChange {
    enum class Kind : uint8_t { SetValue = 1, DeleteValue = 2, CreateKey = 3, DeleteKey = 4 };
    Kind kind { Kind::SetValue };
    std::vector<std::string> path; // key names from the hive's root
    // CreateKey: how many names of the path must name existing keys already
    // (the key the caller opened); the rest are created when missing.
    uint32_t existing { 0 };
    std::string name;       // SetValue, DeleteValue: the value
    DWORD type { 0 };       // SetValue
    std::vector<BYTE> data; // SetValue
    std::string keyClass;   // CreateKey: the class of each key it creates
};

// Applies the change to the tree, or leaves the tree as it was and answers why
// not: ERROR_KEY_DELETED when a key that must exist is gone, ERROR_FILE_NOT_FOUND
// when the value or key to delete is missing, ERROR_ACCESS_DENIED for a key that
// still has subkeys. `changed` tells whether the tree changed.
LONG ApplyChange(HiveKey& root, const HiveChange& change, bool& changed);

// A 64-bit hash (FNV-1a) of the bytes: the same in every process and build.
uint64_t HashBytes(std::string_view bytes);

inline constexpr size_t kJournalHeaderSize = 32;
// Records are small; a size beyond this is damage, not a record.
inline constexpr uint32_t kLargestRecord = 64u << 20;

std::string JournalHeader(uint64_t hiveSize, uint64_t hiveHash);

enum class JournalHeaderState {
    Matches,    // the journal of this hive file
    OtherFile,  // a sound journal of another hive file
    Incomplete, // shorter than a header, or zeros (a cut that a power loss left)
    Damaged,
};
JournalHeaderState CheckJournalHeader(std::string_view bytes, uint64_t hiveSize, uint64_t hiveHash);

std::string EncodeRecord(const HiveChange& change);

enum class RecordState {
    Complete,
    Incomplete, // the bytes end inside the record
    Damaged,
};
// Decodes the record at the start of `bytes`; `used` is its whole length.
RecordState DecodeRecord(std::string_view bytes, HiveChange& change, size_t& used);

} // namespace lum::registry
