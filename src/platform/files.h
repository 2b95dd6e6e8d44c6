// Files, directories and the file system: the operating system's file
// services under the names the steps use. Results are informative: callers
// decide what a failure means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class OpenMode {
    read_only,          // an existing file, read
    read_write,         // an existing file, read and written
    append_create,      // write-only, created if missing, every write at the end
    create_truncate,    // write-only, created, truncated
    read_write_create,  // read and written, created if missing
};
enum class SeekOrigin { start, current, end };

// A handle of a regular file, or -1 on failure (also when the path names
// anything else; a FIFO is refused without waiting for its other end). With
// `follow_links` false a symbolic link is refused.
int open_file(const std::string& path, OpenMode mode, bool follow_links);
// Byte counts; -1 on failure. Reads and writes retry until done, end of file or error.
long long read_file(int handle, void* buffer, std::size_t count);
long long write_file(int handle, const void* buffer, std::size_t count);
long long seek_file(int handle, long long offset, SeekOrigin origin);
long long file_length(int handle);
// 0, or -1 when closing failed (the data written may be lost).
int close_file(int handle);
// Flushes a file's data to the disk; 0, or -1 on failure.
int sync_file(int handle);
// Flushes a directory's entries (a rename in it) to the disk; 0, or -1.
int sync_directory(const std::string& path);
// Sets the permission bits of an open file; 0, or -1 on failure.
int set_permissions(int handle, unsigned permissions);
// The process's file mode creation mask, left as it is.
unsigned creation_mask();

// The system's number of the last failure of an operation above, and its text.
int last_error();
std::string error_text(int error);
// Reads or writes at `offset` from the start of the file in one call, leaving
// the file position as it was. Byte counts; -1 on failure. They retry like the
// two above.
long long read_file_at(int handle, void* buffer, std::size_t count, std::uint64_t offset);
long long write_file_at(int handle, const void* buffer, std::size_t count, std::uint64_t offset);

// Copies up to `count` bytes from `from` at `from_offset` to `to` at
// `to_offset` inside the kernel, the bytes never passing through this process
// (`to` must not be open for appending). The bytes copied, 0 at the end of
// `from`, or -1 on failure; an interrupted call is repeated.
long long copy_in_kernel(int from, std::uint64_t from_offset, int to, std::uint64_t to_offset,
                         std::size_t count);
// Whether a failure of copy_in_kernel only says that the kernel or the file
// system cannot copy between these two files so; reading and writing can.
bool is_copy_refused_error(int error);
// Whether a failure of a write says that the disk or the file has no room.
bool is_no_room_error(int error);

// Whether an open file is a regular file with one name, owned by the
// effective user: one this program may take over as its own.
bool is_sole_own_file(int handle);
// Whether `path` itself (not following a link) is the file open as `handle`.
bool is_same_file(int handle, const std::string& path);
// Gives an open file the permissions and times of one this program creates
// now (0666 less the umask, modified now); 0, or -1 on failure.
int make_like_new(int handle);

// 0, or -1 on failure (also when something of that name exists).
int make_dir(const std::string& path);
void remove_dir(const std::string& path);
// 0, or -1 on failure. Removes a symbolic link itself, never its target.
int delete_file(const std::string& path);
// Gives the owner write permission; false when no such file exists.
bool make_writable(const std::string& path);
// Renames `from` over `to` in one step; false on failure.
bool rename_file(const std::string& from, const std::string& to);
// Renames `from` to `to` in one step only where nothing is named `to` yet; 0,
// or -1 on failure (also when `to` exists).
int rename_to_new(const std::string& from, const std::string& to);
// Swaps the names of two existing files in one step; false on failure, also
// where the file system cannot.
bool exchange_files(const std::string& a, const std::string& b);
// Gives the file `from` names (following a symbolic link) the second name
// `to`; 0, or -1 (EXDEV across file systems, EPERM where links are refused).
int link_file(const std::string& from, const std::string& to);
// Gives the owner read and write permission on a regular file and search on
// a directory, not following a link; false when nothing is there.
bool give_owner_access(const std::string& path);

enum class EntryKind { regular, symlink, directory, other };
struct DirEntry {
    std::string name;
    EntryKind kind;
};
// Entries directly inside `dir` (no "." or ".."), not following links, sorted
// by name byte for byte. `error` is 0 when the listing is whole, else the
// system's number of what stopped it (an entry that vanished meanwhile is
// simply left out).
struct DirListing {
    std::vector<DirEntry> entries;
    int error = 0;
};
DirListing list_directory(const std::string& dir);
// Whether an error of list_directory only says that the directory is absent.
bool is_absent_error(int error);
// Whether a failure to examine a path (following links) only says that no
// file is there: it is absent, or a link that leads nowhere.
bool is_no_file_error(int error);
// Removes a directory with everything below it, never following links.
void remove_tree(const std::string& path);
// What `path` itself is (not following a link), or nothing when it is absent.
std::optional<EntryKind> entry_kind(const std::string& path);

// What a directory search needs to know of a file, following links.
struct FileInfo {
    EntryKind kind = EntryKind::other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    long long modified_seconds = 0;
    long modified_nanoseconds = 0;
    unsigned permissions = 0;  // the mode's permission bits (0777)
};
std::optional<FileInfo> file_info(const std::string& path);
// The same of an open file.
std::optional<FileInfo> open_file_info(int handle);

// Absolute form of a relative path, against the current directory.
std::string absolute_path(const std::string& path);
// The current directory's absolute path, or "." when it cannot be had.
std::string current_directory();
// Whether two paths name the same file (device and inode, following links);
// nothing when either cannot be examined.
std::optional<bool> same_file(const std::string& a, const std::string& b);
// Size in bytes of the file a path names (following links), 0 when absent.
std::uint64_t file_size(const std::string& path);
// Available bytes of the file system holding the current directory.
std::uint64_t disk_free_bytes();

// An exclusive lock on a directory itself (no lock file is made or left),
// held until the process ends; taken without waiting. `no_locks`: the file
// system keeps none; `failed`: any other error, with its number.
enum class DirectoryLock { taken, busy, no_locks, failed };
struct LockOutcome {
    DirectoryLock lock = DirectoryLock::failed;
    int error = 0;
};
LockOutcome lock_directory(const std::string& path);

}  // namespace platform
