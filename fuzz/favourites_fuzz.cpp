// Fuzzes the reader of the favourite pens and texts ("mypen.dat",
// "mytext.dat"), files the suite's other programs write too: the first byte of
// an input picks the file, the rest is its content. What the store reads it
// writes again, and reads back the same favourites.
#include "fuzz_home.h"

#include "editor/EditDataStore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace lum::editor;

namespace {

// FuzzHome runs before the first Instance call, so the store finds the private home already named
// in the environment.
EditDataStore& Store()
{
    FuzzHome();
    return EditDataStore::Instance();
}

// Writes the lowest byte first: 0x00FFFFFF becomes FF FF FF 00.
void Put(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// The length in bytes goes before the text, with no terminator; an empty text is just four zero
// bytes.
void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    Put(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Copies the items of category 0 into a new list, so the result stays as it was when the store
// reloads.
template <typename Item> std::vector<Item> Favourites(const std::vector<Item>& all)
{
    std::vector<Item> saved;
    for (const Item& item : all)
        if (item.category == 0)
            saved.push_back(item);
    return saved;
}

} // namespace

std::vector<std::vector<uint8_t>> LumFuzzSeeds()
{
    // The leading byte is not file content: an even value picks the pens, an odd one the texts.
    std::vector<uint8_t> pens { 0 };
    Put(pens, EditDataStore::kMagic);
    Put(pens, 2);
    for (const char* texture : { "/textures/Cloth.png", "" }) {
        for (uint32_t v : { uint32_t(GlyphTag("PNAB")), 300u, 40u, 0x00FFFFFFu, 0xFF112233u, 4u, 0u })
            Put(pens, v);
        PutText(pens, texture);
    }
    std::vector<uint8_t> texts { 1 };
    Put(texts, EditDataStore::kMagic);
    Put(texts, 0);
    Put(texts, 1);
    for (uint32_t v : { 700u, 0xFF0000FFu, 34u, 0u, 1u, 0u, 0u, 1u, 100u, uint32_t(-20), 0u, 100u, 0u, 0u, 0u, 5u,
                        0xFF0000FFu, 0xFFFF0000u, 0u, 20u, 0u, 2700u, uint32_t(GlyphTag("GETX")) })
        Put(texts, v);
    for (const char* face : { "DejaVu Sans", "DejaVu Serif" }) {
        std::string field(face);
        // Each face fills a fixed 32 bytes: "DejaVu Sans" has 11 characters and gets 21 zero
        // bytes.
        field.resize(32, '\0');
        texts.insert(texts.end(), field.begin(), field.end());
    }
    PutText(texts, "/textures/Linen.png");
    Put(texts, 1);
    return { pens, texts };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    EditDataStore& store = Store();
    // Only the lowest bit counts, so mutated first bytes still reach one of the two readers.
    const bool pens = (data[0] & 1) == 0;
    const std::string path = pens ? store.PenFilePath() : store.TextFilePath();
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    if (pens) {
        const std::vector<PenItem> read = Favourites(store.ReloadPens());
        if (!read.empty() && store.SavePens()) {
            // The counts are compared before the loop, because it indexes both lists with the same
            // i.
            const std::vector<PenItem> again = Favourites(store.ReloadPens());
            if (again.size() != read.size())
                std::abort();
            // Pens of kind PNAP count towards the size check but are left out of the style
            // comparison.
            for (size_t i = 0; i < read.size(); ++i)
                if (read[i].pen.kind != GlyphTag("PNAP") && !EditDataStore::PenStyleEquals(read[i].pen, again[i].pen))
                    std::abort();
        }
        // The store is a single object shared by all inputs, so its list is emptied before the
        // next one.
        store.pens.clear();
    } else {
        const std::vector<TextItem> read = Favourites(store.ReloadTexts());
        if (!read.empty() && store.SaveTexts()) {
            const std::vector<TextItem> again = Favourites(store.ReloadTexts());
            if (again.size() != read.size())
                std::abort();
            for (size_t i = 0; i < read.size(); ++i) {
                // A face fills at most 31 bytes of its field when written.
                TextItem expected = read[i];
                // A face read with 32 characters comes back with 31, so both names are cut before
                // comparing.
                expected.face1 = expected.face1.substr(0, 31), expected.face2 = expected.face2.substr(0, 31);
                if (!EditDataStore::TextStyleEquals(expected, again[i]))
                    std::abort();
            }
        }
        store.texts.clear();
    }
    // Both names are removed so that no file carries over into the next input.
    std::remove(path.c_str());
    std::remove((path + ".damaged").c_str());
    return 0;
}
