#include "duzo_shell.h"

#include "shell_folder.h"

TShellFolder::~TShellFolder() { ILFree(m_list); }

BOOL TShellFolder::Create(const char* path)
{
    ILFree(m_list);
    m_list = path && *path ? ILCreateFromPath(path) : nullptr;
    return m_list ? TRUE : FALSE;
}

UINT TShellFolder::GetIDListSize() const { return m_list ? ILGetSize(m_list) : 0; }
