// Correcting the shooting date of the selected photos: one photo at a time
// in the editor, or all of them by the shift of one, then a list of the old
// and new dates to confirm. The dialog changes no file; the caller takes the
// entries after IDOK and writes them with WriteDateChanges.
#pragma once

#include "afxtime.h"
#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"

#include <memory>
#include <string>
#include <vector>

class CImageList;
class CListCtrl;
class CSpinButtonCtrl;
class ScrollBarPainter;
class UIComboBox;
class WrapCoreList;

struct DateChangeEntry {
    std::string path;
    COleDateTime oldDate; // local time, no seconds; invalid when none was found
    COleDateTime newDate;
    BYTE fromDatabase { 0 };
    BYTE exif { 0 };

    DateChangeEntry() { oldDate.SetStatus(COleDateTime::invalid); newDate.SetStatus(COleDateTime::invalid); }
    // The new date differs from the old in value or in validity.
    bool IsChanged() const;
};

namespace datechange {

// The number of days of the month (28 to 31).
int DaysInMonth(int year, int month);
// The fields brought into range (years 1900 to 2100), then the day walked
// back until the date exists; invalid only when the walk leaves 1900.
COleDateTime NormaliseDate(int year, int month, int day, int hour, int minute);

struct Difference {
    bool shown { false }; // more than 9 seconds apart
    bool later { false }; // the new date is after the old one
    long days { 0 };
    int hours { 0 };
    int minutes { 0 };
};
// New minus old, exactly, rounded to whole minutes.
Difference MeasureDifference(const COleDateTime& oldDate, const COleDateTime& newDate);
// Every new date = its own old date + (editor - old date of `current`).
void ShiftAll(std::vector<DateChangeEntry>& entries, size_t current, const COleDateTime& editor);

// The entry of a photo file: its library date, else its Exif date, else its
// last-write time.
DateChangeEntry LoadEntry(const char* path);

// Writes the changed entries with a valid new date: the Exif dates of an Exif
// JPEG (through a temporary file renamed into place), else the file's
// last-write time; then the library row of a photo whose date came from the
// library. A row that cannot be updated puts the file's date back, so the
// file and the library change together or not at all. Answers the number of
// entries written; the paths of the others go to `failed`. Each photo's
// change is journalled while it is under way.
int WriteDateChanges(const std::vector<DateChangeEntry>& entries, std::vector<std::string>* failed);
// At a start, with the library open: finishes a photo's change that a kill
// cut off (from its journal, so that its file and its library row agree
// again) and removes the temporaries the kill left. True when there was one.
bool FinishInterruptedChange();

// What the user is told of the photos whose date could not be changed: the
// first of their paths, one a line, and how many more there are, so that the
// message fits on the screen however many photos failed.
std::string FailureMessage(const std::vector<std::string>& failed);

} // namespace datechange

class UIDateChangeDlg : public UIDialog {
public:
    UIDateChangeDlg(WrapCoreList* items, CWnd* parent = nullptr);
    ~UIDateChangeDlg() override;

    // Appends copies of the entries, in order; answers their count.
    int GetEntries(std::vector<DateChangeEntry>& out) const;
    int GetCurrentIndex() const { return m_current; }
    // The confirmation list (null before the dialog's controls exist).
    CListCtrl* GetConfirmList() const;
    bool IsListMode() const { return m_mode == 0; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnNext();
    afx_msg void OnPrevious();
    afx_msg void OnRestore();
    afx_msg void OnShiftAll();
    afx_msg void OnListOk();
    afx_msg void OnYearSpin(NMHDR* notification, LRESULT* result);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // The editor's fields brought into range and to a date that exists, and
    // shown so; the date is invalid when none could be made.
    COleDateTime NormaliseEditorDate();
    void LoadDates();
    void ShowPhoto(int index);
    void ApplyToCurrent();
    BOOL ReadEditorDate(COleDateTime& date);
    void WriteEditorDate(const COleDateTime& date);
    void UpdateEditor(bool normalise);
    void ShowDifference(const COleDateTime& oldDate, const COleDateTime& newDate);
    void SetDayCount(int days);
    void UpdateButtons(bool editorDiffers);
    bool AnyChanged() const;
    void ShowEditorControls(bool show);
    void SwitchToList();
    void SwitchToEditor();
    void BuildListImages();
    std::string FormatDate(const COleDateTime& date) const;

    std::vector<DateChangeEntry> m_entries;
    int m_current { 0 };
    int m_stripHeight { 0 };
    int m_mode { 1 }; // 1 editor, 0 confirmation list
    std::unique_ptr<CImageList> m_images;
    std::unique_ptr<CWnd> m_strip;
    WrapCoreList* m_items;
    std::string m_listOkCaption;
    std::unique_ptr<ScrollBarPainter> m_listPainter;
    COleDateTime m_editorDate;
    bool m_updating { false };
    UIFlatButton m_listOk;
    UIFlatButton m_next;
    UIFlatButton m_previous;
    UIFlatButton m_restore;
    UIFlatButton m_shiftAll;
    UIFlatButton m_cancel;
    std::unique_ptr<UIComboBox> m_combos[4];
    std::unique_ptr<CListCtrl> m_list;
    std::unique_ptr<CSpinButtonCtrl> m_yearSpin;
};
