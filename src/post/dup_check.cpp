#include "post/dup_check.h"

#include <algorithm>
#include <span>
#include <vector>

#include "post/area_texts.h"
#include "post/area_walk.h"
#include "post/checksum_chains.h"
#include "post/text_crc.h"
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

// The marking of one area's texts in order, in two steps behind the
// normalising: a text's checksum is looked up while the next text is
// normalised, so that its slot, asked for meanwhile, is at hand; and a text
// whose checksum an earlier text had waits while the one after it is
// normalised, so that the earlier text's kept form, or its bytes to be
// normalised again, are at hand when the two are compared.
class AreaMarking {
  public:
    AreaMarking(AreaTexts& texts, DuplicateMarks& marks, std::size_t held)
        : texts_(texts), marks_(marks), chains_(held) {}

    // Takes the text of `index`, which is normalised.
    void take(std::uint32_t index) {
        const std::span<const std::uint8_t> form = texts_.normalise(index);
        const std::uint32_t checksum = text_crc(form.data(), form.size());
        chains_.prefetch(checksum);
        settle();
        look_up();
        checked_ = {index, checksum, ChecksumChains::k_none, form};
        has_checked_ = true;
    }

    // Settles every text taken.
    void finish() {
        settle();
        look_up();
        settle();
    }

  private:
    struct Taken {
        std::uint32_t index = 0;
        std::uint32_t checksum = 0;
        std::uint32_t latest = ChecksumChains::k_none;  // none: no text waits
        std::span<const std::uint8_t> form;
    };

    // Puts the text whose checksum is known in its chain when the checksum is
    // new, or else lets it wait with the latest text that had it.
    void look_up() {
        if (!has_checked_) return;
        has_checked_ = false;
        const std::uint32_t latest = chains_.latest(checked_.checksum);
        if (latest == ChecksumChains::k_none) {
            chains_.add(checked_.checksum, checked_.index);
            return;
        }
        texts_.prefetch(latest);
        waiting_ = checked_;
        waiting_.latest = latest;
    }

    // Marks the waiting text when an earlier text of its checksum has its
    // normal form, or else puts it in their chain.
    void settle() {
        if (waiting_.latest == ChecksumChains::k_none) return;
        const std::span<const std::uint8_t> bytes = waiting_.form;
        bool repeats = false;
        for (std::uint32_t j = waiting_.latest; j != ChecksumChains::k_none && !repeats;
             j = chains_.earlier(j)) {
            const std::span<const std::uint8_t> earlier = texts_.form_of(j);
            repeats = std::equal(earlier.begin(), earlier.end(), bytes.begin(), bytes.end());
        }
        if (repeats) {
            marks_.mark(waiting_.index);
        } else {
            chains_.add(waiting_.checksum, waiting_.index);
        }
        waiting_.latest = ChecksumChains::k_none;
    }

    AreaTexts& texts_;
    DuplicateMarks& marks_;
    ChecksumChains chains_;
    Taken checked_;  // normalised, its checksum known, when has_checked_
    bool has_checked_ = false;
    Taken waiting_;
};

// Reads the headers of an area that the FTI holds, whole ones only, into
// `block`, which grows as an area needs, and gives them.
std::span<const std::uint8_t> read_headers(const run::File& fti, const records::MixRecord& area,
                                           RawBlock& block) {
    const std::size_t size = std::size_t{area.message_count} * records::k_fti_record_size;
    block.reserve(size);
    const std::size_t held = run::checked_read_at(fti, block.data(), size, area.header_offset) /
                             records::k_fti_record_size;
    return {block.data(), held * records::k_fti_record_size};
}

// Normalises the area's texts in order and marks each one whose normal form an
// earlier text of the area already had. Equal checksums only lead to the
// texts to compare: two different texts may share one.
void mark_area(const records::MixRecord& area, const Files& files, RawBlock& block,
               AreaTexts& texts, run::PairProgress& progress, std::uint64_t remaining,
               std::uint64_t total) {
    const std::uint32_t count = area.message_count;
    // Headers the file does not hold are not examined.
    const std::span<const std::uint8_t> headers = read_headers(files.fti, area, block);
    const std::size_t held = headers.size() / records::k_fti_record_size;
    DuplicateMarks marks(files.xti, records::xti_offset_of(area.header_offset), held);

    texts.start_area(headers);
    AreaMarking marking(texts, marks, held);
    for (std::uint32_t i = 0; i < count; ++i) {
        run::show_pair_progress(progress, remaining, total, i, count);
        // A text too long to normalise is never marked and never the earlier
        // copy of another text.
        if (i < held && texts.normalised(i)) marking.take(i);
    }
    marking.finish();
    marks.write();
}
}  // namespace

void mark_duplicates(const run::PacketFiles& merged, std::size_t kept_forms_size) {
    const run::File mix = run::checked_open(merged.mix, run::OpenMode::read_only);
    Files files;
    files.fti = run::checked_open(merged.fti, run::OpenMode::read_only);
    files.dat = run::checked_open(merged.dat, run::OpenMode::read_only);
    files.xti = run::checked_open(merged.xti, run::OpenMode::read_write);

    // The merged DAT is read once, in order, straight from the page cache.
    const platform::MappedFile dat = run::checked_map(files.dat);
    AreaTexts texts(dat.bytes(), kept_forms_size);
    RawBlock headers;
    run::PairProgress progress;
    walk_areas(mix,
               [&](const records::MixRecord& area, std::uint64_t remaining, std::uint64_t total) {
                   mark_area(area, files, headers, texts, progress, remaining, total);
               });
    // The marks were written in place: a close that fails may have lost them.
    run::checked_close(files.xti);
    run::log_and_print("DupChecked.\n");
}

}  // namespace post
