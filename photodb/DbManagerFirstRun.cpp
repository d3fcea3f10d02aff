// The start-up sequence of the library: the first run of a new file, and the
// offer of new picture folders at every later start.
#include "photodb/DbManager.h"

#include "photodb/ConvertingMutex.h"
#include "photodb/DbStrings.h"
#include "photodb/NameTree.h"
#include "photodb/DbUserInterface.h"
#include "photodb/RecordRef.h"

#include "resources/photodb_ids.h"

#include "duzo.h"
#include "env/AppEnv.h"
#include "env/PathFunctions.h"
#include "env/PathUtil.h"
#include "kernel.h"

#include <cstring>
#include <strings.h>

BOOL DbManager::InitDB()
{
    // Without the dialogs nothing could be offered or filled: the first run
    // stays to be done rather than being recorded as finished. A library that
    // could not be opened or created takes nothing either: offering folders
    // to import into it would only lose the user's choices.
    if (!GetDbUserInterface() || !m_thread)
        return 0;
    // Other programs of the suite see the library being filled; going on
    // without the mutex is better than not starting.
    ConvertingMutex converting;
    converting.Acquire();
    bool unknown = false;
    const BOOL firstRun = NeedsFirstRun(&unknown);
    if (unknown) {
        // Another program keeps the file to itself, so whether its first run
        // is done cannot be told: a first run over a finished library would
        // offer every folder and the initial keywords again, and the offer of
        // new folders could not tell the registered ones. Both wait for a
        // later start; the user hears why.
        RefusedByLock();
    } else if (firstRun) {
        BOOL done = 0;
        const char* dataFolder = AppEnv::Instance()->GetUserDataPath();
        const std::string oldList = dataFolder ? AddBackslash(dataFolder) + "PhotoFolders.lst" : std::string();
        if (!oldList.empty() && PathUtil().Exists(oldList.c_str())) {
            const BOOL legacy = ImportFolderList(oldList.c_str());
            const BOOL pictures = RegisterNewPictureFolders(legacy ? FALSE : TRUE);
            done = legacy || pictures;
        } else {
            done = RegisterNewPictureFolders(TRUE);
        }
        if (!done)
            RunDefaultSetup();
        MarkFirstRunFinished();
    } else {
        RegisterNewPictureFolders(FALSE);
    }
    converting.Release();
    return 1;
}

BOOL DbManager::RegisterNewPictureFolders(BOOL initialKeywords)
{
    std::vector<std::string> scanned;
    const char* pictures = AppEnv::Instance()->GetMyPicturesPath();
    if (!pictures || !ScanPictureFolders(pictures, scanned))
        return 0;
    std::vector<RegisteredFolderRow> registered;
    std::vector<RegisteredFolderRow> candidates;
    if (GetRegisteredFolders(registered)) {
        RemoveRegisteredFolders(scanned, registered, candidates);
    } else {
        for (const std::string& path : scanned)
            candidates.push_back({ -1, path, 0 });
    }
    if (candidates.empty())
        return 0;

    DbUserInterface* ui = GetDbUserInterface();
    if (!ui || !ui->ConfirmFolders(candidates))
        return 0;
    // Unchecked folders are registered too, as excluded, so they are not offered again.
    for (const RegisteredFolderRow& row : candidates) {
        RecordRef registration(new CreateRegisterFolderRecor(nullptr, row.FolderPath.c_str(), row.bExcept));
        Submit(registration.Get(), nullptr, TRUE);
    }
    DbFirstRunJob job;
    job.mode = DbFirstRunJob::Folders;
    job.captionId = IDS_FIRSTRUN_IMPORTING_FOLDERS;
    job.initialKeywords = initialKeywords;
    job.rows = &candidates;
    ui->RunFirstRunJob(*this, job);
    return 1;
}

BOOL DbManager::ScanPictureFolders(const char* root, std::vector<std::string>& folders)
{
    if (!root)
        return 0;
    const std::string base = AddBackslash(root);
    BOOL added = 0;
    WIN32_FIND_DATA entry {};
    HANDLE find = FindFirstFile((base + "*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !std::strcmp(entry.cFileName, ".") ||
            !std::strcmp(entry.cFileName, ".."))
            continue;
        const std::string folder = base + entry.cFileName;
        // No link is followed: one out of the pictures folder leads to photos
        // kept elsewhere, one back into it to a folder the scan meets anyway or
        // to the pictures folder itself (a loop), filed twice under two paths.
        if (!IsPlainEntry(folder.c_str(), true))
            continue;
        const std::string inner = AddBackslash(folder.c_str());
        WIN32_FIND_DATA file {};
        HANDLE walk = FindFirstFile((inner + "*.*").c_str(), &file);
        if (walk == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            const std::string path = inner + file.cFileName;
            if (!IsPlainEntry(path.c_str(), false) || TImageGenerator::GetImageType(path.c_str()) == 0)
                continue;
            bool known = false;
            for (const std::string& listed : folders)
                known = known || !strcasecmp(listed.c_str(), folder.c_str());
            if (!known) {
                folders.push_back(folder);
                added = 1;
            }
            break;
        } while (FindNextFile(walk, &file));
        FindClose(walk);
    } while (FindNextFile(find, &entry));
    FindClose(find);
    return added;
}

BOOL DbManager::GetRegisteredFolders(std::vector<RegisteredFolderRow>& rows)
{
    RecordRef table(new GetRegisteredTableAll(nullptr));
    if (!Submit(table.Get(), nullptr, TRUE) || !table->GetRows())
        return 0;
    const std::vector<RegisteredFolderRow>& found = *table->GetRows();
    rows.insert(rows.end(), found.begin(), found.end());
    return found.empty() ? 0 : 1;
}

BOOL DbManager::RemoveRegisteredFolders(const std::vector<std::string>& candidates,
                                        const std::vector<RegisteredFolderRow>& registered,
                                        std::vector<RegisteredFolderRow>& out)
{
    for (const std::string& path : candidates) {
        bool known = false;
        for (const RegisteredFolderRow& row : registered)
            known = known || row.FolderPath == path;
        if (!known)
            out.push_back({ -1, path, 0 });
    }
    return 1;
}

BOOL DbManager::ImportFolderList(const char* path)
{
    if (!AskYesNo(LoadDbString(IDS_FIRSTRUN_ASK_OLD_LIST)))
        return 0;
    std::vector<BYTE> buffer;
    NameTree tree;
    if (!ReadFolderList(path, buffer, tree) || tree.GetCount() < 1)
        return 0;
    DbUserInterface* ui = GetDbUserInterface();
    if (!ui)
        return 0;
    DbFirstRunJob job;
    job.mode = DbFirstRunJob::LegacyList;
    job.tree = &tree;
    ui->RunFirstRunJob(*this, job);
    return 1;
}

BOOL DbManager::RunDefaultSetup()
{
    DbUserInterface* ui = GetDbUserInterface();
    if (!ui)
        return 0;
    DbFirstRunJob job;
    job.mode = DbFirstRunJob::Defaults;
    job.captionId = IDS_FIRSTRUN_PREPARING;
    ui->RunFirstRunJob(*this, job);
    return 1;
}

BOOL DbManager::AskYesNo(const std::string& text)
{
    DbUserInterface* ui = GetDbUserInterface();
    return ui ? ui->AskYesNo(text) : 0;
}
