// The imaging library's handle on a place of the shell namespace: a path
// turned into its absolute item ID list, for the blocks that name files to
// other programs.
#pragma once

#include "wintypes.h"

struct ITEMIDLIST;

class TShellFolder {
public:
    TShellFolder() = default;
    ~TShellFolder();
    TShellFolder(const TShellFolder&) = delete;
    TShellFolder& operator=(const TShellFolder&) = delete;

    // Builds the absolute item ID list of `path` (an absolute path), in place
    // of any earlier one; nonzero when it was built.
    BOOL Create(const char* path);
    // Null until Create succeeded. Owned by the object.
    const ITEMIDLIST* GetIDList() const { return m_list; }
    // The list's bytes, its terminating zero field included; 0 without a list.
    UINT GetIDListSize() const;

private:
    ITEMIDLIST* m_list { nullptr };
};
