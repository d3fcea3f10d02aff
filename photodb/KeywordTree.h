// The keyword hierarchy in memory, built from the rows of the KeywordList table
// in whatever order they come.
#pragma once

#include "photodb/KeywordNode.h"
#include "photodb/KeywordRecords.h"

#include <map>
#include <memory>
#include <vector>

class KeywordTree {
public:
    KeywordTree() = default;
    // Rows whose parent is not in the table are left out, with their own children.
    explicit KeywordTree(const std::vector<KeywordRow>& rows);
    KeywordTree(const KeywordTree&) = delete;
    KeywordTree& operator=(const KeywordTree&) = delete;
    virtual ~KeywordTree();

    // Depth first in top-level order, each node's (sorted) children before the
    // node itself; none for id 0 or no match.
    KeywordNode* FindByID(int32_t keywordId);
    // The same walk comparing names byte for byte; none for no text.
    KeywordNode* FindByName(const char* displayName);
    void SortTopLevel();
    // Every node, children included.
    int GetCount() const;
    // Deletes the node with its subtree; 1 when found.
    BOOL Remove(int32_t keywordId);
    BOOL Rename(int32_t keywordId, const char* displayName);

    int GetTopCount() const { return static_cast<int>(m_nodes.size()); }
    // None for an index outside the top level.
    KeywordNode* GetAt(int index) const;
    // Appends a node that the tree then owns.
    void Append(std::unique_ptr<KeywordNode> node) { m_nodes.push_back(std::move(node)); }
    // Sorts by UIOrder, keeping the order of equal ones.
    void SortByUIOrder();

private:
    class Index;
    void Insert(std::unique_ptr<KeywordNode> node, int32_t parentId, Index& index);
    template <class Match> KeywordNode* Find(const Match& match);

    std::vector<std::unique_ptr<KeywordNode>> m_nodes;
    // Nodes whose parent was not inserted yet, by that parent's id.
    std::map<int32_t, std::vector<std::unique_ptr<KeywordNode>>> m_pending;
};
