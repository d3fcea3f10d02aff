// Records of the RegisteredFolders table.
#pragma once

#include "photodb/ADODBAccessor.h"

#include <memory>
#include <string>
#include <vector>

struct RegisteredFolderRow {
    int32_t FolderID { 0 };
    std::string FolderPath;
    BYTE bExcept { 0 };
};

class GetRegisteredTableAll : public TableAccessor {
public:
    explicit GetRegisteredTableAll(const ListenerList* listeners);
    const char* GetName() const override { return "GetRegisteredTableAll"; }
    BOOL OnResult(Recordset* recordset) override;
    // None when the statement failed.
    const std::vector<RegisteredFolderRow>* GetRows() const { return m_rows.get(); }

private:
    std::unique_ptr<std::vector<RegisteredFolderRow>> m_rows;
};

class GetRegisteredRecord : public ADODBAccessor {
public:
    explicit GetRegisteredRecord(const ListenerList* listeners) : ADODBAccessor(listeners) { }
    const char* GetName() const override { return "GetRegisteredRecord"; }
    BOOL OnResult(Recordset* recordset) override;
};

// The registration of one folder. Its name is the one receivers compare.
class CreateRegisterFolderRecor : public ADODBAccessor {
public:
    CreateRegisterFolderRecor(const ListenerList* listeners, const char* folderPath, BOOL except);
    const char* GetName() const override { return "CreateRegisterFolderRecor"; }
};

// A registered folder that was renamed or moved by the program.
class UpdateRegisteredFolderPath : public ADODBAccessor {
public:
    UpdateRegisteredFolderPath(int folderId, const std::string& folderPath);
    const char* GetName() const override { return "UpdateRegisteredFolderPath"; }
};

// A registered folder that the program deleted.
class DeleteRegisteredFolder : public ADODBAccessor {
public:
    explicit DeleteRegisteredFolder(int folderId);
    const char* GetName() const override { return "DeleteRegisteredFolder"; }
};
