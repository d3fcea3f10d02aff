/*
 * Moves label templates between their XML and binary TMP forms, with TemplateLayoutRecord as the
 * common in-memory shape. LabelTemplate::ReadXml fills a record from the document tree,
 * multiplying out each group's series into single frames. ReadTemplateTmp walks a directory of
 * entries, reads a layout together with its frames as one block and lets the records' ReadTmp
 * parse it. ConvertTmpToXml joins the two by handing the loaded record to WriteXml, while the mask
 * goes out separately through SaveMaskEmf. The name tables near the end turn XML attribute values
 * into the record's bit codes.
 */
#include "print/LabelTemplate.h"

#include "env/PathFunctions.h"
#include "env/XmlDocument.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lum::print {
namespace {

constexpr uint32_t kLayoutKind = 257;
constexpr uint32_t kFrameKind = 258;
// Fifteen 32-bit words: record size, kind, width and height, then five pairs of length and offset
// (four texts and the mask) in bytes 16 to 55, and the frame-kind flags at byte 56.
constexpr uint32_t kLayoutHeaderSize = 60;
// A template is a sheet of artwork and a few frames; anything larger is damage.
constexpr uint32_t kMaxTmpRecord = 64u << 20;
// At 16 bytes an entry this holds the directory to 1 MiB.
constexpr uint32_t kMaxDirectoryEntries = 1u << 16;

uint32_t ReadLe32(const BYTE* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Grows the buffer with zeros when the word would end past it, so fields can be written in any
// order. The value 257 is stored as the bytes 1, 1, 0, 0.
void WriteLe32(std::vector<BYTE>& buffer, size_t at, uint32_t value)
{
    if (buffer.size() < at + 4)
        buffer.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        buffer[at + size_t(i)] = BYTE(value >> (8 * i));
}

// Text that does not begin with a number gives 0, and anything after the digits is dropped: "12mm"
// gives 12. Callers therefore cannot tell a malformed value from a real 0.
int32_t ToInt(const std::string& text)
{
    return int32_t(std::strtol(text.c_str(), nullptr, 10));
}

std::string Attribute(const XmlDomNode& node, const char* name)
{
    return XmlNode(node).GetAttribute(name);
}

int32_t IntAttribute(const XmlDomNode& node, const char* name)
{
    return ToInt(Attribute(node, name));
}

XmlDomNode FirstBelow(const XmlDomNode& node, const char* tag)
{
    return XmlNode(node).GetElementByTagName(tag, 0);
}

// "2.0" gives 2; a version without a point is refused (-1).
int MajorVersion(const std::string& version)
{
    size_t point = version.find('.');
    if (point == std::string::npos)
        return -1;
    return ToInt(version.substr(0, point));
}

bool IsTurned(int32_t angle)
{
    return angle == 900 || angle == 2700;
}

// A template lays a sheet's frames out four elements deep (label_template,
// frame_group, frame, origin). Nesting far deeper is damage; refusing it first
// keeps every look-up below an element short, where a deep file made each
// one walk all the levels beneath it.
constexpr int kMaxElementDepth = 16;
// A frame smaller than 5 mm square holds no photo, and the largest sheet (A3)
// holds fewer than 5,000 of those: a template that expands into more frames
// is damage, however its series multiply.
constexpr int64_t kMaxFrames = 5000;
// No sheet is 10 m long: a frame larger than that, or placed farther from the
// sheet's corner, is damage, and refusing it keeps the layout's sums of frame
// sizes and positions far inside 32 bits.
constexpr int64_t kMaxLength = 1000000;

// Counts the elements above each element, stopping at the document node. The walk ends as soon as
// the limit is passed, so no element costs more than limit + 1 steps even in a very deep file. An
// origin in its usual place has three elements above it: frame, frame_group and label_template.
bool NestsDeeperThan(const XmlDomNode& root, int limit)
{
    for (const XmlDomNode& element : root.GetElementsByTagName("*")) {
        int depth = 0;
        for (XmlDomNode up = element.GetParent(); up && up.GetNodeType() != NODE_DOCUMENT; up = up.GetParent())
            if (++depth > limit)
                return true;
    }
    return false;
}

// Both signs are tested because sizes, gaps and origins come from the file and may be negative.
bool WithinSheet(int64_t value)
{
    return value >= -kMaxLength && value <= kMaxLength;
}

LONG ClampToLong(int64_t value)
{
    return LONG(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A frame of a group as its element gives it, read once for all the cells of
// the group's series.
struct FrameElement {
    int32_t kind, angle, width, height, left, top;
};

// False when the group would take the template past kMaxFrames frames or
// make or place a frame beyond kMaxLength.
bool ReadFrameGroup(const XmlDomNode& group, TemplateSlotList& frames)
{
    XmlDomNode series = FirstBelow(group, "frame_group_series");
    // Without a series element the group is a single cell, and each frame is placed at its own
    // origin.
    int32_t rows = 1, columns = 1, hGap = 0, vGap = 0;
    if (series) {
        rows = IntAttribute(series, "row");
        columns = IntAttribute(series, "column");
        hGap = IntAttribute(series, "horizontal_space");
        vGap = IntAttribute(series, "vertical_space");
    }
    std::vector<XmlDomNode> frameNodes = group.GetElementsByTagName("frame");
    // A group without frames, or a series without rows or columns, adds nothing but is not damage:
    // the caller goes on to the next group.
    if (frameNodes.empty() || rows <= 0 || columns <= 0)
        return true;
    // The limit is for the whole template, so frames taken from earlier groups reduce the room.
    // With an empty list, 50 x 50 cells of 2 frames make exactly 5000 and pass. The cell count is
    // tested alone first because multiplying it by the number of frames could overflow 64 bits
    // when row and column are both huge.
    const int64_t room = kMaxFrames - int64_t(frames.GetSize());
    const int64_t cells = int64_t(rows) * columns;
    if (cells > room || cells * int64_t(frameNodes.size()) > room)
        return false;
    std::vector<FrameElement> elements;
    elements.reserve(frameNodes.size());
    for (const XmlDomNode& frameNode : frameNodes) {
        XmlDomNode origin = FirstBelow(frameNode, "origin");
        XmlDomNode size = FirstBelow(frameNode, "size");
        elements.push_back({ IntAttribute(frameNode, "type"), IntAttribute(origin, "angle"),
            IntAttribute(size, "width"), IntAttribute(size, "height"), IntAttribute(origin, "left"),
            IntAttribute(origin, "top") });
    }
    int32_t g = IntAttribute(group, "id");
    int64_t x0 = 0, y0 = 0;
    int64_t bw = 0, bh = 0;
    for (int32_t row = 0; row < rows; ++row) {
        x0 = 0;
        for (int32_t column = 0; column < columns; ++column) {
            for (const FrameElement& element : elements) {
                auto slot = std::make_unique<TemplateSlotRecord>();
                slot->group = g;
                slot->kind = element.kind;
                slot->angle = element.angle;
                slot->width = element.width;
                slot->height = element.height;
                if (!series || x0 == 0)
                    x0 = element.left;
                if (!series || y0 == 0)
                    y0 = element.top;
                bw = IsTurned(slot->angle) ? slot->height : slot->width;
                bh = IsTurned(slot->angle) ? slot->width : slot->height;
                // The XML gives the top left corner of the box as it lies on the page, while a
                // slot keeps the centre. A frame at left 1000 and 500 wide has its centre at 1250;
                // with a gap of 100 the next column starts at 1600 and its centre is 1850. The
                // sums stay in 64 bits until WithinSheet has passed them, since a gap may be any
                // 32-bit value and adds up over the columns.
                const int64_t centerX = x0 + bw / 2, centerY = y0 + bh / 2;
                if (!WithinSheet(centerX) || !WithinSheet(centerY) || !WithinSheet(bw) || !WithinSheet(bh))
                    return false;
                slot->centerX = int32_t(centerX);
                slot->centerY = int32_t(centerY);
                frames.Append(std::move(slot));
            }
            // Each cell of a series becomes a group of its own: id 3 with 2 rows and 2 columns
            // gives groups 3 to 6. The addition is unsigned because a signed one would be
            // undefined at the largest id.
            g = int32_t(uint32_t(g) + 1);
            x0 += bw + hGap;
        }
        y0 += bh + vGap;
    }
    return true;
}

std::string FormatInt(int64_t value)
{
    return std::to_string(value);
}

// The size is checked after each chunk, so an oversized file stops being read soon after the
// limit. On failure `out` may hold part of the file and must not be used.
bool ReadWholeFile(const char* path, std::vector<BYTE>& out)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    out.clear();
    BYTE chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        out.insert(out.end(), chunk, chunk + n);
        if (out.size() > kMaxTmpRecord) {
            std::fclose(file);
            return false;
        }
    }
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// One directory entry in the order it is stored, 16 bytes. Offsets count from the file header; for
// a layout, `count` is the number of frame entries that belong to it.
struct DirectoryEntry {
    uint32_t kind, offset, count, length;
};

bool ReadTmpFile(const char* path, TemplateHolder& holder)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    bool ok = ReadTemplateTmp(holder, file);
    std::fclose(file);
    return ok;
}

} // namespace

void TemplateSlotRecord::GetBounds(RECT* rect) const
{
    // Frames read from a file may carry any values: the box is worked out
    // wide and kept to the range a RECT holds.
    const int64_t e = IsTurned(angle) ? height : width;
    // e and f are the box's sides on the page. A frame of 500 x 300 at angle 900 centred on (1000,
    // 1000) gives e = 300 and f = 500, so the box runs from 850 to 1150 across and from 750 to
    // 1250 down. Right and bottom are taken from left and top, not from the centre, so an odd side
    // keeps its full length.
    const int64_t f = IsTurned(angle) ? width : height;
    const int64_t left = int64_t(centerX) - e / 2;
    const int64_t top = int64_t(centerY) - f / 2;
    rect->left = ClampToLong(left);
    rect->right = ClampToLong(left + e);
    rect->top = ClampToLong(top);
    rect->bottom = ClampToLong(top + f);
}

int TemplateSlotRecord::EdgeFlags(const RECT* page) const
{
    if (!page)
        return 0;
    RECT box;
    GetBounds(&box);
    // The difference is taken in 64 bits because the box's sides may have been clamped to the ends
    // of the LONG range. Five units are 0.05 mm.
    auto near = [](LONG a, LONG b) { return std::abs(int64_t(a) - b) <= 5; };
    int flags = 0;
    if (near(page->left, box.left))
        flags |= 1;
    if (near(page->top, box.top))
        flags |= 2;
    if (near(page->right, box.right))
        flags |= 4;
    if (near(page->bottom, box.bottom))
        flags |= 8;
    return flags;
}

void TemplateSlotRecord::WriteTmp(std::vector<BYTE>& buffer, uint32_t* runningOffset) const
{
    // The field order must match ReadTmp: size and kind of record first, then the values from byte
    // 8 on, with the group last at byte 32.
    const uint32_t words[9] = { uint32_t(kTmpSize), kFrameKind, uint32_t(kind), uint32_t(angle),
        uint32_t(centerX), uint32_t(centerY), uint32_t(width), uint32_t(height), uint32_t(group) };
    for (int i = 0; i < 9; ++i)
        WriteLe32(buffer, *runningOffset + size_t(i) * 4, words[i]);
    *runningOffset += kTmpSize;
}

bool TemplateSlotRecord::ReadTmp(const BYTE* record, size_t size)
{
    // The group is the ninth word and is read only when both the record's own size word and the
    // bytes at hand cover it. The kind word at byte 4 is not looked at here; ReadTemplateTmp has
    // already chosen the record by its directory entry.
    if (size < 32)
        return false;
    kind = int32_t(ReadLe32(record + 8));
    angle = int32_t(ReadLe32(record + 12));
    centerX = int32_t(ReadLe32(record + 16));
    centerY = int32_t(ReadLe32(record + 20));
    width = int32_t(ReadLe32(record + 24));
    height = int32_t(ReadLe32(record + 28));
    group = ReadLe32(record) > 32 && size >= 36 ? int32_t(ReadLe32(record + 32)) : 0;
    return true;
}

void TemplateSlotList::Append(std::unique_ptr<TemplateSlotRecord> slot)
{
    // Capacity grows by 30 at a time. The list holds pointers, so a reallocation does not move the
    // records that GetAt and GetLive have handed out.
    if (m_slots.size() == m_slots.capacity())
        m_slots.reserve(m_slots.size() + 30);
    m_slots.push_back(std::move(slot));
}

void TemplateSlotList::Remove(size_t position)
{
    // Clearing the pointer instead of erasing it keeps the positions of later frames. The record
    // is destroyed here, so pointers to it from GetAt or GetLive end with this call.
    if (position < m_slots.size())
        m_slots[position].reset();
}

size_t TemplateSlotList::GetCount() const
{
    return size_t(std::count_if(m_slots.begin(), m_slots.end(), [](const auto& s) { return s != nullptr; }));
}

TemplateSlotRecord* TemplateSlotList::GetAt(size_t position) const
{
    return position < m_slots.size() ? m_slots[position].get() : nullptr;
}

std::vector<TemplateSlotRecord*> TemplateSlotList::GetLive() const
{
    // The list keeps ownership: the pointers are valid only while the list lives and the frame is
    // not removed.
    std::vector<TemplateSlotRecord*> live;
    for (const auto& slot : m_slots)
        if (slot)
            live.push_back(slot.get());
    return live;
}

bool TemplateLayoutRecord::TouchesPageEdge() const
{
    // Frame centres are measured from the paper's top left corner, so the paper itself is the
    // rectangle from (0, 0).
    RECT page { 0, 0, width, height };
    for (TemplateSlotRecord* slot : frames.GetLive())
        if (slot->EdgeFlags(&page) != 0)
            return true;
    return false;
}

std::vector<BYTE> TemplateLayoutRecord::ReadMaskFile() const
{
    std::vector<BYTE> bytes;
    // The embedded bytes are used only when no path is set or the file cannot be read or is too
    // large. A file that exists but is empty counts as a mask of no bytes.
    if (maskPath.empty() || !ReadWholeFile(maskPath.c_str(), bytes))
        return embeddedMask;
    return bytes;
}

uint32_t TemplateLayoutRecord::GetTmpSize() const
{
    // Each non-empty text takes its characters and a terminating zero; an empty one takes no space
    // beyond its pair in the header. This has to agree with what WriteTmp puts behind the header.
    uint32_t size = kLayoutHeaderSize;
    for (const std::string* text : { &maker, &model, &modelNumber, &paperSizeName })
        if (!text->empty())
            size += uint32_t(text->size() + 1);
    return size + uint32_t(ReadMaskFile().size());
}

uint32_t TemplateLayoutRecord::WriteTmp(std::vector<BYTE>& buffer, uint32_t* runningOffset) const
{
    const uint32_t start = *runningOffset;
    const std::vector<BYTE> mask = ReadMaskFile();
    // Sized in one step for the header, texts and mask, so the copies below have room. The added
    // bytes are zero, which leaves the length and offset of an empty text or mask at 0, and
    // ReadTmp takes a length of 0 as nothing stored.
    buffer.resize(std::max<size_t>(buffer.size(), start + GetTmpSize()), 0);
    *runningOffset += kLayoutHeaderSize;
    // Texts follow the header back to back, and each pair records where its text went. With the
    // record at 100 and the maker "AB", the length 3 is written at byte 116, the offset 160 at
    // byte 120, and the next text starts at 163. The stored offsets are positions in the buffer,
    // so the buffer must begin where the file header does.
    uint32_t field = 16;
    for (const std::string* text : { &maker, &model, &modelNumber, &paperSizeName }) {
        if (!text->empty()) {
            uint32_t length = uint32_t(text->size() + 1);
            std::memcpy(buffer.data() + *runningOffset, text->c_str(), length);
            WriteLe32(buffer, start + field, length);
            WriteLe32(buffer, start + field + 4, *runningOffset);
            *runningOffset += length;
        }
        // Advances for an empty text too, since each text has a fixed pair.
        field += 8;
    }
    if (!mask.empty()) {
        std::memcpy(buffer.data() + *runningOffset, mask.data(), mask.size());
        WriteLe32(buffer, start + 48, uint32_t(mask.size()));
        WriteLe32(buffer, start + 52, *runningOffset);
        *runningOffset += uint32_t(mask.size());
    }
    int32_t flags = 0;
    // Collects the kinds present on the sheet. The frames themselves are not written here; each
    // one has its own WriteTmp.
    for (TemplateSlotRecord* slot : frames.GetLive())
        flags |= FrameKindFlag(slot->kind);
    WriteLe32(buffer, start, kLayoutHeaderSize);
    WriteLe32(buffer, start + 4, kLayoutKind);
    WriteLe32(buffer, start + 8, uint32_t(width));
    WriteLe32(buffer, start + 12, uint32_t(height));
    WriteLe32(buffer, start + 56, uint32_t(flags));
    return *runningOffset;
}

// Text and mask offsets count from the file header; the block holds the
// record (and its frames) read from `blockOffset` on.
bool TemplateLayoutRecord::ReadTmp(const BYTE* block, size_t size, uint32_t blockOffset)
{
    if (size < 56)
        return false;
    width = int32_t(ReadLe32(block + 8));
    height = int32_t(ReadLe32(block + 12));
    // Finds the bytes a length and offset pair points to, or null when they leave the block.
    // Subtracting only after each comparison keeps the unsigned arithmetic from wrapping: with
    // blockOffset 100, size 200 and offset 160 the piece starts at 60 and may be up to 140 bytes
    // long. A length of 0 answers the block's start, which serves as the non-null mark for nothing
    // stored, and leaves the text as it was.
    auto piece = [&](size_t field, std::string* text) -> const BYTE* {
        uint32_t length = ReadLe32(block + field);
        uint32_t offset = ReadLe32(block + field + 4);
        if (length == 0)
            return block;
        if (offset < blockOffset || offset - blockOffset > size || length > size - (offset - blockOffset))
            return nullptr;
        const BYTE* start = block + (offset - blockOffset);
        // The stored length normally counts the terminating zero; strnlen ends the text at the
        // first zero and still stops at the length when there is none.
        if (text)
            text->assign(reinterpret_cast<const char*>(start), strnlen(reinterpret_cast<const char*>(start), length));
        return start;
    };
    std::string* texts[] = { &maker, &model, &modelNumber, &paperSizeName };
    for (size_t i = 0; i < 4; ++i)
        if (!piece(16 + i * 8, texts[i]))
            return false;
    const BYTE* mask = piece(48, nullptr);
    if (!mask)
        return false;
    // A mask pointer equal to the block's start is the mark for no mask, so nothing is copied
    // then.
    embeddedMask.assign(mask, mask + (mask == block ? 0 : ReadLe32(block + 48)));
    // A record of 56 bytes ends before the flags, so they are read only when its size word and the
    // block both reach past them.
    kindFlags = ReadLe32(block) > 56 && size >= 60 ? int32_t(ReadLe32(block + 56)) : 0;
    return true;
}

bool TemplateHolder::LoadXml(const char* path)
{
    // The new record goes in before reading starts, so the old one is gone whatever the result.
    // Callers must go by the answer, not by Get being non-null.
    m_record = std::make_unique<TemplateLayoutRecord>();
    LabelTemplate reader;
    return reader.ReadXml(m_record.get(), path);
}

bool LabelTemplate::ReadXml(TemplateLayoutRecord* record, const char* path)
{
    XmlDocument document;
    if (!record || !path || !document.Load(path))
        return false;
    XmlDomNode root = document.GetDocumentElement();
    if (!root || root.GetNodeName() != "label_template")
        return false;
    if (MajorVersion(Attribute(root, "version")) < 2)
        return false;
    // Must come before the look-ups by tag name below, whose cost grows with the depth of the
    // tree.
    if (NestsDeeperThan(root, kMaxElementDepth))
        return false;
    XmlDomNode maker = FirstBelow(root, "maker");
    XmlDomNode model = FirstBelow(root, "model");
    XmlDomNode paper = FirstBelow(root, "paper");
    XmlDomNode support = FirstBelow(root, "support_printer");
    XmlDomNode mask = FirstBelow(root, "mask_emf");
    record->maker = maker ? maker.GetText() : std::string();
    record->model = model ? model.GetText() : std::string();
    record->modelNumber = Attribute(model, "number");
    record->paperSizeName = Attribute(paper, "size");
    record->maskPath = Attribute(mask, "path");
    record->width = IntAttribute(paper, "width");
    record->height = IntAttribute(paper, "height");
    // Only the XML route sets these three codes. A record read from a TMP file keeps the defaults
    // of its class.
    record->paperSizeCode = PaperSizeCode(record->paperSizeName.c_str());
    record->paperTypeCode = PaperTypeCode(Attribute(paper, "type").c_str());
    record->printerMakerCode = PrinterMakerCode(Attribute(support, "type").c_str());
    // Groups append to the same list, so the frame limit spans all of them and the record has to
    // start without frames. When one group is refused the frames already read are dropped too, but
    // the texts and paper size set above stay in the record.
    for (const XmlDomNode& group : root.GetElementsByTagName("frame_group"))
        if (!ReadFrameGroup(group, record->frames)) {
            record->frames = TemplateSlotList();
            return false;
        }
    return true;
}

bool LabelTemplate::WriteXml(const TemplateLayoutRecord* record, const char* path)
{
    if (!record || !path)
        return false;
    XmlDocument document;
    if (!document.New("version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"")
        || !document.CreateRootElement("label_template"))
        return false;
    XmlNode root(document.GetDocumentElement());
    root.SetAttribute("version", "2.0");
    XmlNode(root.AppendElement("maker")).AppendText(record->maker.c_str());
    XmlNode model(root.AppendElement("model"));
    model.SetAttribute("number", record->modelNumber.c_str());
    model.AppendText(record->model.c_str());
    XmlNode paper(root.AppendElement("paper"));
    // The paper size name, paper type and supported printer come from this object's members, not
    // from the record, so a caller sets them before writing. Width and height do come from the
    // record.
    paper.SetAttribute("size", paperSizeName.c_str());
    paper.SetAttribute("width", FormatInt(record->width).c_str());
    paper.SetAttribute("height", FormatInt(record->height).c_str());
    paper.SetAttribute("type", paperTypeName.c_str());
    XmlNode(root.AppendElement("support_printer")).SetAttribute("type", supportedPrinter.c_str());
    // Only names the mask, after the XML file; the mask's bytes are written by SaveMaskEmf.
    XmlNode(root.AppendElement("mask_emf")).SetAttribute("path", (GetFileBaseName(path) + ".emf").c_str());

    std::vector<TemplateSlotRecord> slots;
    for (TemplateSlotRecord* slot : record->frames.GetLive())
        slots.push_back(*slot);
    // Brings the frames of a group together so that each group becomes one element. The stable
    // sort keeps the frames' order within a group. Groups compare as unsigned, here and in the
    // loop, so negative numbers come last.
    std::stable_sort(slots.begin(), slots.end(),
        [](const TemplateSlotRecord& a, const TemplateSlotRecord& b) { return uint32_t(a.group) < uint32_t(b.group); });
    XmlNode group;
    bool anyGroup = false;
    uint32_t lastGroup = 0;
    for (const TemplateSlotRecord& slot : slots) {
        // anyGroup is needed for the first frame, whose group may be 0 and so not greater than the
        // initial lastGroup. No series is written: a group that came from a multiplied series is
        // stored cell by cell.
        if (!anyGroup || uint32_t(slot.group) > lastGroup) {
            group = XmlNode(root.AppendElement("frame_group"));
            group.SetAttribute("id", FormatInt(slot.group).c_str());
            lastGroup = uint32_t(slot.group);
            anyGroup = true;
        }
        XmlNode frame(group.AppendElement("frame"));
        frame.SetAttribute("type", FormatInt(slot.kind).c_str());
        // 900 is written as 2700. Both exchange width and height on the page, so the box stays the
        // same.
        int32_t angle = slot.angle == 900 ? 2700 : slot.angle;
        bool turned = angle == 2700;
        XmlNode origin(frame.AppendElement("origin"));
        // Undoes the reader's step from corner to centre with the same halving, so odd sizes come
        // back exactly: centre 1000 and width 301 give left 850, and 850 + 150 is 1000 again.
        origin.SetAttribute("left", FormatInt(int64_t(slot.centerX) - (turned ? slot.height : slot.width) / 2).c_str());
        origin.SetAttribute("top", FormatInt(int64_t(slot.centerY) - (turned ? slot.width : slot.height) / 2).c_str());
        origin.SetAttribute("angle", FormatInt(angle).c_str());
        XmlNode size(frame.AppendElement("size"));
        size.SetAttribute("width", FormatInt(slot.width).c_str());
        size.SetAttribute("height", FormatInt(slot.height).c_str());
    }
    return document.Save(path);
}

bool LabelTemplate::ConvertTmpToXml(const char* tmpPath, const char* xmlPath)
{
    TemplateHolder holder;
    if (!tmpPath || !ReadTmpFile(tmpPath, holder) || !holder.Get())
        return false;
    return WriteXml(holder.Get(), xmlPath);
}

bool LabelTemplate::ExtractTmpMask(const char* tmpPath, const char* emfPath)
{
    TemplateHolder holder;
    if (!tmpPath || !ReadTmpFile(tmpPath, holder) || !holder.Get())
        return false;
    return SaveMaskEmf(holder.Get(), emfPath);
}

// Writes only the embedded bytes; a mask file named by maskPath is not consulted. An existing file
// at the target is overwritten, and a failed write can leave a partial one.
bool LabelTemplate::SaveMaskEmf(const TemplateLayoutRecord* record, const char* emfPath)
{
    if (!record || record->embeddedMask.empty() || !emfPath)
        return false;
    std::FILE* file = std::fopen(emfPath, "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(record->embeddedMask.data(), 1, record->embeddedMask.size(), file) == record->embeddedMask.size();
    // Buffered data may reach the disk only at the close, so its result counts as well. fclose
    // stands first in the condition so that the file is closed even after a short write.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

bool ReadTemplateTmp(TemplateHolder& holder, std::FILE* file)
{
    if (!file)
        return false;
    // The template may start inside a larger file: p0 is its header's position, and the offsets in
    // the directory are added to it.
    long p0 = std::ftell(file);
    if (p0 < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return false;
    long end = std::ftell(file);
    if (end < p0 || std::fseek(file, p0, SEEK_SET) != 0)
        return false;
    const uint64_t available = uint64_t(end - p0);
    BYTE header[16];
    if (std::fread(header, 1, 16, file) != 16)
        return false;
    uint32_t signature = ReadLe32(header);
    if (!IsTemplateSignature(signature) || ReadLe32(header + 8) != 0 || ReadLe32(header + 4) > 0x10000)
        return false;
    uint32_t count = ReadLe32(header + 12);
    // Compares the directory's size with the bytes that are there before memory is set aside for
    // it.
    if (count > kMaxDirectoryEntries || 16 + uint64_t(count) * 16 > available)
        return false;
    std::vector<DirectoryEntry> entries(count);
    for (DirectoryEntry& entry : entries) {
        BYTE raw[16];
        if (std::fread(raw, 1, 16, file) != 16)
            return false;
        entry = { ReadLe32(raw), ReadLe32(raw + 4), ReadLe32(raw + 8), ReadLe32(raw + 12) };
    }

    // A layout's frames are the first frame entries after it: their positions
    // are found once, where a walk of the rest of the directory for each of
    // thousands of layouts cost time growing with the square of their number.
    std::vector<size_t> framePositions;
    for (size_t j = 0; j < entries.size(); ++j)
        if (entries[j].kind == kFrameKind)
            framePositions.push_back(j);

    // Of several complete layouts the last one is kept. A damaged layout refuses the whole file,
    // even after an earlier one was read.
    std::unique_ptr<TemplateLayoutRecord> loaded;
    for (size_t i = 0; i < entries.size(); ++i) {
        const DirectoryEntry& layout = entries[i];
        if (layout.kind != kLayoutKind)
            continue;
        // More frames than a sheet holds: the XML form would refuse them.
        if (layout.count > kMaxFrames)
            return false;
        const auto after = std::upper_bound(framePositions.begin(), framePositions.end(), i);
        // A layout with fewer frame entries after it than it claims is passed over, not refused.
        // For layout, frame, frame, layout, frame, the frame positions are 1, 2 and 4; the second
        // layout, at 3, finds only the one at 4, so a count of 2 skips it.
        if (uint64_t(framePositions.end() - after) < layout.count)
            continue;
        // Stretches the block from the layout's record over its frames so that one read fetches
        // all. A layout at 100 of length 60 with frames of 36 bytes at 160 and 196 moves the end
        // from 160 to 196 to 232, a block of 132 bytes. The sums are 64-bit because offset and
        // length are each full 32-bit values.
        uint64_t blockEnd = uint64_t(layout.offset) + layout.length;
        std::vector<const DirectoryEntry*> frameEntries;
        for (auto at = after; at != after + layout.count; ++at) {
            const DirectoryEntry& frame = entries[*at];
            frameEntries.push_back(&frame);
            if (frame.offset >= blockEnd)
                blockEnd = uint64_t(frame.offset) + frame.length;
        }
        // Both limits come before the allocation. The first also keeps the offset within the
        // file's length, so its conversion to long below loses nothing.
        if (blockEnd > available || blockEnd - layout.offset > kMaxTmpRecord)
            return false;
        std::vector<BYTE> block(size_t(blockEnd - layout.offset));
        if (std::fseek(file, p0 + long(layout.offset), SEEK_SET) != 0
            || std::fread(block.data(), 1, block.size(), file) != block.size())
            return false;
        auto record = std::make_unique<TemplateLayoutRecord>();
        if (!record->ReadTmp(block.data(), block.size(), layout.offset))
            return false;
        for (const DirectoryEntry* entry : frameEntries) {
            // A frame may lie before the layout, or start inside the block and run past its end,
            // since only frames starting at or beyond the end stretch it. Either would make the
            // copy below read outside the block.
            if (entry->offset < layout.offset || entry->length < 32
                || uint64_t(entry->offset) + entry->length > blockEnd)
                return false;
            auto slot = std::make_unique<TemplateSlotRecord>();
            if (!slot->ReadTmp(block.data() + (entry->offset - layout.offset), entry->length))
                return false;
            record->frames.Append(std::move(slot));
        }
        loaded = std::move(record);
    }
    if (!loaded)
        return false;
    // The holder is touched only here, so after a failure it still has its former record.
    holder.Replace(std::move(loaded));
    return true;
}

int PaperSizeCode(const char* name)
{
    // The codes are not in order of size, and they must agree with the PaperSize values in the
    // header. Names are matched exactly, case included; a null name matches nothing and gets the
    // code for "Others".
    static const struct { const char* name; int code; } kTable[] = {
        { "Others", 1 }, { "A3", 8 }, { "A4", 16 }, { "A5", 32 }, { "A6", 64 }, { "B3", 128 }, { "B4", 256 },
        { "B5", 512 }, { "B6", 1024 }, { "JapanesePostcard", 2048 }, { "Letter", 2 }, { "Legal", 4 },
        { "L", 4096 }, { "2L", 8192 }, { "Velk1Small", 16384 }, { "Velk1Postcard", 32768 }, { "DiskTray", 65536 },
    };
    for (const auto& row : kTable)
        if (name && std::strcmp(name, row.name) == 0)
            return row.code;
    return 1;
}

int PaperTypeCode(const char* name)
{
    // Must agree with the PaperType values in the header; the rows are not in order of code.
    static const struct { const char* name; int code; } kTable[] = {
        { "Others", 1 }, { "Standard", 2 }, { "Inkjet", 4 }, { "Glossy", 8 }, { "Mat", 32 }, { "Photo", 16 },
        { "ProPhoto", 2048 }, { "Transparency", 128 }, { "GlossyFilm", 64 }, { "DiskTray", 256 },
        { "InkjetPostcard", 512 }, { "Transfer", 1024 },
    };
    for (const auto& row : kTable)
        if (name && std::strcmp(name, row.name) == 0)
            return row.code;
    return 1;
}

int PrinterMakerCode(const char* name)
{
    static const struct { const char* name; int code; } kTable[] = {
        { "Others", 1 }, { "All", 2 }, { "Velk1", 4 }, { "Velk2", 8 }, { "Velk3", 16 }, { "Canon", 32 },
        { "Epson", 64 }, { "HP", 128 },
    };
    for (const auto& row : kTable)
        if (name && std::strcmp(name, row.name) == 0)
            return row.code;
    return 1;
}

int FrameKindFlag(int kind)
{
    // Indexed by the hundreds of the kind: 300 and 350 both pick entry 3, which is 2. The 13
    // entries cover kinds 0 to 1299, so the range check and the table's length have to change
    // together.
    static const int kFlags[] = { 0, 1, 8, 2, 32, 128, 256, 16, 4, 64, 512, 1024, 2048 };
    if (kind < 0 || kind >= 1300)
        return 0;
    return kFlags[kind / 100];
}

namespace {
constexpr uint32_t Word(char a, char b, char c, char d)
{
    // Puts the first character in the lowest byte, as ReadLe32 does with the first byte of a file,
    // so the two compare directly. The casts to BYTE keep a negative char from spreading its sign
    // into the higher bytes.
    return uint32_t(BYTE(a)) | uint32_t(BYTE(b)) << 8 | uint32_t(BYTE(c)) << 16 | uint32_t(BYTE(d)) << 24;
}
} // namespace

bool IsTemplateSignature(uint32_t word)
{
    return word == Word('T', 'M', 'P', 0) || word == Word('T', 'M', 'P', '2');
}

bool IsDesignSignature(uint32_t word)
{
    return word == Word('D', 'E', 'S', 0) || word == Word('D', 'E', 'S', '2');
}

bool IsQkudSignature(uint32_t word)
{
    return word == Word('Q', 'K', 'U', 'D') || word == Word('Q', 'K', 'U', '2');
}

} // namespace lum::print
