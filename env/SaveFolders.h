// Where the program's save, export and copy dialogs start, and where they may
// not write. The program's own temporary and cache folders hold copies it
// deletes by itself (a media server's photo is shown from such a copy, and the
// whole folder goes when the program ends): a file the user saves there is
// lost, so no dialog starts there and no save lands there.
// No lock of the caller's: the folders kept here have one of their own.
#pragma once

#include <string>

namespace lum {

// The path (a file or a folder, existing or not) lies inside the program's
// temporary folder or a folder added with AddProgramScratchFolder. Links and
// "." or ".." steps are resolved first, so no spelling of the path gets in.
bool IsInProgramScratch(const std::string& path);
// A folder whose files the program deletes on its own (a cache root the user
// moved elsewhere).
void AddProgramScratchFolder(const std::string& folder);

// The folder a dialog about a file of `sourceFolder` opens in: that folder
// when it exists and is not the program's own; else the folder the user last
// saved into (RememberSaveFolder), while it exists; else the pictures folder
// (else the home folder). Never with a trailing '/' (except the root).
std::string SaveStartFolder(const std::string& sourceFolder);
// The folder of a file the user just saved; ignored when it is the program's own.
void RememberSaveFolder(const std::string& folder);

} // namespace lum
