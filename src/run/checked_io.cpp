/*
 * Wraps the platform's file calls so that a caller only sees usable results: a negative return
 * becomes the end of the run, with the path kept in File naming the culprit. Calls that open a
 * file or move data poll check_interrupt first, so a long copy loop can stop between two blocks;
 * seek, length, mapping and close do not poll.
 */
#include "run/checked_io.h"

#include <utility>

#include "run/interrupt.h"
#include "run/log.h"
#include "run/shown_text.h"
#include "run/status.h"

namespace run {

namespace {

// What a write gave: the count, or the end of the run. A short write sets no
// error of its own: the disk is full.
std::size_t written_or_die(const File& file, long long put, std::size_t count) {
    // The sign is tested before the cast below, which would turn -1 into a huge count and report a
    // full disk instead of the system's reason.
    if (put < 0) fail_on(file.path, platform::last_error(), Status::write_failed);
    // With 4096 bytes asked and 1000 stored the run ends here, so a caller never has to resume a
    // partial write.
    if (static_cast<std::size_t>(put) != count) {
        end_run(Status::write_failed,
                format("%s: No space left on device\n", shown(file.path).c_str()));
    }
    return count;
}

std::size_t read_or_die(const File& file, long long got) {
    if (got < 0) fail_on(file.path, platform::last_error(), Status::read_failed);
    return static_cast<std::size_t>(got);
}

File open_or_die(const std::string& path, OpenMode mode, bool follow_links) {
    check_interrupt();
    // The descriptor gets its owner at once, and the path is stored with it for the messages of
    // later failures.
    File file{platform::Fd(platform::open_file(path, mode, follow_links)), path};
    if (!file) fail_on(path, platform::last_error(), Status::open_failed);
    return file;
}

}  // namespace

void report_failure(const std::string& path, int error) {
    log_and_print(format("%s: %s\n", shown(path).c_str(), platform::error_text(error).c_str()));
}

File checked_open(const std::string& path, OpenMode mode) { return open_or_die(path, mode, false); }

std::size_t checked_read(const File& file, void* buffer, std::size_t count) {
    check_interrupt();
    return read_or_die(file, platform::read_file(file.fd.get(), buffer, count));
}

std::size_t checked_write(const File& file, const void* buffer, std::size_t count) {
    check_interrupt();
    return written_or_die(file, platform::write_file(file.fd.get(), buffer, count), count);
}

std::size_t checked_read_at(const File& file, void* buffer, std::size_t count,
                            std::uint64_t offset) {
    check_interrupt();
    return read_or_die(file, platform::read_file_at(file.fd.get(), buffer, count, offset));
}

std::size_t checked_write_at(const File& file, const void* buffer, std::size_t count,
                             std::uint64_t offset) {
    check_interrupt();
    return written_or_die(file, platform::write_file_at(file.fd.get(), buffer, count, offset),
                          count);
}

std::size_t checked_copy_in_kernel(const File& from, std::uint64_t from_offset, const File& to,
                                   std::uint64_t to_offset, std::size_t count) {
    check_interrupt();
    const long long copied =
        platform::copy_in_kernel(from.fd.get(), from_offset, to.fd.get(), to_offset, count);
    if (copied >= 0) return static_cast<std::size_t>(copied);
    // The error number is taken once, before other calls can change it, and both tests and the
    // message use that copy.
    const int error = platform::last_error();
    if (platform::is_copy_refused_error(error)) return 0;
    if (platform::is_no_room_error(error)) fail_on(to.path, error, Status::write_failed);
    // What is neither a refusal nor lack of room is blamed on the source. No return follows, so
    // fail_on must not come back.
    fail_on(from.path, error, Status::read_failed);
}

std::uint64_t checked_seek(const File& file, long long offset, SeekOrigin origin) {
    const long long position = platform::seek_file(file.fd.get(), offset, origin);
    if (position < 0) fail_on(file.path, platform::last_error(), Status::seek_failed);
    return static_cast<std::uint64_t>(position);
}

std::uint64_t file_length(const File& file) {
    const long long length = platform::file_length(file.fd.get());
    if (length < 0) fail_on(file.path, platform::last_error(), Status::read_failed);
    return static_cast<std::uint64_t>(length);
}

std::optional<platform::EntryKind> checked_entry_kind(const std::string& path) {
    const std::optional<platform::EntryKind> kind = platform::entry_kind(path);
    // An empty result has two meanings, and only the error number separates them: an absent name
    // is passed on as empty, while a failed lookup ends the run.
    if (!kind && !platform::is_absent_error(platform::last_error())) {
        fail_on(path, platform::last_error(), Status::read_failed);
    }
    return kind;
}

platform::MappedFile checked_map(const File& file) {
    platform::Mapping mapping = platform::map_for_reading(file.fd.get(), file_length(file));
    // The reason comes from the mapping itself, not from last_error. A length that cannot be had
    // has already ended the run inside file_length.
    if (mapping.error != 0) fail_on(file.path, mapping.error, Status::read_failed);
    return std::move(mapping.file);
}

void checked_close(File& file) {
    // Ownership is given up before closing, so the destructor cannot close the same number again.
    // A File that holds no descriptor gives a negative handle and is skipped.
    const int handle = file.fd.release();
    if (handle >= 0 && platform::close_file(handle) != 0) {
        fail_on(file.path, platform::last_error(), Status::write_failed);
    }
}

}  // namespace run
