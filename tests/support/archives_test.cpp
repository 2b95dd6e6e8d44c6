// Packages made by the real archivers and by hand, read back with the real
// readers (unzip, arj, lhasa, bsdtar); and what those readers do with members
// that no archiver would store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iostream>

#include "support/archive_tools.h"
#include "support/hand_archives.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"

namespace testsupport {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 0x7F can have.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A packet that exercises the stored-data paths: every byte value, and more than one block.
FileSet archive_payload() {
    // 70000 bytes is more than 65535, so the size does not fit in 16 bits. As 7 is odd, i * 7
    // modulo 256 runs through all 256 values before it repeats: 0, 7, 14 and so on, with i = 37
    // giving 259 - 256 = 3.
    Bytes all(70000);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<std::uint8_t>((i * 7) % 256);
    }
    FileSet files = build_packet(small_packet());
    // Adds the member, or replaces the one the packet already has under that name.
    files["MYBBS.DAT"] = all;
    return files;
}

// Checks only that the expected files are there with the right bytes. A surplus member goes
// unnoticed here; the callers catch it by comparing the listing.
void expect_extracted(const FileSet& files, const std::filesystem::path& dir, bool lower_names) {
    for (const auto& [name, bytes] : files) {
        const std::string stored = lower_names ? lower(name) : name;
        EXPECT_EQ(read_file(dir / stored), bytes) << stored;
    }
}

// The kind is the test parameter, so a missing archiver skips the runs for that kind and leaves
// the others alone.
class RealArchive : public MgxTest, public ::testing::WithParamInterface<ArchiveKind> {
  protected:
    void SetUp() override { require_archivers({GetParam()}); }
};

TEST_P(RealArchive, PacksListsAndExtracts) {
    const ArchiveKind kind = GetParam();
    const FileSet files = archive_payload();
    const auto archive = dir_.put_package(kind, "MYBBS.SU0", files);
    // Nothing but the package may remain, so this also checks that pack_files removed its stage.
    // It has to come before the extraction, which adds the out directory.
    EXPECT_EQ(list_tree(dir_.work()), std::vector<std::string>{"MYBBS.SU0"});
    std::vector<std::string> listed = list_archive(kind, archive);
    std::vector<std::string> expected;
    for (const auto& [name, bytes] : files) {
        expected.push_back(kind == ArchiveKind::lha ? lower(name) : name);
    }
    // Both sides are sorted because the test is about which names are stored, not about the order
    // in which a reader lists them.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    const RunResult extracted = extract_archive(kind, archive, dir_.work() / "out");
    EXPECT_EQ(extracted.exit_status, 0) << extracted.output_text() << extracted.errors_text();
    expect_extracted(files, dir_.work() / "out", kind == ArchiveKind::lha);
}

// There is no RAR packer; RAR is covered by HandArchive.
INSTANTIATE_TEST_SUITE_P(, RealArchive,
                         ::testing::Values(ArchiveKind::zip, ArchiveKind::arj, ArchiveKind::lha),
                         [](const auto& p) { return std::string(kind_name(p.param)); });

// The name becomes the suffix of the test's name, so it must be unique and made of letters and
// digits. The level is read for LHA only; the other kinds carry 0.
struct HandCase {
    const char* name;
    ArchiveKind kind;
    int lha_level;
};

Bytes hand_written(const HandCase& c, const std::vector<Member>& members) {
    return c.kind == ArchiveKind::lha ? hand_lha(members, c.lha_level)
                                      : hand_archive(c.kind, members);
}

// LHA appears twice because its header levels differ in how lhasa shows the names: lower case for
// level 0, as stored for level 2.
const HandCase k_hand_cases[] = {
    {"zip", ArchiveKind::zip, 0},  {"arj", ArchiveKind::arj, 0}, {"lha0", ArchiveKind::lha, 0},
    {"lha2", ArchiveKind::lha, 2}, {"rar", ArchiveKind::rar, 0},
};

class HandArchive : public MgxTest, public ::testing::WithParamInterface<HandCase> {
  protected:
    void SetUp() override { require_archivers({GetParam().kind}); }
};

