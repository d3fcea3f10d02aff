// The library follows the program's own changes to photo files: moved and
// renamed photos and folders keep their rows and keywords, copies and photos
// that arrive in a registered folder get rows, deleted photos lose theirs. A
// program killed at any step of such a change leaves a record from which the
// next start brings the library in line with the disk.
#include "DbTestSupport.h"
#include "PhotoFiles.h"

#include "env/KillPoint.h"
#include "photodb/DbStrings.h"
#include "photodb/DbUserInterface.h"
#include "photodb/FolderRecords.h"
#include "photodb/LinkRecords.h"
#include "photodb/PhotoFileChanges.h"
#include "photodb/PhotoRecords.h"
#include "photodb/RecordRef.h"
#include "resources/photodb_ids.h"

#include "kernel_handles.h"
#include "shell.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kChangeOperation = "LUM_PHOTODB_CHANGE_OPERATION";
const char* const kChangeLibrary = "LUM_PHOTODB_CHANGE_LIBRARY";
const char* const kChangeRoot = "LUM_PHOTODB_CHANGE_ROOT";

// Pictures/Trip (registered twice, as the first run leaves a folder it
// imported) with a.jpg and b.jpg, both in the library with the keyword
// "Beach"; Pictures/Other registered and empty; Pictures/Loose not registered.
struct ChangeScene {
    explicit ChangeScene(const std::string& root) : root(root) { }
    std::string Trip() const { return root + "/Pictures/Trip"; }
    std::string Other() const { return root + "/Pictures/Other"; }
    std::string Loose() const { return root + "/Pictures/Loose"; }
    std::string In(const std::string& folder, const char* name) const { return folder + "/" + name; }

    void Make(DbManager& db)
    {
        for (const std::string& folder : { Trip(), Other(), Loose() })
            fs::create_directories(folder);
        for (const std::string& folder : { Trip(), Trip(), Other() }) {
            RecordRef registration(new CreateRegisterFolderRecor(nullptr, folder.c_str(), FALSE));
            ASSERT_TRUE(db.Submit(registration.Get(), nullptr, TRUE));
        }
        const int beach = db.CreateKeyword(0, "Beach");
        ASSERT_GT(beach, 0);
        for (const char* name : { "a.jpg", "b.jpg" }) {
            const std::string path = In(Trip(), name);
            phototest::WriteBytes(path, phototest::PlainJpeg());
            ASSERT_TRUE(db.AddPhotoFile(path.c_str()));
            RecordRef link(new CreatePhotoKeyword(nullptr, path.c_str(), beach));
            ASSERT_TRUE(db.Submit(link.Get(), nullptr, TRUE));
        }
        phototest::WriteBytes(In(Loose(), "c.jpg"), phototest::PlainJpeg());
    }

    std::string root;
};

// The operations a child runs, by name.
int RunChange(const std::string& name, const ChangeScene& scene, DbManager& db)
{
    std::string from;
    std::string to;
    SHFILEOPSTRUCT op {};
    if (name == "rename photo") {
        op.wFunc = FO_RENAME;
        from = scene.In(scene.Trip(), "a.jpg");
        to = scene.In(scene.Trip(), "Sea.jpg");
    } else if (name == "rename folder") {
        op.wFunc = FO_RENAME;
        from = scene.Trip();
        to = scene.root + "/Pictures/Holiday";
    } else if (name == "move two") {
        op.wFunc = FO_MOVE;
        from = scene.In(scene.Trip(), "a.jpg") + '\0' + scene.In(scene.Trip(), "b.jpg");
        to = scene.Other();
    } else if (name == "trash two") {
        op.wFunc = FO_DELETE;
        op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
        from = scene.In(scene.Trip(), "a.jpg") + '\0' + scene.In(scene.Trip(), "b.jpg");
    } else {
        ADD_FAILURE() << "no operation " << name;
        return -1;
    }
    from += '\0';
    to += '\0';
    op.pFrom = from.c_str();
    op.pTo = op.wFunc == FO_DELETE ? nullptr : to.c_str();
    return RunPhotoFileOperation(&op, &db);
}

