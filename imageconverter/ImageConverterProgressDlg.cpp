/*
 * Turns the converter's progress reports into what a modeless window shows. The window must be
 * created before SetTotal, which scales the run's bar, and SetFileLists must come before the first
 * report, because SetProgress drops an index that has no names. Each accepted report refreshes the
 * texts and the photo's bar, then goes on to SetRunProgress, and a finished photo also renews the
 * time left. Cancelling travels the other way, as a flag the caller polls.
 */
#include "imageconverter/ImageConverterProgressDlg.h"

#include "resources/converter_ids.h"
#include "resources/online_ids.h"
#include "resources/uikit_dialogs_ids.h"

#include "env/PathFunctions.h"

#include "kernel.h"
#include "kernel_system.h"

#include <cstdio>

namespace {

CString LoadedFormat(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(ImageConverterProgressDlg, UIDialog)
END_MESSAGE_MAP()

ImageConverterProgressDlg::ImageConverterProgressDlg(CWnd* parent) : UIDialog(IDD_CONVERTER_PROGRESS, parent) { }

ImageConverterProgressDlg::~ImageConverterProgressDlg()
{
    // Done here, while the bar and button members still exist; they are destroyed after this body.
    if (GetSafeHwnd())
        DestroyWindow();
}

// The base is named because this overload hides CDialog's own Create functions.
BOOL ImageConverterProgressDlg::Create(CWnd* parent) { return CDialog::Create(IDD_CONVERTER_PROGRESS, parent); }

void ImageConverterProgressDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CONVP_FILE_BAR, m_fileBar);
    DDX_Control(dx, IDC_CONVP_ALL_BAR, m_allBar);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL ImageConverterProgressDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    // The time left is reckoned from here, so any wait before the first photo counts as work.
    m_start = GetTickCount();
    GetDlgItem(IDC_CONVP_REMAINING)->ShowWindow(SW_SHOW);
    GetDlgItem(IDC_CONVP_REMAINING_LABEL)->ShowWindow(SW_SHOW);
    SetDlgItemText(IDC_CONVP_REMAINING, "");
    m_fileBar.SetRange32(0, 100);
    m_fileBar.SetPos(0);
    m_allBar.SetPos(0);
    return TRUE;
}

void ImageConverterProgressDlg::SetTotal(int count)
{
    // Each photo is worth 100 points: five photos give a range of 0 to 500.
    m_allBar.SetRange32(0, count * 100);
    CString text;
    text.Format(LoadedFormat(IDS_PROGRESS_COUNTER), 1u, static_cast<unsigned>(count));
    SetDlgItemText(IDC_CONVP_COUNT, text);
}

void ImageConverterProgressDlg::SetFileLists(const std::vector<std::string>& sources,
                                             const std::vector<std::string>& destinations)
{
    m_sources = sources;
    m_destinations = destinations;
}

void ImageConverterProgressDlg::SetProgress(int percent, int index)
{
    const size_t i = static_cast<size_t>(index);
    if (index < 0 || i >= m_sources.size() || i >= m_destinations.size())
        return;
    const CString fileFormat = LoadedFormat(IDS_CONVP_FILE);
    // The array holds bare pointers into the stored paths, so both lists must stay unchanged until
    // FormatMessage returns.
    const DWORD_PTR inserts[2] = { reinterpret_cast<DWORD_PTR>(GetFileNamePtr(m_sources[i].c_str())),
                                   reinterpret_cast<DWORD_PTR>(GetFileNamePtr(m_destinations[i].c_str())) };
    char fileText[1024] {};
    FormatMessage(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, static_cast<LPCSTR>(fileFormat), 0, 0,
                  fileText, sizeof fileText, reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(inserts)));
    SetDlgItemText(IDC_CONVP_FILE, fileText);
    CString folder;
    folder.Format(LoadedFormat(IDS_CONVP_FOLDER), GetDirectoryPart(m_destinations[i].c_str()).c_str());
    SetDlgItemText(IDC_CONVP_FOLDER, folder);
    m_fileBar.SetPos(percent);
    CString count;
    count.Format(LoadedFormat(IDS_PROGRESS_COUNTER), static_cast<unsigned>(index + 1),
                 static_cast<unsigned>(m_destinations.size()));
    SetDlgItemText(IDC_CONVP_COUNT, count);
    SetRunProgress(percent + index * 100);
    // The time left counts whole photos: a photo's points come as it is
    // decoded and resized, long before a slow encoding (a large PNG) ends, and
    // a time taken from them said "1 s" for most of a long run.
    if (percent == 100)
        ShowRemaining((index + 1) * 100);
}

void ImageConverterProgressDlg::SetRunProgress(int done)
{
    // Reports can arrive behind the bar: with 240 shown, photo 1 at 50% gives 150 and is ignored.
    if (done <= m_shownDone)
        return;
    m_shownDone = done;
    m_allBar.SetPos(done);
}

int ImageConverterProgressDlg::RemainingSeconds(DWORD elapsedMs, int done, int count)
{
    if (done <= 0)
        return -1;
    // Assumes the pace so far holds: 10 s for 200 of 500 points gives 10 * 300 / 200 = 15, plus 1,
    // so 16. The added second keeps a finished run at 1, not 0.
    return static_cast<int>(elapsedMs * 0.001 * (count * 100 - done) / done) + 1;
}

void ImageConverterProgressDlg::ShowRemaining(int done)
{
    // Unsigned subtraction stays right when the tick count wraps.
    const int seconds = RemainingSeconds(GetTickCount() - m_start, done, static_cast<int>(m_destinations.size()));
    if (seconds < 0)
        return;
    const bool first = m_shownSeconds < 0;
    // With 16 shown, 16 to 21 are skipped, while 15 or 22 is drawn.
    if (first ? done <= 10 : seconds >= m_shownSeconds && seconds <= m_shownSeconds + 5)
        return;
    m_shownSeconds = seconds;
    const int h = seconds / 3600, m = seconds % 3600 / 60, s = seconds % 60;
    CString text;
    if (h > 0)
        text.Format(LoadedFormat(IDS_REMAINING_HOURS), h, m, s);
    else if (m > 0)
        text.Format(LoadedFormat(IDS_REMAINING_MINUTES), m, s);
    else
        text.Format(LoadedFormat(IDS_REMAINING_SECONDS), s);
    SetDlgItemText(IDC_CONVP_REMAINING, text);
}

void ImageConverterProgressDlg::OnOK()
{
    // Enter does not end the run.
}

void ImageConverterProgressDlg::OnCancel()
{
    // The base handler is not called: its EndDialog would hide the window while the run is still
    // winding down.
    m_cancelled = TRUE;
    m_cancel.EnableWindow(FALSE);
}
