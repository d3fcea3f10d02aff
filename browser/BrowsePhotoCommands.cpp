// The browse scene's commands that open the browser's own dialogs on the
// selection or the keyword pane: rename, the shooting date, the file and
// camera properties, the keyword's new, rename and delete, and sending the
// photos to a media server or an online album.
#include "browser/LumarcSceneBrowse.h"

#include "appshared/ApplicationStack.h"
#include "appshared/SceneManager.h"
#include "browser/DateChangeDlg.h"
#include "browser/KeywordBarWnd.h"
#include "browser/NameDialogs.h"
#include "browser/PhotoInfoDialogs.h"
#include "browser/PhotoListView.h"
#include "browser/RenameDialogs.h"
#include "browser/UIShellFolderCtrl.h"
#include "browser/UIThumbnailListWnd.h"
#include "browser/online/MediaFolderDialogs.h"
#include "env/AppEnv.h"
#include "env/PathUtil.h"
#include "env/PrivateMessages.h"
#include "online/AlbumUploadDlg.h"
#include "online/GlimmerpostService.h"
#include "online/VespraManager.h"
#include "photodb/DbManager.h"
#include "photodb/KeywordRecords.h"
#include "photodb/LinkRecords.h"
#include "photodb/RecordRef.h"
#include "render/DataCacheManager.h"
#include "render/WrapCore.h"
#include "render/WrapCoreFinder.h"
#include "render/WrapCoreReadyList.h"
#include "resources/browser_handover_ids.h"
#include "resources/browser_ids.h"
#include "resources/browser_trees_ids.h"
#include "resources/online_ids.h"

#include "afxstr.h"
#include "duzo_image.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* kMediaManagerMadeKey = "VLVespraMangaerInstance";

std::string Loaded(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<LPCSTR>(text);
}

void RemoveContainerItems(WrapCoreList& items)
{
    for (auto it = items.begin(); it != items.end();)
        it = PhotoListView::IsContainer(it->Get()) ? items.Erase(it) : it + 1;
}

void BroadcastIndexChanged(HWND sender)
{
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->Broadcast(WM_PHOTO_INDEX_CHANGED, reinterpret_cast<WPARAM>(sender), 0);
}

} // namespace

bool LumarcSceneBrowse::IsPhotoCommand(UINT id)
{
    switch (id) {
    case ID_RENAME_PHOTO:
    case ID_SHOOTING_DATE:
    case ID_FILE_INFORMATION:
    case ID_EXIF_INFORMATION:
    case ID_NEW_KEYWORD:
    case ID_RENAME_KEYWORD:
    case ID_DELETE_KEYWORD:
    case ID_SEND_MEDIA_SERVER:
    case ID_UPLOAD_ALBUM: return true;
    default: return false;
    }
}

BOOL LumarcSceneBrowse::RunPhotoCommand(UINT id)
{
    switch (id) {
    case ID_RENAME_PHOTO: OnRenamePhoto(); break;
    case ID_SHOOTING_DATE: OnShootingDate(); break;
    case ID_FILE_INFORMATION:
    case ID_EXIF_INFORMATION: OnPhotoProperties(id); break;
    case ID_NEW_KEYWORD: OnNewKeyword(); break;
    case ID_RENAME_KEYWORD: OnRenameKeyword(); break;
    case ID_DELETE_KEYWORD: OnDeleteKeyword(); break;
    case ID_SEND_MEDIA_SERVER: OnSendToMediaServer(); break;
    case ID_UPLOAD_ALBUM: OnUploadToAlbum(); break;
    default: return FALSE;
    }
    return TRUE;
}

void LumarcSceneBrowse::GatherPaneFacts(BrowseCommandFacts& facts) const
{
    facts.onlineServiceInstalled = GlimmerpostService::IsInstalled() != FALSE;
    facts.mediaServersSupported = AppEnv::Instance()->IsSupportZenoMedia() != FALSE;
    if (!m_keywordTree || !m_keywordTree->m_hWnd)
        return;
    facts.keywordTreeEnabled = m_keywordTree->IsWindowEnabled() != FALSE;
    facts.keywordUri = m_keywordTree->GetCurrentUri();
    if (facts.keywordUri.empty())
        return;
    DbManager* library = DbManager::Instance();
    std::string refusal;
    facts.canAddChildKeyword = library->CanAddChildKeyword(facts.keywordUri.c_str(), refusal) != FALSE;
    const auto* item = static_cast<const KeywordBarItem*>(m_keywordTree->GetSelectedKeyword());
    facts.keywordNameNotReserved = item && library->IsNotReservedKeywordName(item->GetName()) != FALSE;
}

// ---- the selection