std::map<std::string, int> AllRows(DbManager& db, const std::string& root)
{
    RecordRef<GetPhotosAtPath> query(new GetPhotosAtPath(root));
    EXPECT_TRUE(db.Submit(query.Get(), nullptr, TRUE));
    std::map<std::string, int> rows;
    for (const GetPhotosAtPath::Row& row : query->GetRows())
        EXPECT_TRUE(rows.emplace(row.FullPath, row.PhotoID).second) << "two rows at " << row.FullPath;
    return rows;
}

std::vector<std::string> KeywordsOf(DbManager& db, const std::string& path)
{
    RecordRef<GetPhotoKeyword> query(new GetPhotoKeyword(path.c_str(), nullptr));
    EXPECT_TRUE(db.Submit(query.Get(), nullptr, TRUE));
    std::vector<std::string> names;
    if (const auto* keywords = query->GetKeywords())
        for (const PhotoKeywordEntry& entry : *keywords)
            names.push_back(entry.DisplayName);
    return names;
}

std::vector<std::string> RegisteredPaths(DbManager& db)
{
    std::vector<RegisteredFolderRow> rows;
    db.GetRegisteredFolders(rows);
    std::vector<std::string> paths;
    for (const RegisteredFolderRow& row : rows)
        paths.push_back(row.FolderPath);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The library agrees with the disk: every row names a photo that is there,
// every photo of a registered folder has a row, each registered folder
// exists, the photos that were in the library keep their rows (their ids)
// and keywords wherever they are now, and no record of a change is left.
void ExpectLibraryAgreesWithDisk(DbManager& db, const ChangeScene& scene, const std::map<std::string, int>& before)
{
    const std::map<std::string, int> rows = AllRows(db, scene.root);
    std::set<int> ids;
    for (const auto& [path, id] : rows) {
        EXPECT_TRUE(fs::is_regular_file(path)) << "a row for a photo that is not there: " << path;
        ids.insert(id);
        EXPECT_EQ(KeywordsOf(db, path), std::vector<std::string> { "Beach" }) << path;
    }
    for (const std::string& folder : RegisteredPaths(db)) {
        ASSERT_TRUE(fs::is_directory(folder)) << "registered, not there: " << folder;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            EXPECT_TRUE(rows.count(entry.path().string())) << "no row for " << entry.path();
    }
    std::set<int> kept;
    for (const auto& [path, id] : before)
        kept.insert(id);
    for (int id : ids)
        EXPECT_TRUE(kept.count(id)) << "a new row " << id << " where a row should have moved";
    EXPECT_TRUE(fs::is_empty(db.FileChangesFolder())) << "a record of the changes was left";
}

pid_t SpawnChangeChild(const std::string& operation, const std::string& library, const std::string& root,
                       const std::string& killAt)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(kChangeOperation) + "=" + operation);
    env.push_back(std::string(kChangeLibrary) + "=" + library);
    env.push_back(std::string(kChangeRoot) + "=" + root);
    env.push_back(std::string(lum::kKillPointVariable) + "=" + killAt);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string self = fs::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=FileChangeChild.RunsTheOperation";
    char* argv[] = { const_cast<char*>(self.c_str()), filter.data(), nullptr };
    // The child's report of its one test would only bury the parent's.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

class FileChanges : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ASSERT_TRUE(Db().MarkFirstRunFinished());
    }
};

} // namespace

TEST(FileChangeRecord, ReadsBackWhatItWroteAndNothingCutOff)
{
    const std::vector<PhotoFileChange> changes {
        { PhotoFileChange::Kind::Moved, "/p/a.jpg", "/p/Sea.jpg" },
        { PhotoFileChange::Kind::Copied, "/p/12:34 5.jpg", "/q/line\nbreak end\n.jpg" },
        { PhotoFileChange::Kind::Deleted, "/p/ spaces /b.jpg", "" },
        { PhotoFileChange::Kind::Written, "/p/\xE9t\xE9.jpg", "" },
    };
    const std::string text = PhotoFileJournal::Encode(changes);
    std::vector<PhotoFileChange> read;
    ASSERT_TRUE(PhotoFileJournal::Decode(text, read));
    EXPECT_EQ(read, changes);
    for (size_t length = 0; length < text.size(); ++length)
        EXPECT_FALSE(PhotoFileJournal::Decode(text.substr(0, length), read)) << "cut off after " << length;
    EXPECT_FALSE(PhotoFileJournal::Decode(text + "M 1:a 1:b\n", read)) << "anything after the end";
}

