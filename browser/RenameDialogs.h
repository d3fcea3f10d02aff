// Renaming from the browser: a photo file or folder on disk (its extension
// kept), and a keyword of the library. Both are modal and stay open on a
// refused name.
#pragma once

#include "browser/NameEditDlg.h"

#include <string>

// The base name of a file or folder, its extension shown beside it and kept.
// OK renames through the shell (which asks and reports for itself), the
// library's rows of the photos renamed following them, and ends with IDOK
// whatever the shell did: the caller sees a failed rename by the old path
// still being there.
class UIRenameFileDlg : public UINameEditDlg {
public:
    static constexpr int kMinNameLength = 30;

    UIRenameFileDlg(const char* path, CWnd* parent = nullptr);

    const std::string& GetExtension() const { return m_extension; }
    int GetMaxNameLength() const { return m_maxLength; }
    // The old path's folder, the name and the old path's extension.
    std::string GetNewPath() const;

    // Whether the rename changed a row of the library.
    bool IsLibraryChanged() const { return m_libraryChanged; }

    // "dir/IMG_0001.JPG" into "dir/", "IMG_0001" and ".JPG"; a leading dot
    // starts the name, not an extension.
    static void SplitPath(const std::string& path, std::string* folder, std::string* base, std::string* extension);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::string m_path;
    std::string m_extension;
    std::string m_shownName; // the base name as the edit first showed it
    bool m_libraryChanged { false };
};

// A new name (at most 60 characters) for the keyword of a "KEY://" URI. The
// library checks it; its refusal is shown and the dialog stays. The rename
// reaches every listener of the library before the dialog ends.
class UIKeywordNameDlg : public UINameEditDlg {
public:
    static constexpr int kMaxName = 60;

    UIKeywordNameDlg(const char* keywordUri, const char* currentName, CWnd* parent = nullptr);

    BOOL IsRenamed() const { return m_renamed; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    // A new name, not the old one again.
    bool IsAcceptable(const std::string& name) const override { return !name.empty() && name != m_oldName; }

private:
    std::string m_uri;
    std::string m_oldName;
    BOOL m_renamed { FALSE };
};
