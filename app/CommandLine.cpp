/*
 * Collects a file name and switch values from the arguments, and carries them through an archive
 * for the hand-off. ParseParam sees one argument at a time and remembers set switches that still
 * lack a value. Serialize runs one field sequence in both directions, and LoadText refuses a bad
 * length before it allocates.
 */
#include "app/CommandLine.h"

#include <strings.h>

namespace {

void StoreText(CArchive& archive, const CString& text) { archive << text; }

// The archive's string encoding, read with the length checked before the text
// is allocated.
CString LoadText(CArchive& archive)
{
    // A byte below 0xFF is the length itself; 0xFF says a WORD follows, and 0xFFFF there says a
    // DWORD follows. A text of 300 bytes starts with 0xFF, then the WORD 300.
    BYTE shortLength = 0;
    archive >> shortLength;
    DWORD length = shortLength;
    if (shortLength == 0xFF) {
        WORD middle = 0;
        archive >> middle;
        length = middle;
        if (middle == 0xFFFF)
            archive >> length;
    }
    CFile* file = archive.GetFile();
    // Without a file nothing counts as left, so only an empty text passes.
    const ULONGLONG left = file ? file->GetLength() - file->GetPosition() : 0;
    if (length > LumarchiveCommandLineInfo::kMaxFieldLength || length > left)
        AfxThrowArchiveException(CArchiveException::badIndex);
    CString text;
    if (length > 0) {
        std::string bytes(length, '\0');
        if (archive.Read(bytes.data(), length) != length)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        text = CString(bytes);
    }
    return text;
}

void SerializeSwitch(CArchive& archive, LumarchiveCommandLineInfo::Switch& entry)
{
    if (archive.IsStoring()) {
        archive << static_cast<LONG>(entry.flag);
        StoreText(archive, entry.value);
    } else {
        LONG flag = 0;
        archive >> flag;
        entry.flag = flag != 0;
        entry.value = LoadText(archive);
    }
}

} // namespace

void LumarchiveCommandLineInfo::ParseParam(LPCSTR param, BOOL flag, BOOL)
{
    // Runs parallel to the names below, and also ranks the switches waiting for a value: with c
    // and then s set, the arguments "a" and "b" go to s and c.
    Switch* const order[] = { &m_s, &m_c, &m_fileList, &m_autoPlay, &m_regist };
    if (flag) {
        const char* const names[] = { "s", "c", "filelist", "AutoPlay", "regist" };
        for (size_t i = 0; i < std::size(names); ++i) {
            if (strcasecmp(param, names[i]) == 0) {
                order[i]->flag = TRUE;
                return;
            }
        }
        return;
    }
    for (Switch* entry : order) {
        if (entry->flag && entry->value.IsEmpty()) {
            entry->value = param;
            return;
        }
    }
    // A later plain argument replaces an earlier file name.
    m_strFileName = param;
}

BOOL LumarchiveCommandLineInfo::HasArguments() const
{
    for (const Switch* entry : { &m_s, &m_c, &m_autoPlay, &m_fileList, &m_regist }) {
        if (entry->flag && !entry->value.IsEmpty())
            return TRUE;
    }
    return !m_strFileName.IsEmpty();
}

// The fields carry no tags, so both sides must keep this exact order.
void LumarchiveCommandLineInfo::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
        StoreText(archive, m_strFileName);
    else
        m_strFileName = LoadText(archive);
    SerializeSwitch(archive, m_fileList);
    SerializeSwitch(archive, m_s);
    SerializeSwitch(archive, m_c);
    SerializeSwitch(archive, m_autoPlay);
    SerializeSwitch(archive, m_regist);
}

bool LumarchiveCommandLineInfo::SameArguments(const LumarchiveCommandLineInfo& other) const
{
    return m_strFileName == other.m_strFileName && m_s == other.m_s && m_c == other.m_c
        && m_autoPlay == other.m_autoPlay && m_fileList == other.m_fileList && m_regist == other.m_regist;
}
