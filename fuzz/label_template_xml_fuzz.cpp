// Fuzzes the reader of print templates in their XML form, files the print
// wizard finds in its template folder: every input is read as the template
// grid reads it, and a template it accepts has its frames' boxes, its edge
// test and the layout's frame rectangles worked out as printing does.
#include "fuzz_home.h"

#include "print/LabelTemplate.h"
#include "print/PrintCore.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace lum::print;

namespace {

const std::string& TemplatePath()
{
    static const std::string path = FuzzFolder("templates") + "/fuzz.xml";
    return path;
}

std::vector<uint8_t> Seed(const std::string& groups)
{
    const std::string text = "<?xml version=\"1.0\"?><label_template version=\"2.0\"><maker>Velk</maker>"
                             "<model number=\"7\">Card</model><paper size=\"A4\" width=\"21000\" height=\"29700\" "
                             "type=\"Photo\"/><support_printer type=\"Epson\"/><mask_emf path=\"card.emf\"/>"
        + groups + "</label_template>";
    return { text.begin(), text.end() };
}

} // namespace

std::vector<std::vector<uint8_t>> LumFuzzSeeds()
{
    return {
        Seed("<frame_group id=\"4\"><frame_group_series row=\"2\" column=\"3\" horizontal_space=\"100\" "
             "vertical_space=\"0\"/><frame type=\"100\"><origin left=\"1000\" top=\"2000\" angle=\"0\"/>"
             "<size width=\"5000\" height=\"3000\"/></frame></frame_group>"),
        Seed("<frame_group id=\"1\"><frame type=\"300\"><origin left=\"0\" top=\"0\" angle=\"900\"/>"
             "<size width=\"29700\" height=\"21000\"/></frame></frame_group><frame_group id=\"2\"><frame type=\"0\">"
             "<origin left=\"3000\" top=\"3000\" angle=\"2700\"/><size width=\"15000\" height=\"20000\"/></frame>"
             "</frame_group>"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (std::FILE* file = std::fopen(TemplatePath().c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    TemplateLayoutRecord record;
    if (!LabelTemplate().ReadXml(&record, TemplatePath().c_str()))
        return 0;
    const std::vector<TemplateSlotRecord*> frames = record.frames.GetLive();
    for (const TemplateSlotRecord* frame : frames) {
        RECT box;
        frame->GetBounds(&box);
    }
    volatile bool borderless = record.TouchesPageEdge();
    (void)borderless;
    static PrintCore core;
    std::vector<RECT> rects;
    core.ComputeFrameRects(frames, rects);
    return 0;
}
