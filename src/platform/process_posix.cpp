#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/fd.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/terminal.h"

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

// 0, or the system's error number when the pipe cannot be made; tried again
// on the next call then.
int make_wake_pipe() {
    if (g_wake[0] >= 0) return 0;
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return errno;
    g_wake[0] = ends[0];
    g_wake[1] = ends[1];
    struct sigaction action {};
    action.sa_handler = on_child;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
    return 0;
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

// One pipe from a child to MGX.
struct Pipe {
    Fd read;
    Fd write;
};

// 0, or the system's error number.
int make_pipe(Pipe& pipe) {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) return errno;
    pipe.read = Fd(ends[0]);
    pipe.write = Fd(ends[1]);
    // MGX's end only: the child's writes must wait while the pipe is full.
    if (fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0) return errno;
    return 0;
}

// Makes the self-pipe that the wait needs, and the pipes of the child's
// standard output and error where MGX reads that stream; false, with the
// failure in `result`, when one cannot be made.
bool make_child_pipes(const ChildJob& job, Pipe& out, Pipe& err, ChildResult& result) {
    const bool errors_read = job.keep_errors || job.output == ChildOutput::inherit;
    if ((result.pipe_error = make_wake_pipe()) != 0) {
        result.pipe_what = "the self-pipe";
    } else if (job.output != ChildOutput::discard && (result.pipe_error = make_pipe(out)) != 0) {
        result.pipe_what = "the capture pipe";
    } else if (errors_read && (result.pipe_error = make_pipe(err)) != 0) {
        result.pipe_what = "the error pipe";
    }
    return result.pipe_error == 0;
}

// One of posix_spawn's set-up records, destroyed on every way out; `ready`
// once it is initialised.
template <typename Record, int (*init)(Record*), int (*destroy)(Record*)>
struct SpawnRecord {
    Record record{};
    bool ready = init(&record) == 0;
    SpawnRecord() = default;
    SpawnRecord(const SpawnRecord&) = delete;
    SpawnRecord& operator=(const SpawnRecord&) = delete;
    ~SpawnRecord() {
        if (ready) destroy(&record);
    }
};
using SpawnActions = SpawnRecord<posix_spawn_file_actions_t, posix_spawn_file_actions_init,
                                 posix_spawn_file_actions_destroy>;
using SpawnAttributes =
    SpawnRecord<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

// Standard input from /dev/null; standard output and error into their pipes,
// or to /dev/null where MGX does not read them. False when an action failed.
bool set_up_actions(SpawnActions& spawn, const ChildJob& job, const Pipe& out, const Pipe& err) {
    posix_spawn_file_actions_t* actions = &spawn.record;
    if (!spawn.ready ||
        posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0) {
        return false;
    }
    const std::pair<const Pipe*, int> streams[] = {{&out, STDOUT_FILENO}, {&err, STDERR_FILENO}};
    for (const auto& [pipe, stream] : streams) {
        const int done =
            pipe->write
                ? posix_spawn_file_actions_adddup2(actions, pipe->write.get(), stream)
                : posix_spawn_file_actions_addopen(actions, stream, "/dev/null", O_WRONLY, 0);
        if (done != 0) return false;
    }
    // posix_spawn has no portable chdir action before glibc 2.29's
    // posix_spawn_file_actions_addchdir_np; it is available on Debian 12.
    return job.work_dir.empty() ||
           posix_spawn_file_actions_addchdir_np(actions, job.work_dir.c_str()) == 0;
}

// A process group of its own, so that a signal reaches the children of a
// wrapper script too and the terminal's keys reach none of them; the signals
// MGX catches or ignores back at their defaults. False when a step failed.
bool set_up_attributes(SpawnAttributes& spawn) {
    if (!spawn.ready) return false;
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGPIPE}) sigaddset(&defaults, s);
    const short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP;
    return posix_spawnattr_setsigdefault(&spawn.record, &defaults) == 0 &&
           posix_spawnattr_setpgroup(&spawn.record, 0) == 0 &&
           posix_spawnattr_setflags(&spawn.record, flags) == 0;
}

// The path to start: a bare name looked up on PATH, made absolute when the
// child runs in another directory; nothing when no such program is found.
std::optional<std::string> program_path(const ChildJob& job) {
    std::string path = job.program;
    if (job.program.find('/') == std::string::npos) {
        const std::optional<std::string> located = search_path(job.program);
        if (!located) return std::nullopt;
        path = *located;
    }
    if (!job.work_dir.empty() && path.front() != '/') path = absolute_path(path);
    return path;
}

// A started child and MGX's ends of its pipes.
struct Running {
    pid_t pid = -1;
    Fd out;
    Fd err;
};

// Starts the job; nothing when it cannot be started, with `result` naming the
// pipe that could not be made, if that was why.
std::optional<Running> start_child(const ChildJob& job, ChildResult& result) {
    const std::optional<std::string> path = program_path(job);
    if (!path) return std::nullopt;
    Pipe out;
    Pipe err;
    if (!make_child_pipes(job, out, err, result)) return std::nullopt;
    SpawnActions actions;
    SpawnAttributes attributes;
    if (!set_up_actions(actions, job, out, err) || !set_up_attributes(attributes)) {
        return std::nullopt;
    }
    std::vector<std::string> strings{job.program.substr(
        job.program.rfind('/') == std::string::npos ? 0 : job.program.rfind('/') + 1)};
    strings.insert(strings.end(), job.args.begin(), job.args.end());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, path->c_str(), &actions.record, &attributes.record, argv.data(),
                    environ) != 0) {
        return std::nullopt;
    }
    return Running{pid, std::move(out.read), std::move(err.read)};
}

