// The filter host: loads the filter plug-ins once, orders them for display,
// finds a filter by its four-character code or its index, applies one filter
// or a command string that chains several.
//
// The program's host is a process-wide singleton (GetFilterPlugInManager)
// loading from the folder named by "RootPath" of the machine's suite key;
// without that setting nothing is loaded. The free functions below go through
// it. A host for another folder can be made directly (tests, tools).
//
// No lock: the program uses the host from its user-interface thread. A filter
// keeps the values of its last ParseParams for the next Apply, so a parse and
// the apply relying on it must not be split by another parse of that filter.
#pragma once

#include "adjust/ImageFilter.h"
#include "wintypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TImage;

namespace lum::adjust {

class FilterPlugInManager {
public:
    // Loads every "IF*.so" of `folder` (in name order) and the name library
    // "FResource.so"; an empty or relative folder loads nothing. A folder, or
    // a library or the folder it really lies in, that anyone but its owner
    // and root may write to is refused.
    explicit FilterPlugInManager(const std::string& folder);
    ~FilterPlugInManager();
    FilterPlugInManager(const FilterPlugInManager&) = delete;
    FilterPlugInManager& operator=(const FilterPlugInManager&) = delete;

    // The folder the program's plug-ins load from: the machine hive's suite
    // "RootPath"; empty when it is not set or not an absolute path.
    static std::string ConfiguredFolder();

    int GetFilterCount() const { return static_cast<int>(m_filters.size()); }
    // A filter by code; failing that, by index in display order; else null.
    ImageFilter* FindFilter(uint32_t key) const;
    // The display name (cut to bufferSize, terminated) and display position;
    // "Unknown Filter" and 0 without the name library.
    int GetFilterDisplayName(uint32_t key, char* buffer, int bufferSize) const;
    // The filter's default command text, or null.
    const char* GetFilterText(uint32_t key) const;
    // Runs the filter with the parameters it parsed last from source into
    // destination (made a 24-bit picture of the source's size when it is not
    // one). Without the filter, or when it fails, destination becomes a full
    // copy of source and the answer is 0.
    int ApplyFilter(uint32_t code, TImage* source, TImage* destination, int32_t scale) const;
    // Applies the entries of a command string in turn, writing into b, then a,
    // then b again...; answers whichever of the two holds the last successful
    // output (a when none succeeded). Unknown codes are skipped; a malformed
    // entry or a failing filter ends the walk.
    TImage* ApplyFilterChain(const char* text, TImage* a, TImage* b, int32_t scale) const;

private:
    struct Loaded {
        HMODULE module { nullptr };
        std::unique_ptr<ImageFilter> filter;
    };

    void LoadFilters(const std::string& folder);
    void LoadNameLibrary(const std::string& folder);
    void OrderForDisplay();
    static void Unload(std::vector<Loaded>& filters);

    std::vector<Loaded> m_filters; // in display order
    // Filters left out of the display order (a position taken or out of
    // range): never offered, but kept loaded until the host goes.
    std::vector<Loaded> m_unplaced;
    HMODULE m_nameModule { nullptr };
    LumGetFilterNameProc m_getFilterName { nullptr };
};

// The program's host, loaded on first use and freed at exit.
FilterPlugInManager* GetFilterPlugInManager();
int GetFilterCount();
ImageFilter* FindFilter(uint32_t key);
int GetFilterDisplayName(uint32_t key, char* buffer, int bufferSize);
const char* GetFilterText(uint32_t key);
int ApplyFilter(uint32_t code, TImage* source, TImage* destination, int32_t scale);
TImage* ApplyFilterChain(const char* text, TImage* a, TImage* b, int32_t scale);

} // namespace lum::adjust
