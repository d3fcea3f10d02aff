// The converter's dialogs driven through their windows: names from the
// pattern, the overwrite question (also for two photos that would get one
// name), the destination history, the number fields, the option dialogs, and
// a cancelled run that leaves the folder as it was and the settings unsaved.
#include "imageconverter/ConverterOptionDlgs.h"
#include "imageconverter/ImageConverterDlg.h"
#include "imageconverter/ImageConverterProgressDlg.h"

#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"
#include "resources/browser_ids.h"
#include "resources/converter_ids.h"
#include "resources/uikit_dialogs_ids.h"
#include "resources/resource.h"

#include "duzo_image.h"
#include "kernel_files.h"
#include "kernel_processors.h"
#include "winerror.h"
#include "env/AppEnv.h"
#include "env/RegKey.h"
#include "env/TextFunctions.h"
#include "env/tests/MediaCacheFolder.h"
#include "env/tests/TempDir.h"
#include "uikit/tests/ModalDialogRun.h"
#include "uikit/tests/UiTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

void MakeConverterPhoto(const std::string& path, int width, int height, int type = DUZO_IMAGE_JPEG)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    TImage picture;
    ASSERT_TRUE(picture.Create(width, height, DUZO_PF_24BIT));
    for (int y = 0; y < height; ++y) {
        BYTE* line = picture.GetLine(y);
        for (int x = 0; x < width; ++x) {
            line[x * 3] = static_cast<BYTE>((x * 7 + y * 13) & 0xFF); // busy enough to take a while to encode
            line[x * 3 + 1] = static_cast<BYTE>(y * 255 / height);
            line[x * 3 + 2] = static_cast<BYTE>(x * 255 / width);
        }
    }
    std::unique_ptr<TImage> codec(TImageGenerator::CreateByType(type));
    ASSERT_TRUE(codec);
    ASSERT_GE(picture.SetImage(codec.get(), path.c_str()), 0);
}

SIZE ConvertedSize(const std::string& path)
{
    std::unique_ptr<TImage> picture(TImageGenerator::CreateInstance(path.c_str(), -1));
    LONG width = 0, height = 0;
    if (picture && picture->Open(path.c_str(), DUZO_OPEN_PATH, -1, 0) >= 0)
        picture->GetDimension(width, height);
    return { width, height };
}

std::vector<std::string> FolderListing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void AddPhotoItem(WrapCoreList& items, const std::string& path)
{
    items.Add(new WrapCoreForImage(path.c_str(), nullptr, nullptr, FALSE));
}

// `count` photos "photos/p0.jpg", "photos/p1.jpg", ... of width x height in
// `dir`, each an item of `items`.
void AddNumberedPhotos(const TempDir& dir, WrapCoreList& items, int count, int width, int height)
{
    for (int i = 0; i < count; ++i) {
        const std::string path = dir / ("photos/p" + std::to_string(i) + ".jpg");
        MakeConverterPhoto(path, width, height);
        AddPhotoItem(items, path);
    }
}

// The dialog's destination: the folder "out" in `dir`, made and stored as
// the one folder of its list.
void ConvertIntoOut(const TempDir& dir)
{
    std::filesystem::create_directories(dir / "out");
    uitest::PrivateRegistry::SetUserString(ImageConverterDlg::kSettingsKey, "FolderList", (dir / "out").c_str());
}

std::string StoredString(const char* name)
{
    std::string value;
    RegKey(RegKey::UserProgramVersion, ImageConverterDlg::kSettingsKey).GetString(name, value);
    return value;
}

DWORD StoredDWORD(const char* name, DWORD fallback)
{
    DWORD value = fallback;
    RegKey(RegKey::UserProgramVersion, ImageConverterDlg::kSettingsKey).GetDWORD(name, &value);
    return value;
}

void StoreSetting(const char* name, DWORD value)
{
    ASSERT_TRUE(RegKey(RegKey::UserProgramVersion, ImageConverterDlg::kSettingsKey).SetDWORD(name, value));
}

// A window the dialog opened on top of itself (the question, an option dialog).
HWND DialogAbove(CDialog& dialog)
{
    HWND active = GetActiveWindow();
    return active && active != dialog.GetSafeHwnd() && IsWindowVisible(active) ? active : nullptr;
}

void ClickIn(HWND window, int id) { uitest::ClickMiddle(::GetDlgItem(window, id)); }

std::string ItemText(CDialog& dialog, int id) { return uitest::WindowText(::GetDlgItem(dialog.GetSafeHwnd(), id)); }

// The window focused and one press of the key, as a person picks from a list
// or moves a track bar with the keyboard.
void PressKeyIn(CWnd* window, UINT key)
{
    ::SetFocus(window->GetSafeHwnd());
    lum::user::InjectKey(key, true);
    lum::user::InjectKey(key, false);
}

// Steps of a run: OK once the destination shows the folder, and the question
// the dialog asks answered with the button.
std::function<bool()> OkOnceDestinationIs(CDialog& dialog, std::string folder)
{
    return [&dialog, folder] {
        if (ItemText(dialog, IDC_CONV_DEST) != folder)
            return false;
        uitest::ClickItem(dialog, IDOK);
        return true;
    };
}

std::function<bool()> Answer(CDialog& dialog, int button)
{
    return [&dialog, button] {
        HWND asked = DialogAbove(dialog);
        if (!asked)
            return false;
        ClickIn(asked, button);
        return true;
    };
}

// The message box shown over the dialog once the progress has gone: its
// texts into `told`, and OK.
std::function<bool()> TellingStep(CDialog& dialog, std::string& told)
{
    return [&dialog, &told] {
        HWND box = DialogAbove(dialog);
        if (!box || static_cast<ImageConverterDlg&>(dialog).GetProgressDialog())
            return false;
        for (HWND part = ::GetWindow(box, GW_CHILD); part; part = ::GetWindow(part, GW_HWNDNEXT))
            told += uitest::WindowText(part) + "|";
        ::PostMessage(box, WM_COMMAND, IDOK, 0);
        return true;
    };
}

std::string& PickedFolder()
{
    static std::string folder;
    return folder;
}

BOOL PickTestFolder(CWnd*, std::string& folder)
{
    folder = PickedFolder();
    return TRUE;
}

TEST(ImageConverterNames, PatternsTable)
{
    struct Case {
        const char* name;
        ImageConverterDlg::NamePattern pattern;
        int number;
        const char* expected;
    } cases[] = {
        { "file name then four digits", { true, 1, "", true, 4, "" }, 2, "beach0002" },
        { "both parts off keeps the source name", { false, 0, "x", false, 0, "y" }, 7, "beach" },
        { "typed text then two digits", { true, 0, "Trip-", true, 2, "" }, 3, "Trip-03" },
        { "three digits then typed text", { true, 3, "", true, 0, "_sea" }, 12, "012_sea" },
        { "an empty typed text falls back to the source name", { true, 0, "", false, 0, "" }, 1, "beach" },
        { "an unknown kind gives nothing", { true, 9, "", true, 1, "" }, 1, "beach" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageConverterDlg::NewBaseName(c.pattern, "/photos/beach.JPG", c.number), c.expected);
    }
}

