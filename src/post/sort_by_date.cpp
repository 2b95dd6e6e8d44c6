#include "post/sort_by_date.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "post/area_walk.h"
#include "post/date_key.h"
#include "records/fti_record.h"
#include "records/mix_record.h"
#include "records/xti_record.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/memory.h"
#include "run/paths.h"
#include "run/progress.h"
#include "run/run_state.h"

namespace post {

namespace {
// Sorts one area's headers (at most 65535, so they are held in memory) and
// writes them back over the slots they came from; the reader records follow.
void sort_area(const records::MixRecord& area, const run::File& fti, const run::File& xti,
               run::PairProgress& progress, std::uint64_t remaining, std::uint64_t total) {
    constexpr std::size_t header_size = records::k_fti_record_size;
    constexpr std::size_t reader_size = records::k_xti_record_size;
    const std::uint32_t count = area.message_count;
    std::vector<std::uint8_t> headers = run::checked_alloc(count * header_size);
    run::checked_seek(fti, area.header_offset, run::SeekOrigin::start);
    // Only whole headers the file holds are sorted; the rest of the slots stay as they are.
    const std::size_t held = run::checked_read(fti, headers.data(), headers.size()) / header_size;
    const auto first_reader = static_cast<long long>(records::xti_offset_of(area.header_offset));
    // A reader record the file lacks counts as 0 and is written with its header.
    std::vector<std::uint8_t> readers = run::checked_alloc(held * reader_size);
    if (xti) {
        run::checked_seek(xti, first_reader, run::SeekOrigin::start);
        run::checked_read(xti, readers.data(), readers.size());
    }

    std::vector<std::uint8_t> sorted_headers = run::checked_alloc(held * header_size);
    std::vector<std::uint8_t> sorted_readers = run::checked_alloc(held * reader_size);
    std::vector<std::uint32_t> keys(held);
    for (std::uint32_t i = 0; i < count; ++i) {
        run::show_pair_progress(progress, remaining, total, i, count);
        if (i < held) {
            keys[i] = date_key(records::fti_message_date(records::fti_at(headers, i * header_size)));
        }
    }
    // Equal dates keep the order the assembly wrote.
    std::vector<std::uint32_t> order(held);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    for (std::size_t slot = 0; slot < held; ++slot) {
        const std::size_t from = order[slot];
        std::copy_n(headers.begin() + static_cast<std::ptrdiff_t>(from * header_size), header_size,
                    sorted_headers.begin() + static_cast<std::ptrdiff_t>(slot * header_size));
        std::copy_n(readers.begin() + static_cast<std::ptrdiff_t>(from * reader_size), reader_size,
                    sorted_readers.begin() + static_cast<std::ptrdiff_t>(slot * reader_size));
    }

    if (held == 0) return;
    run::checked_seek(fti, area.header_offset, run::SeekOrigin::start);
    run::checked_write(fti, sorted_headers.data(), sorted_headers.size());
    if (xti) {
        run::checked_seek(xti, first_reader, run::SeekOrigin::start);
        run::checked_write(xti, sorted_readers.data(), sorted_readers.size());
    }
}
}  // namespace

void sort_by_date() {
    const run::File mix = run::checked_open(run::dest_packet_file("MIX"), run::OpenMode::read_only);
    run::File fti = run::checked_open(run::dest_packet_file("FTI"), run::OpenMode::read_write);
    // Without the reader index only the headers move.
    run::File xti = run::g_run.switches.X != 0
                            ? run::checked_open(run::dest_packet_file("XTI"), run::OpenMode::read_write)
                            : run::File();

    run::PairProgress progress;
    walk_areas(mix, [&](const records::MixRecord& area, std::uint64_t remaining,
                        std::uint64_t total) {
        sort_area(area, fti, xti, progress, remaining, total);
    });
    // Both were rewritten in place: a close that fails may have lost the new order.
    run::checked_close(fti);
    run::checked_close(xti);

    run::log_and_print("Message Sorted.\n");
}

}  // namespace post
