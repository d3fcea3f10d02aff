/*
 * Checks the file name helpers on plain strings, then runs whole open and save dialogs against a
 * temporary folder. A dialog test stores its actions in m_onReady, gets a filled structure from
 * Make and calls the dialog function, which blocks until the dialog closes. Meanwhile the hook
 * records each notification and runs the stored actions at CDN_INITDONE. Those actions must lead
 * to OK or Cancel, or the call would never return.
 */
#include "ComctlTestSupport.h"
#include "comctl/FileNames.h"
#include "commdlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace comctltest;
namespace fs = std::filesystem;

namespace {

TEST(FileNames, FiltersPatternsNamesAndExtensions)
{
    // A filter is a run of name and pattern pairs ended by an empty string; the literal's own
    // terminator supplies that last null. The blank after the semicolon is dropped and the case of
    // the patterns is kept.
    auto filters = lum::comctl::ParseFilter("Pictures\0*.jpg; *.PNG\0All files\0*.*\0");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].name, "Pictures");
    EXPECT_EQ(filters[0].patterns, (std::vector<std::string> { "*.jpg", "*.PNG" }));
    EXPECT_TRUE(lum::comctl::ParseFilter(nullptr).empty());

    struct Match { const char* name; bool pictures; };
    // Matching ignores case, and *.jpg passes over a name that begins with a dot. The pattern *.*
    // takes every name in this table, even "e", which has no dot.
    const Match matches[] = { { "a.jpg", true }, { "B.JPG", true }, { "c.png", true }, { "d.jpeg", false },
                              { "e", false },   { ".hidden.jpg", false } };
    for (const auto& m : matches) {
        EXPECT_EQ(lum::comctl::MatchesAny(m.name, filters[0].patterns), m.pictures) << m.name;
        EXPECT_TRUE(lum::comctl::MatchesAny(m.name, filters[1].patterns)) << "*.* matches " << m.name;
    }

    EXPECT_EQ(lum::comctl::SplitTypedNames("  one.jpg "), (std::vector<std::string> { "one.jpg" }));
    EXPECT_EQ(lum::comctl::SplitTypedNames("\"a b.jpg\" \"c.png\""), (std::vector<std::string> { "a b.jpg", "c.png" }));
    EXPECT_EQ(lum::comctl::WithDefaultExtension("photo", "jpg"), "photo.jpg");
    EXPECT_EQ(lum::comctl::WithDefaultExtension("photo.png", "jpg"), "photo.png");
    // Only a dot in the last part of the path counts as an extension, so "dir.v2" does not stop
    // one being added, and the dot in ".jpg" is not doubled.
    EXPECT_EQ(lum::comctl::WithDefaultExtension("dir.v2/photo", ".jpg"), "dir.v2/photo.jpg");
}

TEST(FileNames, ResultsFitTheCallersBuffer)
{
    char buffer[64];
    OPENFILENAME ofn;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = sizeof buffer;
    ASSERT_EQ(lum::comctl::WriteResult(&ofn, "/pics", { "a.jpg", "bb.png" }), 0u);
    // The folder and its null take 6 bytes, "a.jpg" and its null 6 more, "bb.png" 6 and the
    // closing two nulls 2, which makes 20. The first name therefore starts at offset 6.
    EXPECT_EQ(std::string(buffer, 20), std::string("/pics\0a.jpg\0bb.png\0\0", 20));
    EXPECT_EQ(ofn.nFileOffset, 6);
    ASSERT_EQ(lum::comctl::WriteResult(&ofn, "/pics", { "one.jpeg" }), 0u);
    EXPECT_STREQ(buffer, "/pics/one.jpeg");
    EXPECT_EQ(ofn.nFileOffset, 6);
    // In "/pics/one.jpeg" the name starts at 6 and its dot is at 9, so the extension starts at 10.
    EXPECT_EQ(ofn.nFileExtension, 10);
    ofn.nMaxFile = 8;
    EXPECT_EQ(lum::comctl::WriteResult(&ofn, "/pics", { "one.jpeg" }), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    WORD needed;
    // On overflow the buffer's first two bytes hold the needed size instead of text: 14 characters
    // and the terminator make 15. memcpy reads it without assuming that a char array is aligned
    // for a WORD.
    std::memcpy(&needed, buffer, sizeof needed);
    EXPECT_EQ(needed, 15) << "the size needed, terminator included";
}

// Runs a file dialog whose hook acts once it is ready.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folders.
        m_dir = fs::temp_directory_path() / ("lum-filedialog-" + std::to_string(getpid()));
        fs::create_directories(m_dir / "sub");
        for (const char* name : { "a.jpg", "b.png", "notes.txt", ".hidden.jpg" })
            std::ofstream(m_dir / name) << "x";
        // The hook is a plain function pointer without a context argument, so it reaches the
        // running test through this static.
        s_test = this;
    }
    void TearDown() override
    {
        fs::remove_all(m_dir);
        s_test = nullptr;
    }

    static UINT_PTR CALLBACK Hook(HWND hook, UINT msg, WPARAM, LPARAM lParam)
    {
        if (msg == WM_NOTIFY && s_test) {
            auto* nm = reinterpret_cast<OFNOTIFY*>(lParam);
            s_test->m_codes.push_back(nm->hdr.code);
            if (nm->hdr.code == static_cast<UINT>(CDN_TYPECHANGE))
                s_test->m_filterIndexAtTypeChange = nm->lpOFN->nFilterIndex;
            // The hook window is a child of the file dialog, so its parent is the window that
            // holds the list and the name field.
            if (nm->hdr.code == static_cast<UINT>(CDN_INITDONE) && s_test->m_onReady)
                s_test->m_onReady(GetParent(hook));
        }
        return 0;
    }

    // The structure points into the fixture's m_buffer and m_dirText, so it must not outlive the
    // test. Another call clears the buffer again.
    OPENFILENAME Make(DWORD flags)
    {
        OPENFILENAME ofn;
        ofn.lpstrFilter = "Pictures\0*.jpg;*.png\0Text\0*.txt\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = m_buffer;
        ofn.nMaxFile = sizeof m_buffer;
        ofn.lpstrInitialDir = m_dirText.c_str();
        ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK | OFN_NOCHANGEDIR;
        ofn.lpfnHook = Hook;
        m_dirText = m_dir.string();
        // Taken once m_dirText has its text, since assigning to a string may move its storage.
        ofn.lpstrInitialDir = m_dirText.c_str();
        m_buffer[0] = '\0';
        return ofn;
    }

    static int ListCount(HWND dialog)
    {
        return static_cast<int>(SendDlgItemMessage(dialog, 0x460, LVM_GETITEMCOUNT, 0, 0));
    }

    static void TypeAndOk(HWND dialog, const char* text)
    {
        SendMessage(dialog, CDM_SETCONTROLTEXT, 0x480, reinterpret_cast<LPARAM>(text));
        // OK is posted, not sent, so the hook's callback returns before the dialog begins to
        // close.
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
    }

    static inline FileDialogTest* s_test = nullptr;
    fs::path m_dir;
    std::string m_dirText;
    char m_buffer[512] {};
    std::vector<UINT> m_codes;
    DWORD m_filterIndexAtTypeChange { 0 };
    std::function<void(HWND)> m_onReady;
};

