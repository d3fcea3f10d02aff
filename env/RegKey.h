// One location of the program's registry layout, named by a key kind and an
// optional subkey. No key stays open: every operation opens, acts and closes,
// so instances are cheap locals on any thread.
//
// Reading a per-user value creates the (empty) per-user key when missing;
// machine reads and all enumerations never create anything; every write creates
// its key. A missing number or binary value leaves the caller's variable as it
// was; a missing string answers FALSE (and a null pointer).
#pragma once

#include "registry.h"
#include "wintypes.h"

#include <string>
#include <vector>

class RegKey {
public:
    enum Kind {
        MachineProgramVersion = 1, // program key + version suffix
        MachineProgram = 2,
        UserProgramVersion = 3,
        UserProgram = 4,
        MachineMaker = 5,
        UserMaker = 6,
        MachinePath = 7, // the subkey is the whole path
        UserPath = 8,
        MachineSuite = 9,
        UserSuite = 10,
        MachineProduct = 11,
        UserProduct = 12,
        MachineFixedProgramVersion = 13,
    };

    RegKey();
    RegKey(int kind, const char* subkey);
    RegKey(HKEY root, const char* path);
    virtual ~RegKey() = default;

    // Strings handed out through char** are malloc'ed blocks that the caller frees.
    BOOL GetString(const char* name, char** out) const;
    // Leaves `out` unchanged when the value is missing or empty.
    BOOL GetString(const char* name, std::string& out) const;
    BOOL GetStringBuf(const char* name, DWORD size, char* buffer) const;
    BOOL GetDWORD(const char* name, DWORD* out) const;
    BOOL GetBinary(const char* name, void** out, DWORD* size) const;
    BOOL GetBinary(const char* name, std::vector<BYTE>& out) const;

    BOOL SetString(const char* name, const char* text) const;
    BOOL SetStringBytes(const char* name, DWORD byteCount, const void* data) const;
    BOOL SetDWORD(const char* name, DWORD value) const;
    BOOL SetBinary(const char* name, const void* data, DWORD size) const;

    // Append the names of the subkeys, of the REG_SZ values or of the REG_DWORD
    // values; TRUE when the key could be opened.
    BOOL EnumSubKeys(std::vector<char*>& names) const;
    BOOL EnumStringValues(std::vector<char*>& names) const;
    BOOL EnumDWORDValues(std::vector<char*>& names) const;
    BOOL EnumSubKeys(std::vector<std::string>& names) const;
    BOOL EnumStringValues(std::vector<std::string>& names) const;
    BOOL EnumDWORDValues(std::vector<std::string>& names) const;

    BOOL DeleteSubKey(const char* name) const;
    BOOL DeleteValue(const char* name) const;

    BOOL GetPath(char** out) const;
    HKEY GetRoot() const { return m_root; }
    const std::string& GetPath() const { return m_path; }
    bool HasVersionSuffix() const { return m_hasVersion; }

    // "SOFTWARE\<maker>\<product>" and its neighbours, as the suite shares them.
    static const char* const kMakerKey;
    static const char* const kProductKey;
    static const char* const kSuiteKey;
    static const char* const kClass;
    // The application title that names the program key.
    static const char* AppTitle();

private:
    enum class Open { ForRead, ForWrite, ReadOnly };
    HKEY OpenKey(Open how) const;
    BOOL EnumValues(DWORD type, std::vector<std::string>& names) const;
    void ReadVersionSuffix();

    HKEY m_root { nullptr };
    std::string m_path;
    bool m_hasPath { false };
    std::string m_version; // "\" + CurrentVersion, or empty
    bool m_hasVersion { false };
};
