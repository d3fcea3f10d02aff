// One photo's path, date and keywords as the library answers them.
#pragma once

#include "wintypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct PhotoKeywordEntry {
    PhotoKeywordEntry(std::string name, int32_t id) : DisplayName(std::move(name)), KeywordID(id) { }
    virtual ~PhotoKeywordEntry() = default;
    std::string DisplayName;
    int32_t KeywordID { 0 };
};

class PhotoData {
public:
    // A path kept by the photo's owner for as long as the photo lives (the date
    // index keeps the paths of a search together), so the photo needs no copy.
    struct StoredPath {
        std::string_view Text; // followed by a NUL
    };

    // Keeps its own copy of the path.
    PhotoData(std::string fullPath, const SYSTEMTIME& date) : m_ownPath(std::move(fullPath)), m_date(date) { }
    PhotoData(StoredPath path, const SYSTEMTIME& date)
        : m_storedPath(path.Text.data()), m_storedLength(path.Text.size()), m_date(date) { }
    // A missing name is ignored.
    void AddKeyword(const char* displayName, int32_t keywordId);
    // Valid while the photo lives; its data() is followed by a NUL.
    std::string_view GetFullPath() const
    {
        return m_storedPath ? std::string_view(m_storedPath, m_storedLength) : std::string_view(m_ownPath);
    }
    const SYSTEMTIME& GetDate() const { return m_date; }
    // None until the first keyword.
    const std::vector<PhotoKeywordEntry>* GetKeywords() const { return m_keywords.get(); }

private:
    // The path is the stored one when there is one, otherwise the own copy.
    std::string m_ownPath;
    const char* m_storedPath { nullptr };
    size_t m_storedLength { 0 };
    SYSTEMTIME m_date {};
    std::unique_ptr<std::vector<PhotoKeywordEntry>> m_keywords;
};
