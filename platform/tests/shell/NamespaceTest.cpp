/*
 * Drives the shell namespace through the COM interfaces and item-list calls a program would use,
 * against real folders on disk and a simulated memory card. A path or a special folder becomes an
 * item list, the desktop folder binds or queries that list, and small helpers turn the answers
 * into plain strings that can be compared whole. Lists and interfaces obtained on the way belong
 * to the test, which frees or releases them when done. The last test puts similar questions to
 * SHGetFileInfo, which also hands out icons and the system image lists.
 */
#include "kernel.h"
#include "shell.h"
#include "user.h"
#include "comctl.h"
#include "gdi.h"

#include "kernel/MountTable.h"

#include "../kernel/TempFolder.h"
#include "test_fifo_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Converts UTF-8 to the UTF-16 that the wide shell calls take. One unit per byte plus a terminator
// is enough room, because text needs no more UTF-16 units than it has UTF-8 bytes.
std::u16string Wide(const std::string& text)
{
    std::u16string out(text.size() + 1, u'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, reinterpret_cast<LPWSTR>(out.data()), int(out.size()));
    // The length of -1 makes the count include the terminator, which is dropped here: "abc" gives
    // n = 4 and a string of 3 units. A failed conversion gives n = 0 and an empty string.
    out.resize(size_t(n > 0 ? n - 1 : 0));
    return out;
}

// A failure comes back as a marker text, so it shows up as a mismatch in the caller's comparison
// instead of stopping the test.
std::string NameOf(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags)
{
    STRRET text;
    if (FAILED(folder->GetDisplayNameOf(item, flags, &text)))
        return "<failed>";
    char buffer[MAX_PATH];
    // A STRRET can hold the name in several forms, one of them an offset into the item, so the
    // item has to be passed along with it.
    StrRetToBuf(&text, item, buffer, sizeof buffer);
    return buffer;
}

// The display names of a folder's items, in the order it lists them.
std::vector<std::string> Names(IShellFolder* folder, DWORD flags = SHCONTF_FOLDERS)
{
    std::vector<std::string> names;
    IEnumIDList* items = nullptr;
    // A folder that cannot be enumerated gives an empty vector, just as an empty folder does.
    if (FAILED(folder->EnumObjects(nullptr, flags, &items)))
        return names;
    LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    // Asks for one item at a time; at the end Next returns something other than S_OK. Each item
    // handed out belongs to the caller and is freed before the pointer is reused.
    while (items->Next(1, &item, &fetched) == S_OK) {
        names.push_back(NameOf(folder, item, SHGDN_INFOLDER));
        ILFree(item);
    }
    items->Release();
    return names;
}

// Opens the folder that the list names relative to the parent. The result is null on failure;
// otherwise the caller owns a reference and must release it.
IShellFolder* Bind(IShellFolder* parent, LPCITEMIDLIST items)
{
    IShellFolder* folder = nullptr;
    return SUCCEEDED(parent->BindToObject(items, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder))) ? folder : nullptr;
}

// The pointer stays null if the call sets nothing, so callers can test it; a folder that is
// returned has to be released.
IShellFolder* Desktop()
{
    IShellFolder* desktop = nullptr;
    SHGetDesktopFolder(&desktop);
    return desktop;
}

