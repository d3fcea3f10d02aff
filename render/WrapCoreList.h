// The program's standard container of items (a view's selection, the
// viewer's items, the photos handed to printing, mail or another program):
// one reference to each item, in order, and a current item that holds none
// of its own.
#pragma once

#include "render/WrapCore.h"

#include <vector>

class WrapCoreList {
public:
    using Items = std::vector<WrapCoreRef>;
    using iterator = Items::iterator;
    using const_iterator = Items::const_iterator;

    WrapCoreList() = default;
    // A reference to each item, in order, and the same current item.
    WrapCoreList(const WrapCoreList& other);
    WrapCoreList& operator=(const WrapCoreList& other);
    virtual ~WrapCoreList();

    int Count() const { return static_cast<int>(m_items.size()); }
    // Callers stay below Count.
    WrapCore* At(int index) const { return m_items.at(static_cast<size_t>(index)).Get(); }
    iterator Begin() { return m_items.begin(); }
    iterator End() { return m_items.end(); }
    const_iterator Begin() const { return m_items.begin(); }
    const_iterator End() const { return m_items.end(); }
    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

    void Add(WrapCore* item);
    // Room for `count` items, so that a list filled in parts is not copied
    // to a larger one as it grows.
    void Reserve(size_t count) { m_items.reserve(count); }
    // Before the item at `index`, or at the end past the last.
    void Insert(int index, WrapCore* item);
    // Releases the item there (the current item becomes none when it was that
    // one); answers the position of the next item.
    iterator Erase(iterator position);
    // The same for the items of [first, last): the items after them move
    // up, none is copied.
    iterator Erase(iterator first, iterator last);
    void Clear();

    // The current item; without one the first item; null for an empty list.
    WrapCore* GetCurrent() const;
    // FALSE for null or an item not in the list (the current item stays).
    BOOL SetCurrent(WrapCore* item);

    // Makes the items usable before they are used; a plain list has nothing
    // to do. FALSE when the user cancelled.
    virtual BOOL EnsureReady(BOOL allowCancel);

private:
    Items m_items;
    WrapCore* m_current { nullptr };
};
