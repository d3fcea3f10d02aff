#include "import/ui/AcquisitionScenes.h"

#include "import/ui/LumarcSceneAcquisition.h"
#include "import/ui/LumarcSceneAcquisition2.h"
#include "import/ui/LumarcSceneAcquisition3.h"

#include "appframe/LumarchiveSceneManager.h"
#include "appframe/SceneTable.h"
#include "import/DcfRules.h"
#include "import/ImportFileItem.h"
#include "import/ImportLog.h"
#include "import/ImportPrompts.h"
#include "import/SourceManager.h"
#include "resources/import_ids.h"
#include "resources/import_wizard_ids.h"

#include "kernel_files.h"
#include "kernel_handles.h"
#include "kernel_system.h"

#include <map>
#include <string>
#include <vector>

AcquisitionSceneInterface::AcquisitionSceneInterface() = default;

AcquisitionSceneInterface::~AcquisitionSceneInterface() = default;

SceneWnd* AcquisitionSceneInterface::Create(CWnd** parent)
{
    return MakeWindow<LumarcSceneAcquisition>(parent, IDR_IMPORT_DEVICE_MENU);
}

void AcquisitionSceneInterface::SetDeviceManager(std::unique_ptr<SourceManager> manager)
{
    // The destination step opens its own manager; the chooser's ends here.
    m_manager.reset();
    manager.reset();
}

void AcquisitionSceneInterface::SetPhotoFolderData(std::unique_ptr<FilePathList> list) { m_photoFolder = std::move(list); }

int AcquisitionSceneInterface::ResolveDeviceIndex(const SourceManager& list, int index) const
{
    if (m_pickedType == 0)
        return index;
    return list.FindDevice(m_pickedType, m_pickedIdentity);
}

SceneWnd* AcquisitionSceneInterface2::Create(CWnd** parent)
{
    SceneWnd* window = MakeWindow<LumarcSceneAcquisition2>(parent, IDR_IMPORT_FOLDER_MENU);
    CLumarchiveSceneManager::GetInstance()->LoadAccelerators(IDR_IMPORT_FOLDER_ACCEL);
    return window;
}

BOOL AcquisitionSceneInterface2::OnDeactivate()
{
    CLumarchiveSceneManager::GetInstance()->RestoreAccelerators();
    return TRUE;
}

AcquisitionSceneInterface* GetAcquisitionSceneInterface()
{
    CLumarchiveSceneManager* manager = CLumarchiveSceneManager::Existing();
    if (!manager)
        return nullptr;
    return dynamic_cast<AcquisitionSceneInterface*>(
        manager->GetController(scenes::kImportSelectDevice.group, scenes::kImportSelectDevice.scene));
}

namespace {

// The copy each card file listed for deletion was imported to, and whether
// the user deleted that copy in the review.
struct ImportedCopy {
    std::string copy;
    bool rejected = false;
};

std::map<std::string, ImportedCopy>& ImportedCopies()
{
    static std::map<std::string, ImportedCopy> copies;
    return copies;
}

// A card file may go only while its copy is a file in its place on the
// destination, and on that disk, not only in the system's memory. A copy the
// user deleted in the review was not wanted: its original goes as asked.
bool CopyIsInPlace(const std::string& source)
{
    const auto found = ImportedCopies().find(source);
    if (found == ImportedCopies().end())
        return false; // no copy known: nothing vouches for it
    return found->second.rejected || FileFlushedToDisk(found->second.copy);
}

} // namespace

void NoteImportedCopy(const std::string& source, const std::string& copy)
{
    ImportedCopies()[source] = ImportedCopy { copy, false };
}

void NoteCopyRejected(const std::string& source)
{
    const auto found = ImportedCopies().find(source);
    if (found != ImportedCopies().end())
        found->second.rejected = true;
}

void DeleteImportedSources()
{
    SceneManager* manager = GetSceneManager();
    if (!manager)
        return;
    GlobalValues& values = manager->GetValues();
    int deviceType = 0;
    // A camera or scanner import: its pictures stay where they are.
    if (values.GetInt32("Import Device Type", &deviceType) && deviceType != 0)
        return;
    std::vector<std::string> files;
    if (!values.GetStringList("Import File List to Delete", files))
        return;
    if (values.GetBool("Import File Delete")
        && GetImportPrompts().Show(LoadImportString(IDS_IMPORT_ASK_DELETE), MB_ICONQUESTION | MB_YESNO) == IDYES) {
        // Only the pictures the import copied, as it copied them: the card's
        // log holds each with its size and times. The card may have changed
        // since the copy (another card of the same name in the reader, the
        // camera writing to it): a file of an imported one's name that is
        // not the one imported may be a picture never imported, and stays.
        ImportLog log;
        bool logRead = false;
        std::vector<std::string> changed, copyGone, unlogged;
        std::string folderGone;
        DWORD lastError = 0;
        for (const std::string& file : files) {
            if (GetFileAttributes(file.c_str()) == INVALID_FILE_ATTRIBUTES
                && (::GetLastError() == ERROR_FILE_NOT_FOUND || ::GetLastError() == ERROR_PATH_NOT_FOUND)) {
                // Gone from the medium already; but with its folder gone too the
                // card is out of its reader: nothing was deleted, and the user,
                // who asked for it, is told.
                const size_t slash = file.rfind('/');
                const std::string folder = slash == std::string::npos || slash == 0 ? std::string() : file.substr(0, slash);
                if (folderGone.empty() && !folder.empty() && GetFileAttributes(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
                    folderGone = folder;
                continue;
            }
            // A card with its lock switch set keeps every file, whatever its
            // log says (the import could not write that either): the user is
            // told it is write-protected, not that the files changed.
            if (IsOnReadOnlyMedium(file.c_str())) {
                lastError = ERROR_WRITE_PROTECT;
                continue;
            }
            if (log.GetDrive().empty() || file.compare(0, log.GetDrive().size(), log.GetDrive()) != 0
                || file.size() <= log.GetDrive().size() || file[log.GetDrive().size()] != '/') {
                log.SetDrive(file.c_str());
                logRead = log.Load(true);
            }
            // A log that cannot be read vouches for nothing: that is not a
            // file changed since its import, and is told as what it is.
            if (!logRead)
                unlogged.push_back(file);
            else if (!log.Contains(file.c_str()))
                changed.push_back(file);
            else if (!CopyIsInPlace(file))
                copyGone.push_back(file);
            else if (!DeleteMediumFile(file.c_str()))
                lastError = ::GetLastError();
        }
        if (!folderGone.empty())
            GetImportPrompts().Show(FormatImportString(IDS_IMPORT_DELETE_CARD_GONE, folderGone), MB_OK | MB_ICONWARNING);
        if (!changed.empty())
            GetImportPrompts().Show(KeptOnMediumText(changed, IDS_IMPORT_CHANGED_KEPT), MB_OK | MB_ICONWARNING);
        if (!unlogged.empty())
            GetImportPrompts().Show(KeptOnMediumText(unlogged, IDS_IMPORT_LOG_KEPT), MB_OK | MB_ICONWARNING);
        if (!copyGone.empty())
            GetImportPrompts().Show(KeptOnMediumText(copyGone, IDS_IMPORT_COPY_GONE_KEPT), MB_OK | MB_ICONWARNING);
        if (lastError) {
            // Through the import's prompts, as every message of the import.
            char* text = nullptr;
            FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                          nullptr, lastError, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
            GetImportPrompts().Show(text ? text : "", MB_OK | MB_ICONWARNING);
            LocalFree(text);
        }
    }
    values.SetStringList("Import File List to Delete", {});
    ImportedCopies().clear();
}
