/*
 * Turns changes to a hive into journal bytes and back, and applies them to the in-memory tree.
 * EncodeRecord puts a size and a hash in front of a payload; DecodeRecord checks both before it
 * reads a field, then refuses names the hive file could not hold. ApplyChange works on the tree
 * alone and does no file access, so reading and writing the journal is left to the caller. No
 * state is kept between calls.
 */
#include "registry/HiveJournal.h"

#include "winerror.h"

#include <cstring>

namespace lum::registry {
namespace {

constexpr char kMagic[8] = { 'L', 'U', 'M', 'H', 'J', 'N', 'L', '1' };
// Four bytes of payload size, then eight of hash.
constexpr size_t kRecordHeaderSize = 12;

// Copies the bytes as the processor holds them, so the little-endian layout rests on a
// little-endian machine; U32At reads them back the same way.
void PutU32(std::string& out, uint32_t v)
{
    char bytes[4];
    std::memcpy(bytes, &v, 4);
    out.append(bytes, 4);
}

void PutU64(std::string& out, uint64_t v)
{
    char bytes[8];
    std::memcpy(bytes, &v, 8);
    out.append(bytes, 8);
}

void PutBytes(std::string& out, const void* data, size_t size)
{
    PutU32(out, static_cast<uint32_t>(size));
    out.append(static_cast<const char*>(data), size);
}

// The caller must have checked that four bytes follow `at`. Copying with memcpy allows offsets
// that are not aligned, such as the hash at offset 4 of a record.
uint32_t U32At(std::string_view bytes, size_t at)
{
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

uint64_t U64At(std::string_view bytes, size_t at)
{
    uint64_t v;
    std::memcpy(&v, bytes.data() + at, 8);
    return v;
}

// Reads fields front to back; any read past the end fails the whole record.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_rest(bytes) { }

    bool U8(uint8_t& v)
    {
        if (m_rest.empty())
            return false;
        v = static_cast<uint8_t>(m_rest[0]);
        m_rest.remove_prefix(1);
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (m_rest.size() < 4)
            return false;
        v = U32At(m_rest, 0);
        m_rest.remove_prefix(4);
        return true;
    }
    // Gives a view into the record's own bytes, not a copy. A failure may already have consumed
    // the size, so the reader is not to be used after one.
    bool Bytes(std::string_view& v)
    {
        uint32_t size;
        if (!U32(size) || m_rest.size() < size)
            return false;
        v = m_rest.substr(0, size);
        m_rest.remove_prefix(size);
        return true;
    }
    bool Text(std::string& v)
    {
        std::string_view bytes;
        if (!Bytes(bytes))
            return false;
        v.assign(bytes);
        return true;
    }
    bool AtEnd() const { return m_rest.empty(); }
    size_t Left() const { return m_rest.size(); }

private:
    std::string_view m_rest;
};

// Only names a program can give through the registry's calls: a key name
// holding a zero or a backslash, or a value name holding a zero, comes from no
// writer, and the hive file it would be folded into could not be read again.
bool NamesFitHiveFile(const HiveChange& change)
{
    // The length of 2 is needed: without it the literal would end at its leading zero and the
    // search would look for nothing.
    for (const std::string& name : change.path)
        if (name.find_first_of(std::string_view("\0\\", 2)) != std::string::npos)
            return false;
    return change.name.find('\0') == std::string::npos;
}

// Answers the root for a count of 0 and null at the first missing name. The count must not exceed
// the path's length.
HiveKey* JournalWalk(HiveKey& root, const std::vector<std::string>& path, size_t count)
{
    HiveKey* key = &root;
    for (size_t i = 0; i < count && key; ++i)
        key = key->FindChild(path[i]);
    return key;
}

// Keys nest at most this deep below a hive's root: the hive file nests two
// JSON levels a key, and its reader stops at 1,024, so a deeper key made the
// whole file unreadable at the next start.
constexpr size_t kDeepestKey = 500;

// All checks come before the first insertion, so a refused change leaves no half-made path. With
// existing 1 and path A, B, C where A and B are there, the walk stops at A, the loop finds B and
// creates only C.
LONG CreateKeys(HiveKey& root, const HiveChange& change, bool& changed)
{
    // DecodeRecord does not compare this count with the number of names, so it is checked before
    // JournalWalk indexes the path with it.
    if (change.existing > change.path.size())
        return ERROR_INVALID_PARAMETER;
    if (change.path.size() > kDeepestKey)
        return ERROR_BAD_PATHNAME;
    HiveKey* node = JournalWalk(root, change.path, change.existing);
    if (!node)
        return ERROR_KEY_DELETED;
    for (size_t i = change.existing; i < change.path.size(); ++i) {
        HiveKey* child = node->FindChild(change.path[i]);
        if (!child) {
            auto fresh = std::make_unique<HiveKey>();
            fresh->name = change.path[i];
            fresh->keyClass = change.keyClass;
            // Taken before the move below empties `fresh`; the key keeps its address once the map
            // owns it.
            child = fresh.get();
            node->children.emplace(FoldName(fresh->name), std::move(fresh));
            changed = true;
        }
        node = child;
    }
    return ERROR_SUCCESS;
}

LONG DeleteKey(HiveKey& root, const HiveChange& change, bool& changed)
{
    // An empty path means the root, which has no parent to be erased from.
    if (change.path.empty())
        return ERROR_INVALID_PARAMETER;
    HiveKey* parent = JournalWalk(root, change.path, change.path.size() - 1);
    HiveKey* node = parent ? parent->FindChild(change.path.back()) : nullptr;
    if (!node)
        return ERROR_FILE_NOT_FOUND;
    // Only subkeys stop a deletion; the key's values go with it.
    if (!node->children.empty())
        return ERROR_ACCESS_DENIED;
    parent->children.erase(FoldName(change.path.back()));
    changed = true;
    return ERROR_SUCCESS;
}

} // namespace

LONG ApplyChange(HiveKey& root, const HiveChange& change, bool& changed)
{
    changed = false;
    switch (change.kind) {
    case HiveChange::Kind::CreateKey:
        return CreateKeys(root, change, changed);
    case HiveChange::Kind::DeleteKey:
        return DeleteKey(root, change, changed);
    case HiveChange::Kind::SetValue:
    case HiveChange::Kind::DeleteValue:
        break;
    default:
        return ERROR_INVALID_PARAMETER;
    }
    HiveKey* node = JournalWalk(root, change.path, change.path.size());
    if (!node)
        return ERROR_KEY_DELETED;
    if (change.kind == HiveChange::Kind::DeleteValue) {
        if (!node->EraseValue(change.name))
            return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    }
    // The look-up ignores case and an existing value keeps its name and position: setting "PATH"
    // over "Path" replaces type and data but still lists "Path".
    HiveValue* value = node->FindValue(change.name);
    if (!value)
        value = &node->AddValue(HiveValue { change.name, change.type, {} });
    value->type = change.type;
    value->data = change.data;
    changed = true;
    return ERROR_SUCCESS;
}

uint64_t HashBytes(std::string_view bytes)
{
    uint64_t hash = 14695981039346656037ull;
    // The cast to unsigned char keeps bytes of 0x80 and above from being sign-extended, which
    // would give another hash.
    for (char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

std::string JournalHeader(uint64_t hiveSize, uint64_t hiveHash)
{
    std::string header(kMagic, sizeof kMagic);
    PutU64(header, hiveSize);
    PutU64(header, hiveHash);
    // The hash is computed before it is appended, so it covers the first 24 bytes and brings the
    // header to 32.
    PutU64(header, HashBytes(header));
    return header;
}

JournalHeaderState CheckJournalHeader(std::string_view bytes, uint64_t hiveSize, uint64_t hiveHash)
{
    bytes = bytes.substr(0, kJournalHeaderSize);
    // Zeros are looked for before the magic is compared, otherwise a zeroed header would count as
    // damaged.
    if (bytes.size() < kJournalHeaderSize || bytes.find_first_not_of('\0') == std::string_view::npos)
        return JournalHeaderState::Incomplete;
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 || U64At(bytes, 24) != HashBytes(bytes.substr(0, 24)))
        return JournalHeaderState::Damaged;
    return U64At(bytes, 8) == hiveSize && U64At(bytes, 16) == hiveHash ? JournalHeaderState::Matches
                                                                        : JournalHeaderState::OtherFile;
}

// Writes every field whatever the kind, so with no names and empty parts the payload is 25 bytes
// and the record 37. The caller must stay within the limits DecodeRecord enforces, or the record
// reads back as damaged.
std::string EncodeRecord(const HiveChange& change)
{
    std::string payload;
    payload += static_cast<char>(change.kind);
    PutU32(payload, change.existing);
    PutU32(payload, static_cast<uint32_t>(change.path.size()));
    for (const std::string& name : change.path)
        PutBytes(payload, name.data(), name.size());
    PutBytes(payload, change.name.data(), change.name.size());
    PutU32(payload, change.type);
    PutBytes(payload, change.data.data(), change.data.size());
    PutBytes(payload, change.keyClass.data(), change.keyClass.size());

    std::string record;
    record.reserve(kRecordHeaderSize + payload.size());
    PutU32(record, static_cast<uint32_t>(payload.size()));
    PutU64(record, HashBytes(payload));
    record += payload;
    return record;
}

// Sets `used` only for a complete record; after damage `change` may be partly filled.
RecordState DecodeRecord(std::string_view bytes, HiveChange& change, size_t& used)
{
    if (bytes.size() < kRecordHeaderSize)
        return RecordState::Incomplete;
    const uint32_t size = U32At(bytes, 0);
    // Tested before the length, so that a senseless size is not taken for a record cut short.
    if (size == 0 || size > kLargestRecord)
        return RecordState::Damaged;
    if (bytes.size() - kRecordHeaderSize < size)
        return RecordState::Incomplete;
    const std::string_view payload = bytes.substr(kRecordHeaderSize, size);
    if (U64At(bytes, 4) != HashBytes(payload))
        return RecordState::Damaged;

    change = HiveChange();
    Reader in(payload);
    uint8_t kind;
    uint32_t names;
    std::string_view data;
    // A name takes its size and at least one byte: a count the bytes left
    // cannot hold is damage. Room is made for each name only once it is read,
    // never for what the count claims.
    constexpr size_t kSmallestName = 5;
    // With 20 bytes left, at most 4 names are accepted.
    if (!in.U8(kind) || kind < 1 || kind > 4 || !in.U32(change.existing) || !in.U32(names)
        || names > in.Left() / kSmallestName)
        return RecordState::Damaged;
    change.kind = static_cast<HiveChange::Kind>(kind);
    for (uint32_t i = 0; i < names; ++i) {
        std::string name;
        if (!in.Text(name) || name.empty())
            return RecordState::Damaged;
        change.path.push_back(std::move(name));
    }
    // Bytes left over inside the payload are damage too, even though the hash matched.
    if (!in.Text(change.name) || !in.U32(change.type) || !in.Bytes(data) || !in.Text(change.keyClass) || !in.AtEnd())
        return RecordState::Damaged;
    if (!NamesFitHiveFile(change))
        return RecordState::Damaged;
    change.data.assign(data.begin(), data.end());
    used = kRecordHeaderSize + size;
    return RecordState::Complete;
}

} // namespace lum::registry
