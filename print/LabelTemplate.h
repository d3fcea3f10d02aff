// Label and layout templates: one printed sheet (paper, the product it was
// designed for, the mask artwork) with the frames photos are placed in. Stored
// as UTF-16 XML files ("label_template") beside their ".emf" masks; the older
// compact "TMP" form, which embeds its mask, can be read and converted.
//
// Lengths are in 1/100 mm, angles in tenths of a degree. Records are built
// once by a reader and then only read; no lock.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace lum::print {

// One frame. Width and height are the frame's own, unrotated size: a frame at
// 900 or 2700 occupies a box of height x width on the page.
class TemplateSlotRecord {
public:
    virtual ~TemplateSlotRecord() = default;

    // The page-aligned box of the frame; sides beyond a RECT's range are kept
    // at its ends.
    void GetBounds(RECT* rect) const;
    // Which page edges (1 left, 2 top, 4 right, 8 bottom) the box lies within
    // 5 units of; 0 for a null page rectangle.
    int EdgeFlags(const RECT* pageRect) const;

    static constexpr int32_t kTmpSize = 36;
    // Appends the 36-byte record; advances the running offset.
    void WriteTmp(std::vector<BYTE>& buffer, uint32_t* runningOffset) const;
    // From a frame record of `size` bytes (32 leaves the group 0).
    bool ReadTmp(const BYTE* record, size_t size);

    int32_t group { 0 };
    int32_t kind { 0 };
    int32_t angle { 0 };
    int32_t centerX { 0 };
    int32_t centerY { 0 };
    int32_t width { 0 };
    int32_t height { 0 };
};

// The frames in order. Removing leaves a hole that iteration skips.
class TemplateSlotList {
public:
    void Append(std::unique_ptr<TemplateSlotRecord> slot);
    void Remove(size_t position);
    // Live frames.
    size_t GetCount() const;
    // Positions, holes included.
    size_t GetSize() const { return m_slots.size(); }
    // Null for a hole or beyond the end.
    TemplateSlotRecord* GetAt(size_t position) const;
    // The live frames in order.
    std::vector<TemplateSlotRecord*> GetLive() const;

private:
    std::vector<std::unique_ptr<TemplateSlotRecord>> m_slots;
};

class TemplateLayoutRecord {
public:
    virtual ~TemplateLayoutRecord() = default;

    // Some frame's box lies on an edge of the paper (borderless geometry).
    bool TouchesPageEdge() const;

    // Size of the TMP layout record this template writes.
    uint32_t GetTmpSize() const;
    // Appends the layout record at the running offset (the mask file named by
    // the mask path wins over the embedded bytes); answers the position after it.
    uint32_t WriteTmp(std::vector<BYTE>& buffer, uint32_t* runningOffset) const;
    // From the bytes read from file offset `blockOffset` on (the record first);
    // every text and the mask must lie inside them.
    bool ReadTmp(const BYTE* block, size_t size, uint32_t blockOffset);

    int32_t kindFlags { 0 };
    int32_t width { 0 };
    int32_t height { 0 };
    std::string maker;
    std::string model;
    std::string modelNumber;
    std::string paperSizeName;
    std::string maskPath;
    TemplateSlotList frames;
    std::vector<BYTE> embeddedMask;
    int32_t paperSizeCode { 16 };   // A4
    int32_t paperTypeCode { 8 };    // Glossy
    int32_t printerMakerCode { 2 }; // All

private:
    std::vector<BYTE> ReadMaskFile() const;
};

class TemplateHolder {
public:
    // Replaces the held record by a new one read from the XML file; the new
    // record stays held even when reading failed.
    bool LoadXml(const char* path);
    void Replace(std::unique_ptr<TemplateLayoutRecord> record) { m_record = std::move(record); }
    TemplateLayoutRecord* Get() const { return m_record.get(); }

private:
    std::unique_ptr<TemplateLayoutRecord> m_record;
};

// Reader and writer of template files.
class LabelTemplate {
public:
    virtual ~LabelTemplate() = default;

    // Fills a fresh record from an XML file: FALSE for an unreadable file, a
    // root other than "label_template", a version below 2.0, or damage: elements
    // nested far deeper than a template's, more frames than a sheet can hold
    // (series multiplied out), or a frame larger than 10 m or placed farther.
    // A refused template keeps no frames.
    virtual bool ReadXml(TemplateLayoutRecord* record, const char* path);
    // Reads a TMP file and writes its template as XML; FALSE when the file
    // cannot be read or holds no template.
    virtual bool ConvertTmpToXml(const char* tmpPath, const char* xmlPath);
    virtual bool WriteXml(const TemplateLayoutRecord* record, const char* path);
    // Writes the mask embedded in a TMP file to an EMF file.
    virtual bool ExtractTmpMask(const char* tmpPath, const char* emfPath);
    // FALSE when the record carries no embedded mask or the write fails.
    virtual bool SaveMaskEmf(const TemplateLayoutRecord* record, const char* emfPath);

    // Used only when writing XML.
    std::string paperSizeName { "A4" };
    std::string paperTypeName { "Inkjet" };
    std::string supportedPrinter { "All" };
};

// Reads a TMP template starting at the file's current position; on success
// the holder's record is replaced. Offsets and lengths are checked against
// the file, so a damaged file loads nothing.
bool ReadTemplateTmp(TemplateHolder& holder, std::FILE* file);

// Code tables (single bits, so that sets combine). An unknown or empty name is 1.
int PaperSizeCode(const char* name);
int PaperTypeCode(const char* name);
int PrinterMakerCode(const char* name);
int FrameKindFlag(int kind);

// A 32-bit little-endian word from the start of a file.
bool IsTemplateSignature(uint32_t word);
bool IsDesignSignature(uint32_t word);
bool IsQkudSignature(uint32_t word);

// Template paper sizes (PaperSizeCode) and paper types (PaperTypeCode).
enum PaperSize : int32_t {
    kPaperOthers = 1, kPaperLetter = 2, kPaperLegal = 4, kPaperA3 = 8, kPaperA4 = 16, kPaperA5 = 32,
    kPaperA6 = 64, kPaperB3 = 128, kPaperB4 = 256, kPaperB5 = 512, kPaperB6 = 1024,
    kPaperJapanesePostcard = 2048, kPaperL = 4096, kPaper2L = 8192, kPaperVelk1Small = 16384,
    kPaperVelk1Postcard = 32768, kPaperDiskTray = 65536,
};
enum PaperType : int32_t {
    kTypeOthers = 1, kTypeStandard = 2, kTypeInkjet = 4, kTypeGlossy = 8, kTypePhoto = 16, kTypeMat = 32,
    kTypeGlossyFilm = 64, kTypeTransparency = 128, kTypeDiskTray = 256, kTypeInkjetPostcard = 512,
    kTypeTransfer = 1024, kTypeProPhoto = 2048,
};

} // namespace lum::print
