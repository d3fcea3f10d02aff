/*
 * Covers the file classes on disk and in memory, the archive format on top of them, folder
 * searches and files in global memory. Disk tests share a fixture that gives each one an empty
 * folder and raw byte access, so text translation can be compared byte for byte. Archive tests
 * write to a CMemFile, close the archive, rewind and load again. Failures arrive as exception
 * pointers, which the catching code must release with Delete.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "afxfile.h"
#include "kernel_files.h"

namespace {

class AfxFiles : public ::testing::Test {
protected:
    // The folder carries the test's name, so tests do not meet in it, and it is cleared first in
    // case an interrupted run left files behind.
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path()
            / ("afx-files-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string Path(const char* name) const { return (m_dir / name).string(); }
    // Binary mode puts line ends on disk exactly as given, which the line tests depend on.
    void WriteBytes(const char* name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string ReadBytes(const char* name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path m_dir;
};

// Gives the exact bytes an archive writes for one string, length prefix included.
std::string StoredString(const CString& text)
{
    CMemFile memory;
    {
        CArchive archive(&memory, CArchive::store);
        archive << text;
        // The archive buffers its output, so the memory file has its full length only after Close.
        archive.Close();
    }
    const UINT length = static_cast<UINT>(memory.GetLength());
    std::string bytes(length, '\0');
    memory.SeekToBegin();
    memory.Read(bytes.data(), length);
    return bytes;
}

} // namespace

TEST_F(AfxFiles, OpenFailuresReportTheirCause)
{
    CFile file;
    CFileException error;
    // With an exception object passed in, Open reports failure through it and returns FALSE; the
    // constructor below has no such way and throws.
    EXPECT_FALSE(file.Open(Path("missing").c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_STREQ(error.m_strFileName, Path("missing").c_str());
    char message[256];
    ASSERT_TRUE(error.GetErrorMessage(message, sizeof message));
    EXPECT_NE(std::string(message).find("missing"), std::string::npos);

    try {
        CFile thrown(Path("nofolder/x").c_str(), CFile::modeRead);
        FAIL() << "opening a missing file must throw";
    } catch (CFileException* e) {
        // The folder itself is missing, so either cause is a fair answer.
        EXPECT_TRUE(e->m_cause == CFileException::badPath || e->m_cause == CFileException::fileNotFound);
        e->Delete();
    }
}

TEST_F(AfxFiles, WriteSeekAndLength)
{
    {
        CFile file(Path("data").c_str(), CFile::modeCreate | CFile::modeReadWrite);
        file.Write("0123456789", 10);
        EXPECT_EQ(file.GetLength(), 10u);
        // Ten bytes less four puts the position at 6. The read asks for eight bytes and gets the
        // four that are left; the zeroed buffer ends the string.
        file.Seek(-4, CFile::end);
        char tail[8] {};
        EXPECT_EQ(file.Read(tail, 8), 4u);
        EXPECT_STREQ(tail, "6789");
        file.SetLength(3);
        EXPECT_EQ(file.GetLength(), 3u);
    }
    // modeNoTruncate keeps the contents.
    CFile again(Path("data").c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead);
    EXPECT_EQ(again.GetLength(), 3u);
    EXPECT_STREQ(again.GetFileName(), "data");
}

TEST_F(AfxFiles, StdioFileLines)
{
    WriteBytes("lines.txt", "Name\r\nVersion=1.2\nlast");
    CStdioFile file(Path("lines.txt").c_str(), CFile::modeRead | CFile::typeText);
    CString line;
    std::vector<std::string> lines;
    // Both "\r\n" and a bare "\n" end a line and are stripped. The last line counts although
    // nothing ends it; FALSE comes only when no text is left.
    while (file.ReadString(line))
        lines.push_back(line.Str());
    EXPECT_EQ(lines, (std::vector<std::string> { "Name", "Version=1.2", "last" }));
    file.Close();

    {
        CStdioFile out(Path("out.txt").c_str(), CFile::modeCreate | CFile::modeWrite);
        // Text mode turns each "\n" into "\r\n". The inner scope closes the file, so everything is
        // on disk before ReadBytes looks.
        out.WriteString("a\nb\n");
    }
    EXPECT_EQ(ReadBytes("out.txt"), "a\r\nb\r\n");

    // Reading, then writing, writes where the reader stands.
    WriteBytes("mixed.txt", "first\nsecond\n");
    CStdioFile mixed(Path("mixed.txt").c_str(), CFile::modeReadWrite | CFile::typeBinary);
    ASSERT_TRUE(mixed.ReadString(line));
    // "first\n" is six bytes. The position must be what the caller has consumed, even if buffering
    // has read further ahead, or the write would miss "second".
    EXPECT_EQ(mixed.GetPosition(), 6u);
    mixed.Write("SECOND", 6);
    mixed.Close();
    EXPECT_EQ(ReadBytes("mixed.txt"), "first\nSECOND\n");
}

TEST_F(AfxFiles, MemFileGrowsAndFixedMemoryRefuses)
{
    CMemFile grow(16);
    std::string big(100, 'x');
    grow.Write(big.data(), 100);
    // Seeking past the end is allowed; the write at 200 makes the length 201 and the skipped bytes
    // read as zero. The variable gap starts at 1 so that the zero must come from the file.
    grow.Seek(200, CFile::begin);
    grow.Write("y", 1);
    EXPECT_EQ(grow.GetLength(), 201u);
    grow.Seek(150, CFile::begin);
    char gap = 1;
    grow.Read(&gap, 1);
    EXPECT_EQ(gap, 0);

    BYTE fixed[4] {};
    // Attached without a growth size, the file is limited to the caller's four bytes, and a
    // refused write leaves them unchanged.
    CMemFile attached(fixed, sizeof fixed);
    attached.Write("abcd", 4);
    try {
        attached.Write("e", 1);
        FAIL() << "fixed memory must not grow";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::diskFull);
        e->Delete();
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed), 4), "abcd");
}

TEST(CArchive, StringLengthPrefixes)
{
    // Lengths up to 254 take one byte. From 255 an FF byte leads a 16-bit length, and from 0xFFFE
    // on FF FF FF leads a 32-bit one, because 0xFFFE and 0xFFFF in the 16-bit place are markers.
    // The literal is split so that "ab" is not read as part of the hex escape.
    EXPECT_EQ(StoredString("ab"), std::string("\x02" "ab", 3));
    EXPECT_EQ(StoredString(CString('z', 254)).substr(0, 1), "\xFE");
    EXPECT_EQ(StoredString(CString('z', 255)).substr(0, 3), std::string("\xFF\xFF\x00", 3));
    EXPECT_EQ(StoredString(CString('z', 0xFFFD)).substr(0, 3), std::string("\xFF\xFD\xFF", 3));
    EXPECT_EQ(StoredString(CString('z', 0xFFFE)).substr(0, 7), std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7));

    // Lengths on both sides of each prefix change. The numbers stored after the text prove that
    // loading takes exactly the prefix and the characters, since one byte more or less would
    // garble them.
    for (int length : { 0, 1, 254, 255, 0xFFFD, 0xFFFE, 70000 }) {
        CMemFile memory;
        CArchive store(&memory, CArchive::store);
        store << CString('q', length) << static_cast<LONG>(-7) << static_cast<WORD>(513) << 2.5;
        store.Close();
        memory.SeekToBegin();
        CArchive load(&memory, CArchive::load);
        CString text;
        LONG number = 0;
        WORD word = 0;
        double real = 0;
        load >> text >> number >> word >> real;
        EXPECT_EQ(text.GetLength(), length);
        EXPECT_EQ(number, -7);
        EXPECT_EQ(word, 513);
        EXPECT_EQ(real, 2.5);
    }
}

TEST(CArchive, ShortOrDamagedInputThrows)
{
    // The second case announces 0x7FFFFFFF characters and holds three; the third has the FF byte
    // but not the 16-bit length after it. All must end as endOfFile.
    const std::string cases[] = {
        std::string("\x05" "ab", 3),                 // shorter than its length
        std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F" "abc", 10), // a length the file cannot hold
        std::string("\xFF", 1),                      // a cut length
    };
    for (const std::string& bytes : cases) {
        CMemFile memory;
        memory.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        memory.SeekToBegin();
        CArchive load(&memory, CArchive::load);
        CString text;
        try {
            load >> text;
            ADD_FAILURE() << "no exception for " << bytes.size() << " bytes";
        } catch (CArchiveException* e) {
            EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
            e->Delete();
        }
    }
    // A UTF-16 text marked by 0xFFFE comes back as UTF-8.
    const std::string wide("\xFF\xFE\xFF\x02\x99\x51\x1F\x77", 8);
    CMemFile memory;
    // After FF and the marker FE FF comes the length 2, counted in UTF-16 units, then U+5199 and
    // U+771F, low byte first. Loaded as UTF-8 they take three bytes each.
    memory.Write(wide.data(), static_cast<UINT>(wide.size()));
    memory.SeekToBegin();
    CArchive load(&memory, CArchive::load);
    CString text;
    load >> text;
    EXPECT_STREQ(text, "写真");
}

TEST_F(AfxFiles, FileFindWalksAFolder)
{
    WriteBytes("a.jpg", "1");
    WriteBytes("b.JPG", "22");
    WriteBytes("c.txt", "333");
    std::filesystem::create_directory(m_dir / "sub");
    CFileFind find;
    std::vector<std::string> names;
    // FindFile only starts the search. FindNextFile makes an entry current and tells whether
    // another follows, so it runs before the getters, and the last entry is handled in the round
    // where it returns FALSE.
    BOOL more = find.FindFile((m_dir.string() + "/*.jpg").c_str());
    while (more) {
        more = find.FindNextFile();
        names.push_back(find.GetFileName().Str());
        EXPECT_EQ(find.GetFilePath().Str(), (m_dir / find.GetFileName().Str()).string());
        EXPECT_FALSE(find.IsDirectory());
    }
    // The pattern ignores case, so b.JPG matches *.jpg.
    EXPECT_EQ(names, (std::vector<std::string> { "a.jpg", "b.JPG" }));
    // The search still stands on its last entry, b.JPG with two bytes.
    EXPECT_EQ(find.GetLength(), 2u);
    EXPECT_STREQ(find.GetFileTitle(), "b");

    int dots = 0;
    int folders = 0;
    more = find.FindFile((m_dir.string() + "/*.*").c_str());
    while (more) {
        more = find.FindNextFile();
        dots += find.IsDots() ? 1 : 0;
        folders += find.IsDirectory() && !find.IsDots() ? 1 : 0;
    }
    // "*.*" also matches names without a dot, such as sub, and the entries "." and "..", which are
    // directories too and so are left out of the folder count.
    EXPECT_EQ(dots, 2);
    EXPECT_EQ(folders, 1);
    EXPECT_FALSE(find.FindFile((m_dir.string() + "/*.png").c_str()));
}

TEST(CSharedFile, GrowsInGlobalMemoryAndHandsItOver)
{
    CSharedFile shared(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, 4096);
    const DWORD count = 3;
    shared.Write(&count, sizeof count);
    std::string descriptor(332, 'd');
    for (DWORD i = 0; i < count; ++i)
        shared.Write(descriptor.data(), static_cast<UINT>(descriptor.size()));
    // A four-byte count and three records of 332 bytes make 1000, written piece by piece.
    EXPECT_EQ(shared.GetLength(), 4u + 3u * 332u);
    // Detach ends the file's hold on the block; from here the handle is the caller's to use.
    HGLOBAL memory = shared.Detach();
    ASSERT_NE(memory, nullptr);
    // The block may be larger than the data, as it grows in steps.
    EXPECT_GE(GlobalSize(memory), 4u + 3u * 332u);
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(memory));
    EXPECT_EQ(bytes[0], 3);
    // Offset 335 is the last byte of the first record, behind the four-byte count.
    EXPECT_EQ(bytes[4 + 331], 'd');
    GlobalUnlock(memory);

    CSharedFile reader;
    // FALSE forbids growth, so a write at the very end of the block has to fail.
    reader.SetHandle(memory, FALSE);
    DWORD readCount = 0;
    EXPECT_EQ(reader.Read(&readCount, sizeof readCount), sizeof readCount);
    EXPECT_EQ(readCount, 3u);
    reader.SeekToEnd();
    try {
        reader.Write("x", 1);
        FAIL() << "a block handed over without growth must not grow";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::diskFull);
        e->Delete();
    }
}