// HOME and XDG_PICTURES_DIR must be set before this runs, as both are read without a fallback.
TEST(NamespaceTest, TheDesktopListsTheComputerHomePicturesDocumentsAndTheNetwork)
{
    const std::string desktopDir = std::string(std::getenv("HOME")) + "/Desktop";
    // This folder is made in the real HOME, outside a TempFolder, and stays there; creating it
    // again on a later run does no harm.
    fs::create_directories(desktopDir + "/On the desktop");
    IShellFolder* desktop = Desktop();
    ASSERT_NE(desktop, nullptr);
    // The fixed places come first, then the folders found in the Desktop directory. The whole list
    // is compared, so another folder in that directory would fail the test.
    const std::vector<std::string> expected { "Computer", "Home", "Pictures", "Documents", "Network", "On the desktop" };
    EXPECT_EQ(Names(desktop), expected);

    LPITEMIDLIST pictures = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_MYPICTURES, &pictures), S_OK);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDList(pictures, path));
    EXPECT_STREQ(path, std::getenv("XDG_PICTURES_DIR"));
    EXPECT_EQ(NameOf(desktop, pictures, SHGDN_NORMAL), "Pictures");
    // The mask works both ways: it names the bits asked about and returns those that hold.
    // SFGAO_REMOVABLE is included to see it cleared.
    ULONG attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_REMOVABLE;
    LPCITEMIDLIST one[] = { pictures };
    EXPECT_EQ(desktop->GetAttributesOf(1, one, &attributes), S_OK);
    EXPECT_EQ(attributes, ULONG(SFGAO_FOLDER | SFGAO_FILESYSTEM));
    ILFree(pictures);

    LPITEMIDLIST root = nullptr, computer = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &root), S_OK);
    // The desktop is the root of the namespace, so its list has no items and consists of the
    // two-byte terminator alone. It still has a path, as the next check shows.
    EXPECT_EQ(ILGetSize(root), 2u);
    ASSERT_TRUE(SHGetPathFromIDList(root, path));
    EXPECT_EQ(path, desktopDir);
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer), S_OK);
    EXPECT_FALSE(SHGetPathFromIDList(computer, path)) << "the computer is not a folder of the filesystem";
    // An item without a path is given for parsing as "::" and its class identifier.
    EXPECT_EQ(NameOf(desktop, computer, SHGDN_FORPARSING), "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
    ILFree(root);
    ILFree(computer);
    desktop->Release();
}

TEST(NamespaceTest, TheComputerListsEachVolumeByItsLabelAndSeesOneMountedLater)
{
    TempFolder dir;
    fs::create_directories(dir / "card/DCIM");
    IShellFolder* desktop = Desktop();
    LPITEMIDLIST computerList = nullptr;
    SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computerList);
    IShellFolder* computer = Bind(desktop, computerList);
    ASSERT_NE(computer, nullptr);
    // The volumes of the machine running the test are unknown, so they serve as a baseline and the
    // later checks are relative to it.
    const std::vector<std::string> before = Names(computer);
    EXPECT_FALSE(before.empty()) << "at least the root filesystem";
    // A real volume with the same label would make the checks below meaningless.
    EXPECT_EQ(std::count(before.begin(), before.end(), "SD CARD"), 0);

    // The desktop mounts a card.
    lum::kernel::SetTestMounts({ lum::kernel::RemovableTestMount(dir / "card", "SD CARD") });
    // The same folder object is asked again without a new bind, which shows that the volumes are
    // looked up at each enumeration and not kept from the first one.
    const std::vector<std::string> after = Names(computer);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back(), "SD CARD");

    // The card's item is a removable folder whose path is its mount point.
    LPITEMIDLIST cardList = ILCreateFromPath((dir / "card").c_str());
    ASSERT_NE(cardList, nullptr);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDList(cardList, path));
    EXPECT_EQ(path, dir / "card");
    // The directory is called "card", so getting the label here shows that the path was turned
    // into the volume's item and not into that of an ordinary directory.
    EXPECT_EQ(NameOf(desktop, cardList, SHGDN_NORMAL), "SD CARD");
    // SFGAO_HASSUBFOLDER is expected because of the DCIM folder made at the start.
    ULONG attributes = SFGAO_REMOVABLE | SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
    LPCITEMIDLIST one[] = { cardList };
    desktop->GetAttributesOf(1, one, &attributes);
    EXPECT_EQ(attributes, ULONG(SFGAO_REMOVABLE | SFGAO_FOLDER | SFGAO_HASSUBFOLDER));
    IShellFolder* cardFolder = Bind(desktop, cardList);
    ASSERT_NE(cardFolder, nullptr);
    EXPECT_EQ(Names(cardFolder), std::vector<std::string> { "DCIM" });
    cardFolder->Release();

    SHFILEINFO info {};
    // With SHGFI_PIDL the first argument is an item list and not a path, hence the cast.
    ASSERT_NE(SHGetFileInfo(reinterpret_cast<LPCSTR>(cardList), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME | SHGFI_ATTRIBUTES), 0u);
    EXPECT_STREQ(info.szDisplayName, "SD CARD");
    EXPECT_TRUE(info.dwAttributes & SFGAO_REMOVABLE);
    ILFree(cardList);

    // The mounts are set outside the folder object, so clearing them also keeps the card out of
    // tests that run later in this process.
    lum::kernel::SetTestMounts({});
    EXPECT_EQ(Names(computer), before) << "taken out again";
    computer->Release();
    ILFree(computerList);
    desktop->Release();
}

