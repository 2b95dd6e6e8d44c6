#include "post/dup_check.h"

#include <array>
#include <span>
#include <unordered_set>
#include <vector>

#include "post/area_walk.h"
#include "post/normalise_text.h"
#include "records/fti_record.h"
#include "records/mix_record.h"
#include "records/xti_record.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/memory.h"
#include "run/paths.h"
#include "run/progress.h"

namespace post {

namespace {
// Holds any text shorter than this; longer ones are not checksummed at all.
constexpr std::size_t k_text_buffer_size = 0xC000;

// Reads the reader record again, ORs in the duplicate mark and writes it back,
// so every other bit stays. A record the file lacks counts as 0.
void set_duplicate_mark(const run::File& xti, std::uint64_t position) {
    std::array<std::uint8_t, records::k_xti_record_size> record{};
    run::checked_seek(xti, static_cast<long long>(position), run::SeekOrigin::start);
    run::checked_read(xti, record.data(), record.size());
    record[records::k_xti_marks_offset] =
        static_cast<std::uint8_t>(record[records::k_xti_marks_offset] | records::k_xti_duplicate_mark);
    run::checked_seek(xti, static_cast<long long>(position), run::SeekOrigin::start);
    run::checked_write(xti, record.data(), record.size());
}

struct Files {
    run::File fti;
    run::File dat;
    run::File xti;
};

// Checksums the area's texts in order and marks each one whose checksum an
// earlier text of the area already had.
void mark_area(const records::MixRecord& area, const Files& files, std::vector<std::uint8_t>& text,
               run::PairProgress& progress, std::uint64_t remaining, std::uint64_t total) {
    const std::uint32_t count = area.message_count;
    std::vector<std::uint8_t> headers = run::checked_alloc(count * records::k_fti_record_size);
    run::checked_seek(files.fti, area.header_offset, run::SeekOrigin::start);
    // Headers the file does not hold are not examined.
    const std::size_t held =
        run::checked_read(files.fti, headers.data(), headers.size()) / records::k_fti_record_size;
    const std::uint64_t first_reader = records::xti_offset_of(area.header_offset);

    std::unordered_set<std::uint32_t> seen;
    seen.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        run::show_pair_progress(progress, remaining, total, i, count);
        if (i >= held) continue;
        const records::FtiBytes header =
            records::fti_at(headers, std::size_t{i} * records::k_fti_record_size);
        const std::uint32_t length = records::fti_text_length(header);
        // A text too long to checksum has no checksum: it is never marked
        // and never the earlier copy of another text.
        if (length >= k_text_buffer_size) continue;
        run::checked_seek(files.dat, records::fti_text_offset(header), run::SeekOrigin::start);
        // A DAT that ends early gives a shorter text: only the bytes read count.
        const std::size_t got = run::checked_read(files.dat, text.data(), length);
        const std::uint32_t checksum = normalise_text(text.data(), got);
        if (!seen.insert(checksum).second) {
            set_duplicate_mark(files.xti,
                               first_reader + std::uint64_t{i} * records::k_xti_record_size);
        }
    }
}
}  // namespace

void mark_duplicates() {
    std::vector<std::uint8_t> text = run::checked_alloc(k_text_buffer_size);
    const run::File mix = run::checked_open(run::dest_packet_file("MIX"), run::OpenMode::read_only);
    Files files;
    files.fti = run::checked_open(run::dest_packet_file("FTI"), run::OpenMode::read_only);
    files.dat = run::checked_open(run::dest_packet_file("DAT"), run::OpenMode::read_only);
    files.xti = run::checked_open(run::dest_packet_file("XTI"), run::OpenMode::read_write);

    run::PairProgress progress;
    walk_areas(mix, [&](const records::MixRecord& area, std::uint64_t remaining,
                        std::uint64_t total) {
        mark_area(area, files, text, progress, remaining, total);
    });
    // The marks were written in place: a close that fails may have lost them.
    run::checked_close(files.xti);
    run::log_and_print("DupChecked.\n");
}

}  // namespace post