// Where the bytes from one of the child's pipes go: kept (the newest `keep`
// of them), or passed on as they arrive.
struct Sink {
    std::string* kept = nullptr;
    std::size_t keep = SIZE_MAX;
    void (*relay)(const void*, std::size_t) = nullptr;
};

// Reads what the child wrote into the sink; false once the pipe is closed.
bool drain_pipe(int handle, const Sink& sink) {
    char chunk[4096];
    while (true) {
        const ssize_t got = read(handle, chunk, sizeof chunk);
        if (got > 0) {
            const auto count = static_cast<std::size_t>(got);
            if (sink.relay != nullptr) sink.relay(chunk, count);
            if (sink.kept != nullptr) {
                sink.kept->append(chunk, count);
                if (sink.kept->size() > sink.keep)
                    sink.kept->erase(0, sink.kept->size() - sink.keep);
            }
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// When the child's group is stopped: at its time limit, or once the grace
// that follows a termination signal is over.
struct StopPlan {
    long long deadline = 0;
    long long grace_end = 0;
    bool terminated = false;
    bool killed = false;
};

// Signals the child's group as the plan falls due; gives the milliseconds
// until its next step, for poll.
int stop_when_due(pid_t group, StopPlan& plan, long long now) {
    if (pending_signal() != 0 && !plan.terminated) {
        kill(-group, SIGTERM);
        plan.terminated = true;
        plan.grace_end = now + k_grace_ms;
    }
    if (!plan.killed && (now >= plan.deadline || (plan.terminated && now >= plan.grace_end))) {
        kill(-group, SIGKILL);
        plan.killed = true;
    }
    if (plan.killed) return 100;
    const long long next =
        plan.terminated ? std::min(plan.deadline, plan.grace_end) : plan.deadline;
    return static_cast<int>(std::clamp<long long>(next - now, 0, 1000000));
}

// Whether the child has ended, leaving it unreaped so that its group's number
// stays its own; nothing when it cannot be waited for.
std::optional<bool> child_ended(pid_t pid) {
    while (true) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
            return info.si_pid == pid;
        }
        if (errno != EINTR) return std::nullopt;
    }
}

// Passes on or keeps what the child writes until it ends, stopping its group
// as the plan falls due; gives its wait status, or nothing when it cannot be
// waited for.
std::optional<int> wait_child(Running& child, const ChildJob& job, ChildResult& result) {
    const Sink out = job.output == ChildOutput::capture ? Sink{&result.output, SIZE_MAX, nullptr}
                                                        : Sink{nullptr, 0, console_write};
    const Sink err = job.keep_errors ? Sink{&result.errors, k_kept_errors, nullptr}
                                     : Sink{nullptr, 0, error_write};
    StopPlan plan;
    plan.deadline = monotonic_ms() + static_cast<long long>(job.time_limit_seconds) * 1000;
    while (true) {
        const std::optional<bool> ended = child_ended(child.pid);
        if (!ended) return std::nullopt;
        if (*ended) break;
        const long long now = monotonic_ms();
        const int wait_ms = stop_when_due(child.pid, plan, now);
        pollfd watched[3] = {
            {g_wake[0], POLLIN, 0}, {child.out.get(), POLLIN, 0}, {child.err.get(), POLLIN, 0}};
        poll(watched, 3, wait_ms);
        drain_wake();
        if (child.out && !drain_pipe(child.out.get(), out)) child.out.close();
        if (child.err && !drain_pipe(child.err.get(), err)) child.err.close();
    }
    // Whatever of the group outlives the child would go on working in MGX's
    // directories, or hold its pipes open.
    kill(-child.pid, SIGKILL);
    if (child.out) drain_pipe(child.out.get(), out);
    if (child.err) drain_pipe(child.err.get(), err);
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    return status;
}

int child_status(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 256 + WTERMSIG(wait_status);
    return -1;
}

}  // namespace

ChildResult run_child(const ChildJob& job) {
    ChildResult result;
    std::optional<Running> child = start_child(job, result);
    if (!child) return result;
    if (const std::optional<int> waited = wait_child(*child, job, result)) {
        result.status = child_status(*waited);
    }
    return result;
}

int install_signal_handlers() {
    // Registered first, so it runs last: after the work directories are gone.
    std::atexit(reraise_at_exit);
    const int wake_error = make_wake_pipe();
    struct sigaction action {};
    action.sa_handler = on_termination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return wake_error;
}

int pending_signal() { return g_pending_signal; }

int interrupt_descriptor() {
    make_wake_pipe();
    return g_wake[0];
}

void exit_process(int code) {
    std::fflush(nullptr);
    std::exit(code);
}

void end_by_signal(int signal_number, int code) {
    g_reraise_signal = signal_number;
    exit_process(code);
}

}  // namespace platform
