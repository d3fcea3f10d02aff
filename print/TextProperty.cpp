/*
 * Converts text settings to XML and back. WriteTextProperty appends one "text_property" element
 * and formats the fields as attributes or element text; ReadTextProperty starts from a zeroed
 * record and fills in what it finds below a node. Both rest on small helpers that parse or format
 * a single value, and the two sides must agree on the text form: numbers travel as unsigned
 * decimals, colours as four comma-separated bytes. The attribute readers used for the record leave
 * a field alone when its attribute is missing, so the zeroed start supplies the defaults. No state
 * is kept between calls.
 */
#include "print/TextProperty.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace lum::print {

namespace {

// A word's position is the kind number stored in the settings. The searches and range checks below
// use a literal 4, so a new word means changing those too.
constexpr const char* kGradationWords[] = { "solid", "updown", "leftright", "circle" };

XmlNode Element(const XmlNode& node, const char* name) { return XmlNode(node.GetElementByTagName(name, 0)); }

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Blank or empty text must leave here: substr with npos as its start would throw.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The prefix has to be the very first characters: "0x1F" gives 31, while "010" is decimal 10, not
// octal. Text without a leading number gives 0.
long ParseNumber(const std::string& text)
{
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return std::strtol(text.c_str() + 2, nullptr, 16);
    return std::strtol(text.c_str(), nullptr, 10);
}

// The first number lands in the lowest byte and the fourth in the highest, so "255, 128, 0, 255"
// becomes 0xFF0080FF. Parts that are missing stay 0, and empty text gives 0.
uint32_t ParseColor(const std::string& text)
{
    uint32_t parts[4] {};
    size_t at = 0;
    for (int i = 0; i < 4 && at <= text.size(); ++i) {
        // The min turns "no further comma" into the end of the text, which bounds the last part
        // and ends the loop below.
        const size_t comma = std::min(text.find(',', at), text.size());
        unsigned long value = 0;
        // Characters other than digits are skipped, which is how the blanks after commas
        // disappear. The remainder is taken at each digit, so a part cannot spill into its
        // neighbour's byte: "300" ends as 44.
        for (size_t k = at; k < comma; ++k)
            if (std::isdigit(static_cast<unsigned char>(text[k])))
                value = (value * 10 + unsigned(text[k] - '0')) % 256;
        parts[i] = uint32_t(value);
        if (comma == text.size())
            break;
        at = comma + 1;
    }
    return parts[0] | parts[1] << 8 | parts[2] << 16 | parts[3] << 24;
}

void CopyPropertyFace(const std::string& text, char* face)
{
    // strncpy adds no terminator when the name fills the whole length, hence the explicit zero
    // after it. The buffer must therefore hold kFaceLength + 1 characters; longer names are cut.
    std::strncpy(face, text.c_str(), PrintTextSettings::kFaceLength);
    face[PrintTextSettings::kFaceLength] = 0;
}

void ReadNumber(const XmlNode& node, const char* name, int32_t* field)
{
    // Read through a local so that the field keeps its value when the attribute is missing.
    int value = 0;
    if (XmlGetIntAttribute(node, name, &value))
        *field = value;
}

void ReadWidthAndColor(const XmlNode& node, int32_t* width, uint32_t* color)
{
    ReadNumber(node, "width", width);
    XmlGetColorAttribute(node, "color", color);
}

void SetNumber(XmlNode& node, const char* name, long value)
{
    // Unsigned 32-bit, as the files have always held it; the reader wraps it
    // back, so a negative offset keeps its sign.
    node.SetAttribute(name, FormatNumber(static_cast<uint32_t>(value)).c_str());
}

void SetColor(XmlNode& node, const char* name, uint32_t color) { node.SetAttribute(name, FormatColor(color).c_str()); }

XmlNode Append(XmlNode& parent, const char* name) { return XmlNode(parent.AppendElement(name)); }

// The attribute's text converted into *out; nothing is written when it is missing.
template <typename Value, typename Parse>
bool ReadAttribute(const XmlNode& node, const char* name, Value* out, Parse parse)
{
    BOOL found = FALSE;
    const std::string text = node.GetAttribute(name, &found);
    if (found)
        *out = parse(text);
    return found != FALSE;
}

} // namespace

