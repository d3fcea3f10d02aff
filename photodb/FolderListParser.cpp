#include "photodb/FolderListParser.h"

#include "kernel.h"

#include <cstring>
#include <optional>

namespace {

// Groups hold folders: two levels are all the format has. Deeper nesting is
// refused so that a hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 16;

class Reader {
public:
    Reader(const BYTE* bytes, size_t end) : m_bytes(bytes), m_end(end) { }

    std::optional<uint32_t> U32(size_t& pos) const
    {
        if (pos > m_end || m_end - pos < 4)
            return std::nullopt;
        uint32_t v = uint32_t(m_bytes[pos]) | uint32_t(m_bytes[pos + 1]) << 8 | uint32_t(m_bytes[pos + 2]) << 16 |
                     uint32_t(m_bytes[pos + 3]) << 24;
        pos += 4;
        return v;
    }

    // A zero-terminated text stored in `length` bytes; none when it leaves the
    // chunk. The text ends at the first zero byte.
    std::optional<std::string> Text(size_t& pos, uint32_t length) const
    {
        if (pos > m_end || m_end - pos < length)
            return std::nullopt;
        const char* start = reinterpret_cast<const char*>(m_bytes + pos);
        pos += length;
        return std::string(start, strnlen(start, length));
    }

    bool Tag(size_t pos, const char* tag) const
    {
        return pos <= m_end && m_end - pos >= 4 && std::memcmp(m_bytes + pos, tag, 4) == 0;
    }

    size_t End() const { return m_end; }

private:
    const BYTE* m_bytes;
    size_t m_end;
};

bool IsFolder(const std::string& path)
{
    DWORD attributes = GetFileAttributes(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The own part of a record: name and, for a folder, path. None when the record
// is unusable (another kind, no name, a missing folder, fields outside the chunk).
std::unique_ptr<NameTreeItem> ReadOwnPart(const Reader& in, size_t pos)
{
    auto kind = in.U32(pos);
    if (!kind || (*kind != 1 && *kind != 2))
        return nullptr;
    if (*kind == 2 && !in.U32(pos))
        return nullptr;
    auto nameLength = in.U32(pos);
    if (!nameLength || *nameLength == 0)
        return nullptr;
    auto name = in.Text(pos, *nameLength);
    if (!name || name->empty() || !in.U32(pos))
        return nullptr;
    std::optional<std::string> path;
    if (*kind == 1) {
        auto pathLength = in.U32(pos);
        if (!pathLength)
            return nullptr;
        path = in.Text(pos, *pathLength);
        if (!path || !IsFolder(*path))
            return nullptr;
    }
    return std::make_unique<NameTreeItem>(std::move(name), std::move(path));
}

// Parses the record at `pos` into the parent; answers where its next sibling
// starts, or none when the record cannot be located in the chunk (nothing after
// it can be found then).
std::optional<size_t> ParseRecord(const Reader& in, size_t pos, NameTree& parent, int depth)
{
    const size_t start = pos;
    auto length = in.U32(pos);
    auto childCount = in.U32(pos);
    if (!length || !childCount || *length < 12 || *length > in.End() - start || depth > kMaxDepth)
        return std::nullopt;
    std::unique_ptr<NameTreeItem> item = ReadOwnPart(in, pos);

    // The children follow the record's own part; they are read (and so skipped)
    // even when the record itself is dropped.
    NameTree children;
    size_t next = start + *length;
    for (uint32_t i = 0; i < *childCount; ++i) {
        auto after = ParseRecord(in, next, children, depth + 1);
        if (!after)
            return std::nullopt;
        next = *after;
    }
    if (item) {
        if (children.GetCount() > 0)
            item->SetChildren(children);
        parent.Append(std::move(item));
    }
    return next;
}

} // namespace

BOOL ParseFolderList(const BYTE* bytes, size_t size, NameTree& tree)
{
    if (!bytes || size < 16)
        return FALSE;
    Reader file(bytes, size);
    size_t pos = 0;
    if (!file.Tag(0, "PATH"))
        return FALSE;
    pos = 4;
    auto storedSize = file.U32(pos);
    auto chunkOffset = file.U32(pos);
    auto sizeLimit = file.U32(pos);
    if (*storedSize != size || *chunkOffset == 0 || !file.Tag(*chunkOffset, "TRPT"))
        return FALSE;
    size_t chunk = *chunkOffset + 4;
    auto chunkLength = file.U32(chunk);
    auto count = file.U32(chunk);
    if (!chunkLength || !count || int64_t(*chunkLength) > int64_t(*sizeLimit) - 16)
        return FALSE;
    // Every record lies before the chunk's end and inside the bytes read.
    const size_t chunkEnd = std::min<size_t>(size_t(*chunkOffset) + *chunkLength, size);
    Reader records(bytes, chunkEnd);
    size_t next = chunk;
    for (uint32_t i = 0; i < *count; ++i) {
        auto after = ParseRecord(records, next, tree, 0);
        if (!after)
            break;
        next = *after;
    }
    return TRUE;
}
