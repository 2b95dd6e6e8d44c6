/*
 * Serves the merge steps with progress figures, buffered and chunked copying, and limits on MIX
 * counts. copy_range feeds put_bytes, which calls flush_out at the threshold, while copy_chunks
 * bypasses the buffer and reports progress before each write. Files are plain integer handles
 * here, so they must be closed explicitly, and whoever fills an OutBuffer must call flush_out at
 * the end.
 */
#include "merge/record_io.h"

#include <algorithm>

#include "run/checked_io.h"
#include "run/log.h"
#include "run/platform.h"

namespace merge {

namespace {
// Gathered output is written once it reaches this size.
constexpr std::size_t k_out_flush_size = 1u << 20;
}  // namespace

void show_read_progress(ReadProgress& progress, std::uint64_t remaining) {
    // An empty source would divide by zero below.
    if (progress.total == 0) return;
    // `remaining` must not exceed `total`, or the unsigned subtraction wraps. The share still to
    // read is rounded down: with 67232 of 100000 bytes left it is 67, so 33 is shown.
    const int figure = static_cast<int>(100u - remaining * 100u / progress.total);
    if (figure == progress.last_figure) return;
    progress.last_figure = figure;
    run::print_percent(static_cast<unsigned>(figure));
}

void put_bytes(OutBuffer& out, std::span<const std::uint8_t> data) {
    out.bytes.insert(out.bytes.end(), data.begin(), data.end());
    // The size is tested after the insertion, so the buffer can pass 1048576 bytes by part of the
    // last piece put in.
    if (out.bytes.size() >= k_out_flush_size) flush_out(out);
}

void flush_out(OutBuffer& out) {
    if (out.bytes.empty()) return;
    run::checked_write(out.handle, out.bytes.data(), out.bytes.size());
    out.bytes.clear();
}

void copy_range(int source, std::uint64_t offset, std::uint64_t length, OutBuffer& out) {
    constexpr std::size_t k_piece = 1u << 18;
    std::vector<std::uint8_t> piece(
        static_cast<std::size_t>(std::min<std::uint64_t>(length, k_piece)));
    run::checked_seek(source, static_cast<long long>(offset), run::SeekOrigin::start);
    bool at_end = false;
    while (length != 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, k_piece));
        // A short read is taken as the end of the source; later pieces are then all zeros without
        // another read.
        const std::size_t got = at_end ? 0 : run::checked_read(source, piece.data(), want);
        if (got < want) at_end = true;
        std::fill(piece.begin() + static_cast<std::ptrdiff_t>(got),
                  piece.begin() + static_cast<std::ptrdiff_t>(want), std::uint8_t{0});
        put_bytes(out, std::span<const std::uint8_t>(piece.data(), want));
        length -= want;
    }
}

void copy_chunks(int source, int destination, std::uint64_t length) {
    std::vector<std::uint8_t> buffer = run::checked_alloc(run::k_copy_buffer_size);
    ReadProgress progress{length};
    std::uint64_t remaining = length;
    while (remaining != 0) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
        const std::size_t got = run::checked_read(source, buffer.data(), chunk);
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got),
                  buffer.begin() + static_cast<std::ptrdiff_t>(chunk), std::uint8_t{0});
        show_read_progress(progress, remaining);
        run::checked_write(destination, buffer.data(), chunk);
        remaining -= chunk;
    }
}

void copy_file_onto(const std::string& source, const std::string& destination, std::uint64_t unit,
                    const char* message) {
    const int in = run::checked_open(source, run::OpenMode::read_only);
    const int out = run::checked_open(destination, run::OpenMode::append_create);
    copy_chunks(in, out, run::file_length(in) / unit * unit);
    run::close_file(out);
    run::close_file(in);
    run::log_and_print(message);
}

bool clip_to_fti(MixRecord& record, std::uint64_t fti_length) {
    const std::uint64_t start = record.header_offset;
    // An offset at or past the end gives no room, which also keeps the subtraction from wrapping.
    // The division drops a record cut off by the end: space for 2.5 records gives 2, so counts of
    // 5 messages and 3 personal both become 2.
    const std::uint64_t room = start >= fti_length ? 0 : (fti_length - start) / k_fti_record_size;
    if (room < record.message_count) {
        const auto kept = static_cast<std::uint16_t>(room);
        record.message_count = kept;
        record.personal_count = std::min(record.personal_count, kept);
    }
    return record.message_count != 0;
}

void add_area_counts(MixRecord& area, const MixRecord& record) {
    // Summed in a wider type so that overflow shows: 65000 + 600 gives 65600 and ends the run,
    // where 16 bits would hold 64. Both sums are checked before either is stored.
    const unsigned messages = unsigned{area.message_count} + record.message_count;
    const unsigned personal = unsigned{area.personal_count} + record.personal_count;
    if (messages > 0xFFFFu || personal > 0xFFFFu) run::fatal_exit("Too Many Message in Area", 248);
    area.message_count = static_cast<std::uint16_t>(messages);
    area.personal_count = static_cast<std::uint16_t>(personal);
}

bool regular_file_exists(const std::string& path) {
    if (platform::entry_kind(path) != platform::EntryKind::regular) return false;
    platform::make_writable(path);
    return true;
}

}  // namespace merge
