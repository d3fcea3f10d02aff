/*
 * Answers where a keyword sits in the hierarchy from a tree built out of the whole KeywordList
 * table. The public calls go through Load first, then search the tree and let the node found write
 * its URI.
 */
#include "photodb/KeywordTreeCache.h"

#include "photodb/DbManager.h"
#include "photodb/RecordRef.h"

KeywordTreeCache::~KeywordTreeCache() = default;

void KeywordTreeCache::Load()
{
    // Only a built tree ends the loading: after a failed query or an empty table the next question
    // asks the database again.
    if (m_tree)
        return;
    DbManager& db = m_db ? *m_db : *DbManager::Instance();
    RecordRef record(new GetKeywordTableAll(nullptr));
    if (db.Submit(record.Get(), nullptr, TRUE)) {
        const std::vector<KeywordRow>* rows = record->GetRows();
        if (rows && !rows->empty())
            m_tree = std::make_unique<KeywordTree>(*rows);
    }
}

BOOL KeywordTreeCache::GetURIByName(const char* displayName, std::string& out)
{
    Load();
    if (!displayName || !m_tree)
        return 0;
    KeywordNode* node = m_tree->FindByName(displayName);
    return node ? node->GetURI(out) : 0;
}

BOOL KeywordTreeCache::GetURIByID(int keywordId, std::string& out)
{
    Load();
    if (keywordId < 1 || !m_tree)
        return 0;
    KeywordNode* node = m_tree->FindByID(keywordId);
    return node ? node->GetURI(out) : 0;
}

KeywordTree* KeywordTreeCache::GetTree()
{
    Load();
    return m_tree.get();
}
