// The photo library's file: its four tables, their keys and indexes, and the
// first-run mark kept inside the file.
#pragma once

#include "ado.h"
#include "wintypes.h"

#include <string>

// Creates a new file at the path with the tables Photo, KeywordList, Keyword
// and RegisteredFolders. 1 when every table was made; a file that could not be
// built whole is removed again (an existing file is never touched).
BOOL CreateLibraryFile(const std::string& path);

enum class LibraryState {
    Sound,      // a library with its four tables that passes the engine's quick check
    Damaged,    // not a database, corrupt, failing the check, or without the tables
    Unreadable, // could not be read at all (full disk, no permission, I/O error): no verdict
};

struct LibraryCheck {
    LibraryState State { LibraryState::Unreadable };
    AdoFailure Failure { AdoFailure::Other }; // why an unreadable file could not be read
    bool Finished { false };                  // the first-run mark of a sound file
    // False for a zero-length file, a database without tables and a sound
    // library whose tables are all empty: setting it aside keeps nothing.
    bool HoldsRows { true };
};

// Looks at the file through a read-only connection, so that the check never
// changes it. A file another program keeps locked is Unreadable (Busy) after
// a moment's wait. Only the engine's verdict of damage or a failed check makes a
// file Damaged; any other failure to read it is Unreadable. Without
// `wholeFile` the engine's check of every page, whose time grows with the
// library, is left out: only the header, the tables and the first-run mark are read.
LibraryCheck CheckLibraryFile(const std::string& path, bool wholeFile = true);

// The file as it lies on the disk: device, inode, size, modification and
// change times. Empty while a write-ahead log or rollback journal beside it
// still holds changes, or when the file cannot be looked at. Any write to the
// file, by this program or another, changes its change time and so the stamp.
std::string LibraryFileStamp(const std::string& path);

// The first-run mark inside the file, so that a lost registry value never
// moves a finished library aside. 0 for a file that cannot be read; a file
// another program keeps locked is given up on after a moment, and `locked`
// (when given) then says so: the mark is not known, not missing.
BOOL ReadLibraryFinishedMark(const std::string& path, bool* locked = nullptr);
// CheckLibraryFile's state is Sound.
BOOL IsLibraryFileSound(const std::string& path);
// 0 when the mark could not be written (a file another program keeps locked
// included, given up on after a moment).
BOOL WriteLibraryFinishedMark(const std::string& path);
