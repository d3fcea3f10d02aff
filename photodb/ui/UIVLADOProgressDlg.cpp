/*
 * Runs a first-run job behind a modal dialog. OnInitDialog registers the window as a listener,
 * builds the bar, sets the range for the job mode and starts the worker last. From then on the
 * threads meet through posted messages: named ones advance the counter, and a nameless one after
 * m_done is set closes the dialog. The job's settings must therefore be made before DoModal, and
 * the worker is joined before the data it reads is released.
 */
#include "photodb/ui/UIVLADOProgressDlg.h"

#include "photodb/DbManager.h"
#include "photodb/DbMessages.h"
#include "photodb/DbStrings.h"
#include "photodb/ui/ProgramIcon.h"

#include "resources/photodb_ids.h"
#include "uikit/UIProgressCtrl.h"

#include "env/RegKey.h"

#include <cstdio>
#include <cstring>

BEGIN_MESSAGE_MAP(UIVLADOProgressDlg, UIDialog)
    ON_MESSAGE(WM_DB_COMMAND_DONE, OnVLAdoProcessing)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

UIVLADOProgressDlg::UIVLADOProgressDlg(CWnd* parent) : UIDialog(IDD_DB_JOB, parent) { }

UIVLADOProgressDlg::UIVLADOProgressDlg(UINT templateId, CWnd* parent) : UIDialog(templateId, parent) { }

// Destroying a std::thread that is still joinable ends the process, so the worker is joined here
// too.
UIVLADOProgressDlg::~UIVLADOProgressDlg() { JoinWorker(); }

void UIVLADOProgressDlg::SetFolderRows(const std::vector<RegisteredFolderRow>& rows) { m_rows = rows; }

// Groups without a name are dropped with their folders, and folders without a path are dropped as
// well. RunLegacyJob depends on this, as it uses the names and paths of the copy without checking
// them.
void UIVLADOProgressDlg::SetNameTree(const NameTree& source)
{
    m_tree = std::make_unique<NameTree>();
    for (int i = 0; i < source.GetCount(); ++i) {
        const NameTreeItem* group = source.GetAt(i);
        if (!group || !group->GetName())
            continue;
        m_tree->AddGroup(group->GetName());
        if (const NameTree* children = group->GetChildren())
            for (int j = 0; j < children->GetCount(); ++j)
                if (const NameTreeItem* folder = children->GetAt(j); folder && folder->GetPath())
                    m_tree->AddItem(group->GetName(), folder->GetPath());
    }
}

namespace {

CString CounterText(int value, int total)
{
    char text[32];
    // The width of two pads small numbers: 3 of 12 gives " 3/12". Two ints of at most 11
    // characters, the slash and the terminator fit in 32.
    std::snprintf(text, sizeof text, "%2d/%2d", value, total);
    return CString(text);
}

} // namespace

void UIVLADOProgressDlg::SetRange(int low, int high)
{
    // Kept because SetPos shows the total again with every step.
    m_total = high;
    SetDlgItemText(IDC_DB_JOB_COUNTER, CounterText(low, high));
    if (m_progress)
        m_progress->SetRange32(low, high);
}

void UIVLADOProgressDlg::SetPos(int position)
{
    SetDlgItemText(IDC_DB_JOB_COUNTER, CounterText(position, m_total));
    if (m_progress)
        m_progress->SetPos(position);
}

CString UIVLADOProgressDlg::GetCounterText() const
{
    CString text;
    GetDlgItemText(IDC_DB_JOB_COUNTER, text);
    return text;
}

BOOL UIVLADOProgressDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    SetProgramSmallIcon(*this);
    if (!m_manager)
        m_manager = DbManager::Instance();
    // Registered before the worker starts, so no completion of the job can come too early for this
    // window.
    m_manager->AddListener(m_hWnd);
    m_notifyWnd = m_hWnd;
    m_selectedLocation.clear();

    // The template's placeholder only gives the position. Its rectangle is in screen coordinates
    // and is converted for the child, and it is destroyed first because the bar takes over its id.
    if (CWnd* place = GetDlgItem(IDC_DB_JOB_BAR)) {
        CRect rect;
        place->GetWindowRect(&rect);
        ScreenToClient(&rect);
        place->DestroyWindow();
        m_progress = std::make_unique<UIProgressCtrl>();
        m_progress->Create(WS_CHILD | WS_VISIBLE, rect, this, IDC_DB_JOB_BAR);
    }

    // A caption id wins over a caption text; -1 means that no id was set.
    if (m_captionId != -1)
        SetDlgItemText(IDC_DB_JOB_CAPTION, LoadDbString(static_cast<UINT>(m_captionId)).c_str());
    else if (!m_captionText.empty())
        SetDlgItemText(IDC_DB_JOB_CAPTION, m_captionText.c_str());

    switch (m_jobMode) {
    case ModeLegacyList:
        SetRange(1, (m_tree ? m_tree->CountItems() : 0) + 2);
        break;
    case ModeDefaults:
        SetRange(0, 2);
        break;
    case ModeFolders: {
        int checked = 0;
        for (const RegisteredFolderRow& row : m_rows)
            checked += row.bExcept == 0;
        // With three rows, one of them excluded, checked is 2: the range is 1 to 4 with the
        // initial keywords and 1 to 2 without.
        SetRange(1, m_initialKeywords ? checked + 2 : checked);
        break;
    }
    default:
        // No worker has been started on this path, so nothing has to be waited for.
        EndDialog(IDOK);
        return TRUE;
    }
    // Must stay last: the worker reads the mode, rows, tree, manager and window handle without a
    // lock.
    m_worker = std::thread([this] { RunJob(); });
    return TRUE;
}

LRESULT UIVLADOProgressDlg::OnVLAdoProcessing(WPARAM wParam, LPARAM)
{
    const char* name = wParam ? reinterpret_cast<const char*>(wParam) : "";
    if (!std::strcmp(name, "CreateKeywordRecord") || !std::strcmp(name, "CreatePhotoRecords") ||
        !std::strcmp(name, "CreatePhotoRecordsAndFolderAsKeyword")) {
        // Touched only on the dialog's thread, so the count needs no lock.
        ++m_stepCount;
        SetPos(m_stepCount);
    }
    // The worker's last message comes after every step it caused, so the bar
    // is full when the dialog closes even when this thread lags behind it.
    if (!wParam && m_done.load(std::memory_order_acquire)) {
        // Reading the string is allowed only after the acquire load above has seen m_done. It is
        // empty when no samples were imported, and the stored value then stays as it was.
        if (!m_selectedLocation.empty())
            RegKey(RegKey::UserProgramVersion, nullptr).SetString("SelectedFolder", m_selectedLocation.c_str());
        EndDialog(IDOK);
    }
    return 0;
}

void UIVLADOProgressDlg::OnDestroy()
{
    // The worker posts to this window to its end; it has finished (or never
    // started) when the dialog goes, except when the window is destroyed from
    // outside, and then it must not outlive the rows and tree it reads.
    JoinWorker();
    // The manager is still null if the window goes before OnInitDialog has chosen one.
    if (m_manager)
        m_manager->RemoveListener(m_hWnd);
    m_rows.clear();
    m_tree.reset();
    if (m_progress && m_progress->GetSafeHwnd())
        m_progress->DestroyWindow();
    m_progress.reset();
    UIDialog::OnDestroy();
}

void UIVLADOProgressDlg::JoinWorker()
{
    // After a join the thread is no longer joinable, so the destructor's call following OnDestroy
    // does nothing.
    if (m_worker.joinable())
        m_worker.join();
}
