/*
 * Lets the user send photos as they are or as smaller JPEG copies, and starts xdg-email with the
 * result. A change of mode or slider ends in Recompute, which adds up the file sizes itself or
 * wakes the worker; the worker's reports come back through OnWorkerReport to the bar and the size
 * text. OnOK stops the estimate, collects the originals or converts into a folder from
 * CopyFolders, names the photos left out and hands over the rest. OnDestroy has to end the worker
 * before the destructor closes the events it waits on.
 */
#include "apphandover/SendMailDlg.h"

#include "apphandover/LeftOutPhotos.h"

#include "imageconverter/ImageConverter.h"
#include "render/UIWrapCoreProgressDlg.h"
#include "render/WrapCore.h"
#include "render/WrapCoreList.h"
#include "resources/handover_ids.h"

#include "env/Mutex.h"
#include "env/RegKey.h"
#include "env/TempFiles.h"

#include "kernel.h"
#include "kernel_process.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <unistd.h>

namespace {

// Posted by the worker to the dialog: WPARAM holds a Report value, LPARAM its number.
constexpr UINT WM_MAIL_WORKER_REPORT = WM_APP + 0x155;
constexpr DWORD kMailProgramWaitMs = 15000;
constexpr int kBoxWidthPerStep = 160;
constexpr int kBoxHeightPerStep = 120;

// The folder of a process's reduced copies, in the temporary folder: its name
// ends in the process id, so that programs sending at once never share one.
constexpr char kCopiesPrefix[] = "mail-copies-";

// Removes what earlier runs that did not end cleanly left: copy folders whose
// process is gone. A folder of a running process stays, as its mail program
// may still be reading it.
void RemoveLeftoverCopies(const std::filesystem::path& temp)
{
    std::error_code ec;
    // Folders are collected first and removed afterwards, so that the directory does not change
    // under its iterator.
    std::vector<std::filesystem::path> gone;
    for (const auto& entry : std::filesystem::directory_iterator(temp, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kCopiesPrefix, 0) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + sizeof kCopiesPrefix - 1, &end, 10);
        // Signal 0 only asks whether the process exists. ESRCH alone means that it is gone; a
        // refusal such as EPERM means it runs under another user, and its folder stays. The name
        // must end with the digits: "mail-copies-4711" is tested, "mail-copies-47x" is not.
        if (pid > 0 && *end == '\0' && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            gone.push_back(entry.path());
    }
    for (const auto& folder : gone)
        std::filesystem::remove_all(folder, ec);
}

// The folders of this run's reduced copies: the mail program reads them after
// the hand-over, so they go only when the program ends (or, left by a run
// that did not end cleanly, at a later run's first send).
class CopyFolders {
public:
    ~CopyFolders()
    {
        lum::MutexLock hold(m_lock);
        std::error_code ec;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ec);
    }
    // The first call finds the temporary folder, clears leftovers and sets the root; later calls
    // only add a numbered folder, so sends of one run get .../1, .../2 and so on. An empty string
    // means failure.
    std::string MakeFolder()
    {
        lum::MutexLock hold(m_lock);
        std::error_code ec;
        if (m_root.empty()) {
            // The probe file serves only to learn where temporary files go; it is deleted at once.
            std::string probe;
            if (!MakeTempFileName(nullptr, probe))
                return {};
            std::filesystem::remove(probe, ec);
            const std::filesystem::path temp = std::filesystem::path(probe).parent_path();
            RemoveLeftoverCopies(temp);
            m_root = (temp / (kCopiesPrefix + std::to_string(::getpid()))).string();
            // RemoveLeftoverCopies spares this folder, because its id is that of the running
            // process, our own.
            std::filesystem::remove_all(m_root, ec); // an earlier run's of the same id
            std::filesystem::create_directories(m_root, ec);
        }
        const std::string folder = m_root + "/" + std::to_string(++m_count);
        // create_directories returns true only when it has made the folder, so one that already
        // exists counts as a failure too and is never shared.
        return std::filesystem::create_directories(folder, ec) ? folder : std::string();
    }

private:
    lum::Mutex m_lock;
    std::string m_root GUARDED_BY(m_lock);
    int m_count GUARDED_BY(m_lock) { 0 };
};