TEST_F(FileDialogTest, OpensOneFileOfTheFilter)
{
    // Stays -1 if the callback never runs, which tells that case from an empty list.
    int listed = -1;
    m_onReady = [&](HWND dialog) {
        listed = ListCount(dialog);
        TypeAndOk(dialog, "b.png");
    };
    OPENFILENAME ofn = Make(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    ASSERT_TRUE(GetOpenFileName(&ofn)) << CommDlgExtendedError();
    EXPECT_EQ(listed, 3) << "the folder and the two pictures, no hidden file, no text file";
    EXPECT_EQ(std::string(m_buffer), (m_dir / "b.png").string());
    EXPECT_STREQ(m_buffer + ofn.nFileOffset, "b.png");
    EXPECT_STREQ(m_buffer + ofn.nFileExtension, "png");
    EXPECT_EQ(m_codes.front(), static_cast<UINT>(CDN_INITDONE));
    EXPECT_NE(std::find(m_codes.begin(), m_codes.end(), static_cast<UINT>(CDN_FILEOK)), m_codes.end());
}

TEST_F(FileDialogTest, MultiSelectionGivesTheFolderThenEachName)
{
    m_onReady = [](HWND dialog) { TypeAndOk(dialog, "\"a.jpg\" \"b.png\""); };
    OPENFILENAME ofn = Make(OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
    ASSERT_TRUE(GetOpenFileName(&ofn));
    // The explicit length of 14 keeps the embedded nulls: 1 + 5 + 1 + 5 + 2. The comparison goes
    // by size for the same reason.
    std::string expected = m_dir.string() + std::string("\0a.jpg\0b.png\0\0", 14);
    EXPECT_EQ(std::string(m_buffer, expected.size()), expected);
    EXPECT_STREQ(m_buffer + ofn.nFileOffset, "a.jpg");
}

TEST_F(FileDialogTest, TypeChangeReachesTheHookAndCancelIsNoError)
{
    int listedText = -1;
    m_onReady = [&](HWND dialog) {
        SendDlgItemMessage(dialog, 0x470, CB_SETCURSEL, 1, 0);
        // CB_SETCURSEL does not notify the parent, so the test sends CBN_SELCHANGE itself. Combo
        // index 1 is filter 2, because nFilterIndex counts from 1.
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(0x470, CBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(GetDlgItem(dialog, 0x470)));
        listedText = ListCount(dialog);
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    };
    OPENFILENAME ofn = Make(0);
    EXPECT_FALSE(GetOpenFileName(&ofn));
    // Cancel and failure both return FALSE; only an extended error of 0 marks the cancel.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(m_filterIndexAtTypeChange, 2u) << "the hook reads the new filter";
    EXPECT_EQ(listedText, 2) << "the folder and the text file";
    EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionAndFoldersNavigate)
{
    m_onReady = [](HWND dialog) {
        SendMessage(dialog, CDM_SETCONTROLTEXT, 0x480, reinterpret_cast<LPARAM>("sub"));
        // Sent, not posted, so the dialog has handled the folder before the next name is typed.
        // Posting it would let "new" replace "sub" first.
        SendMessage(dialog, WM_COMMAND, IDOK, 0); // into the folder
        TypeAndOk(dialog, "new");
    };
    OPENFILENAME ofn = Make(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
    ofn.lpstrDefExt = "jpg";
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(m_buffer), (m_dir / "sub" / "new.jpg").string());
    EXPECT_NE(std::find(m_codes.begin(), m_codes.end(), static_cast<UINT>(CDN_FOLDERCHANGE)), m_codes.end());
}

TEST_F(FileDialogTest, ErrorsAreReported)
{
    OPENFILENAME ofn = Make(0);
    ofn.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));

    m_onReady = [](HWND dialog) { TypeAndOk(dialog, "a.jpg"); };
    // A fresh structure undoes the wrong lStructSize, so this call gets as far as writing its
    // result.
    ofn = Make(0);
    // Even the bare name "a.jpg" needs 6 bytes with its terminator, so the full path cannot fit.
    ofn.nMaxFile = 5;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
}

} // namespace
