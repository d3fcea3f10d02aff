// Writes the layout templates the program ships into a folder:
// "lum_shipped_templates <folder>". Each template is written by the program's
// own template writer, so the files are always what its reader reads, with
// an enhanced metafile beside it for the template grid's picture: a white
// sheet with the frames outlined in grey. The folder's older templates and
// masks are removed first, so a template dropped from the set does not linger.
#include "print/LabelTemplate.h"

#include "gdi.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using lum::print::LabelTemplate;
using lum::print::TemplateLayoutRecord;
using lum::print::TemplateSlotRecord;

namespace {

constexpr const char* kMaker = "Lumarchive";

struct Box {
    int32_t left, top, width, height; // 1/100 mm
};

struct Paper {
    const char* sizeName;
    const char* typeName;
    int32_t width, height;
};

struct Layout {
    const char* file;
    const char* model;
    const char* number;
    Paper paper;
    std::vector<Box> frames;
};

constexpr Paper kA4 { "A4", "Photo", 21000, 29700 };
constexpr Paper kLetter { "Letter", "Photo", 21590, 27940 };
constexpr Paper kPhoto10x15 { "10 x 15 cm", "Glossy", 10000, 15000 };

// Framed layouts keep 10 mm from every edge, clear of any printer's margins,
// and 5 mm between frames; frames are close to the 2:3 of most photos.
constexpr int32_t kMargin = 1000;
constexpr int32_t kGap = 500;

std::vector<Box> Grid(const Paper& paper, int columns, int rows)
{
    const int32_t width = (paper.width - 2 * kMargin - (columns - 1) * kGap) / columns;
    const int32_t height = (paper.height - 2 * kMargin - (rows - 1) * kGap) / rows;
    std::vector<Box> frames;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            frames.push_back({ kMargin + column * (width + kGap), kMargin + row * (height + kGap), width, height });
    return frames;
}

std::vector<Box> WholeSheet(const Paper& paper) { return { { 0, 0, paper.width, paper.height } }; }

// File names keep the grid's order (it lists a folder by name).
std::vector<Layout> ShippedLayouts()
{
    return {
        { "01-A4-one", "One photo", "A4 1-up", kA4, Grid(kA4, 1, 1) },
        { "02-A4-two", "Two photos", "A4 2-up", kA4, Grid(kA4, 1, 2) },
        { "03-A4-four", "Four photos", "A4 4-up", kA4, Grid(kA4, 2, 2) },
        { "04-A4-borderless", "Full page", "A4 borderless", kA4, WholeSheet(kA4) },
        { "05-Letter-one", "One photo", "Letter 1-up", kLetter, Grid(kLetter, 1, 1) },
        { "06-Letter-two", "Two photos", "Letter 2-up", kLetter, Grid(kLetter, 1, 2) },
        { "07-Letter-four", "Four photos", "Letter 4-up", kLetter, Grid(kLetter, 2, 2) },
        { "08-Letter-borderless", "Full page", "Letter borderless", kLetter, WholeSheet(kLetter) },
        { "09-10x15-borderless", "Borderless photo", "10 x 15 cm", kPhoto10x15, WholeSheet(kPhoto10x15) },
    };
}

// ---- the mask: an enhanced metafile of the few records the template grid plays

// One logical unit is 0.1 mm: the reference device has 10 pixels a millimetre.
constexpr int32_t kUnitsPerMm = 10;
constexpr COLORREF kOutline = RGB(128, 128, 128);
constexpr COLORREF kSheet = RGB(255, 255, 255);
constexpr DWORD kStockObject = 0x80000000u;

class MaskWriter {
public:
    explicit MaskWriter(const Paper& paper)
    {
        ENHMETAHEADER header;
        const LONG right = paper.width * kUnitsPerMm / 100, bottom = paper.height * kUnitsPerMm / 100;
        header.rclBounds = RECT { 0, 0, right - 1, bottom - 1 };
        // The player fits this frame to the picture's box: the sheet fills it.
        header.rclFrame = RECT { 0, 0, paper.width, paper.height };
        header.szlDevice = SIZE { 100 * kUnitsPerMm, 100 * kUnitsPerMm };
        header.szlMillimeters = SIZE { 100, 100 };
        header.szlMicrometers = SIZE { 100000, 100000 };
        header.nHandles = 3; // the metafile itself, the pen, the brush
        Append(&header, sizeof header);
    }

