#include "post/dup_check.h"

#include <algorithm>
#include <span>
#include <vector>

#include "post/area_walk.h"
#include "post/checksum_set.h"
#include "post/normalise_text.h"
#include "post/text_blocks.h"
#include "records/fti_record.h"
#include "records/mix_record.h"
#include "records/xti_record.h"
#include "run/checked_alloc.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/progress.h"

namespace post {

namespace {
// Holds any text shorter than this; longer ones are not checksummed at all.
constexpr std::size_t k_text_buffer_size = 0xC000;

struct Files {
    run::File fti;
    run::File dat;
    run::File xti;
};

// The reader records of one area's duplicates: read once, at the first
// duplicate, marked in memory and written back at the end of the area with
// one write from the first marked record through the last. The records in
// between are written as they were read, so every other byte stays; a record
// the file lacks counts as 0, and the file grows only as far as the last
// marked record, as when each record is written on its own.
class DuplicateMarks {
  public:
    DuplicateMarks(const run::File& xti, std::uint64_t first_reader, std::size_t count)
        : xti_(xti), first_reader_(first_reader), count_(count) {}

    void mark(std::size_t index) {
        if (records_.empty()) {
            records_ = run::checked_alloc(count_ * records::k_xti_record_size);
            run::checked_read_at(xti_, records_.data(), records_.size(), first_reader_);
        }
        std::uint8_t& marks =
            records_[index * records::k_xti_record_size + records::k_xti_marks_offset];
        marks = static_cast<std::uint8_t>(marks | records::k_xti_duplicate_mark);
        first_ = std::min(first_, index);
        last_ = index;
    }

    void write() const {
        if (first_ > last_) return;
        const std::size_t from = first_ * records::k_xti_record_size;
        run::checked_write_at(xti_, records_.data() + from,
                              (last_ + 1) * records::k_xti_record_size - from,
                              first_reader_ + from);
    }

  private:
    const run::File& xti_;
    std::uint64_t first_reader_;
    std::size_t count_;
    std::vector<std::uint8_t> records_;
    std::size_t first_ = static_cast<std::size_t>(-1);
    std::size_t last_ = 0;
};

// Checksums the area's texts in order and marks each one whose checksum an
// earlier text of the area already had.
void mark_area(const records::MixRecord& area, const Files& files, TextBlocks& texts,
               std::vector<std::uint8_t>& text, run::PairProgress& progress,
               std::uint64_t remaining, std::uint64_t total) {
    const std::uint32_t count = area.message_count;
    std::vector<std::uint8_t> headers = run::checked_alloc(count * records::k_fti_record_size);
    // Headers the file does not hold are not examined.
    const std::size_t held =
        run::checked_read_at(files.fti, headers.data(), headers.size(), area.header_offset) /
        records::k_fti_record_size;
    DuplicateMarks marks(files.xti, records::xti_offset_of(area.header_offset), held);

    ChecksumSet seen(held);
    for (std::uint32_t i = 0; i < count; ++i) {
        run::show_pair_progress(progress, remaining, total, i, count);
        if (i >= held) continue;
        const records::FtiBytes header =
            records::fti_at(headers, std::size_t{i} * records::k_fti_record_size);
        // A text too long to checksum has no checksum: it is never marked
        // and never the earlier copy of another text.
        if (records::fti_text_length(header) >= k_text_buffer_size) continue;
        // A DAT that ends early gives a shorter text: only the bytes it holds count.
        const std::span<const std::uint8_t> bytes = texts.text(headers, held, i);
        std::copy(bytes.begin(), bytes.end(), text.begin());
        const std::uint32_t checksum = normalise_text(text.data(), bytes.size());
        if (!seen.insert(checksum)) marks.mark(i);
    }
    marks.write();
}
}  // namespace

void mark_duplicates(const run::PacketFiles& merged) {
    std::vector<std::uint8_t> text = run::checked_alloc(k_text_buffer_size);
    const run::File mix = run::checked_open(merged.mix, run::OpenMode::read_only);
    Files files;
    files.fti = run::checked_open(merged.fti, run::OpenMode::read_only);
    files.dat = run::checked_open(merged.dat, run::OpenMode::read_only);
    files.xti = run::checked_open(merged.xti, run::OpenMode::read_write);

    run::PairProgress progress;
    TextBlocks texts(files.dat, k_text_buffer_size);
    walk_areas(mix,
               [&](const records::MixRecord& area, std::uint64_t remaining, std::uint64_t total) {
                   mark_area(area, files, texts, text, progress, remaining, total);
               });
    // The marks were written in place: a close that fails may have lost them.
    run::checked_close(files.xti);
    run::log_and_print("DupChecked.\n");
}

}  // namespace post
