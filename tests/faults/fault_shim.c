/* Preloaded into mgx by the fault-injection tests: counts mgx's own file and
 * process operations and makes the k-th call of one of them fail, or sends a
 * signal at that call.
 *
 * It acts only in the process whose executable is MGX_FAULT_TARGET and takes
 * itself out of that process's environment, so the archivers mgx starts run
 * untouched. Settings, all from the environment:
 *
 *   MGX_FAULT_TARGET  the executable to act in (an absolute path)
 *   MGX_FAULT_REPORT  a file the shim appends its lines to:
 *                       "pid <pid>"                    at start
 *                       "call <op> <k> <what>"         every counted call, with MGX_FAULT_TRACE
 *                       "fired <op> <k> <what>"        when the fault or signal is delivered
 *                       "count <op> <n>"               for every operation, at exit
 *   MGX_FAULT_OP      the operation (a name below, or "any" for the k-th counted
 *                     call of all operations together); none: only count
 *   MGX_FAULT_AT      k, from 1
 *   MGX_FAULT_ERRNO   the error the call fails with
 *   MGX_FAULT_OP2, MGX_FAULT_AT2, MGX_FAULT_ERRNO2
 *                     a second call to fail in the same run (not "any"), for
 *                     a fault met while handling the first
 *   MGX_FAULT_MODE    "fail" (default), or "short" for write: the call stores
 *                     half of its bytes and every later write to a file fails
 *                     with MGX_FAULT_ERRNO, as on a disk that has become full;
 *                     for copy_file_range "short" copies half of the bytes
 *                     asked for, and "none" copies nothing and gives 0
 *   MGX_FAULT_SIGNAL  instead of failing, send this signal to the process at
 *                     the call (after it, for spawn: while the child runs)
 *
 * The operations: open, read, write, close, fsync, rename (also renameat2),
 * unlink, spawn (posix_spawn), seek (lseek), opendir, readdir, stat (stat,
 * lstat, fstat), flock, link (link, linkat) and copy_file_range. Those on
 * a descriptor count only on regular files (flock on any): a pipe's traffic
 * depends on timing, and the console is not a file mgx keeps. A failing close
 * or fsync of a file loses what was written, as the kernel may: close undoes
 * the writes made through the descriptor, fsync empties the file, so that a
 * program that ignores the result is caught by what it then uses. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

enum op {
    OP_OPEN,
    OP_READ,
    OP_WRITE,
    OP_CLOSE,
    OP_FSYNC,
    OP_RENAME,
    OP_UNLINK,
    OP_SPAWN,
    OP_SEEK,
    OP_OPENDIR,
    OP_READDIR,
    OP_STAT,
    OP_FLOCK,
    OP_LINK,
    OP_COPY_RANGE,
    OP_COUNT,
    OP_ANY = OP_COUNT,
    OP_NONE
};

static const char* const op_names[OP_COUNT] = {
    "open", "read",    "write",   "close", "fsync", "rename", "unlink",         "spawn",
    "seek", "opendir", "readdir", "stat",  "flock", "link",   "copy_file_range"};

enum state { UNSET, INERT, ACTIVE };

static enum state g_state = UNSET;
static enum op g_op = OP_NONE;
static long g_at = 0;
static int g_errno = EIO;
static int g_errno1 = EIO;
/* The second fault; g_errno becomes its error when it fires. */
static enum op g_op2 = OP_NONE;
static long g_at2 = 0;
static int g_errno2 = EIO;
static int g_short = 0;
static int g_none = 0; /* copy_file_range: copy nothing */
static int g_signal = 0;
static int g_trace = 0;
static int g_disk_full = 0;
static char g_report[4096];
static long g_counts[OP_COUNT];
static long g_any = 0;

/* What a descriptor opened for writing held when it was opened, so that a
 * failing close can undo the writes made through it. */
#define MAX_TRACKED 1024
struct tracked {
    int writable;
    off_t size;
    unsigned char* content; /* with O_RDWR: the bytes, rewritten in place by some steps */
};
static struct tracked g_tracked[MAX_TRACKED];

