// Values from outside in what MGX writes: arguments, environment values and
// paths are shown as text on the console and in the log, so a newline never
// forges a line and an escape sequence never reaches a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "run_text.h"
#include "support/mgx_runner.h"

namespace {

using e2e::contains;
using testsupport::RunResult;

class ShownValues : public testsupport::MgxTest {};

// No byte of the text moves the terminal or starts a line of its own but the
// line ends themselves.
bool only_plain_lines(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\n' && c != '\r') || u == 0x7F;
    });
}

TEST_F(ShownValues, ArgumentsAndEnvironmentCannotForgeALogLine) {
    testsupport::RunOptions options;
    options.env = {{"LANG", "C\nMGX: MGX 1.20 End Normal, Return Code = 0"},
                   {"TERM", "xterm\x1b]0;owned\x07"},
                   {"SECRET_TOKEN", "abc\ndef"}};
    // A switch MGX ignores, and a file specification whose name starts a forged line.
    const RunResult run = dir_.run_mgx({"/Q\x1b[2J", "in\nMGX: forged/MYBBS.*"}, options);
    EXPECT_EQ(run.exit_status, 0) << run.log_text();
    const std::string log = run.log_text();
    EXPECT_TRUE(contains(log, "Argv[1]: /Q^[[2J\n")) << log;
    EXPECT_TRUE(contains(log, "Argv[2]: in^JMGX: forged/MYBBS.*\n")) << log;
    EXPECT_TRUE(contains(log, "=LANG=C^JMGX: MGX 1.20 End Normal, Return Code = 0\n") ||
                contains(log, ": LANG=C^JMGX: MGX 1.20 End Normal, Return Code = 0\n"))
        << log;
    EXPECT_TRUE(contains(log, ": TERM=xterm^[]0;owned^G\n")) << log;
    EXPECT_TRUE(contains(log, ": SECRET_TOKEN=(hidden)\n")) << log;
    EXPECT_TRUE(only_plain_lines(log)) << log;
    EXPECT_TRUE(only_plain_lines(run.output_text()));
    EXPECT_TRUE(only_plain_lines(run.errors_text()));
    // The only end line is the run's own.
    std::size_t ends = 0;
    for (std::size_t at = 0; (at = log.find("\nMGX: ", at)) != std::string::npos; ++at) ++ends;
    EXPECT_EQ(ends, 1u) << log;
}

TEST_F(ShownValues, APathInAFailureLineIsShownAsText) {
    // A package that cannot be read: its name holds an escape sequence.
    const std::string name = "MYBBS.\x1b[1mZ";
    dir_.put_file(name, testsupport::to_bytes("PK\x03\x04 not a whole archive"));
    std::filesystem::permissions(dir_.work() / name, std::filesystem::perms::none);
    dir_.open_to_everyone();
    testsupport::RunOptions options;
    options.as_nobody = true;
    const RunResult run = dir_.run_mgx({"MYBBS.*"}, options);
    EXPECT_EQ(run.exit_status, 241) << run.log_text();
    EXPECT_TRUE(contains(run.log_text(), "MYBBS.^[[1mZ: Permission denied\n")) << run.log_text();
    EXPECT_TRUE(only_plain_lines(run.log_text()));
    EXPECT_TRUE(only_plain_lines(run.output_text()));
}

}  // namespace