CopyFolders& Folders()
{
    static CopyFolders folders;
    return folders;
}

std::string WithJpegExtension(const std::string& path)
{
    const std::filesystem::path p(path);
    return (p.parent_path() / p.stem()).string() + ".jpg";
}

// Empties the message queue and returns without waiting for more. Handlers run inside the caller,
// so the caller must have disabled whatever could start it a second time.
void DispatchWaitingMessages()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

} // namespace

BEGIN_MESSAGE_MAP(SendMailDlg, UIDialog)
    ON_WM_DESTROY()
    ON_WM_HSCROLL()
    ON_WM_TIMER()
    ON_BN_CLICKED(IDC_MAIL_ORIGINAL, OnModeClicked)
    ON_BN_CLICKED(IDC_MAIL_REDUCED, OnModeClicked)
    ON_MESSAGE(WM_MAIL_WORKER_REPORT, OnWorkerReport)
END_MESSAGE_MAP()

SendMailDlg::SendMailDlg(CWnd* parent) : UIDialog(IDD_SEND_MAIL, parent) { }

// The events are closed here and not in OnDestroy's wait for the worker, which still needs them;
// both are null if no estimate of reduced copies was ever asked for.
SendMailDlg::~SendMailDlg()
{
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
    if (m_recomputeEvent)
        CloseHandle(m_recomputeEvent);
}

void SendMailDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_MAIL_SIZE_SLIDER, m_sizeSlider);
    DDX_Control(dx, IDC_MAIL_QUALITY_SLIDER, m_qualitySlider);
    DDX_Control(dx, IDC_MAIL_GROUP, m_group);
    DDX_Control(dx, IDC_MAIL_PROGRESS, m_progress);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

// The result has one name per path in the same order, which OnOK relies on to match copies to
// sources by index. Each candidate is checked against all names given so far, numbered ones too:
// a.jpg, a_01.png, a.png give a.jpg, a_01.jpg, a_02.jpg.
std::vector<std::string> SendMailDlg::ReducedCopyNames(const std::string& folder,
                                                       const std::vector<std::string>& paths)
{
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        const std::string base = std::filesystem::path(path).stem().string();
        std::string name = folder + "/" + base + ".jpg";
        for (int n = 1; std::find(names.begin(), names.end(), name) != names.end(); ++n) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "_%02d", n);
            name = folder + "/" + base + suffix + ".jpg";
        }
        names.push_back(std::move(name));
    }
    return names;
}

std::string SendMailDlg::MakeCopyFolder() { return Folders().MakeFolder(); }

// Every file gets its own --attach. The outcome is TRUE when xdg-email ends with code 0 or still
// runs after the wait, FALSE when it cannot be started or ends with another code.
BOOL SendMailDlg::SendToMailProgram(const std::vector<std::string>& attachments)
{
    std::vector<std::string> argv { "xdg-email" };
    for (const std::string& file : attachments) {
        argv.emplace_back("--attach");
        argv.push_back(file);
    }
    HANDLE process = lum::StartProgram("xdg-email", argv);
    if (!process)
        return FALSE;
    // xdg-email ends once the mail program has the message; a mail program it
    // starts itself may keep it waiting while the message is open, and that
    // counts as taken. The windows stay served meanwhile.
    const DWORD started = GetTickCount();
    // Waiting in slices of 20 ms leaves room to serve messages in between. The unsigned difference
    // of ticks stays right even when the tick count wraps to 0.
    DWORD waited = WAIT_TIMEOUT;
    while ((waited = WaitForSingleObject(process, 20)) == WAIT_TIMEOUT && GetTickCount() - started < kMailProgramWaitMs)
        DispatchWaitingMessages();
    DWORD code = 1;
    const BOOL taken = waited == WAIT_TIMEOUT || (GetExitCodeProcess(process, &code) && code == 0);
    CloseHandle(process);
    return taken;
}

