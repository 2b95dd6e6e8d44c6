/*
 * Forks a program, feeds it input, keystrokes or a signal while collecting its output, and reports
 * how it ended. Arguments and environment are built before the fork; the child then wires its
 * streams and calls exec_child, while the parent closes its copies of the child's ends and enters
 * a loop. Each pass looks for the exit, checks the deadline, waits briefly in poll, moves bytes,
 * and then tests the new output against the key and signal triggers. After the exit the buffered
 * output is drained before the log and the directory listing are read.
 */
#include "support/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <utility>

#include "support/files.h"

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// Sole owner of a descriptor, with -1 for none. Moving leaves -1 behind, so a descriptor is closed
// once, by its last owner or by an early reset.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

// Close-on-exec keeps these ends out of the program, which gets only the dup2 copies on 0, 1 and
// 2, as dup2 does not carry the flag over. A leaked write end of the input pipe would keep the
// program from ever seeing end of file. On failure both ends are unset.
Pipe make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return {};
    }
    return {Fd(fds[0]), Fd(fds[1])};
}

// The other status flags are kept. read_some relies on this mode: it reads until EAGAIN and would
// otherwise block the loop.
void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }
void set_cloexec(int fd) { ::fcntl(fd, F_SETFD, FD_CLOEXEC); }

// Everything the child needs, built before fork so the child only calls async-signal-safe
// functions.
struct ChildSetup {
    std::vector<std::string> strings;
    // Points into strings, as envp points into env_strings. Moving a ChildSetup keeps the pointers
    // valid, but a copy would still point into the original.
    std::vector<char*> argv;
    std::vector<std::string> env_strings;
    std::vector<char*> envp;
    std::string program;
    std::string dir;
};

// With as_nobody, program P and argument -a become "setpriv --reuid=65534 --regid=65534
// --clear-groups P -a". The environment holds PATH, HOME and options.env, with nothing inherited
// from the test process.
ChildSetup make_setup(const std::filesystem::path& dir, const std::string& program,
                      const std::vector<std::string>& args, const RunOptions& options) {
    ChildSetup setup;
    setup.dir = dir.string();
    if (options.as_nobody) {
        setup.program = "/usr/bin/setpriv";
        setup.strings = {setup.program, "--reuid=65534", "--regid=65534", "--clear-groups",
                         program};
    } else {
        setup.program = program;
        setup.strings = {program};
    }
    setup.strings.insert(setup.strings.end(), args.begin(), args.end());
    // Pointers are taken only after the last insertion, because a vector that grows moves its
    // strings and would leave them dangling. The null entry that execve needs at the end follows.
    for (std::string& s : setup.strings) {
        setup.argv.push_back(s.data());
    }
    setup.argv.push_back(nullptr);
    setup.env_strings.push_back("PATH=" + options.path);
    setup.env_strings.push_back("HOME=" + (options.home ? options.home->string() : setup.dir));
    for (const auto& [name, value] : options.env) {
        setup.env_strings.push_back(name + "=" + value);
    }
    for (std::string& s : setup.env_strings) {
        setup.envp.push_back(s.data());
    }
    setup.envp.push_back(nullptr);
    return setup;
}

// Ignored signals and the signal mask survive execve, so SIGPIPE, which the parent ignores, goes
// back to its default and the mask is emptied. When chdir or execve fails the child ends with 127.
// It uses _exit so that the test's exit handlers do not run and its buffered output is not written
// a second time.
[[noreturn]] void exec_child(const ChildSetup& setup) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    if (::chdir(setup.dir.c_str()) == 0) {
        ::execve(setup.program.c_str(), setup.argv.data(), setup.envp.data());
    }
    _exit(127);
}

// Reads what is there; false once the stream has ended (EOF, or EIO from a terminal whose
// other side has closed).
bool read_some(Fd& fd, Bytes& into) {
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n > 0) {
            into.insert(into.end(), buffer, buffer + n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            return true;
        }
        // End of file and read errors both close the descriptor, so later open() checks leave the
        // stream out.
        fd.reset();
        return false;
    }
}

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// On a match, end is the index just past it: "? " in "ab? cd" is found at 2 and gives 4. An empty
// needle matches at from itself. Without a match end is left alone.
bool contains_from(const Bytes& haystack, std::size_t from, std::string_view needle,
                   std::size_t& end) {
    if (from > haystack.size()) {
        return false;
    }
    const auto it = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from),
                                haystack.end(), needle.begin(), needle.end());
    if (it == haystack.end() && !needle.empty()) {
        return false;
    }
    end = static_cast<std::size_t>(it - haystack.begin()) + needle.size();
    return true;
}

// Names are compared in upper case, so mgx.log is found too. A directory that cannot be opened
// gives an empty log instead of an exception.
Bytes read_log(const std::filesystem::path& dir) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (name == "MGX.LOG" && entry.is_regular_file()) {
            return read_file(entry.path());
        }
    }
    return {};
}

// Exit code 3 gives 3, and death by SIGINT (2) gives 130. A program may also exit with 130 by
// itself; term_signal tells the two apart.
int decode_status(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

}  // namespace

bool can_run_as_nobody() { return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0; }

