// Fuzzes the settings hive's journal, "registry.json.journal" beside the
// user's settings: an input is a hive file's text, a NUL, then the journal's
// records. The text is read as the hive file (an empty tree when it is
// refused); each record is sealed with its own size and hash, as a writer
// (or someone who means harm) would, so that the decoder's checks of its
// fields are reached, then applied to the tree as a reader catches up; the
// tree is written as a hive file again, which must read back.
#include "registry/HiveFile.h"
#include "registry/HiveJournal.h"
#include "winerror.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace lum::registry;

namespace {

void PutU32(std::string& out, uint32_t v)
{
    out.append(reinterpret_cast<const char*>(&v), 4);
}

// A record around the payload, with the size and hash a writer gives it.
std::string Sealed(std::string_view payload)
{
    std::string record;
    PutU32(record, uint32_t(payload.size()));
    const uint64_t hash = HashBytes(payload);
    record.append(reinterpret_cast<const char*>(&hash), 8);
    record.append(payload);
    return record;
}

std::string Payload(const std::string& record)
{
    return record.substr(12);
}

} // namespace

std::vector<std::vector<uint8_t>> LumFuzzSeeds()
{
    HiveKey root;
    std::string error;
    const std::string hive = "{ \"format\": \"lumarchive-registry\", \"version\": 1, \"root\": { \"name\": \"\", "
                             "\"keys\": [ { \"name\": \"Software\", \"values\": [ { \"name\": \"Size\", "
                             "\"type\": \"REG_DWORD\", \"dword\": 7 } ] } ] } }";
    std::string input = hive + '\0';
    HiveChange create;
    create.kind = HiveChange::Kind::CreateKey;
    create.path = { "Software", "Velk", "Lumarchive" };
    create.existing = 1;
    create.keyClass = "class";
    HiveChange set;
    set.kind = HiveChange::Kind::SetValue;
    set.path = { "Software", "Velk", "Lumarchive" };
    set.name = "LogFileName";
    set.type = 1;
    set.data = { 'a', '.', 'f', 'w', 's', 0 };
    HiveChange erase;
    erase.kind = HiveChange::Kind::DeleteValue;
    erase.path = { "Software" };
    erase.name = "Size";
    HiveChange drop;
    drop.kind = HiveChange::Kind::DeleteKey;
    drop.path = { "Software", "Velk", "Lumarchive" };
    // Each payload is given with its length before it: the harness seals it.
    for (const HiveChange* change : { &create, &set, &erase, &drop }) {
        const std::string payload = Payload(EncodeRecord(*change));
        PutU32(input, uint32_t(payload.size()));
        input += payload;
    }
    return { std::vector<uint8_t>(input.begin(), input.end()) };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t nul = all.find('\0');
    const std::string hive(all.substr(0, nul));
    std::string_view rest = nul == std::string_view::npos ? std::string_view() : all.substr(nul + 1);

    HiveKey root;
    std::string error;
    if (!ParseHive(hive, root, error))
        root = HiveKey();

    // The records as they arrive, then as the journal holds them sealed.
    std::string journal;
    while (rest.size() >= 4) {
        uint32_t length;
        std::memcpy(&length, rest.data(), 4);
        rest.remove_prefix(4);
        const std::string_view payload = rest.substr(0, length);
        rest.remove_prefix(payload.size());
        journal += Sealed(payload);
    }
    std::string_view records(journal);
    while (!records.empty()) {
        HiveChange change;
        size_t used = 0;
        if (DecodeRecord(records, change, used) != RecordState::Complete)
            break;
        bool changed = false;
        if (ApplyChange(root, change, changed) != ERROR_SUCCESS)
            break;
        records.remove_prefix(used);
    }

    const std::string written = SerializeHive(root);
    HiveKey again;
    if (!ParseHive(written, again, error) || SerializeHive(again) != written)
        std::abort();
    return 0;
}
