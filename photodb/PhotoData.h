// One photo's path, date and keywords as the library answers them.
#pragma once

#include "wintypes.h"

#include <memory>
#include <string>
#include <vector>

struct PhotoKeywordEntry {
    PhotoKeywordEntry(std::string name, int32_t id) : DisplayName(std::move(name)), KeywordID(id) { }
    virtual ~PhotoKeywordEntry() = default;
    std::string DisplayName;
    int32_t KeywordID { 0 };
};

class PhotoData {
public:
    PhotoData(std::string fullPath, const SYSTEMTIME& date) : m_fullPath(std::move(fullPath)), m_date(date) { }
    // A missing name is ignored.
    void AddKeyword(const char* displayName, int32_t keywordId);
    const std::string& GetFullPath() const { return m_fullPath; }
    const SYSTEMTIME& GetDate() const { return m_date; }
    // None until the first keyword.
    const std::vector<PhotoKeywordEntry>* GetKeywords() const { return m_keywords.get(); }

private:
    std::string m_fullPath;
    SYSTEMTIME m_date {};
    std::unique_ptr<std::vector<PhotoKeywordEntry>> m_keywords;
};
