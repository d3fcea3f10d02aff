// Bytes of an older version's folder list, built record by record.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Collects the bytes of a list. Each method returns the object itself, so fields can be chained in
// the order they are stored.
struct Bytes {
    std::vector<BYTE> b;
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    Bytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(BYTE(v >> (8 * i)));
        return *this;
    }
    Bytes& Text(const std::string& s)
    {
        // The length counts the closing zero, so "home" is stored as 5 and five bytes.
        U32(uint32_t(s.size() + 1));
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return *this;
    }
    Bytes& Add(const std::vector<BYTE>& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

// A record of the list: kind 1 folder (with path) or 2 group, then its children.
inline std::vector<BYTE> Record(uint32_t kind, const std::string& name, const std::string& path = "",
                         const std::vector<std::vector<BYTE>>& children = {})
{
    Bytes own;
    own.U32(kind);
    if (kind == 2)
        own.U32(0);
    own.Text(name).U32(0);
    if (kind == 1)
        own.Text(path);
    Bytes record;
    // The size covers these two fields and the record's own fields but not its children: a group
    // "g" has 18 + 8 = 26.
    record.U32(uint32_t(own.b.size() + 8)).U32(uint32_t(children.size())).Add(own.b);
    for (const auto& child : children)
        record.Add(child);
    return record.b;
}

inline std::vector<BYTE> List(const std::vector<std::vector<BYTE>>& records)
{
    Bytes body;
    for (const auto& r : records)
        body.Add(r);
    // The 12 bytes are the chunk's tag, length and record count. The chunk starts at 16, behind
    // the file header.
    const uint32_t chunkLength = uint32_t(12 + body.b.size());
    Bytes file;
    file.b = { 'P', 'A', 'T', 'H' };
    file.U32(uint32_t(16 + chunkLength)).U32(16).U32(chunkLength + 16);
    file.b.insert(file.b.end(), { 'T', 'R', 'P', 'T' });
    file.U32(chunkLength).U32(uint32_t(records.size())).Add(body.b);
    return file.b;
}

