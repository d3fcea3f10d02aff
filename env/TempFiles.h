// The program's own temporary files: a subfolder of the user's private temporary
// folder named after the executable, names "$xxxxxx$.ext" that never collide,
// and the purge of files left there by earlier runs.
#pragma once

#include "wintypes.h"

#include <string>

// A new name in the temporary subfolder: the file is created (empty and
// exclusively, so two threads or programs never get the same name) before the
// name is answered; callers overwrite it. A caller that wants a folder under the
// name deletes the file first. The first call of a process deletes the files of
// earlier runs ("$??????$.*", and folders made under such names with what they
// hold) when no other process of the program runs (each
// holds a lock on "<subfolder>.running" while it runs): a running one's files
// stay until a later run finds itself alone. A null or empty extension gives
// none; "jpg" and ".jpg" give the same.
BOOL MakeTempFileName(const char* ext, std::string& out);
BOOL MakeTempFileNameBuf(const char* ext, char* buffer, size_t size);
// Sets the subfolder name and makes sure the folder exists.
BOOL SetTempSubfolder(const char* baseName);
// The path lies in the temporary subfolder (in the temporary folder before the
// first name request).
BOOL IsInTempFolder(const char* path);
// The text after the last '.' of the path's last component.
BOOL CopyFileExtension(const char* path, char* buffer, int size);
// GetTempFileName in the folder (prefix "fw") or in the temporary folder ("FW4").
BOOL MakeTempFileInFolder(const char* folder, char* buffer);
BOOL MakeTempFileInTempPath(char* buffer);
