/*
 * Checks the size limit of a merged file and the test that decides whether more bytes still fit,
 * at the limit itself and with very large additions.
 */
#include "merge/size_limit.h"

#include <gtest/gtest.h>

namespace {

TEST(SizeLimit, AMergedFileMayReachButNotPass2GiBLessOne) {
    constexpr std::uint64_t limit = 0x7FFFFFFFu;
    EXPECT_EQ(merge::merged_file_limit(), limit);
    struct Case {
        std::uint64_t merged;
        std::uint64_t added;
        bool fits;
    };
    // In the last case a plain 64-bit sum would be 0 and seem to fit.
    const Case cases[] = {
        {0, 0, true},
        {0, limit, true},
        {limit, 0, true},
        {limit - 100, 100, true},
        {limit - 100, 101, false},  // 2^31
        {limit, 1, false},
        {0, limit + 1, false},
        // A corrupt text length of 0xFFFFFF00, and one that would wrap 64 bits.
        {10, 0xFFFFFF00u, false},
        {1, ~std::uint64_t{0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(merge::fits_limit(c.merged, c.added, limit), c.fits)
            << c.merged << " + " << c.added;
    }
}

}  // namespace