BOOL SendMailDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    // Must be set before Recompute below, which may start the worker that posts to it.
    m_window = GetSafeHwnd();
    const RegKey settings(RegKey::UserProgramVersion, kSettingsKey);
    DWORD original = 1, size = 4, quality = 7;
    settings.GetDWORD("Original", &original);
    settings.GetDWORD("ImageSize", &size);
    settings.GetDWORD("JPEGQuality", &quality);
    CSliderCtrl* sizeSlider = &m_sizeSlider;
    CSliderCtrl* qualitySlider = &m_qualitySlider;
    sizeSlider->SetRange(1, 10);
    sizeSlider->SetTicFreq(1);
    qualitySlider->SetRange(0, 10);
    qualitySlider->SetTicFreq(1);
    CheckRadioButton(IDC_MAIL_ORIGINAL, IDC_MAIL_REDUCED, original ? IDC_MAIL_ORIGINAL : IDC_MAIL_REDUCED);
    // Stored values outside the slider's range are pulled in: a size of 0 becomes 1, and 25
    // becomes 10. Quality needs only the upper limit, as a DWORD cannot be negative.
    sizeSlider->SetPos(static_cast<int>(std::clamp<DWORD>(size, 1, 10)));
    qualitySlider->SetPos(static_cast<int>(std::min<DWORD>(quality, 10)));
    m_progress.ShowWindow(SW_HIDE);
    Recompute();
    return TRUE;
}

BOOL SendMailDlg::IsReducedMode() const { return IsDlgButtonChecked(IDC_MAIL_REDUCED) == BST_CHECKED; }

// Gives 0 while the slider has no window, a value its own range of 1 to 10 never yields.
int SendMailDlg::SizeStep() const
{
    return m_sizeSlider.GetSafeHwnd() ? m_sizeSlider.GetPos() : 0;
}

int SendMailDlg::QualityStep() const
{
    return m_qualitySlider.GetSafeHwnd() ? m_qualitySlider.GetPos() : 0;
}

// Works out the size for the current mode. Originals are summed here at once; for reduced copies
// the worker is only signalled, and the figure arrives later as a Measured report. The steps are
// copied to atomics first, because the worker does not read the controls.
void SendMailDlg::Recompute()
{
    m_sizeStep = SizeStep();
    m_qualityStep = QualityStep();
    if (!IsReducedMode()) {
        m_estimatedSize = 0;
        if (m_items)
            for (int i = 0; i < m_items->Count(); ++i)
                m_estimatedSize += static_cast<DWORD>(m_items->At(i)->GetFileSize() & 0xFFFFFFFF);
    } else {
        if (!m_worker) {
            // Both events are manual-reset: a stop stays signalled, and a recompute request holds
            // until the worker resets it, so several requests during one measurement lead to a
            // single further round.
            m_stopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
            m_recomputeEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
            // Created suspended so that the idle priority is in force before the worker runs its
            // first line. It is made once and then reused for later estimates.
            m_worker = CreateThread(nullptr, 0, &SendMailDlg::WorkerMain, this, CREATE_SUSPENDED, nullptr);
            if (m_worker) {
                SetThreadPriority(m_worker, THREAD_PRIORITY_IDLE);
                ResumeThread(m_worker);
            }
        }
        SetEvent(m_recomputeEvent);
    }
    UpdateControls();
}

