// Handing photos to other programs: the argument vectors of the starts, the
// conversion of photos the program cannot read, and the registered list in
// the registry.
#include "apphandover/ExternalApp.h"

#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"

#include "duzo_image.h"
#include "env/RegKey.h"
#include "env/tests/TempDir.h"
#include "kernel.h"
#include "test_cut_photos.h"
#include "test_wait.h"
#include "uikit/tests/UiTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

// The picture's pixels are not drawn, as its callers need only a file of a given format. An ASSERT
// here leaves just this helper, so the calling test runs on after a failed write and fails again
// where it needs the file.
void WritePicture(const std::string& path, TImage* codec, int width = 8, int height = 6)
{
    TImage picture;
    ASSERT_TRUE(picture.Create(width, height, DUZO_PF_24BIT));
    ASSERT_GE(picture.SetImage(codec, path.c_str()), 0);
}

void WriteJpeg(const std::string& path)
{
    // The codec lives on the stack and is only lent to WritePicture for the one call.
    TImageJPEG jpeg;
    WritePicture(path, &jpeg);
}

// Each start of the recorder appends "START" and then its arguments, one a line.
std::vector<std::vector<std::string>> ReadStarts(const std::string& log)
{
    std::vector<std::vector<std::string>> starts;
    std::istringstream in(TempDir::Read(log));
    for (std::string line; std::getline(in, line);) {
        // A line before the first START belongs to no start and is dropped. A start without
        // arguments still counts, as an empty list. An argument that is itself "START" would be
        // taken for another start, so the tests must not pass one.
        if (line == "START")
            starts.emplace_back();
        else if (!starts.empty())
            starts.back().push_back(line);
    }
    return starts;
}

class ExternalApps_ : public ::testing::Test {
protected:
    uitest::PrivateRegistry m_registry;
    TempDir m_dir { "handover-apps" };

    // A program that records how it was started; the log's path is its first argument.
    std::string Recorder()
    {
        const std::string path = m_dir / "recorder";
        // The shift takes the log's path off, so only what follows it is recorded. The quoted "$@"
        // keeps an argument with spaces whole, and >> lets several starts add to one log instead
        // of replacing each other's lines.
        TempDir::Write(path, "#!/bin/sh\nlog=\"$1\"; shift\n{ echo START; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> \"$log\"\n");
        // Without the execute bit the script could not be started as a program.
        chmod(path.c_str(), 0755);
        return path;
    }
    std::vector<std::vector<std::string>> WaitForStarts(const std::string& log, size_t count)
    {
        std::vector<std::vector<std::string>> starts;
        // The started programs run on their own, so the log is read again until enough starts are
        // in it. The lambda stores each reading in `starts`, which leaves the last one to return.
        // The test is >=, so one start too many also ends the wait and is then caught by the
        // caller's check of the count.
        lum::test::WaitFor([&] { return (starts = ReadStarts(log)).size() >= count; }, 10000, "the programs' starts");
        return starts;
    }
};

TEST_F(ExternalApps_, FortyFivePhotosStartTheProgramThreeTimesWithTheirPathsUnchanged)
{
    std::filesystem::create_directories(m_dir / "photos");
    WrapCoreList items;
    std::vector<std::string> paths;
    for (int i = 0; i < 45; ++i) {
        // One name holds both kinds of quotes, spaces and a command substitution. A shell on the
        // way would split or rewrite it; an argument vector passes it on as it is.
        std::string name = i == 7 ? "it's a \"quoted\" $(x) photo.jpg" : "p" + std::to_string(i) + ".jpg";
        paths.push_back(m_dir / ("photos/" + name));
        WriteJpeg(paths.back());
        items.Add(new WrapCoreForImage(paths.back().c_str(), nullptr, nullptr, FALSE));
    }
    // The space in the log's name is there on purpose: the single quotes around it in the
    // parameter string below must keep it one argument.
    const std::string log = m_dir / "started log";
    ExternalApp app(Recorder(), "Recorder", "'" + log + "' --open", "", 0xFFFFFFFF, 0);
    // Three starts with 500 ms after each, the last included, make the 1500 ms expected below.
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(app.Launch(&items), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(1500))
        << "a pause of 500 ms after each start";
    const auto starts = WaitForStarts(log, 3);
    ASSERT_EQ(starts.size(), 3u);
    std::vector<std::string> received;
    // 45 photos go out as 20, 20 and 5. Each start also has "--open" in front, hence 21, 21 and 6;
    // the log's path is not counted, as the recorder shifts it away.
    const size_t sizes[] = { 21, 21, 6 };
    for (size_t s = 0; s < 3; ++s) {
        ASSERT_EQ(starts[s].size(), sizes[s]);
        EXPECT_EQ(starts[s][0], "--open");
        // The first entry is "--open", so the paths begin at the second.
        received.insert(received.end(), starts[s].begin() + 1, starts[s].end());
    }
    // Both lists are sorted because the paths were made in number order, while "p10.jpg" sorts
    // before "p2.jpg". A path lost, doubled or changed still makes them differ.
    std::sort(received.begin(), received.end());
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(received, paths) << "each path one argument, as it is, quotes, spaces and $(x) included";
}

