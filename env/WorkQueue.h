// A queue of work items that owns them: an item comes in and goes out as a
// std::unique_ptr, and what is still queued when the queue goes is deleted
// with it. It has no lock of its own: the thread that serves the queue and the
// threads that feed it share it under their lock (GUARDED_BY), and take items
// out under that lock but let them go outside it, since deleting one may drop
// the last reference of something bigger.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lum {

template <class T> class WorkQueue {
    using Slots = std::deque<std::unique_ptr<T>>;

public:
    // Visits the queued items front first without taking them out.
    class Iterator {
    public:
        explicit Iterator(typename Slots::const_iterator at) : m_at(at) { }
        T* operator*() const { return m_at->get(); }
        Iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_at == other.m_at; }

    private:
        typename Slots::const_iterator m_at;
    };

    WorkQueue() = default;
    WorkQueue(WorkQueue&&) noexcept = default;
    WorkQueue& operator=(WorkQueue&&) noexcept = default;

    void PushBack(std::unique_ptr<T> item) { m_items.push_back(std::move(item)); }
    void PushFront(std::unique_ptr<T> item) { m_items.push_front(std::move(item)); }

    // The front item, taken out; none when the queue is empty.
    std::unique_ptr<T> TakeFront()
    {
        if (m_items.empty())
            return nullptr;
        std::unique_ptr<T> item = std::move(m_items.front());
        m_items.pop_front();
        return item;
    }
    // The first item `match` answers true for, taken out; none when no item does.
    template <class Match> std::unique_ptr<T> TakeFirst(const Match& match)
    {
        const auto found = std::find_if(m_items.begin(), m_items.end(),
                                        [&](const std::unique_ptr<T>& item) { return match(item.get()); });
        if (found == m_items.end())
            return nullptr;
        std::unique_ptr<T> item = std::move(*found);
        m_items.erase(found);
        return item;
    }
    // That item, taken out; none when it is no longer queued.
    std::unique_ptr<T> Take(const T* item)
    {
        return TakeFirst([item](const T* queued) { return queued == item; });
    }
    // Everything queued, taken out in one move.
    WorkQueue TakeAll() { return std::exchange(*this, WorkQueue()); }

    // Moves the queued ones of `items` to the front in the order given (an
    // item given twice stands at its first place); the others keep theirs.
    void MoveToFront(const std::vector<const T*>& items)
    {
        std::unordered_map<const T*, size_t> place;
        for (size_t i = 0; i < items.size(); ++i)
            place.emplace(items[i], i);
        std::vector<std::unique_ptr<T>> moved(items.size());
        Slots rest;
        for (std::unique_ptr<T>& item : m_items) {
            const auto found = place.find(item.get());
            if (found != place.end())
                moved[found->second] = std::move(item);
            else
                rest.push_back(std::move(item));
        }
        for (auto item = moved.rbegin(); item != moved.rend(); ++item) {
            if (*item)
                rest.push_front(std::move(*item));
        }
        m_items.swap(rest);
    }

    T* Front() const { return m_items.empty() ? nullptr : m_items.front().get(); }
    bool Empty() const { return m_items.empty(); }
    size_t Size() const { return m_items.size(); }
    Iterator begin() const { return Iterator(m_items.begin()); }
    Iterator end() const { return Iterator(m_items.end()); }

private:
    Slots m_items;
};

} // namespace lum
