/*
 * Forwards document and node requests to the DOM classes and turns their results into BOOL, -1 or
 * empty nodes. The document wrapper owns one DOM document, which exists only after Create, New or
 * Load, so the methods that use it without making one test the pointer first. Nodes it hands out
 * can be put in the node wrapper, which checks the node type before operations meant for elements.
 * A failed lookup and a failed edit are both reported through the return value.
 */
#include "env/XmlDocument.h"

BOOL XmlDocument::Create()
{
    m_document = std::make_unique<XmlDomDocument>();
    return TRUE;
}

// A null declaration is passed on as empty text. The fresh document stays in place even when
// appending the declaration fails.
BOOL XmlDocument::New(const char* declaration)
{
    Create();
    return m_document->AppendDeclaration(declaration ? declaration : "") ? TRUE : FALSE;
}

BOOL XmlDocument::Load(const char* path)
{
    Create();
    return m_document->Load(path) ? TRUE : FALSE;
}

BOOL XmlDocument::Save(const char* path)
{
    return m_document && m_document->Save(path) ? TRUE : FALSE;
}

// XML allows a single root, so a second call is refused and leaves the first root as it was.
BOOL XmlDocument::CreateRootElement(const char* tag)
{
    if (!m_document || m_document->GetDocumentElement())
        return FALSE;
    return m_document->GetDocumentNode().AppendElement(tag) ? TRUE : FALSE;
}

XmlDomNode XmlDocument::GetDocumentElement() const
{
    return m_document ? m_document->GetDocumentElement() : XmlDomNode();
}

// The search starts at the document node, so the root element itself can match. Each call collects
// the whole list again, which makes a loop over index costly on large files.
XmlDomNode XmlDocument::GetElementByTagName(const char* tag, int index) const
{
    if (!m_document || index < 0)
        return {};
    const auto all = m_document->GetDocumentNode().GetElementsByTagName(tag);
    return static_cast<size_t>(index) < all.size() ? all[static_cast<size_t>(index)] : XmlDomNode();
}

std::string XmlNode::GetName() const { return m_node.GetNodeName(); }

int XmlNode::GetType() const { return m_node.GetNodeType(); }

std::string XmlNode::GetAttribute(const char* name, BOOL* found) const
{
    std::string value;
    const bool ok = m_node.GetAttribute(name, &value);
    if (found)
        *found = ok ? TRUE : FALSE;
    return value;
}

// An element without attributes answers 0, which keeps it apart from the -1 of other nodes.
int XmlNode::CountAttributes() const
{
    if (m_node.GetNodeType() != NODE_ELEMENT)
        return -1;
    return m_node.CountAttributes();
}

std::string XmlNode::GetAttributeAt(int index, BOOL* found) const
{
    std::string value;
    const bool ok = m_node.GetAttributeAt(index, nullptr, &value);
    if (found)
        *found = ok ? TRUE : FALSE;
    return value;
}

BOOL XmlNode::SetAttribute(const char* name, const char* value)
{
    return m_node.GetNodeType() == NODE_ELEMENT && m_node.SetAttribute(name, value) ? TRUE : FALSE;
}

BOOL XmlNode::RemoveAttribute(const char* name)
{
    return m_node.GetNodeType() == NODE_ELEMENT && m_node.RemoveAttribute(name) ? TRUE : FALSE;
}

std::string XmlNode::GetChildText(int index, BOOL* found) const
{
    // An index without a child gives a missing node of type 0, which fails the test below and so
    // reads as not found.
    const XmlDomNode child = m_node.GetChild(index);
    const DOMNodeType type = child.GetNodeType();
    const bool ok = type == NODE_TEXT || type == NODE_ENTITY_REFERENCE;
    if (found)
        *found = ok ? TRUE : FALSE;
    return ok ? child.GetText() : std::string();
}

int XmlNode::CountChildren() const { return m_node.CountChildren(); }

XmlDomNode XmlNode::GetChild(int index) const { return m_node.GetChild(index); }

int XmlNode::CountElements(const char* tag) const
{
    if (m_node.GetNodeType() != NODE_ELEMENT)
        return 0;
    return static_cast<int>(m_node.GetElementsByTagName(tag).size());
}

XmlDomNode XmlNode::GetElementByTagName(const char* tag, int index) const
{
    if (m_node.GetNodeType() != NODE_ELEMENT || index < 0)
        return {};
    const auto all = m_node.GetElementsByTagName(tag);
    return static_cast<size_t>(index) < all.size() ? all[static_cast<size_t>(index)] : XmlDomNode();
}

XmlDomNode XmlNode::GetParent() const { return m_node.GetParent(); }

int XmlNode::GetDepth() const
{
    if (!m_node)
        return -1;
    int depth = 0;
    // For root/a/b, starting at b counts a and root and stops at the document, giving 2.
    for (XmlDomNode p = m_node.GetParent(); p && p.GetNodeType() != NODE_DOCUMENT; p = p.GetParent())
        ++depth;
    return depth;
}

XmlDomNode XmlNode::AppendElement(const char* tag) { return m_node.AppendElement(tag); }

XmlDomNode XmlNode::AppendChild(const XmlNode& child)
{
    if (m_node.GetNodeType() != NODE_ELEMENT)
        return {};
    return m_node.AppendChild(child.m_node);
}

BOOL XmlNode::AppendText(const char* text)
{
    return m_node.GetNodeType() == NODE_ELEMENT && m_node.AppendText(text) ? TRUE : FALSE;
}

BOOL XmlNode::AppendComment(const char* text) { return m_node.AppendComment(text) ? TRUE : FALSE; }

// The result is 0 whether or not the removal worked; a caller can tell by child.IsValid(), since a
// failed removal leaves the wrapper's node alone.
int XmlNode::RemoveChild(XmlNode& child)
{
    // The node is destroyed with its removal; the wrapper must not keep it.
    if (m_node.RemoveChild(child.m_node))
        child.m_node = XmlDomNode();
    return 0;
}