TEST_F(ExternalApps_, PhotosTheProgramCannotReadAreConvertedUnderNamesOfTheirOwn)
{
    std::filesystem::create_directories(m_dir / "one");
    std::filesystem::create_directories(m_dir / "two");
    // Two photos of one name in different folders: their copies would collide in a common folder
    // unless one is renamed.
    TImagePNG png;
    WritePicture(m_dir / "one/a.png", &png);
    WritePicture(m_dir / "two/a.png", &png);
    WriteJpeg(m_dir / "kept.jpg");
    TempDir::Write(m_dir / "broken.png", "not a picture");

    ExternalApp jpegOnly("/bin/true", "Viewer", "", "", DUZO_IMAGE_JPEG, DUZO_IMAGE_JPEG);
    const std::vector<std::string> files =
        jpegOnly.PrepareFiles({ m_dir / "one/a.png", m_dir / "kept.jpg", m_dir / "broken.png", m_dir / "two/a.png" });
    ASSERT_EQ(files.size(), 3u) << "the broken file is left out";
    // A photo the program can read keeps its own path, with no copy made. Its place between the
    // two copies shows that the order of the input is kept.
    EXPECT_EQ(files[1], m_dir / "kept.jpg");
    EXPECT_EQ(std::filesystem::path(files[0]).filename(), "a.jpg");
    EXPECT_EQ(std::filesystem::path(files[2]).filename(), "a_01.jpg");
    // Both copies are in one folder, which is why the second needs the "_01".
    EXPECT_EQ(std::filesystem::path(files[0]).parent_path(), std::filesystem::path(files[2]).parent_path());
    EXPECT_EQ(TImageGenerator::GetImageType(files[2].c_str(), -1, 1), DUZO_IMAGE_JPEG);

    // With every format bit set the PNG counts as readable, so its own path comes back and not
    // that of a copy.
    ExternalApp everything("/bin/true", "All", "", "", 0xFFFFFFFF, 0);
    EXPECT_EQ(everything.PrepareFiles({ m_dir / "one/a.png" }), std::vector<std::string> { m_dir / "one/a.png" });
    ExternalApp noConversion("/bin/true", "None", "", "", 0, 0);
    EXPECT_TRUE(noConversion.PrepareFiles({ m_dir / "kept.jpg" }).empty())
        << "without a conversion type an unsupported photo is dropped";
    EXPECT_TRUE(noConversion.ArgumentVectors({}).empty()) << "no file, no start";
}