int GradationKindFromWord(const std::string& word)
{
    for (int kind = 0; kind < 4; ++kind)
        if (word == kGradationWords[kind])
            return kind;
    return -1;
}

// A kind outside 0 to 3 falls back to "solid", so the result is never null and never reads past
// the table.
const char* GradationKindWord(int kind) { return kind >= 0 && kind < 4 ? kGradationWords[kind] : kGradationWords[0]; }

bool XmlGetIntAttribute(const XmlNode& node, const char* name, int* out)
{
    // Parsed as 64 bits and then wrapped to 32, because negative values are stored unsigned: -3 is
    // written as 4294967293, which would not fit an int, and comes back as -3.
    return ReadAttribute(node, name, out,
                         [](const std::string& text) { return int(uint32_t(std::strtoll(text.c_str(), nullptr, 10))); });
}

bool XmlGetBoolAttribute(const XmlNode& node, const char* name, BYTE* out)
{
    // Only the exact lower-case word "true" counts as 1; "True" and "1" both give 0.
    return ReadAttribute(node, name, out, [](const std::string& text) { return BYTE(text == "true" ? 1 : 0); });
}

bool XmlGetColorAttribute(const XmlNode& node, const char* name, uint32_t* out)
{
    return ReadAttribute(node, name, out, ParseColor);
}

bool XmlGetElementText(const XmlNode& node, const char* name, std::string* out)
{
    const XmlNode element = Element(node, name);
    BOOL found = FALSE;
    std::string text = element.GetChildText(0, &found);
    // The caller's string is untouched when there is no text, so the result must be checked before
    // a reused string is trusted.
    if (!found)
        return false;
    *out = std::move(text);
    return true;
}

bool XmlSetElementText(XmlNode& node, const char* name, const char* text, int index)
{
    // A negative index skips the search and leaves an invalid node, which forces a new element
    // below. An index past the last match ends the same way.
    XmlNode element(index >= 0 ? node.GetElementByTagName(name, index) : XmlDomNode());
    const bool made = !element.IsValid();
    if (made)
        element = XmlNode(node.AppendElement(name));
    if (!element.IsValid())
        return false;
    if (element.AppendText(text ? text : ""))
        return true;
    // Only an element created by this call is taken out again after a failure; one that already
    // existed stays in place.
    if (made)
        node.RemoveChild(element);
    return false;
}

// Unlike the int, bool and colour readers, this one always writes to the output, putting 0 there
// when the attribute is missing.
bool XmlGetNumberAttribute(const XmlNode& node, const char* name, long* out)
{
    BOOL found = FALSE;
    const std::string text = node.GetAttribute(name, &found);
    *out = found ? ParseNumber(text) : 0;
    return found;
}

long XmlGetNumberText(const XmlNode& node, int index) { return ParseNumber(node.GetChildText(index)); }

// True only when both attributes exist. Without "valign" the output is 0 even if "halign" is
// there; without "halign" it holds the vertical bit alone. An unknown word adds no bit but is no
// failure. For example, " Top " with "CENTER" gives 0x10 | 0x1 = 0x11.
bool XmlGetAlignment(const XmlNode& node, int* out)
{
    BOOL found = FALSE;
    const std::string vertical = Trimmed(node.GetAttribute("valign", &found));
    if (!found) {
        *out = 0;
        return false;
    }
    int bits = 0;
    if (!strcasecmp(vertical.c_str(), "top"))
        bits |= kAlignTop;
    else if (!strcasecmp(vertical.c_str(), "middle"))
        bits |= kAlignMiddle;
    else if (!strcasecmp(vertical.c_str(), "bottom"))
        bits |= kAlignBottom;
    *out = bits;
    const std::string horizontal = Trimmed(node.GetAttribute("halign", &found));
    if (!found)
        return false;
    if (!strcasecmp(horizontal.c_str(), "left"))
        bits |= kAlignLeft;
    else if (!strcasecmp(horizontal.c_str(), "center"))
        bits |= kAlignCenter;
    else if (!strcasecmp(horizontal.c_str(), "right"))
        bits |= kAlignRight;
    *out = bits;
    return true;
}

