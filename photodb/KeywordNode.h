// One keyword of the hierarchy with its children, as the keyword views and the
// import navigate it.
#pragma once

#include "wintypes.h"

#include <memory>
#include <string>

class KeywordTree;

class KeywordNode {
public:
    KeywordNode(int32_t keywordId, const char* displayName, int32_t uiOrder, KeywordNode* parent);
    // Id, name and order of `other` under the given parent, without children.
    KeywordNode(const KeywordNode& other, KeywordNode* parent);
    KeywordNode& operator=(const KeywordNode&) = delete;
    virtual ~KeywordNode();

    int32_t GetID() const { return m_keywordId; }
    const char* GetName() const { return m_displayName.c_str(); }
    int32_t GetUIOrder() const { return m_uiOrder; }
    KeywordNode* GetParent() const { return m_parent; }
    void SetParent(KeywordNode* parent) { m_parent = parent; }
    bool IsTopLevel() const { return m_parent == nullptr; }

    // The child tree sorted by UIOrder (stable), or none.
    KeywordTree* GetChildren();
    // The child tree, made when absent; unsorted.
    KeywordTree& GetOrCreateChildren();
    // "KEY://12/40": the ids from the top keyword down to this one.
    BOOL GetURI(std::string& out) const;
    // 0 for no text.
    BOOL SetName(const char* displayName);
    // Takes the tree over and becomes the parent of its nodes; none changes nothing.
    BOOL SetChildren(KeywordTree* children);
    // Replaces the children by copies of the tree's top nodes (without their children).
    BOOL CopyChildren(const KeywordTree& source);

private:
    int32_t m_keywordId { 0 };
    std::string m_displayName;
    int32_t m_uiOrder { 0 };
    KeywordNode* m_parent { nullptr };
    std::unique_ptr<KeywordTree> m_children;
};
