// Records of the keyword hierarchy (KeywordList table).
#pragma once

#include "photodb/ADODBAccessor.h"

#include <string>
#include <vector>

struct KeywordRow {
    int32_t KeywordID { 0 };
    std::string DisplayName;
    int32_t ParentID { 0 };
    int32_t UIOrder { -1 };
};

class GetKeywordTableAll : public TableAccessor {
public:
    explicit GetKeywordTableAll(const ListenerList* listeners);
    const char* GetName() const override { return "GetKeywordTableAll"; }
    BOOL OnResult(Recordset* recordset) override;
    // None when the statement failed; empty for an empty table.
    const std::vector<KeywordRow>* GetRows() const { return m_hasRows ? &m_rows : nullptr; }
    // Appends the rows under the parent in row order; true when there was one.
    bool GetRowsWithParent(int32_t parentId, std::vector<KeywordRow>& out) const;

private:
    std::vector<KeywordRow> m_rows;
    bool m_hasRows { false };
};

class GetKeywordID : public IntByTextKeyAccessor {
public:
    GetKeywordID(const ListenerList* listeners, ADODBAccessor* callback, const char* displayName);
    const char* GetName() const override { return "GetKeywordID"; }
};

class GetKeywordUIOrder : public ADODBAccessor {
public:
    GetKeywordUIOrder(const ListenerList* listeners, ADODBAccessor* callback, int keywordId);
    GetKeywordUIOrder(const ListenerList* listeners, ADODBAccessor* callback, const char* displayName);
    const char* GetName() const override { return "GetKeywordUIOrder"; }
    BOOL OnResult(Recordset* recordset) override;
};

class GetKeywordUIOrderMax : public ADODBAccessor {
public:
    GetKeywordUIOrderMax(const ListenerList* listeners, ADODBAccessor* callback, int parentId);
    // Finds the parent by name first, through a child lookup.
    GetKeywordUIOrderMax(const ListenerList* listeners, ADODBAccessor* callback, const char* parentName);
    const char* GetName() const override { return "GetKeywordUIOrderMax"; }
    BOOL OnResult(Recordset* recordset) override;
    BOOL CopyResult(ADODBAccessor* finished) override;

private:
    void Format(int parentId);
};

class GetKeywordName : public TextByIntKeyAccessor {
public:
    GetKeywordName(const ListenerList* listeners, ADODBAccessor* callback, int keywordId);
    const char* GetName() const override { return "GetKeywordName"; }
};

class GetParentKeywordID : public IntByTextKeyAccessor {
public:
    GetParentKeywordID(const ListenerList* listeners, const char* displayName, ADODBAccessor* callback);
    const char* GetName() const override { return "GetParentKeywordID"; }
};

class CreateKeywordRecord : public ADODBAccessor {
public:
    // UIOrder -1 places the keyword after its last sibling.
    CreateKeywordRecord(const ListenerList* listeners, int parentId, const char* displayName, int uiOrder);
    CreateKeywordRecord(const ListenerList* listeners, const char* parentName, const char* displayName, int uiOrder);
    const char* GetName() const override { return "CreateKeywordRecord"; }
    BOOL CopyResult(ADODBAccessor* finished) override;
    // The result value becomes the new row's KeywordID (0 when none was made).
    BOOL OnResult(Recordset* recordset) override;

private:
    void Format();
    std::string m_displayName;
    int32_t m_parentId { 0 };
    int32_t m_uiOrder { 0 };
};

class UpdateKeywordName : public ADODBAccessor {
public:
    UpdateKeywordName(const ListenerList* listeners, int keywordId, const char* displayName);
    const char* GetName() const override { return "UpdateKeywordName"; }
};

class UpdateKeywordListUIOrder : public ADODBAccessor {
public:
    UpdateKeywordListUIOrder(const ListenerList* listeners, int keywordId, int uiOrder);
    const char* GetName() const override { return "UpdateKeywordListUIOrder"; }
};

// Numbers the given keywords 1, 2, 3 ... in list order.
class UpdateKeywordListUIOrderMulti : public ADODBAccessor {
public:
    UpdateKeywordListUIOrderMulti(const ListenerList* listeners, const std::vector<int>& keywordIds);
    const char* GetName() const override { return "UpdateKeywordListUIOrderMulti"; }
};

class UpdateKeywordListParentID : public ADODBAccessor {
public:
    UpdateKeywordListParentID(const ListenerList* listeners, int keywordId, int parentId);
    const char* GetName() const override { return "UpdateKeywordListParentID"; }
};

// Deletes the keyword, its children and its grandchildren.
class DeleteKeywordListRecordByKeywordID : public ADODBAccessor {
public:
    DeleteKeywordListRecordByKeywordID(const ListenerList* listeners, int keywordId);
    const char* GetName() const override { return "DeleteKeywordListRecordByKeywordID"; }
};

// The keyword and its children and grandchildren, as a sub-select with the id bound three times.
extern const char kKeywordSubtreeSelect[];