void LumarcSceneBrowse::OnRenamePhoto()
{
    if (!m_thumbnailList || m_currentView != m_thumbnailList)
        return;
    WrapCoreFinder* finder = m_thumbnailList->GetFinder();
    if (!finder || finder->IsRemote())
        return;
    WrapCoreList selected;
    m_thumbnailList->GetSelectedItems(&selected);
    if (selected.Count() != 1 || !selected.At(0)->GetPath())
        return;
    const std::string oldPath = selected.At(0)->GetPath();
    const bool folder = PhotoListView::IsContainer(selected.At(0));
    UIRenameFileDlg dialog(oldPath.c_str(), this);
    if (dialog.DoModal() != IDOK || PathUtil().Exists(oldPath.c_str()))
        return; // cancelled, refused, or the same name
    if (dialog.IsLibraryChanged())
        BroadcastIndexChanged(m_hWnd);
    if (folder && m_shellTree && m_shellTree->m_hWnd) {
        // The tree reads its folders again, opened down to the one it showed;
        // it shows the list's folder again, not the desktop.
        m_shellTree->Refresh();
        if (finder->GetFinderType() == FinderType::Folder)
            RevealInShellTree(finder->GetPath());
    }
    // The renamed photo stays the one chosen, and in sight where its new
    // name puts it. A folder location takes the change in now rather than
    // at the watcher's notice (which then finds nothing new); the library's
    // own locations list again.
    const std::vector<std::string> renamed { dialog.GetNewPath() };
    if (finder->GetFinderType() == FinderType::Folder) {
        finder->SetSelectPaths(&renamed);
        m_thumbnailList->SendMessage(WM_ITEMS_FOUND, ItemsFound::Changed, 0);
    } else if (finder->GetUri()) {
        const std::string uri = finder->GetUri();
        Navigate(uri.c_str(), FALSE, &renamed);
    }
}

