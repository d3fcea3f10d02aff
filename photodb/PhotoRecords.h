// Records of the Photo table.
#pragma once

#include "photodb/ADODBAccessor.h"
#include "photodb/PhotoData.h"
#include "photodb/PhotoRow.h"

#include <memory>
#include <string>
#include <vector>

class GetPhotoID : public IntByTextKeyAccessor {
public:
    GetPhotoID(const ListenerList* listeners, ADODBAccessor* callback, const char* fullPath);
    const char* GetName() const override { return "GetPhotoID"; }
};

class GetPhotoPhotoDate : public ADODBAccessor {
public:
    GetPhotoPhotoDate(const char* fullPath, ADODBAccessor* callback);
    const char* GetName() const override { return "GetPhotoPhotoDate"; }
    BOOL OnResult(Recordset* recordset) override;
    // All zero when the photo has no date.
    const SYSTEMTIME& GetDate() const { return m_date; }

private:
    SYSTEMTIME m_date {};
};

class GetPhotoKeyword : public ADODBAccessor {
public:
    GetPhotoKeyword(const char* fullPath, ADODBAccessor* callback);
    const char* GetName() const override { return "GetPhotoKeyword"; }
    BOOL OnResult(Recordset* recordset) override;
    // None when the photo has no keyword.
    const std::vector<PhotoKeywordEntry>* GetKeywords() const { return m_keywords.get(); }

private:
    std::unique_ptr<std::vector<PhotoKeywordEntry>> m_keywords;
};

class GetPhotoData : public ADODBAccessor {
public:
    GetPhotoData(const char* fullPath, ADODBAccessor* callback);
    const char* GetName() const override { return "GetPhotoData"; }
    // Built on the first call from the children; the record owns it.
    PhotoData* GetResult();

private:
    std::string m_fullPath;
    std::unique_ptr<PhotoData> m_data;
};

class CreatePhotoRecord : public ADODBAccessor {
public:
    CreatePhotoRecord(const ListenerList* listeners, const PhotoRow* row);
    const char* GetName() const override { return "CreatePhotoRecord"; }
};

class CreatePhotoRecords : public ADODBAccessor {
public:
    CreatePhotoRecords(const ListenerList* listeners, const std::vector<PhotoRow>& rows);
    const char* GetName() const override { return "CreatePhotoRecords"; }
};

class UpdatePhotoDate : public ADODBAccessor {
public:
    UpdatePhotoDate(const char* fullPath, const FILETIME* date);
    const char* GetName() const override { return "UpdatePhotoDate"; }
};

class UpdatePhotoName : public ADODBAccessor {
public:
    UpdatePhotoName(const ListenerList* listeners, int photoId, const char* fullPath);
    const char* GetName() const override { return "UpdatePhotoName"; }
};

class DeletePhotoRecordByPhotoID : public ADODBAccessor {
public:
    DeletePhotoRecordByPhotoID(const ListenerList* listeners, int photoId);
    const char* GetName() const override { return "DeletePhotoRecordByPhotoID"; }
};

// The rows of the photo at a path, or of every photo below a folder at it.
class GetPhotosAtPath : public ADODBAccessor {
public:
    explicit GetPhotosAtPath(const std::string& path);
    const char* GetName() const override { return "GetPhotosAtPath"; }
    BOOL OnResult(Recordset* recordset) override;
    struct Row {
        int32_t PhotoID;
        std::string FullPath;
        int64_t FileSize;
    };
    const std::vector<Row>& GetRows() const { return m_rows; }

private:
    std::vector<Row> m_rows;
};

// The folders that hold the library's photos, each once, without a trailing
// slash.
class GetPhotoFolders : public ADODBAccessor {
public:
    GetPhotoFolders();
    const char* GetName() const override { return "GetPhotoFolders"; }
    BOOL OnResult(Recordset* recordset) override;
    const std::vector<std::string>& GetFolders() const { return m_folders; }

private:
    std::vector<std::string> m_folders;
};

// Removes the rows at the path other than the one kept: a row left for a
// photo that is no longer there, before another photo takes its path.
class DeletePhotoRecordsAtPathExcept : public ADODBAccessor {
public:
    DeletePhotoRecordsAtPathExcept(const std::string& path, int keptPhotoId);
    const char* GetName() const override { return "DeletePhotoRecordsAtPathExcept"; }
};

class UpdatePhotoFileSize : public ADODBAccessor {
public:
    UpdatePhotoFileSize(const std::string& path, int64_t size);
    const char* GetName() const override { return "UpdatePhotoFileSize"; }
};
