/*
 * Holds one keyword of a tree: its number, name and order, a plain pointer to its parent and an
 * owned tree of children that is created on demand. Parent pointers and child trees must agree,
 * because GetURI climbs the parents while SetChildren hands ownership down and resets the parents
 * below.
 */
#include "photodb/KeywordNode.h"

#include "photodb/KeywordTree.h"

#include <cstdio>

KeywordNode::KeywordNode(int32_t keywordId, const char* displayName, int32_t uiOrder, KeywordNode* parent)
    : m_keywordId(keywordId), m_displayName(displayName ? displayName : ""), m_uiOrder(uiOrder), m_parent(parent)
{
}

KeywordNode::KeywordNode(const KeywordNode& other, KeywordNode* parent)
    : m_keywordId(other.m_keywordId), m_displayName(other.m_displayName), m_uiOrder(other.m_uiOrder),
      m_parent(parent)
{
}

KeywordNode::~KeywordNode() = default;

KeywordTree* KeywordNode::GetChildren()
{
    // Sorting happens at every call, so positions in the child tree may change between calls.
    if (m_children)
        m_children->SortByUIOrder();
    return m_children.get();
}

KeywordTree& KeywordNode::GetOrCreateChildren()
{
    if (!m_children)
        m_children = std::make_unique<KeywordTree>();
    return *m_children;
}

BOOL KeywordNode::GetURI(std::string& out) const
{
    char id[16];
    std::snprintf(id, sizeof id, "%d", m_keywordId);
    if (m_parent) {
        m_parent->GetURI(out);
        out += '/';
        out += id;
    } else {
        out = std::string("KEY://") + id;
    }
    return 1;
}

BOOL KeywordNode::SetName(const char* displayName)
{
    if (!displayName)
        return 0;
    m_displayName = displayName;
    return 1;
}

namespace {

void AdoptSubtree(KeywordTree& tree, KeywordNode* parent)
{
    for (int i = 0; i < tree.GetTopCount(); ++i) {
        KeywordNode* node = tree.GetAt(i);
        node->SetParent(parent);
        // The nodes below already name their parents; walking them keeps the
        // whole subtree consistent even when a caller built it by hand.
        if (KeywordTree* children = node->GetChildren())
            AdoptSubtree(*children, node);
    }
}

} // namespace

BOOL KeywordNode::SetChildren(KeywordTree* children)
{
    if (!children)
        return 1;
    // Resetting to the tree already owned would delete it and leave a dangling pointer.
    if (children == m_children.get())
        return 1;
    m_children.reset(children);
    AdoptSubtree(*m_children, this);
    return 1;
}

BOOL KeywordNode::CopyChildren(const KeywordTree& source)
{
    auto copies = std::make_unique<KeywordTree>();
    // The copying constructor takes no children, so only the top level of the source is copied.
    for (int i = 0; i < source.GetTopCount(); ++i)
        copies->Append(std::make_unique<KeywordNode>(*source.GetAt(i), this));
    m_children = std::move(copies);
    return 1;
}
