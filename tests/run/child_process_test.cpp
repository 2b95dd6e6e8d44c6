// Child processes as the program runs its archivers: the status, the streams,
// the time limit and the process group, the search path, and pipes that
// cannot be made.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/child_program.h"
#include "support/test_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::ChildJob;
using platform::ChildOutput;
using platform::ChildResult;
using testsupport::run_child_program;

ChildJob shell_job(const std::string& script, ChildOutput output = ChildOutput::capture) {
    ChildJob job;
    job.program = "/bin/sh";
    job.args = {"-c", script};
    job.output = output;
    return job;
}

TEST(RunChild, GivesExitStatusSignalAndMissingProgram) {
    EXPECT_EQ(run_child_program("/bin/sh", {"-c", "exit 3"}, "", 60), 3);
    EXPECT_EQ(run_child_program("/bin/sh", {"-c", "kill -TERM $$"}, "", 60), 256 + 15);
    EXPECT_EQ(run_child_program("/nonexistent/program", {}, "", 60), -1);
    EXPECT_EQ(run_child_program("no-such-program-anywhere", {}, "", 60), -1);
    // A child that cannot be set up is one that cannot be started.
    EXPECT_EQ(run_child_program("/bin/true", {}, "/nonexistent/directory", 60), -1);
}

TEST(RunChild, StandardInputIsEmptyAndOutputCanBeCaptured) {
    std::string output;
    EXPECT_EQ(run_child_program("/bin/sh", {"-c", "cat; echo done"}, "", 60, ChildOutput::capture,
                                &output),
              0);
    EXPECT_EQ(output, "done\n");
}

TEST(RunChild, ArgumentsReachTheChildUnchangedWithoutAShell) {
    std::string output;
    run_child_program("/bin/echo", {"$HOME", "*", "a b"}, "", 60, ChildOutput::capture, &output);
    EXPECT_EQ(output, "$HOME * a b\n");
}

TEST(RunChild, KillsAChildPastItsTimeLimit) {
    EXPECT_EQ(run_child_program("/bin/sh", {"-c", "exec sleep 30"}, "", 1), 256 + 9);
}

TEST(RunChild, KeepsTheLastOfStandardErrorApartFromTheOutput) {
    // 100,000 bytes of "x", then a last line: more than is kept.
    ChildJob job = shell_job("echo out; head -c 100000 /dev/zero | tr '\\0' x >&2; echo last >&2");
    job.keep_errors = true;
    const ChildResult result = platform::run_child(job);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "out\n");
    EXPECT_EQ(result.errors.size(), 64u * 1024u);
    EXPECT_EQ(result.errors.substr(result.errors.size() - 6), "xlast\n");
}

TEST(RunChild, StartsTheChildInAProcessGroupOfItsOwn) {
    const ChildResult result =
        platform::run_child(shell_job("echo $$ $(cut -d' ' -f5 /proc/$$/stat)"));
    std::istringstream words(result.output);
    pid_t pid = 0;
    pid_t group = 0;
    words >> pid >> group;
    EXPECT_EQ(group, pid) << result.output;
    EXPECT_NE(group, getpgrp());
}

class RunChildInDir : public testsupport::InTestDir {
  protected:
    pid_t grandchild() const { return std::stoi(dir_.read_text("grandchild")); }
};

TEST_F(RunChildInDir, RunsInTheWorkDirectory) {
    fs::create_directory("work");
    std::string output;
    run_child_program("/bin/pwd", {}, "work", 60, ChildOutput::capture, &output);
    EXPECT_EQ(output, (dir_.root() / "work").string() + "\n");
}

// A wrapper script's own child is killed with it at the time limit, and one
// that outlives a child ending of itself is killed then.
TEST_F(RunChildInDir, NothingOfTheChildsGroupOutlivesIt) {
    struct Case {
        const char* script;
        int status;
    };
    const Case cases[] = {
        {"sleep 60 & echo $! > grandchild; wait", 256 + 9},
        {"sleep 60 & echo $! > grandchild; exit 0", 0},
    };
    for (const Case& c : cases) {
        ChildJob job = shell_job(c.script);
        job.time_limit_seconds = 1;
        EXPECT_EQ(platform::run_child(job).status, c.status) << c.script;
        EXPECT_TRUE(testsupport::process_ends(grandchild())) << c.script;
    }
}

