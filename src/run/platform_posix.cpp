/*
 * Carries out the platform services with POSIX calls: directory searches, child processes,
 * keyboard input, clock texts, file handles and process exit. Signals tie several of them
 * together: the handler records the first signal and kills the child that run_program has
 * published, and read_key gives up its wait once a signal is recorded. This works only after
 * install_signal_handlers has been called. A directory search is a snapshot that find_first sorts
 * once and find_next and found then walk. Failures mostly come back as return values, which the
 * caller must check.
 */
#include "run/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <tuple>

extern char** environ;

namespace platform {

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// DOS wildcard match of one part (name or extension): '?' one character, '*'
// the rest of the part.
bool match_part(const std::string& pattern, const std::string& text) {
    // A '?' needs a character to stand for, so "AB?" matches "ABC" but not "AB". A '*' decides the
    // match at once, so pattern text after it is ignored: "A*Z" matches "AB".
    std::size_t i = 0;
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == '*') return true;
        if (i >= text.size()) return false;
        if (pattern[i] != '?' && upper(pattern[i]) != upper(text[i])) return false;
    }
    return i == text.size();
}

// Splits at the last dot and drops it: "a.b.c" gives "a.b" and "c". A name without a dot and one
// that ends in a dot both have an empty extension.
void split_name(const std::string& name, std::string& base, std::string& extension) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        base = name;
        extension.clear();
    } else {
        base = name.substr(0, dot);
        extension = name.substr(dot + 1);
    }
}

// Holds the modification time beside the file while find_first sorts; only the file part goes into
// the search.
struct Candidate {
    FoundFile file;
    long long seconds;
    long nanoseconds;
};

}  // namespace

bool dos_wildcard_match(const std::string& pattern, const std::string& name) {
    if (pattern == "*.*") return true;
    std::string pattern_base, pattern_ext, name_base, name_ext;
    // A pattern without a dot has an empty extension part, which matches only an empty extension:
    // "*" finds "README" but not "A.TXT".
    split_name(pattern, pattern_base, pattern_ext);
    split_name(name, name_base, name_ext);
    return match_part(pattern_base, name_base) && match_part(pattern_ext, name_ext);
}

bool find_first(DirSearch& search, const std::vector<std::string>& specs) {
    std::vector<Candidate> candidates;
    for (const std::string& spec : specs) {
        const std::size_t slash = spec.rfind('/');
        const std::string directory = slash == std::string::npos ? "" : spec.substr(0, slash + 1);
        const std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
        DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
        // A directory that cannot be opened counts as one without matches, so the other
        // specifications are still searched.
        if (dir == nullptr) continue;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (!dos_wildcard_match(pattern, name)) continue;
            // stat follows links, so the device and inode are those of the target; a link and its
            // target therefore count as one file below.
            struct stat info {};
            if (stat((directory + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
            // The first way a file was reached wins, and its name and directory are the ones the
            // caller sees.
            const bool seen = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
                return c.file.device == info.st_dev && c.file.inode == info.st_ino;
            });
            if (seen) continue;
            candidates.push_back({{name, directory, info.st_dev, info.st_ino},
                                  static_cast<long long>(info.st_mtim.tv_sec),
                                  info.st_mtim.tv_nsec});
        }
        closedir(dir);
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        // readdir gives no particular order, so files with equal times are put in order by name.
        return std::tie(a.seconds, a.nanoseconds, a.file.name) <
               std::tie(b.seconds, b.nanoseconds, b.file.name);
    });
    search.files.clear();
    for (Candidate& c : candidates) search.files.push_back(std::move(c.file));
    search.next = 0;
    return !search.files.empty();
}

bool find_next(DirSearch& search) {
    // The position stops one past the last file, so further calls keep giving false.
    if (search.next < search.files.size()) ++search.next;
    return search.next < search.files.size();
}

// at() throws std::out_of_range on an empty or exhausted search, so call this only after
// find_first or find_next gave true.
const FoundFile& found(const DirSearch& search) { return search.files.at(search.next); }

