// The command line end to end: usage, fatal ends, the Flags line, the switch
// messages and the /F question.
#include "cmdline/command_line.h"

#include <gtest/gtest.h>

#include "run_text.h"
#include "support/mgx_runner.h"
#include "support/usage_text.h"

namespace {

using e2e::contains;
using e2e::normalised;
using testsupport::RunResult;

// No package is merged here, so no archiver is needed but for the packers
// that /P looks for.
class CommandLineRun : public testsupport::MgxTest {};

TEST_F(CommandLineRun, NoArgumentShowsUsageAndEndsWithOne) {
    const RunResult run = dir_.run_mgx({});
    EXPECT_EQ(run.exit_status, 1);
    const std::string usage = testsupport::k_usage_text;
    EXPECT_EQ(normalised(run.output_text()), std::string(e2e::k_console_start) + usage);
    // A failure is shown on standard error, so it reaches the terminal even when
    // the output goes to a file.
    EXPECT_EQ(run.errors_text(), "MGX: No FileName, Return Code = 1\n");
    // The usage text is shown, never logged.
    EXPECT_EQ(normalised(run.log_text()),
              "\nMGX 1.20 Start at <date>, <time>\nThe Command-line argmunts passed to MGX are:\n"
              "Argv[0]: " +
                  testsupport::mgx_binary() +
                  "\n\nThe environment string(s) passed to MGX are:\n"
                  "Env[0]: PATH=/usr/bin:/bin\nEnv[1]: HOME=" +
                  dir_.home().string() +
                  "\n\nFree memory = <n>\nMGX: No FileName, Return Code = 1\n");
    EXPECT_EQ(run.files, std::vector<std::string>{"MGX.LOG"});
}

// --help and --version answer alone, on standard output, and leave nothing behind.
TEST_F(CommandLineRun, HelpAndVersionAnswerAndEndWithZero) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;  // whole, or the start of it
        bool whole;
    };
    const std::string banner = "MGX 1.20 - merges Blue Wave mail packets\n";
    const Case cases[] = {
        {{"--help"}, 0, testsupport::k_usage_text, true},
        {{"--version"}, 0, banner, true},
        // Only as the only argument: otherwise it is a switch letter MGX ignores.
        {{"--version", "MYBBS.*"}, 0, banner + "\nFree memory = ", false},
        {{"--help", "--version"}, 1, banner + "\nFree memory = ", false},
    };
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        const RunResult run = dir.run_mgx(c.arguments);
        EXPECT_EQ(run.exit_status, c.status) << c.arguments.front();
        if (c.whole) {
            EXPECT_EQ(run.output_text(), c.output);
            EXPECT_EQ(run.errors_text(), "");
            EXPECT_TRUE(run.files.empty()) << "no log, no work directory";
        } else {
            EXPECT_EQ(run.output_text().rfind(c.output, 0), 0u) << run.output_text();
        }
    }
}

TEST_F(CommandLineRun, WildcardInTheNameEndsWith255BeforeLaterArguments) {
    const RunResult run = dir_.run_mgx({"in/*.ZIP", "/D"});
    EXPECT_EQ(run.exit_status, 255);
    EXPECT_EQ(run.errors_text(), "MGX: FileName Can not use * or ?, Return Code = 255\n");
    EXPECT_FALSE(contains(run.log_text(), "Flags:"));
    EXPECT_EQ(run.files, std::vector<std::string>{"MGX.LOG"});
}

TEST_F(CommandLineRun, FlagsLineAndSwitchMessages) {
    MGX_REQUIRE_ARCHIVERS(testsupport::ArchiveKind::zip, testsupport::ArchiveKind::arj,
                          testsupport::ArchiveKind::lha);
    struct Case {
        std::vector<std::string> arguments;
        std::string flags;
        std::string message;  // logged and shown, or empty
    };
    const Case cases[] = {
        {{"MYBBS.*"}, "A = 0, D = 0, E = 0, F = 0, N = 0, P = 0, S = 0, X = 1", ""},
        {{"-d", "/e", "/n", "/s", "/x", "MYBBS.*"},
         "A = 0, D = 1, E = 1, F = 0, N = 1, P = 0, S = 1, X = 0",
         ""},
        {{"/PA", "MYBBS.*"}, "A = 0, D = 0, E = 0, F = 0, N = 0, P = 2, S = 0, X = 1", ""},
        {{"-pzip", "MYBBS.*"}, "A = 0, D = 0, E = 0, F = 0, N = 0, P = 1, S = 0, X = 1", ""},
        {{"/pl", "MYBBS.*"}, "A = 0, D = 0, E = 0, F = 0, N = 0, P = 4, S = 0, X = 1", ""},
        // Debian has no RAR packer.
        {{"/PR", "MYBBS.*"},
         "A = 0, D = 0, E = 0, F = 0, N = 0, P = 0, S = 0, X = 1",
         "RAR Packer not Found, So /PR is Ignored.\n"},
        {{"/A12", "/N", "/F", "MYBBS.*"},
         "A = 12, D = 0, E = 0, F = 0, N = 0, P = 0, S = 0, X = 1",
         "AreaFlag is On, NewFlag and FreeFlag set to OFF\n"},
        {{"/A-1", "MYBBS.*"},
         "A = 65535, D = 0, E = 0, F = 0, N = 0, P = 0, S = 0, X = 1",
         "AreaFlag is On, NewFlag and FreeFlag set to OFF\n"},
        {{"/A65536", "MYBBS.*"},
         "A = 0, D = 0, E = 0, F = 0, N = 0, P = 0, S = 0, X = 1",
         "/A is present, But AreaNum absent, So /A is Ignored.\n"},
        {{"/A5", "/A", "MYBBS.*"},
         "A = 0, D = 0, E = 0, F = 0, N = 0, P = 0, S = 0, X = 1",
         "/A is present, But AreaNum absent, So /A is Ignored.\n"},
        {{"/D", "/X", "MYBBS.*"}, "A = 0, D = 1, E = 0, F = 0, N = 0, P = 0, S = 0, X = 0", ""},
    };
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        const RunResult run = dir.run_mgx(c.arguments);
        const std::string where = c.arguments.front();
        EXPECT_EQ(run.exit_status, 0) << where;
        const std::string flags = "Flags: " + c.flags + "\n";
        EXPECT_TRUE(contains(run.log_text(), c.message + flags)) << where << run.log_text();
        // The Flags line is logged only.
        EXPECT_FALSE(contains(run.output_text(), "Flags:")) << where;
        if (!c.message.empty()) {
            EXPECT_TRUE(contains(run.output_text(), c.message)) << where;
        }
    }
}