TEST(ImageConverterNames, DestinationTextTable)
{
    struct Case {
        const char* text;
        bool plausible;
    } cases[] = {
        { "/home/u/Pictures", true },   { "  /home/u/Pictures  ", true }, { "", false },
        { "   ", false },               { "Pictures", false },           { "/home/u/Pictures.", false },
        { "/home/u/./Pictures", false }, { "/home/u/../x", false },      { "/home/u/v1.2/x", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageConverterDlg::IsPlausibleFolderText(c.text), c.plausible) << '"' << c.text << '"';
}

TEST(ImageConverterDialog, ConvertsIntoTheBrowsedFolderAskingBeforeANameIsUsedTwice)
{
    uitest::PrivateRegistry registry;
    TempDir dir { "converter-dialog" };
    // Two photos that become one "holiday.jpg", and a large one to be fitted.
    MakeConverterPhoto(dir / "photos/holiday.bmp", 320, 240, DUZO_IMAGE_BMP);
    MakeConverterPhoto(dir / "photos/holiday.png", 320, 240, DUZO_IMAGE_PNG);
    MakeConverterPhoto(dir / "photos/large.jpg", 800, 600);
    // Ten folders in the history, the photos' own among them.
    std::vector<std::string> history;
    for (int i = 0; i < 9; ++i) {
        history.push_back(dir / ("history" + std::to_string(i)));
        std::filesystem::create_directories(history.back());
    }
    history.push_back(dir / "photos");
    uitest::PrivateRegistry::SetUserString(ImageConverterDlg::kSettingsKey, "FolderList",
                                           JoinStrings(history, '\n').c_str());
    StoreSetting("ChangeSize", 1);
    StoreSetting("ChangeSizeType", 1);
    PickedFolder() = dir / "out";
    std::filesystem::create_directories(PickedFolder());
    ImageConverterDlg::SetFolderPicker(&PickTestFolder);

    WrapCoreList items;
    for (const char* name : { "holiday.bmp", "holiday.png", "large.jpg" })
        AddPhotoItem(items, dir / ("photos/" + std::string(name)));
    ImageConverterDlg dialog;
    dialog.SetSourceItems(&items);
    std::string firstDestination, question, after;
    int listed = 0;
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            firstDestination = ItemText(dialog, IDC_CONV_DEST);
            uitest::SaveDialogPicture(dialog, "converter-dialog");
            uitest::ClickItem(dialog, IDC_CONV_BROWSE);
            return true;
        },
        [&] {
            listed = static_cast<int>(dialog.SendDlgItemMessage(IDC_CONV_DEST, CB_GETCOUNT, 0, 0));
            after = ItemText(dialog, IDC_CONV_DEST);
            uitest::ClickItem(dialog, IDOK);
            return true;
        },
        [&] {
            HWND asked = DialogAbove(dialog);
            if (!asked)
                return false;
            question = uitest::WindowText(::GetDlgItem(asked, IDC_INFO_TEXT));
            lum::user::SaveTestPicture(lum::user::GrabWindowPixels(asked), "converter-overwrite-question");
            ClickIn(asked, IDYES);
            return true;
        },
    });
    ImageConverterDlg::SetFolderPicker(nullptr);

    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(firstDestination, dir / "photos");
    EXPECT_EQ(after, PickedFolder());
    EXPECT_EQ(listed, ImageConverterDlg::kFolderHistory) << "the eleventh folder pushes the oldest out";
    EXPECT_NE(question.find("holiday.jpg"), std::string::npos) << question;
    EXPECT_EQ(dialog.GetDestFolder(), PickedFolder() + "/");
    EXPECT_EQ(FolderListing(PickedFolder()), (std::vector<std::string> { "holiday.jpg", "large.jpg" }));
    EXPECT_EQ(ConvertedSize(PickedFolder() + "/large.jpg").cx, 640);
    EXPECT_EQ(ConvertedSize(PickedFolder() + "/holiday.jpg").cy, 480) << "fitted into the box, also when smaller";

    std::vector<std::string> stored;
    SplitString(StoredString("FolderList").c_str(), '\n', stored);
    ASSERT_EQ(stored.size(), static_cast<size_t>(ImageConverterDlg::kFoldersKept));
    EXPECT_EQ(stored.front(), PickedFolder());
    EXPECT_EQ(stored.back(), history[7]);
    EXPECT_EQ(StoredDWORD("ChangeSizeWidth", 0), 640u);
}

TEST(ImageConverterDialog, NewNamesAndAnAnswerOfNoSkipOnlyThatPhoto)
{
    uitest::PrivateRegistry registry;
    TempDir dir { "converter-dialog" };
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg" })
        MakeConverterPhoto(dir / ("photos/" + std::string(name)), 64, 48);
    std::filesystem::create_directories(dir / "out");
    TempDir::Write(dir / "out/b0001.png", "someone's file");
    uitest::PrivateRegistry::SetUserString(ImageConverterDlg::kSettingsKey, "FolderList", (dir / "out").c_str());
    StoreSetting("ImageConvertFormat", 2);
    StoreSetting("ChangeName", 1);
    StoreSetting("ChangeNameFront", 1);
    StoreSetting("ChangeNameBack", 1);

    WrapCoreList items;
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg" })
        AddPhotoItem(items, dir / ("photos/" + std::string(name)));
    ImageConverterDlg dialog;
    dialog.SetSourceItems(&items);
    std::string example;
    bool frontTextEnabled = true;
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            example = ItemText(dialog, IDC_CONV_EXAMPLE);
            uitest::SaveDialogPicture(dialog, "converter-dialog-new-names");
            frontTextEnabled = dialog.GetDlgItem(IDC_CONV_FRONT_TEXT)->IsWindowEnabled();
            // The stored folder is picked from the list.
            PressKeyIn(dialog.GetDlgItem(IDC_CONV_DEST), VK_UP);
            return true;
        },
        OkOnceDestinationIs(dialog, dir / "out"),
        Answer(dialog, IDNO),
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(example, "Photo0012.png");
    EXPECT_FALSE(frontTextEnabled) << "the text field belongs to the typed-text kind";
    EXPECT_EQ(FolderListing(dir / "out"), (std::vector<std::string> { "a0000.png", "b0001.png", "c0002.png" }));
    EXPECT_EQ(TempDir::Read(dir / "out/b0001.png"), "someone's file");
}