TEST_F(FileChanges, TheLibraryFollowsEachOperation)
{
    ChangeScene scene(m_dir);
    scene.Make(Db());
    const std::string a = scene.In(scene.Trip(), "a.jpg");
    const std::string b = scene.In(scene.Trip(), "b.jpg");
    const int aId = Db().GetPhotoID(a.c_str(), TRUE);
    const int bId = Db().GetPhotoID(b.c_str(), TRUE);

    // A renamed photo keeps its row.
    ASSERT_EQ(RunChange("rename photo", scene, Db()), 0);
    const std::string sea = scene.In(scene.Trip(), "Sea.jpg");
    EXPECT_EQ(Db().GetPhotoID(sea.c_str(), TRUE), aId);
    EXPECT_EQ(KeywordsOf(Db(), sea), std::vector<std::string> { "Beach" });
    EXPECT_EQ(Db().GetPhotoID(a.c_str(), TRUE), 0);

    // A renamed folder takes its photos' rows and both its registrations along.
    ASSERT_EQ(RunChange("rename folder", scene, Db()), 0);
    const std::string holiday = m_dir + "/Pictures/Holiday";
    EXPECT_EQ(Db().GetPhotoID((holiday + "/Sea.jpg").c_str(), TRUE), aId);
    EXPECT_EQ(Db().GetPhotoID((holiday + "/b.jpg").c_str(), TRUE), bId);
    EXPECT_EQ(RegisteredPaths(Db()), (std::vector<std::string> { holiday, holiday, scene.Other() }));

    // Copies: a row in a registered folder, none elsewhere; a name taken gets a free one.
    const std::string copies = holiday + "/b.jpg" + '\0' + scene.In(scene.Loose(), "c.jpg") + '\0' + '\0';
    const std::string into = scene.Other() + '\0' + '\0';
    SHFILEOPSTRUCT copy { nullptr, FO_COPY, copies.c_str(), into.c_str(), 0, FALSE, nullptr, nullptr };
    ASSERT_EQ(RunPhotoFileOperation(&copy, &Db()), 0);
    const int copyId = Db().GetPhotoID(scene.In(scene.Other(), "b.jpg").c_str(), TRUE);
    EXPECT_GT(copyId, 0);
    EXPECT_NE(copyId, bId) << "the copy is a photo of its own";
    EXPECT_GT(Db().GetPhotoID(scene.In(scene.Other(), "c.jpg").c_str(), TRUE), 0);
    EXPECT_EQ(Db().GetPhotoID(scene.In(scene.Loose(), "c.jpg").c_str(), TRUE), 0) << "the source stays out";
    const std::string again = holiday + "/b.jpg" + '\0' + '\0';
    SHFILEOPSTRUCT collide { nullptr, FO_COPY, again.c_str(), into.c_str(), FOF_RENAMEONCOLLISION, FALSE, nullptr, nullptr };
    ASSERT_EQ(RunPhotoFileOperation(&collide, &Db()), 0);
    EXPECT_GT(Db().GetPhotoID(scene.In(scene.Other(), "b (2).jpg").c_str(), TRUE), 0);

    // A photo moved out of the library's folders keeps its row; one moved in gets one.
    const std::string out = holiday + "/b.jpg" + '\0' + '\0';
    const std::string loose = scene.Loose() + '\0' + '\0';
    SHFILEOPSTRUCT moveOut { nullptr, FO_MOVE, out.c_str(), loose.c_str(), 0, FALSE, nullptr, nullptr };
    ASSERT_EQ(RunPhotoFileOperation(&moveOut, &Db()), 0);
    EXPECT_EQ(Db().GetPhotoID(scene.In(scene.Loose(), "b.jpg").c_str(), TRUE), bId);
    const std::string in = scene.In(scene.Loose(), "c.jpg") + '\0' + '\0';
    const std::string toHoliday = holiday + '\0' + '\0';
    SHFILEOPSTRUCT moveIn { nullptr, FO_MOVE, in.c_str(), toHoliday.c_str(), 0, FALSE, nullptr, nullptr };
    ASSERT_EQ(RunPhotoFileOperation(&moveIn, &Db()), 0);
    EXPECT_GT(Db().GetPhotoID((holiday + "/c.jpg").c_str(), TRUE), 0);

    // A photo written anew has its new size.
    std::vector<BYTE> bigger = phototest::PlainJpeg();
    bigger.insert(bigger.end() - 2, 5000, 0);
    EXPECT_TRUE(WritePhotoFile(holiday + "/Sea.jpg", [&] {
        phototest::WriteBytes(holiday + "/Sea.jpg", bigger);
        return true;
    }, &Db()));
    RecordRef<GetPhotosAtPath> sized(new GetPhotosAtPath(holiday + "/Sea.jpg"));
    ASSERT_TRUE(Db().Submit(sized.Get(), nullptr, TRUE));
    ASSERT_EQ(sized->GetRows().size(), 1u);
    EXPECT_EQ(sized->GetRows()[0].FileSize, static_cast<int64_t>(fs::file_size(holiday + "/Sea.jpg")));
    // A write that fails leaves its cause for the caller's message, whatever
    // the library did after it; one that gives no cause leaves none (not an
    // error left over from before).
    EXPECT_FALSE(WritePhotoFile(holiday + "/Sea.jpg", [] {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }, &Db()));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ::SetLastError(ERROR_DISK_FULL);
    EXPECT_FALSE(WritePhotoFile(holiday + "/Sea.jpg", [] { return false; }, &Db()));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    // Deleted: the rows go, and so does the registration of a deleted folder.
    const std::string gone = holiday + '\0' + '\0';
    SHFILEOPSTRUCT remove { nullptr, FO_DELETE, gone.c_str(), nullptr, FOF_NOCONFIRMATION, FALSE, nullptr, nullptr };
    ASSERT_EQ(RunPhotoFileOperation(&remove, &Db()), 0);
    EXPECT_EQ(Db().GetPhotoID((holiday + "/Sea.jpg").c_str(), TRUE), 0);
    EXPECT_EQ(Db().GetPhotoID((holiday + "/c.jpg").c_str(), TRUE), 0);
    EXPECT_EQ(RegisteredPaths(Db()), std::vector<std::string> { scene.Other() });
    EXPECT_TRUE(fs::is_empty(Db().FileChangesFolder()));
}