void LumarcSceneBrowse::OnShootingDate()
{
    WrapCoreFinder* finder = m_currentView ? m_currentView->GetFinder() : nullptr;
    if (!finder || finder->IsRemote())
        return;
    WrapCoreList files;
    m_currentView->GetSelectedFiles(&files);
    if (files.Count() == 0)
        return;
    UIDateChangeDlg dialog(&files, this);
    if (dialog.DoModal() == IDCANCEL)
        return;
    std::vector<DateChangeEntry> entries;
    dialog.GetEntries(entries);
    std::vector<std::string> failed;
    datechange::WriteDateChanges(entries, &failed);
    DiskCache& cache = GetDataCacheManager()->GetDiskCache();
    bool anyReset = false;
    for (const DateChangeEntry& entry : entries) {
        if (!entry.IsChanged() || entry.newDate.GetStatus() != COleDateTime::valid
            || std::find(failed.begin(), failed.end(), entry.path) != failed.end())
            continue;
        cache.RemoveCacheFile(entry.path.c_str());
        for (const WrapCoreRef& item : files)
            if (item->GetPath() && entry.path == item->GetPath()) {
                item->ResetThumbnail();
                anyReset = true;
            }
    }
    if (CWnd* view = dynamic_cast<CWnd*>(m_currentView))
        view->Invalidate(FALSE);
    if (anyReset) {
        BroadcastIndexChanged(m_hWnd);
        // The link bar's date link follows the new date: in a keyword or date
        // location no change of the list rebuilds it.
        UpdateLinkBar(files.Count());
    }
    if (!failed.empty())
        AfxMessageBox(datechange::FailureMessage(failed).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void LumarcSceneBrowse::OnPhotoProperties(UINT id)
{
    if (!m_currentView)
        return;
    WrapCoreList items;
    if (id == ID_FILE_INFORMATION)
        m_currentView->GetSelectedItems(&items);
    else
        m_currentView->GetSelectedFiles(&items);
    if (items.Count() == 0)
        return;
    if (id == ID_FILE_INFORMATION) {
        UIPhotoInfoDlg dialog(&items, this);
        dialog.DoModal();
    } else {
        UIExifInfoDlg dialog(&items, this);
        dialog.DoModal();
    }
}

// ---- the keyword pane

void LumarcSceneBrowse::OnNewKeyword()
{
    if (!m_keywordTree)
        return;
    const std::string parent = m_keywordTree->GetCurrentUri();
    if (parent.empty())
        return;
    UINewKeywordDlg dialog(this);
    dialog.SetParentKeyUri(parent.c_str());
    if (dialog.DoModal() != IDOK || !dialog.IsCreated())
        return;
    CString text;
    text.Format(Loaded(IDS_KEYWORD_CREATED).c_str(), dialog.GetName().c_str());
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

void LumarcSceneBrowse::OnRenameKeyword()
{
    if (!m_keywordTree)
        return;
    const std::string uri = m_keywordTree->GetCurrentUri();
    const auto* item = static_cast<const KeywordBarItem*>(m_keywordTree->GetSelectedKeyword());
    if (uri.empty() || !item)
        return;
    const std::string name = static_cast<LPCSTR>(item->GetName());
    UIKeywordNameDlg dialog(uri.c_str(), name.c_str(), this);
    if (dialog.DoModal() != IDOK || !dialog.IsRenamed())
        return;
    // The location stays; its header and list show the new name.
    Navigate(uri.c_str(), TRUE, nullptr);
}

void LumarcSceneBrowse::OnDeleteKeyword()
{
    if (!m_keywordTree)
        return;
    const std::string uri = m_keywordTree->GetCurrentUri();
    const int keyword = KeywordIdOfUri(uri);
    DbManager* library = DbManager::Instance();
    std::string name;
    if (uri.empty() || keyword <= 0 || !library->GetKeywordName(keyword, name, TRUE) || name.empty())
        return;
    CString question;
    question.Format(Loaded(IDS_DELETE_KEYWORD_ASK).c_str(), name.c_str(), name.c_str());
    if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // Where the tree goes afterwards: the next keyword beside it, else its parent.
    std::string next;
    if (TreeWndItem* item = m_keywordTree->GetSelectedKeyword()) {
        TreeWndItem* after = item->GetNextSibling();
        if (!after && !item->GetParent()) {
            // A top keyword's siblings are the tree's top list.
            const TreeWndItem::ChildList& tops = m_keywordTree->GetItems();
            auto at = std::find_if(tops.begin(), tops.end(), [&](const auto& top) { return top.get() == item; });
            if (at != tops.end() && ++at != tops.end())
                after = at->get();
        }
        if (!after)
            after = item->GetParent();
        if (after)
            next = static_cast<const KeywordBarItem*>(after)->GetUri().GetString();
    }
    BeginWaitCursor();
    // A library that cannot be written (a full disk, another program holding
    // it) keeps the keyword: it stays shown and the user is told so, never
    // that it was deleted. The keyword itself is tried only once its links went.
    RecordRef<ADODBAccessor> links(new DeleteKeywordRecordByKeywordID(nullptr, keyword));
    BOOL deleted = library->Submit(links.Get(), nullptr, TRUE);
    if (deleted) {
        RecordRef<ADODBAccessor> keywords(new DeleteKeywordListRecordByKeywordID(&library->GetListenerWindows(), keyword));
        deleted = library->Submit(keywords.Get(), nullptr, TRUE);
    }
    EndWaitCursor();
    // Refused by another program's lock, the library tells the user why.
    if (!deleted && DbManager::LastSubmitRefusedByLock())
        return;
    if (!deleted) {
        CString failed;
        failed.Format(Loaded(IDS_KEYWORD_NOT_DELETED).c_str(), name.c_str());
        AfxMessageBox(failed, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The suite's other windows and programs that list keywords load them
    // again (this tree does so as the library tells it).
    BroadcastIndexChanged(m_keywordTree->m_hWnd);
    if (!next.empty() && m_keywordTree->SelectByUri(next.c_str())) {
        Navigate(next.c_str(), TRUE, nullptr);
    } else {
        m_keywordTree->SelectItem(nullptr);
        Navigate(nullptr, TRUE, nullptr);
    }
    CString done;
    done.Format(Loaded(IDS_KEYWORD_DELETED).c_str(), name.c_str());
    AfxMessageBox(done, MB_OK | MB_ICONINFORMATION);
}

// ---- beyond the computer

void LumarcSceneBrowse::OnSendToMediaServer()
{
    if (!AppEnv::Instance()->IsSupportZenoMedia() || !m_currentView)
        return;
    WrapCoreReadyList items;
    m_currentView->GetSelectedAll(&items);
    RemoveContainerItems(items);
    if (!items.EnsureReady(1))
        return;
    std::vector<std::string> paths;
    for (const WrapCoreRef& item : items)
        if (item->GetPath())
            paths.emplace_back(item->GetPath());
    if (paths.empty()) {
        AfxMessageBox(IDS_NO_PHOTOS, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (SceneManager* manager = GetSceneManager())
        if (!manager->GetValues().GetBool(kMediaManagerMadeKey)) {
            VespraManager::Instance();
            manager->GetValues().SetBool(kMediaManagerMadeKey, TRUE);
        }
    UIMediaServerDestinationDlg dialog(&paths, this);
    dialog.DoModal();
}

void LumarcSceneBrowse::OnUploadToAlbum()
{
    if (!GlimmerpostService::IsInstalled() || !m_currentView)
        return;
    WrapCoreReadyList items;
    m_currentView->GetSelectedAll(&items);
    RemoveContainerItems(items);
    for (const WrapCoreRef& item : items) {
        const int type = item->GetPath() ? TImageGenerator::GetImageType(item->GetPath()) : 0;
        if (type != DUZO_IMAGE_GIF && type != DUZO_IMAGE_JPEG && type != DUZO_IMAGE_BMP) {
            AfxMessageBox(IDS_ALBUM_DROP_MIXED, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    if (items.Count() == 0) {
        AfxMessageBox(IDS_NO_PHOTOS, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    GlimmerpostService* service = GlimmerpostService::Instance();
    if (!service)
        return;
    if (!service->IsLoggedIn()) {
        if (AfxMessageBox(Loaded(IDS_ONLINE_OFFER_LOGIN).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        int albums = 0;
        if (service->LoginWithStoredAccount(m_hWnd, &albums, 0) != 0)
            return;
    }
    if (!items.EnsureReady(1))
        return;
    AlbumUploadDlg dialog(&items, this);
    dialog.DoModal();
}
