// The program's command line: a file name and five switches ("s", "c",
// "filelist", "AutoPlay", "regist"), each with a value taken from the next
// plain argument. A second start hands its line to the first instance as the
// eleven fields of the hand-off file, in the class library's archive encoding.
#pragma once

#include "afxapp.h"
#include "afxfile.h"

class LumarchiveCommandLineInfo : public CCommandLineInfo {
public:
    // One switch: seen or not, and its value (empty until a plain argument fills it).
    struct Switch {
        BOOL flag { FALSE };
        CString value;
        bool operator==(const Switch&) const = default;
    };
    // The longest text a hand-off field may hold.
    static constexpr DWORD kMaxFieldLength = 65534;

    // Switches are compared without regard to case with "s", "c", "filelist",
    // "AutoPlay" and "regist" in this order; others are ignored. A plain
    // argument fills the first switch (same order) that is set and still has no
    // value, else it becomes the file name.
    void ParseParam(LPCSTR param, BOOL flag, BOOL last) override;
    // A switch with a value, or a file name.
    BOOL HasArguments() const;

    // Stores or loads the eleven fields by the archive's direction. Loading
    // throws CArchiveException for a field longer than kMaxFieldLength or than
    // what the file still holds, before allocating it.
    void Serialize(CArchive& archive) override;

    bool SameArguments(const LumarchiveCommandLineInfo& other) const;

    Switch m_s;
    Switch m_c;
    Switch m_autoPlay;
    Switch m_fileList;
    Switch m_regist;
};
