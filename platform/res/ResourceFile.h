// Private to the platform layer: the resource file ("LumarchiveRes") as the
// resource compiler writes it, checked whole when it is loaded so that no later
// read can leave it.
//
// Layout (little-endian, every offset from the start of the file):
//   header   "LUMRES1\0", u32 entry count, u32 name pool offset, u32 name pool size, u32 0
//   entries  entry count x { u32 type, u32 name, u16 language, u16 0, u32 data offset, u32 data size }
//   names    zero-terminated UTF-8 names (upper-case ASCII), referred to as 0x80000000 | offset in the pool
//   data     each resource's bytes, 4-aligned
// A type or name below 0x10000 is a number.
#pragma once

#include "wintypes.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace lum::res {

inline constexpr char kMagic[8] = { 'L', 'U', 'M', 'R', 'E', 'S', '1', '\0' };
inline constexpr DWORD kNameFlag = 0x80000000u;
inline constexpr size_t kHeaderSize = 24;
inline constexpr size_t kEntrySize = 20;

struct ResourceEntry {
    DWORD type { 0 };
    DWORD name { 0 };
    std::string typeName; // for a named type
    std::string nameName; // for a named resource
    WORD language { 0 };
    const BYTE* data { nullptr };
    DWORD size { 0 };
};

class ResourceFile {
public:
    ~ResourceFile();
    // Answers null with `error` set for a file that is not a sound resource file.
    static std::shared_ptr<ResourceFile> Parse(std::vector<BYTE> bytes, std::string& error);
    static std::shared_ptr<ResourceFile> Load(const std::string& path, std::string& error);

    // `type` and `name` as the API takes them (numbers as MAKEINTRESOURCE, "#n" texts as numbers).
    // Every entry of that type and name, the best for `language` first: that
    // language, another of its primary language, English, then the others in
    // file order.
    std::vector<const ResourceEntry*> FindAll(LPCSTR type, LPCSTR name, LANGID language) const;
    // The best of them, or null.
    const ResourceEntry* Find(LPCSTR type, LPCSTR name, LANGID language) const;
    bool Owns(const ResourceEntry* entry) const;
    const std::vector<ResourceEntry>& Entries() const { return m_entries; }

private:
    std::vector<BYTE> m_bytes;
    std::vector<ResourceEntry> m_entries;
};

// Little-endian fields of resource data, read without alignment.
inline DWORD ReadU32(const BYTE* p)
{
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}
inline WORD ReadU16(const BYTE* p)
{
    WORD v;
    std::memcpy(&v, p, 2);
    return v;
}

// How many bytes of the resource that `data` points into follow it, when it
// points into a loaded resource file; SIZE_MAX for memory of anyone else. A
// template found with FindResource and handed to an ...Indirect call is read
// within its resource this way.
size_t BytesAvailableAt(const void* data);

// The whole file at `path`, read in large blocks (a byte at a time, a few
// megabytes took a noticeable part of a start-up). False, with `out` empty
// and errno saying why, when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<BYTE>& out);

// Whether the file at `path` starts with the resource file's magic.
bool IsResourceFile(const std::string& path);

} // namespace lum::res