// Another program (a file manager, a shell) renames or moves a folder of the
// library: the next look finds the folder near the one gone that holds its
// photos and moves the rows there, with their keywords, dates and the
// folder's registration; a folder gone whole, or found twice, keeps its rows.
TEST_F(FileChanges, FoldersRenamedByAnotherProgramAreFollowed)
{
    struct Case {
        const char* name;
        // What the other program does, from the case's root; answers where
        // Trip's photos are to be found now (empty: nowhere to follow).
        std::function<std::string(const std::string& root)> change;
    };
    const Case cases[] = {
        { "renamed", [](const std::string& root) {
             fs::rename(root + "/Pictures/Trip", root + "/Pictures/Sea 2024 \xC3\xA9t\xC3\xA9");
             return root + "/Pictures/Sea 2024 \xC3\xA9t\xC3\xA9";
         } },
        { "renamed after one of its photos was deleted", [this](const std::string& root) {
             const std::string c = root + "/Pictures/Trip/c.jpg";
             std::vector<BYTE> bigger = phototest::PlainJpeg();
             bigger.insert(bigger.end() - 2, 700, 0);
             phototest::WriteBytes(c, bigger);
             EXPECT_TRUE(Db().AddPhotoFile(c.c_str()));
             fs::remove(root + "/Pictures/Trip/a.jpg");
             fs::rename(root + "/Pictures/Trip", root + "/Pictures/Trip 2");
             return root + "/Pictures/Trip 2";
         } },
        { "its parent renamed", [](const std::string& root) {
             fs::rename(root + "/Pictures", root + "/Photos");
             return root + "/Photos/Trip";
         } },
        { "moved into a folder beside it", [](const std::string& root) {
             fs::create_directories(root + "/Pictures/2024");
             fs::rename(root + "/Pictures/Trip", root + "/Pictures/2024/Trip");
             return root + "/Pictures/2024/Trip";
         } },
        { "moved up", [](const std::string& root) {
             fs::rename(root + "/Pictures/Trip", root + "/Trip");
             return root + "/Trip";
         } },
        { "gone whole", [](const std::string& root) {
             fs::create_directories(root + "/../elsewhere");
             fs::rename(root + "/Pictures/Trip", root + "/../elsewhere/Trip");
             return std::string();
         } },
        { "kept twice", [](const std::string& root) {
             fs::copy(root + "/Pictures/Trip", root + "/Pictures/Trip A");
             fs::rename(root + "/Pictures/Trip", root + "/Pictures/Trip B");
             return std::string();
         } },
        { "kept elsewhere and linked in", [](const std::string& root) {
             fs::rename(root + "/Pictures/Trip", root + "/Pictures/.kept");
             fs::create_directory_symlink(".kept", root + "/Pictures/Trip");
             return std::string();
         } },
        { "only the names alike", [](const std::string& root) {
             std::vector<BYTE> other = phototest::PlainJpeg();
             other.insert(other.end() - 2, 300, 0);
             fs::create_directories(root + "/Pictures/Card");
             for (const char* name : { "a.jpg", "b.jpg" })
                 phototest::WriteBytes(root + "/Pictures/Card/" + name, other);
             fs::remove_all(root + "/Pictures/Trip");
             return std::string();
         } },
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = m_dir + "/case" + std::to_string(++number);
        ChangeScene scene(root);
        scene.Make(Db());
        const std::string trip = scene.Trip();
        const int aId = Db().GetPhotoID((trip + "/a.jpg").c_str(), TRUE);
        const int bId = Db().GetPhotoID((trip + "/b.jpg").c_str(), TRUE);
        ASSERT_GT(aId, 0);
        const std::vector<std::string> registeredBefore = RegisteredPaths(Db());

        const std::string now = c.change(root);
        bool changed = true;
        EXPECT_EQ(FollowFoldersRenamedElsewhere(Db(), &changed), now.empty() ? 0 : 1);
        EXPECT_EQ(changed, !now.empty());
        if (now.empty()) {
            // Nothing is lost: the rows wait where they were.
            EXPECT_EQ(Db().GetPhotoID((trip + "/a.jpg").c_str(), TRUE), aId);
            EXPECT_EQ(Db().GetPhotoID((trip + "/b.jpg").c_str(), TRUE), bId);
            EXPECT_EQ(KeywordsOf(Db(), trip + "/a.jpg"), std::vector<std::string> { "Beach" });
            EXPECT_EQ(RegisteredPaths(Db()), registeredBefore);
            continue;
        }
        EXPECT_EQ(Db().GetPhotoID((now + "/a.jpg").c_str(), TRUE), aId);
        EXPECT_EQ(Db().GetPhotoID((now + "/b.jpg").c_str(), TRUE), bId);
        EXPECT_EQ(Db().GetPhotoID((trip + "/a.jpg").c_str(), TRUE), 0);
        EXPECT_EQ(KeywordsOf(Db(), now + "/b.jpg"), std::vector<std::string> { "Beach" });
        const std::vector<std::string> registered = RegisteredPaths(Db());
        EXPECT_EQ(std::count(registered.begin(), registered.end(), now), 2) << "both registrations follow";
        EXPECT_EQ(std::count(registered.begin(), registered.end(), trip), 0);
        // Once followed, a second look has nothing to do.
        EXPECT_EQ(FollowFoldersRenamedElsewhere(Db()), 0);
    }
    // The copy kept beside the renamed folder is deleted: the rows find the
    // one folder left at the next look.
    const std::string twice = m_dir + "/case7/Pictures";
    const int aId = Db().GetPhotoID((twice + "/Trip/a.jpg").c_str(), TRUE);
    ASSERT_GT(aId, 0);
    EXPECT_EQ(FollowFoldersRenamedElsewhere(Db()), 0) << "nothing changed since the last look";
    fs::remove_all(twice + "/Trip A");
    EXPECT_EQ(FollowFoldersRenamedElsewhere(Db()), 1);
    EXPECT_EQ(Db().GetPhotoID((twice + "/Trip B/a.jpg").c_str(), TRUE), aId);
}