/* The next definitions of what the shim replaces. */
static int (*real_open)(const char*, int, ...);
static int (*real_openat)(int, const char*, int, ...);
static ssize_t (*real_read)(int, void*, size_t);
static ssize_t (*real_write)(int, const void*, size_t);
static int (*real_close)(int);
static int (*real_fsync)(int);
static int (*real_rename)(const char*, const char*);
static int (*real_renameat2)(int, const char*, int, const char*, unsigned);
static int (*real_unlink)(const char*);
static int (*real_unlinkat)(int, const char*, int);
static int (*real_posix_spawn)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                               const posix_spawnattr_t*, char* const[], char* const[]);
static off_t (*real_lseek)(int, off_t, int);
static DIR* (*real_opendir)(const char*);
static struct dirent* (*real_readdir)(DIR*);
static int (*real_stat)(const char*, struct stat*);
static int (*real_lstat)(const char*, struct stat*);
static int (*real_fstat)(int, struct stat*);
static int (*real_flock)(int, int);
static int (*real_link)(const char*, const char*);
static int (*real_linkat)(int, const char*, int, const char*, int);
static ssize_t (*real_copy_file_range)(int, off_t*, int, off_t*, size_t, unsigned);

static void next_definition(void* slot, const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    /* A function pointer is filled from dlsym's object pointer byte for byte. */
    memcpy(slot, &found, sizeof found);
}

static void find_definitions(void) {
    next_definition(&real_open, "open");
    next_definition(&real_openat, "openat");
    next_definition(&real_read, "read");
    next_definition(&real_write, "write");
    next_definition(&real_close, "close");
    next_definition(&real_fsync, "fsync");
    next_definition(&real_rename, "rename");
    next_definition(&real_renameat2, "renameat2");
    next_definition(&real_unlink, "unlink");
    next_definition(&real_unlinkat, "unlinkat");
    next_definition(&real_posix_spawn, "posix_spawn");
    next_definition(&real_lseek, "lseek");
    next_definition(&real_opendir, "opendir");
    next_definition(&real_readdir, "readdir");
    next_definition(&real_stat, "stat");
    next_definition(&real_lstat, "lstat");
    next_definition(&real_fstat, "fstat");
    next_definition(&real_flock, "flock");
    next_definition(&real_link, "link");
    next_definition(&real_linkat, "linkat");
    next_definition(&real_copy_file_range, "copy_file_range");
}

static void report(const char* line) {
    if (g_report[0] == '\0') return;
    const int saved = errno;
    const int handle = real_open(g_report, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (handle >= 0) {
        const size_t length = strlen(line);
        if (real_write(handle, line, length) != (ssize_t)length) {
            /* Nothing more can be done: the test then misses the line. */
        }
        real_close(handle);
    }
    errno = saved;
}

static enum op op_named(const char* name) {
    if (name == NULL) return OP_NONE;
    if (strcmp(name, "any") == 0) return OP_ANY;
    for (int i = 0; i < OP_COUNT; ++i) {
        if (strcmp(name, op_names[i]) == 0) return (enum op)i;
    }
    return OP_NONE;
}

static long number_from(const char* text, long otherwise) {
    if (text == NULL || *text == '\0') return otherwise;
    return strtol(text, NULL, 10);
}

static int is_target(void) {
    const char* target = getenv("MGX_FAULT_TARGET");
    if (target == NULL) return 0;
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length < 0) return 0;
    self[length] = '\0';
    char wanted[4096];
    if (realpath(target, wanted) == NULL) return 0;
    return strcmp(self, wanted) == 0;
}

