/*
 * Collects a photo's keywords in call order, keeping duplicates, in a list created on demand.
 */
#include "photodb/PhotoData.h"

void PhotoData::AddKeyword(const char* displayName, int32_t keywordId)
{
    if (!displayName)
        return;
    if (!m_keywords)
        m_keywords = std::make_unique<std::vector<PhotoKeywordEntry>>();
    m_keywords->emplace_back(displayName, keywordId);
}