std::optional<std::string> search_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    const std::string entries = path;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = entries.find(':', start);
        const std::string entry = entries.substr(
            start, colon == std::string::npos ? std::string::npos : colon - start);
        // An empty entry comes from a leading, trailing or doubled colon: "/bin::/opt" is tried as
        // "/bin", "." and "/opt".
        const std::string candidate = (entry.empty() ? std::string(".") : entry) + "/" + program;
        struct stat info {};
        // Directories usually carry execute permission too, so access alone would accept a
        // directory named like the program.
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
// Both variables are shared with the signal handler: the first signal caught, and the child to
// kill, or 0 while none runs.
volatile sig_atomic_t g_pending_signal = 0;
volatile pid_t g_child = 0;

// Does only what a handler may do: it sets a flag and calls kill, which is async-signal-safe.
// Later signals do not replace the first one but still kill the child. The test for a positive
// number matters, since kill with 0 would hit the whole process group.
void on_signal(int signal_number) {
    if (g_pending_signal == 0) g_pending_signal = signal_number;
    const pid_t child = g_child;
    if (child > 0) kill(child, SIGKILL);
}

// Measures elapsed time on a clock that does not jump when the system time is set, so such a
// change cannot shorten or stretch a child's time limit.
long long monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
}  // namespace

// Prepares arguments, file actions and signal settings, spawns the child and then polls until it
// ends: empty the pipe, ask whether the child is done, check the time limit, sleep 2 ms.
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
    // By convention argv[0] is the bare program name: "/usr/bin/zip" is passed as "zip".
    argv_strings.push_back(program.substr(program.rfind('/') == std::string::npos
                                              ? 0
                                              : program.rfind('/') + 1));
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into argv_strings, which must not change until the child has been
    // spawned.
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
        // Close-on-exec keeps both pipe ends out of the new program; the copy that dup2 places on
        // standard output does not inherit the flag and stays open.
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
    // A signal ignored by the parent stays ignored across exec, so these three are put back to
    // their default action for the child.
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
    // Only the child writes, so the parent's copy of the write end is closed. The read end becomes
    // non-blocking, or drain would wait on a silent child and the time limit would never be
    // checked.
    if (pipe_ends[1] >= 0) {
        close(pipe_ends[1]);
        fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
    }
    // Takes whatever the pipe holds now and stops at end of file or when read reports no data.
    // Output is read even when `captured` is null, so that the child cannot block on a full pipe.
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
    // A signal that came before g_child was set found no child to kill. Setting g_child first and
    // testing the flag afterwards covers both cases.
    if (g_pending_signal != 0) kill(child, SIGKILL);

    // The limit is widened before the multiplication, which could overflow in unsigned arithmetic.
    const long long deadline = monotonic_ms() + static_cast<long long>(time_limit_seconds) * 1000;
    int status = 0;
    while (true) {
        // Draining on every pass keeps a child that writes more than the pipe can hold from
        // blocking until its time runs out.
        drain();
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        // A result of 0 means the child still runs. An error other than an interruption means its
        // status cannot be had, so waiting on would never end.
        if (done < 0 && errno != EINTR) {
            g_child = 0;
            if (pipe_ends[0] >= 0) close(pipe_ends[0]);
            return -1;
        }
        // The loop goes on after the kill until waitpid collects the child. Until then its number
        // cannot be reused, so repeating the kill does no harm.
        if (monotonic_ms() >= deadline) kill(child, SIGKILL);
        timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
    // Once the child is collected its number may be given to another process, so the handler must
    // no longer see it.
    g_child = 0;
    // The child may have written between the last drain and its end.
    drain();
    if (pipe_ends[0] >= 0) close(pipe_ends[0]);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Exit statuses end at 255, so the two ranges stay apart: SIGKILL, number 9, gives 265.
    if (WIFSIGNALED(status)) return 256 + WTERMSIG(status);
    return -1;
}