TEST(NamespaceTest, FoldersListTheirItemsAndParsedPathsComeBack)
{
    TempFolder dir;
    fs::create_directories(dir / "b folder/sub");
    fs::create_directories(dir / "A folder");
    fs::create_directories(dir / ".hidden");
    dir.write("photo.jpg", "x");
    fs::create_directory_symlink(dir / "b folder", dir / "linked");
    // The label differs from the file name, and the URL has an escaped space, so the entry leads
    // to "b folder" only if %20 is decoded.
    dir.write("Album.desktop", "[Desktop Entry]\nType=Link\nName=Holiday album\nURL=file://" + dir.path() + "/b%20folder\n");

    IShellFolder* desktop = Desktop();
    // ParseDisplayName takes a pointer to writable text, so the name is held in a variable of its
    // own.
    std::u16string name = Wide(dir.path());
    LPITEMIDLIST list = nullptr;
    ULONG attributes = SFGAO_FOLDER;
    ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(name.data()), nullptr, &list, &attributes), S_OK);
    EXPECT_EQ(attributes, ULONG(SFGAO_FOLDER));
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDList(list, path));
    EXPECT_EQ(path, dir.path());
    EXPECT_EQ(NameOf(desktop, list, SHGDN_FORPARSING), dir.path());

    IShellFolder* folder = Bind(desktop, list);
    ASSERT_NE(folder, nullptr);
    // Both kinds of link to a folder count as folders, and ".hidden" is left out. "Holiday album",
    // stored as Album.desktop, is listed ahead of "b folder", whereas CompareIDs below puts "b
    // folder" first; the two orders are not the same.
    EXPECT_EQ(Names(folder), (std::vector<std::string> { "A folder", "Holiday album", "b folder", "linked" }));
    EXPECT_EQ(Names(folder, SHCONTF_NONFOLDERS), std::vector<std::string> { "photo.jpg" });
    EXPECT_EQ(Names(folder, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN).front(), ".hidden");

    // A name inside the folder; attributes of a folder with a subfolder and of a link.
    std::u16string inner = u"b folder";
    LPITEMIDLIST child = nullptr;
    ASSERT_EQ(folder->ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(inner.data()), nullptr, &child, nullptr), S_OK);
    // SFGAO_LINK is asked for as well and must be cleared, since this is a real directory.
    ULONG childAttributes = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER | SFGAO_LINK;
    LPCITEMIDLIST items[] = { child };
    folder->GetAttributesOf(1, items, &childAttributes);
    EXPECT_EQ(childAttributes, ULONG(SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER));
    // Parsing goes by the file's name on disk, not by the label "Holiday album" that the listing
    // shows.
    std::u16string link = u"Album.desktop";
    LPITEMIDLIST linkItem = nullptr;
    ASSERT_EQ(folder->ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(link.data()), nullptr, &linkItem, nullptr), S_OK);
    ULONG linkAttributes = SFGAO_FOLDER | SFGAO_LINK;
    LPCITEMIDLIST linkItems[] = { linkItem };
    folder->GetAttributesOf(1, linkItems, &linkAttributes);
    EXPECT_EQ(linkAttributes, ULONG(SFGAO_FOLDER | SFGAO_LINK));
    // The low 16 bits of the result hold a signed order, so the cast to SHORT is needed to see a
    // negative one: 0xFFFF becomes -1.
    EXPECT_LT(SHORT(folder->CompareIDs(0, child, linkItem) & 0xFFFF), 0) << "by display name: b before H";
    EXPECT_EQ(folder->CompareIDs(0, child, child), S_OK);

    // The list of a child under its parent is the parent's list plus the child.
    LPITEMIDLIST full = ILCombine(list, child);
    ASSERT_TRUE(SHGetPathFromIDList(full, path));
    EXPECT_EQ(path, dir / "b folder");
    // Each list ends in a two-byte terminator and the combined one keeps a single terminator:
    // sizes of 20 and 12 would give 30.
    EXPECT_EQ(ILGetSize(full), ILGetSize(list) + ILGetSize(child) - 2);
    LPITEMIDLIST parsed = ILCreateFromPath((dir / "b folder").c_str());
    EXPECT_TRUE(ILIsEqual(full, parsed));
    // ILFindLastID points into the full list, so its result is not freed. It has to be used before
    // ILRemoveLastID cuts that item off in place.
    EXPECT_TRUE(ILIsEqual(ILFindLastID(full), child));
    ILRemoveLastID(full);
    EXPECT_TRUE(ILIsEqual(full, list));
    ILFree(parsed);
    ILFree(full);

    // A link to a folder resolves to the folder.
    IShellLinkA* shellLink = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, reinterpret_cast<void**>(&shellLink)), S_OK);
    IPersistFile* file = nullptr;
    ASSERT_EQ(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    // One link object is loaded twice, first from a desktop entry and then from a symbolic link,
    // so the second Load must replace what the first one left.
    for (const std::string& linkPath : { dir / "Album.desktop", dir / "linked" }) {
        std::u16string wide = Wide(linkPath);
        ASSERT_EQ(file->Load(reinterpret_cast<LPCOLESTR>(wide.c_str()), 0), S_OK) << linkPath;
        // SLR_NO_UI keeps a failed search from putting up a dialog, which would hold the test.
        EXPECT_EQ(shellLink->Resolve(nullptr, SLR_NO_UI), S_OK);
        char target[MAX_PATH];
        shellLink->GetPath(target, MAX_PATH, nullptr, SLGP_UNCPRIORITY);
        // Both sides are made canonical because a target may be spelled through a symbolic link
        // and still be the right folder.
        EXPECT_EQ(fs::canonical(target), fs::canonical(dir / "b folder")) << linkPath;
    }
    file->Release();
    shellLink->Release();

    ILFree(linkItem);
    ILFree(child);
    ILFree(list);
    folder->Release();
    desktop->Release();
}

