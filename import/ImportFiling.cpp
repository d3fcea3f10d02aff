#include "import/ImportFiling.h"

#include "import/ImportPrompts.h"

#include "env/RegKey.h"
#include "env/TextFunctions.h"
#include "photodb/DbManager.h"
#include "photodb/DbStrings.h"
#include "photodb/FolderRecords.h"
#include "photodb/KeywordNode.h"
#include "photodb/KeywordRecords.h"
#include "photodb/KeywordTree.h"
#include "photodb/KeywordTreeCache.h"
#include "photodb/LinkRecords.h"
#include "photodb/RecordRef.h"
#include "resources/import_ids.h"
#include "resources/resource.h"

#include "duzo_image.h"
#include "kernel_files.h"

#include <algorithm>

namespace {

// The refused photos a message names; the others are counted.
constexpr size_t kNamedInMessage = 10;

RegKey RefusedPhotos() { return RegKey(RegKey::UserProgram, "Acquire\\Library Refused Photos"); }
RegKey RefusedFolders() { return RegKey(RegKey::UserProgram, "Acquire\\Library Refused Folders"); }

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool IsPicture(const std::string& path) { return TImageGenerator::GetImageType(path.c_str()) != 0; }

bool IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributes(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The text with its first `marker` replaced (the texts are never printf formats).
std::string Put(std::string text, const char* marker, const std::string& value)
{
    const size_t at = text.find(marker);
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

// The keyword of an import folder of that name: one under the folders'
// keyword, where imports make them. A keyword of the same name elsewhere (the
// user's "Beach" under "Travel") is never a folder's.
KeywordNode* FolderKeyword(KeywordTree* tree, const std::string& name)
{
    if (!tree)
        return nullptr;
    const std::string folders = LoadImportString(IDS_KEYWORD_FOLDERS);
    KeywordNode* parent = nullptr;
    for (int i = 0; i < tree->GetTopCount() && !parent; ++i)
        if (folders == tree->GetAt(i)->GetName())
            parent = tree->GetAt(i);
    if (!parent)
        parent = tree->FindByName(folders.c_str());
    KeywordTree* children = parent ? parent->GetChildren() : nullptr;
    return children ? children->FindByName(name.c_str()) : nullptr;
}

// The new keyword's id, -1 when none was made.
int MakeKeyword(DbManager* library, const std::string& name)
{
    const std::string parent = LoadImportString(IDS_KEYWORD_FOLDERS);
    // The listeners learn of the new keyword.
    RecordRef keyword(new CreateKeywordRecord(&library->GetListenerWindows(), parent.c_str(), name.c_str(), -1));
    if (!library->Submit(keyword.Get(), nullptr, TRUE) || keyword->GetResult() <= 0)
        return -1;
    return static_cast<int>(keyword->GetResult());
}

bool Register(DbManager* library, const std::string& folder)
{
    RecordRef registered(new CreateRegisterFolderRecor(nullptr, folder.c_str(), FALSE));
    return library->Submit(registered.Get(), nullptr, TRUE) != FALSE;
}

// The keyword and the registration an earlier import could not make, where
// they are still missing.
bool CompleteFolder(DbManager* library, const std::string& folder, const std::string& name)
{
    KeywordTreeCache keywords(library);
    KeywordTree* tree = keywords.GetTree();
    const bool keyword = FolderKeyword(tree, name) || MakeKeyword(library, name) > 0;
    std::vector<RegisteredFolderRow> rows;
    library->GetRegisteredFolders(rows);
    const bool registered = std::any_of(rows.begin(), rows.end(), [&](const RegisteredFolderRow& row) {
        return row.FolderPath == folder;
    }) || Register(library, folder);
    return keyword && registered;
}

// The photo is in the library with the keyword.
bool FileUnder(DbManager* library, const std::string& path, int keywordId)
{
    std::string message;
    return library->AddKeywordToPhoto(path.c_str(), keywordId, message)
           || message == LoadDbString(IDS_PHOTO_HAS_KEYWORD);
}

} // namespace

ImportFiling::ImportFiling(DbManager* library, std::string folder, bool newFolder)
    : m_library(library), m_folder(std::move(folder))
{
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
    m_name = NameOf(m_folder);
    m_newFolder = newFolder;
    if (!m_library)
        return;
    if (newFolder) {
        m_madeKeywordId = MakeKeyword(m_library, m_name);
        const bool registered = Register(m_library, m_folder);
        if (m_madeKeywordId <= 0 || !registered)
            m_noted = RefusedFolders().SetString(m_folder.c_str(), m_name.c_str()) != FALSE;
    }
    KeywordTreeCache keywords(m_library);
    KeywordTree* tree = keywords.GetTree();
    // A new folder's photos go under the keyword just made for it: a keyword of
    // the same name left from elsewhere keeps what it holds and gets nothing.
    KeywordNode* node = nullptr;
    if (tree)
        node = newFolder ? (m_madeKeywordId > 0 ? tree->FindByID(m_madeKeywordId) : nullptr)
                         : FolderKeyword(tree, m_name);
    if (node) {
        m_keywordId = node->GetID();
        node->GetURI(m_keywordUri);
    } else if (m_madeKeywordId > 0) {
        m_keywordId = m_madeKeywordId; // the tree could not be read back: no location to open
    } else {
        // The keyword of a new folder, or the tree of a library that could not
        // be read: the photos are wanted, and have nothing to go under.
        m_keywordMissing = newFolder || (!tree && m_library->GetKeywordID(m_name.c_str(), TRUE) < 0);
    }
}

bool ImportFiling::IsNewFolderNameFree(DbManager* library, const std::string& parent, const std::string& name)
{
    std::string path = parent;
    if (path.empty() || path.back() != '/')
        path += '/';
    if (GetFileAttributes((path + name).c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    // A lookup that could not run is no proof that the name is taken.
    return !library || library->GetKeywordID(name.c_str(), TRUE) <= 0;
}

bool ImportFiling::WithdrawEmptyFolder()
{
    if (!m_newFolder || !m_library)
        return false;
    // Only an empty folder goes; one that is gone already is withdrawn too.
    if (!RemoveDirectory(m_folder.c_str()) && GetFileAttributes(m_folder.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    if (m_madeKeywordId > 0) {
        RecordRef links(new DeleteKeywordRecordByKeywordID(nullptr, m_madeKeywordId));
        m_library->Submit(links.Get(), nullptr, TRUE);
        // The listeners learn that the keyword went.
        RecordRef keyword(new DeleteKeywordListRecordByKeywordID(&m_library->GetListenerWindows(), m_madeKeywordId));
        m_library->Submit(keyword.Get(), nullptr, TRUE);
    }
    std::vector<RegisteredFolderRow> rows;
    m_library->GetRegisteredFolders(rows);
    for (const RegisteredFolderRow& row : rows)
        if (row.FolderPath == m_folder) {
            RecordRef unregistered(new DeleteRegisteredFolder(row.FolderID));
            m_library->Submit(unregistered.Get(), nullptr, TRUE);
        }
    RefusedFolders().DeleteValue(m_folder.c_str());
    m_madeKeywordId = -1;
    m_keywordId = -1;
    m_keywordUri.clear();
    m_keywordMissing = false;
    return true;
}

bool ImportFiling::File(const std::string& path)
{
    if (!m_library || !IsPicture(path))
        return true;
    if (m_keywordId > 0) {
        if (FileUnder(m_library, path, m_keywordId))
            return true;
    } else if (!m_keywordMissing) {
        return true; // an earlier folder with no keyword: nothing is filed
    }
    Remember(path);
    return false;
}

void ImportFiling::Remember(const std::string& path)
{
    m_refused.push_back(path);
    m_noted = RefusedPhotos().SetString(path.c_str(), m_name.c_str()) && m_noted;
}

std::string ImportFiling::RefusedMessage() const
{
    if (m_refused.empty())
        return {};
    std::string text = Put(Put(LoadImportString(IDS_IMPORT_NOT_IN_LIBRARY), "%d", std::to_string(m_refused.size())),
                           "%s", m_folder);
    std::vector<std::string> names;
    for (const std::string& path : m_refused)
        names.push_back(NameOf(path));
    text += "\n\n" + NameLines(names, kNamedInMessage, LoadImportString(IDS_IMPORT_MORE_REFUSED));
    text += "\n\n" + LoadImportString(m_noted ? IDS_IMPORT_LIBRARY_LATER : IDS_IMPORT_LIBRARY_NOT_NOTED);
    return text;
}

int ImportFiling::FileEarlierRefusals(DbManager* library)
{
    if (!library)
        return 0;
    std::vector<std::string> folders;
    RefusedFolders().EnumStringValues(folders);
    std::vector<std::string> stillRefused;
    for (const std::string& folder : folders) {
        std::string name = NameOf(folder);
        RefusedFolders().GetString(folder.c_str(), name);
        if (!IsFolder(folder) || CompleteFolder(library, folder, name))
            RefusedFolders().DeleteValue(folder.c_str());
        else
            stillRefused.push_back(folder);
    }
    std::vector<std::string> photos;
    RefusedPhotos().EnumStringValues(photos);
    if (photos.empty())
        return 0;
    KeywordTreeCache keywords(library);
    KeywordTree* tree = keywords.GetTree();
    int left = 0;
    for (const std::string& path : photos) {
        std::string name;
        RefusedPhotos().GetString(path.c_str(), name);
        bool filed = false;
        if (!IsPicture(path)) {
            filed = true; // gone since, or no picture any more
        } else if (KeywordNode* node = FolderKeyword(tree, name)) {
            filed = FileUnder(library, path, node->GetID());
        } else if (std::find(stillRefused.begin(), stillRefused.end(), path.substr(0, path.rfind('/')))
                   == stillRefused.end()) {
            // Its keyword is gone: the photo joins the library without one.
            filed = library->AddPhotoFile(path.c_str()) && library->GetPhotoID(path.c_str(), TRUE) > 0;
        }
        if (filed)
            RefusedPhotos().DeleteValue(path.c_str());
        else
            ++left;
    }
    return left;
}