TEST_P(HandArchive, RealReaderListsAndExtractsOrdinaryMembers) {
    const HandCase& c = GetParam();
    const FileSet files = archive_payload();
    const auto archive = dir_.put_file("MYBBS.MO1", hand_written(c, members_of(files)));
    // lhasa lower-cases all-capital names from DOS-style (level 0) headers.
    const bool lower_names = c.kind == ArchiveKind::lha && c.lha_level == 0;
    std::vector<std::string> listed = list_archive(c.kind, archive);
    std::vector<std::string> expected;
    for (const auto& [name, bytes] : files) {
        expected.push_back(lower_names ? lower(name) : name);
    }
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    const RunResult extracted = extract_archive(c.kind, archive, dir_.work() / "out");
    EXPECT_EQ(extracted.exit_status, 0) << extracted.output_text() << extracted.errors_text();
    expect_extracted(files, dir_.work() / "out", lower_names);
    if (c.kind == ArchiveKind::arj) {
        // A second opinion from arj itself: its t command tests the archive's integrity without
        // unpacking it.
        const RunResult tested = dir_.run("/usr/bin/arj", {"t", "-i", archive.string()});
        EXPECT_EQ(tested.exit_status, 0) << tested.output_text();
    }
}

// What one reader made of one hostile member, for the record (MGX's own handling of such
// members is tested with MGX): its exit status and what it left beside the archive.
std::string describe_outcome(const MgxTestDir& scratch, const RunResult& extracted,
                             const std::string& absolute) {
    // Gives, for example, "status 0, left: x x/MYBBS.MIX -> OTHER.MIX".
    std::string outcome = "status " + std::to_string(extracted.exit_status) + ", left:";
    for (const std::string& name : list_tree(scratch.work())) {
        // The package itself lies in the same directory and is no result of the extraction.
        if (name == "MYBBS.MO1") {
            continue;
        }
        outcome += " " + name;
        std::error_code error;
        // With the error_code overload a name that is not a link sets error and does not throw, so
        // only links get an arrow.
        const auto target = std::filesystem::read_symlink(scratch.work() / name, error);
        if (!error) {
            outcome += " -> " + target.string();
        }
    }
    // This path lies outside the scratch directory and is the same for each member of a test, so a
    // file found there is removed, or the next member would be reported as having written it.
    if (std::filesystem::exists(absolute)) {
        outcome += " and wrote " + absolute;
        std::filesystem::remove(absolute);
    }
    return outcome;
}

// Mostly a log: what the readers do with these names and links is printed and not asserted, and
// their exit status may be anything. Only the nested path has a required result.
TEST_P(HandArchive, RecordsWhatTheReaderDoesWithHostileMembers) {
    const HandCase& c = GetParam();
    // Points into this test's own directory, so a reader that follows the absolute name writes
    // there and not somewhere in the system.
    const std::string absolute = (dir_.root() / "abs" / "path").string();
    // Three plain files with a path for a name, then three links, which carry a target and no
    // data.
    const std::vector<Member> hostile = {
        {"../evil", to_bytes("evil"), false, {}},
        {absolute, to_bytes("absolute"), false, {}},
        {"sub/dir/file", to_bytes("nested"), false, {}},
        {"MYBBS.DAT", {}, true, "/etc/passwd"},
        {"MYBBS.FTI", {}, true, "../outside"},
        {"MYBBS.MIX", {}, true, "OTHER.MIX"},
    };
    for (const Member& member : hostile) {
        // One member an archive, so a reader that gives up on one hides nothing else.
        MgxTestDir scratch;
        const auto archive = scratch.put_file("MYBBS.MO1", hand_written(c, {member}));
        std::cout << "[hostile] " << c.name << " | " << member.name
                  << (member.is_symlink ? " -> " + member.link_target : "") << " | listed:";
        for (const std::string& name : list_archive(c.kind, archive)) {
            std::cout << " '" << name << "'";
        }
        // Extracted one level below the work directory, so that a file written to ../evil lands
        // beside the package, where describe_outcome lists it.
        const RunResult extracted = extract_archive(c.kind, archive, scratch.work() / "x");
        std::cout << " | " << describe_outcome(scratch, extracted, absolute) << '\n';
        // A subdirectory is an ordinary thing to store, so each reader must unpack this member
        // whole.
        if (member.name == "sub/dir/file") {
            EXPECT_EQ(read_file(scratch.work() / "x/sub/dir/file"), to_bytes("nested"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, HandArchive, ::testing::ValuesIn(k_hand_cases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace testsupport
