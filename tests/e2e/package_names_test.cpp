// Package names that an archiver would expand, drop a part of or read as an
// option: every archiver reads the package under MGX's own fixed name, a
// second name of the very file the search found, so exactly the packages
// found are merged and, with /F, deleted. A package on another file system,
// or one the file system will not link, is copied; one that is gone by its
// turn is skipped with its line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "run_text.h"
#include "support/archive_tools.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"

namespace {

using e2e::contains;
using e2e::set_age;
using e2e::small_packet;
using testsupport::ArchiveKind;
using testsupport::Bytes;
using testsupport::RunResult;

// How often the text only package `variant` holds stands in the merged DAT.
int times_merged(const testsupport::FileSet& merged, const std::string& id, int variant) {
    const std::string dat =
        testsupport::to_string(merged.at(testsupport::replace_all(id, "d", "D") + ".DAT"));
    const std::string text = "Hello John, message " + std::to_string(variant) + ".";
    int count = 0;
    for (std::size_t at = dat.find(text); at != std::string::npos; at = dat.find(text, at + 1)) {
        ++count;
    }
    return count;
}

// What a kind's unpacker would open for a name without extension.
std::string fallback_extension(ArchiveKind kind) {
    return kind == ArchiveKind::zip ? ".ZIP" : kind == ArchiveKind::arj ? ".arj" : ".lzh";
}

// A file of the kind's first bytes that no unpacker can read.
Bytes unreadable(ArchiveKind kind) {
    const std::string start = kind == ArchiveKind::zip   ? "PK\x03\x04"
                              : kind == ArchiveKind::arj ? "\x60\xEA"
                                                         : std::string("\x20\x00-lh5-", 7);
    return testsupport::to_bytes(start + std::string(200, 'x'));
}

enum class Merged { tricky, both, none };

struct NameCase {
    const char* what;
    std::string tricky;   // package 1 (or an unreadable file)
    std::string sibling;  // package 2, a name an unpacker might open instead; may be empty
    std::string spec;
    Merged merged;
    bool tricky_readable = true;
    std::string id = "MYBBS";
};

std::vector<NameCase> name_cases(ArchiveKind kind) {
    return {
        {"a question mark", "in/MYBBS.T?2", "in/MYBBS.TX2", "in/MYBBS.T?2", Merged::both},
        {"a star", "in/MYBBS.W*3", "in/MYBBS.WZ3", "in/MYBBS.W*3", Merged::both},
        {"brackets", "in/MYBBS.[A]", "in/MYBBS.A", "in/MYBBS.[A]", Merged::tricky},
        {"a closing bracket", "in/MYBBS.A]", "in/MYBBS.A", "in/MYBBS.A]", Merged::tricky},
        {"a trailing dot", "in/MYBBS.", "in/MYBBS", "in/MYBBS.", Merged::both},
        {"no extension", "in/MYBBS", "in/MYBBS" + fallback_extension(kind), "in/MYBBS",
         Merged::tricky},
        {"no extension, unreadable", "in/MYBBS", "in/MYBBS" + fallback_extension(kind), "in/MYBBS",
         Merged::none, false},
        {"a leading dash", "./-d.ZIP", "", "./-d.*", Merged::tricky, true, "-d"},
        {"a blank", "in/MYBBS.A B", "in/MYBBS.A", "in/MYBBS.A B", Merged::tricky},
        {"a line end", "in/MYBBS.A\nB", "in/MYBBS.A", "in/MYBBS.A\nB", Merged::tricky},
    };
}

class PackageNames : public ::testing::TestWithParam<ArchiveKind> {
  protected:
    void SetUp() override { testsupport::require_archivers({GetParam()}); }
};

TEST_P(PackageNames, ExactlyThePackagesFoundAreMergedAndDeleted) {
    const ArchiveKind kind = GetParam();
    for (const NameCase& c : name_cases(kind)) {
        testsupport::MgxTestDir dir;
        const testsupport::FileSet packet = testsupport::build_packet(small_packet(c.id, 1));
        if (c.id.front() == '-') {
            // The packers here read such names as options; the unpacker never gets one.
            dir.put_file(c.tricky,
                         testsupport::hand_archive(kind, testsupport::members_of(packet)));
        } else if (c.tricky_readable) {
            dir.put_package(kind, c.tricky, packet);
        } else {
            dir.put_file(c.tricky, unreadable(kind));
        }
        set_age(dir.work() / c.tricky, 0);
        std::optional<Bytes> sibling;
        if (!c.sibling.empty()) {
            dir.put_package(kind, c.sibling, testsupport::build_packet(small_packet(c.id, 2)));
            set_age(dir.work() / c.sibling, 10);
            sibling = testsupport::read_file(dir.work() / c.sibling);
        }
        testsupport::RunOptions options;
        options.input = testsupport::to_bytes("y");
        const RunResult run = dir.run_mgx({"/F", c.spec}, options);
        const std::string where = std::string(kind_name(kind)) + ", " + c.what;
        const bool none = c.merged == Merged::none;
        // The ZIP and ARJ listings find the file damaged; libarchive cannot
        // tell, and lhasa takes it for an empty archive.
        const bool damaged = none && kind != ArchiveKind::lha;
        EXPECT_EQ(run.exit_status, damaged ? 250 : 0) << where << run.log_text();
        if (none) {
            EXPECT_TRUE(contains(
                run.log_text(),
                c.tricky + (damaged ? " is damaged, Skip\n" : " holds no complete packet, Skip\n")))
                << where << run.log_text();
        }
        // A line end in a name is shown as ^J, never a second line.
        EXPECT_TRUE(
            contains(run.log_text(),
                     "=== Coping " + testsupport::replace_all(c.tricky, "\n", "^J") + " ==="))
            << where;
        EXPECT_EQ(std::filesystem::exists(dir.work() / c.tricky), none) << where;
        if (sibling) {
            const bool kept = c.merged != Merged::both;
            EXPECT_EQ(std::filesystem::exists(dir.work() / c.sibling), kept) << where;
            if (kept) {
                EXPECT_EQ(testsupport::read_file(dir.work() / c.sibling), *sibling) << where;
            }
        }
        if (none) continue;
        const testsupport::FileSet merged =
            e2e::read_merged_package(dir, kind, c.id + ".000", true);
        EXPECT_EQ(times_merged(merged, c.id, 1), 1) << where;
        EXPECT_EQ(times_merged(merged, c.id, 2), c.merged == Merged::both ? 1 : 0) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PackageNames,
                         ::testing::Values(ArchiveKind::zip, ArchiveKind::arj, ArchiveKind::lha),
                         [](const auto& kind) { return std::string(kind_name(kind.param)); });

// The figure of the request line: the larger of 16 times the package's
// length and its declared total, and the length of a copy.
std::uint64_t request_of(const std::string& log) {
    const std::size_t at = log.find(", Request = ");
    return at == std::string::npos ? 0 : std::stoull(log.substr(at + 12));
}

// A package on another file system cannot be linked: it is copied, and the
// copy counts in the free-space request.
TEST(PackageCopies, APackageOnAnotherFileSystemIsCopiedAndTheCopyCounted) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    const std::filesystem::path shm = "/dev/shm";
    struct stat here {
    }, there{};
    if (::stat(dir.root().c_str(), &here) != 0 || ::stat(shm.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev) {
        GTEST_SKIP() << "needs /dev/shm on another file system than the test directory";
    }
    std::string elsewhere = (shm / "mgx-copy-XXXXXX").string();
    ASSERT_NE(::mkdtemp(elsewhere.data()), nullptr);
    const auto package =
        testsupport::pack_files(ArchiveKind::zip, std::filesystem::path(elsewhere) / "MYBBS.ZIP",
                                testsupport::build_packet(small_packet("MYBBS")));
    const std::uint64_t length = std::filesystem::file_size(package);
    testsupport::RunOptions options;
    options.input = testsupport::to_bytes("y");
    const RunResult run = dir.run_mgx({"/F", elsewhere + "/MYBBS.*"}, options);
    EXPECT_EQ(run.exit_status, 0) << run.log_text();
    EXPECT_EQ(request_of(run.log_text()), 17 * length) << run.log_text();
    EXPECT_TRUE(contains(run.log_text(), "/F request, " + elsewhere + "/MYBBS.ZIP is delete\n"));
    EXPECT_FALSE(std::filesystem::exists(package));
    EXPECT_EQ(e2e::read_merged_package(dir, ArchiveKind::zip).size(), 5u);
    std::filesystem::remove_all(elsewhere);
}

// Linux links another user's file only for one who may read and write it: a
// package the user may only read is copied.
TEST(PackageCopies, APackageTheFileSystemWillNotLinkIsCopied) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    if (!testsupport::can_run_as_nobody()) GTEST_SKIP() << "needs root to switch users";
    std::ifstream protection("/proc/sys/fs/protected_hardlinks");
    int protected_links = 0;
    if (!(protection >> protected_links) || protected_links != 1) {
        GTEST_SKIP() << "needs fs.protected_hardlinks = 1";
    }
    testsupport::MgxTestDir dir;
    const auto package = dir.put_package(ArchiveKind::zip, "MYBBS.ZIP",
                                         testsupport::build_packet(small_packet("MYBBS")));
    ::chmod(package.c_str(), 0644);
    dir.open_to_everyone();
    testsupport::RunOptions options;
    options.as_nobody = true;
    const RunResult run = dir.run_mgx({"MYBBS.*"}, options);
    EXPECT_EQ(run.exit_status, 0) << run.log_text();
    EXPECT_EQ(request_of(run.log_text()), 17 * std::filesystem::file_size(package));
    EXPECT_TRUE(contains(run.log_text(), "\n1 File(s) Process.\n"));
}

// Another run's /F, or the user, takes a package between the search and its
// turn: it is passed over with its line and the run goes on.
TEST(GonePackages, APackageGoneOrReplacedByItsTurnIsSkippedWithItsLine) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    struct Case {
        const char* what;
        const char* meanwhile;  // done to MYBBS.MO2 while the first package is unpacked
    };
    const Case cases[] = {
        {"deleted", "rm MYBBS.MO2"},
        {"replaced by another file", "cp MYBBS.MO2 ../other && mv ../other MYBBS.MO2"},
    };
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                        testsupport::build_packet(small_packet("MYBBS", 1)));
        dir.put_package(ArchiveKind::zip, "MYBBS.MO2",
                        testsupport::build_packet(small_packet("MYBBS", 2)));
        set_age(dir.work() / "MYBBS.SU1", 0);
        set_age(dir.work() / "MYBBS.MO2", 10);
        dir.make_fake_program(
            "PKUNZIP.EXE", std::string("if [ ! -e ../first ]; then : > ../first; ") + c.meanwhile +
                               "; fi; exec unzip -qq -o \"$2\" -d \"$3\"");
        testsupport::RunOptions options;
        options.path = dir.path_with_fakes();
        const RunResult run = dir.run_mgx({"MYBBS.*"}, options);
        EXPECT_EQ(run.exit_status, 0) << c.what << run.log_text();
        EXPECT_TRUE(contains(run.log_text(),
                             "\n=== Coping MYBBS.MO2 ===\nMYBBS.MO2 is gone, Skip\n"
                             "\n1 File(s) Process.\n"))
            << c.what << run.log_text();
        EXPECT_TRUE(contains(run.output_text(), "MYBBS.MO2 is gone, Skip\n")) << c.what;
    }
}

}  // namespace
