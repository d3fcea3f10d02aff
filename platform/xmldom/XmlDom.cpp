/*
 * Puts a small DOM over pugixml. A document owns its tree through a shared pointer, and each node
 * object pairs a bare pugixml node pointer with that shared data, so a node keeps its tree alive.
 * Loading parses a file or string into fresh data, node calls rewrap the pointer, work on the tree
 * and hand out new node objects, and saving writes the tree back as text. An empty node object
 * means there is no such node, and calls on it give an empty, zero or false result.
 */
#include "xmldom.h"
#include "kernel_files.h"
#include "kernel_read.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

struct XmlDomDocumentData {
    pugi::xml_document doc;
};

namespace {

// A pugixml node is only a handle around this pointer, so one can be rebuilt for each call at no
// real cost.
pugi::xml_node Pugi(void* node) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(node)); }

// Only what the DOM needs: declaration, comments and processing instructions
// kept; DOCTYPE skipped, so no DTD or external entity is ever processed.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;

// The largest document file read: far beyond any template or postmark list.
constexpr size_t kMostDocumentBytes = 32u << 20;

bool IsUtf16Name(const char* encoding)
{
    return strcasecmp(encoding, "UTF-16") == 0 || strcasecmp(encoding, "UTF-16LE") == 0
        || strcasecmp(encoding, "UCS-2") == 0 || strcasecmp(encoding, "ISO-10646-UCS-2") == 0;
}

// The first declaration at the top level decides; without one the file is written as UTF-8.
pugi::xml_encoding SaveEncoding(const pugi::xml_document& doc)
{
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_declaration) {
            const char* enc = n.attribute("encoding").value();
            return IsUtf16Name(enc) ? pugi::encoding_utf16_le : pugi::encoding_utf8;
        }
    return pugi::encoding_utf8;
}

// pugixml hands over its output in pieces, so each is appended. The string holds encoded bytes,
// which for UTF-16 include zeros, so it must be passed on with its size and not as a C string.
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};


// Gathers matching elements below the starting node, which is itself left out. A tag of "*" takes
// every element, but no text or comments.
void CollectElements(pugi::xml_node from, const char* tag, std::vector<pugi::xml_node>& out)
{
    const bool all = std::strcmp(tag, "*") == 0;
    for (pugi::xml_node n = from.first_child(); n;) {
        if (n.type() == pugi::node_element && (all || std::strcmp(n.name(), tag) == 0))
            out.push_back(n);
        // Depth-first, document order, without recursion.
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        // Climbs to the nearest ancestor that has a next sibling. The check against the starting
        // node keeps the walk inside its subtree; without it the search would run on into that
        // node's own siblings.
        while (n && n != from && !n.next_sibling())
            n = n.parent();
        if (!n || n == from)
            break;
        n = n.next_sibling();
    }
}

}

DOMNodeType XmlDomNode::GetNodeType() const
{
    if (!m_node)
        return NODE_INVALID;
    switch (Pugi(m_node).type()) {
    case pugi::node_document: return NODE_DOCUMENT;
    case pugi::node_element: return NODE_ELEMENT;
    case pugi::node_pcdata: return NODE_TEXT;
    case pugi::node_cdata: return NODE_CDATA_SECTION;
    case pugi::node_comment: return NODE_COMMENT;
    case pugi::node_pi:
    // The XML declaration is a kind of its own in pugixml but is reported as a processing
    // instruction, as DOM callers expect.
    case pugi::node_declaration: return NODE_PROCESSING_INSTRUCTION;
    case pugi::node_doctype: return NODE_DOCUMENT_TYPE;
    default: return NODE_INVALID;
    }
}

std::string XmlDomNode::GetNodeName() const
{
    if (!m_node)
        return {};
    const pugi::xml_node n = Pugi(m_node);
    switch (n.type()) {
    case pugi::node_document: return "#document";
    case pugi::node_pcdata: return "#text";
    case pugi::node_cdata: return "#cdata-section";
    case pugi::node_comment: return "#comment";
    default: return n.name();
    }
}

std::string XmlDomNode::GetText() const
{
    if (!m_node)
        return {};
    const pugi::xml_node n = Pugi(m_node);
    switch (n.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi: return n.value();
    case pugi::node_element:
    case pugi::node_document: {
        // Joins all text and CDATA beneath the node in document order and leaves comments out. An
        // element holding the text a, a child element with the text b, and then the text c gives
        // "abc".
        std::string text;
        for (pugi::xml_node d = n.first_child(); d;) {
            if (d.type() == pugi::node_pcdata || d.type() == pugi::node_cdata)
                text += d.value();
            if (d.first_child()) {
                d = d.first_child();
                continue;
            }
            // The same climb as in CollectElements, bounded by the starting node.
            while (d && d != n && !d.next_sibling())
                d = d.parent();
            if (!d || d == n)
                break;
            d = d.next_sibling();
        }
        return text;
    }
    default: return {};
    }
}

