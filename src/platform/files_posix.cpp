/*
 * Wraps POSIX and Linux file calls in functions that take paths or plain descriptors. The four
 * read and write functions share one loop, which hides short and interrupted calls, while the
 * kernel copy makes a single copy per call. What stat reports is turned into an entry kind or a
 * file record by two small helpers. Failures come back in the return value, and for many calls the
 * reason stays in errno, so a caller must read it before making another system call.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/files.h"

namespace platform {

namespace {

// A symlink can be seen only in a mode from lstat; stat and a descriptor report the file that the
// link leads to.
EntryKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::regular;
    if (S_ISLNK(mode)) return EntryKind::symlink;
    if (S_ISDIR(mode)) return EntryKind::directory;
    return EntryKind::other;
}

FileInfo info_of(const struct stat& info) {
    return FileInfo{kind_of(info.st_mode),
                    static_cast<std::uint64_t>(info.st_dev),
                    static_cast<std::uint64_t>(info.st_ino),
                    static_cast<std::uint64_t>(info.st_size),
                    static_cast<long long>(info.st_mtim.tv_sec),
                    info.st_mtim.tv_nsec,
                    static_cast<unsigned>(info.st_mode & 0777)};
}

// Moves `count` bytes with `step(done)`, one read or write that gives the
// bytes it moved, until all are moved, the end of the file, or an error; an
// interrupted call is repeated. A failure gives -1, or for writes the bytes
// already written (`partial_counts`), so that a full disk shows as a short write.
template <typename Step>
long long transfer(std::size_t count, bool partial_counts, Step step) {
    std::size_t done = 0;
    // Each step gets the bytes done so far and asks only for the rest, so a short read or write
    // carries on where it stopped. A count of 0 makes no call and gives 0.
    while (done < count) {
        const ssize_t moved = step(done);
        if (moved < 0) {
            if (errno == EINTR) continue;
            // For example, a 10000-byte write that moves 4096 bytes and then meets a full disk
            // gives 4096, while one that fails at once gives -1. A read gives -1 in both cases,
            // even though the buffer may be partly filled.
            return partial_counts && done != 0 ? static_cast<long long>(done) : -1;
        }
        if (moved == 0) break;
        done += static_cast<std::size_t>(moved);
    }
    return static_cast<long long>(done);
}

// `offset` + `done` as a file offset, or nothing past the largest one.
std::optional<off_t> file_offset(std::uint64_t offset, std::size_t done) {
    const std::uint64_t at = offset + done;
    // off_t is signed, so a larger value would turn negative in the cast.
    if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return std::nullopt;
    return static_cast<off_t>(at);
}

}  // namespace

// Gives a descriptor that the caller must close, or -1. Only regular files are accepted: a
// directory or device that opens is closed again.
int open_file(const std::string& path, OpenMode mode, bool follow_links) {
    // A FIFO would block the open until a writer or reader came.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
        case OpenMode::read_only:
            flags |= O_RDONLY;
            break;
        case OpenMode::read_write:
            flags |= O_RDWR;
            break;
        case OpenMode::append_create:
            flags |= O_WRONLY | O_CREAT | O_APPEND;
            break;
        case OpenMode::create_truncate:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case OpenMode::read_write_create:
            flags |= O_RDWR | O_CREAT;
            break;
    }
    // This concerns only the last component of the path, where a symlink makes the open fail with
    // ELOOP; links in the directories before it are still followed.
    if (!follow_links) flags |= O_NOFOLLOW;
    const int handle = open(path.c_str(), flags, 0666);
    if (handle < 0) return -1;
    struct stat info {};
    if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int saved = errno;
        close(handle);
        errno = saved;
        return -1;
    }
    return handle;
}

// A result below `count` means that the file ended, since short reads are continued inside the
// loop.
long long read_file(int handle, void* buffer, std::size_t count) {
    auto* bytes = static_cast<char*>(buffer);
    return transfer(count, false,
                    [&](std::size_t done) { return read(handle, bytes + done, count - done); });
}

long long write_file(int handle, const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const char*>(buffer);
    return transfer(count, true,
                    [&](std::size_t done) { return write(handle, bytes + done, count - done); });
}

// Gives the new position counted from the start of the file, whatever the origin, or -1.
long long seek_file(int handle, long long offset, SeekOrigin origin) {
    const int whence = origin == SeekOrigin::start     ? SEEK_SET
                       : origin == SeekOrigin::current ? SEEK_CUR
                                                       : SEEK_END;
    return static_cast<long long>(lseek(handle, static_cast<off_t>(offset), whence));
}

long long file_length(int handle) {
    struct stat info {};
    if (fstat(handle, &info) != 0) return -1;
    return static_cast<long long>(info.st_size);
}

// Not repeated on EINTR: Linux has released the descriptor by then, and its number may already
// belong to another file.
int close_file(int handle) { return close(handle) == 0 ? 0 : -1; }

int sync_file(int handle) { return fsync(handle) == 0 ? 0 : -1; }

// Makes changes to the directory's entries, such as a new or renamed file, last through a crash;
// syncing the file itself does not ensure that.
int sync_directory(const std::string& path) {
    const int handle = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return -1;
    const int synced = fsync(handle);
    // close() may change errno, so the value from fsync is kept for the caller.
    const int saved = errno;
    close(handle);
    errno = saved;
    return synced == 0 ? 0 : -1;
}

// The setuid, setgid and sticky bits are dropped, so 04755 becomes 0755. The creation mask plays
// no part in fchmod.
int set_permissions(int handle, unsigned permissions) {
    return fchmod(handle, static_cast<mode_t>(permissions & 0777u)) == 0 ? 0 : -1;
}

unsigned creation_mask() {
    // umask() only sets: the mask is read by setting it and putting it back at once.
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<unsigned>(mask);
}

// Meaningful only straight after a failed call, as later calls may overwrite errno.
int last_error() { return errno; }

std::string error_text(int error) { return std::strerror(error); }

long long read_file_at(int handle, void* buffer, std::size_t count, std::uint64_t offset) {
    auto* bytes = static_cast<char*>(buffer);
    return transfer(count, false, [&](std::size_t done) -> ssize_t {
        const std::optional<off_t> at = file_offset(offset, done);
        // An offset that off_t cannot hold counts as the end of the file, so the loop stops with
        // what it has. pread leaves the descriptor's own position alone.
        return at ? pread(handle, bytes + done, count - done, *at) : 0;
    });
}

long long write_file_at(int handle, const void* buffer, std::size_t count, std::uint64_t offset) {
    const auto* bytes = static_cast<const char*>(buffer);
    return transfer(count, true, [&](std::size_t done) -> ssize_t {
        const std::optional<off_t> at = file_offset(offset, done);
        return at ? pwrite(handle, bytes + done, count - done, *at) : 0;
    });
}

// Makes one copy that may move fewer than `count` bytes, so the caller must go on from the number
// returned; 0 means that the source has ended.
long long copy_in_kernel(int from, std::uint64_t from_offset, int to, std::uint64_t to_offset,
                         std::size_t count) {
    const std::optional<off_t> in_at = file_offset(from_offset, 0);
    const std::optional<off_t> out_at = file_offset(to_offset, 0);
    if (!in_at || !out_at) {
        errno = EFBIG;
        return -1;
    }
    while (true) {
        // The kernel advances these copies and leaves the descriptors' positions alone; a repeat
        // after an interruption starts from the given offsets again.
        off_t in = *in_at;
        off_t out = *out_at;
        const ssize_t copied = copy_file_range(from, &in, to, &out, count, 0);
        if (copied >= 0) return static_cast<long long>(copied);
        if (errno != EINTR) return -1;
    }
}

// These errors say that the kernel or file system will not do this kind of copy, for instance
// across file systems (EXDEV), so copying by read and write may still work.
bool is_copy_refused_error(int error) {
    return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL;
}

bool is_no_room_error(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// True only for a regular file with a single name, owned by the effective user; a second hard link
// makes it false, and so does a failed fstat.
bool is_sole_own_file(int handle) {
    struct stat info {};
    return fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
           info.st_uid == geteuid();
}

// The path is examined with lstat, so a symlink that leads to the open file does not count as the
// same file.
bool is_same_file(int handle, const std::string& path) {
    struct stat opened {
    }, named{};
    return fstat(handle, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

int make_like_new(int handle) {
    // The mask can only be read by setting it; nothing else runs meanwhile.
    const mode_t mask = umask(0);
    umask(mask);
    // With a mask of 022 this gives 0644, as a newly created file would have. The null times below
    // set both timestamps to now.
    if (fchmod(handle, 0666 & ~mask) != 0) return -1;
    return futimens(handle, nullptr) == 0 ? 0 : -1;
}

int make_dir(const std::string& path) { return mkdir(path.c_str(), 0777) == 0 ? 0 : -1; }
void remove_dir(const std::string& path) { rmdir(path.c_str()); }
int delete_file(const std::string& path) { return unlink(path.c_str()) == 0 ? 0 : -1; }

// The result tells whether the path exists, not whether its mode changed. A symlink is left alone,
// because chmod would act on its target.
bool make_writable(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return false;
    if (S_ISREG(info.st_mode)) chmod(path.c_str(), info.st_mode | S_IWUSR);
    return true;
}

// An existing file at `to` is replaced in one step; rename_to_new fails with EEXIST instead.
bool rename_file(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

int rename_to_new(const std::string& from, const std::string& to) {
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : -1;
}

// Both paths must exist; they swap in one step, so neither name is absent at any moment.
bool exchange_files(const std::string& a, const std::string& b) {
    return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// When `from` is a symlink, the new name is linked to the file it leads to, not to the symlink.
int link_file(const std::string& from, const std::string& to) {
    return linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : -1;
}

// A file of mode 0444 becomes 0644, and a directory of mode 0555 becomes 0755, since a directory
// needs the execute bit to be entered.
bool give_owner_access(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return false;
    if (S_ISREG(info.st_mode)) chmod(path.c_str(), info.st_mode | S_IRUSR | S_IWUSR);
    if (S_ISDIR(info.st_mode)) chmod(path.c_str(), info.st_mode | S_IRWXU);
    return true;
}

// After an error the entries collected so far are still returned, sorted, so a caller that needs
// the full list must check `error`.
DirListing list_directory(const std::string& dir) {
    DirListing listing;
    const std::string path = dir.empty() ? "." : dir;
    DIR* handle = opendir(path.c_str());
    if (handle == nullptr) {
        listing.error = errno;
        return listing;
    }
    while (true) {
        // readdir gives null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        dirent* entry = readdir(handle);
        if (entry == nullptr) {
            listing.error = errno;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (lstat((path + "/" + name).c_str(), &info) != 0) {
            // The entry was deleted after readdir gave its name, so it is skipped.
            if (errno == ENOENT) continue;
            listing.error = errno;
            break;
        }
        listing.entries.push_back({name, kind_of(info.st_mode)});
    }
    closedir(handle);
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return listing;
}

// ENOTDIR counts too: with a plain file `a`, the path `a/b` cannot exist.
bool is_absent_error(int error) { return error == ENOENT || error == ENOTDIR; }

bool is_no_file_error(int error) { return is_absent_error(error) || error == ELOOP; }

// Works depth first, because rmdir removes only empty directories. A symlink is unlinked without
// entering its target. Failures are ignored, so the tree may partly remain.
void remove_tree(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        // Listing a directory and deleting its entries needs the owner's read, write and execute
        // bits.
        chmod(path.c_str(), 0700);
        for (const DirEntry& entry : list_directory(path).entries) {
            remove_tree(path + "/" + entry.name);
        }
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

// Follows symlinks, so it describes the target and gives nothing for a dangling link, where
// entry_kind would report a symlink.
std::optional<FileInfo> file_info(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return info_of(info);
}

std::optional<FileInfo> open_file_info(int handle) {
    struct stat info {};
    if (fstat(handle, &info) != 0) return std::nullopt;
    return info_of(info);
}

std::string current_directory() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return ".";
        // ERANGE means that the path did not fit, so the buffer grows from 4096 to 8192 bytes and
        // so on.
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string absolute_path(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::string cwd = current_directory();
    // "." is current_directory's sign of failure, so the path stays relative.
    if (cwd == ".") return path;
    // The root already ends in a slash: "/" and "a" give "/a", while "/home" and "a" give
    // "/home/a".
    if (cwd.back() != '/') cwd += '/';
    return cwd + path;
}

// Follows symlinks on both sides, unlike is_same_file. Nothing means that one of the paths could
// not be examined, which differs from false.
std::optional<bool> same_file(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return std::nullopt;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// A result of 0 means either an empty file or one that could not be examined.
std::uint64_t file_size(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t disk_free_bytes() {
    struct statvfs info {};
    if (statvfs(".", &info) != 0) return 0;
    // f_bavail leaves out blocks reserved for the superuser and counts in units of f_frsize: 1000
    // blocks of 4096 bytes give 4096000.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

LockOutcome lock_directory(const std::string& path) {
    // Deliberately never closed: the lock lasts as long as the process.
    const int handle = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return {DirectoryLock::failed, errno};
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK, reported as busy, instead of
    // waiting for its holder.
    if (flock(handle, LOCK_EX | LOCK_NB) == 0) return {DirectoryLock::taken, 0};
    const int error = errno;
    close(handle);
    if (error == EWOULDBLOCK) return {DirectoryLock::busy, error};
    if (error == ENOLCK || error == EOPNOTSUPP) return {DirectoryLock::no_locks, error};
    return {DirectoryLock::failed, error};
}

}  // namespace platform