static void set_up(void) {
    if (g_state != UNSET) return;
    find_definitions();
    if (!is_target()) {
        g_state = INERT;
        return;
    }
    const char* report_path = getenv("MGX_FAULT_REPORT");
    if (report_path != NULL) snprintf(g_report, sizeof g_report, "%s", report_path);
    g_op = op_named(getenv("MGX_FAULT_OP"));
    g_at = number_from(getenv("MGX_FAULT_AT"), 0);
    g_errno = (int)number_from(getenv("MGX_FAULT_ERRNO"), EIO);
    g_errno1 = g_errno;
    g_op2 = op_named(getenv("MGX_FAULT_OP2"));
    if (g_op2 == OP_ANY) g_op2 = OP_NONE;
    g_at2 = number_from(getenv("MGX_FAULT_AT2"), 0);
    g_errno2 = (int)number_from(getenv("MGX_FAULT_ERRNO2"), EIO);
    g_signal = (int)number_from(getenv("MGX_FAULT_SIGNAL"), 0);
    g_trace = getenv("MGX_FAULT_TRACE") != NULL;
    const char* mode = getenv("MGX_FAULT_MODE");
    g_short = mode != NULL && strcmp(mode, "short") == 0;
    g_none = mode != NULL && strcmp(mode, "none") == 0;
    /* The children mgx starts inherit its environment. */
    unsetenv("LD_PRELOAD");
    g_state = ACTIVE;
    char line[64];
    snprintf(line, sizeof line, "pid %ld\n", (long)getpid());
    report(line);
}

__attribute__((constructor)) static void at_load(void) { set_up(); }

__attribute__((destructor)) static void at_unload(void) {
    if (g_state != ACTIVE) return;
    char line[128];
    for (int i = 0; i < OP_COUNT; ++i) {
        snprintf(line, sizeof line, "count %s %ld\n", op_names[i], g_counts[i]);
        report(line);
    }
}

static int is_regular(int handle) {
    struct stat info;
    return real_fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
}

static void describe_handle(int handle, char* into, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", handle);
    const ssize_t length = readlink(link, into, size - 1);
    into[length < 0 ? 0 : length] = '\0';
}

enum verdict { PASS, FAIL };

/* Counts a call of `op` described by `what` and says whether it is the one to
 * fail. With a signal, the signal goes out here (unless `signal_after`) and
 * the call passes. */
static enum verdict count_call(enum op op, const char* what, int signal_after, int* send_signal) {
    const long k = ++g_counts[op];
    const long any = ++g_any;
    char line[4400];
    if (g_trace) {
        snprintf(line, sizeof line, "call %s %ld %s\n", op_names[op], k, what);
        report(line);
    }
    const int chosen = (g_op == op && k == g_at) || (g_op == OP_ANY && any == g_at);
    const int second = g_op2 == op && k == g_at2;
    if (!chosen && !second) return PASS;
    g_errno = chosen ? g_errno1 : g_errno2;
    snprintf(line, sizeof line, "fired %s %ld %s\n", op_names[op], k, what);
    report(line);
    if (g_signal == 0 || !chosen) return FAIL;
    if (signal_after) {
        *send_signal = g_signal;
    } else {
        kill(getpid(), g_signal);
    }
    return PASS;
}

static int active(void) {
    set_up();
    return g_state == ACTIVE;
}

/* ---- open ---- */

static void track_opened(int handle, int flags) {
    if (handle < 0 || handle >= MAX_TRACKED) return;
    struct tracked* t = &g_tracked[handle];
    free(t->content);
    t->content = NULL;
    t->writable = (flags & O_ACCMODE) != O_RDONLY && is_regular(handle);
    if (!t->writable) return;
    struct stat info;
    t->size = real_fstat(handle, &info) == 0 ? info.st_size : 0;
    if ((flags & O_ACCMODE) == O_RDWR && t->size > 0) {
        t->content = malloc((size_t)t->size);
        if (t->content != NULL && pread(handle, t->content, (size_t)t->size, 0) != t->size) {
            free(t->content);
            t->content = NULL;
        }
    }
}

static int open_at(int directory, const char* path, int flags, mode_t mode) {
    if (active()) {
        int unused = 0;
        if (count_call(OP_OPEN, path, 0, &unused) == FAIL) {
            errno = g_errno;
            return -1;
        }
    }
    const int handle = directory == AT_FDCWD ? real_open(path, flags, mode)
                                             : real_openat(directory, path, flags, mode);
    if (g_state == ACTIVE) track_opened(handle, flags);
    return handle;
}