std::uint64_t disk_free_bytes() {
    struct statvfs info {};
    if (statvfs(".", &info) != 0) return 0;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize; widening both
    // keeps the product in 64 bits.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

std::uint64_t available_memory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t value = 0;
    std::string unit;
    // Reads name, value and unit, such as "MemAvailable: 2048 kB", which gives 2097152 bytes. If
    // the entry is not found, the free physical pages serve instead.
    while (meminfo >> key >> value >> unit) {
        if (key == "MemAvailable:") return value * 1024u;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages < 0 || page_size < 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

namespace {
// The terminal's settings while a key is awaited; restored on every way out.
termios g_saved_terminal{};
bool g_terminal_raw = false;

// The flag makes this harmless when nothing is to be restored, as at process exit after a normal
// key wait.
void restore_terminal() {
    if (g_terminal_raw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
        g_terminal_raw = false;
    }
}

// Makes single keys readable at once and unechoed. Gives false without changing anything when
// standard input is no terminal. When the mode is already on it returns early, since saving again
// would overwrite the user's settings with the raw ones.
bool enter_raw_terminal() {
    if (!isatty(STDIN_FILENO)) return false;
    if (g_terminal_raw) return true;
    if (tcgetattr(STDIN_FILENO, &g_saved_terminal) != 0) return false;
    static bool registered = false;
    if (!registered) {
        // Covers an exit while a key is awaited; the static flag keeps repeated calls from filling
        // the exit list.
        std::atexit(restore_terminal);
        registered = true;
    }
    termios raw = g_saved_terminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    g_terminal_raw = true;
    return true;
}

bool input_ready(int timeout_ms) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(STDIN_FILENO, &readable);
    // Splits milliseconds into seconds and microseconds: 50 becomes 0 and 50000.
    timeval wait{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    // An interrupted select gives -1, which counts as not ready, so the caller gets to look at its
    // signal flag.
    return select(STDIN_FILENO + 1, &readable, nullptr, nullptr, &wait) > 0;
}
}  // namespace

bool key_waiting() {
    // In line mode a key would count as input only after Enter, hence the switch to raw mode for
    // the test.
    if (!enter_raw_terminal()) return false;
    const bool ready = input_ready(0);
    restore_terminal();
    return ready;
}

int read_key() {
    const bool terminal = enter_raw_terminal();
    unsigned char byte = 0;
    while (true) {
        // A pending signal ends the wait with 0, the same result as end of input or a read error.
        if (g_pending_signal != 0) break;
        // On a terminal the wait is cut into 50 ms slices, so a signal that arrives just after the
        // test above is still noticed soon.
        if (terminal && !input_ready(50)) continue;
        const ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) byte = 0;
        break;
    }
    restore_terminal();
    return byte;
}

namespace {
std::string local_time_text(const char* pattern) {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // Ample for both patterns in use, each of which gives 8 characters and the terminating zero.
    char text[32];
    strftime(text, sizeof text, pattern, &local);
    return text;
}
}  // namespace

std::string date_text() { return local_time_text("%m/%d/%y"); }
std::string time_text() { return local_time_text("%H:%M:%S"); }

void make_dir(const std::string& path) { mkdir(path.c_str(), 0777); }
void remove_dir(const std::string& path) { rmdir(path.c_str()); }
int delete_file(const std::string& path) { return unlink(path.c_str()) == 0 ? 0 : -1; }

bool make_writable(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return false;
    // chmod follows links and would change the target, so only a regular file is touched; a link
    // or directory still gives true.
    if (S_ISREG(info.st_mode)) chmod(path.c_str(), info.st_mode | S_IWUSR);
    return true;
}

bool rename_file(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

namespace {
EntryKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::regular;
    if (S_ISLNK(mode)) return EntryKind::symlink;
    if (S_ISDIR(mode)) return EntryKind::directory;
    return EntryKind::other;
}
}  // namespace

std::vector<DirEntry> list_directory(const std::string& dir) {
    std::vector<DirEntry> entries;
    DIR* handle = opendir(dir.empty() ? "." : dir.c_str());
    if (handle == nullptr) return entries;
    while (dirent* entry = readdir(handle)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        // lstat reports a link as a link, which remove_tree relies on to stay inside its tree. An
        // entry that vanished since it was read is left out.
        if (lstat((dir + "/" + name).c_str(), &info) != 0) continue;
        entries.push_back({name, kind_of(info.st_mode)});
    }
    closedir(handle);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

void remove_tree(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        // Emptying a directory needs read, write and search permission on it, which a subdirectory
        // may lack.
        chmod(path.c_str(), 0700);
        for (const DirEntry& entry : list_directory(path)) remove_tree(path + "/" + entry.name);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

std::optional<EntryKind> entry_kind(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return std::nullopt;
    return kind_of(info.st_mode);
}

std::string absolute_path(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means only that the buffer is too small, so it is doubled and tried again; after
        // another error the path goes back unchanged.
        if (errno != ERANGE) return path;
        buffer.resize(buffer.size() * 2);
    }
    std::string cwd = buffer.data();
    // Only the root directory already ends in a slash.
    if (cwd.back() != '/') cwd += '/';
    return cwd + path;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    // A path that cannot be examined gives false, so false does not prove that two existing files
    // differ.
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::uint64_t file_size(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

int open_file(const std::string& path, OpenMode mode, bool follow_links) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::read_only: flags |= O_RDONLY; break;
        case OpenMode::read_write: flags |= O_RDWR; break;
        case OpenMode::append_create: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
        case OpenMode::create_truncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        case OpenMode::read_write_create: flags |= O_RDWR | O_CREAT; break;
    }
    // O_NOFOLLOW concerns only the last part of the path; links among its directories are still
    // followed.
    if (!follow_links) flags |= O_NOFOLLOW;
    const int handle = open(path.c_str(), flags, 0666);
    if (handle < 0) return -1;
    struct stat info {};
    // The test is made on the open handle, so it applies to the very file opened and not to one
    // put in its place later. Directories, devices and pipes are refused.
    if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(handle);
        return -1;
    }
    return handle;
}

long long read_file(int handle, void* buffer, std::size_t count) {
    std::size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t got = read(handle, bytes + done, count - done);
        // An error gives -1 even when some bytes have already arrived, so a short count means end
        // of file.
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

long long write_file(int handle, const void* buffer, std::size_t count) {
    std::size_t done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t put = write(handle, bytes + done, count - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            // After a partial write the count so far is returned and not -1, so a caller must
            // compare the result with `count` to notice a failure.
            return done == 0 ? -1 : static_cast<long long>(done);
        }
        if (put == 0) break;
        done += static_cast<std::size_t>(put);
    }
    return static_cast<long long>(done);
}

long long seek_file(int handle, long long offset, SeekOrigin origin) {
    const int whence = origin == SeekOrigin::start ? SEEK_SET
                       : origin == SeekOrigin::current ? SEEK_CUR
                                                       : SEEK_END;
    return static_cast<long long>(lseek(handle, static_cast<off_t>(offset), whence));
}

long long file_length(int handle) {
    // Taking the size from fstat leaves the file position where it is.
    struct stat info {};
    if (fstat(handle, &info) != 0) return -1;
    return static_cast<long long>(info.st_size);
}

void close_file(int handle) { close(handle); }

bool file_dos_stamp(int handle, DosStamp& stamp) {
    struct stat info {};
    if (fstat(handle, &info) != 0) return false;
    tm local{};
    const time_t seconds = info.st_mtim.tv_sec;
    if (localtime_r(&seconds, &local) == nullptr) return false;
    // tm_year counts from 1900 and the DOS year from 1980 in seven bits, so 207, the year 2107, is
    // the last that fits; month, day and time are kept.
    if (local.tm_year > 80 + 127) local.tm_year = 80 + 127;
    if (local.tm_year < 80) {
        stamp.time = 0;
        // Year 0, month 1, day 1: the value 33 stands for 1980-01-01.
        stamp.date = static_cast<std::uint16_t>((1u << 5) | 1u);
        return true;
    }
    // Hours start at bit 11, minutes at bit 5, and seconds are halved to fit five bits: 13:45:30
    // gives 26624 + 1440 + 15 = 28079.
    stamp.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                            (local.tm_sec / 2));
    // Years start at bit 9 and months, counted from 1, at bit 5: 2024-03-15 gives 22528 + 96 + 15
    // = 22639.
    stamp.date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) |
                                            ((local.tm_mon + 1) << 5) | local.tm_mday);
    return true;
}

void at_exit(void (*routine)()) { std::atexit(routine); }

void exit_process(int code) {
    std::fflush(nullptr);
    // Runs the at_exit routines, last registered first, among them restore_terminal once raw mode
    // has been used.
    std::exit(code);
}

void console_write(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = write(STDOUT_FILENO, bytes + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        // The rest of the output is dropped without a report, so a closed standard output does not
        // stop the run.
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART a blocking read returns with EINTR, which lets read_key see the signal
    // when input is no terminal.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // Writing to a pipe whose reader has gone then fails with an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
}

int pending_signal() { return g_pending_signal; }

}  // namespace platform
