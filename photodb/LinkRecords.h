// Records of the Keyword table, which links photos to keywords.
#pragma once

#include "photodb/ADODBAccessor.h"

#include <memory>
#include <string>
#include <vector>

class GetPhotoListByKeyword : public ADODBAccessor {
public:
    GetPhotoListByKeyword(const ListenerList* listeners, ADODBAccessor* callback, int keywordId);
    const char* GetName() const override { return "GetPhotoListByKeyword"; }
    BOOL OnResult(Recordset* recordset) override;
    // None when the record had no recordset.
    const std::vector<int32_t>* GetPhotoIDs() const { return m_ids.get(); }

private:
    std::unique_ptr<std::vector<int32_t>> m_ids;
};

// The paths of the photos of a keyword subtree (three levels); KeywordID 1 means the whole library.
class GetPhotos : public ADODBAccessor {
public:
    GetPhotos(int keywordId, ADODBAccessor* callback);
    const char* GetName() const override { return "GetPhotos"; }
    BOOL OnResult(Recordset* recordset) override;
    const std::vector<std::string>& GetPaths() const { return m_paths; }

private:
    std::vector<std::string> m_paths;
};

class CreatePhotoKeyword : public ADODBAccessor {
public:
    CreatePhotoKeyword(const ListenerList* listeners, int photoId, int keywordId);
    CreatePhotoKeyword(const ListenerList* listeners, int photoId, const char* keywordName);
    CreatePhotoKeyword(const ListenerList* listeners, const char* fullPath, int keywordId);
    CreatePhotoKeyword(const ListenerList* listeners, const char* fullPath, const char* keywordName);
    const char* GetName() const override { return "CreatePhotoKeyword"; }
    BOOL CopyResult(ADODBAccessor* finished) override;

private:
    void Format();
    int32_t m_photoId { 0 };
    int32_t m_keywordId { 0 };
};

// KeywordID above 0: that one link; otherwise every link of the photo.
class DeleteKeywordRecordByPhotoID : public ADODBAccessor {
public:
    DeleteKeywordRecordByPhotoID(const ListenerList* listeners, int photoId, int keywordId);
    const char* GetName() const override { return "DeleteKeywordRecordByPhotoID"; }
};

// The links of a keyword, its children and grandchildren.
class DeleteKeywordRecordByKeywordID : public ADODBAccessor {
public:
    DeleteKeywordRecordByKeywordID(const ListenerList* listeners, int keywordId);
    const char* GetName() const override { return "DeleteKeywordRecordByKeywordID"; }
};
