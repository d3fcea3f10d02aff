// The imaging library wrappers: an absent library, a present one with some
// entries missing (a fake built by the tests), and loading both.
#include "print/EpsonImaging.h"

#include <gtest/gtest.h>

namespace lum::print::test {
namespace {

TEST(EpsonImaging, WrappersForwardOrAnswerWhatIsMissing)
{
    // No "EpExifUtil" exists: every call of its wrappers says so, every time.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(BeginYccDecode(0, 0, 0), kLibraryMissing);
        EXPECT_EQ(GetYccLine(0, 0), kLibraryMissing);
        EXPECT_EQ(EndYccDecode(), kLibraryMissing);
    }
    // The fake "EPPIM2" beside the tests has two entries.
    EXPECT_EQ(EP_CreatePimHandle(3, 2), 7);
    EXPECT_EQ(EP_NotifyPIMMode(4, 5), 45);
    EXPECT_EQ(EP_DeletePimHandle(0), kEntryMissing);
    EXPECT_EQ(EP_SetCurrentPIMMode(0, 2), kEntryMissing);
    EXPECT_EQ(LoadEpsonImagingLibraries(), kLibraryMissing) << "one of the two is missing";
    EXPECT_EQ(EP_CreatePimHandle(1, 1), 3) << "loaded again on the next call";
    UnloadEpsonImagingLibraries();
}

} // namespace
} // namespace lum::print::test
