// Fuzzes the reader of print templates in the older compact TMP form, which
// embeds its mask: every input is read and its frames put to the edge test,
// then converted to the XML form and its mask extracted as the converter
// does, and what was converted is read back.
#include "fuzz_home.h"

#include "print/LabelTemplate.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace lum::print;

namespace {

const std::string& Folder()
{
    static const std::string folder = FuzzFolder("tmp-templates");
    return folder;
}

void Put(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    std::memcpy(out.data() + at, &value, 4);
}

// A TMP file: header, directory, the layout record, then its frames.
std::vector<uint8_t> TmpFile(const TemplateLayoutRecord& record)
{
    const std::vector<TemplateSlotRecord*> frames = record.frames.GetLive();
    const uint32_t entries = uint32_t(1 + frames.size());
    uint32_t offset = 16 + entries * 16;
    std::vector<uint8_t> body(offset);
    const uint32_t layoutOffset = offset;
    record.WriteTmp(body, &offset);
    const uint32_t layoutLength = offset - layoutOffset;
    std::vector<uint32_t> frameOffsets;
    for (const TemplateSlotRecord* frame : frames) {
        frameOffsets.push_back(offset);
        frame->WriteTmp(body, &offset);
    }
    std::memcpy(body.data(), "TMP2", 4);
    Put(body, 4, 1), Put(body, 8, 0), Put(body, 12, entries);
    Put(body, 16, 257), Put(body, 20, layoutOffset), Put(body, 24, uint32_t(frames.size())), Put(body, 28, layoutLength);
    for (size_t i = 0; i < frames.size(); ++i) {
        const size_t at = 32 + i * 16;
        Put(body, at, 258), Put(body, at + 4, frameOffsets[i]), Put(body, at + 8, 1), Put(body, at + 12, 36);
    }
    return body;
}

} // namespace

std::vector<std::vector<uint8_t>> LumFuzzSeeds()
{
    TemplateLayoutRecord record;
    record.width = 10000, record.height = 14800;
    record.maker = "Velk";
    record.model = "Card";
    record.modelNumber = "7";
    record.paperSizeName = "L";
    record.embeddedMask = { 1, 0, 0, 0, 'E', 'M', 'F', 0 };
    for (int i = 0; i < 3; ++i) {
        auto slot = std::make_unique<TemplateSlotRecord>();
        slot->group = i, slot->kind = 100 * i, slot->angle = i == 1 ? 900 : 0;
        slot->centerX = 1000 + 3000 * i, slot->centerY = 2000, slot->width = 2500, slot->height = 1500;
        record.frames.Append(std::move(slot));
    }
    return { TmpFile(record) };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string tmp = Folder() + "/fuzz.tmp", xml = Folder() + "/fuzz.xml", emf = Folder() + "/fuzz.emf";
    if (std::FILE* file = std::fopen(tmp.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    if (std::FILE* file = std::fopen(tmp.c_str(), "rb")) {
        TemplateHolder holder;
        if (ReadTemplateTmp(holder, file))
            holder.Get()->TouchesPageEdge();
        std::fclose(file);
    }
    LabelTemplate converter;
    converter.ExtractTmpMask(tmp.c_str(), emf.c_str());
    if (converter.ConvertTmpToXml(tmp.c_str(), xml.c_str())) {
        TemplateLayoutRecord converted;
        if (converter.ReadXml(&converted, xml.c_str()))
            converted.TouchesPageEdge();
    }
    std::remove(xml.c_str());
    return 0;
}