TEST_F(CommandLineRun, MissingPackerForTheChosenKindIsReportedEvenWithoutPackages) {
    testsupport::RunOptions options;
    options.path = dir_.bin().string();  // no archiver at all
    const RunResult run = dir_.run_mgx({"/PA", "MYBBS.*"}, options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(contains(run.log_text(),
                         "ARJ Packer not Found, So /PA is Ignored.\nFlags: A = 0, "
                         "D = 0, E = 0, F = 0, N = 0, P = 0, S = 0, X = 1\n"));
}

TEST_F(CommandLineRun, RemovalQuestionAnsweredFromPipedInput) {
    struct Case {
        const char* input;
        std::string echo;
        const char* outcome;
        const char* flag;
    };
    const Case cases[] = {
        {"y", "Y\n", "/F is confirm. All Package will be delete after it has been Copy.\n",
         "F = 1"},
        {"Y", "Y\n", "/F is confirm. All Package will be delete after it has been Copy.\n",
         "F = 1"},
        {"n", "N\n", "/F is cancal by user.\n", "F = 0"},
        // At the end of the input the answer is no, with no character echoed.
        {"", "\n", "/F is cancal by user.\n", "F = 0"},
    };
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        testsupport::RunOptions options;
        options.input = testsupport::to_bytes(c.input);
        const RunResult run = dir.run_mgx({"/F", "MYBBS.*"}, options);
        EXPECT_EQ(run.exit_status, 0);
        const std::string question =
            "You use /F! It means All Package will be DELETE after it has been Copy!\n"
            "Are you sure to DELETE them? ( Y/N )";
        // Without a terminal the question and its answer go to standard error,
        // so that a redirected standard output cannot hide them.
        EXPECT_EQ(run.errors_text(), question + c.echo) << c.input;
        EXPECT_TRUE(contains(run.output_text(), c.outcome)) << c.input;
        EXPECT_FALSE(contains(run.output_text(), "Are you sure")) << c.input;
        // The question and the answer are shown only; the outcome is logged.
        EXPECT_FALSE(contains(run.log_text(), "Are you sure")) << c.input;
        EXPECT_TRUE(contains(
            run.log_text(), std::string(c.outcome) + "Flags: A = 0, D = 0, E = 0, " + c.flag + ","))
            << c.input;
    }
}

TEST_F(CommandLineRun, RemovalQuestionOnATerminalTakesOneKeyWithoutEcho) {
    testsupport::RunOptions options;
    options.terminal = true;
    options.keys = {{"( Y/N )", "y"}};
    const RunResult run = dir_.run_mgx({"/F", "MYBBS.*"}, options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.keys_sent, 1u);
    // One "Y" only: the answer is echoed by the program, not by the terminal.
    EXPECT_TRUE(contains(run.output_text(), "( Y/N )Y\r\n/F is confirm.")) << run.output_text();
}

// With its output in a file the question still reaches the person at the
// terminal, and the answer is echoed there; the file gets the outcome.
TEST_F(CommandLineRun, RemovalQuestionOnATerminalSurvivesRedirectedOutput) {
    for (const std::string errors_to : {"", "2> err.txt"}) {
        testsupport::MgxTestDir dir;
        testsupport::RunOptions options;
        options.terminal = true;
        options.keys = {{"( Y/N )", "y"}};
        options.timeout = std::chrono::milliseconds(10000);
        const std::string command =
            "exec '" + testsupport::mgx_binary() + "' /F 'MYBBS.*' > out.txt " + errors_to;
        const RunResult run = dir.run("/bin/sh", {"-c", command}, options);
        EXPECT_EQ(run.exit_status, 0) << command;
        EXPECT_EQ(run.keys_sent, 1u) << command;
        EXPECT_EQ(run.output_text(),
                  "You use /F! It means All Package will be DELETE after it has been Copy!\r\n"
                  "Are you sure to DELETE them? ( Y/N )Y\r\n")
            << command;
        const std::string shown = testsupport::to_string(dir.read("work/out.txt"));
        EXPECT_TRUE(contains(shown, "\n/F is confirm.")) << shown;
        EXPECT_FALSE(contains(shown, "Are you sure")) << shown;
        if (!errors_to.empty()) {
            EXPECT_EQ(dir.read("work/err.txt").size(), 0u);
        }
    }
}

}  // namespace
