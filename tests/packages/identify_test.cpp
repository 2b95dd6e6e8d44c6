/*
 * Checks the small decisions taken around running an archiver: the kind told from header bytes,
 * its display name, the time limit, whether its program can be found and the disk space to ask
 * for. Most tests only compare return values with tables or worked figures. Two depend on outside
 * state: the availability test replaces PATH for the whole process and puts it back, and the
 * 64-bit space test reads the log line that the size check leaves in its test directory.
 */
#include "packages/identify.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "packages/archiver_kind.h"
#include "packages/packers.h"
#include "support/test_dir.h"

namespace {

TEST(KindFromHeader, RecognisesTheFourSignatures) {
    struct Case {
        std::vector<std::uint8_t> header;
        std::uint8_t kind;
    };
    // The LHA mark is looked for at offset 2, so it can overlap a signature at offset 0. The
    // one-byte and empty headers need a length check before any byte is compared.
    const Case cases[] = {
        {{'P', 'K', 3, 4}, 1},
        {{0x60, 0xEA, 0, 0}, 2},
        {{'R', 'a', 'r', '!'}, 3},
        {{0x25, 0x00, '-', 'l', 'h', '5', '-'}, 4},
        // The LHA test comes last and wins.
        {{'P', 'K', '-', 'l'}, 4},
        {{0x60, 0xEA, '-', 'l'}, 4},
        {{'R', 'A', 'R', '!'}, 0},
        {{'K', 'P', 0, 0}, 0},
        {{'P'}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run::packer_kind_number(packages::kind_from_header(c.header)), c.kind);
    }
}

TEST(PackerTypeName, NamesEachKind) {
    EXPECT_STREQ(packages::kind_name(static_cast<run::PackerKind>(0)), "???");
    EXPECT_STREQ(packages::kind_name(static_cast<run::PackerKind>(1)), "ZIP");
    EXPECT_STREQ(packages::kind_name(static_cast<run::PackerKind>(2)), "ARJ");
    EXPECT_STREQ(packages::kind_name(static_cast<run::PackerKind>(3)), "RAR");
    EXPECT_STREQ(packages::kind_name(static_cast<run::PackerKind>(4)), "LZH");
    // A number without a kind gets the same text as kind 0.
    EXPECT_STREQ(packages::kind_name(static_cast<run::PackerKind>(9)), "???");
}

TEST(PackerTimeLimit, BaseFromTheEnvironmentOnlyWhenAPositiveNumber) {
    struct Case {
        const char* setting;
        unsigned base;
    };
    // The whole text must be digits, so "12s" and " 7" fall back to 60. 4294967295 is the largest
    // 32-bit value; one more falls back instead of wrapping to 0.
    const Case cases[] = {{nullptr, 60},     {"", 60},   {"1", 1},
                          {"300", 300},      {"0", 60},  {"-5", 60},
                          {"12s", 60},       {" 7", 60}, {"4294967295", 4294967295u},
                          {"4294967296", 60}};
    for (const Case& c : cases) {
        EXPECT_EQ(packages::time_limit_base(c.setting), c.base)
            << (c.setting ? c.setting : "unset");
    }
}

TEST(PackerTimeLimit, SixtySecondsPlusTwoPerMebibyte) {
    // Each mebibyte begun counts in full: one byte gives 60 + 2, ten mebibytes give 60 + 10 * 2 =
    // 80.
    EXPECT_EQ(packages::packer_time_limit(0), 60u);
    EXPECT_EQ(packages::packer_time_limit(1), 62u);
    EXPECT_EQ(packages::packer_time_limit(10u << 20), 80u);
}

TEST(PackerAvailable, KindZeroAlwaysAndOthersByPath) {
    EXPECT_TRUE(packages::packer_available(run::PackerKind::unknown, packages::Side::pack));
    // Copied into a string, because setenv may invalidate the pointer getenv returned.
    const std::string saved = getenv("PATH");
    setenv("PATH", "/nonexistent", 1);
    for (unsigned kind = 1; kind <= 4; ++kind) {
        EXPECT_FALSE(
            packages::packer_available(static_cast<run::PackerKind>(kind), packages::Side::unpack))
            << kind;
        EXPECT_FALSE(
            packages::packer_available(static_cast<run::PackerKind>(kind), packages::Side::pack))
            << kind;
    }
    setenv("PATH", saved.c_str(), 1);
}

class SpaceRequest : public testsupport::InTestDir {};

TEST_F(SpaceRequest, IsComputedInSixtyFourBits) {
    // Bases near the 32-bit limit would wrap the old request to a small figure.
    const std::uint64_t bases = std::uint64_t{0xFFFFFFFFu} + 0xFFFFFFFFu;
    // Sixteen times the first figure plus twice the bases: 17179869184 + 17179869180 =
    // 34359738364.
    const std::uint64_t request = packages::space_request(std::uint64_t{1} << 30, bases, 0, 0);
    EXPECT_EQ(request, 34359738364u);
    // This call writes the log line read below, so it must come first.
    const bool too_large = packages::package_too_large(request);
    const std::string text = dir_.read_text("MGX.LOG");
    ASSERT_EQ(text.rfind("FreeDisk = ", 0), 0u) << text;
    const std::size_t end = text.find(", Request = 34359738364\n");
    ASSERT_NE(end, std::string::npos) << text;
    // The prefix "FreeDisk = " is 11 characters long. Free space differs by machine, so the
    // expected verdict is worked out from the logged figure; exactly as much free as requested
    // still counts as too large.
    const std::uint64_t free_bytes = std::stoull(text.substr(11, end - 11));
    EXPECT_EQ(too_large, free_bytes <= 34359738364u);
}

// The members' declared total counts where it is larger than today's figure
// (a small archive that unpacks to much more), and a copy of the package on top.
TEST(SpaceRequestFigure, TheLargerOfTheOldFigureAndTheDeclaredTotalAndTheCopy) {
    // 16 * 1000 + 2 * 10 = 16020. The larger of this and the declared total is taken first, and
    // the copy is added afterwards: 16020 + 1000 = 17020.
    EXPECT_EQ(packages::space_request(1000, 10, 0, 0), 16020u);
    EXPECT_EQ(packages::space_request(1000, 10, 16020, 0), 16020u);
    EXPECT_EQ(packages::space_request(1000, 10, 500000000, 0), 500000000u);
    EXPECT_EQ(packages::space_request(1000, 10, 0, 1000), 17020u);
    EXPECT_EQ(packages::space_request(1000, 10, 500000000, 1000), 500001000u);
}

}  // namespace
