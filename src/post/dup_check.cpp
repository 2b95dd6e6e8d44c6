#include "post/dup_check.h"

#include <array>
#include <new>
#include <span>
#include <unordered_set>
#include <vector>

#include "merge/records.h"
#include "post/area_progress.h"
#include "run/byte_order.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/paths.h"

namespace post {

namespace {
// Holds any text shorter than this; longer ones are not checksummed at all.
constexpr std::size_t k_text_buffer_size = 0xC000;

// Reads the reader record again, ORs in the duplicate mark and writes it back,
// so every other bit stays. A record the file lacks counts as 0.
void set_duplicate_mark(int xti, std::uint64_t position) {
    std::array<std::uint8_t, merge::k_xti_record_size> record{};
    run::checked_seek(xti, static_cast<long long>(position), run::SeekOrigin::start);
    run::checked_read(xti, record.data(), record.size());
    record[1] = static_cast<std::uint8_t>(record[1] | merge::k_xti_duplicate_mark);
    run::checked_seek(xti, static_cast<long long>(position), run::SeekOrigin::start);
    run::checked_write(xti, record.data(), record.size());
}

// Checksums the area's texts in order and marks each one whose checksum an
// earlier text of the area already had.
void mark_area(const merge::MixRecord& area, int fti, int dat, int xti,
               std::vector<std::uint8_t>& text, PairProgress& progress, std::uint64_t remaining,
               std::uint64_t total) {
    const std::uint32_t count = area.message_count;
    std::vector<std::uint8_t> headers = run::checked_alloc(count * merge::k_fti_record_size);
    run::checked_seek(fti, area.header_offset, run::SeekOrigin::start);
    // Headers the file does not hold are not examined.
    const std::size_t held =
        run::checked_read(fti, headers.data(), headers.size()) / merge::k_fti_record_size;
    const std::uint64_t first_reader =
        std::uint64_t{area.header_offset} / merge::k_fti_record_size * merge::k_xti_record_size;

    std::unordered_set<std::uint32_t> seen;
    try {
        seen.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            show_progress(progress, remaining, total, i, count);
            if (i >= held) continue;
            const std::span<const std::uint8_t> header(
                headers.data() + std::size_t{i} * merge::k_fti_record_size,
                merge::k_fti_record_size);
            const std::uint32_t length = run::get_le32(header, merge::k_fti_text_length_offset);
            // A text too long to checksum has no checksum: it is never marked
            // and never the earlier copy of another text.
            if (length >= k_text_buffer_size) continue;
            run::checked_seek(dat, run::get_le32(header, merge::k_fti_text_offset_offset),
                              run::SeekOrigin::start);
            // A DAT that ends early gives a shorter text: only the bytes read count.
            const std::size_t got = run::checked_read(dat, text.data(), length);
            const std::uint32_t checksum = normalise_text(text.data(), got);
            if (!seen.insert(checksum).second) {
                set_duplicate_mark(xti, first_reader + std::uint64_t{i} * merge::k_xti_record_size);
            }
        }
    } catch (const std::bad_alloc&) {
        run::fatal_exit("Error Allocate Memory", 244);
    }
}
}  // namespace

void mark_duplicates() {
    std::vector<std::uint8_t> text = run::checked_alloc(k_text_buffer_size);
    const int mix = run::checked_open(run::dest_packet_file("MIX"), run::OpenMode::read_only);
    const int fti = run::checked_open(run::dest_packet_file("FTI"), run::OpenMode::read_only);
    const int dat = run::checked_open(run::dest_packet_file("DAT"), run::OpenMode::read_only);
    const int xti = run::checked_open(run::dest_packet_file("XTI"), run::OpenMode::read_write);

    PairProgress progress;
    walk_areas(mix, [&](const merge::MixRecord& area, std::uint64_t remaining,
                        std::uint64_t total) {
        mark_area(area, fti, dat, xti, text, progress, remaining, total);
    });

    run::close_file(dat);
    run::close_file(fti);
    run::close_file(mix);
    run::close_file(xti);
    run::log_and_print("DupChecked.\n");
}

}  // namespace post
