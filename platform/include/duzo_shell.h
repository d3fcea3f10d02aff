// The imaging library's handle on a place of the shell namespace: a path
// turned into its absolute item ID list, for the blocks that name files to
// other programs; and, for the folder pickers, a folder of the namespace
// with its sub-folders, its path, its name and its icon.
#pragma once

#include "wintypes.h"

#include <memory>
#include <string>

struct ITEMIDLIST;

class TShellFolder {
public:
    // The kind GetFolderType answers for the computer (the volumes' folder).
    static constexpr DWORD kComputerFolder = 0x80000002;
    // FindFirst's kinds.
    static constexpr int kFindFolders = 1;

    TShellFolder();
    ~TShellFolder();
    TShellFolder(const TShellFolder&) = delete;
    TShellFolder& operator=(const TShellFolder&) = delete;

    // Builds the absolute item ID list of `path` (an absolute path), in place
    // of any earlier one; nonzero when it was built.
    BOOL Create(const char* path);
    // A copy of an absolute item ID list, in place of any earlier one.
    BOOL CreateFromIDList(const ITEMIDLIST* absolute);
    // The desktop, the top of the namespace; null when the shell has none.
    static std::unique_ptr<TShellFolder> CreateDesktop(HWND owner);
    // Null until Create succeeded. Owned by the object.
    const ITEMIDLIST* GetIDList() const { return m_list; }
    // The list's bytes, its terminating zero field included; 0 without a list.
    UINT GetIDListSize() const;

    // Lists the folder's items of a kind (kFindFolders): FindFirst starts,
    // FindNext answers each item in the shell's order (null at the end), and
    // FindLast ends the listing.
    BOOL FindFirst(int kind);
    std::unique_ptr<TShellFolder> FindNext();
    void FindLast();

    // The folder's filesystem path; FALSE for places without one (the
    // computer, the network).
    BOOL GetPath(std::string& path) const;
    std::string GetDisplayName() const;
    // A link to elsewhere (a symbolic link, a desktop link).
    BOOL IsLink() const;
    // A folder of the filesystem, or one that holds filesystem folders.
    BOOL IsFile() const;
    BOOL HasSubFolder() const;
    // kComputerFolder for the computer, 0 for any other place.
    DWORD GetFolderType(int reserved) const;
    // 0 when both name the same place; the shell's order otherwise.
    int Compare(const TShellFolder& other) const;
    // The index of the folder's small icon in the system image list.
    int GetIconIndex(BOOL open) const;

private:
    ULONG Attributes(ULONG asked) const;

    ITEMIDLIST* m_list { nullptr };
    struct Listing;
    std::unique_ptr<Listing> m_listing;
};
