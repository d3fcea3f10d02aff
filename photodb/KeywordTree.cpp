#include "photodb/KeywordTree.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

// The nodes made so far by id: a table when the ids are dense, as the file's
// own numbering keeps them, otherwise a hash map. The first node of an id stays.
class KeywordTree::Index {
public:
    explicit Index(const std::vector<KeywordRow>& rows)
    {
        int32_t highest = 0;
        bool dense = true;
        for (const KeywordRow& row : rows) {
            if (row.KeywordID < 0 || row.KeywordID > int32_t(4 * rows.size() + 1024)) {
                dense = false;
                break;
            }
            highest = std::max(highest, row.KeywordID);
        }
        if (dense) {
            m_table.assign(size_t(highest) + 1, nullptr);
            // How many children each keyword gets, so that its list of them is
            // made once at its full size rather than grown child by child.
            m_childCounts.assign(size_t(highest) + 1, 0);
            for (const KeywordRow& row : rows)
                if (row.ParentID >= 0 && row.ParentID <= highest)
                    ++m_childCounts[size_t(row.ParentID)];
        } else {
            m_map.reserve(rows.size());
        }
        m_dense = dense;
    }
    // The rows naming this parent; 0 when not known.
    size_t ChildCount(int32_t parentId) const
    {
        return parentId >= 0 && size_t(parentId) < m_childCounts.size() ? m_childCounts[size_t(parentId)] : 0;
    }
    void Add(int32_t id, KeywordNode* node)
    {
        if (!m_dense)
            m_map.emplace(id, node);
        else if (!m_table[size_t(id)])
            m_table[size_t(id)] = node;
    }
    KeywordNode* Find(int32_t id) const
    {
        if (!m_dense) {
            auto found = m_map.find(id);
            return found == m_map.end() ? nullptr : found->second;
        }
        return id >= 0 && size_t(id) < m_table.size() ? m_table[size_t(id)] : nullptr;
    }

private:
    bool m_dense { false };
    std::vector<KeywordNode*> m_table;
    std::vector<uint32_t> m_childCounts;
    std::unordered_map<int32_t, KeywordNode*> m_map;
};

KeywordTree::KeywordTree(const std::vector<KeywordRow>& rows)
{
    // Every node made so far, by id, so that finding a parent does not walk the
    // whole tree for every row. Siblings end up in row order whatever the order
    // of their parents: those listed before their parent wait for it in row
    // order, the others are appended to it in row order.
    Index index(rows);
    m_nodes.reserve(index.ChildCount(0));
    for (const KeywordRow& row : rows)
        Insert(std::make_unique<KeywordNode>(row.KeywordID, row.DisplayName.c_str(), row.UIOrder, nullptr),
               row.ParentID, index);
}

KeywordTree::~KeywordTree() = default;

void KeywordTree::Insert(std::unique_ptr<KeywordNode> node, int32_t parentId, Index& index)
{
    KeywordNode* inserted = node.get();
    const int32_t id = inserted->GetID();
    index.Add(id, inserted);
    // A parent that waits for its own parent is found too: otherwise a child
    // listed after it would wait for a node that never joins the tree, and the
    // tree would depend on the row order.
    if (parentId == 0) {
        m_nodes.push_back(std::move(node));
    } else if (KeywordNode* parent = index.Find(parentId); parent && parent != inserted) {
        inserted->SetParent(parent);
        auto& siblings = parent->GetOrCreateChildren().m_nodes;
        if (siblings.empty())
            siblings.reserve(index.ChildCount(parentId));
        siblings.push_back(std::move(node));
    } else {
        m_pending[parentId].push_back(std::move(node));
    }
    auto waiting = m_pending.find(id);
    if (waiting == m_pending.end())
        return;
    // The top of the subtree that now holds the new node; a waiting node that is
    // that top (a loop of parents, or a keyword that is its own parent) stays
    // pending, as it can never be reached from a top keyword.
    const KeywordNode* top = inserted;
    while (top->GetParent())
        top = top->GetParent();
    std::vector<std::unique_ptr<KeywordNode>> still;
    std::vector<std::unique_ptr<KeywordNode>> children = std::move(waiting->second);
    m_pending.erase(waiting);
    for (auto& child : children) {
        if (child.get() == top) {
            still.push_back(std::move(child));
            continue;
        }
        child->SetParent(inserted);
        inserted->GetOrCreateChildren().m_nodes.push_back(std::move(child));
    }
    if (!still.empty())
        m_pending[id] = std::move(still);
}

template <class Match> KeywordNode* KeywordTree::Find(const Match& match)
{
    for (auto& node : m_nodes) {
        if (KeywordTree* children = node->GetChildren())
            if (KeywordNode* found = children->Find(match))
                return found;
        if (match(*node))
            return node.get();
    }
    return nullptr;
}

KeywordNode* KeywordTree::FindByID(int32_t keywordId)
{
    if (keywordId == 0)
        return nullptr;
    return Find([keywordId](const KeywordNode& node) { return node.GetID() == keywordId; });
}

KeywordNode* KeywordTree::FindByName(const char* displayName)
{
    if (!displayName)
        return nullptr;
    return Find([displayName](const KeywordNode& node) { return std::strcmp(node.GetName(), displayName) == 0; });
}

void KeywordTree::SortByUIOrder()
{
    auto earlier = [](const std::unique_ptr<KeywordNode>& a, const std::unique_ptr<KeywordNode>& b) {
        return a->GetUIOrder() < b->GetUIOrder();
    };
    if (!std::is_sorted(m_nodes.begin(), m_nodes.end(), earlier))
        std::stable_sort(m_nodes.begin(), m_nodes.end(), earlier);
}

void KeywordTree::SortTopLevel() { SortByUIOrder(); }

int KeywordTree::GetCount() const
{
    int count = 0;
    for (const auto& node : m_nodes) {
        ++count;
        if (KeywordTree* children = node->GetChildren())
            count += children->GetCount();
    }
    return count;
}

BOOL KeywordTree::Remove(int32_t keywordId)
{
    for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it) {
        if ((*it)->GetID() == keywordId) {
            m_nodes.erase(it);
            return 1;
        }
        if (KeywordTree* children = (*it)->GetChildren())
            if (children->Remove(keywordId))
                return 1;
    }
    return 0;
}

BOOL KeywordTree::Rename(int32_t keywordId, const char* displayName)
{
    KeywordNode* node = FindByID(keywordId);
    return node ? node->SetName(displayName) : 0;
}

KeywordNode* KeywordTree::GetAt(int index) const
{
    if (index < 0 || index >= GetTopCount())
        return nullptr;
    return m_nodes[static_cast<size_t>(index)].get();
}