    MaskWriter& Record(DWORD type, std::vector<DWORD> fields)
    {
        const DWORD head[2] = { type, DWORD(8 + 4 * fields.size()) };
        Append(head, sizeof head);
        Append(fields.data(), 4 * fields.size());
        ++m_records;
        return *this;
    }
    MaskWriter& Rectangle(const Box& box)
    {
        auto units = [](int32_t hundredths) { return DWORD(hundredths * kUnitsPerMm / 100); };
        return Record(EMR_RECTANGLE, { units(box.left), units(box.top), units(box.left + box.width),
                                       units(box.top + box.height) });
    }

    // Ends with EMR_EOF and completes the header's byte and record counts.
    std::vector<BYTE> Bytes()
    {
        Record(EMR_EOF, { 0, 0, 20 });
        ENHMETAHEADER header;
        std::memcpy(&header, m_bytes.data(), sizeof header);
        header.nBytes = DWORD(m_bytes.size());
        header.nRecords = m_records + 1;
        std::vector<BYTE> bytes = m_bytes;
        std::memcpy(bytes.data(), &header, sizeof header);
        return bytes;
    }

private:
    void Append(const void* data, size_t size)
    {
        const auto* p = static_cast<const BYTE*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
    }

    std::vector<BYTE> m_bytes;
    DWORD m_records { 0 };
};

std::vector<BYTE> Mask(const Layout& layout)
{
    MaskWriter mask(layout.paper);
    // A pen of 0.5 mm: 1 is the pen's table index, 2 the brush's.
    mask.Record(EMR_CREATEPEN, { 1, PS_SOLID, DWORD(kUnitsPerMm / 2), 0, kOutline })
        .Record(EMR_SELECTOBJECT, { 1 })
        .Record(EMR_CREATEBRUSHINDIRECT, { 2, BS_SOLID, kSheet, 0 })
        .Record(EMR_SELECTOBJECT, { 2 })
        .Rectangle({ 0, 0, layout.paper.width, layout.paper.height })
        .Record(EMR_SELECTOBJECT, { kStockObject | NULL_BRUSH });
    for (const Box& frame : layout.frames)
        mask.Rectangle(frame);
    return mask.Bytes();
}

bool WriteFile(const fs::path& path, const std::vector<BYTE>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

bool WriteTemplate(const fs::path& folder, const Layout& layout)
{
    TemplateLayoutRecord record;
    record.maker = kMaker;
    record.model = layout.model;
    record.modelNumber = layout.number;
    record.width = layout.paper.width;
    record.height = layout.paper.height;
    int32_t group = 0;
    for (const Box& box : layout.frames) {
        auto frame = std::make_unique<TemplateSlotRecord>();
        frame->group = group++;
        frame->centerX = box.left + box.width / 2;
        frame->centerY = box.top + box.height / 2;
        frame->width = box.width;
        frame->height = box.height;
        record.frames.Append(std::move(frame));
    }
    LabelTemplate writer;
    writer.paperSizeName = layout.paper.sizeName;
    writer.paperTypeName = layout.paper.typeName;
    const fs::path xml = folder / (std::string(layout.file) + ".xml");
    // The writer names the mask after the template file.
    return writer.WriteXml(&record, xml.c_str()) && WriteFile(folder / (std::string(layout.file) + ".emf"), Mask(layout));
}

bool ClearFolder(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return false;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path extension = it->path().extension();
        if (it->is_regular_file(error) && (extension == ".xml" || extension == ".emf") && !fs::remove(it->path(), error))
            return false;
    }
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <template folder>\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    if (!ClearFolder(folder)) {
        std::fprintf(stderr, "%s: cannot prepare %s\n", argv[0], folder.c_str());
        return 1;
    }
    for (const Layout& layout : ShippedLayouts())
        if (!WriteTemplate(folder, layout)) {
            std::fprintf(stderr, "%s: cannot write %s in %s\n", argv[0], layout.file, folder.c_str());
            return 1;
        }
    return 0;
}
