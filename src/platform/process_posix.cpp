#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"

extern char** environ;

namespace platform {

std::optional<std::string> search_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    const std::string entries = path;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = entries.find(':', start);
        const std::string entry = entries.substr(
            start, colon == std::string::npos ? std::string::npos : colon - start);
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
volatile sig_atomic_t g_pending_signal = 0;
volatile pid_t g_child = 0;

void on_signal(int signal_number) {
    if (g_pending_signal == 0) g_pending_signal = signal_number;
    const pid_t child = g_child;
    if (child > 0) kill(child, SIGKILL);
}

long long monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
}  // namespace

int run_program(const std::string& program, const std::vector<std::string>& args,
                const std::string& work_dir, unsigned time_limit_seconds, ChildOutput output,
                std::string* captured) {
    std::string path = program;
    if (program.find('/') == std::string::npos) {
        const std::optional<std::string> located = search_path(program);
        if (!located) return -1;
        path = *located;
    }
    // A relative program path must survive the change into the work directory.
    if (!work_dir.empty() && path.front() != '/') path = absolute_path(path);

    std::vector<std::string> argv_strings;
    argv_strings.push_back(program.substr(program.rfind('/') == std::string::npos
                                              ? 0
                                              : program.rfind('/') + 1));
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    int pipe_ends[2] = {-1, -1};
    if (output == ChildOutput::discard) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else if (output == ChildOutput::capture) {
        if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (!work_dir.empty()) {
        // posix_spawn has no portable chdir action before glibc 2.29's
        // posix_spawn_file_actions_addchdir_np; it is available on Debian 12.
        posix_spawn_file_actions_addchdir_np(&actions, work_dir.c_str());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGINT);
    sigaddset(&default_signals, SIGTERM);
    sigaddset(&default_signals, SIGHUP);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t child = 0;
    const int spawned = posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (pipe_ends[1] >= 0) {
        close(pipe_ends[1]);
        fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
    }
    auto drain = [&]() {
        if (pipe_ends[0] < 0) return;
        char chunk[4096];
        ssize_t got = 0;
        while ((got = read(pipe_ends[0], chunk, sizeof chunk)) > 0) {
            if (captured != nullptr) captured->append(chunk, static_cast<std::size_t>(got));
        }
    };
    if (spawned != 0) {
        if (pipe_ends[0] >= 0) close(pipe_ends[0]);
        return -1;
    }
    g_child = child;
    if (g_pending_signal != 0) kill(child, SIGKILL);

    const long long deadline = monotonic_ms() + static_cast<long long>(time_limit_seconds) * 1000;
    int status = 0;
    while (true) {
        drain();
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR) {
            g_child = 0;
            if (pipe_ends[0] >= 0) close(pipe_ends[0]);
            return -1;
        }
        if (monotonic_ms() >= deadline) kill(child, SIGKILL);
        timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
    g_child = 0;
    drain();
    if (pipe_ends[0] >= 0) close(pipe_ends[0]);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 256 + WTERMSIG(status);
    return -1;
}


void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

int pending_signal() { return g_pending_signal; }

void at_exit(void (*routine)()) { std::atexit(routine); }

void exit_process(int code) {
    std::fflush(nullptr);
    std::exit(code);
}

}  // namespace platform