// Every name ending in .desktop is read while a folder is listed (it may be a
// link to a folder). One that is a FIFO, or a link to a device that never
// ends, is passed over as a plain file: the folder still lists at once.
TEST(NamespaceTest, ADesktopEntryThatIsAFifoOrADeviceDoesNotHoldTheListing)
{
    TempFolder dir;
    fs::create_directories(dir / "Trip");
    // A valid entry stands beside the odd ones, so skipping all .desktop files unread would fail
    // the test too.
    dir.write("Album.desktop", "[Desktop Entry]\nType=Link\nName=Holiday album\nURL=file://" + dir.path() + "/Trip\n");
    const std::string fifo = dir / "Waiting.desktop";
    ASSERT_TRUE(lum::test::MakeFifo(fifo));
    fs::create_symlink("/dev/zero", dir / "Zeros.desktop");
    fs::create_symlink("/dev/urandom", dir / "Noise.desktop");
    // Set up once the FIFO exists and before the first listing, so that it covers both listings
    // and the Load further down. Opening a FIFO to read normally blocks until a writer comes.
    lum::test::FifoWatch watch({ fifo });

    IShellFolder* desktop = Desktop();
    LPITEMIDLIST list = ILCreateFromPath(dir.path().c_str());
    ASSERT_NE(list, nullptr);
    IShellFolder* folder = Bind(desktop, list);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(Names(folder), (std::vector<std::string> { "Holiday album", "Trip" }));
    // Entries that are passed over keep their full file names, as no label was read from them.
    EXPECT_EQ(Names(folder, SHCONTF_NONFOLDERS), (std::vector<std::string> { "Noise.desktop", "Waiting.desktop", "Zeros.desktop" }));
    EXPECT_FALSE(watch.Waited());

    // Loaded as a link, the FIFO is refused at once.
    IShellLinkA* shellLink = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, reinterpret_cast<void**>(&shellLink)), S_OK);
    IPersistFile* file = nullptr;
    ASSERT_EQ(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    const std::u16string wide = Wide(fifo);
    EXPECT_EQ(file->Load(reinterpret_cast<LPCOLESTR>(wide.c_str()), 0), E_FAIL);
    EXPECT_FALSE(watch.Waited());
    file->Release();
    shellLink->Release();
    ILFree(list);
    folder->Release();
    desktop->Release();
}

