// Fuzzes the reader of the import log, the hidden file an import leaves on a
// card: every input is the log of a card folder, read as an import reads it
// (quietly), then asked about each file it lists as a card listing asks.
#include "fuzz_home.h"

#include "env/RegKey.h"
#include "import/ImportLog.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kLogName = "fuzzer.fws";

// Makes the card folder once per process, at the first call. The log's name is stored in the
// settings before any ImportLog is built, so that it matches the name inside the seed.
const std::string& Card()
{
    static const std::string card = [] {
        FuzzHome();
        RegKey(RegKey::UserProgramVersion, "Acquire").SetString("LogFileName", kLogName);
        return FuzzFolder("card");
    }();
    return card;
}

// Low byte first; anything above 16 bits is dropped.
void PutU16(std::vector<uint8_t>& out, size_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Writes a byte count, then each char widened to two bytes, then a two-byte terminator that the
// count includes: "IMG_0001.JPG" has 12 chars and so a count of 26. The bytes of a UTF-8 sequence
// are widened one by one, not decoded.
void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    PutU16(out, text.size() * 2 + 2);
    for (char c : text)
        out.push_back(uint8_t(c)), out.push_back(0);
    out.push_back(0), out.push_back(0);
}

} // namespace

std::vector<std::vector<uint8_t>> LumFuzzSeeds()
{
    std::vector<uint8_t> log { 0xF7, 2 };
    PutText(log, kLogName);
    for (const char* folder : { "/DCIM/100ABCDE/", "/DCIM/101ABCDE/" }) {
        log.push_back(0xC3), log.push_back(0);
        PutText(log, folder);
        for (const char* name : { "IMG_0001.JPG", "IMG_0002.JPG", "\xC3\xA9t\xC3\xA9.jpg" }) {
            const uint8_t head[24] = { 0xE2, 0, 0, 0, 0x10, 0x27, 0, 0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0xD8, 0x01,
                                       0x88, 0x77, 0x66, 0x55, 0, 0, 0xD9, 0x01 };
            log.insert(log.end(), head, head + 24);
            // A file's name has two zero bytes between its count and its characters, unlike the
            // log and folder names, so the text is built apart and inserted in two pieces.
            std::vector<uint8_t> text;
            PutText(text, name);
            log.insert(log.end(), text.begin(), text.begin() + 2);
            log.push_back(0), log.push_back(0);
            log.insert(log.end(), text.begin() + 2, text.end());
        }
    }
    return { log };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImportLog log(Card().c_str());
    // The path is asked of the log itself, and "wb" empties the file, so nothing of a longer
    // earlier input remains.
    if (std::FILE* file = std::fopen(log.GetLogPath().c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    if (log.Load(true)) {
        WIN32_FIND_DATA listed {};
        for (const ImportLogEntry& entry : log.GetEntries()) {
            // Size and dates come from the entry itself, so the lookup gets values that agree with
            // the log.
            listed.nFileSizeLow = entry.size;
            listed.ftCreationTime = entry.creation;
            listed.ftLastWriteTime = entry.lastWrite;
            log.Contains(entry.FullPath().c_str(), listed);
        }
    }
    return 0;
}
