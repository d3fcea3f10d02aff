// Other programs the user hands photos to: the desktop's image applications
// (found at start, never stored) and up to ten programs the user registers,
// kept under "RegisteredApplication\<name>" of the user program key.
//
// A start never goes through a shell: the program gets an argument vector of
// its own arguments (the parameter text, split once into words when the entry
// is made) followed by up to 20 photo paths, each one argument, unchanged.
// Photos of a type the program does not read are first converted, into a
// fresh temporary folder, to the entry's conversion type.
//
// User-interface thread only.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

class WrapCoreList;

class ExternalApp {
public:
    static constexpr int kFilesPerStart = 20;
    static constexpr DWORD kPauseBetweenStartsMs = 500;
    static constexpr const char* kRegistryKey = "RegisteredApplication";

    ExternalApp() = default;
    ExternalApp(std::string path, std::string name, std::string parameters, std::string version,
                DWORD supportedFormats, DWORD convertFormat);
    // Copies leave the icon behind: each entry extracts and destroys its own.
    ExternalApp(const ExternalApp& other);
    ExternalApp& operator=(const ExternalApp& other);
    virtual ~ExternalApp();

    const std::string& GetPath() const { return m_path; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetParameters() const { return m_parameters; }
    const std::string& GetVersion() const { return m_version; }
    DWORD GetSupportedFormats() const { return m_supportedFormats; }
    DWORD GetConvertFormat() const { return m_convertFormat; }
    // The parameter text as arguments; empty when the text cannot be split.
    const std::vector<std::string>& GetArguments() const { return m_arguments; }
    // The program's arguments before the files, for a desktop application
    // whose entry brings its own (they are not a text to split again).
    void SetArguments(std::vector<std::string> arguments);

    // The program's icon, extracted on first use; null without one.
    HICON GetIcon();

    // TRUE only when all five values were there.
    BOOL LoadFromRegistry(const char* name);
    // TRUE only when all five values were written.
    BOOL SaveToRegistry() const;

    // Starts the program on the paths of the list's items; 0.
    int Launch(WrapCoreList* items);
    // What Launch does with the paths: the files handed over (converted where
    // needed) and the argument vector of each start.
    std::vector<std::string> PrepareFiles(const std::vector<std::string>& paths);
    // The paths the last PrepareFiles (or Launch) left out, in order: those
    // that could not be read or converted, and those whose file is cut short
    // (a converted copy would pass the missing part off as grey picture).
    const std::vector<std::string>& GetUnread() const { return m_unread; }
    const std::vector<std::string>& GetDamaged() const { return m_damaged; }
    std::vector<std::vector<std::string>> ArgumentVectors(const std::vector<std::string>& files) const;

private:
    void DestroyIconHeld();
    enum class Copy { Made, Unread, Damaged };
    Copy ConvertedCopy(const std::string& source, std::string& target);

    std::string m_path;
    std::string m_name;
    std::string m_parameters;
    std::string m_version;
    HICON m_icon { nullptr };
    DWORD m_supportedFormats { 0xFFFFFFFF };
    DWORD m_convertFormat { 0 };
    std::vector<std::string> m_arguments;
    // Of the launch in progress: where converted copies go, and the names taken.
    std::string m_convertFolder;
    std::vector<std::string> m_convertedNames;
    std::vector<std::string> m_unread;
    std::vector<std::string> m_damaged;
};

class ExternalApps {
public:
    static constexpr int kMaxRegistered = 10;

    virtual ~ExternalApps() = default;

    // The entries under "RegisteredApplication" that have all five values, in
    // the registry's order; their number.
    int LoadFromRegistry();
    // Writes every entry, then removes the subkeys no entry names (letter case
    // ignored): a failed write leaves the old entries in place. TRUE when
    // every entry was written.
    BOOL SaveToRegistry();

    int GetCount() const { return static_cast<int>(m_apps.size()); }
    ExternalApp& GetAt(int index) { return m_apps.at(static_cast<size_t>(index)); }
    const ExternalApp& GetAt(int index) const { return m_apps.at(static_cast<size_t>(index)); }
    void Add(const ExternalApp& app) { m_apps.push_back(app); }
    void RemoveAt(int index) { m_apps.erase(m_apps.begin() + index); }
    void Swap(int a, int b) { std::swap(m_apps.at(static_cast<size_t>(a)), m_apps.at(static_cast<size_t>(b))); }
    void SetAt(int index, const ExternalApp& app) { m_apps.at(static_cast<size_t>(index)) = app; }
    void RemoveAll() { m_apps.clear(); }
    // The index of the entry of that name, letter case ignored; -1 for none.
    int FindName(const std::string& name) const;

private:
    std::vector<ExternalApp> m_apps;
};

// The desktop's image applications, at most ten.
class KnownExternalApps : public ExternalApps {
public:
    static constexpr int kMaxKnown = 10;
    // Rebuilds the list; TRUE when it is not empty.
    BOOL Detect();
};