// A photo the program does not get is told apart from one it gets, and a
// photo cut short (a card pulled out during a copy) from one that could not
// be read at all: a converted copy of a cut photo would pass its grey lower
// part off as picture, so it is not made.
TEST_F(ExternalApps_, PhotosLeftOutAreKeptApartByWhy)
{
    std::filesystem::create_directories(m_dir / "in");
    const std::vector<BYTE> whole = lum::test::CameraLikeJpeg(640, 480, 7, false);
    const std::vector<BYTE> cut = lum::test::CutJpeg(whole, 0.4);
    TempDir::Write(m_dir / "in/whole.jpg", std::string(whole.begin(), whole.end()));
    TempDir::Write(m_dir / "in/cut.jpg", std::string(cut.begin(), cut.end()));
    TempDir::Write(m_dir / "in/empty.jpg", "");
    const std::vector<std::string> paths { m_dir / "in/whole.jpg", m_dir / "in/cut.jpg", m_dir / "in/empty.jpg" };
    // Each row's counts add up to the three photos: handed, unread and damaged are 2+1+0, 2+1+0,
    // 1+1+1 and 0+3+0. The cut photo is damaged only in the third row, where a copy would have to
    // be made of it. In the last row no copy is possible, so all three are listed as unread.
    const struct {
        const char* what;
        DWORD supported;
        DWORD convert;
        size_t handed;
        std::vector<std::string> unread;
        std::vector<std::string> damaged;
    } cases[] = {
        { "reads JPEG: the cut photo goes as it is", DUZO_IMAGE_JPEG, DUZO_IMAGE_PNG, 2, { paths[2] }, {} },
        { "reads anything, converts to nothing", 0xFFFFFFFF, 0, 2, { paths[2] }, {} },
        { "reads PNG only: copies are made", DUZO_IMAGE_PNG, DUZO_IMAGE_PNG, 1, { paths[2] }, { paths[1] } },
        { "reads PNG only, converts to nothing", DUZO_IMAGE_PNG, 0, 0, paths, {} },
    };
    for (const auto& c : cases) {
        ExternalApp app("/bin/true", "Viewer", "", "", c.supported, c.convert);
        EXPECT_EQ(app.PrepareFiles(paths).size(), c.handed) << c.what;
        EXPECT_EQ(app.GetUnread(), c.unread) << c.what;
        EXPECT_EQ(app.GetDamaged(), c.damaged) << c.what;
    }
    // The first call fills both lists, as in the third row above. The second, with the whole photo
    // only, must leave them empty, so the lists have to be cleared for each call.
    ExternalApp again("/bin/true", "Viewer", "", "", DUZO_IMAGE_PNG, DUZO_IMAGE_PNG);
    again.PrepareFiles(paths);
    again.PrepareFiles({ paths[0] });
    EXPECT_TRUE(again.GetUnread().empty() && again.GetDamaged().empty()) << "each hand-over on its own";
}

TEST_F(ExternalApps_, TheRegisteredListRoundTripsAndASaveDropsOnlyStaleEntries)
{
    ExternalApps apps;
    apps.Add(ExternalApp("/usr/bin/editor", "Editor", "-n \"a b\"", "", DUZO_IMAGE_JPEG | DUZO_IMAGE_TIFF, 0));
    apps.Add(ExternalApp("/usr/bin/viewer", "Viewer", "", "2.0", 0xFFFFFFFF, DUZO_IMAGE_BMP));
    // This entry has a path and none of the other values, so it is incomplete, and it is not in
    // `apps` either.
    RegKey(RegKey::UserProgramVersion, "RegisteredApplication\\Stale").SetString("Path", "/old");
    ASSERT_TRUE(apps.SaveToRegistry());

    ExternalApps loaded;
    ASSERT_EQ(loaded.LoadFromRegistry(), 2);
    // Entries are looked up by name, in other letter case than they were saved, so the test does
    // not depend on the order of loading. The ASSERT_GE keeps a failed search from reaching GetAt.
    const int editor = loaded.FindName("EDITOR");
    ASSERT_GE(editor, 0);
    EXPECT_EQ(loaded.GetAt(editor).GetPath(), "/usr/bin/editor");
    EXPECT_EQ(loaded.GetAt(editor).GetArguments(), (std::vector<std::string> { "-n", "a b" }));
    EXPECT_EQ(loaded.GetAt(editor).GetSupportedFormats(), static_cast<DWORD>(DUZO_IMAGE_JPEG | DUZO_IMAGE_TIFF));
    const int viewer = loaded.FindName("viewer");
    ASSERT_GE(viewer, 0);
    EXPECT_EQ(loaded.GetAt(viewer).GetVersion(), "2.0");
    EXPECT_EQ(loaded.GetAt(viewer).GetConvertFormat(), static_cast<DWORD>(DUZO_IMAGE_BMP));
    // The keys are counted in the registry itself: a load skips incomplete entries, so its count
    // of 2 would not show whether the stale key is still there.
    std::vector<std::string> keys;
    RegKey(RegKey::UserProgramVersion, "RegisteredApplication").EnumSubKeys(keys);
    EXPECT_EQ(keys.size(), 2u) << "the entry without all five values went at the save";

    // An entry missing a value is skipped at load.
    RegKey(RegKey::UserProgramVersion, "RegisteredApplication\\Viewer").DeleteValue("ConvertFormat");
    EXPECT_EQ(loaded.LoadFromRegistry(), 1);
}


} // namespace
