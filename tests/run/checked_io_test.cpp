/*
 * Drives allocation, opening, reading and writing into their edge cases and checks the status the
 * run ends with. A failing call goes as a lambda to end_status_of, which hands back the status, so
 * the test carries on and can read MGX.LOG in its own directory.
 */
#include "run/checked_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "run/checked_alloc.h"
#include "support/run_end.h"
#include "support/test_dir.h"

namespace {

class CheckedIo : public testsupport::InTestDir {
  protected:
    std::string log_text() const { return dir_.read_text("MGX.LOG"); }
};

TEST_F(CheckedIo, FailedAllocationLogsTheRequestAndEndsWith244) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer ends the process itself on an impossible allocation";
#endif
    // Shifting 1 by 62 asks for 4611686018427387904 bytes, far more than a process can be given;
    // the log must repeat that figure in decimal.
    EXPECT_EQ(testsupport::end_status_of([] { run::checked_alloc(std::size_t{1} << 62); }), 244);
    const std::string log = log_text();
    EXPECT_NE(log.find(", Request = 4611686018427387904\n"), std::string::npos) << log;
    EXPECT_NE(log.find("MGX: Error Allocate Memory, Return Code = 244\n"), std::string::npos);
}

TEST_F(CheckedIo, FailedOpenEndsWith241AndRefusesLinks) {
    dir_.write("target", "x");
    std::filesystem::create_symlink("target", "link");
    // The target exists, so it is the link itself that has to cause this 241.
    EXPECT_EQ(
        testsupport::end_status_of([] { run::checked_open("link", run::OpenMode::read_only); }),
        241);
    EXPECT_EQ(
        testsupport::end_status_of([] { run::checked_open("missing", run::OpenMode::read_only); }),
        241);
    // Each names the file and the reason first.
    EXPECT_EQ(log_text(),
              "link: Too many levels of symbolic links\n"
              "MGX: Error Opening File, Return Code = 241\n"
              "missing: No such file or directory\n"
              "MGX: Error Opening File, Return Code = 241\n");
}

TEST_F(CheckedIo, ShortReadAtTheEndIsNoFailure) {
    dir_.write("f", "abc");
    const run::File file = run::checked_open("f", run::OpenMode::read_only);
    char buffer[8];
    // Asking for 8 bytes of a 3-byte file gives 3, and the next read, at the end, gives 0; neither
    // ends the run.
    EXPECT_EQ(run::checked_read(file, buffer, sizeof buffer), 3u);
    EXPECT_EQ(run::checked_read(file, buffer, sizeof buffer), 0u);
}

TEST_F(CheckedIo, WriteToAReadOnlyHandleEndsWith243) {
    dir_.write("f", "abc");
    const run::File file = run::checked_open("f", run::OpenMode::read_only);
    EXPECT_EQ(testsupport::end_status_of([&] { run::checked_write(file, "x", 1); }), 243);
}

}  // namespace