// Clicks into a text field and selects its whole text from the keyboard (End,
// then Shift+Home), as a person does before typing over it.
void SelectFieldText(HWND field)
{
    uitest::ClickMiddle(field);
    lum::user::InjectKey(VK_END, true);
    lum::user::InjectKey(VK_END, false);
    lum::user::InjectKey(VK_SHIFT, true);
    lum::user::InjectKey(VK_HOME, true);
    lum::user::InjectKey(VK_HOME, false);
    lum::user::InjectKey(VK_SHIFT, false);
}

// Key by key into the focused window, with the keys a person presses for them.
void TypeKeys(const std::string& text)
{
    for (char ch : text) {
        UINT key = static_cast<UINT>(ch);
        if (ch >= 'a' && ch <= 'z')
            key = static_cast<UINT>(ch - 'a' + 'A');
        else if (ch == '/')
            key = 0xBF; // VK_OEM_2
        else if (ch == '.')
            key = 0xBE; // VK_OEM_PERIOD
        else if (!(ch >= 'A' && ch <= 'Z') && !(ch >= '0' && ch <= '9'))
            key = 0xBD; // VK_OEM_MINUS, and '_' with Shift
        lum::user::InjectKey(key, true, std::u32string(1, static_cast<char32_t>(static_cast<unsigned char>(ch))));
        lum::user::InjectKey(key, false);
    }
    lum::user::PumpUntilIdle();
}

// "Save into" takes a folder typed by hand: OK is enabled only while the text
// names an existing folder, and the photos go to the typed folder, not to the
// entry that was chosen before the typing.
TEST(ImageConverterDialog, AFolderTypedIntoSaveIntoIsWhereThePhotosGo)
{
    uitest::PrivateRegistry registry;
    TempDir dir { "converter-typed" };
    MakeConverterPhoto(dir / "photos/a.jpg", 64, 48);
    std::filesystem::create_directories(dir / "typed");
    WrapCoreList items;
    AddPhotoItem(items, dir / "photos/a.jpg");
    ImageConverterDlg dialog;
    dialog.SetSourceItems(&items);
    std::string chosenFirst, typed;
    bool okWhilePartial = true, okWhenWhole = false;
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            chosenFirst = ItemText(dialog, IDC_CONV_DEST);
            COMBOBOXINFO info { sizeof info };
            if (!::GetComboBoxInfo(::GetDlgItem(dialog.GetSafeHwnd(), IDC_CONV_DEST), &info))
                return true;
            // Into the field, its text selected from the keyboard, then typed over.
            SelectFieldText(info.hwndItem);
            const std::string folder = dir / "typed";
            TypeKeys(folder.substr(0, folder.size() - 1));
            okWhilePartial = dialog.GetDlgItem(IDOK)->IsWindowEnabled();
            TypeKeys(folder.substr(folder.size() - 1));
            okWhenWhole = dialog.GetDlgItem(IDOK)->IsWindowEnabled();
            typed = ItemText(dialog, IDC_CONV_DEST);
            uitest::SaveDialogPicture(dialog, "converter-dialog-typed-folder");
            uitest::ClickItem(dialog, IDOK);
            return true;
        },
    });
    EXPECT_EQ(chosenFirst, dir / "photos");
    EXPECT_EQ(typed, dir / "typed") << "the typed text replaces the chosen entry";
    EXPECT_FALSE(okWhilePartial) << "no folder of that name";
    EXPECT_TRUE(okWhenWhole);
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(FolderListing(dir / "typed"), (std::vector<std::string> { "a.jpg" }));
    EXPECT_EQ(FolderListing(dir / "photos"), (std::vector<std::string> { "a.jpg" })) << "nothing among the originals";
    EXPECT_EQ(dialog.GetDestFolder(), dir / "typed/");
}

// A "/" typed into a name part would make the name a path: the copies would
// land in a subfolder of the destination. The text is refused with the
// program's message about such characters, the field is handed back with its
// text selected, and nothing is written anywhere; mended, the run goes ahead.
TEST(ImageConverterDialog, ASlashInATypedNamePartIsRefused)
{
    uitest::PrivateRegistry registry;
    TempDir dir { "converter-slash" };
    MakeConverterPhoto(dir / "photos/a.jpg", 64, 48);
    std::filesystem::create_directories(dir / "out/trip");
    uitest::PrivateRegistry::SetUserString(ImageConverterDlg::kSettingsKey, "FolderList", (dir / "out").c_str());
    StoreSetting("ChangeName", 1);
    StoreSetting("ChangeNameFront", 1);
    StoreSetting("ChangeNameFrontList", 0);

    WrapCoreList items;
    AddPhotoItem(items, dir / "photos/a.jpg");
    ImageConverterDlg dialog;
    dialog.SetSourceItems(&items);
    std::string told, example;
    bool focusedBack = false;
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            PressKeyIn(dialog.GetDlgItem(IDC_CONV_DEST), VK_UP);
            SelectFieldText(::GetDlgItem(dialog.GetSafeHwnd(), IDC_CONV_FRONT_TEXT));
            TypeKeys("trip/x");
            example = ItemText(dialog, IDC_CONV_EXAMPLE);
            return true;
        },
        OkOnceDestinationIs(dialog, dir / "out"),
        [&] {
            HWND box = DialogAbove(dialog);
            if (!box)
                return false;
            for (HWND part = ::GetWindow(box, GW_CHILD); part; part = ::GetWindow(part, GW_HWNDNEXT))
                told += uitest::WindowText(part) + "|";
            lum::user::SaveTestPicture(lum::user::GrabWindowPixels(box), "converter-dialog-slash-refused");
            ::PostMessage(box, WM_COMMAND, IDOK, 0);
            return true;
        },
        [&] {
            if (DialogAbove(dialog))
                return false;
            focusedBack = ::GetFocus() == ::GetDlgItem(dialog.GetSafeHwnd(), IDC_CONV_FRONT_TEXT);
            // Mended: the same field typed over, and OK again.
            TypeKeys("trip-x");
            uitest::ClickItem(dialog, IDOK);
            return true;
        },
    });
    EXPECT_EQ(example, "trip/x.jpg");
    CString refusal;
    refusal.LoadString(IDS_NAME_INVALID_CHARACTER);
    EXPECT_NE(told.find(std::string(refusal.GetString()).substr(0, 20)), std::string::npos) << told;
    EXPECT_TRUE(focusedBack) << "the field is handed back for mending";
    EXPECT_TRUE(FolderListing(dir / "out/trip").empty()) << "nothing in a subfolder";
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(FolderListing(dir / "out"), (std::vector<std::string> { "trip", "trip-x.jpg" }));
}

