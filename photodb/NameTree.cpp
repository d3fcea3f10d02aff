/*
 * Holds folder groups as top items, with each group's folders in a child tree that is created when
 * first needed. Groups are found by exact, case-sensitive name, so AddGroup must come before
 * AddItem for that group. Each tree owns its items, and the pointers handed out last only as long
 * as those items.
 */
#include "photodb/NameTree.h"

#include "env/PathFunctions.h"

NameTreeItem::NameTreeItem(std::optional<std::string> name, std::optional<std::string> path)
    : m_name(std::move(name)), m_path(std::move(path))
{
}

// Defined here because the header only forward-declares NameTree before this class, and deleting
// m_children needs the full type.
NameTreeItem::~NameTreeItem() = default;

NameTree& NameTreeItem::GetOrCreateChildren()
{
    if (!m_children)
        m_children = std::make_unique<NameTree>();
    return *m_children;
}

void NameTreeItem::SetChildren(const NameTree& tree)
{
    // Filled before the old children are replaced, so the item's own child tree may be passed in.
    // Only one level is copied; the items' own children are left out.
    auto copies = std::make_unique<NameTree>();
    for (int i = 0; i < tree.GetCount(); ++i) {
        const NameTreeItem* item = tree.GetAt(i);
        copies->Append(std::make_unique<NameTreeItem>(item->m_name, item->m_path));
    }
    m_children = std::move(copies);
}

NameTree::~NameTree() = default;

NameTreeItem* NameTree::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_items[static_cast<size_t>(index)].get();
}

NameTreeItem* NameTree::FindTop(const char* name) const
{
    for (const auto& item : m_items)
        if (item->GetName() && std::string(item->GetName()) == name)
            return item.get();
    return nullptr;
}

BOOL NameTree::AddGroup(const char* name)
{
    if (!name || FindTop(name))
        return FALSE;
    Append(std::make_unique<NameTreeItem>(std::string(name), std::nullopt));
    return TRUE;
}

BOOL NameTree::AddItem(const char* groupName, const char* path)
{
    if (!groupName || !path)
        return 0;
    NameTreeItem* group = FindTop(groupName);
    if (!group)
        return 0;
    // "/photos/trip/" is named "trip", like "/photos/trip".
    std::string folder = *path ? RemoveBackslash(path) : std::string();
    // The path is stored as given, trailing slash included; only the name comes from the trimmed
    // copy.
    group->GetOrCreateChildren().Append(
        std::make_unique<NameTreeItem>(std::string(GetFileNamePtr(folder.c_str())), std::string(path)));
    return 1;
}

int NameTree::CountItems() const
{
    int count = 0;
    for (const auto& item : m_items)
        if (item->GetChildren())
            count += item->GetChildren()->GetCount();
    return count;
}
