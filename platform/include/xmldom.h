// The XML DOM of the platform layer: a document and handles to its nodes, with
// the node types and operations of the DOM the program was written against.
// Texts are UTF-8 (the ANSI code page); files may be UTF-8 or UTF-16 and are
// written back in the encoding their declaration names. No DTD is processed and
// no external entity is ever fetched.
#pragma once

#include <memory>
#include <string>
#include <vector>

enum DOMNodeType {
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_ENTITY_REFERENCE = 5,
    NODE_ENTITY = 6,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_TYPE = 10,
    NODE_DOCUMENT_FRAGMENT = 11,
    NODE_NOTATION = 12,
};

struct XmlDomDocumentData;

// A handle to one node. It keeps its document alive; a node removed from the
// tree with RemoveChild is destroyed, and other handles to it must not be used.
class XmlDomNode {
public:
    XmlDomNode() = default;
    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const XmlDomNode& other) const { return m_node == other.m_node; }

    DOMNodeType GetNodeType() const;
    // Element and processing-instruction names; "#text", "#comment",
    // "#cdata-section" and "#document" for the others, as the DOM names them.
    std::string GetNodeName() const;
    // The text of a text, CDATA, comment or processing-instruction node; the
    // concatenated text of an element's descendants.
    std::string GetText() const;

    XmlDomNode GetParent() const;
    int CountChildren() const;
    XmlDomNode GetChild(int index) const;

    int CountAttributes() const;
    bool GetAttributeAt(int index, std::string* name, std::string* value) const;
    bool GetAttribute(const char* name, std::string* value) const;
    bool SetAttribute(const char* name, const char* value);
    bool RemoveAttribute(const char* name);

    // Descendant elements with that tag ("*" for all) in document order.
    std::vector<XmlDomNode> GetElementsByTagName(const char* tag) const;

    XmlDomNode AppendElement(const char* tag);
    XmlDomNode AppendText(const char* text);
    XmlDomNode AppendComment(const char* text);
    // Moves a node of the same document to the end of this node's children.
    XmlDomNode AppendChild(const XmlDomNode& child);
    bool RemoveChild(const XmlDomNode& child);

private:
    friend class XmlDomDocument;
    XmlDomNode(std::shared_ptr<XmlDomDocumentData> doc, void* node) : m_doc(std::move(doc)), m_node(node) { }
    std::shared_ptr<XmlDomDocumentData> m_doc;
    void* m_node { nullptr };
};

class XmlDomDocument {
public:
    XmlDomDocument();

    // Replaces the document by the file's; false (and an empty document) when it
    // cannot be read, is no regular file (a FIFO is never waited on), holds
    // more than 32 MB or is not well-formed.
    bool Load(const char* path);
    bool LoadXml(const char* text);
    // Writes to a temporary file beside the target and renames it over, so a
    // failed save leaves the old file.
    bool Save(const char* path) const;
    std::string GetXml() const;

    XmlDomNode GetDocumentNode() const;
    XmlDomNode GetDocumentElement() const;
    // Adds the XML declaration with the given pseudo-attributes text, e.g.
    // version="1.0" encoding="UTF-16".
    bool AppendDeclaration(const char* text);

private:
    std::shared_ptr<XmlDomDocumentData> m_data;
};
