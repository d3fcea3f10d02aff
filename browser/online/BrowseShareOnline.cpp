// The browse scene's sharing through the online service: a link to the
// selected online photos, or the selected files uploaded into a new album
// and a link to it, with a progress dialog while the service works.
#include "browser/LumarcSceneBrowse.h"

#include "browser/PhotoListView.h"

#include "apphandover/LeftOutPhotos.h"

#include "imageconverter/ImageConverter.h"
#include "env/AppEnv.h"
#include "env/Mutex.h"
#include "env/TempFiles.h"
#include "online/GPCore.h"
#include "online/GlimmerpostCommands.h"
#include "online/GlimmerpostService.h"
#include "online/VLGPCmdSet.h"
#include "online/WrapCoreForOnlinePhoto.h"
#include "render/WrapCoreFinder.h"
#include "render/WrapCoreList.h"
#include "resources/online_ids.h"
#include "resources/render_ids.h"
#include "uikit/UIProgressDlg.h"

#include "afxmsg.h"
#include "duzo_image.h"
#include "kernel.h"
#include "shell.h"
#include "user.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kShareSite = 11000;
constexpr UINT WM_SHARE_END = WM_APP + 0x72; // wParam: the dialog's end code
// Must differ from IDOK (1) and IDCANCEL (2), so that OnShareOnline takes its failure branch.
constexpr int kShareFailed = 3;

// What the service's thread and the command share; kept alive by both.
struct ShareState {
    // Manual reset: once set, the event stays set, so the check in OnInitDialog does not use up
    // what the last wait in OnShareOnline looks for.
    ShareState() : done(CreateEventA(nullptr, TRUE, FALSE, nullptr)) { }
    ~ShareState() { CloseHandle(done); }
    ShareState(const ShareState&) = delete;
    ShareState& operator=(const ShareState&) = delete;
    std::atomic<HWND> dialog { nullptr };
    std::atomic<UIProgressDlg*> progress { nullptr };
    HANDLE done;
    std::atomic<bool> ok { false };
    lum::Mutex lock;
    // Written on the service's thread before IDOK is posted and read after the dialog ended; stays
    // empty when the service handed over no link.
    std::string url GUARDED_BY(lock);
};

// The progress dialog of one share, ended from the service's thread. Its
// window is named to the service's callbacks once it exists; an end that
// came before it ends it at once.
class ShareProgressDlg : public UIProgressDlg {
public:
    ShareProgressDlg(CWnd* parent, std::shared_ptr<ShareState> state)
        : UIProgressDlg(parent), m_state(std::move(state))
    {
    }

protected:
    BOOL OnInitDialog() override
    {
        const BOOL result = UIProgressDlg::OnInitDialog();
        m_state->progress = this;
        m_state->dialog = m_hWnd;
        // The end is posted, not carried out here, so that initialisation finishes first and
        // OnShareEnd remains the one place that ends the dialog.
        if (WaitForSingleObject(m_state->done, 0) == WAIT_OBJECT_0)
            ::PostMessage(m_hWnd, WM_SHARE_END, m_state->ok.load() ? IDOK : kShareFailed, 0);
        return result;
    }
    afx_msg LRESULT OnShareEnd(WPARAM code, LPARAM)
    {
        EndDialog(static_cast<int>(code));
        return 0;
    }
    afx_msg void OnDestroy()
    {
        // Callbacks that come later find null and leave the dialog alone; the state itself lives
        // on in their copies of the shared pointer.
        m_state->dialog = nullptr;
        m_state->progress = nullptr;
        UIProgressDlg::OnDestroy();
    }
    DECLARE_MESSAGE_MAP()

private:
    std::shared_ptr<ShareState> m_state;
};

