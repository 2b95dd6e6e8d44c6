// /F deletes only the files it merged: a package that changed after it was
// merged (another file under its name, written to, touched) is kept with a
// line, a deletion that fails is reported, and neither changes the status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "run_text.h"
#include "support/archive_kind.h"
#include "support/archive_tools.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"

namespace {

namespace fs = std::filesystem;
using e2e::contains;
using e2e::holds;
using e2e::set_age;
using e2e::small_packet;
using testsupport::ArchiveKind;
using testsupport::MgxTestDir;
using testsupport::RunResult;

// Runs /F on two packages and disturbs the deletion that follows the merge. One test swaps the
// unpacker for a shell script that alters MYBBS.SU1 while the run is at MYBBS.SU2; the other takes
// away write permission on the packages' directory and runs as another user. Both check the log,
// the stream that carries the message, and the files left in the work directory.
class MergedRemoval : public testsupport::MgxTest {
  protected:
    void SetUp() override { testsupport::require_archivers({ArchiveKind::zip}); }
};

// A folder needs its trailing slash, since it is simply put before the names. The ages make
// MYBBS.SU1 the older one, so it is merged first; the changes made during the second unpacking
// rely on that.
void put_two_packages(const MgxTestDir& dir, const std::string& folder = "") {
    dir.put_package(ArchiveKind::zip, folder + "MYBBS.SU1",
                    testsupport::build_packet(small_packet("MYBBS", 1)));
    dir.put_package(ArchiveKind::zip, folder + "MYBBS.SU2",
                    testsupport::build_packet(small_packet("MYBBS", 2)));
    set_age(dir.work() / (folder + "MYBBS.SU1"), 0);
    set_age(dir.work() / (folder + "MYBBS.SU2"), 10);
}

testsupport::RunOptions answering_yes() {
    testsupport::RunOptions options;
    options.input = testsupport::to_bytes("y");
    return options;
}

// What happens to MYBBS.SU1 once it is merged, done by the unpacker of the
// second package: the change is made while the run goes on.
TEST_F(MergedRemoval, PackageThatChangedAfterItWasMergedIsKept) {
    struct Case {
        const char* what;
        const char* change;  // shell commands run in the work directory
        const char* line;    // "" when MYBBS.SU1 is deleted
        // True when the line is expected among the errors and not in the normal output. It also
        // marks the one case where MYBBS.SU1 no longer exists after the run.
        bool on_error = false;
    };
    // The first change does nothing and shows that deletion works with the fake unpacker. The copy
    // made with cp -p has the same size and time, so only the file's identity gives it away; the
    // appended byte changes the size although touch -r restores the time. Helper files go to the
    // parent directory, to stay out of the listing of the work directory.
    const Case cases[] = {
        {"untouched", ":", ""},
        {"another file under its name, of its size and time",
         "cp -p MYBBS.SU1 ../copy && mv -f ../copy MYBBS.SU1",
         "MYBBS.SU1 changed after it was merged, not deleted\n"},
        {"written to, its time put back",
         "cp -p MYBBS.SU1 ../ref && printf x >> MYBBS.SU1 && touch -r ../ref MYBBS.SU1",
         "MYBBS.SU1 changed after it was merged, not deleted\n"},
        {"touched", "touch MYBBS.SU1", "MYBBS.SU1 changed after it was merged, not deleted\n"},
        {"gone", "rm MYBBS.SU1", "MYBBS.SU1: No such file or directory, not deleted\n", true},
    };
    for (const Case& c : cases) {
        MgxTestDir dir;
        put_two_packages(dir);
        // The script counts its calls in ../calls, starting from 0 when that file is missing. Call
        // 2 makes the change before it unpacks MYBBS.SU2, when MYBBS.SU1 is already merged but not
        // yet deleted.
        dir.make_fake_program("PKUNZIP.EXE",
                              std::string("n=$(cat ../calls 2>/dev/null || echo 0); n=$((n+1)); "
                                          "echo $n > ../calls; if [ $n = 2 ]; then ") +
                                  c.change + "; fi; exec unzip -qq -o \"$2\" -d \"$3\"");
        testsupport::RunOptions options = answering_yes();
        options.path = dir.path_with_fakes();
        const RunResult run = dir.run_mgx({"/F", "MYBBS.*"}, options);
        EXPECT_EQ(run.exit_status, 0) << c.what << "\n" << run.log_text();
        EXPECT_TRUE(contains(run.log_text(), "\n2 File(s) Process.\n")) << c.what;
        EXPECT_TRUE(contains(run.log_text(), "/F request, MYBBS.SU2 is delete\n")) << c.what;
        EXPECT_FALSE(holds(run.files, "MYBBS.SU2")) << c.what;
        const std::string line = c.line;
        // Only the untouched case gets here, and it alone can compare the whole listing: both
        // packages are gone and the log and merged package remain.
        if (line.empty()) {
            EXPECT_TRUE(contains(run.log_text(), "/F request, MYBBS.SU1 is delete\n")) << c.what;
            EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.000"})) << c.what;
            continue;
        }
        EXPECT_FALSE(contains(run.log_text(), "/F request, MYBBS.SU1 is delete\n")) << c.what;
        EXPECT_TRUE(contains(run.log_text(), line)) << c.what;
        EXPECT_TRUE(contains(c.on_error ? run.errors_text() : run.output_text(), line)) << c.what;
        EXPECT_EQ(holds(run.files, "MYBBS.SU1"), !c.on_error) << c.what;
    }
}

TEST_F(MergedRemoval, DeletionThatFailsIsReportedAndChangesNoStatus) {
    // Directory permissions do not stop root, so the run has to be another user's, and only root
    // can switch to one.
    if (!testsupport::can_run_as_nobody()) GTEST_SKIP() << "needs root to switch users";
    put_two_packages(dir_, "in/");
    // Removing a file needs write permission on its directory, not on the file. Mode 0555 on "in"
    // therefore makes both deletions fail, while the merged package can still be made in the work
    // directory above it.
    dir_.open_to_everyone();
    ::chmod((dir_.work() / "in").c_str(), 0555);
    testsupport::RunOptions options = answering_yes();
    options.as_nobody = true;
    const RunResult run = dir_.run_mgx({"/F", "in/MYBBS.*"}, options);
    ::chmod((dir_.work() / "in").c_str(), 0755);
    EXPECT_EQ(run.exit_status, 0) << run.log_text();
    const std::string lines =
        "in/MYBBS.SU1: Permission denied, not deleted\n"
        "in/MYBBS.SU2: Permission denied, not deleted\n";
    EXPECT_EQ(testsupport::without_question(run.errors_text()), lines);
    // The failures stand between the packer's result and the normal end: deletion starts only
    // after packing has succeeded, and the status stays 0.
    EXPECT_TRUE(contains(run.log_text(), "Pak with ZIP, return = 0\n" + lines +
                                             "MGX: MGX 1.20 End Normal, Return Code = 0\n"))
        << run.log_text();
    EXPECT_TRUE(fs::exists(dir_.work() / "in/MYBBS.SU1"));
    EXPECT_TRUE(fs::exists(dir_.work() / "in/MYBBS.SU2"));
    EXPECT_TRUE(holds(run.files, "MYBBS.000"));
}

}  // namespace