bool XmlGetRect(const XmlNode& node, RECT* out)
{
    LONG* fields[] = { &out->left, &out->top, &out->right, &out->bottom };
    const char* names[] = { "left", "top", "right", "bottom" };
    // Stops at the first missing side, with the earlier ones already stored: without "right", left
    // and top have been overwritten although the answer is false.
    for (int i = 0; i < 4; ++i) {
        long value = 0;
        if (!XmlGetNumberAttribute(node, names[i], &value))
            return false;
        *fields[i] = LONG(value);
    }
    return true;
}

// If several bits are set, the first test wins: left, then center, then right. No horizontal bit
// gives an empty string.
std::string FormatHAlign(int bits)
{
    if (bits & kAlignLeft)
        return "left";
    if (bits & kAlignCenter)
        return "center";
    if (bits & kAlignRight)
        return "right";
    return {};
}

std::string FormatVAlign(int bits)
{
    if (bits & kAlignTop)
        return "top";
    if (bits & kAlignMiddle)
        return "middle";
    if (bits & kAlignBottom)
        return "bottom";
    return {};
}

std::string FormatColor(uint32_t color)
{
    // An alpha of 0 is written as 255, so a colour set without alpha becomes opaque: 0x000000FF is
    // written "255, 0, 0, 255" and reads back as 0xFF0000FF.
    const unsigned alpha = color >> 24 ? color >> 24 : 255;
    char text[48];
    std::snprintf(text, sizeof text, "%u, %u, %u, %u", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF, alpha);
    return text;
}

const char* FormatBool(int value) { return value ? "true" : "false"; }

std::string FormatHex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string FormatNumber(unsigned long value) { return std::to_string(value); }

bool ReadTextProperty(const XmlNode& node, std::unique_ptr<TextPropertyRecord>* out)
{
    auto record = std::make_unique<TextPropertyRecord>();
    PrintTextSettings& s = record->settings;
    // Clears the text pointers and flags as well, so the size has to be set after this, not
    // before.
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.size = PrintTextSettings::kSize;

    // The settings point into the record's own string, so they are valid only as long as the
    // record lives and its string is unchanged. Handing over the unique_ptr later does not move
    // the record itself.
    if (XmlGetElementText(node, "text", &record->text))
        s.text = record->text.c_str();
    if (XmlGetElementText(node, "no_data_text", &record->noDataText))
        s.noDataText = record->noDataText.c_str();
    std::string face;
    if (XmlGetElementText(node, "single_byte_face", &face))
        CopyPropertyFace(face, s.latinFace);
    if (XmlGetElementText(node, "multi_byte_face", &face))
        CopyPropertyFace(face, s.japaneseFace);

    const XmlNode font = Element(node, "font_setting");
    ReadNumber(font, "size", &s.fontSize);
    XmlGetBoolAttribute(font, "bold", &s.bold);
    XmlGetBoolAttribute(font, "italic", &s.italic);
    XmlGetColorAttribute(font, "color", &s.textColor);

    const XmlNode arrangement = Element(node, "arrangement");
    // The words are matched exactly here, without the trimming and case folding of
    // XmlGetAlignment. Any other word sets no bit.
    const std::string horizontal = arrangement.GetAttribute("halign");
    if (horizontal == "left")
        s.alignment |= kAlignLeft;
    else if (horizontal == "center")
        s.alignment |= kAlignCenter;
    else if (horizontal == "right")
        s.alignment |= kAlignRight;
    const std::string vertical = arrangement.GetAttribute("valign");
    if (vertical == "top")
        s.alignment |= kAlignTop;
    else if (vertical == "middle")
        s.alignment |= kAlignMiddle;
    else if (vertical == "bottom")
        s.alignment |= kAlignBottom;
    ReadNumber(arrangement, "line_height", &s.lineHeight);
    XmlGetBoolAttribute(arrangement, "auto_size", &s.autoSize);

    ReadWidthAndColor(Element(node, "inner_border"), &s.outlineWidth1, &s.outlineColor1);
    ReadWidthAndColor(Element(node, "outer_border"), &s.outlineWidth2, &s.outlineColor2);

    const XmlNode shade = Element(node, "shade");
    ReadNumber(shade, "diff_x", &s.shadowX);
    ReadNumber(shade, "diff_y", &s.shadowY);
    XmlGetColorAttribute(shade, "color", &s.shadowColor);
    // The flag has no attribute of its own; it follows from the offsets. A diff_y of 2 alone turns
    // the shadow on, while two zero offsets turn it off whatever the colour.
    s.shadow = s.shadowX || s.shadowY ? 1 : 0;

    // The kind is written as its word; a number (older files wrote one) is
    // read as the number it is, so that no kind silently becomes solid.
    const XmlNode gradation = Element(node, "gradation");
    BOOL found = FALSE;
    const std::string kind = Trimmed(gradation.GetAttribute("type", &found));
    if (found) {
        // The word is tried first, then a string made only of digits with a value below 4:
        // "leftright" and "2" both give 2. Signs and other text fail the digit test and leave the
        // field at 0.
        const int byWord = GradationKindFromWord(kind);
        if (byWord >= 0)
            s.gradationKind = byWord;
        else if (!kind.empty() && std::all_of(kind.begin(), kind.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })
                 && std::strtol(kind.c_str(), nullptr, 10) < 4)
            s.gradationKind = int32_t(std::strtol(kind.c_str(), nullptr, 10));
    }
    XmlGetColorAttribute(gradation, "color1", &s.gradationColor1);
    XmlGetColorAttribute(gradation, "color2", &s.gradationColor2);

    ReadWidthAndColor(Element(node, "track"), &s.trackWidth, &s.trackColor);
    *out = std::move(record);
    return true;
}