// An import's folder is registered and its photos filed under a keyword of
// its name below "Folders"; an import into that earlier import goes into the
// folder of the keyword's name. Renaming the folder renames the keyword with
// it (unless the name is another keyword's, or the keyword may be another
// registered folder's of the same name), and a photo that arrives in the
// folder is filed under its keyword as an import would file it.
TEST_F(FileChanges, AnImportFolderKeepsItsKeywordThroughRenamesAndArrivals)
{
    const std::string pictures = m_dir + "/Pictures";
    const std::string trip = pictures + "/Trip";
    const std::string loose = pictures + "/Loose";
    const std::string elsewhere = m_dir + "/Card/Sea";
    for (const std::string& folder : { trip, loose, elsewhere })
        fs::create_directories(folder);
    const int folders = Db().CreateKeyword(0, LoadDbString(IDS_KEYWORD_FOLDERS).c_str());
    ASSERT_GT(folders, 0);
    const int tripKeyword = Db().CreateKeyword(folders, "Trip");
    const int seaKeyword = Db().CreateKeyword(folders, "Sea");
    ASSERT_GT(tripKeyword, 0);
    ASSERT_GT(seaKeyword, 0);
    ASSERT_GT(Db().CreateKeyword(0, "Beach"), 0);
    for (const std::string& folder : { trip, elsewhere }) {
        RecordRef registration(new CreateRegisterFolderRecor(nullptr, folder.c_str(), FALSE));
        ASSERT_TRUE(Db().Submit(registration.Get(), nullptr, TRUE));
    }
    phototest::WriteBytes(trip + "/a.jpg", phototest::PlainJpeg());
    ASSERT_TRUE(Db().AddPhotoFile((trip + "/a.jpg").c_str()));
    RecordRef link(new CreatePhotoKeyword(nullptr, (trip + "/a.jpg").c_str(), tripKeyword));
    ASSERT_TRUE(Db().Submit(link.Get(), nullptr, TRUE));
    for (const char* name : { "c.jpg", "d.jpg", "e.jpg" })
        phototest::WriteBytes(loose + "/" + name, phototest::PlainJpeg());

    auto run = [&](UINT function, const std::string& from, const std::string& to, FILEOP_FLAGS flags = 0) {
        const std::string source = from + '\0' + '\0';
        const std::string target = to + '\0' + '\0';
        SHFILEOPSTRUCT op { nullptr, function, source.c_str(), target.c_str(), flags, FALSE, nullptr, nullptr };
        return RunPhotoFileOperation(&op, &Db());
    };
    auto nameOf = [&](int keywordId) {
        std::string name;
        EXPECT_TRUE(Db().GetKeywordName(keywordId, name, TRUE));
        return name;
    };

    // Renamed: the keyword follows, and its photos stay under it.
    const std::string holiday = pictures + "/Holiday";
    ASSERT_EQ(run(FO_RENAME, trip, holiday), 0);
    EXPECT_EQ(nameOf(tripKeyword), "Holiday");
    EXPECT_EQ(KeywordsOf(Db(), holiday + "/a.jpg"), std::vector<std::string> { "Holiday" });

    // Arrivals, moved or copied in, are filed under it; one moved out of the
    // library's folders gets no keyword.
    ASSERT_EQ(run(FO_MOVE, loose + "/c.jpg", holiday), 0);
    ASSERT_EQ(run(FO_COPY, loose + "/d.jpg", holiday), 0);
    EXPECT_EQ(KeywordsOf(Db(), holiday + "/c.jpg"), std::vector<std::string> { "Holiday" });
    EXPECT_EQ(KeywordsOf(Db(), holiday + "/d.jpg"), std::vector<std::string> { "Holiday" });
    EXPECT_EQ(Db().GetPhotoID((loose + "/d.jpg").c_str(), TRUE), 0);

    // A name another keyword has: the folder is renamed, the keyword keeps its name.
    const std::string beach = pictures + "/Beach";
    ASSERT_EQ(run(FO_RENAME, holiday, beach), 0);
    EXPECT_EQ(nameOf(tripKeyword), "Holiday");
    EXPECT_GT(Db().GetPhotoID((beach + "/a.jpg").c_str(), TRUE), 0);
    EXPECT_EQ(RegisteredPaths(Db()), (std::vector<std::string> { elsewhere, beach }));

    // A second registered folder named like the keyword: whose keyword it is
    // cannot be told, so it stays.
    const std::string sea = pictures + "/Sea";
    ASSERT_EQ(run(FO_RENAME, beach, sea), 0);
    ASSERT_EQ(run(FO_RENAME, sea, pictures + "/Shore"), 0);
    EXPECT_EQ(nameOf(seaKeyword), "Sea");
    EXPECT_EQ(nameOf(tripKeyword), "Holiday");

    // A photo saved over in place gains nothing.
    ASSERT_EQ(run(FO_MOVE, loose + "/e.jpg", elsewhere), 0);
    EXPECT_EQ(KeywordsOf(Db(), elsewhere + "/e.jpg"), std::vector<std::string> { "Sea" });
    RecordRef unlink(new DeleteKeywordRecordByPhotoID(nullptr, Db().GetPhotoID((elsewhere + "/e.jpg").c_str(), TRUE), 0));
    ASSERT_TRUE(Db().Submit(unlink.Get(), nullptr, TRUE));
    EXPECT_TRUE(WritePhotoFile(elsewhere + "/e.jpg", [&] {
        phototest::WriteBytes(elsewhere + "/e.jpg", phototest::PlainJpeg());
        return true;
    }, &Db()));
    EXPECT_TRUE(KeywordsOf(Db(), elsewhere + "/e.jpg").empty()) << "the user took the keyword away";
    EXPECT_TRUE(fs::is_empty(Db().FileChangesFolder()));
}

