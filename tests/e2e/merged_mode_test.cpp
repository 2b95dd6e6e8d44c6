// The permissions of the merged package: what the user's mask gives a new
// file, whichever packer made it (zip leaves its temporary file 0600), or
// those of the older merged package it replaces.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "run_text.h"
#include "support/archive_kind.h"
#include "support/archive_tools.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"

namespace {

using e2e::set_age;
using e2e::small_packet;
using testsupport::ArchiveKind;
using testsupport::MgxTestDir;
using testsupport::RunResult;

// Runs mgx through /bin/sh, so that each run has its own umask, and then reads the permission bits
// of MYBBS.000. Both tests go through the same three packers, and each combination gets a fresh
// MgxTestDir, so no merged package is left over from the one before. The first test starts without
// a MYBBS.000, the second puts one there with an unusual mode.
class MergedMode : public testsupport::MgxTest {
  protected:
    void SetUp() override {
        testsupport::require_archivers({ArchiveKind::zip, ArchiveKind::arj, ArchiveKind::lha});
    }
};

struct Packer {
    const char* name;
    const char* switch_text;
};
constexpr Packer k_packers[] = {{"ZIP", "/PZ"}, {"ARJ", "/PA"}, {"LZH", "/PL"}};

// Keeps the permission, set-ID and sticky bits and drops the file type. A failed stat does not
// stop the test; info starts zeroed, so the result is then 0.
unsigned mode_of(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return static_cast<unsigned>(info.st_mode & 07777);
}

// mgx with `args` under the mask `umask` (octal text).
RunResult run_with_mask(const MgxTestDir& dir, const std::string& umask,
                        const std::vector<std::string>& args) {
    // The word after the script becomes $0 and the rest "$@". exec replaces the shell with mgx
    // under the new mask, and the quotes keep MYBBS.* from being expanded by the shell.
    std::vector<std::string> words = {"-c", "umask " + umask + "; exec \"$0\" \"$@\"",
                                      testsupport::mgx_binary()};
    words.insert(words.end(), args.begin(), args.end());
    return dir.run("/bin/sh", words);
}

TEST_F(MergedMode, NewMergedPackageGetsWhatTheMaskGivesANewFile) {
    struct Mask {
        const char* text;
        unsigned mode;
    };
    // A new file starts from 0666 and loses the mask's bits: 0666 under 027 gives 0640. A
    // temporary file's 0600 would match only the 077 row.
    const Mask masks[] = {{"022", 0644}, {"027", 0640}, {"077", 0600}, {"002", 0664}};
    for (const Packer& packer : k_packers) {
        for (const Mask& mask : masks) {
            MgxTestDir dir;
            dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                            testsupport::build_packet(small_packet()));
            const RunResult run = run_with_mask(dir, mask.text, {packer.switch_text, "MYBBS.*"});
            const std::string where = std::string(packer.name) + " umask " + mask.text;
            ASSERT_EQ(run.exit_status, 0) << where << run.log_text();
            EXPECT_EQ(mode_of(dir.work() / "MYBBS.000"), mask.mode) << where;
        }
    }
}

// Whether the search found the older one (and merged it) or not.
TEST_F(MergedMode, MergedPackageThatReplacesAnOlderOneKeepsItsMode) {
    for (const Packer& packer : k_packers) {
        // The first finds both packages, the second only MYBBS.SU2, so MYBBS.000 is then replaced
        // without being an input.
        for (const char* spec : {"MYBBS.*", "MYBBS.S*"}) {
            MgxTestDir dir;
            dir.put_package(ArchiveKind::zip, "MYBBS.000",
                            testsupport::build_packet(small_packet("MYBBS", 1)));
            set_age(dir.work() / "MYBBS.000", 0);
            ::chmod((dir.work() / "MYBBS.000").c_str(), 0604);
            dir.put_package(ArchiveKind::zip, "MYBBS.SU2",
                            testsupport::build_packet(small_packet("MYBBS", 2)));
            set_age(dir.work() / "MYBBS.SU2", 10);
            // Under 077 a new file would get 0600, so 0604 can only come from the replaced
            // package.
            const RunResult run = run_with_mask(dir, "077", {packer.switch_text, spec});
            const std::string where = std::string(packer.name) + " " + spec;
            ASSERT_EQ(run.exit_status, 0) << where << run.log_text();
            EXPECT_EQ(mode_of(dir.work() / "MYBBS.000"), 0604u) << where;
            EXPECT_TRUE(e2e::contains(run.log_text(),
                                      std::string("\nPak with ") + packer.name + ", return = 0\n"))
                << where;
        }
    }
}

}  // namespace