void SendMailDlg::UpdateControls()
{
    const BOOL reduced = IsReducedMode();
    for (UINT id : { IDC_MAIL_SIZE_SLIDER, IDC_MAIL_QUALITY_SLIDER, IDC_MAIL_SIZE_TEXT, IDC_MAIL_QUALITY_TEXT,
                     IDC_MAIL_LABEL_SIZE, IDC_MAIL_LABEL_QUALITY, IDC_MAIL_LABEL_SMALL, IDC_MAIL_LABEL_LARGE,
                     IDC_MAIL_LABEL_LOW, IDC_MAIL_LABEL_HIGH })
        GetDlgItem(id)->EnableWindow(reduced);
    // Step 4 shows "640x480". The estimate is shown in thousands of bytes, rounded down: 2,345,678
    // bytes give "2345".
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d", kBoxWidthPerStep * SizeStep(), kBoxHeightPerStep * SizeStep());
    SetDlgItemText(IDC_MAIL_SIZE_TEXT, text);
    std::snprintf(text, sizeof text, "%d", QualityStep());
    SetDlgItemText(IDC_MAIL_QUALITY_TEXT, text);
    std::snprintf(text, sizeof text, "%d", m_items ? m_items->Count() : 0);
    SetDlgItemText(IDC_MAIL_COUNT_TEXT, text);
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(m_estimatedSize / 1000));
    SetDlgItemText(IDC_MAIL_ESTIMATE_TEXT, text);
}

void SendMailDlg::OnModeClicked() { Recompute(); }

// Setting a timer whose id is already running restarts it, so each move puts off the half second
// again. The texts beside the sliders also change only when it fires.
void SendMailDlg::OnHScroll(UINT, UINT, CScrollBar*)
{
    // The estimate waits until the slider has rested for half a second.
    m_timer = SetTimer(kSliderTimer, 500, nullptr);
}

void SendMailDlg::OnTimer(UINT_PTR id)
{
    if (id != kSliderTimer) {
        UIDialog::OnTimer(id);
        return;
    }
    KillTimer(kSliderTimer);
    m_timer = 0;
    // Stops the measurement made for the old steps. It has to come before Recompute sets the
    // event: afterwards it could cut short the very round just asked for.
    m_abort = true;
    Recompute();
}

LRESULT SendMailDlg::OnWorkerReport(WPARAM what, LPARAM value)
{
    switch (what) {
    case Range:
        m_progress.SetRange32(0, static_cast<int>(value));
        m_progress.SetPos(0);
        break;
    case Position:
        m_progress.SetPos(static_cast<int>(value));
        break;
    case ShowBar:
        m_progress.ShowWindow(value ? SW_SHOW : SW_HIDE);
        break;
    case Measuring:
        SetDlgItemText(IDC_MAIL_ESTIMATE_TEXT, "???");
        break;
    case Measured:
        // The user may have switched to originals since the round began; a late result must not
        // replace their sum.
        if (IsReducedMode()) {
            m_estimatedSize = static_cast<DWORD>(value);
            UpdateControls();
        }
        break;
    default:
        break;
    }
    return 0;
}

DWORD WINAPI SendMailDlg::WorkerMain(LPVOID self)
{
    static_cast<SendMailDlg*>(self)->RunWorker();
    return 0;
}

// Called on the worker's thread, so it posts the position and leaves the bar to the dialog. It
// answers 0 once m_abort is set.
int SendMailDlg::MeasureProgress(int, int index, int, void* self)
{
    auto* dialog = static_cast<SendMailDlg*>(self);
    if (dialog->m_abort)
        return 0;
    ::PostMessage(dialog->m_window, WM_MAIL_WORKER_REPORT, Position, index);
    return 1;
}

