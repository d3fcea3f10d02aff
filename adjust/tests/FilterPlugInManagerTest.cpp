/*
 * Tests how FilterPlugInManager finds, orders, names and applies filters from a folder of
 * plug-ins. Most tests fill a temporary folder with chosen test libraries, build a host on it and
 * read the outcome through codes, indices and changed pixels. Files and permissions are put in
 * place before a host is constructed, and a new host is built after a change to the folder.
 * Filters keep their parsed values between calls, so ParseParams comes before ApplyFilter. The
 * last test uses the program's own host and depends on the machine hive that the shared test
 * environment writes.
 */
#include "AdjustTestSupport.h"

#include "adjust/FilterPlugInManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace lum::adjust;
using namespace lum::adjust::test;

namespace {

const std::vector<std::string> kPositionedFilters = { "IFTestA.so", "IFTestB.so", "IFTestC.so", "IFTestD.so",
                                                      "IFTestE.so" };

// Returns the display name and, if asked, the position. The size is what the host is told and must
// not exceed the 64 bytes of the buffer; a smaller one tests how the name is cut.
std::string NameOf(const FilterPlugInManager& host, uint32_t key, int* position = nullptr, int size = 64)
{
    char buffer[64] = {};
    const int result = host.GetFilterDisplayName(key, buffer, size);
    if (position)
        *position = result;
    return buffer;
}

std::vector<uint32_t> CodesInOrder(const FilterPlugInManager& host)
{
    std::vector<uint32_t> codes;
    // FindFilter takes an index as well as a code, so counting up gives the filters in the host's
    // order.
    for (int i = 0; i < host.GetFilterCount(); ++i)
        codes.push_back(host.FindFilter(static_cast<uint32_t>(i))->GetId());
    return codes;
}

TEST(FilterPlugInManager, NameLibraryOrdersByPositionAndDropsTakenAndOutOfRangePositions)
{
    TempFolder folder;
    CopyTestPlugIns(folder, kPositionedFilters);
    CopyTestPlugIns(folder, { "FResource.so" });
    // FResource.so supplies the names and positions. Of the five filters only those at 1 and 3
    // survive, and E comes before A although it is loaded later.
    FilterPlugInManager host(folder.String());

    // Positions: A "POS3" 3, B "PS3B" 3 (taken by A, found first), C 0, D 300, E 1.
    EXPECT_EQ(CodesInOrder(host), (std::vector<uint32_t> { MakeFilterCode("POS1"), MakeFilterCode("POS3") }));
    for (const char* dropped : { "PS3B", "POS0", "P300" })
        EXPECT_EQ(host.FindFilter(FilterCodeOf(dropped)), nullptr) << dropped;
    EXPECT_EQ(host.FindFilter(2), nullptr);

    int position = 0;
    EXPECT_EQ(NameOf(host, MakeFilterCode("POS3"), &position), "Name of POS3");
    EXPECT_EQ(position, 3);
    // By index the filter's own code is asked for.
    EXPECT_EQ(NameOf(host, 0, &position), "Name of POS1");
    EXPECT_EQ(position, 1);
    // A code with no filter behind it is still asked of the name library.
    EXPECT_EQ(NameOf(host, MakeFilterCode("NONE"), &position), "Name of NONE");
    EXPECT_EQ(position, 7);
}

TEST(FilterPlugInManager, WithoutNameLibraryKeepsLoadOrderAndNamesEveryFilterUnknown)
{
    TempFolder folder;
    CopyTestPlugIns(folder, kPositionedFilters);
    FilterPlugInManager host(folder.String());

    // Nothing is dropped here: without positions there is neither a clash nor a range to fall out
    // of.
    EXPECT_EQ(CodesInOrder(host),
              (std::vector<uint32_t> { MakeFilterCode("POS3"), MakeFilterCode("PS3B"), MakeFilterCode("POS0"),
                                       MakeFilterCode("P300"), MakeFilterCode("POS1") }));
    int position = -1;
    EXPECT_EQ(NameOf(host, MakeFilterCode("P300"), &position), "Unknown Filter");
    EXPECT_EQ(position, 0);
    // Eight bytes hold seven characters and the terminator, which cuts "Unknown Filter" to
    // "Unknown".
    EXPECT_EQ(NameOf(host, MakeFilterCode("NONE"), &position, 8), "Unknown");
    EXPECT_EQ(position, 0);
}

TEST(FilterPlugInManager, FindFilterPrefersCodesThenIndices)
{
    TempFolder folder;
    CopyTestPlugIns(folder, { "IFTestA.so", "IFTestE.so", "FResource.so" });
    FilterPlugInManager host(folder.String());

    ASSERT_EQ(host.GetFilterCount(), 2);
    // E has position 1 and A position 3, so A, whose code is POS3, sits at index 1, and asking by
    // code or by index must return the same object.
    EXPECT_EQ(host.FindFilter(1)->GetId(), MakeFilterCode("POS3"));
    EXPECT_EQ(host.FindFilter(MakeFilterCode("POS3")), host.FindFilter(1));
    EXPECT_EQ(host.FindFilter(MakeFilterCode("ZZZZ")), nullptr);
    EXPECT_STREQ(host.GetFilterText(MakeFilterCode("POS3")), "POS3 ADD1;");
    EXPECT_EQ(host.GetFilterText(MakeFilterCode("ZZZZ")), nullptr);
}

TEST(FilterPlugInManager, SkipsLibrariesThatFailToLoadLackTheEntryOrSpeakAnotherVersion)
{
    TempFolder folder;
    CopyTestPlugIns(folder, { "IFBadVersion.so", "IFNoEntry.so", "IFTestA.so" });
    std::ofstream(folder.Path() / "IFJunk.so") << "not a shared object";
    std::filesystem::create_directory(folder.Path() / "IFFolder.so");
    // Plug-ins cut short (a copy or an update broken off): the dynamic linker
    // maps what the file no longer holds, and touching it killed the program.
    for (const std::uintmax_t length : { 64, 3000 }) {
        // IFTestB has a code of its own, PS3B, so a cut copy that got loaded would raise the count
        // above 1.
        const std::string name = "IFCut" + std::to_string(length) + ".so";
        std::filesystem::copy_file(std::filesystem::path(LUM_TEST_FILTER_DIR) / "IFTestB.so", folder.Path() / name);
        std::filesystem::resize_file(folder.Path() / name, length);
    }
    FilterPlugInManager host(folder.String());

    ASSERT_EQ(host.GetFilterCount(), 1);
    TImage a = SolidImage(3, 2, 10, 20, 30);
    TImage b;
    ASSERT_TRUE(host.FindFilter(MakeFilterCode("POS3"))->ParseParams("POS3 ADD5;"));
    EXPECT_NE(host.ApplyFilter(MakeFilterCode("POS3"), &a, &b, 0x10000), 0);
    // The last pixel's red was 30, so ADD5 makes it 35: the one good plug-in still works beside
    // the bad ones.
    EXPECT_EQ(PixelAt(b, 2, 1)[2], 35);
}

TEST(FilterPlugInManager, LoadsNothingWithoutAnAbsoluteFolderEvenFromTheCurrentOne)
{
    TempFolder folder;
    CopyTestPlugIns(folder, { "IFTestA.so", "FResource.so" });
    const std::filesystem::path before = std::filesystem::current_path();
    // The process moves into the plug-in folder, so a host that took an empty or relative path as
    // the current folder would find both libraries.
    std::filesystem::current_path(folder.Path());
    FilterPlugInManager none("");
    FilterPlugInManager relative(".");
    // Moved back before the first check, so that the temporary folder is not the current one when
    // it is removed.
    std::filesystem::current_path(before);

    for (const FilterPlugInManager* host : { &none, &relative }) {
        EXPECT_EQ(host->GetFilterCount(), 0);
        EXPECT_EQ(host->FindFilter(0), nullptr);
        EXPECT_EQ(host->GetFilterText(MakeFilterCode("POS3")), nullptr);
        TImage a = SolidImage(2, 2, 1, 2, 3);
        TImage b = SolidImage(5, 5, 9, 9, 9);
        // The call reports failure with 0 but still turns b, 5 by 5 before, into a 2 by 2 copy of
        // a.
        EXPECT_EQ(host->ApplyFilter(MakeFilterCode("POS3"), &a, &b, 0x10000), 0);
        EXPECT_TRUE(SamePixels(a, b));
        EXPECT_EQ(host->ApplyFilterChain("POS3 ADD1;", &a, &b, 0x10000), &a);
    }
}

TEST(FilterPlugInManager, RefusesPlugInsThatOthersThanTheirOwnerMayWrite)
{
    namespace fs = std::filesystem;
    using fs::perms;
    TempFolder folder;
    CopyTestPlugIns(folder, { "IFTestA.so", "IFTestE.so", "FResource.so" });
    fs::permissions(folder.Path(), perms::owner_all | perms::group_read | perms::group_exec | perms::others_read
                                       | perms::others_exec);
    EXPECT_EQ(FilterPlugInManager(folder.String()).GetFilterCount(), 2) << "a folder only its owner writes";

    // Each write bit is added alone and taken away again, so a refusal in the second round is due
    // to its own bit.
    for (const perms writable : { perms::group_write, perms::others_write }) {
        fs::permissions(folder.Path(), writable, fs::perm_options::add);
        FilterPlugInManager host(folder.String());
        EXPECT_EQ(host.GetFilterCount(), 0) << "a folder writable by others: " << static_cast<int>(writable);
        EXPECT_EQ(NameOf(host, MakeFilterCode("POS3")), "Unknown Filter") << "nor its name library";
        fs::permissions(folder.Path(), writable, fs::perm_options::remove);
    }

    // One library writable by others is skipped; the name library too.
    fs::permissions(folder.Path() / "IFTestE.so", perms::group_write, fs::perm_options::add);
    fs::permissions(folder.Path() / "FResource.so", perms::others_write, fs::perm_options::add);
    {
        FilterPlugInManager host(folder.String());
        EXPECT_EQ(CodesInOrder(host), std::vector<uint32_t> { MakeFilterCode("POS3") });
        EXPECT_EQ(NameOf(host, MakeFilterCode("POS3")), "Unknown Filter");
    }

    // A link from a safe folder to a library in a folder anyone may write to.
    TempFolder open;
    CopyTestPlugIns(open, { "IFTestB.so" });
    fs::permissions(open.Path(), perms::all);
    // The link itself sits in a folder that only its owner may write, so a refusal must come from
    // the folder of its target.
    fs::create_symlink(open.Path() / "IFTestB.so", folder.Path() / "IFTestB.so");
    EXPECT_EQ(CodesInOrder(FilterPlugInManager(folder.String())), std::vector<uint32_t> { MakeFilterCode("POS3") });
    // Only the target folder's permissions change, and B then loads through the link. A and B
    // share position 3, but the name library is still refused, so both stay, in load order; E is
    // still writable by its group and stays out.
    fs::permissions(open.Path(), perms::owner_all);
    EXPECT_EQ(CodesInOrder(FilterPlugInManager(folder.String())),
              (std::vector<uint32_t> { MakeFilterCode("POS3"), MakeFilterCode("PS3B") }));
}

TEST(FilterPlugInManager, ApplyFilterShapesTheDestinationAndCopiesTheSourceOnFailure)
{
    TempFolder folder;
    CopyTestPlugIns(folder, { "IFTestA.so" });
    FilterPlugInManager host(folder.String());
    ImageFilter* filter = host.FindFilter(MakeFilterCode("POS3"));
    ASSERT_NE(filter, nullptr);

    // A destination of another size and depth is remade, never overrun.
    TImage source = SolidImage(7, 3, 100, 100, 100);
    TImage destination;
    destination.Create(2, 2, 32);
    ASSERT_TRUE(filter->ParseParams("POS3 ADD10;"));
    EXPECT_NE(host.ApplyFilter(MakeFilterCode("POS3"), &source, &destination, 0x10000), 0);
    EXPECT_EQ(destination.GetWidth(), 7);
    EXPECT_EQ(destination.GetBitCount(), 24);
    EXPECT_EQ(PixelAt(destination, 6, 2)[0], 110);

    // A failing filter leaves a copy of the source.
    ASSERT_TRUE(filter->ParseParams("POS3 FAIL;"));
    EXPECT_EQ(host.ApplyFilter(MakeFilterCode("POS3"), &source, &destination, 0x10000), 0);
    EXPECT_TRUE(SamePixels(source, destination));

    // A refused entry makes the next apply fail rather than reuse old values.
    ASSERT_TRUE(filter->ParseParams("POS3 ADD10;"));
    EXPECT_EQ(filter->ParseParams("POS3 ADD999;"), nullptr);
    EXPECT_EQ(host.ApplyFilter(MakeFilterCode("POS3"), &source, &destination, 0x10000), 0);
}

struct ChainCase {
    const char* text;
    bool resultIsA; // else b
    int added;      // to every byte of the result
};

TEST(FilterPlugInManager, ChainAppliesEntriesInTurnBetweenTheTwoImages)
{
    TempFolder folder;
    CopyTestPlugIns(folder, { "IFTestA.so", "IFTestE.so" });
    FilterPlugInManager host(folder.String());

    // Each applied entry writes from one image into the other, starting with a to b, so an odd
    // number of applied entries ends in b and an even number in a. Skipped, refused and failing
    // entries do not switch: in the third case POS3 goes to b, ZZZZ is passed over and POS1 comes
    // back to a, where a blue of 10 has become 10 + 1 + 2 = 13.
    const ChainCase cases[] = {
        { "POS3 ADD1;POS1 ADD2;", true, 3 },          // two entries: back in a
        { "POS1 ADD2;", false, 2 },                    // one entry: in b
        { "POS3 ADD1;ZZZZ X9;POS1 ADD2;", true, 3 },   // unknown code skipped
        { "ZZZZ X9", true, 0 },                        // unknown code to the end
        { "POS3 ADD1;POS1 FAIL;POS3 ADD5;", false, 1 }, // failing filter ends the walk
        { "POS3 ADD4", false, 4 },                     // last entry without ";"
        { "POS3 ADD4;PO", false, 4 },                  // stray characters end the walk
        { "POS3 ADD4;POS1 BOGUS;POS3 ADD1;", false, 4 }, // refused entry ends the walk
        { "", true, 0 },
    };
    for (const ChainCase& c : cases) {
        TImage a = SolidImage(5, 3, 10, 20, 30);
        // Left empty: the first entry that is applied has to give b its size.
        TImage b;
        // An exact-size copy, so that a read past the text's end is caught by the sanitizers.
        const size_t length = std::strlen(c.text);
        auto text = std::make_unique<char[]>(length + 1);
        std::memcpy(text.get(), c.text, length + 1);
        TImage* result = host.ApplyFilterChain(text.get(), &a, &b, 0x10000);
        EXPECT_EQ(result, c.resultIsA ? &a : &b) << c.text;
        EXPECT_EQ(PixelAt(*result, 4, 2)[0], 10 + c.added) << c.text;
        EXPECT_EQ(PixelAt(*result, 0, 0)[2], 30 + c.added) << c.text;
    }
}

TEST(FilterPlugInManager, ProgramHostLoadsTheBuiltFiltersFromTheConfiguredRoot)
{
    // The folder comes from the RootPath value that the test environment writes before any test
    // runs.
    EXPECT_EQ(FilterPlugInManager::ConfiguredFolder(), LUM_FILTER_DIR);
    ASSERT_EQ(GetFilterCount(), 6);
    std::vector<uint32_t> codes;
    for (uint32_t i = 0; i < 6; ++i)
        codes.push_back(FindFilter(i)->GetId());
    EXPECT_EQ(codes, (std::vector<uint32_t> { MakeFilterCode("YBAL"), MakeFilterCode("GMMA"), MakeFilterCode("HLS "),
                                              MakeFilterCode("SHRP"), MakeFilterCode("REDE"),
                                              MakeFilterCode("AUTO") }));
    char name[64];
    // The returned position 2 agrees with Gamma's second place in the list above.
    EXPECT_EQ(GetFilterDisplayName(MakeFilterCode("GMMA"), name, sizeof name), 2);
    EXPECT_STREQ(name, "Gamma");
    EXPECT_STREQ(GetFilterText(MakeFilterCode("AUTO")), "AUTO;");
    // Every default command is one the filter itself accepts.
    for (uint32_t i = 0; i < 6; ++i) {
        const char* text = FindFilter(i)->GetDefaultCommand();
        // ParseParams returns where it stopped reading; the end of the text means that the whole
        // command, closing semicolon included, was used.
        EXPECT_EQ(FindFilter(i)->ParseParams(text), text + std::strlen(text)) << text;
    }
}

} // namespace
