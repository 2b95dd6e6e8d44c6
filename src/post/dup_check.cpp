#include "post/dup_check.h"

#include <algorithm>
#include <span>
#include <vector>

#include "platform/memory.h"
#include "post/area_walk.h"
#include "post/checksum_chains.h"
#include "post/normalise_text.h"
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
// Holds any text shorter than this; longer ones are not normalised at all.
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

// Where the bytes of a text lie that the DAT holds: all of them, or as many
// as it has when it ends early.
struct TextPlace {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// Where a normal form lies among the kept ones; `length` is k_not_kept when
// it did not fit.
struct KeptPlace {
    static constexpr std::uint32_t k_not_kept = 0xFFFFFFFFu;
    std::uint32_t offset = 0;
    std::uint32_t length = k_not_kept;
};

TextPlace place_in(std::size_t dat_size, records::FtiBytes header) {
    const std::uint32_t offset = records::fti_text_offset(header);
    if (offset >= dat_size) return {};
    const std::uint64_t held =
        std::min<std::uint64_t>(records::fti_text_length(header), dat_size - offset);
    return {offset, static_cast<std::uint32_t>(held)};
}

// A text normalised in a buffer of its own, the mapping left as it is.
struct NormalForm {
    std::vector<std::uint8_t> buffer;
    std::size_t length = 0;

    void make(std::span<const std::uint8_t> text) {
        std::copy(text.begin(), text.end(), buffer.begin());
        length = normal_form(buffer.data(), text.size());
    }
    std::span<const std::uint8_t> bytes() const { return {buffer.data(), length}; }
};

// One area's headers and what the marking keeps of its texts.
struct AreaTexts {
    std::span<const std::uint8_t> dat;
    std::vector<std::uint8_t> headers;
    // Of each text normalised so far, by index: a compact list, which an
    // earlier copy is found in at less cost than in the headers.
    std::vector<TextPlace> places;
    NormalForm forms[2];  // the text in hand and the one waiting
    NormalForm earlier;
    // The normal forms of the area's texts with no earlier copy, while they
    // fit in its capacity, and where each one lies.
    std::vector<std::uint8_t> kept;
    std::vector<KeptPlace> kept_places;

    std::span<const std::uint8_t> bytes(std::uint32_t index) const {
        return dat.subspan(places[index].offset, places[index].length);
    }
    void keep(std::uint32_t index, const NormalForm& form) {
        if (kept.capacity() - kept.size() < form.length) return;
        kept_places[index] = {static_cast<std::uint32_t>(kept.size()),
                              static_cast<std::uint32_t>(form.length)};
        kept.insert(kept.end(), form.buffer.begin(),
                    form.buffer.begin() + static_cast<std::ptrdiff_t>(form.length));
    }
    // The earlier text's normal form: the kept one, or the text normalised again.
    std::span<const std::uint8_t> form_of(std::uint32_t index) {
        const KeptPlace place = kept_places[index];
        if (place.length != KeptPlace::k_not_kept)
            return {kept.data() + place.offset, place.length};
        earlier.make(bytes(index));
        return earlier.bytes();
    }
    // Asks for the earlier text's form (or bytes) ahead of its use.
    void prefetch(std::uint32_t index) const {
        const KeptPlace place = kept_places[index];
        const std::span<const std::uint8_t> wanted =
            place.length != KeptPlace::k_not_kept
                ? std::span<const std::uint8_t>(kept.data() + place.offset, place.length)
                : bytes(index);
        for (std::size_t at = 0; at < std::min<std::size_t>(wanted.size(), 512); at += 64) {
            __builtin_prefetch(wanted.data() + at);
        }
    }
};

// The marking of one area's texts in order. A text whose checksum an earlier
// text had waits while the next one is normalised, so that the earlier text's
// bytes, asked for meanwhile, are at hand to be normalised again and compared.
class AreaMarking {
  public:
    AreaMarking(AreaTexts& texts, DuplicateMarks& marks, std::size_t held)
        : texts_(texts), marks_(marks), chains_(held) {}

