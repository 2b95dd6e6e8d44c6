// The program runner: exit status, output, environment, standard input, a
// terminal driven by keystrokes, signals, time-outs and another user.
#include <gtest/gtest.h>

#include "support/mgx_runner.h"

namespace testsupport {
namespace {

// The fake program reports what it was given on separate channels: environment and arguments on
// standard output, standard input in got.txt. One run thus checks each part of RunResult against a
// known text, and exit code 3 cannot be mistaken for a default.
TEST(ProgramRunner, RunsAProgramWithArgumentsAndEnvironment) {
    MgxTestDir dir;
    const RunResult echoed = dir.run("/bin/echo", {"hello", "two words"});
    EXPECT_EQ(echoed.exit_status, 0);
    EXPECT_EQ(echoed.output_text(), "hello two words\n");

    dir.make_fake_program("pkzip", R"(echo "path=$PATH home=$HOME extra=$EXTRA args=$*"
cat > got.txt
echo "to stderr" >&2
echo logged > MGX.LOG
exit 3)");
    RunOptions options;
    options.path = dir.path_with_fakes();
    options.env = {{"EXTRA", "yes"}};
    options.input = to_bytes("piped\n");
    const RunResult faked = dir.run((dir.bin() / "pkzip").string(), {"-a", "x"}, options);
    EXPECT_EQ(faked.exit_status, 3);
    EXPECT_EQ(faked.output_text(), "path=" + dir.path_with_fakes() +
                                       " home=" + dir.home().string() + " extra=yes args=-a x\n");
    EXPECT_EQ(faked.errors_text(), "to stderr\n");
    EXPECT_EQ(faked.log_text(), "logged\n");
    // The exact list also shows that the fake program itself lies outside the run directory.
    EXPECT_EQ(faked.files, (std::vector<std::string>{"MGX.LOG", "got.txt"}));
    EXPECT_EQ(read_file(dir.work() / "got.txt"), to_bytes("piped\n"));

    // Without input bytes standard input is /dev/null, so a reader sees end of file at once.
    dir.make_fake_program("reader", "cat; echo done");
    EXPECT_EQ(dir.run((dir.bin() / "reader").string(), {}).output_text(), "done\n");
}

TEST(ProgramRunner, SignalsTimeoutsAndMissingPrograms) {
    MgxTestDir dir;
    // exec lets sleep take over the shell's process, so the signal reaches sleep under the pid
    // that the runner waits for. The five seconds limit the test if no signal arrives.
    const auto script = dir.make_fake_program("waiter", "echo ready; exec sleep 5").string();
    const RunResult interrupted = dir.run(script, {}, interrupt_when("ready"));
    EXPECT_TRUE(interrupted.signal_sent);
    EXPECT_EQ(interrupted.exit_status, 128 + SIGINT);
    EXPECT_EQ(interrupted.output_text(), "ready\n");

    // 300 ms is well below the script's five seconds, so the deadline passes first and the kill
    // gives 128 + 9 = 137.
    RunOptions quick;
    quick.timeout = std::chrono::milliseconds(300);
    const RunResult slow = dir.run(script, {}, quick);
    EXPECT_TRUE(slow.timed_out);
    EXPECT_EQ(slow.exit_status, 128 + SIGKILL);

    // The fork succeeds and execve fails in the child, which exec_child reports as 127.
    EXPECT_EQ(dir.run((dir.bin() / "absent").string(), {}).exit_status, 127);
}

TEST(ProgramRunner, DrivesAProgramThroughATerminal) {
    MgxTestDir dir;
    const auto script = dir.make_fake_program("asker", R"([ -t 0 ] && [ -t 1 ] && echo tty
printf 'Delete packages (Y/N)? '
read -r answer
echo "answer=$answer"
printf 'Again? '
read -r again
echo "again=$again")");
    RunOptions options;
    options.terminal = true;
    // The keys end in a carriage return, as the Enter key sends; the terminal's default input mode
    // turns it into the newline that read waits for.
    options.keys = {{"(Y/N)? ", "y\r"}, {"Again? ", "n\r"}};
    options.timeout = std::chrono::milliseconds(10000);
    const RunResult result = dir.run(script.string(), {}, options);
    EXPECT_EQ(result.exit_status, 0) << result.output_text();
    EXPECT_EQ(result.keys_sent, 2u);
    const std::string text = result.output_text();
    // The texts are searched for, not compared whole, because the output also holds the echoed
    // keys and the terminal's "\r\n" line ends.
    EXPECT_NE(text.find("tty"), std::string::npos) << text;
    EXPECT_NE(text.find("answer=y"), std::string::npos) << text;
    EXPECT_NE(text.find("again=n"), std::string::npos) << text;

    // Ctrl-C typed at the terminal reaches the program as SIGINT.
    options.keys = {{"(Y/N)? ", "\x03"}};
    // The terminal and the time limit carry over from the first run. The shell dies while it waits
    // in its first read, which gives 130.
    EXPECT_EQ(dir.run(script.string(), {}, options).exit_status, 128 + SIGINT);
}

TEST(ProgramRunner, RunsAsNobody) {
    if (!can_run_as_nobody()) {
        GTEST_SKIP() << "needs root and setpriv";
    }
    MgxTestDir dir;
    // The script runs as uid 65534, which must be able to reach it and to create a file in the run
    // directory.
    dir.open_to_everyone();
    const auto script = dir.make_fake_program("whoami", "id -u; id -g; id -G; touch made");
    RunOptions options;
    options.as_nobody = true;
    const RunResult result = dir.run(script.string(), {}, options);
    EXPECT_EQ(result.exit_status, 0) << result.errors_text();
    // The lines are uid, gid and the list of groups. The last holds a single number only because
    // --clear-groups dropped the supplementary groups of the calling process.
    EXPECT_EQ(result.output_text(), "65534\n65534\n65534\n");
    EXPECT_EQ(result.files, std::vector<std::string>{"made"});
}

}  // namespace
}  // namespace testsupport
