// A thin wrapper over the platform's XML DOM for the template, stamp-category
// and text-property files: one document per read or write of a file.
#pragma once

#include "wintypes.h"
#include "xmldom.h"

#include <memory>
#include <string>

class XmlDocument {
public:
    XmlDocument() = default;
    virtual ~XmlDocument() = default;

    // Drops any document and starts an empty one.
    BOOL Create();
    // Create, then an XML declaration with the given text, e.g.
    // version="1.0" encoding="UTF-16".
    BOOL New(const char* declaration);
    // FALSE, with an empty document, when the file is missing or not well-formed.
    BOOL Load(const char* path);
    virtual BOOL Save(const char* path);

    // FALSE without a document or when it already has a root element.
    BOOL CreateRootElement(const char* tag);
    XmlDomNode GetDocumentElement() const;
    // The index-th element with that tag in document order, or none.
    XmlDomNode GetElementByTagName(const char* tag, int index) const;

private:
    std::unique_ptr<XmlDomDocument> m_document;
};

// Wraps one node; every operation on a missing node answers the empty result.
class XmlNode {
public:
    XmlNode() = default;
    XmlNode(const XmlDomNode& node) : m_node(node) { }
    virtual ~XmlNode() = default;

    const XmlDomNode& GetNode() const { return m_node; }
    bool IsValid() const { return static_cast<bool>(m_node); }

    std::string GetName() const;
    // The DOM node type; 0 without a node.
    int GetType() const;
    // The attribute's text; found tells a missing attribute from an empty one.
    std::string GetAttribute(const char* name, BOOL* found = nullptr) const;
    // The number of attributes; -1 without a node or for a node that has none to have.
    int CountAttributes() const;
    std::string GetAttributeAt(int index, BOOL* found = nullptr) const;
    // Elements only.
    BOOL SetAttribute(const char* name, const char* value);
    BOOL RemoveAttribute(const char* name);

    // The text of the index-th child when it is a text (or entity-reference) node.
    std::string GetChildText(int index, BOOL* found = nullptr) const;
    int CountChildren() const;
    XmlDomNode GetChild(int index) const;
    // Descendant elements with that tag (elements only).
    int CountElements(const char* tag) const;
    XmlDomNode GetElementByTagName(const char* tag, int index) const;
    XmlDomNode GetParent() const;
    // Ancestors between the node and the document: 0 for the root element, -1
    // without a node.
    int GetDepth() const;

    XmlDomNode AppendElement(const char* tag);
    XmlDomNode AppendChild(const XmlNode& child);
    BOOL AppendText(const char* text);
    BOOL AppendComment(const char* text);
    // Removes (and destroys) the other wrapper's node, which is left empty.
    int RemoveChild(XmlNode& child);

private:
    XmlDomNode m_node;
};