    // Takes the text of `index`, whose place is known.
    void take(std::uint32_t index) {
        NormalForm& form = texts_.forms[1 - waiting_form_];
        form.make(texts_.bytes(index));
        settle();
        const std::uint32_t checksum = text_crc(form.buffer.data(), form.length);
        const std::uint32_t latest = chains_.latest(checksum);
        if (latest == ChecksumChains::k_none) {
            chains_.add(checksum, index);
            texts_.keep(index, form);
            return;
        }
        texts_.prefetch(latest);
        waiting_ = {index, checksum, latest};
        waiting_form_ = 1 - waiting_form_;
    }

    // Marks the waiting text when an earlier text of its checksum has its
    // normal form, or else puts it in their chain.
    void settle() {
        if (waiting_.latest == ChecksumChains::k_none) return;
        const NormalForm& form = texts_.forms[waiting_form_];
        bool repeats = false;
        for (std::uint32_t j = waiting_.latest; j != ChecksumChains::k_none && !repeats;
             j = chains_.earlier(j)) {
            const std::span<const std::uint8_t> earlier = texts_.form_of(j);
            repeats = std::equal(earlier.begin(), earlier.end(), form.bytes().begin(),
                                 form.bytes().end());
        }
        if (repeats) {
            marks_.mark(waiting_.index);
        } else {
            chains_.add(waiting_.checksum, waiting_.index);
            texts_.keep(waiting_.index, form);
        }
        waiting_.latest = ChecksumChains::k_none;
    }

  private:
    struct Waiting {
        std::uint32_t index = 0;
        std::uint32_t checksum = 0;
        std::uint32_t latest = ChecksumChains::k_none;  // none: no text waits
    };

    AreaTexts& texts_;
    DuplicateMarks& marks_;
    ChecksumChains chains_;
    Waiting waiting_;
    int waiting_form_ = 0;
};

// Normalises the area's texts in order and marks each one whose normal form an
// earlier text of the area already had. Equal checksums only lead to the
// texts to compare: two different texts may share one.
void mark_area(const records::MixRecord& area, const Files& files, AreaTexts& texts,
               run::PairProgress& progress, std::uint64_t remaining, std::uint64_t total) {
    const std::uint32_t count = area.message_count;
    texts.headers = run::checked_alloc(count * records::k_fti_record_size);
    // Headers the file does not hold are not examined.
    const std::size_t held = run::checked_read_at(files.fti, texts.headers.data(),
                                                  texts.headers.size(), area.header_offset) /
                             records::k_fti_record_size;
    DuplicateMarks marks(files.xti, records::xti_offset_of(area.header_offset), held);

    texts.places.assign(held, {});
    texts.kept.clear();
    texts.kept_places.assign(held, {});
    AreaMarking marking(texts, marks, held);
    for (std::uint32_t i = 0; i < count; ++i) {
        run::show_pair_progress(progress, remaining, total, i, count);
        if (i >= held) continue;
        // A text too long to normalise is never marked and never the earlier
        // copy of another text.
        const records::FtiBytes header =
            records::fti_at(texts.headers, std::size_t{i} * records::k_fti_record_size);
        if (records::fti_text_length(header) >= k_text_buffer_size) continue;
        texts.places[i] = place_in(texts.dat.size(), header);
        marking.take(i);
    }
    marking.settle();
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
    AreaTexts texts{
        dat.bytes(),
        {},
        {},
        {{run::checked_alloc(k_text_buffer_size), 0}, {run::checked_alloc(k_text_buffer_size), 0}},
        {run::checked_alloc(k_text_buffer_size), 0},
        {},
        {}};
    texts.kept.reserve(kept_forms_size);
    platform::advise_huge_pages(texts.kept.data(), kept_forms_size);
    run::PairProgress progress;
    walk_areas(mix,
               [&](const records::MixRecord& area, std::uint64_t remaining, std::uint64_t total) {
                   mark_area(area, files, texts, progress, remaining, total);
               });
    // The marks were written in place: a close that fails may have lost them.
    run::checked_close(files.xti);
    run::log_and_print("DupChecked.\n");
}

}  // namespace post
