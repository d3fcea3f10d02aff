// The open and save dialog of the program: a filter text of "|"-separated
// description and pattern parts (patterns of one part separated by ";"), a
// default extension per filter that follows the chosen type, and the chosen
// paths as full paths, one or many.
#pragma once

#include "commdlg.h"

#include <string>
#include <vector>

class CWnd;

class UIFileDialog {
public:
    // `filter`, e.g. "JPEG files|*.jpg;*.jpeg|All files|*.*".
    UIFileDialog(CWnd* owner, BOOL open, BOOL multiSelection, const char* initialName, const char* filter);
    UIFileDialog(const UIFileDialog&) = delete;
    UIFileDialog& operator=(const UIFileDialog&) = delete;

    // The dialog's result: IDOK (1) when the user chose, else IDCANCEL.
    int DoModal();
    // FALSE outside the chosen paths.
    BOOL GetPathName(std::string& out, int index) const;
    int GetPathCount() const { return static_cast<int>(m_paths.size()); }
    // The default extension of each filter, in filter order (the text after
    // the first "." of its first pattern).
    const std::vector<std::string>& GetDefaultExtensions() const { return m_defaultExtensions; }
    // The record handed to the system dialog (its initial folder may be set).
    OPENFILENAME& GetRecord() { return m_record; }

    static constexpr size_t kMultiBufferSize = 26000;
    static constexpr size_t kSingleBufferSize = 520;

private:
    static UINT_PTR CALLBACK Hook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam);
    void ReadChosenPaths();

    BOOL m_open;
    std::string m_initialName;
    OPENFILENAME m_record;
    std::vector<char> m_file;
    std::vector<char> m_filter;
    std::vector<std::string> m_defaultExtensions;
    std::vector<std::string> m_paths;
};