// The first two bytes of an item are its size, low byte first, counting themselves: 8 covers the
// size, "F", "../x" and a zero. The literals are split before "F" because it would otherwise be
// read as another hex digit, and lengths are given because the bytes contain zeros. Two zero bytes
// end each list, so the fault lies in the item and not in a missing end of list.
TEST(NamespaceTest, DamagedItemListsAreRefused)
{
    IShellFolder* desktop = Desktop();
    // {cb, kind, text, 0} items with a path climbing out, a name with '/', no terminator.
    const std::vector<std::string> damaged {
        std::string("\x08\x00" "F../x\x00", 8) + std::string(2, '\0'),
        std::string("\x08\x00" "Fa/b.\x00", 8) + std::string(2, '\0'),
        std::string("\x06\x00" "Fabc", 6) + std::string(2, '\0'),
        std::string("\x03\x00" "F", 3) + std::string(2, '\0'),
        std::string("\x06\x00" "Xabc\x00", 6) + std::string(2, '\0'),
    };
    for (const std::string& bytes : damaged) {
        const auto* list = reinterpret_cast<LPCITEMIDLIST>(bytes.data());
        char path[MAX_PATH];
        EXPECT_FALSE(SHGetPathFromIDList(list, path));
        void* folder = nullptr;
        EXPECT_EQ(desktop->BindToObject(list, nullptr, IID_IShellFolder, &folder), E_INVALIDARG);
    }
    // One step down and two up ends above the starting folder, so the name must be refused as a
    // whole.
    std::u16string climbing = u"a/../../etc";
    LPITEMIDLIST list = nullptr;
    EXPECT_TRUE(FAILED(desktop->ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(climbing.data()), nullptr, &list, nullptr)));
    desktop->Release();
}

TEST(FileInfoTest, NamesTypesAttributesAndIconsOfFilesAndFolders)
{
    TempFolder dir;
    fs::create_directories(dir / "album");
    dir.write("photo.jpg", "\xff\xd8\xff\xe0");
    SHFILEINFO info {};
    ASSERT_NE(SHGetFileInfo((dir / "photo.jpg").c_str(), 0, &info, sizeof info,
                            SHGFI_DISPLAYNAME | SHGFI_TYPENAME | SHGFI_ATTRIBUTES | SHGFI_ICON | SHGFI_SMALLICON), 0u);
    EXPECT_STREQ(info.szDisplayName, "photo.jpg");
    EXPECT_NE(std::string(info.szTypeName), "");
    EXPECT_FALSE(info.dwAttributes & SFGAO_FOLDER);
    EXPECT_TRUE(info.dwAttributes & SFGAO_FILESYSTEM);
    ASSERT_NE(info.hIcon, nullptr);
    ICONINFO iconInfo {};
    // GetIconInfo makes new bitmaps for the caller, so both are deleted here in addition to the
    // icon itself.
    ASSERT_TRUE(GetIconInfo(info.hIcon, &iconInfo));
    BITMAP bitmap {};
    GetObject(iconInfo.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 16);
    DeleteObject(iconInfo.hbmColor);
    DeleteObject(iconInfo.hbmMask);
    DestroyIcon(info.hIcon);

    // One system image list per size; folders share their icon.
    SHFILEINFO a {}, b {};
    // With SHGFI_SYSICONINDEX the return value is the image list's handle and not just a success
    // flag. The list is shared by the system, so the test does not destroy it.
    const DWORD_PTR list = SHGetFileInfo((dir / "album").c_str(), 0, &a, sizeof a, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    ASSERT_NE(list, 0u);
    EXPECT_EQ(SHGetFileInfo(dir.path().c_str(), 0, &b, sizeof b, SHGFI_SYSICONINDEX | SHGFI_SMALLICON), list);
    EXPECT_EQ(a.iIcon, b.iIcon);
    // An index is valid when it is below the count, so a list of 5 images allows 0 to 4.
    EXPECT_GT(ImageList_GetImageCount(reinterpret_cast<HIMAGELIST>(list)), a.iIcon);
    EXPECT_NE(SHGetFileInfo(dir.path().c_str(), 0, &b, sizeof b, SHGFI_SYSICONINDEX), list) << "large icons have their own list";

    // Names alone, without touching the file; a missing file fails.
    ASSERT_NE(SHGetFileInfo("/nowhere/x.png", FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_USEFILEATTRIBUTES | SHGFI_DISPLAYNAME), 0u);
    EXPECT_STREQ(info.szDisplayName, "x.png");
    EXPECT_EQ(SHGetFileInfo((dir / "missing.jpg").c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME), 0u);
}

} // namespace
