// The directory's faults, each with the lines a user meets, through the
// fault shim: a lock the file system cannot give or that fails otherwise, a
// work directory that cannot be examined, and the change of names failing
// twice, where the older merged package is kept under a name of its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fault_runs.h"
#include "support/archive_tools.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"

namespace {

namespace fs = std::filesystem;
using faults::Fault;
using faults::Injection;
using faults::Report;
using testsupport::ArchiveKind;
using testsupport::contains;
using testsupport::holds;
using testsupport::MgxTestDir;
using testsupport::RunResult;

constexpr const char* k_end_normal = "MGX: MGX 1.20 End Normal, Return Code = 0\n";

// An older merged package, merged whole, and a newer package, each with one
// area of messages of its own.
struct Scene {
    MgxTestDir dir;
    testsupport::Bytes older;
    Scene() {
        dir.put_package(ArchiveKind::zip, "MYBBS.000",
                        testsupport::build_packet(testsupport::small_packet("MYBBS", 1)));
        dir.put_package(ArchiveKind::zip, "MYBBS.SU2",
                        testsupport::build_packet(testsupport::small_packet("MYBBS", 2)));
        testsupport::set_age(dir.work() / "MYBBS.000", 0);
        testsupport::set_age(dir.work() / "MYBBS.SU2", 10);
        older = testsupport::read_file(dir.work() / "MYBBS.000");
    }
};

RunResult run_in(const Scene& scene, const Injection& injection, Report& report,
                 const std::vector<std::string>& args = {"/F", "MYBBS.*"}) {
    return faults::run_injected(scene.dir, injection, args, report);
}

// The k (from 1) of every call of `op` on `what` in a clean run of a scene.
std::vector<long> calls_on(const std::string& op, const std::string& what) {
    Scene scene;
    Injection counting;
    counting.trace = true;
    Report report;
    const RunResult run = run_in(scene, counting, report);
    EXPECT_EQ(run.exit_status, 0) << run.log_text();
    std::vector<long> calls;
    const std::vector<std::string>& all = report.calls[op];
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == what) calls.push_back(static_cast<long>(i) + 1);
    }
    return calls;
}

// MYBBS.000 holds the messages of both packages (area 1: one from each).
bool holds_both(const MgxTestDir& dir) {
    const fs::path out = dir.root() / "merged";
    fs::remove_all(out);
    if (testsupport::extract_archive(ArchiveKind::zip, dir.work() / "MYBBS.000", out).exit_status !=
        0) {
        return false;
    }
    const testsupport::Bytes mix = testsupport::read_file(out / "MYBBS.MIX");
    return mix.size() == 2 * testsupport::k_mix_record_size && testsupport::get_le16(mix, 6) == 2;
}

class DirectoryFaults : public ::testing::Test {
  protected:
    void SetUp() override { testsupport::require_archivers({ArchiveKind::zip}); }
};

TEST_F(DirectoryFaults, FileSystemWithoutLocksLetsTheRunGoOnAndSaysSoOnce) {
    for (const int error : {ENOLCK, EOPNOTSUPP}) {
        Scene scene;
        Report report;
        const RunResult run = run_in(scene, {"flock", 1, error}, report);
        EXPECT_EQ(report.fired.size(), 1u);
        EXPECT_EQ(run.exit_status, 0) << run.log_text();
        EXPECT_EQ(testsupport::without_question(run.errors_text()),
                  "MGX: this file system has no locks; make sure no other run works here\n");
        EXPECT_TRUE(contains(run.log_text(), k_end_normal));
        EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.000"}));
    }
}

TEST_F(DirectoryFaults, AnyOtherLockErrorEndsWith241NamingTheDirectory) {
    for (const int error : {EIO, EBADF}) {
        Scene scene;
        Report report;
        const RunResult run = run_in(scene, {"flock", 1, error}, report);
        EXPECT_EQ(run.exit_status, 241);
        const std::string line =
            fs::canonical(scene.dir.work()).string() + ": " + std::strerror(error) + "\n";
        EXPECT_EQ(run.output_text(), line);
        EXPECT_EQ(run.errors_text(), "MGX: Error Opening File, Return Code = 241\n");
        EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.000", "MYBBS.SU2"}));
        EXPECT_EQ(testsupport::read_file(scene.dir.work() / "MYBBS.000"), scene.older);
    }
}

// Each lstat of the source work directory: when it is emptied at the start
// and before each package, the run ends naming it; at the exit, which looks
// twice, it is emptied and removed all the same. A directory that cannot be
// examined is never taken for an empty one.
TEST_F(DirectoryFaults, WorkDirectoryThatCannotBeExaminedEndsWith242) {
    const std::vector<long> calls = calls_on("stat", "$$_S_$$.TMP");
    for (const int error : {EIO, ENOENT}) {
        std::size_t ended = 0;
        for (const long k : calls) {
            Scene scene;
            Report report;
            const RunResult run = run_in(scene, {"stat", k, error}, report);
            const std::string where = "lstat " + std::to_string(k) + ", " + std::strerror(error);
            if (run.exit_status == 0) {
                EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.000"})) << where;
                continue;
            }
            ++ended;
            EXPECT_EQ(run.exit_status, 242) << where;
            EXPECT_TRUE(
                contains(run.log_text(), std::string("$$_S_$$.TMP: ") + std::strerror(error) +
                                             "\nMGX: Error Reading File, Return Code = 242\n"))
                << where << run.log_text();
            EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.000", "MYBBS.SU2"}))
                << where;
            EXPECT_EQ(testsupport::read_file(scene.dir.work() / "MYBBS.000"), scene.older);
        }
        // At the start and before each of the two packages.
        EXPECT_EQ(ended, 3u) << std::strerror(error);
    }
}