// If the terminal or the fork fails, the result comes back with its defaults, exit_status -1 among
// them.
RunResult run_program_in(const std::filesystem::path& dir, const std::string& program,
                         const std::vector<std::string>& args, const RunOptions& options) {
    // A program that exits before reading all its input must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    RunResult result;
    const ChildSetup setup = make_setup(dir, program, args, options);

    Fd out_read, err_read, in_write, child_in, child_out, child_err, terminal_side;
    if (options.terminal) {
        int master = -1;
        int slave = -1;
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
            return result;
        }
        set_cloexec(master);
        set_cloexec(slave);
        out_read = Fd(master);
        terminal_side = Fd(slave);
    } else {
        Pipe out = make_pipe();
        Pipe err = make_pipe();
        out_read = std::move(out.read);
        child_out = std::move(out.write);
        err_read = std::move(err.read);
        child_err = std::move(err.write);
        if (options.input) {
            Pipe in = make_pipe();
            child_in = std::move(in.read);
            in_write = std::move(in.write);
        } else {
            child_in = Fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        }
    }

    const pid_t pid = ::fork();
    if (pid < 0) {
        return result;
    }
    if (pid == 0) {
        // Both setsid and setpgid make the child leader of a group numbered by its pid, which is
        // what lets the parent signal the group as -pid. A new session is also needed before
        // TIOCSCTTY can make the terminal the controlling one, so that a typed Ctrl-C becomes
        // SIGINT.
        if (options.terminal) {
            ::setsid();
            ::ioctl(terminal_side.get(), TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd) {
                ::dup2(terminal_side.get(), fd);
            }
        } else {
            ::setpgid(0, 0);
            ::dup2(child_in.get(), 0);
            ::dup2(child_out.get(), 1);
            ::dup2(child_err.get(), 2);
        }
        exec_child(setup);
    }
    // The parent must drop its copies of the child's ends; while it held a write end, reading
    // would never reach the end of the stream.
    terminal_side.reset();
    child_in.reset();
    child_out.reset();
    child_err.reset();

    for (Fd* fd : {&out_read, &err_read, &in_write}) {
        if (fd->open()) {
            set_nonblocking(fd->get());
        }
    }

    const std::string_view input =
        options.input ? std::string_view(reinterpret_cast<const char*>(options.input->data()),
                                         options.input->size())
                      : std::string_view();
    std::size_t input_sent = 0;
    if (options.input && input.empty()) {
        in_write.reset();
    }
    std::size_t key_search_from = 0;

    const auto check_triggers = [&] {
        // One call may send several steps. Each search starts where the last match ended, so one
        // prompt cannot answer two steps that wait for the same text. The keys are written to
        // out_read because a terminal's master side goes both ways.
        while (result.keys_sent < options.keys.size() && out_read.open()) {
            const KeyStep& step = options.keys[result.keys_sent];
            std::size_t end = 0;
            if (!contains_from(result.output, key_search_from, step.after, end)) {
                break;
            }
            write_all(out_read.get(), step.keys);
            key_search_from = end;
            ++result.keys_sent;
        }
        // The search covers the whole output each time, since the text may arrive split over
        // several reads; signal_sent keeps the signal to one.
        if (options.signal && !result.signal_sent) {
            std::size_t end = 0;
            if (contains_from(result.output, 0, options.signal->after, end) ||
                contains_from(result.errors, 0, options.signal->after, end)) {
                ::kill(options.signal->whole_group ? -pid : pid, options.signal->signal);
                result.signal_sent = true;
            }
        }
    };

    const auto deadline = Clock::now() + options.timeout;
    int status = 0;
    // Steps with an empty `after` must go out before the program has written anything.
    check_triggers();
    for (;;) {
        // Once the child has been reaped the loop ends at once, so no later kill can hit a pid
        // that the system has given to another process.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        // The second kill covers a child that has not yet made its own group. The blocking wait
        // that follows reaps it and fills status, normally with SIGKILL.
        if (Clock::now() > deadline) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            result.timed_out = true;
            break;
        }
        std::vector<pollfd> polls;
        if (out_read.open()) {
            polls.push_back({out_read.get(), POLLIN, 0});
        }
        if (err_read.open()) {
            polls.push_back({err_read.get(), POLLIN, 0});
        }
        if (in_write.open()) {
            polls.push_back({in_write.get(), POLLOUT, 0});
        }
        // Output and the end of a stream wake the poll at once; once every
        // stream has ended only the exit is left, and it is looked for often.
        ::poll(polls.data(), polls.size(), polls.empty() ? 1 : 20);
        // Reading needs no look at the poll results: with nothing there, the non-blocking read
        // gives EAGAIN and returns.
        if (out_read.open()) {
            read_some(out_read, result.output);
        }
        if (err_read.open()) {
            read_some(err_read, result.errors);
        }
        if (in_write.open()) {
            const ssize_t n =
                ::write(in_write.get(), input.data() + input_sent, input.size() - input_sent);
            if (n > 0) {
                input_sent += static_cast<std::size_t>(n);
            }
            // A full pipe or an interrupted write is tried again on the next pass. Other errors,
            // such as EPIPE from a program that stopped reading, give up the rest of the input.
            // Closing after the last byte is what shows the program end of file.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || input_sent == input.size()) {
                in_write.reset();
            }
        }
        check_triggers();
    }
    // What the program wrote before it exited is still buffered; a background child that
    // keeps a stream open must not hold the test up, so reading stops at the first EAGAIN.
    if (out_read.open()) {
        read_some(out_read, result.output);
    }
    if (err_read.open()) {
        read_some(err_read, result.errors);
    }

    result.exit_status = decode_status(status);
    if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
    result.log = read_log(dir);
    result.files = list_tree(dir);
    return result;
}

}  // namespace testsupport