// A click at a point of a window's client area, handled by the loop that runs next.
void ClickAt(HWND window, POINT client)
{
    ::ClientToScreen(window, &client);
    lum::user::InjectMouse(WM_MOUSEMOVE, client);
    lum::user::InjectMouse(WM_LBUTTONDOWN, client, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, client);
}

// A mistyped folder keeps OK off; an entry then picked from the open list is
// the destination (a selected entry counts before the text), and OK comes on.
TEST(ImageConverterDialog, AnEntryPickedAfterAMistypedFolderIsWhereThePhotosGo)
{
    uitest::PrivateRegistry registry;
    TempDir dir { "converter-picked" };
    MakeConverterPhoto(dir / "photos/a.jpg", 64, 48);
    std::filesystem::create_directories(dir / "kept");
    uitest::PrivateRegistry::SetUserString(ImageConverterDlg::kSettingsKey, "FolderList", (dir / "kept").c_str());
    WrapCoreList items;
    AddPhotoItem(items, dir / "photos/a.jpg");
    ImageConverterDlg dialog;
    dialog.SetSourceItems(&items);
    HWND combo = nullptr;
    bool okWhenMistyped = true, okWhenPicked = false;
    int selectedWhenMistyped = 0;
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            combo = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_CONV_DEST);
            COMBOBOXINFO info { sizeof info };
            if (!::GetComboBoxInfo(combo, &info))
                return true;
            SelectFieldText(info.hwndItem);
            TypeKeys(dir / "kpet");
            okWhenMistyped = dialog.GetDlgItem(IDOK)->IsWindowEnabled();
            selectedWhenMistyped = static_cast<int>(::SendMessage(combo, CB_GETCURSEL, 0, 0));
            // The list opened with its button, at the box's right end.
            ClickAt(combo, POINT { (info.rcButton.left + info.rcButton.right) / 2,
                                   (info.rcButton.top + info.rcButton.bottom) / 2 });
            return true;
        },
        [&] {
            COMBOBOXINFO info { sizeof info };
            if (!::SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) || !::GetComboBoxInfo(combo, &info))
                return false;
            int kept = -1;
            for (int i = 0; i < static_cast<int>(::SendMessage(combo, CB_GETCOUNT, 0, 0)); ++i) {
                char entry[MAX_PATH] {};
                ::SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
                if (entry == dir / "kept")
                    kept = i;
            }
            RECT row {};
            if (kept < 0 || ::SendMessage(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(kept),
                                          reinterpret_cast<LPARAM>(&row)) == LB_ERR)
                return true;
            ClickAt(info.hwndList, POINT { (row.left + row.right) / 2, (row.top + row.bottom) / 2 });
            return true;
        },
        [&] {
            if (::SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) || ItemText(dialog, IDC_CONV_DEST) != dir / "kept")
                return false;
            okWhenPicked = dialog.GetDlgItem(IDOK)->IsWindowEnabled();
            uitest::ClickItem(dialog, IDOK);
            return true;
        },
    });
    EXPECT_FALSE(okWhenMistyped) << "no folder of that name";
    EXPECT_EQ(selectedWhenMistyped, CB_ERR) << "typing leaves no entry selected";
    EXPECT_TRUE(okWhenPicked);
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(FolderListing(dir / "kept"), (std::vector<std::string> { "a.jpg" }));
    EXPECT_EQ(FolderListing(dir / "photos"), (std::vector<std::string> { "a.jpg" })) << "nothing among the originals";
    EXPECT_EQ(dialog.GetDestFolder(), dir / "kept/");
}

// The program's own cache (a media server's photo is converted from its copy
// there, and the cache goes when the program ends) is never a destination:
// not offered first, not kept in the history, refused when typed.
TEST(ImageConverterDialog, TheProgramsCacheIsNeverTheDestination)
{
    uitest::PrivateRegistry registry;
    TempDir dir { "converter-cache" };
    char temp[MAX_PATH] = "";
    ASSERT_GT(GetTempPath(sizeof temp, temp), 0u);
    const MediaCacheFolder folder(temp);
    ASSERT_FALSE(folder.Path().empty());
    const std::string& cache = folder.Path();
    MakeConverterPhoto(cache + "/a.jpg", 64, 48);
    std::filesystem::create_directories(dir / "out");
    uitest::PrivateRegistry::SetUserString(ImageConverterDlg::kSettingsKey, "FolderList",
                                           (cache + "\n" + (dir / "out")).c_str());
    WrapCoreList items;
    AddPhotoItem(items, cache + "/a.jpg");
    ImageConverterDlg dialog;
    dialog.SetSourceItems(&items);
    std::string offered, refusal;
    std::vector<std::string> listed;
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            offered = ItemText(dialog, IDC_CONV_DEST);
            for (int i = 0; i < static_cast<int>(dialog.SendDlgItemMessage(IDC_CONV_DEST, CB_GETCOUNT, 0, 0)); ++i) {
                char entry[MAX_PATH] {};
                dialog.SendDlgItemMessage(IDC_CONV_DEST, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
                listed.emplace_back(entry);
            }
            COMBOBOXINFO info { sizeof info };
            ::GetComboBoxInfo(::GetDlgItem(dialog.GetSafeHwnd(), IDC_CONV_DEST), &info);
            SelectFieldText(info.hwndItem);
            TypeKeys(cache);
            uitest::ClickItem(dialog, IDOK);
            return true;
        },
        [&] {
            HWND told = DialogAbove(dialog);
            if (!told)
                return false;
            for (HWND part = ::GetWindow(told, GW_CHILD); part; part = ::GetWindow(part, GW_HWNDNEXT))
                refusal += uitest::WindowText(part) + "|";
            ::PostMessage(told, WM_COMMAND, IDOK, 0);
            return true;
        },
        [&] {
            if (DialogAbove(dialog))
                return false;
            uitest::ClickItem(dialog, IDCANCEL);
            return true;
        },
    });
    EXPECT_EQ(result, IDCANCEL);
    const char* pictures = AppEnv::Instance()->GetMyPicturesPath();
    ASSERT_TRUE(pictures);
    EXPECT_EQ(offered, pictures) << "not the folder of the cache's photo";
    EXPECT_EQ(std::count(listed.begin(), listed.end(), cache), 0) << "nor from the history";
    CString expected;
    expected.LoadString(IDS_SAVE_NOT_INTO_PROGRAM_FOLDER);
    EXPECT_NE(refusal.find(static_cast<LPCSTR>(expected)), std::string::npos) << refusal;
    EXPECT_EQ(FolderListing(cache), (std::vector<std::string> { "a.jpg" })) << "nothing written into the cache";
}

