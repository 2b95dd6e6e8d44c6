#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "platform/process.h"

extern char** environ;

namespace platform {

std::optional<std::string> search_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    const std::string entries = path;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = entries.find(':', start);
        const std::string entry =
            entries.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string candidate = (entry.empty() ? std::string(".") : entry) + "/" + program;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return std::nullopt;
}

namespace {

constexpr long long k_grace_ms = 2000;
constexpr std::size_t k_kept_errors = 64 * 1024;

volatile sig_atomic_t g_pending_signal = 0;
volatile sig_atomic_t g_reraise_signal = 0;
// Written by the handlers, read by the waits: the self-pipe that turns a
// signal into a readable descriptor.
int g_wake[2] = {-1, -1};

void wake() {
    const int saved = errno;
    if (g_wake[1] >= 0) {
        const char byte = 0;
        (void)!write(g_wake[1], &byte, 1);
    }
    errno = saved;
}

void on_termination(int signal_number) {
    if (g_pending_signal == 0) g_pending_signal = signal_number;
    wake();
}

void on_child(int) { wake(); }

void drain_wake() {
    char bytes[64];
    while (read(g_wake[0], bytes, sizeof bytes) > 0) {
    }
}

void make_wake_pipe() {
    if (g_wake[0] >= 0) return;
    if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_wake[0] = g_wake[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = on_child;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
}

void reraise_at_exit() {
    const int signal_number = g_reraise_signal;
    if (signal_number == 0) return;
    signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
}

long long monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads what a child wrote into `into` (when given), keeping at most `keep`
// bytes: the newest. Gives false once the pipe is closed.
bool drain_pipe(int handle, std::string* into, std::size_t keep) {
    char chunk[4096];
    while (true) {
        const ssize_t got = read(handle, chunk, sizeof chunk);
        if (got > 0) {
            if (into != nullptr) {
                into->append(chunk, static_cast<std::size_t>(got));
                if (into->size() > keep) into->erase(0, into->size() - keep);
            }
            continue;
        }
        if (got < 0 && (errno == EINTR)) continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe make_pipe() {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) return {};
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    return {ends[0], ends[1]};
}

void close_if_open(int& handle) {
    if (handle >= 0) close(handle);
    handle = -1;
}

}  // namespace

ChildResult run_child(const ChildJob& job) {
    ChildResult result;
    std::string path = job.program;
    if (job.program.find('/') == std::string::npos) {
        const std::optional<std::string> located = search_path(job.program);
        if (!located) return result;
        path = *located;
    }
    // A relative program path must survive the change into the work directory.
    if (!job.work_dir.empty() && path.front() != '/') path = absolute_path(path);
    make_wake_pipe();

    std::vector<std::string> argv_strings;
    argv_strings.push_back(job.program.substr(
        job.program.rfind('/') == std::string::npos ? 0 : job.program.rfind('/') + 1));
    argv_strings.insert(argv_strings.end(), job.args.begin(), job.args.end());
    std::vector<char*> argv;
    for (std::string& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    Pipe out;
    Pipe err;
    if (job.output == ChildOutput::discard) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    } else if (job.output == ChildOutput::capture) {
        out = make_pipe();
        if (out.read >= 0) posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    }
    if (job.keep_errors) {
        err = make_pipe();
        if (err.read >= 0) posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    } else if (job.output == ChildOutput::discard || job.output == ChildOutput::capture) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (!job.work_dir.empty()) {
        // posix_spawn has no portable chdir action before glibc 2.29's
        // posix_spawn_file_actions_addchdir_np; it is available on Debian 12.
        posix_spawn_file_actions_addchdir_np(&actions, job.work_dir.c_str());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGPIPE}) sigaddset(&default_signals, s);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close_if_open(out.write);
    close_if_open(err.write);
    if (spawned != 0) {
        close_if_open(out.read);
        close_if_open(err.read);
        return result;
    }

    const long long deadline =
        monotonic_ms() + static_cast<long long>(job.time_limit_seconds) * 1000;
    long long grace_end = 0;
    bool terminated = false;
    bool killed = false;
    int status = 0;
    while (true) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        const long long now = monotonic_ms();
        if (g_pending_signal != 0 && !terminated) {
            kill(child, SIGTERM);
            terminated = true;
            grace_end = now + k_grace_ms;
        }
        if (!killed && (now >= deadline || (terminated && now >= grace_end))) {
            kill(child, SIGKILL);
            killed = true;
        }
        long long wait_ms = killed ? 100 : std::max<long long>(0, deadline - now);
        if (terminated && !killed)
            wait_ms = std::min(wait_ms, std::max<long long>(0, grace_end - now));
        pollfd watched[3] = {{g_wake[0], POLLIN, 0}, {out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        poll(watched, 3, static_cast<int>(std::min<long long>(wait_ms, 1000000)));
        if (g_wake[0] >= 0) drain_wake();
        if (out.read >= 0 && !drain_pipe(out.read, &result.output, SIZE_MAX))
            close_if_open(out.read);
        if (err.read >= 0 && !drain_pipe(err.read, &result.errors, k_kept_errors)) {
            close_if_open(err.read);
        }
    }
    // What the child wrote last, and what a grandchild holding the pipe has.
    if (out.read >= 0) drain_pipe(out.read, &result.output, SIZE_MAX);
    if (err.read >= 0) drain_pipe(err.read, &result.errors, k_kept_errors);
    close_if_open(out.read);
    close_if_open(err.read);
    if (status == -1) return result;
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.status = 256 + WTERMSIG(status);
    return result;
}

int run_program(const std::string& program, const std::vector<std::string>& args,
                const std::string& work_dir, unsigned time_limit_seconds, ChildOutput output,
                std::string* captured) {
    ChildJob job;
    job.program = program;
    job.args = args;
    job.work_dir = work_dir;
    job.time_limit_seconds = time_limit_seconds;
    job.output = output;
    ChildResult result = run_child(job);
    if (captured != nullptr) *captured = std::move(result.output);
    return result.status;
}

void install_signal_handlers() {
    // Registered first, so it runs last: after the work directories are gone.
    std::atexit(reraise_at_exit);
    make_wake_pipe();
    struct sigaction action {};
    action.sa_handler = on_termination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

int pending_signal() { return g_pending_signal; }

int interrupt_descriptor() {
    make_wake_pipe();
    return g_wake[0];
}

void at_exit(void (*routine)()) { std::atexit(routine); }

void exit_process(int code) {
    std::fflush(nullptr);
    std::exit(code);
}

void end_by_signal(int signal_number) {
    g_reraise_signal = signal_number;
    exit_process(128 + signal_number);
}

}  // namespace platform
