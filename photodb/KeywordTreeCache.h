// The keyword tree loaded on the first question, for the short-lived users
// (one dialog, one import) that ask for keyword locations by name or id.
#pragma once

#include "photodb/KeywordTree.h"

#include <memory>
#include <string>

class DbManager;

class KeywordTreeCache {
public:
    // The library of the given manager; none means the process's manager.
    explicit KeywordTreeCache(DbManager* db = nullptr) : m_db(db) { }
    KeywordTreeCache(const KeywordTreeCache&) = delete;
    KeywordTreeCache& operator=(const KeywordTreeCache&) = delete;
    virtual ~KeywordTreeCache();

    // 0 for no name, no tree or no such keyword.
    BOOL GetURIByName(const char* displayName, std::string& out);
    // 0 for an id below 1, no tree or no such keyword.
    BOOL GetURIByID(int keywordId, std::string& out);
    // None when the library could not be read or holds no keyword.
    KeywordTree* GetTree();

private:
    // A snapshot: once loaded it is never refreshed.
    void Load();
    DbManager* m_db { nullptr };
    std::unique_ptr<KeywordTree> m_tree;
};