// Sleeps until an event is set and measures once for each wake-up. Count and names are taken when
// the thread starts, so the list has to stay unchanged while the dialog is open.
void SendMailDlg::RunWorker()
{
    std::vector<std::string> names;
    const int count = m_items ? m_items->Count() : 0;
    for (int i = 0; i < count; ++i)
        names.push_back(WithJpegExtension(m_items->At(i)->GetPath() ? m_items->At(i)->GetPath() : ""));
    ::PostMessage(m_window, WM_MAIL_WORKER_REPORT, Range, count);
    for (;;) {
        HANDLE events[2] = { m_stopEvent, m_recomputeEvent };
        const DWORD woken = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        // With both events set, the wait reports the lower index, so a stop wins over a pending
        // request. A failed wait ends the thread as well.
        if (woken != WAIT_OBJECT_0 + 1)
            return;
        m_abort = false;
        ResetEvent(m_recomputeEvent);
        ::PostMessage(m_window, WM_MAIL_WORKER_REPORT, Measuring, 0);
        if (count == 0)
            continue;
        ::PostMessage(m_window, WM_MAIL_WORKER_REPORT, Position, 0);
        ::PostMessage(m_window, WM_MAIL_WORKER_REPORT, ShowBar, 1);
        // Recompute stores the steps before it sets the event, so this round sees at least the
        // change that woke it.
        const int step = m_sizeStep;
        ImageConverter converter;
        converter.SetJpegQuality(m_qualityStep);
        converter.SetTargetSize(kBoxWidthPerStep * step, kBoxHeightPerStep * step, 0);
        const ULONGLONG total = converter.MeasureItems(*m_items, names, &SendMailDlg::MeasureProgress, this);
        // An aborted round posts no size. A finished one is capped at the largest DWORD, since
        // m_estimatedSize holds no more.
        if (!m_abort) {
            ::PostMessage(m_window, WM_MAIL_WORKER_REPORT, Measured,
                          static_cast<LPARAM>(std::min<ULONGLONG>(total, 0xFFFFFFFF)));
            ::PostMessage(m_window, WM_MAIL_WORKER_REPORT, ShowBar, 0);
        }
    }
}

// Runs on the dialog's own thread inside OnOK, so it may move the bar directly. Dispatching
// messages here keeps the windows painted during a long conversion; it never asks to stop.
int SendMailDlg::SendProgress(int, int index, int, void* self)
{
    static_cast<SendMailDlg*>(self)->m_progress.SetPos(index);
    DispatchWaitingMessages();
    return 1;
}

void SendMailDlg::EnableAll(BOOL enable)
{
    for (UINT id : { static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDC_MAIL_SIZE_SLIDER),
                     static_cast<UINT>(IDC_MAIL_QUALITY_SLIDER), static_cast<UINT>(IDC_MAIL_ORIGINAL),
                     static_cast<UINT>(IDC_MAIL_REDUCED) })
        GetDlgItem(id)->EnableWindow(enable);
}

