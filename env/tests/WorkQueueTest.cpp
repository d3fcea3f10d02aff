/*
 * Checks who owns an item as it passes through a WorkQueue. The items increase a shared counter
 * when they are deleted, so a test can tell a queued item from one that was handed out and let go.
 * Names are read by iterating over the queue, which shows the order without taking anything out.
 */
#include "env/WorkQueue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An item that counts its deletions, so a test sees who let go of it.
struct CountedWork {
    CountedWork(std::string name, int* deleted) : name(std::move(name)), deleted(deleted) { }
    ~CountedWork() { ++*deleted; }
    std::string name;
    // Borrowed from the test, whose counter must be declared before the queue because items still
    // queued write to it when the queue is destroyed.
    int* deleted;
};

std::string Names(const lum::WorkQueue<CountedWork>& queue)
{
    std::string names;
    for (CountedWork* item : queue)
        names += item->name;
    return names;
}

} // namespace

TEST(WorkQueue, OwnsWhatIsQueuedAndHandsOutWhatLeaves)
{
    int deleted = 0;
    {
        lum::WorkQueue<CountedWork> queue;
        for (const char* name : { "b", "c", "d" })
            queue.PushBack(std::make_unique<CountedWork>(name, &deleted));
        queue.PushFront(std::make_unique<CountedWork>("a", &deleted));
        EXPECT_EQ(Names(queue), "abcd");
        EXPECT_EQ(queue.Size(), 4u);

        std::unique_ptr<CountedWork> first = queue.TakeFront();
        EXPECT_EQ(first->name, "a");
        const CountedWork* c = nullptr;
        for (CountedWork* item : queue)
            c = item->name == "c" ? item : c;
        // From here on c points to a deleted item. It may still serve as an address to look for,
        // but must not be dereferenced.
        EXPECT_EQ(queue.Take(c)->name, "c") << "taken out and deleted at the end of the statement";
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(queue.Take(c), nullptr) << "an item no longer queued is not found";
        EXPECT_EQ(queue.TakeFirst([](const CountedWork* item) { return item->name == "x"; }), nullptr);

        lum::WorkQueue<CountedWork> left = queue.TakeAll();
        EXPECT_TRUE(queue.Empty());
        EXPECT_EQ(queue.TakeFront(), nullptr);
        EXPECT_EQ(Names(left), "bd");
        EXPECT_EQ(deleted, 1) << "nothing queued is deleted before its queue goes";
    }
    // The four are c, deleted right after it was taken, a, held by `first`, and b and d, which
    // moved to `left`.
    EXPECT_EQ(deleted, 4) << "the taken item and what was still queued are deleted";
}

TEST(WorkQueue, MovesItemsToTheFrontInTheOrderGiven)
{
    int deleted = 0;
    lum::WorkQueue<CountedWork> queue;
    std::vector<const CountedWork*> byName;
    for (const char* name : { "a", "b", "c", "d", "e" }) {
        auto item = std::make_unique<CountedWork>(name, &deleted);
        // The plain pointer is noted before the move, because `item` is null afterwards.
        byName.push_back(item.get());
        queue.PushBack(std::move(item));
    }
    const CountedWork elsewhere("x", &deleted);
    // d first, then e; one not queued is skipped; d named twice stands at its first place.
    queue.MoveToFront({ byName[3], &elsewhere, byName[4], byName[3] });
    // The items that were not named keep their order behind the moved ones.
    EXPECT_EQ(Names(queue), "deabc");
    queue.MoveToFront({});
    EXPECT_EQ(Names(queue), "deabc");
    EXPECT_EQ(queue.Front()->name, "d");
    EXPECT_EQ(queue.Size(), 5u);
}
