// The XML form of the print layout's text settings: the element
// "text_property" with one child element per group of fields, and the small
// attribute readers and formatters it is built from (numbers, booleans,
// colours as "r, g, b, a", alignment words, rectangles).
#pragma once

#include "print/PrintCore.h"

#include "env/XmlDocument.h"

#include <memory>
#include <string>

namespace lum::print {

// A record read from XML together with the texts its pointers name.
struct TextPropertyRecord {
    TextPropertyRecord() = default;
    TextPropertyRecord(const TextPropertyRecord&) = delete;
    TextPropertyRecord& operator=(const TextPropertyRecord&) = delete;

    PrintTextSettings settings;
    std::string text;
    std::string noDataText;
};

// Builds a zeroed record (size 104) from the elements below `node`; a missing
// element or attribute leaves its field 0. Always answers true.
bool ReadTextProperty(const XmlNode& node, std::unique_ptr<TextPropertyRecord>* out);
// Appends "text_property" with its children to `parent`; answers 1.
int WriteTextProperty(XmlNode& parent, const PrintTextSettings& settings);

// Gradation kinds by name; -1 for another word.
int GradationKindFromWord(const std::string& word);
const char* GradationKindWord(int kind);

// Attribute readers: the output is written only when the attribute exists.
bool XmlGetIntAttribute(const XmlNode& node, const char* name, int* out);
bool XmlGetBoolAttribute(const XmlNode& node, const char* name, BYTE* out);
bool XmlGetColorAttribute(const XmlNode& node, const char* name, uint32_t* out);
// The text of the first element of that name below the node, when it has one.
bool XmlGetElementText(const XmlNode& node, const char* name, std::string* out);
// Appends the text to the index-th element of that name below the node, or to
// a new element (a negative index, or none that far).
bool XmlSetElementText(XmlNode& node, const char* name, const char* text, int index);
// "0x..." (any case) is hexadecimal, else decimal; 0 when missing.
bool XmlGetNumberAttribute(const XmlNode& node, const char* name, long* out);
long XmlGetNumberText(const XmlNode& node, int index);
// "halign" and "valign" (trimmed, any case) into the alignment bits.
bool XmlGetAlignment(const XmlNode& node, int* out);
bool XmlGetRect(const XmlNode& node, RECT* out);

// Formatters.
std::string FormatHAlign(int bits);
std::string FormatVAlign(int bits);
std::string FormatColor(uint32_t color);
const char* FormatBool(int value);
std::string FormatHex(uint32_t value);
std::string FormatNumber(unsigned long value);

// Alignment bits.
constexpr int kAlignCenter = 0x1;
constexpr int kAlignLeft = 0x2;
constexpr int kAlignRight = 0x4;
constexpr int kAlignTop = 0x10;
constexpr int kAlignMiddle = 0x20;
constexpr int kAlignBottom = 0x40;

} // namespace lum::print
