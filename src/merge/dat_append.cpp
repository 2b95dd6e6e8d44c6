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

std::size_t chunk_at(std::uint64_t at, std::uint64_t length) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(length - at, run::k_copy_buffer_size));
}

// The progress lines of a copy of `length` bytes in chunks, for a move.
void show_chunk_progress(std::uint64_t length) {
    run::ReadProgress progress{length};
    for (std::uint64_t at = 0; at < length; at += chunk_at(at, length)) {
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

// Reads and writes part of a chunk; bytes the source lacks go out as zero bytes.
void copy_through(const run::File& source, std::uint64_t at, const run::File& destination,
                  std::uint64_t to, std::size_t size, std::vector<std::uint8_t>& buffer) {
    if (buffer.empty()) buffer = run::checked_alloc(run::k_copy_buffer_size);
    const std::size_t got = run::checked_read_at(source, buffer.data(), size, at);
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got),
              buffer.begin() + static_cast<std::ptrdiff_t>(size), std::uint8_t{0});
    run::checked_write_at(destination, buffer.data(), size, to);
}

// Copies `length` bytes of `source` onto `destination` from `base` on, in the
// chunks and with the progress lines of copy_chunks. The kernel copies each
// chunk, until it refuses these files or makes no progress (the source ended
// early); from there on the rest is read and written.
void append_by_kernel(const run::File& source, const run::File& destination, std::uint64_t base,
                      std::uint64_t length) {
    run::ReadProgress progress{length};
    std::vector<std::uint8_t> buffer;
    bool by_kernel = true;
    for (std::uint64_t at = 0; at < length;) {
        run::show_read_progress(progress, length - at);
        const std::size_t size = chunk_at(at, length);
        std::size_t copied = 0;
        while (by_kernel && copied < size) {
            const std::size_t step = run::checked_copy_in_kernel(source, at + copied, destination,
                                                                 base + at + copied, size - copied);
            by_kernel = step != 0;
            copied += step;
        }
        if (copied < size) {
            copy_through(source, at + copied, destination, base + at + copied, size - copied,
                         buffer);
        }
        at += size;
    }
}

}  // namespace

std::uint32_t append_package_dat(const run::PacketFiles& files, const std::string& merged_dat) {
    const run::File source = run::checked_open(files.dat, run::OpenMode::read_only);
    const std::uint64_t length = run::file_length(source);
    std::uint32_t base = 0;
    if (moved_into_place(source, merged_dat)) {
        show_chunk_progress(length);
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
