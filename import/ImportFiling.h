// Files the photos of an import in the photo library: a folder the import made
// is registered with a keyword of its name under the import keyword, and each
// copied photo goes in under the folder's keyword. What the library refuses
// (its disk is full, its file cannot be written) is never passed over as
// filed: the refused photos are named to the user and noted in the user's
// settings ("Acquire\Library Refused Photos", path -> keyword name, and
// "...Folders" for a folder whose keyword or registration is missing), and
// FileEarlierRefusals files them at the next start and before the next import.
//
// Synchronous calls of the library: on the copy's worker or on the
// user-interface thread, one import at a time.
#pragma once

#include <string>
#include <vector>

class DbManager;

class ImportFiling {
public:
    // `newFolder`: the import made the folder; it is registered and its keyword
    // made now, and its photos go under that keyword (never under an older one
    // of the same name). Otherwise the photos go under the keyword of the
    // folder's name when there is one, and nowhere when there is none.
    ImportFiling(DbManager* library, std::string folder, bool newFolder);

    // Whether an import may make a new folder of that name in `parent`: no file
    // or folder of the name is there, and no keyword of the library has it (one
    // left by a folder deleted or renamed outside the program, or by another
    // pictures folder), so that the new folder's keyword is a name of its own.
    static bool IsNewFolderNameFree(DbManager* library, const std::string& parent, const std::string& name);

    // The folder's keyword: its id (-1 when none) and location ("" when none).
    int GetKeywordId() const { return m_keywordId; }
    const std::string& GetKeywordUri() const { return m_keywordUri; }

    // Files one copied file; a file that is no picture is not for the library.
    // False when the library refused it: it is then remembered for later.
    bool File(const std::string& path);

    // Nothing was copied into a folder this import made: the folder goes again
    // with its registration and keyword, so that no empty folder is left in
    // the library (one that holds anything stays, with both). True when it went.
    bool WithdrawEmptyFolder();

    // The photos the library refused, in the order they came.
    const std::vector<std::string>& GetRefused() const { return m_refused; }
    // The message naming them, "" when there are none.
    std::string RefusedMessage() const;

    // Files what the library refused during earlier imports; the number of
    // photos still left out.
    static int FileEarlierRefusals(DbManager* library);

private:
    void Remember(const std::string& path);

    DbManager* m_library;
    std::string m_folder;
    std::string m_name;
    bool m_newFolder { false };
    int m_keywordId { -1 };
    // The keyword made for a new folder (-1 when none was made).
    int m_madeKeywordId { -1 };
    std::string m_keywordUri;
    // Photos are wanted in the library, but the keyword they go under is missing.
    bool m_keywordMissing { false };
    std::vector<std::string> m_refused;
    // Every refusal was noted in the settings.
    bool m_noted { true };
};