TEST(ImageConverterDialog, TiffCompressionIsKeptUnderItsNameAndAnEarlierVersionsChoiceCounts)
{
    constexpr DWORD kMissing = 0xFFFF;
    struct Case {
        const char* name;
        DWORD stored;      // under "TIFFCompressMode"
        DWORD storedOld;   // under "TIFFCompressionMode"
        DWORD written;
    } cases[] = {
        { "an earlier version's choice is taken over", kMissing, 0, 0 },
        { "the setting's own name wins", 0, 1, 0 },
        { "nothing stored: LZW", kMissing, kMissing, 1 },
        { "an unknown mode: LZW", 7, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uitest::PrivateRegistry registry;
        TempDir dir { "converter-tiff-setting" };
        MakeConverterPhoto(dir / "photos/a.jpg", 64, 48);
        StoreSetting("ImageConvertFormat", 2); // a.png beside a.jpg: nothing to ask
        if (c.stored != kMissing)
            StoreSetting(ImageConverterDlg::kTiffCompressionSetting, c.stored);
        if (c.storedOld != kMissing)
            StoreSetting(ImageConverterDlg::kOldTiffCompressionSetting, c.storedOld);

        WrapCoreList items;
        AddPhotoItem(items, dir / "photos/a.jpg");
        ImageConverterDlg dialog;
        dialog.SetSourceItems(&items);
        ASSERT_EQ(uitest::RunModal(dialog, { [&] {
                      uitest::ClickItem(dialog, IDOK);
                      return true;
                  } }),
                  IDOK);
        EXPECT_EQ(StoredDWORD(ImageConverterDlg::kTiffCompressionSetting, kMissing), c.written);
        EXPECT_EQ(StoredDWORD(ImageConverterDlg::kOldTiffCompressionSetting, kMissing), kMissing)
            << "the earlier name is read once";
    }
}

// Cancels the run through the progress dialog's button once the second photo's
// turn has come.
class CancellingConverterDlg : public ImageConverterDlg {
public:
    int cancelledAt { -1 };

protected:
    void OnConversionProgress(int, int index) override
    {
        if (index < 1 || cancelledAt >= 0)
            return;
        cancelledAt = index;
        uitest::SaveDialogPicture(*GetProgressDialog(), "converter-progress");
        ClickIn(GetProgressDialog()->GetSafeHwnd(), IDCANCEL);
    }
};

TEST(ImageConverterDialog, CancelDuringTheRunLeavesTheFolderAsItWasAndTheDialogOpen)
{
    uitest::PrivateRegistry registry;
    TempDir dir { "converter-dialog" };
    WrapCoreList items;
    AddNumberedPhotos(dir, items, 5, 1200, 900);
    std::filesystem::create_directories(dir / "out");
    TempDir::Write(dir / "out/p3.jpg", "older p3");
    uitest::PrivateRegistry::SetUserString(ImageConverterDlg::kSettingsKey, "FolderList", (dir / "out").c_str());

    CancellingConverterDlg dialog;
    dialog.SetSourceItems(&items);
    bool backOnScreen = false;
    std::string told;
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            PressKeyIn(dialog.GetDlgItem(IDC_CONV_DEST), VK_UP);
            return true;
        },
        OkOnceDestinationIs(dialog, dir / "out"),
        Answer(dialog, IDYES),
        TellingStep(dialog, told),
        [&] {
            if (dialog.cancelledAt < 0 || dialog.GetProgressDialog() || DialogAbove(dialog))
                return false;
            CRect placed;
            dialog.GetWindowRect(&placed);
            backOnScreen = placed.left > -1000;
            uitest::ClickItem(dialog, IDCANCEL);
            return true;
        },
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.cancelledAt, 1);
    EXPECT_TRUE(backOnScreen);
    // The bars had moved: the user learns that nothing of the run was kept.
    EXPECT_NE(told.find("No photo was converted"), std::string::npos) << told;
    EXPECT_NE(told.find(dir / "out"), std::string::npos) << told;
    EXPECT_EQ(FolderListing(dir / "out"), std::vector<std::string> { "p3.jpg" });
    EXPECT_EQ(TempDir::Read(dir / "out/p3.jpg"), "older p3");
    EXPECT_EQ(StoredDWORD("ChangeSize", 7), 7u) << "nothing is stored after a cancelled run";
}

// Cancel is heard while a photo is still being made, not only once it is
// done: a large photo bound for PNG takes the converter a good while, and
// Cancel, clicked a moment after its turn came (by a timer, which fires only
// while the program's messages are served), stops the run before it is
// finished.
class CancelAtStartConverterDlg : public ImageConverterDlg {
public:
    std::vector<std::pair<int, int>> heard; // (percent, index) of every report

protected:
    void OnConversionProgress(int percent, int index) override
    {
        heard.emplace_back(percent, index);
        if (heard.size() != 1 || !GetProgressDialog())
            return;
        s_progress = GetProgressDialog()->GetSafeHwnd();
        ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR timer, DWORD) {
            ::KillTimer(nullptr, timer);
            ClickIn(s_progress, IDCANCEL);
        });
    }

private:
    static inline HWND s_progress = nullptr;
};

TEST(ImageConverterDialog, CancelIsHeardWhileAPhotoIsStillBeingMade)
{
    uitest::PrivateRegistry registry;
    TempDir dir { "converter-slow" };
    MakeConverterPhoto(dir / "photos/large.jpg", 2000, 1500);
    MakeConverterPhoto(dir / "photos/after.jpg", 320, 240);
    ConvertIntoOut(dir);
    StoreSetting("ImageConvertFormat", 2); // PNG

    WrapCoreList items;
    AddPhotoItem(items, dir / "photos/large.jpg");
    AddPhotoItem(items, dir / "photos/after.jpg");
    CancelAtStartConverterDlg dialog;
    dialog.SetSourceItems(&items);
    std::string told;
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            PressKeyIn(dialog.GetDlgItem(IDC_CONV_DEST), VK_UP);
            return true;
        },
        OkOnceDestinationIs(dialog, dir / "out"),
        TellingStep(dialog, told),
        [&] {
            if (dialog.heard.empty() || dialog.GetProgressDialog() || DialogAbove(dialog))
                return false;
            uitest::ClickItem(dialog, IDCANCEL);
            return true;
        },
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_FALSE(dialog.heard.empty());
    for (const auto& [percent, index] : dialog.heard)
        EXPECT_TRUE(percent < 100 && index == 0) << "the run went on to " << percent << "% of photo " << index
                                                 << " after Cancel";
    EXPECT_TRUE(FolderListing(dir / "out").empty()) << "no file, no temporary";
    EXPECT_NE(told.find("No photo was converted"), std::string::npos) << told;
}

