// The photos of a date range filed by calendar day.
#pragma once

#include "photodb/PhotoData.h"

#include <map>
#include <memory>
#include <string_view>
#include <vector>

class PhotoDateIndex {
public:
    PhotoDateIndex() = default;
    PhotoDateIndex(PhotoDateIndex&&) = default;
    PhotoDateIndex& operator=(PhotoDateIndex&&) = default;
    // Leaves its largest blocks to the next index (see PhotoDateIndex.cpp).
    virtual ~PhotoDateIndex();
    // A zero date files nothing. The index keeps a copy of the path.
    void Add(std::string_view fullPath, const SYSTEMTIME& date);
    // The photos of the day in filing order, owned by the index and valid while it lives.
    void GetPhotosOfDay(std::vector<PhotoData*>& out, int year, int month, int day) const;
    // The same as copies, for callers that keep them beyond the index.
    std::vector<PhotoData> CopyPhotosOfDay(int year, int month, int day) const;
    size_t GetDayCount() const { return m_days.size(); }

    static int DayKey(int year, int month, int day) { return year * 10000 + month * 100 + day; }

private:
    // A day's photos: rows mostly come in date order, so a day is one run of
    // photos filed one after another, and only those filed later apart from it
    // need a place of their own.
    struct Day {
        PhotoData* first { nullptr };
        size_t count { 0 };
        std::vector<PhotoData*> later;
    };
    const Day* FindDay(int year, int month, int day) const;
    // Copies a path, followed by a NUL, into the path blocks.
    std::string_view StorePath(std::string_view path);

    // The photos in filing order, in blocks that are never reallocated, so that
    // their addresses hold while the index grows; blocks double up to a limit.
    std::vector<std::vector<PhotoData>> m_blocks;
    // The paths of the photos one after another, in blocks that never move:
    // a search files thousands of rows, and a block of memory for each path
    // cost more than reading the row.
    struct PathBlock {
        std::unique_ptr<char[]> Bytes;
        size_t Size { 0 };
    };
    std::vector<PathBlock> m_pathBlocks;
    char* m_pathEnd { nullptr }; // where the next path goes in the last block
    size_t m_pathRoom { 0 };     // bytes left there
    size_t m_pathBlockSize { 0 };
    std::map<int, Day> m_days;
    // The day filed last; whether its run can still grow.
    int m_lastKey { 0 };
    Day* m_lastDay { nullptr };
    bool m_runOpen { false };
};
