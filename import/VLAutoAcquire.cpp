#include "import/VLAutoAcquire.h"

#include "import/DcfRules.h"
#include "import/ImportCopyDlg.h"
#include "import/ImportFiling.h"
#include "import/ImportPrompts.h"

#include "env/AppEnv.h"
#include "env/PathUtil.h"
#include "env/TextFunctions.h"
#include "photodb/DbManager.h"
#include "resources/import_ids.h"

#include "duzo_image.h"
#include "kernel_files.h"
#include "kernel_handles.h"
#include "kernel_locale.h"
#include "kernel_system.h"
#include "user_dialog.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsHidden(const WIN32_FIND_DATA& entry)
{
    // A dot file is hidden here as the hidden attribute is on a card.
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) || entry.cFileName[0] == '.';
}

} // namespace

VLAutoAcquire::VLAutoAcquire(bool allTypes, bool onlyNew) : m_allTypes(allTypes), m_onlyNew(onlyNew) { }

bool VLAutoAcquire::SetDrive(const char* root)
{
    if (!root || !*root)
        return false;
    char volume[MAX_PATH] = {};
    if (!GetVolumePathName(root, volume, sizeof volume))
        return false;
    std::string drive = volume;
    if (drive.size() > 1 && drive.back() == '/')
        drive.pop_back();
    if (!IsImportMedium(drive.c_str()))
        return false;
    m_drive = drive;
    m_log.SetDrive(m_drive.c_str());
    return true;
}

bool VLAutoAcquire::MakeFileList()
{
    if (m_drive.empty())
        return false;
    m_log.Load(false);
    std::vector<std::string> folders;
    CollectDcfFolders(m_drive.c_str(), folders);
    for (const std::string& folder : folders) {
        // The card's own regular files only: a FIFO or device is no picture,
        // whatever its name, and a link leads off the card.
        ForEachMediumFile(folder, [&](const std::string& path, const WIN32_FIND_DATA& entry) {
            if (IsHidden(entry))
                return;
            if (!m_allTypes && !TImageGenerator::GetImageType(path.c_str(), -1, 1))
                return;
            if (m_onlyNew && m_log.Contains(path.c_str(), entry))
                return;
            m_files.emplace_back(path);
        });
    }
    return !m_files.empty();
}

std::string VLAutoAcquire::TodayText()
{
    SYSTEMTIME now {};
    GetLocalTime(&now);
    char text[256] = {};
    GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, text, sizeof text);
    std::string date = text;
    std::replace(date.begin(), date.end(), '/', '-');
    return date;
}

std::string VLAutoAcquire::MakeTargetFolder(const std::string& base, const std::string& date, DbManager* library)
{
    std::string prefix = base;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    // A keyword of the name (its folder deleted or renamed outside the program)
    // would make the new folder's keyword a second one of that name.
    std::string name = date;
    for (int n = 1; !ImportFiling::IsNewFolderNameFree(library, prefix, name); ++n)
        name = date + " (" + std::to_string(n) + ")";
    return prefix + name;
}

bool VLAutoAcquire::ImportFile()
{
    if (m_files.empty()) {
        GetImportPrompts().Show(LoadImportString(IDS_IMPORT_NOTHING_NEW), MB_OK | MB_ICONINFORMATION);
    } else {
        DbManager* library = m_manager ? m_manager : DbManager::Instance();
        m_targetFolder = MakeTargetFolder(AppEnv::Instance()->GetMyPicturesPath(), TodayText(), library);
        if (!PathUtil().CreateDirectories(m_targetFolder.c_str())) {
            // Said with its own cause (a picture folder that cannot be
            // written, a full disk), rather than as a first picture that
            // could not be copied for want of its folder.
            const DWORD error = GetLastError();
            GetImportPrompts().Show(WithSystemCause(FormatImportString(IDS_IMPORT_AUTO_NOT_MADE, m_targetFolder), error),
                                    MB_OK | MB_ICONWARNING);
            return false;
        }
        ImportCopyDlg copy(nullptr);
        copy.SetFileList(&m_files);
        copy.SetDestination(m_targetFolder.c_str());
        copy.SetRegister(true);
        copy.SetManager(m_manager);
        // Each picture is logged as soon as it is copied.
        copy.SetImportLog(&m_log);
        copy.DoModal();
    }
    m_log.Save(false);
    return std::all_of(m_files.begin(), m_files.end(), [](const ImportFileItem& item) { return item.IsCopied(); });
}

bool VLAutoAcquire::DeleteOriginals()
{
    bool all = true;
    DWORD lastError = 0;
    std::vector<std::string> changed, copyGone;
    for (ImportFileItem& item : m_files) {
        if (item.IsCopied() && !item.SourceUnchanged()) {
            // Gone from the medium already, or not the picture imported:
            // that one stays, and is named.
            if (GetFileAttributes(item.GetSource().c_str()) != INVALID_FILE_ATTRIBUTES) {
                changed.push_back(item.GetSource());
                all = false;
            }
        } else if (item.IsCopied() && !item.CopyInPlace()) {
            // Its copy was removed or damaged since: the original is the
            // only whole one left, and stays, named.
            copyGone.push_back(item.GetSource());
            all = false;
        } else if (!item.DeleteSource()) {
            lastError = GetLastError();
            all = false;
        }
    }
    if (!changed.empty())
        GetImportPrompts().Show(KeptOnMediumText(changed, IDS_IMPORT_CHANGED_KEPT), MB_OK | MB_ICONWARNING);
    if (!copyGone.empty())
        GetImportPrompts().Show(KeptOnMediumText(copyGone, IDS_IMPORT_COPY_GONE_KEPT), MB_OK | MB_ICONWARNING);
    if (lastError) {
        char* text = nullptr;
        FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                      lastError, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
        GetImportPrompts().Show(text ? text : "", MB_OK | MB_ICONWARNING);
        LocalFree(text);
    }
    return all;
}