void SendMailDlg::OnOK()
{
    if (!m_items)
        return;
    // Messages are dispatched while this method is still at work, in SendProgress and
    // SendToMailProgram. With the buttons live, a second click on OK would start another send
    // inside this one.
    EnableAll(FALSE);
    m_abort = true;
    std::vector<std::string> attachments;
    std::string copies; // this send's folder of reduced copies
    bool prepared = true;
    std::vector<std::string> unread;  // photos not attached
    std::vector<std::string> damaged; // of them, those whose files are cut short
    if (!IsReducedMode()) {
        bool allReady = true;
        for (int i = 0; i < m_items->Count(); ++i)
            allReady = allReady && m_items->At(i)->IsReady();
        if (!allReady) {
            UIWrapCoreProgressDlg ready(m_items, this);
            ready.DoModal();
        }
        // A photo moved or deleted since it was chosen would reach the mail
        // program as a name without a file, and an empty file as an empty
        // attachment: both are named as not attached, as reduced copies are.
        for (int i = 0; i < m_items->Count(); ++i) {
            const char* path = m_items->At(i)->GetPath();
            if (!path)
                continue;
            std::error_code error;
            // Needed besides the test for more than 0 bytes: on failure file_size returns the
            // largest possible number, which would pass that test.
            std::error_code sizeError;
            if (std::filesystem::is_regular_file(path, error) && ::access(path, R_OK) == 0
                && std::filesystem::file_size(path, sizeError) > 0 && !sizeError)
                attachments.emplace_back(path);
            else
                unread.emplace_back(path);
        }
    } else {
        std::vector<std::string> sources;
        for (int i = 0; i < m_items->Count(); ++i)
            sources.emplace_back(m_items->At(i)->GetPath() ? m_items->At(i)->GetPath() : "");
        const std::string folder = copies = MakeCopyFolder();
        const std::vector<std::string> targets = ReducedCopyNames(folder, sources);
        m_progress.SetRange32(0, static_cast<int>(sources.size()));
        m_progress.ShowWindow(SW_SHOW);
        ImageConverter converter(GetSafeHwnd());
        converter.SetJpegQuality(QualityStep());
        converter.SetTargetSize(kBoxWidthPerStep * SizeStep(), kBoxHeightPerStep * SizeStep(), 0);
        // Without a folder the targets would be names such as "/a.jpg" in the root directory; the
        // && keeps the conversion from being called then.
        prepared = !folder.empty() && converter.ConvertFiles(sources, targets, &SendMailDlg::SendProgress, this) != 0;
        m_progress.ShowWindow(SW_HIDE);
        const std::vector<int>& cutShort = converter.GetDamaged();
        for (size_t i = 0; i < targets.size(); ++i) {
            if (!prepared)
                break;
            // The folder was made for this send, so a file under the target name can only be a
            // copy just written; a missing one means that its photo failed.
            if (GetFileAttributes(targets[i].c_str()) != INVALID_FILE_ATTRIBUTES)
                attachments.push_back(targets[i]);
            else if (std::find(cutShort.begin(), cutShort.end(), static_cast<int>(i)) != cutShort.end())
                damaged.push_back(sources[i]);
            else
                unread.push_back(sources[i]);
        }
    }
    // A photo left out is never passed over: the user is told which (and
    // why, where its file is known to be cut short), and a message with no
    // photo at all is not sent.
    if (prepared && TellLeftOutPhotos(IDS_MAIL_NOT_COPIED, unread, IDS_MAIL_DAMAGED, damaged))
        prepared = !attachments.empty();
    BOOL sent = FALSE;
    CRect placed;
    GetWindowRect(&placed);
    if (prepared) {
        // The dialog is moved out of sight during the hand-over; its place was noted above so that
        // it can return if the mail program refuses.
        SetWindowPos(nullptr, -10000, -10000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        sent = SendToMailProgram(attachments);
    }
    EnableAll(TRUE);
    // EnableAll has also enabled the sliders, which must be grey again when originals are chosen.
    UpdateControls();
    if (sent) {
        EndDialog(IDOK);
        return;
    }
    // No mail program has the copies: nothing will read them.
    if (!copies.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(copies, ec);
    }
    SetWindowPos(nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(SW_SHOW);
    if (prepared)
        AfxMessageBox(IDS_MAIL_FAILED, MB_OK | MB_ICONEXCLAMATION);
}

// The abort flag makes a running measurement give up, and the stop event then ends the worker's
// loop. The wait is needed because the worker uses this object and its events until it returns.
void SendMailDlg::OnDestroy()
{
    UIDialog::OnDestroy();
    KillTimer(kSliderTimer);
    if (m_worker) {
        m_abort = true;
        SetEvent(m_stopEvent);
        WaitForSingleObject(m_worker, INFINITE);
        CloseHandle(m_worker);
        m_worker = nullptr;
    }
    // Written whenever the window goes, so Cancel keeps the chosen settings as well as OK does.
    const RegKey settings(RegKey::UserProgramVersion, kSettingsKey);
    settings.SetDWORD("Original", IsReducedMode() ? 0 : 1);
    settings.SetDWORD("ImageSize", static_cast<DWORD>(SizeStep()));
    settings.SetDWORD("JPEGQuality", static_cast<DWORD>(QualityStep()));
}