TEST_F(FileChanges, ARecordHeldByARunningProgramIsLeftToIt)
{
    ChangeScene scene(m_dir);
    scene.Make(Db());
    const std::string a = scene.In(scene.Trip(), "a.jpg");
    const int aId = Db().GetPhotoID(a.c_str(), TRUE);
    const std::string moved = scene.In(scene.Trip(), "moved.jpg");
    {
        PhotoFileJournal journal(Db(), { { PhotoFileChange::Kind::Moved, a, moved } });
        fs::rename(a, moved);
        // Another program starts on the library meanwhile.
        DbManager second(m_path);
        EXPECT_FALSE(fs::is_empty(Db().FileChangesFolder())) << "the record of a change in progress stays";
        EXPECT_EQ(second.GetPhotoID(a.c_str(), TRUE), aId);
        EXPECT_TRUE(journal.Finish());
    }
    EXPECT_TRUE(fs::is_empty(Db().FileChangesFolder()));
    EXPECT_EQ(Db().GetPhotoID(moved.c_str(), TRUE), aId);
}

TEST_F(FileChanges, ALibraryThatCannotFollowSaysSoAndFollowsAtTheNextStart)
{
    struct ShownToUser : DbUserInterface {
        ShownToUser() { SetDbUserInterface(this); }
        ~ShownToUser() override { SetDbUserInterface(nullptr); }
        void ShowMessage(const std::string& text) override { shown.push_back(text); }
        BOOL AskYesNo(const std::string&) override { return 0; }
        BOOL ConfirmFolders(std::vector<RegisteredFolderRow>&) override { return 0; }
        void RunFirstRunJob(DbManager&, const DbFirstRunJob&) override { }
        std::vector<std::string> shown;
    } user;
    ChangeScene scene(m_dir);
    scene.Make(Db());
    const std::string holiday = m_dir + "/Pictures/Holiday";
    const std::string a = holiday + "/a.jpg";
    const std::string sea = holiday + "/Sea.jpg";
    const int aId = Db().GetPhotoID(scene.In(scene.Trip(), "a.jpg").c_str(), TRUE);
    ASSERT_GT(aId, 0);
    ASSERT_EQ(RunChange("rename folder", scene, Db()), 0) << "Trip to Holiday";
    EXPECT_EQ(Db().GetPhotoID(a.c_str(), TRUE), aId);
    EXPECT_TRUE(user.shown.empty()) << "a change the library took is not told";

    // The library takes no more writes (its disk turned read-only, say); the
    // photo is renamed all the same.
    Db().StopThread();
    const std::string from = a + '\0';
    const std::string to = sea + '\0';
    SHFILEOPSTRUCT rename {};
    rename.wFunc = FO_RENAME;
    rename.pFrom = from.c_str();
    rename.pTo = to.c_str();
    ASSERT_EQ(RunPhotoFileOperation(&rename, &Db()), 0);
    EXPECT_TRUE(fs::exists(sea));
    ASSERT_EQ(user.shown.size(), 1u);
    EXPECT_EQ(user.shown[0], FormatDbString(IDS_LIBRARY_BEHIND_FILES, m_path));
    EXPECT_FALSE(fs::is_empty(Db().FileChangesFolder())) << "the record stays for the next start";

    // The next start follows the record: the photo keeps its row and keyword.
    m_db.reset();
    EXPECT_EQ(Db().GetPhotoID(sea.c_str(), TRUE), aId);
    EXPECT_EQ(KeywordsOf(Db(), sea), std::vector<std::string> { "Beach" });
    EXPECT_TRUE(fs::is_empty(Db().FileChangesFolder()));
    EXPECT_EQ(user.shown.size(), 1u);
}

