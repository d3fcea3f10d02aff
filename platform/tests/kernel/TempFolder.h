// A fresh folder under $TMPDIR for one test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Each object makes its own uniquely named folder, and the helpers take names relative to it.
class TempFolder {
public:
    TempFolder()
    {
        // An unset and an empty TMPDIR both fall back to /tmp.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/lumkernel.XXXXXX";
        // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
        m_path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder()
    {
        std::error_code ec;
        // Gives the owner full rights back first, in case a test took them from the folder. The
        // error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    // The path of a name inside the folder.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

    void write(const std::string& name, const std::string& contents) const
    {
        // The temporary stream closes at the end of the statement, so the contents can be read
        // once this returns.
        std::ofstream(m_path + "/" + name, std::ios::binary) << contents;
    }
    std::string read(const std::string& name) const
    {
        // A missing file reads as an empty string; exists() tells the two apart.
        std::ifstream in(m_path + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(m_path + "/" + name); }

private:
    std::string m_path;
};