XmlDomNode XmlDomNode::GetParent() const
{
    if (!m_node)
        return {};
    const pugi::xml_node p = Pugi(m_node).parent();
    // The document node has no parent, so asking it yields an empty object.
    return p ? XmlDomNode(m_doc, p.internal_object()) : XmlDomNode();
}

int XmlDomNode::CountChildren() const
{
    int count = 0;
    // Counts every kind of child, text and comments included, so the number can exceed that of the
    // child elements. GetChild numbers them the same way.
    if (m_node)
        for (pugi::xml_node c = Pugi(m_node).first_child(); c; c = c.next_sibling())
            ++count;
    return count;
}

XmlDomNode XmlDomNode::GetChild(int index) const
{
    if (!m_node || index < 0)
        return {};
    pugi::xml_node c = Pugi(m_node).first_child();
    // Walks from the first child on every call, so visiting all children by index takes time that
    // grows with the square of their number.
    for (int i = 0; c && i < index; ++i)
        c = c.next_sibling();
    return c ? XmlDomNode(m_doc, c.internal_object()) : XmlDomNode();
}

int XmlDomNode::CountAttributes() const
{
    int count = 0;
    if (m_node)
        for (pugi::xml_attribute a = Pugi(m_node).first_attribute(); a; a = a.next_attribute())
            ++count;
    return count;
}

bool XmlDomNode::GetAttributeAt(int index, std::string* name, std::string* value) const
{
    if (!m_node || index < 0)
        return false;
    pugi::xml_attribute a = Pugi(m_node).first_attribute();
    for (int i = 0; a && i < index; ++i)
        a = a.next_attribute();
    if (!a)
        return false;
    // Either output may be null when the caller wants only the other.
    if (name)
        *name = a.name();
    if (value)
        *value = a.value();
    return true;
}

bool XmlDomNode::GetAttribute(const char* name, std::string* value) const
{
    if (!m_node || !name)
        return false;
    const pugi::xml_attribute a = Pugi(m_node).attribute(name);
    // A false result means the attribute is absent and leaves the caller's value untouched; an
    // attribute that is present but empty returns true.
    if (!a)
        return false;
    if (value)
        *value = a.value();
    return true;
}

bool XmlDomNode::SetAttribute(const char* name, const char* value)
{
    if (GetNodeType() != NODE_ELEMENT || !name || !*name)
        return false;
    pugi::xml_node n = Pugi(m_node);
    pugi::xml_attribute a = n.attribute(name);
    // An existing attribute keeps its place and only changes its value; a new one goes to the end.
    if (!a)
        a = n.append_attribute(name);
    return a && a.set_value(value ? value : "");
}

bool XmlDomNode::RemoveAttribute(const char* name)
{
    if (GetNodeType() != NODE_ELEMENT || !name)
        return false;
    return Pugi(m_node).remove_attribute(name);
}

std::vector<XmlDomNode> XmlDomNode::GetElementsByTagName(const char* tag) const
{
    std::vector<XmlDomNode> result;
    if (!m_node || !tag)
        return result;
    std::vector<pugi::xml_node> found;
    // The matches are collected once, so the returned list does not follow later changes to the
    // tree.
    CollectElements(Pugi(m_node), tag, found);
    result.reserve(found.size());
    for (const pugi::xml_node& n : found)
        result.push_back(XmlDomNode(m_doc, n.internal_object()));
    return result;
}

XmlDomNode XmlDomNode::AppendElement(const char* tag)
{
    if (!m_node || !tag || !*tag)
        return {};
    const DOMNodeType type = GetNodeType();
    // The document node is accepted as well, since that is how a new document gets its root
    // element.
    if (type != NODE_ELEMENT && type != NODE_DOCUMENT)
        return {};
    const pugi::xml_node n = Pugi(m_node).append_child(tag);
    return n ? XmlDomNode(m_doc, n.internal_object()) : XmlDomNode();
}

XmlDomNode XmlDomNode::AppendText(const char* text)
{
    if (GetNodeType() != NODE_ELEMENT)
        return {};
    // Adds a separate text node on every call, even next to existing text, so CountChildren goes
    // up each time.
    pugi::xml_node n = Pugi(m_node).append_child(pugi::node_pcdata);
    if (!n)
        return {};
    n.set_value(text ? text : "");
    return XmlDomNode(m_doc, n.internal_object());
}

XmlDomNode XmlDomNode::AppendComment(const char* text)
{
    const DOMNodeType type = GetNodeType();
    if (type != NODE_ELEMENT && type != NODE_DOCUMENT)
        return {};
    pugi::xml_node n = Pugi(m_node).append_child(pugi::node_comment);
    if (!n)
        return {};
    n.set_value(text ? text : "");
    return XmlDomNode(m_doc, n.internal_object());
}