// Runs only as the child of the kill test: the operation its parent names,
// on the parent's library, until the kill point stops it.
TEST(FileChangeChild, RunsTheOperation)
{
    const char* operation = getenv(kChangeOperation);
    if (!operation)
        GTEST_SKIP() << "runs only as a child of the kill test";
    DbManager db(getenv(kChangeLibrary));
    ASSERT_NE(db.GetThread(), nullptr);
    RunChange(operation, ChangeScene(getenv(kChangeRoot)), db);
}

TEST_F(FileChanges, AKillAtAnyStepIsMendedAtTheNextStart)
{
    struct Case {
        const char* operation;
        std::vector<const char*> steps;
    } cases[] = {
        { "rename photo", { "photo-files.recorded", "photo-files.item", "photo-files.followed" } },
        { "rename folder", { "photo-files.recorded", "photo-files.item", "photo-files.followed" } },
        { "move two", { "photo-files.recorded", "photo-files.item#1", "photo-files.item#2", "photo-files.followed" } },
        { "trash two", { "photo-files.recorded", "photo-files.item#1", "photo-files.item#2", "photo-files.followed" } },
    };
    for (const Case& c : cases) {
        for (const char* step : c.steps) {
            SCOPED_TRACE(std::string(c.operation) + ", killed at " + step);
            // A new library and photos for each kill.
            m_db.reset();
            const std::string root = m_dir + "/" + c.operation + " " + step;
            fs::create_directories(root);
            m_path = root + "/" + DbManager::kFileName;
            ASSERT_TRUE(Db().MarkFirstRunFinished());
            ChangeScene scene(root);
            scene.Make(Db());
            const std::map<std::string, int> before = AllRows(Db(), root);
            m_db.reset();

            const pid_t child = SpawnChangeChild(c.operation, m_path, root, step);
            ASSERT_GT(child, 0);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child never reached the step";

            // The next start.
            ExpectLibraryAgreesWithDisk(Db(), scene, before);
        }
    }
}
