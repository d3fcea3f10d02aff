// Desktop applications and the wallpaper through GIO: the application
// registry (desktop entries, MIME associations), the session bus for the
// wallpaper portal, and the desktop's background settings where installed.
#include "desktop_apps.h"

#include <gio/gio.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace lum::desktop {
namespace {

constexpr const char* kOwnEntry = "lumarchive.desktop";

// Field codes of an Exec line stand for files, icons and names: the program
// adds the files itself, so every code but "%%" is left out.
bool IsFieldCode(const std::string& token)
{
    return token.size() == 2 && token[0] == '%' && token[1] != '%';
}

std::string Unescaped(const std::string& token)
{
    std::string out;
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '%' && i + 1 < token.size() && token[i + 1] == '%')
            ++i;
        out += token[i];
    }
    return out;
}

bool SessionBusReachable()
{
    // Without an address GIO would try to launch a bus of its own.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    return runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The session bus (a reference), or null where none is reachable.
GDBusConnection* SessionBus()
{
    if (!SessionBusReachable())
        return nullptr;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    g_clear_error(&error);
    return bus;
}

bool SetThroughPortal(const std::string& uri)
{
    GDBusConnection* bus = SessionBus();
    if (!bus)
        return false;
    GError* error = nullptr;
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "show-preview", g_variant_new_boolean(FALSE));
    g_variant_builder_add(&options, "{sv}", "set-on", g_variant_new_string("background"));
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Wallpaper",
        "SetWallpaperURI", g_variant_new("(ssa{sv})", "", uri.c_str(), &options), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    g_clear_error(&error);
    g_object_unref(bus);
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

// Whether the session bus has the desktop's settings service (dconf's), which
// keeps what its GIO store is given: running, or started when asked.
bool SettingsServiceOnBus()
{
    GDBusConnection* bus = SessionBus();
    if (!bus)
        return false;
    constexpr const char* kService = "ca.desrt.dconf";
    bool found = false;
    if (GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kService),
                                                      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr)) {
        gboolean has = FALSE;
        g_variant_get(owned, "(b)", &has);
        found = has;
        g_variant_unref(owned);
    }
    if (!found) {
        if (GVariant* names = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                                          G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
                                                          nullptr)) {
            GVariantIter* iter = nullptr;
            const gchar* name = nullptr;
            g_variant_get(names, "(as)", &iter);
            while (!found && g_variant_iter_next(iter, "&s", &name))
                found = std::strcmp(name, kService) == 0;
            g_variant_iter_free(iter);
            g_variant_unref(names);
        }
    }
    g_object_unref(bus);
    return found;
}

// Whether GIO's store keeps what it is given where a desktop reads it. Without
// a settings service it keeps the values in memory (or nowhere), and dconf's
// store, without its service on a session bus, loses every write: every write
// "succeeds" and no desktop ever reads it.
bool SettingsAreKept(GSettings* settings)
{
    GSettingsBackend* backend = nullptr;
    g_object_get(settings, "backend", &backend, nullptr);
    const std::string kind = backend ? G_OBJECT_TYPE_NAME(backend) : "";
    if (backend)
        g_object_unref(backend);
    if (kind.empty() || kind == "GMemorySettingsBackend" || kind == "GNullSettingsBackend")
        return false;
    return kind != "DConfSettingsBackend" || SettingsServiceOnBus();
}

bool SetThroughSettings(const std::string& uri, WallpaperStyle style)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    // A missing schema would end the process inside GSettings: look first.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.background", TRUE);
    if (!schema)
        return false;
    static const char* const kOptions[] = { "centered", "wallpaper", "stretched", "scaled" };
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    if (!SettingsAreKept(settings)) {
        g_object_unref(settings);
        g_settings_schema_unref(schema);
        return false;
    }
    bool done = g_settings_set_string(settings, "picture-uri", uri.c_str())
        && g_settings_set_string(settings, "picture-options", kOptions[static_cast<int>(style) & 3]);
    if (g_settings_schema_has_key(schema, "picture-uri-dark"))
        g_settings_set_string(settings, "picture-uri-dark", uri.c_str());
    g_settings_sync();
    g_object_unref(settings);
    g_settings_schema_unref(schema);
    return done;
}

} // namespace

std::vector<Application> ImageApplications()
{
    static const char* const kTypes[] = { "image/jpeg", "image/png", "image/tiff", "image/bmp", "image/gif" };
    std::vector<Application> found;
    std::set<std::string> seen;
    for (const char* type : kTypes) {
        GList* list = g_app_info_get_all_for_type(type);
        for (GList* at = list; at; at = at->next) {
            GAppInfo* info = G_APP_INFO(at->data);
            const char* id = g_app_info_get_id(info);
            const char* commandLine = g_app_info_get_commandline(info);
            if (!id || !commandLine || std::strcmp(id, kOwnEntry) == 0 || !seen.insert(id).second)
                continue;
            std::vector<std::string> tokens;
            if (!SplitArguments(commandLine, tokens) || tokens.empty())
                continue;
            Application application;
            application.id = id;
            const char* name = g_app_info_get_display_name(info);
            application.name = name ? name : id;
            application.path = Unescaped(tokens[0]);
            if (application.path.find('/') == std::string::npos) {
                if (gchar* full = g_find_program_in_path(application.path.c_str())) {
                    application.path = full;
                    g_free(full);
                }
            }
            for (size_t i = 1; i < tokens.size(); ++i)
                if (!IsFieldCode(tokens[i]))
                    application.arguments.push_back(Unescaped(tokens[i]));
            found.push_back(std::move(application));
        }
        g_list_free_full(list, g_object_unref);
    }
    return found;
}

bool SplitArguments(const std::string& text, std::vector<std::string>& out)
{
    out.clear();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return true;
    gint count = 0;
    gchar** argv = nullptr;
    GError* error = nullptr;
    if (!g_shell_parse_argv(text.c_str(), &count, &argv, &error)) {
        g_clear_error(&error);
        return false;
    }
    for (gint i = 0; i < count; ++i)
        out.emplace_back(argv[i]);
    g_strfreev(argv);
    return true;
}

bool SetWallpaper(const char* path, WallpaperStyle style)
{
    if (!path || !*path)
        return false;
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path, nullptr, &error);
    if (!uri) {
        g_clear_error(&error);
        return false;
    }
    const std::string text = uri;
    g_free(uri);
    const bool portal = SetThroughPortal(text);
    // The portal has no placement: the desktop's own setting carries it.
    const bool settings = SetThroughSettings(text, style);
    return portal || settings;
}

} // namespace lum::desktop