int WriteTextProperty(XmlNode& parent, const PrintTextSettings& s)
{
    XmlNode root = Append(parent, "text_property");
    // A null text gets no element, so it reads back as null.
    if (s.text)
        XmlSetElementText(root, "text", s.text, -1);
    if (s.noDataText)
        XmlSetElementText(root, "no_data_text", s.noDataText, -1);
    if (s.latinFace[0])
        XmlSetElementText(root, "single_byte_face", s.latinFace, -1);
    if (s.japaneseFace[0])
        XmlSetElementText(root, "multi_byte_face", s.japaneseFace, -1);

    XmlNode font = Append(root, "font_setting");
    SetNumber(font, "size", s.fontSize);
    font.SetAttribute("bold", FormatBool(s.bold));
    font.SetAttribute("italic", FormatBool(s.italic));
    SetColor(font, "color", s.textColor);

    XmlNode arrangement = Append(root, "arrangement");
    // With no alignment bit the attribute is written empty; the reader matches no word and gets 0
    // again.
    arrangement.SetAttribute("valign", FormatVAlign(s.alignment).c_str());
    arrangement.SetAttribute("halign", FormatHAlign(s.alignment).c_str());
    SetNumber(arrangement, "line_height", s.lineHeight);
    arrangement.SetAttribute("auto_size", FormatBool(s.autoSize));

    XmlNode inner = Append(root, "inner_border");
    SetNumber(inner, "width", s.outlineWidth1);
    SetColor(inner, "color", s.outlineColor1);
    XmlNode outer = Append(root, "outer_border");
    SetNumber(outer, "width", s.outlineWidth2);
    SetColor(outer, "color", s.outlineColor2);

    XmlNode shade = Append(root, "shade");
    SetNumber(shade, "diff_x", s.shadowX);
    SetNumber(shade, "diff_y", s.shadowY);
    SetColor(shade, "color", s.shadowColor);

    XmlNode gradation = Append(root, "gradation");
    gradation.SetAttribute("type", GradationKindWord(s.gradationKind));
    SetColor(gradation, "color1", s.gradationColor1);
    SetColor(gradation, "color2", s.gradationColor2);

    XmlNode dynamic = Append(root, "dynamic_text");
    dynamic.SetAttribute("value", FormatBool(s.dynamicText));

    XmlNode track = Append(root, "track");
    SetNumber(track, "width", s.trackWidth);
    SetColor(track, "color", s.trackColor);
    return 1;
}

} // namespace lum::print