// Photos made side by side finish together, long after the first of them
// began: the bars follow how far they got meanwhile instead of staying empty
// until the end and jumping to full.
class WatchingBarsConverterDlg : public ImageConverterDlg {
public:
    int runBarBeforeFirstDone { 0 }; // the highest the run's bar showed before photo 0 was done
    std::string timeLeftBeforeFirstDone; // every time left shown meanwhile
    bool firstDone { false };

protected:
    void OnConversionProgress(int percent, int index) override
    {
        if (firstDone || !GetProgressDialog())
            return;
        if (index > 0 || percent == 100) {
            firstDone = true;
            return;
        }
        HWND progress = GetProgressDialog()->GetSafeHwnd();
        const auto position = [progress](int bar) {
            return static_cast<int>(::SendMessage(::GetDlgItem(progress, bar), PBM_GETPOS, 0, 0));
        };
        runBarBeforeFirstDone = std::max(runBarBeforeFirstDone, position(IDC_CONVP_ALL_BAR));
        timeLeftBeforeFirstDone += uitest::WindowText(::GetDlgItem(progress, IDC_CONVP_REMAINING));
    }
};

TEST(ImageConverterDialog, TheBarsMoveWhileSixPhotosAreMadeSideBySide)
{
    if (GetUsableProcessorCount() < 2)
        GTEST_SKIP() << "one processor makes one photo at a time";
    uitest::PrivateRegistry registry;
    TempDir dir { "converter-bars" };
    WrapCoreList items;
    AddNumberedPhotos(dir, items, 6, 2000, 1400);
    ConvertIntoOut(dir);
    StoreSetting("ImageConvertFormat", 2); // PNG: a slow encoding, which the bars must show

    WatchingBarsConverterDlg dialog;
    dialog.SetSourceItems(&items);
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            PressKeyIn(dialog.GetDlgItem(IDC_CONV_DEST), VK_UP);
            return true;
        },
        OkOnceDestinationIs(dialog, dir / "out"),
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(FolderListing(dir / "out").size(), 6u);
    // Photo 0 alone is at most 100 hundredths: more is the others' share.
    EXPECT_GT(dialog.runBarBeforeFirstDone, 100) << "the run's bar counts the photos made beside the first";
    // The points come long before a slow encoding ends: a time left taken
    // from them would be far too short.
    EXPECT_EQ(dialog.timeLeftBeforeFirstDone, "") << "the time left waits for a whole photo";
}

// Cancel clicked as the last photo is reported done comes too late to stop
// the run: its files are in place, and the run ends as the finished one it
// is, not as a cancelled one that left the user believing nothing was written.
class CancelAtTheEndConverterDlg : public ImageConverterDlg {
public:
    bool clicked { false };

protected:
    void OnConversionProgress(int percent, int index) override
    {
        if (clicked || percent != 100 || index != 1 || !GetProgressDialog())
            return;
        clicked = true;
        ClickIn(GetProgressDialog()->GetSafeHwnd(), IDCANCEL);
    }
};

TEST(ImageConverterDialog, ACancelAfterTheLastPhotoIsDoneEndsTheRunAsFinished)
{
    uitest::PrivateRegistry registry;
    TempDir dir { "converter-late-cancel" };
    WrapCoreList items;
    for (const char* name : { "a.jpg", "b.jpg" }) {
        MakeConverterPhoto(dir / ("photos/" + std::string(name)), 320, 240);
        AddPhotoItem(items, dir / ("photos/" + std::string(name)));
    }
    ConvertIntoOut(dir);

    CancelAtTheEndConverterDlg dialog;
    dialog.SetSourceItems(&items);
    bool openAfter = false;
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            PressKeyIn(dialog.GetDlgItem(IDC_CONV_DEST), VK_UP);
            return true;
        },
        OkOnceDestinationIs(dialog, dir / "out"),
        [&] {
            if (!dialog.clicked || dialog.GetProgressDialog())
                return false;
            openAfter = true;
            uitest::ClickItem(dialog, IDCANCEL);
            return true;
        },
    });
    ASSERT_TRUE(dialog.clicked);
    EXPECT_EQ(FolderListing(dir / "out"), (std::vector<std::string> { "a.jpg", "b.jpg" }));
    EXPECT_EQ(result, IDOK) << "the files are written: the run is done";
    EXPECT_FALSE(openAfter);
}

// After Cancel the workers still finish the large photos they hold, which
// takes seconds: the run keeps serving the windows meanwhile (the progress
// dialog paints, the program answers) instead of sitting in a silent wait.
class CancelWhileMakingConverterDlg : public ImageConverterDlg {
public:
    int reports { 0 };
    int heardCancelled { 0 }; // reports that came after the run was cancelled

protected:
    void OnConversionProgress(int, int) override
    {
        ++reports;
        if (!GetProgressDialog())
            return;
        if (GetProgressDialog()->IsCancelled())
            ++heardCancelled;
        else if (reports == 3)
            ClickIn(GetProgressDialog()->GetSafeHwnd(), IDCANCEL);
    }
};

TEST(ImageConverterDialog, AfterCancelTheRunKeepsTheWindowsAnsweringUntilItEnds)
{
    if (GetUsableProcessorCount() < 2)
        GTEST_SKIP() << "one processor makes one photo at a time";
    uitest::PrivateRegistry registry;
    TempDir dir { "converter-cancel-wait" };
    WrapCoreList items;
    AddNumberedPhotos(dir, items, 4, 2400, 1600);
    ConvertIntoOut(dir);
    StoreSetting("ImageConvertFormat", 2); // PNG: seconds of encoding per photo

    CancelWhileMakingConverterDlg dialog;
    dialog.SetSourceItems(&items);
    std::string told;
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            PressKeyIn(dialog.GetDlgItem(IDC_CONV_DEST), VK_UP);
            return true;
        },
        OkOnceDestinationIs(dialog, dir / "out"),
        TellingStep(dialog, told),
        [&] {
            if (dialog.GetProgressDialog() || DialogAbove(dialog))
                return false;
            uitest::ClickItem(dialog, IDCANCEL);
            return true;
        },
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_GE(dialog.reports, 3);
    EXPECT_GT(dialog.heardCancelled, 0) << "the run went silent while its workers finished";
    EXPECT_TRUE(FolderListing(dir / "out").empty()) << "no file, no temporary";
    EXPECT_NE(told.find("No photo was converted"), std::string::npos) << told;
}

