// The allocator keeps freed blocks of a camera file's size for reuse.
#include "env/FreedMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/resource.h>

namespace {

// The page faults of the calling thread while a block of `size` bytes is
// taken, written on every page (as a file read into it is) and freed.
long FaultsOfABlock(size_t size)
{
    rusage before {};
    getrusage(RUSAGE_THREAD, &before);
    volatile char* block = static_cast<volatile char*>(std::malloc(size));
    if (!block)
        return -1;
    for (size_t i = 0; i < size; i += 4096)
        block[i] = 1;
    std::free(const_cast<char*>(block));
    rusage after {};
    getrusage(RUSAGE_THREAD, &after);
    return after.ru_minflt - before.ru_minflt;
}

} // namespace

TEST(FreedMemory, TheNextBlockOfACameraFilesSizeReusesTheFreedOneWithoutPageFaults)
{
    lum::KeepFreedMemoryForReuse();
    // A 24-megapixel photo's file, then a 12-megapixel one's and another
    // large one: the first may take fresh memory, the others reuse it.
    constexpr size_t kLarge = 24u << 20, kSmall = 12u << 20;
    ASSERT_GE(FaultsOfABlock(kLarge), 0);
    const long small = FaultsOfABlock(kSmall);
    const long large = FaultsOfABlock(kLarge);
    // A fresh block would fault on each of its 3,072 and 6,144 pages.
    EXPECT_LT(small, 300) << "the freed block reused";
    EXPECT_LT(large, 300) << "the freed block reused";
}
