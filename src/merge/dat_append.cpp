#include "merge/dat_append.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "run/checked_alloc.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/progress.h"
#include "run/status.h"

namespace merge {

namespace {

// A copy goes in chunks of the copy buffer's size, with a progress line before each.
std::size_t chunk_at(std::uint64_t at, std::uint64_t length) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(length - at, run::k_copy_buffer_size));
}

// The progress lines of the chunks that start in [from, to) of a copy of
// `length` bytes.
void show_chunk_progress(run::ReadProgress& progress, std::uint64_t length, std::uint64_t from,
                         std::uint64_t to) {
    for (std::uint64_t at = from; at < to; at += chunk_at(at, length)) {
        run::show_read_progress(progress, length - at);
    }
}

// Makes the package DAT the merged one by renaming it, where nothing is merged
// yet; gives whether it moved. Only a plain file of this user's, with no other
// name, is taken over (a hard link would let appending change a file outside),
// and it then gets the mode and time of a file made now. A rename that fails
// for any reason leaves the bytes to be copied.
bool moved_into_place(const run::File& source, const std::string& merged_dat) {
    if (!platform::is_sole_own_file(source.fd.get())) return false;
    if (platform::rename_to_new(source.path, merged_dat) != 0) return false;
    // The file examined is the one taken over, or nothing is.
    if (!platform::is_same_file(source.fd.get(), merged_dat)) {
        run::end_run(run::Status::open_failed);
    }
    if (platform::make_like_new(source.fd.get()) != 0) {
        run::fail_on(merged_dat, platform::last_error(), run::Status::write_failed);
    }
    return true;
}

// Reads and writes [at, end) of the source in chunks; bytes the source lacks
// go out as zero bytes.
void copy_through(const run::File& source, std::uint64_t at, std::uint64_t end,
                  const run::File& destination, std::uint64_t base,
                  std::vector<std::uint8_t>& buffer) {
    if (at < end && buffer.empty()) buffer = run::checked_alloc(run::k_copy_buffer_size);
    for (; at < end; at += chunk_at(at, end)) {
        const std::size_t size = chunk_at(at, end);
        const std::size_t got = run::checked_read_at(source, buffer.data(), size, at);
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got),
                  buffer.begin() + static_cast<std::ptrdiff_t>(size), std::uint8_t{0});
        run::checked_write_at(destination, buffer.data(), size, base + at);
    }
}

// Copies `length` bytes of `source` onto `destination` from `base` on, with
// the progress lines of copy_chunks. The kernel copies a mebibyte a call (a
// call per chunk would cost the kernel more than the copy), each step after
// the lines of its chunks, until it refuses these files or makes no progress
// (the source ended early); from there on the rest is read and written.
void append_by_kernel(const run::File& source, const run::File& destination, std::uint64_t base,
                      std::uint64_t length) {
    constexpr std::uint64_t k_step = std::uint64_t{32} * run::k_copy_buffer_size;
    run::ReadProgress progress{length};
    std::vector<std::uint8_t> buffer;
    bool by_kernel = true;
    for (std::uint64_t at = 0; at < length;) {
        const std::uint64_t end = std::min(length, at + k_step);
        show_chunk_progress(progress, length, at, end);
        while (by_kernel && at < end) {
            const std::size_t copied = run::checked_copy_in_kernel(
                source, at, destination, base + at, static_cast<std::size_t>(end - at));
            by_kernel = copied != 0;
            at += copied;
        }
        copy_through(source, at, end, destination, base, buffer);
        at = end;
    }
}

}  // namespace

std::uint32_t append_package_dat(const run::PacketFiles& files, const std::string& merged_dat) {
    const run::File source = run::checked_open(files.dat, run::OpenMode::read_only);
    const std::uint64_t length = run::file_length(source);
    std::uint32_t base = 0;
    if (moved_into_place(source, merged_dat)) {
        run::ReadProgress progress{length};
        show_chunk_progress(progress, length, 0, length);
    } else {
        // Not opened for appending: the kernel copies only to a given offset.
        run::File destination = run::checked_open(merged_dat, run::OpenMode::read_write_create);
        base = static_cast<std::uint32_t>(run::file_length(destination));
        append_by_kernel(source, destination, base, length);
        run::checked_close(destination);
    }
    run::log_and_print(".Dat is Copied\n");
    return base;
}

}  // namespace merge
