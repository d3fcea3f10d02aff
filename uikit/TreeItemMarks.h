// The items a tree control points at while the user works with it (the hot,
// pressed, dragged and selected items, ...), held in one place so that a
// subtree about to be deleted is forgotten by every one of them at once and
// no pointer outlives its item. The tree owns the items; this holds none.
#pragma once

#include <array>
#include <cstddef>

// `Slot` is an enum class of the tree's marks ending with `Count`; `Item`
// answers IsAncestorOf(item) for the items below it.
template <class Item, class Slot>
class TreeItemMarks {
public:
    Item*& operator[](Slot slot) { return m_items[static_cast<size_t>(slot)]; }
    Item* operator[](Slot slot) const { return m_items[static_cast<size_t>(slot)]; }

    // Every mark on `top` or an item below it becomes null.
    void ForgetSubtree(const Item* top)
    {
        for (Item*& item : m_items)
            if (item && top && (item == top || top->IsAncestorOf(item)))
                item = nullptr;
    }
    void ForgetAll() { m_items.fill(nullptr); }

private:
    std::array<Item*, static_cast<size_t>(Slot::Count)> m_items {};
};
