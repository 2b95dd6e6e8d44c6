// Operating-system services used by every step of a run. This header is the
// whole boundary: platform_posix.cpp is the only file that includes POSIX
// headers, and a port to another system would add one implementation file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One file a directory search yielded.
struct FoundFile {
    std::string name;       // file name as stored in its directory
    std::string directory;  // directory part of the file specification that found it ("" or ending in '/')
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// A directory search. The list is taken whole when the search starts, so files
// created or deleted while the caller walks it do not disturb it.
struct DirSearch {
    std::vector<FoundFile> files;
    std::size_t next = 0;
};

// Starts a search over several file specifications (directory part literal,
// name and extension matched with DOS wildcard rules, ignoring case). Only
// regular files (a symbolic link to one counts). Oldest modification time
// first, ties by name; a file reached twice (same device and inode) is listed
// once. Gives false when nothing matched.
bool find_first(DirSearch& search, const std::vector<std::string>& specs);
// Moves to the next file; false when the list is exhausted.
bool find_next(DirSearch& search);
// The file the search stands on.
const FoundFile& found(const DirSearch& search);

// True when `name` (no directory) matches the DOS pattern, ignoring case.
bool dos_wildcard_match(const std::string& pattern, const std::string& name);

// Full path of `program` in a PATH entry (the current directory only where
// PATH names it: an empty entry or "."), or nothing.
std::optional<std::string> search_path(const std::string& program);

// What becomes of a child's standard output and error.
enum class ChildOutput { inherit, discard, capture };

// Runs `program` (a path, or a name located with search_path) with the given
// arguments and no shell, standard input /dev/null, in `work_dir` when it is
// not empty. Gives the exit status, 256 + the signal number when the child was
// killed, or -1 when it could not be located or started. A child still running
// after `time_limit_seconds` is killed with SIGKILL (giving 265). With
// ChildOutput::capture its standard output is stored in `*captured`.
int run_program(const std::string& program, const std::vector<std::string>& args,
                const std::string& work_dir, unsigned time_limit_seconds,
                ChildOutput output = ChildOutput::inherit, std::string* captured = nullptr);

// Available bytes of the file system holding the current directory.
std::uint64_t disk_free_bytes();
// The machine's available memory in bytes.
std::uint64_t available_memory();

// Whether a keystroke waits (terminal only; never for other input).
bool key_waiting();
// Waits for one keystroke (terminal) or reads one byte (other input; 0 at end).
int read_key();

// Current local date as MM/DD/YY and time as HH:MM:SS.
std::string date_text();
std::string time_text();

// Directory and file operations; results are informative only.
void make_dir(const std::string& path);
void remove_dir(const std::string& path);
// 0, or -1 on failure. Removes a symbolic link itself, never its target.
int delete_file(const std::string& path);
// Gives the owner write permission; false when no such file exists.
bool make_writable(const std::string& path);
// Renames `from` over `to` in one step; false on failure.
bool rename_file(const std::string& from, const std::string& to);

enum class EntryKind { regular, symlink, directory, other };
struct DirEntry {
    std::string name;
    EntryKind kind;
};
// Entries directly inside `dir` (no "." or ".."), not following links, sorted
// by name byte for byte. Empty when `dir` cannot be read.
std::vector<DirEntry> list_directory(const std::string& dir);
// Removes a directory with everything below it, never following links.
void remove_tree(const std::string& path);
// What `path` itself is (not following a link), or nothing when it is absent.
std::optional<EntryKind> entry_kind(const std::string& path);
// Absolute form of a relative path, against the current directory.
std::string absolute_path(const std::string& path);
// Whether two paths name the same file (device and inode, following links).
bool same_file(const std::string& a, const std::string& b);
// Size in bytes of the file a path names (following links), 0 when absent.
std::uint64_t file_size(const std::string& path);

// File handles.
enum class OpenMode {
    read_only,          // an existing file, read
    read_write,         // an existing file, read and written
    append_create,      // write-only, created if missing, every write at the end
    create_truncate,    // write-only, created, truncated
    read_write_create,  // read and written, created if missing
};
enum class SeekOrigin { start, current, end };
// -1 on failure. With `follow_links` false a symbolic link is refused.
int open_file(const std::string& path, OpenMode mode, bool follow_links);
// Byte counts; -1 on failure. Reads and writes retry until done, end of file or error.
long long read_file(int handle, void* buffer, std::size_t count);
long long write_file(int handle, const void* buffer, std::size_t count);
long long seek_file(int handle, long long offset, SeekOrigin origin);
long long file_length(int handle);
void close_file(int handle);

// Modification time of an open file in local time, as a DOS time word and date
// word (2-second resolution; years before 1980 give 1980-01-01 00:00:00).
struct DosStamp {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};
bool file_dos_stamp(int handle, DosStamp& stamp);

// Routines run at process exit; ends the process with `code`.
void at_exit(void (*routine)());
[[noreturn]] void exit_process(int code);

// Writes bytes to standard output unbuffered.
void console_write(const void* data, std::size_t count);

// SIGINT, SIGTERM and SIGHUP are caught: the handler stops a running child and
// records the signal, which pending_signal() then reports (0 for none).
void install_signal_handlers();
int pending_signal();

}  // namespace platform