BEGIN_MESSAGE_MAP(ShareProgressDlg, UIProgressDlg)
    ON_MESSAGE(WM_SHARE_END, OnShareEnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

std::string Loaded(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<LPCSTR>(text);
}

// The text of the service's report (command number, condition).
UINT ReportText(int command, int condition)
{
    // The answer 0 means no text, and ShareProgress then leaves the dialog as it is. For an
    // opening session, condition 3 gives IDS_ONLINE_TRANSFERRING, while 0 and 6 lie outside the
    // table and give 0.
    switch (command) {
    case kGPNumOpenSession: {
        static const UINT texts[] = { IDS_ONLINE_SENDING, IDS_ONLINE_SIGNED_IN, IDS_ONLINE_TRANSFERRING,
                                      IDS_ONLINE_FINISHED, IDS_ONLINE_LOGIN_FAILED };
        return condition >= 1 && condition <= 5 ? texts[condition - 1] : 0;
    }
    case kGPNumCloseSession: return condition <= 3 ? IDS_ONLINE_RECEIVING : IDS_ONLINE_RECEIVED;
    case kGPNumAbort: return IDS_ONLINE_BUSY;
    case kGPNumAccountInfo: return IDS_SHARE_ACCOUNT;
    case kGPNumCreateAlbum: return IDS_SHARE_ALBUM;
    case kGPNumUpload: return IDS_ALBUM_UPLOAD_MESSAGE;
    case kGPNumOneTimeUrl: return IDS_SHARE_LINK;
    default: return 0;
    }
}

GPProgressCallback ShareProgress(const std::shared_ptr<ShareState>& state)
{
    // The state is captured by value, so it outlives the command if the service reports late.
    // Reports that come while no dialog window exists are dropped.
    return [state](int command, int condition, const GPTransferProgress* data) {
        UIProgressDlg* progress = state->progress.load();
        const UINT text = ReportText(command, condition);
        if (!progress || !text)
            return;
        progress->SetStatusText(Loaded(text).c_str());
        const bool bars = command == kGPNumUpload;
        progress->SetBarVisible(0, bars);
        progress->SetBarVisible(1, bars);
        if (bars && data) {
            // The 64-bit counts go in as low and high halves: 5,000,000,000 bytes become low
            // 705,032,704 and high 1.
            progress->SetPosition(1, static_cast<DWORD>(data->done), static_cast<DWORD>(data->done >> 32));
            progress->SetTotal(1, static_cast<DWORD>(data->total), static_cast<DWORD>(data->total >> 32));
        }
    };
}

GPCompletionCallback ShareCompletion(const std::shared_ptr<ShareState>& state)
{
    // On success the result must point to a std::string, since the cast is unchecked. The link and
    // the outcome are stored before the post, because the command reads the link as soon as the
    // dialog has ended with IDOK.
    return [state](bool ok, const void* result) {
        if (ok && result) {
            lum::MutexLock hold(state->lock);
            state->url = *static_cast<const std::string*>(result);
        }
        state->ok = ok;
        if (HWND dialog = state->dialog.load())
            ::PostMessage(dialog, WM_SHARE_END, ok ? IDOK : kShareFailed, 0);
        SetEvent(state->done);
    };
}

// The message after a failed share: the service's own, or "failed".
void ShowShareFailure(XGPCore* core)
{
    GPStatuses status;
    UINT message = 0;
    // Without a core or a status the message stays 0 and the general text is used. Whichever text
    // is loaded serves as a format with the mapped detail as its only argument.
    if (core && GPGetStatusSync(core, &status))
        message = GlimmerpostMessageForDetail(GlimmerpostMapDetail(status.detail));
    CString format, text;
    format.LoadString(message ? message : IDS_ITEM_BATCH_FAILED);
    text.Format(static_cast<LPCSTR>(format), GlimmerpostMapDetail(status.detail));
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// A page the service names is opened only when it is a web address.
bool IsWebAddress(const std::string& url)
{
    // Matches the start of the text only, and in lower case. The link goes to ShellExecute, which
    // would also open local files and programs; an empty link fails here too, so nothing is
    // opened.
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last extension goes, and a leading dot is no extension: "/p/a.b.png" gives "a.b",
    // "/p/.png" stays ".png".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

// The files to upload: JPEG files as they are, the others converted into a
// temporary folder ("name.jpg", then "name_01.jpg", ... within the batch).
struct UploadFiles {
    std::vector<std::string> files;
    std::vector<std::string> converted;
    std::string folder;
    // Photos left out: no copy could be made, or the file is cut short.
    std::vector<std::string> unread;
    std::vector<std::string> damaged;

    ~UploadFiles()
    {
        // Only what was made in the program's temporary folder is removed.
        for (const std::string& path : converted)
            if (IsInTempFolder(path.c_str()))
                unlink(path.c_str());
        // rmdir removes only an empty folder, so the copies have to be deleted before it.
        if (!folder.empty())
            rmdir(folder.c_str());
    }

    // Works in two passes: the first lists every usable photo in `files` and notes which need a
    // copy, the second converts those in one batch and swaps in the copies. The order of the
    // selection is kept. Photos without a copy end up in `unread` or `damaged` instead. The copies
    // live as long as this object, so it must outlast the upload.
    void Make(WrapCoreList& selected)
    {
        WrapCoreList toConvert;
        std::vector<std::string> names;
        std::set<std::string> used;
        std::vector<std::pair<size_t, size_t>> replaced; // (file index, conversion index)
        for (int i = 0; i < selected.Count(); ++i) {
            WrapCore* item = selected.At(i);
            if (!item || !item->GetPath() || PhotoListView::IsContainer(item))
                continue;
            const std::string path = item->GetPath();
            files.push_back(path);
            if (TImageGenerator::GetImageType(path.c_str()) == DUZO_IMAGE_JPEG)
                continue;
            if (folder.empty()) {
                std::string name;
                if (MakeTempFileName(nullptr, name)) {
                    // The temporary name comes as a file, which must go before a folder can take
                    // its name; 0700 keeps the folder to this user. If any step fails, `folder`
                    // stays empty and the next photo that needs converting tries again.
                    unlink(name.c_str());
                    if (mkdir(name.c_str(), 0700) == 0)
                        folder = name;
                }
            }
            if (folder.empty()) {
                // Takes back the entry just added, so that files.size() - 1 is still the right
                // index for the photos that follow.
                files.pop_back();
                unread.push_back(path);
                continue;
            }
            const std::string base = BaseName(path);
            std::string target = folder + "/" + base + ".jpg";
            // Photos from different folders or of different formats can share a base name: a.png,
            // a.bmp and a.gif become a.jpg, a_01.jpg and a_02.jpg.
            for (int n = 1; used.count(target); ++n) {
                char numbered[32];
                std::snprintf(numbered, sizeof numbered, "_%02d.jpg", n);
                target = folder + "/" + base + numbered;
            }
            used.insert(target);
            // Ties a photo's place in `files` to its place in the batch, as JPEG files take no
            // part in the latter: for x.jpg, y.png, z.bmp the pairs are (1, 0) and (2, 1).
            replaced.emplace_back(files.size() - 1, names.size());
            names.push_back(target);
            item->AddRef();
            toConvert.Add(item);
        }
        if (names.empty())
            return;
        ImageConverter converter;
        converter.SetJpegQuality(10);
        converter.ConvertItems(toConvert, names, nullptr, nullptr);
        // A photo without its copy would go to the service as a name without
        // a file: it is left out and named to the user.
        const std::vector<int>& failed = converter.GetNotConverted();
        const std::vector<int>& cutShort = converter.GetDamaged();
        std::vector<bool> leftOut(files.size(), false);
        for (const auto& [file, conversion] : replaced) {
            const int index = static_cast<int>(conversion);
            // The converter reports by batch index. If conversion 0 of the example above fails,
            // files[1] is left out and files[2] becomes its copy. `cutShort` only decides which
            // list a failed photo is named in; it does not hold back one that was converted.
            if (std::find(failed.begin(), failed.end(), index) == failed.end()) {
                files[file] = names[conversion];
                converted.push_back(names[conversion]);
                continue;
            }
            leftOut[file] = true;
            (std::find(cutShort.begin(), cutShort.end(), index) != cutShort.end() ? damaged : unread)
                .push_back(files[file]);
        }
        std::vector<std::string> kept;
        for (size_t i = 0; i < files.size(); ++i)
            if (!leftOut[i])
                kept.push_back(files[i]);
        files = std::move(kept);
    }
};

} // namespace

bool LumarcSceneBrowse::PrintButtonIsMenu()
{
    return AppEnv::Instance()->IsJapanese() && GPHasSystem();
}

// Gathers what to share, starts the service, and then runs the progress dialog until the
// completion callback or the user ends it. The dialog object exists before the service starts, but
// its window only inside DoModal, so callbacks may come earlier. `upload` is a local here so that
// its temporary copies last through the dialog and the final wait.
void LumarcSceneBrowse::OnShareOnline()
{
    CWnd* main = AfxGetMainWnd();
    XGPCore* core = XGPCore::Instance(main ? main->GetSafeHwnd() : m_hWnd);
    WrapCoreFinder* finder = m_currentView ? m_currentView->GetFinder() : nullptr;
    if (!m_currentView)
        return;
    WrapCoreList selected;
    m_currentView->GetSelectedAll(&selected);

    auto state = std::make_shared<ShareState>();
    ShareProgressDlg dialog(this, state);
    bool started = false;
    bool temporaryLogin = false;
    std::shared_ptr<VLGPCmdSet> set;
    UploadFiles upload;

    if (finder && finder->GetFinderType() == FinderType::OnlineAlbum) {
        std::vector<std::string> ids;
        // Selected items that are not online photos, or have no photo record, are passed over
        // without a message.
        for (int i = 0; i < selected.Count(); ++i)
            if (auto* item = dynamic_cast<WrapCoreForOnlinePhoto*>(selected.At(i)))
                if (item->GetPhoto())
                    ids.push_back(item->GetPhoto()->GetIDString());
        if (ids.empty() || !core)
            return;
        started = GPGetOneTimeBackUrlAsync(core, ids, nullptr, kShareSite, ShareCompletion(state),
                                           ShareProgress(state)) != FALSE;
    } else {
        upload.Make(selected);
        if (!core)
            return;
        TellLeftOutPhotos(IDS_SHARE_NOT_SENT, upload.unread, IDS_SHARE_DAMAGED, upload.damaged);
        if (upload.files.empty())
            return;
        GPStatuses status;
        GPGetStatusSync(core, &status);
        std::string memberId, password, album;
        // In state 0 the user is asked for the account, and the session opened for this share is
        // marked temporary so that a cancel logs it out again. In state 1 account and album stay
        // empty; in other states only the album is named.
        if (status.sessionState == 0) {
            if (AfxMessageBox(IDS_ONLINE_OFFER_LOGIN, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
            if (GlimmerpostService::QueryStoredAccount(m_hWnd, memberId, password, 1) != 0)
                return;
            album = VLGPCmdSet::TodayText();
            temporaryLogin = true;
        } else if (status.sessionState != 1) {
            album = VLGPCmdSet::TodayText();
        }
        set = GPUploadAndShareAsync(core, memberId.c_str(), password.c_str(), upload.files, nullptr, album.c_str(),
                                    nullptr, nullptr, nullptr, kShareSite, ShareCompletion(state),
                                    ShareProgress(state));
        // The texts are not kept beyond the call.
        std::fill(password.begin(), password.end(), '\0');
        started = set != nullptr;
    }
    if (!started) {
        AfxMessageBox(IDS_ONLINE_LOGIN_FAILED, MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    dialog.SetStatusText(Loaded(IDS_ONLINE_SENDING).c_str());
    dialog.SetTextVisible(0, FALSE);
    dialog.SetTextVisible(1, FALSE);
    dialog.SetBarVisible(0, FALSE);
    dialog.SetBarVisible(1, FALSE);
    dialog.SetLine2Visible(FALSE);
    dialog.EnableCancel(TRUE);
    const INT_PTR answer = dialog.DoModal();

    if (answer == IDOK) {
        std::string url;
        {
            lum::MutexLock hold(state->lock);
            url = state->url;
        }
        if (IsWebAddress(url))
            ShellExecute(main ? main->GetSafeHwnd() : m_hWnd, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } else if (answer == IDCANCEL) {
        // Only a session this command asked for is logged out, and only after its work is aborted.
        // The main window is disabled meanwhile so that it takes no input.
        if (set && temporaryLogin) {
            if (main)
                main->EnableWindow(FALSE);
            GPAbortOnSet(core, set);
            GPLogoutOnSet(core, set);
            if (main)
                main->EnableWindow(TRUE);
        } else {
            // The session was not opened with an account asked for here, so the work is aborted
            // and no logout follows.
            BYTE aborted = 0;
            GPAbortSync(core, &aborted);
        }
        AfxMessageBox(IDS_ONLINE_BUSY, MB_OK | MB_ICONEXCLAMATION);
    } else {
        // Reached for kShareFailed, and also when DoModal itself could not show the dialog.
        ShowShareFailure(core);
    }
    // The callback posts the end before it sets the event, and after a cancel it may still be on
    // its way. This gives it up to a second before `upload` goes out of scope and deletes the
    // copies.
    WaitForSingleObject(state->done, 1000);
}