// Runs the job in a child process of the test that can open only `spare`
// more descriptors, its self-pipe made before; gives "<status> <pipe error>
// <pipe named>" as run_child reports them, then how many descriptors were
// free afterwards.
std::string run_short_of_descriptors(const ChildJob& job, int spare) {
    int report[2];
    if (pipe(report) != 0) return "no report pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        platform::interrupt_descriptor();
        const rlimit limit{256, 256};
        setrlimit(RLIMIT_NOFILE, &limit);
        std::vector<int> taken;
        for (int handle = dup(report[1]); handle >= 0; handle = dup(report[1])) {
            taken.push_back(handle);
        }
        for (int i = 0; i < spare && !taken.empty(); ++i, taken.pop_back()) close(taken.back());
        const ChildResult result = platform::run_child(job);
        int free_after = 0;
        while (dup(report[1]) >= 0) ++free_after;
        const std::string text = std::to_string(result.status) + " " +
                                 std::to_string(result.pipe_error) + " " + result.pipe_what + ", " +
                                 std::to_string(free_after) + " free";
        (void)!write(report[1], text.data(), text.size());
        _exit(0);
    }
    close(report[1]);
    std::string text;
    char chunk[256];
    for (ssize_t got; (got = read(report[0], chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    close(report[0]);
    waitpid(pid, nullptr, 0);
    return text;
}

TEST_F(RunChildInDir, APipeThatCannotBeMadeIsReportedAndNothingStarts) {
    struct Case {
        ChildOutput output;
        bool keep_errors;
        int spare;
        std::string report;
    };
    const std::string emfile = std::to_string(EMFILE);
    const Case cases[] = {
        {ChildOutput::capture, false, 0, "-1 " + emfile + " the capture pipe, 0 free"},
        {ChildOutput::inherit, false, 0, "-1 " + emfile + " the capture pipe, 0 free"},
        {ChildOutput::discard, true, 1, "-1 " + emfile + " the error pipe, 1 free"},
        // The output's pipe is made and closed again: none is left open.
        {ChildOutput::capture, true, 2, "-1 " + emfile + " the error pipe, 2 free"},
        {ChildOutput::inherit, false, 3, "-1 " + emfile + " the error pipe, 3 free"},
        // A job that reads nothing from the child needs no descriptor.
        {ChildOutput::discard, false, 0, "0 0 , 0 free"},
        {ChildOutput::capture, true, 4, "0 0 , 4 free"},
    };
    for (const Case& c : cases) {
        ChildJob job = shell_job("touch started", c.output);
        job.keep_errors = c.keep_errors;
        EXPECT_EQ(run_short_of_descriptors(job, c.spare), c.report) << c.report;
        EXPECT_EQ(fs::exists("started"), c.report.starts_with("0 ")) << c.report;
        fs::remove("started");
    }
}

class SearchPath : public testsupport::InTestDir {};

TEST_F(SearchPath, LooksOnlyWherePathPoints) {
    fs::create_directory("bin");
    dir_.write("bin/tool", "#!/bin/sh\n");
    fs::permissions("bin/tool", fs::perms::owner_all);
    dir_.write("tool", "#!/bin/sh\n");
    fs::permissions("tool", fs::perms::owner_all);
    const std::string saved = getenv("PATH");
    setenv("PATH", (dir_.root() / "bin").c_str(), 1);
    EXPECT_EQ(platform::search_path("tool"), (dir_.root() / "bin" / "tool").string());
    setenv("PATH", "/nonexistent", 1);
    EXPECT_FALSE(platform::search_path("tool"));
    setenv("PATH", "/nonexistent::", 1);
    EXPECT_EQ(platform::search_path("tool"), "./tool");
    setenv("PATH", saved.c_str(), 1);
}

}  // namespace
