/*
 * Moves bytes from source files to output files in two ways. copy_range gathers pieces in an
 * OutBuffer through put_bytes, which writes once enough has collected; finish_out must come last,
 * since it writes the remainder and closes the file. copy_chunks writes each chunk straight to its
 * destination and shows progress, and copy_file_onto wraps it with opening, closing and a message.
 */
#include "merge/out_buffer.h"

#include <algorithm>
#include <cassert>
#include <exception>

#include "run/checked_alloc.h"
#include "run/log.h"
#include "run/progress.h"

namespace merge {

namespace {
// Gathered output is written once it reaches this size.
constexpr std::size_t k_out_flush_size = 1u << 20;
}  // namespace

OutBuffer::~OutBuffer() { assert(!file || std::uncaught_exceptions() > 0); }

void put_bytes(OutBuffer& out, std::span<const std::uint8_t> data) {
    out.bytes.insert(out.bytes.end(), data.begin(), data.end());
    if (out.bytes.size() >= k_out_flush_size) flush_out(out);
}

void flush_out(OutBuffer& out) {
    if (out.bytes.empty()) return;
    run::checked_write(out.file, out.bytes.data(), out.bytes.size());
    // Emptied after the write, so that the next flush does not send the same bytes again; clear
    // keeps the capacity for reuse.
    out.bytes.clear();
}

void finish_out(OutBuffer& out) {
    flush_out(out);
    run::checked_close(out.file);
}

void copy_range(const run::File& source, std::uint64_t offset, std::uint64_t length,
                OutBuffer& out) {
    constexpr std::size_t k_piece = 1u << 18;
    std::vector<std::uint8_t> piece(
        static_cast<std::size_t>(std::min<std::uint64_t>(length, k_piece)));
    run::checked_seek(source, static_cast<long long>(offset), run::SeekOrigin::start);
    bool at_end = false;
    while (length != 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, k_piece));
        // After one short read the source is not asked again. With a length of 300000 and 100000
        // bytes left in the source, the first piece holds those and 162144 zeros, the second 37856
        // zeros.
        const std::size_t got = at_end ? 0 : run::checked_read(source, piece.data(), want);
        if (got < want) at_end = true;
        std::fill(piece.begin() + static_cast<std::ptrdiff_t>(got),
                  piece.begin() + static_cast<std::ptrdiff_t>(want), std::uint8_t{0});
        put_bytes(out, std::span<const std::uint8_t>(piece.data(), want));
        length -= want;
    }
}

void copy_chunks(const run::File& source, const run::File& destination, std::uint64_t length) {
    std::vector<std::uint8_t> buffer = run::checked_alloc(run::k_copy_buffer_size);
    run::ReadProgress progress{length};
    std::uint64_t remaining = length;
    while (remaining != 0) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
        const std::size_t got = run::checked_read(source, buffer.data(), chunk);
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got),
                  buffer.begin() + static_cast<std::ptrdiff_t>(chunk), std::uint8_t{0});
        run::show_read_progress(progress, remaining);
        run::checked_write(destination, buffer.data(), chunk);
        remaining -= chunk;
    }
}

void copy_file_onto(const std::string& source, const std::string& destination, std::uint64_t unit,
                    const char* message) {
    const run::File in = run::checked_open(source, run::OpenMode::read_only);
    run::File out = run::checked_open(destination, run::OpenMode::append_create);
    // Integer division drops a partial unit at the end: 1000 bytes with a unit of 128 copies 896.
    // `unit` must not be 0.
    copy_chunks(in, out, run::file_length(in) / unit * unit);
    run::checked_close(out);
    run::log_and_print(message);
}

}  // namespace merge