static mode_t mode_argument(int flags, va_list args) {
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
        return (mode_t)va_arg(args, int);
    return 0;
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    return open_at(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    return open_at(AT_FDCWD, path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    return open_at(directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    return open_at(directory, path, flags, mode);
}

/* Counts a call of `op` on a descriptor; whether it is to fail, with errno set. */
static int fails_on_handle(enum op op, int handle) {
    char what[4096];
    describe_handle(handle, what, sizeof what);
    int unused = 0;
    if (count_call(op, what, 0, &unused) == PASS) return 0;
    errno = g_errno;
    return 1;
}

/* ---- read, write, seek ---- */

ssize_t read(int handle, void* buffer, size_t count) {
    if (active() && is_regular(handle) && fails_on_handle(OP_READ, handle)) return -1;
    return real_read(handle, buffer, count);
}

ssize_t write(int handle, const void* buffer, size_t count) {
    if (active() && is_regular(handle)) {
        char what[4096];
        describe_handle(handle, what, sizeof what);
        int unused = 0;
        const enum verdict verdict = count_call(OP_WRITE, what, 0, &unused);
        if (g_disk_full) {
            errno = g_errno;
            return -1;
        }
        if (verdict == FAIL) {
            if (g_short && count >= 2) {
                g_disk_full = 1;
                return real_write(handle, buffer, count / 2);
            }
            g_disk_full = g_short;
            errno = g_errno;
            return -1;
        }
    }
    return real_write(handle, buffer, count);
}

static off_t seek(int handle, off_t offset, int whence) {
    if (active() && is_regular(handle) && fails_on_handle(OP_SEEK, handle)) return -1;
    return real_lseek(handle, offset, whence);
}

off_t lseek(int handle, off_t offset, int whence) { return seek(handle, offset, whence); }
off_t lseek64(int handle, off_t offset, int whence) { return seek(handle, offset, whence); }

/* ---- close, fsync ---- */

static void undo_writes(int handle) {
    if (handle < 0 || handle >= MAX_TRACKED || !g_tracked[handle].writable) return;
    const struct tracked* t = &g_tracked[handle];
    if (t->content != NULL && pwrite(handle, t->content, (size_t)t->size, 0) != t->size) return;
    if (ftruncate(handle, t->size) != 0) return;
}

static void forget(int handle) {
    if (handle < 0 || handle >= MAX_TRACKED) return;
    free(g_tracked[handle].content);
    g_tracked[handle].content = NULL;
    g_tracked[handle].writable = 0;
}

int close(int handle) {
    if (active() && is_regular(handle)) {
        char what[4096];
        describe_handle(handle, what, sizeof what);
        int unused = 0;
        if (count_call(OP_CLOSE, what, 0, &unused) == FAIL) {
            undo_writes(handle);
            forget(handle);
            real_close(handle);
            errno = g_errno;
            return -1;
        }
    }
    if (g_state == ACTIVE) forget(handle);
    return real_close(handle);
}

int fsync(int handle) {
    if (active()) {
        char what[4096];
        describe_handle(handle, what, sizeof what);
        int unused = 0;
        if (count_call(OP_FSYNC, what, 0, &unused) == FAIL) {
            if (is_regular(handle)) {
                char path[64];
                snprintf(path, sizeof path, "/proc/self/fd/%d", handle);
                if (truncate(path, 0) != 0) {
                    /* A file opened read-only on a read-only mount: nothing lost. */
                }
            }
            errno = g_errno;
            return -1;
        }
    }
    return real_fsync(handle);
}

/* ---- rename, unlink ---- */

static int renamed(int from_dir, const char* from, int to_dir, const char* to, unsigned flags,
                   int plain) {
    if (active()) {
        char what[8200];
        snprintf(what, sizeof what, "%s -> %s", from, to);
        int unused = 0;
        if (count_call(OP_RENAME, what, 0, &unused) == FAIL) {
            errno = g_errno;
            return -1;
        }
    }
    if (plain) return real_rename(from, to);
    return real_renameat2(from_dir, from, to_dir, to, flags);
}

int rename(const char* from, const char* to) { return renamed(AT_FDCWD, from, AT_FDCWD, to, 0, 1); }

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    return renamed(from_dir, from, to_dir, to, 0, 0);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    return renamed(from_dir, from, to_dir, to, flags, 0);
}

int unlink(const char* path) {
    if (active()) {
        int unused = 0;
        if (count_call(OP_UNLINK, path, 0, &unused) == FAIL) {
            errno = g_errno;
            return -1;
        }
    }
    return real_unlink(path);
}

int unlinkat(int directory, const char* path, int flags) {
    if (active()) {
        int unused = 0;
        if (count_call(OP_UNLINK, path, 0, &unused) == FAIL) {
            errno = g_errno;
            return -1;
        }
    }
    return real_unlinkat(directory, path, flags);
}

/* ---- spawn ---- */

int posix_spawn(pid_t* child, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    int send_signal = 0;
    if (active()) {
        if (count_call(OP_SPAWN, path, 1, &send_signal) == FAIL) return g_errno;
    }
    const int result = real_posix_spawn(child, path, actions, attributes, argv, envp);
    if (send_signal != 0) kill(getpid(), send_signal);
    return result;
}

/* ---- directories ---- */

DIR* opendir(const char* path) {
    if (active()) {
        int unused = 0;
        if (count_call(OP_OPENDIR, path, 0, &unused) == FAIL) {
            errno = g_errno;
            return NULL;
        }
    }
    return real_opendir(path);
}

struct dirent* readdir(DIR* directory) {
    if (active()) {
        char what[4096];
        describe_handle(dirfd(directory), what, sizeof what);
        int unused = 0;
        if (count_call(OP_READDIR, what, 0, &unused) == FAIL) {
            errno = g_errno;
            return NULL;
        }
    }
    return real_readdir(directory);
}

/* ---- stat ---- */

static int stat_fails(const char* what) {
    if (!active()) return 0;
    int unused = 0;
    if (count_call(OP_STAT, what, 0, &unused) == PASS) return 0;
    errno = g_errno;
    return 1;
}

int stat(const char* path, struct stat* info) {
    return stat_fails(path) ? -1 : real_stat(path, info);
}
int lstat(const char* path, struct stat* info) {
    return stat_fails(path) ? -1 : real_lstat(path, info);
}

int fstat(int handle, struct stat* info) {
    if (active() && is_regular(handle)) {
        char what[4096];
        describe_handle(handle, what, sizeof what);
        if (stat_fails(what)) return -1;
    }
    return real_fstat(handle, info);
}

/* ---- flock ---- */

int flock(int handle, int operation) {
    if (active() && fails_on_handle(OP_FLOCK, handle)) return -1;
    return real_flock(handle, operation);
}

/* ---- link ---- */

static int link_fails(const char* from, const char* to) {
    if (!active()) return 0;
    char what[8200];
    snprintf(what, sizeof what, "%s -> %s", from, to);
    int unused = 0;
    if (count_call(OP_LINK, what, 0, &unused) == PASS) return 0;
    errno = g_errno;
    return 1;
}

int link(const char* from, const char* to) {
    return link_fails(from, to) ? -1 : real_link(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    return link_fails(from, to) ? -1 : real_linkat(from_dir, from, to_dir, to, flags);
}

/* ---- copy_file_range: the kernel's copy between two files ----
 * Failing gives the error (a refusal such as EXDEV or ENOSYS, or EIO); with
 * "short" the call copies half of the bytes asked for, with "none" nothing. */

ssize_t copy_file_range(int from, off_t* from_offset, int to, off_t* to_offset, size_t count,
                        unsigned flags) {
    if (active()) {
        char what[4096];
        describe_handle(to, what, sizeof what);
        int unused = 0;
        if (count_call(OP_COPY_RANGE, what, 0, &unused) == FAIL) {
            if (g_none) return 0;
            if (!g_short) {
                errno = g_errno;
                return -1;
            }
            count /= 2;
        }
    }
    return real_copy_file_range(from, from_offset, to, to_offset, count, flags);
}
