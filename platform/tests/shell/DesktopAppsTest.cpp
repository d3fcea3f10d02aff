// The desktop's image applications from desktop entries, and parameter texts
// split into arguments without a shell.
#include "desktop_apps.h"

#include "../kernel/TempFolder.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Points a variable elsewhere for one test and puts it back: the other shell
// tests read the same folders when the program runs as one process.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had { false };
    std::string m_old;
};

TEST(DesktopApps, ParameterTextsSplitAsWordsWithoutExpansion)
{
    const struct {
        const char* text;
        bool ok;
        std::vector<std::string> args;
    } cases[] = {
        { "", true, {} },
        { "   ", true, {} },
        { "-a  --open", true, { "-a", "--open" } },
        { "\"two words\" 'single $(x)' plain", true, { "two words", "single $(x)", "plain" } },
        { "$(rm -rf x) `y` ;|&", true, { "$(rm", "-rf", "x)", "`y`", ";|&" } },
        { "a\\ b \"c\\\"d\"", true, { "a b", "c\"d" } },
        { "\"unbalanced", false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> args { "left over" };
        EXPECT_EQ(lum::desktop::SplitArguments(c.text, args), c.ok);
        EXPECT_EQ(args, c.args);
    }
}

TEST(DesktopApps, ImageApplicationsComeFromDesktopEntries)
{
    TempFolder home;
    std::filesystem::create_directories(home / "data/applications");
    std::filesystem::create_directories(home / "system");
    home.write("data/applications/viewer.desktop",
               "[Desktop Entry]\nType=Application\nName=Picture Viewer\nExec=/bin/echo --view %U\n"
               "MimeType=image/jpeg;image/png;\n");
    home.write("data/applications/lumarchive.desktop",
               "[Desktop Entry]\nType=Application\nName=Ourselves\nExec=/bin/echo %F\nMimeType=image/jpeg;\n");
    // What the desktop's database tool writes from the entries' MIME types.
    home.write("data/applications/mimeinfo.cache",
               "[MIME Cache]\nimage/jpeg=viewer.desktop;lumarchive.desktop;\nimage/png=viewer.desktop;\n"
               "text/plain=texts.desktop;\n");
    home.write("data/applications/texts.desktop",
               "[Desktop Entry]\nType=Application\nName=Texts\nExec=/bin/echo %F\nMimeType=text/plain;\n");
    ScopedVariable data("XDG_DATA_HOME", home / "data");
    // The system's folders stay: they hold the MIME database the associations need.
    const char* systemDirs = std::getenv("XDG_DATA_DIRS");
    ScopedVariable system("XDG_DATA_DIRS", home / "system" + ":" + (systemDirs && *systemDirs ? systemDirs : "/usr/local/share:/usr/share"));
    ScopedVariable config("XDG_CONFIG_HOME", home / "config");
    const std::vector<lum::desktop::Application> found = lum::desktop::ImageApplications();
    // The machine's own image programs may come along.
    const auto with = [&](const char* id) {
        return std::find_if(found.begin(), found.end(), [&](const auto& a) { return a.id == id; });
    };
    EXPECT_EQ(with("lumarchive.desktop"), found.end()) << "the program's own entry is left out";
    EXPECT_EQ(with("texts.desktop"), found.end());
    const auto viewer = with("viewer.desktop");
    ASSERT_NE(viewer, found.end());
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [](const auto& a) { return a.id == "viewer.desktop"; }), 1)
        << "one entry for all its types";
    EXPECT_EQ(viewer->name, "Picture Viewer");
    EXPECT_EQ(viewer->path, "/bin/echo");
    EXPECT_EQ(viewer->arguments, std::vector<std::string> { "--view" });
}

// Without a wallpaper portal, the desktop's background setting takes the
// picture where a settings store keeps it (GIO's key file store in the test's
// own folder stands for the desktop's service), and nothing takes it where
// GIO keeps the values only in memory, as it does without a service, or where
// dconf's store has no session bus to reach its service: the answer says so. GIO chooses its store once a process, so each case runs in
// a process of its own.
TEST(DesktopApps, TheWallpaperIsSetOnlyWhereTheDesktopsSettingsAreKept)
{
    GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
    GSettingsSchema* background = schemas ? g_settings_schema_source_lookup(schemas, "org.gnome.desktop.background", TRUE)
                                          : nullptr;
    if (!background)
        GTEST_SKIP() << "SKIPPED LOUDLY: the desktop's background schema (gsettings-desktop-schemas) is not installed";
    g_settings_schema_unref(background);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* store;
        bool set;
    } cases[] = { { "keyfile", true }, { "memory", false }, { "dconf", false } }; // dconf: no bus, no service
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        TempFolder home;
        EXPECT_EXIT(
            {
                unsetenv("DBUS_SESSION_BUS_ADDRESS");
                setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1); // no bus there: no portal
                setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
                setenv("GSETTINGS_BACKEND", c.store, 1);
                if (lum::desktop::SetWallpaper("/photos/wall paper.bmp", lum::desktop::WallpaperStyle::Tile) != c.set)
                    _exit(3);
                if (c.set) {
                    std::ostringstream kept;
                    kept << std::ifstream(home / "config/glib-2.0/settings/keyfile").rdbuf();
                    if (kept.str().find("picture-uri='file:///photos/wall%20paper.bmp'") == std::string::npos
                        || kept.str().find("picture-options='wallpaper'") == std::string::npos)
                        _exit(4);
                }
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << "3: the answer was wrong; 4: the store does not hold the picture and its placement";
    }
}

} // namespace
