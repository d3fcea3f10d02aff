#include "photodb/PhotoDateIndex.h"

#include "env/Mutex.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kFirstBlock = 32;
constexpr size_t kLargestBlock = 1024;
// Path blocks double from the first size to the largest, staying well below
// the size the allocator would map from the system for each.
constexpr size_t kFirstPathBlock = 2048;
constexpr size_t kLargestPathBlock = 64 * 1024;

// Blocks of the largest sizes that finished indexes left, for the next search
// to fill. A year of a large library fills tens of megabytes of them; freed,
// the allocator hands them back to the system, and the next search faulted
// every page in again, which cost more than reading the rows. Keeps at most
// kShelfBytes.
class BlockShelf {
public:
    static BlockShelf& Get()
    {
        // Never destroyed: an index may die after the static destructors.
        static BlockShelf* shelf = new BlockShelf;
        return *shelf;
    }

    std::vector<PhotoData> TakePhotoBlock() EXCLUDES(m_lock)
    {
        lum::MutexLock lock(m_lock);
        return Take(m_photoBlocks, kPhotoBlockBytes);
    }
    std::unique_ptr<char[]> TakePathBlock() EXCLUDES(m_lock)
    {
        lum::MutexLock lock(m_lock);
        return Take(m_pathBlocks, kLargestPathBlock);
    }
    // The block must be empty, with room for kLargestBlock photos.
    void Keep(std::vector<PhotoData>&& block) EXCLUDES(m_lock)
    {
        lum::MutexLock lock(m_lock);
        Keep(m_photoBlocks, std::move(block), kPhotoBlockBytes);
    }
    // The block must hold kLargestPathBlock bytes at least.
    void Keep(std::unique_ptr<char[]>&& block) EXCLUDES(m_lock)
    {
        lum::MutexLock lock(m_lock);
        Keep(m_pathBlocks, std::move(block), kLargestPathBlock);
    }

private:
    static constexpr size_t kPhotoBlockBytes = kLargestBlock * sizeof(PhotoData);
    static constexpr size_t kShelfBytes = 32 << 20;

    template <class Block> Block Take(std::vector<Block>& shelf, size_t bytes) REQUIRES(m_lock)
    {
        if (shelf.empty())
            return Block();
        Block block = std::move(shelf.back());
        shelf.pop_back();
        m_bytes -= bytes;
        return block;
    }
    template <class Block> void Keep(std::vector<Block>& shelf, Block&& block, size_t bytes) REQUIRES(m_lock)
    {
        if (m_bytes + bytes > kShelfBytes)
            return; // the block is freed with its owner
        shelf.push_back(std::move(block));
        m_bytes += bytes;
    }

    lum::Mutex m_lock;
    std::vector<std::vector<PhotoData>> m_photoBlocks GUARDED_BY(m_lock);
    std::vector<std::unique_ptr<char[]>> m_pathBlocks GUARDED_BY(m_lock);
    size_t m_bytes GUARDED_BY(m_lock) { 0 };
};

} // namespace

PhotoDateIndex::~PhotoDateIndex()
{
    BlockShelf& shelf = BlockShelf::Get();
    for (std::vector<PhotoData>& block : m_blocks)
        if (block.capacity() == kLargestBlock) {
            block.clear();
            shelf.Keep(std::move(block));
        }
    for (PathBlock& block : m_pathBlocks)
        if (block.Size >= kLargestPathBlock)
            shelf.Keep(std::move(block.Bytes));
}

std::string_view PhotoDateIndex::StorePath(std::string_view path)
{
    const size_t need = path.size() + 1;
    if (need > m_pathRoom) {
        m_pathBlockSize = m_pathBlockSize ? std::min(kLargestPathBlock, 2 * m_pathBlockSize) : kFirstPathBlock;
        const size_t size = std::max(m_pathBlockSize, need);
        std::unique_ptr<char[]> bytes;
        if (size == kLargestPathBlock)
            bytes = BlockShelf::Get().TakePathBlock();
        if (!bytes)
            bytes.reset(new char[size]);
        m_pathEnd = bytes.get();
        m_pathBlocks.push_back({ std::move(bytes), size });
        m_pathRoom = size;
    }
    char* stored = m_pathEnd;
    std::memcpy(stored, path.data(), path.size());
    stored[path.size()] = '\0';
    m_pathEnd += need;
    m_pathRoom -= need;
    return { stored, path.size() };
}

void PhotoDateIndex::Add(std::string_view fullPath, const SYSTEMTIME& date)
{
    int key = DayKey(date.wYear, date.wMonth, date.wDay);
    if (key == 0)
        return;
    bool newBlock = false;
    if (m_blocks.empty() || m_blocks.back().size() == m_blocks.back().capacity()) {
        size_t size = m_blocks.empty() ? kFirstBlock : std::min(kLargestBlock, 2 * m_blocks.back().capacity());
        std::vector<PhotoData>& block =
            m_blocks.emplace_back(size == kLargestBlock ? BlockShelf::Get().TakePhotoBlock() : std::vector<PhotoData>());
        block.reserve(size);
        newBlock = true;
    }
    PhotoData* photo = &m_blocks.back().emplace_back(PhotoData::StoredPath { StorePath(fullPath) }, date);
    if (key != m_lastKey || !m_lastDay) {
        m_lastDay = &m_days[key];
        m_lastKey = key;
        m_runOpen = false;
    }
    Day& day = *m_lastDay;
    if (day.count == 0) {
        day.first = photo;
        day.count = 1;
        m_runOpen = true;
    } else if (m_runOpen && !newBlock) {
        // The photo filed just before was this day's last, in the same block.
        ++day.count;
    } else {
        day.later.push_back(photo);
        m_runOpen = false;
    }
}

const PhotoDateIndex::Day* PhotoDateIndex::FindDay(int year, int month, int day) const
{
    auto it = m_days.find(DayKey(year, month, day));
    return it == m_days.end() ? nullptr : &it->second;
}

void PhotoDateIndex::GetPhotosOfDay(std::vector<PhotoData*>& out, int year, int month, int day) const
{
    out.clear();
    const Day* found = FindDay(year, month, day);
    if (!found)
        return;
    out.reserve(found->count + found->later.size());
    for (size_t i = 0; i < found->count; ++i)
        out.push_back(found->first + i);
    out.insert(out.end(), found->later.begin(), found->later.end());
}

std::vector<PhotoData> PhotoDateIndex::CopyPhotosOfDay(int year, int month, int day) const
{
    std::vector<PhotoData*> photos;
    GetPhotosOfDay(photos, year, month, day);
    std::vector<PhotoData> copies;
    copies.reserve(photos.size());
    for (const PhotoData* photo : photos) {
        PhotoData copy(std::string(photo->GetFullPath()), photo->GetDate());
        if (const auto* keywords = photo->GetKeywords())
            for (const auto& k : *keywords)
                copy.AddKeyword(k.DisplayName.c_str(), k.KeywordID);
        copies.push_back(std::move(copy));
    }
    return copies;
}