XmlDomNode XmlDomNode::AppendChild(const XmlDomNode& child)
{
    if (!m_node || !child.m_node || child.m_doc != m_doc)
        return {};
    // The node is moved out of its present place, not copied. pugixml refuses to move a node into
    // itself or its own subtree, and the result is then empty.
    const pugi::xml_node moved = Pugi(m_node).append_move(Pugi(child.m_node));
    return moved ? XmlDomNode(m_doc, moved.internal_object()) : XmlDomNode();
}

bool XmlDomNode::RemoveChild(const XmlDomNode& child)
{
    if (!m_node || !child.m_node || child.m_doc != m_doc)
        return false;
    // Works only for a direct child. The node is freed with its whole subtree, so other node
    // objects that point into it must not be used afterwards.
    return Pugi(m_node).remove_child(Pugi(child.m_node));
}

XmlDomDocument::XmlDomDocument() : m_data(std::make_shared<XmlDomDocumentData>()) { }

bool XmlDomDocument::Load(const char* path)
{
    // New data instead of a reset: node objects handed out earlier share the old data and stay
    // usable, though they no longer belong to this document. It also means that a failed load
    // leaves an empty document, not the previous one.
    m_data = std::make_shared<XmlDomDocumentData>();
    if (!path)
        return false;
    // A regular file only, opened without waiting (a FIFO named like a
    // document would hold its reader for ever) and read within a limit.
    const int fd = lum::OpenRegularFile(path);
    if (fd < 0)
        return false;
    std::string bytes;
    // Asks for one byte more than the limit, to tell a file that just fits from a larger one:
    // 33554432 bytes pass, while 33554433 are read and then refused.
    const bool read = lum::ReadFileToEnd(fd, bytes, 0, kMostDocumentBytes + 1);
    close(fd);
    if (!read || bytes.size() > kMostDocumentBytes)
        return false;
    // pugixml parses its own copy, so the local string may go away, and it detects the encoding
    // from the bytes.
    const pugi::xml_parse_result result = m_data->doc.load_buffer(bytes.data(), bytes.size(), kParseFlags);
    if (!result) {
        // After an error pugixml keeps whatever it had parsed so far; the reset drops that partial
        // tree.
        m_data->doc.reset();
        return false;
    }
    return true;
}

bool XmlDomDocument::LoadXml(const char* text)
{
    m_data = std::make_shared<XmlDomDocumentData>();
    if (!text)
        return false;
    // load_string takes the text as UTF-8 up to its terminating zero, whatever encoding a
    // declaration in it names.
    const pugi::xml_parse_result result = m_data->doc.load_string(text, kParseFlags);
    if (!result) {
        m_data->doc.reset();
        return false;
    }
    return true;
}

std::string XmlDomDocument::GetXml() const
{
    StringWriter writer;
    // Written as UTF-8 even if the declaration names UTF-16, unlike in Save. pugixml puts a
    // default declaration in front when the tree has none.
    m_data->doc.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
    return writer.out;
}

bool XmlDomDocument::Save(const char* path) const
{
    if (!path || !*path)
        return false;
    StringWriter writer;
    const pugi::xml_encoding encoding = SaveEncoding(m_data->doc);
    unsigned flags = pugi::format_default;
    if (encoding == pugi::encoding_utf16_le)
        flags |= pugi::format_write_bom; // UTF-16 files carry their byte-order mark
    m_data->doc.save(writer, "\t", flags, encoding);
    // The complete output is built in memory first, so the file is touched only once there is
    // something to put in it.
    return lum::ReplaceFileContents(path, writer.out.data(), writer.out.size());
}

XmlDomNode XmlDomDocument::GetDocumentNode() const
{
    return XmlDomNode(m_data, m_data->doc.internal_object());
}

XmlDomNode XmlDomDocument::GetDocumentElement() const
{
    const pugi::xml_node root = m_data->doc.document_element();
    return root ? XmlDomNode(m_data, root.internal_object()) : XmlDomNode();
}

bool XmlDomDocument::AppendDeclaration(const char* text)
{
    // The declaration's text is a list of name="value" pseudo-attributes.
    pugi::xml_document parsed;
    // pugixml cannot parse attributes on their own, so the text is wrapped in a throwaway
    // declaration. The dummy root element follows because a document without any element is a
    // parse error.
    const std::string probe = std::string("<?xml ") + (text ? text : "") + "?><x/>";
    if (!parsed.load_string(probe.c_str(), pugi::parse_default | pugi::parse_declaration))
        return false;
    const pugi::xml_node decl = parsed.first_child();
    if (decl.type() != pugi::node_declaration)
        return false;
    // Goes after whatever the document already holds, so to stand first it must be added before
    // the root element.
    pugi::xml_node mine = m_data->doc.append_child(pugi::node_declaration);
    if (!mine)
        return false;
    // The attributes are copied over because the probe document and its nodes are gone when this
    // returns.
    for (pugi::xml_attribute a = decl.first_attribute(); a; a = a.next_attribute())
        mine.append_attribute(a.name()).set_value(a.value());
    return true;
}