// A photo the converter cannot read is not passed over as converted: the run
// names it (and only it) and the others are written; a run that converted
// nothing says so too and keeps the dialog open with the settings unsaved.
TEST(ImageConverterDialog, PhotosNotConvertedAreNamedAndNoneConvertedKeepsTheDialogOpen)
{
    struct Case {
        const char* name;
        std::vector<std::string> photos; // "broken" in the name: not a picture
        INT_PTR result;
        std::vector<std::string> written;
        int named;        // broken photos named in the message
        const char* more; // the line counting those not named, if any
    } cases[] = {
        { "one of three broken", { "good.jpg", "broken.jpg", "second.jpg" }, IDOK, { "good.jpg", "second.jpg" }, 1,
          nullptr },
        { "all broken", { "broken.jpg", "broken2.jpg" }, IDCANCEL, {}, 2, nullptr },
        // A long list keeps the message on the screen: a dozen names and a count.
        { "fourteen broken", {}, IDOK, { "good.jpg" }, 12, "and 2 more" },
    };
    cases[2].photos.push_back("good.jpg");
    for (int i = 1; i <= 14; ++i)
        cases[2].photos.push_back("broken" + std::to_string(i) + ".jpg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uitest::PrivateRegistry registry;
        TempDir dir { "converter-failed" };
        WrapCoreList items;
        for (const std::string& name : c.photos) {
            const std::string path = dir / ("photos/" + name);
            if (name.find("broken") != std::string::npos)
                TempDir::Write(path, "\xFF\xD8\xFF\xE0 not really a photo");
            else
                MakeConverterPhoto(path, 64, 48);
            AddPhotoItem(items, path);
        }
        ConvertIntoOut(dir);

        ImageConverterDlg dialog;
        dialog.SetSourceItems(&items);
        std::string told;
        bool openAfter = false;
        const INT_PTR result = uitest::RunModal(dialog, {
            [&] {
                PressKeyIn(dialog.GetDlgItem(IDC_CONV_DEST), VK_UP);
                return true;
            },
            OkOnceDestinationIs(dialog, dir / "out"),
            [&] {
                HWND box = DialogAbove(dialog);
                if (!box || dialog.GetProgressDialog())
                    return false;
                for (HWND part = ::GetWindow(box, GW_CHILD); part; part = ::GetWindow(part, GW_HWNDNEXT))
                    told += uitest::WindowText(part) + "|";
                ::PostMessage(box, WM_COMMAND, IDOK, 0);
                return true;
            },
            [&] {
                if (DialogAbove(dialog))
                    return false;
                openAfter = true; // still running its loop: the run did not end it
                uitest::ClickItem(dialog, IDCANCEL);
                return true;
            },
        });
        if (c.result == IDOK) {
            EXPECT_FALSE(openAfter) << "a run that converted photos ends the dialog";
            EXPECT_EQ(result, c.result);
        } else {
            EXPECT_TRUE(openAfter);
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(StoredDWORD("ImageConvertFormat", 7), 7u) << "nothing stored after a run that converted nothing";
        }
        int named = 0;
        for (const std::string& name : c.photos) {
            const bool listed = told.find(name) != std::string::npos;
            if (name.find("broken") != std::string::npos) {
                named += listed ? 1 : 0;
            } else {
                EXPECT_FALSE(listed) << name << " was converted, in: " << told;
            }
        }
        EXPECT_EQ(named, c.named) << told;
        if (c.more) {
            EXPECT_NE(told.find(c.more), std::string::npos) << told;
        }
        EXPECT_EQ(FolderListing(dir / "out"), c.written);
    }
}

// A photo already in the destination that its owner made read-only is not
// replaced, even after Yes to the question: the run names the photo whose copy
// could not be written, the protected file keeps its bytes and its mode, and
// the other photo is converted.
TEST(ImageConverterDialog, AReadOnlyFileInTheDestinationIsNotReplaced)
{
    uitest::PrivateRegistry registry;
    TempDir dir { "converter-readonly" };
    MakeConverterPhoto(dir / "photos/kept.jpg", 320, 240);
    MakeConverterPhoto(dir / "photos/fresh.jpg", 320, 240);
    std::filesystem::create_directories(dir / "out");
    const std::string protectedPath = dir / "out/kept.jpg";
    MakeConverterPhoto(protectedPath, 40, 30);
    ASSERT_EQ(::chmod(protectedPath.c_str(), 0444), 0);
    const std::string protectedBytes = TempDir::Read(protectedPath);
    uitest::PrivateRegistry::SetUserString(ImageConverterDlg::kSettingsKey, "FolderList", (dir / "out").c_str());

    WrapCoreList items;
    AddPhotoItem(items, dir / "photos/kept.jpg");
    AddPhotoItem(items, dir / "photos/fresh.jpg");
    ImageConverterDlg dialog;
    dialog.SetSourceItems(&items);
    std::string question, told;
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            PressKeyIn(dialog.GetDlgItem(IDC_CONV_DEST), VK_UP);
            return true;
        },
        OkOnceDestinationIs(dialog, dir / "out"),
        [&] {
            HWND asked = DialogAbove(dialog);
            if (!asked)
                return false;
            question = uitest::WindowText(::GetDlgItem(asked, IDC_INFO_TEXT));
            ClickIn(asked, IDYES);
            return true;
        },
        [&] {
            HWND box = DialogAbove(dialog);
            if (!box || dialog.GetProgressDialog() || uitest::WindowText(box).empty())
                return false;
            for (HWND part = ::GetWindow(box, GW_CHILD); part; part = ::GetWindow(part, GW_HWNDNEXT))
                told += uitest::WindowText(part) + "|";
            ::PostMessage(box, WM_COMMAND, IDOK, 0);
            return true;
        },
    });
    EXPECT_EQ(result, IDOK) << "the other photo was converted";
    EXPECT_NE(question.find("kept.jpg"), std::string::npos) << question;
    EXPECT_NE(told.find("kept.jpg"), std::string::npos) << "the photo not converted is named: " << told;
    EXPECT_EQ(told.find("fresh.jpg"), std::string::npos) << told;
    const std::string cause = WithSystemCause("", ERROR_ACCESS_DENIED).substr(2); // the system's words
    ASSERT_FALSE(cause.empty());
    EXPECT_NE(told.find(cause), std::string::npos)
        << "the user learns why, to mend it: " << told;
    EXPECT_TRUE(TempDir::Read(protectedPath) == protectedBytes) << "the read-only file was replaced";
    EXPECT_EQ(std::filesystem::status(protectedPath).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::group_read
                  | std::filesystem::perms::others_read);
    EXPECT_EQ(FolderListing(dir / "out"), (std::vector<std::string> { "fresh.jpg", "kept.jpg" }));
    EXPECT_EQ(ConvertedSize(dir / "out/fresh.jpg").cx, 320);
}

