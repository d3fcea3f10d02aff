// Named groups of photo folders: the two-level tree that the older version's
// folder list is read into before the first run imports it.
#pragma once

#include "wintypes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NameTree;

class NameTreeItem {
public:
    NameTreeItem(std::optional<std::string> name, std::optional<std::string> path);
    NameTreeItem(const NameTreeItem&) = delete;
    NameTreeItem& operator=(const NameTreeItem&) = delete;
    virtual ~NameTreeItem();

    // None when the item has no name or no path.
    const char* GetName() const { return m_name ? m_name->c_str() : nullptr; }
    const char* GetPath() const { return m_path ? m_path->c_str() : nullptr; }
    NameTree* GetChildren() const { return m_children.get(); }
    NameTree& GetOrCreateChildren();
    // Replaces the children by copies (name and path) of the tree's items.
    void SetChildren(const NameTree& tree);

private:
    std::optional<std::string> m_name;
    std::optional<std::string> m_path;
    std::unique_ptr<NameTree> m_children;
};

class NameTree {
public:
    NameTree() = default;
    NameTree(const NameTree&) = delete;
    NameTree& operator=(const NameTree&) = delete;
    virtual ~NameTree();

    // FALSE when an item of exactly that name exists already.
    BOOL AddGroup(const char* name);
    // Appends a folder, named by its last path component, under the first top
    // item of that name; 0 when the group is missing or an argument is none.
    BOOL AddItem(const char* groupName, const char* path);
    // The items in the child trees of all top items.
    int CountItems() const;

    void Append(std::unique_ptr<NameTreeItem> item) { m_items.push_back(std::move(item)); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // None for an index outside the tree.
    NameTreeItem* GetAt(int index) const;

private:
    NameTreeItem* FindTop(const char* name) const;
    std::vector<std::unique_ptr<NameTreeItem>> m_items;
};
