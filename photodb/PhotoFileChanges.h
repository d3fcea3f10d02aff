// The program's own changes to photo files and folders (moves, renames,
// copies, deletions, photos written over), with the library following them:
// rows go where their photos went, with their keywords and the rest of their
// data; a photo that arrives in a registered folder gets a row and the
// folder's keyword (the one of its name under "Folders"); a row whose photo
// was deleted goes; a registered folder renamed or moved keeps its
// registration, and a rename gives its keyword the new name where that name
// is free, so that an import into the earlier import finds the folder.
//
// Each change is recorded beside the library before the files are touched
// and the record is removed once the library has followed. A process killed
// in between leaves the record, and the next start brings the library in line
// with what the disk then holds.
#pragma once

#include "wintypes.h"

#include <functional>
#include <string>
#include <vector>

class DbManager;
struct SHFILEOPSTRUCT;

struct PhotoFileChange {
    enum class Kind : char {
        Moved = 'M', // renamed or moved from `from` to `to`, a file or a folder
        Copied = 'C', // copied from `from` to `to`
        Deleted = 'D', // `from` deleted, or moved to the trash
        Written = 'W', // the file at `from` written anew (an edit saved)
    };
    Kind kind;
    std::string from;
    std::string to;

    bool operator==(const PhotoFileChange&) const = default;
};

// The record of changes in progress, held from its construction until Finish
// (or its destruction). Without a place to keep it (no library, a folder that
// cannot be written) the changes go on unrecorded and the library still
// follows them at Finish.
class PhotoFileJournal {
public:
    PhotoFileJournal(DbManager& library, std::vector<PhotoFileChange> changes);
    ~PhotoFileJournal();
    PhotoFileJournal(const PhotoFileJournal&) = delete;
    PhotoFileJournal& operator=(const PhotoFileJournal&) = delete;

    // The library follows the changes as the disk shows them now; the record
    // goes. 1 when the library took them.
    BOOL Finish();
    // Whether following the changes changed a row.
    bool LibraryChanged() const { return m_changed; }

    // The record as kept on disk, and back; reading fails on anything but a
    // whole record (one cut off by a kill while it was written).
    static std::string Encode(const std::vector<PhotoFileChange>& changes);
    static bool Decode(const std::string& text, std::vector<PhotoFileChange>& changes);

private:
    DbManager& m_library;
    std::vector<PhotoFileChange> m_changes;
    std::string m_file;
    int m_fd { -1 };
    bool m_finished { false };
    bool m_changed { false };
};

// The shell's file operation (move, copy, rename, delete) on photo files and
// folders, each item done and recorded as above, with the library following.
// Answers as SHFileOperation does; name mappings are not offered. The library
// is the process's unless one is given; `libraryChanged`, when given, tells
// whether a row changed.
int RunPhotoFileOperation(SHFILEOPSTRUCT* operation, DbManager* library = nullptr, bool* libraryChanged = nullptr);

// The same for files dropped from a program (FO_MOVE or FO_COPY of `sources`),
// answering the effect to tell the drop's source, the one done: a move only
// when every source left its place (a source told of a move may delete what
// it still holds), a copy when the files were copied or only some moved, none
// when nothing was done (cancelled, refused).
DWORD RunDroppedFileOperation(SHFILEOPSTRUCT* operation, const std::vector<std::string>& sources,
                              bool* libraryChanged = nullptr);

// Follows the folders of photos that another program (a file manager, a
// shell) renamed, or moved nearby: beside them, into a folder beside them or
// up beside their parent. The rows below a folder that is gone move, with
// their keywords and dates, to the one such folder that holds the same photos
// and that the library does not know yet, and its registration goes with
// them. A folder that vanished whole, or whose photos are found in two
// places, keeps its rows; it is looked for again once a name changes where it
// may be. Answers how many folders it followed; `changed` tells whether a
// row changed.
int FollowFoldersRenamedElsewhere(DbManager& library, bool* changed = nullptr);

// How DeletePhotoFiles goes about it.
struct PhotoDelete {
    bool toTrash { true }; // else deleted for good
    // The shell asks the user first and shows its progress; a caller that
    // asked already keeps it quiet.
    bool ask { false };
    // The user is told which could not be deleted, and why.
    bool tellFailures { true };
    HWND owner { nullptr }; // the window the question and the report belong to
};

// Moves the files and folders to the desktop's trash (or deletes them), the
// library following. Never a root or an empty path. 1 when every one went
// (0 too when the user said no).
BOOL DeletePhotoFiles(const std::vector<std::string>& paths, const PhotoDelete& how, bool* libraryChanged = nullptr,
                      DbManager* library = nullptr);

// Runs `write`, which writes the photo at `path` anew (in place or through a
// replacement), and has the library follow what it wrote: its row's file
// size, or a new row when the photo is new in a registered folder. Answers
// what `write` answered; when it failed, GetLastError gives its cause (0 when
// it gave none), whatever the library's work did after it.
bool WritePhotoFile(const std::string& path, const std::function<bool()>& write, DbManager* library = nullptr);