TEST(ImageConverterDialog, NumberFieldsKeepToTheirRanges)
{
    uitest::PrivateRegistry registry;
    StoreSetting("ChangeSize", 1);
    StoreSetting("ChangeSizeType", 1);
    ImageConverterDlg dialog;
    std::string width, percent;
    bool percentEnabled = true, boxEnabled = false;
    EXPECT_EQ(uitest::RunModal(dialog, {
                  [&] {
                      boxEnabled = dialog.GetDlgItem(IDC_CONV_WIDTH)->IsWindowEnabled();
                      uitest::TypeInto(dialog.GetSafeHwnd(), IDC_CONV_WIDTH, "5000");
                      width = ItemText(dialog, IDC_CONV_WIDTH);
                      uitest::ClickItem(dialog, IDC_CONV_BY_PERCENT);
                      return true;
                  },
                  [&] {
                      percentEnabled = dialog.GetDlgItem(IDC_CONV_PERCENT)->IsWindowEnabled();
                      uitest::TypeInto(dialog.GetSafeHwnd(), IDC_CONV_PERCENT, "");
                      percent = ItemText(dialog, IDC_CONV_PERCENT);
                      uitest::ClickItem(dialog, IDCANCEL);
                      return true;
                  },
              }),
              IDCANCEL);
    EXPECT_TRUE(boxEnabled);
    EXPECT_TRUE(percentEnabled);
    EXPECT_EQ(width, "4000");
    EXPECT_EQ(percent, "1");
}

TEST(ImageConverterOptions, JpegQualityFollowsPresetAndTrackBar)
{
    EXPECT_EQ(JpegQualityDlg::PresetFor(1), 0);
    EXPECT_EQ(JpegQualityDlg::PresetFor(5), 2);
    EXPECT_EQ(JpegQualityDlg::PresetFor(10), 3);

    JpegQualityDlg quality;
    quality.SetQuality(3);
    int shownPreset = -1;
    std::string shownValue;
    EXPECT_EQ(uitest::RunModal(quality, {
                  [&] {
                      shownPreset = static_cast<int>(quality.SendDlgItemMessage(IDC_JPEG_QUALITY_PRESET, CB_GETCURSEL, 0, 0));
                      shownValue = ItemText(quality, IDC_JPEG_QUALITY_VALUE);
                      uitest::SaveDialogPicture(quality, "converter-jpeg-quality");
                      // The track bar's End key goes to the best quality.
                      PressKeyIn(quality.GetDlgItem(IDC_JPEG_QUALITY_SLIDER), VK_END);
                      return true;
                  },
                  [&] {
                      if (quality.GetQuality() != 10)
                          return false;
                      uitest::ClickItem(quality, IDOK);
                      return true;
                  },
              }),
              IDOK);
    EXPECT_EQ(shownPreset, 1);
    EXPECT_EQ(shownValue, "3");
    EXPECT_EQ(quality.GetQuality(), 10);

    TiffCompressionDlg tiff;
    tiff.SetMode(1);
    bool lzwShown = false;
    EXPECT_EQ(uitest::RunModal(tiff, {
                  [&] {
                      lzwShown = tiff.IsDlgButtonChecked(IDC_TIFF_LZW) == BST_CHECKED;
                      uitest::SaveDialogPicture(tiff, "converter-tiff-compression");
                      uitest::ClickItem(tiff, IDC_TIFF_NONE);
                      return true;
                  },
                  [&] {
                      uitest::ClickItem(tiff, IDOK);
                      return true;
                  },
              }),
              IDOK);
    EXPECT_TRUE(lzwShown);
    EXPECT_EQ(tiff.GetMode(), 0);
}

} // namespace

// Photos converted into their own folder in their own format (the dialog's
// first choice for JPEGs), also when that folder is reached through a link,
// would be replaced by their copies: no question is asked that a "Yes to all"
// could answer for them; the user is told which, nothing is written, every
// photo keeps its bytes, and the dialog stays open for another folder.
TEST(ImageConverterDialog, APhotoOfTheBatchIsNeverWrittenOver)
{
    struct Case {
        const char* name;
        bool throughLink;
    } cases[] = { { "its own folder", false }, { "its own folder through a link", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uitest::PrivateRegistry registry;
        TempDir dir { "converter-own-folder" };
        WrapCoreList items;
        std::vector<std::string> before;
        for (const char* name : { "first.jpg", "second.jpg" }) {
            MakeConverterPhoto(dir / ("photos/" + std::string(name)), 320, 240);
            AddPhotoItem(items, dir / ("photos/" + std::string(name)));
            before.push_back(TempDir::Read(dir / ("photos/" + std::string(name))));
        }
        std::string destination = dir / "photos";
        if (c.throughLink) {
            std::filesystem::create_directory_symlink(dir / "photos", dir / "link");
            destination = dir / "link";
            uitest::PrivateRegistry::SetUserString(ImageConverterDlg::kSettingsKey, "FolderList",
                                                   destination.c_str());
        }
        StoreSetting("ChangeSize", 1);
        StoreSetting("ChangeSizePercent", 25);

        ImageConverterDlg dialog;
        dialog.SetSourceItems(&items);
        std::string told;
        bool openAfter = false;
        const INT_PTR result = uitest::RunModal(dialog, {
            [&] {
                if (c.throughLink)
                    PressKeyIn(dialog.GetDlgItem(IDC_CONV_DEST), VK_UP);
                return true;
            },
            OkOnceDestinationIs(dialog, destination),
            [&] {
                HWND box = DialogAbove(dialog);
                if (!box)
                    return false;
                for (HWND part = ::GetWindow(box, GW_CHILD); part; part = ::GetWindow(part, GW_HWNDNEXT))
                    told += uitest::WindowText(part) + "|";
                lum::user::SaveTestPicture(lum::user::GrabWindowPixels(box), "converter-photo-in-the-way");
                ::PostMessage(box, WM_COMMAND, ::GetDlgItem(box, IDC_INFO_TEXT) ? IDYES : IDOK, 0);
                return true;
            },
            [&] {
                if (DialogAbove(dialog) || dialog.GetProgressDialog())
                    return false;
                openAfter = true;
                uitest::ClickItem(dialog, IDCANCEL);
                return true;
            },
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(openAfter) << "the dialog stays open for another folder";
        EXPECT_EQ(told.find("already exists"), std::string::npos) << "no question to answer yes to: " << told;
        EXPECT_NE(told.find("first.jpg"), std::string::npos) << told;
        EXPECT_NE(told.find("second.jpg"), std::string::npos) << told;
        EXPECT_EQ(FolderListing(dir / "photos"), (std::vector<std::string> { "first.jpg", "second.jpg" }));
        EXPECT_EQ(TempDir::Read(dir / "photos/first.jpg"), before[0]);
        EXPECT_EQ(TempDir::Read(dir / "photos/second.jpg"), before[1]);
        EXPECT_EQ(StoredDWORD("ImageConvertFormat", 7), 7u) << "nothing stored";
    }
}