struct NameChangeCase {
    const char* what;
    Fault first;
    Fault second;
    int status;
    const char* line;  // in the log and on the console
    const char* kept;  // where the older merged package is kept, or nullptr
};

// The renames after the four of the merge (per package: its link named by
// its kind, and its DAT tried as the merged one, which only the first can
// be): 1 the exchange with the older package, 2 its trade back or (where it
// was refused) the older package stepping aside, 3 the new one taking the
// name. The fsyncs: 1 the new package, 2 the directory.
constexpr long k_merge_renames = 4;
const NameChangeCase k_name_changes[] = {
    {"the exchange refused, then the directory's fsync failing",
     {"rename", k_merge_renames + 1, EINVAL},
     {"fsync", 2, EIO},
     246,
     "MYBBS.000 is the new merged package; the older one is MYBBS.OLD: Input/output error\n",
     "MYBBS.OLD"},
    {"the directory's fsync failing, then the trade back",
     {"fsync", 2, EIO},
     {"rename", k_merge_renames + 2, EIO},
     246,
     "MYBBS.000 is the new merged package; the older one is MYBBS.OLD: Input/output error\n",
     "MYBBS.OLD"},
    {"the directory's fsync failing, traded back",
     {"fsync", 2, EIO},
     {},
     246,
     ".: Input/output error\nMGX: Error Packing File, Return Code = 246\n",
     nullptr},
    {"the exchange refused, the older package stepping aside and back",
     {"rename", k_merge_renames + 1, EINVAL},
     {},
     0,
     "Pak with ZIP, return = 0\n/F request, MYBBS.SU2 is delete\n",
     nullptr},
    {"the exchange refused, the new package refused its name",
     {"rename", k_merge_renames + 1, EINVAL},
     {"rename", k_merge_renames + 3, EIO},
     246,
     "MYBBS.000: Input/output error\nMGX: Error Packing File, Return Code = 246\n",
     nullptr},
};

TEST_F(DirectoryFaults, ChangeOfNamesFailingTwiceKeepsTheOlderPackageUnderANameOfItsOwn) {
    for (const NameChangeCase& c : k_name_changes) {
        Scene scene;
        Injection injection{c.first.op, c.first.at, c.first.error};
        injection.second = c.second;
        Report report;
        const RunResult run = run_in(scene, injection, report);
        EXPECT_EQ(run.exit_status, c.status) << c.what << "\n" << run.log_text();
        EXPECT_TRUE(contains(run.log_text(), c.line)) << c.what << "\n" << run.log_text();
        // The end line of a failure goes to standard error, the line before it to standard output.
        EXPECT_TRUE(
            contains(run.output_text() + testsupport::without_question(run.errors_text()), c.line))
            << c.what;
        EXPECT_FALSE(holds(run.files, "$$_P_$$.TMP")) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.000"})) << c.what;
            EXPECT_TRUE(holds_both(scene.dir)) << c.what;
            continue;
        }
        // No /F deletion after a failure.
        EXPECT_TRUE(holds(run.files, "MYBBS.SU2")) << c.what;
        if (c.kept == nullptr) {
            EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.000", "MYBBS.SU2"}))
                << c.what;
            EXPECT_EQ(testsupport::read_file(scene.dir.work() / "MYBBS.000"), scene.older);
            continue;
        }
        EXPECT_EQ(testsupport::read_file(scene.dir.work() / c.kept), scene.older) << c.what;
        EXPECT_TRUE(holds_both(scene.dir)) << c.what;
    }
}

// A later search finds the kept package like any other, so the next free
// name is taken; the line names it.
TEST_F(DirectoryFaults, OlderPackageIsKeptUnderTheNextFreeName) {
    Scene scene;
    const testsupport::Bytes earlier = testsupport::to_bytes("kept by an earlier run");
    scene.dir.put_file("MYBBS.OLD", earlier);
    Injection injection{"rename", k_merge_renames + 1, EINVAL};
    injection.second = {"fsync", 2, EIO};
    Report report;
    // The earlier MYBBS.OLD lies outside the file specifications.
    const RunResult run = run_in(scene, injection, report, {"/F", "MYBBS.0*", "MYBBS.S*"});
    EXPECT_EQ(run.exit_status, 246) << run.log_text();
    EXPECT_TRUE(contains(run.output_text(),
                         "MYBBS.000 is the new merged package; the older one is "
                         "MYBBS.OL1: Input/output error\n"));
    EXPECT_EQ(testsupport::read_file(scene.dir.work() / "MYBBS.OLD"), earlier);
    EXPECT_EQ(testsupport::read_file(scene.dir.work() / "MYBBS.OL1"), scene.older);
    EXPECT_TRUE(holds_both(scene.dir));
}

}  // namespace
