#include "merge/assemble.h"

#include <algorithm>
#include <span>
#include <vector>

#include "merge/area_counts.h"
#include "merge/out_buffer.h"
#include "records/fti_record.h"
#include "records/inf_records.h"
#include "records/mix_record.h"
#include "records/xti_record.h"
#include "run/checked_alloc.h"
#include "run/checked_io.h"
#include "run/console.h"
#include "run/paths.h"

namespace merge {

namespace {

// The intermediate files, the MIX records read whole.
struct Sources {
    run::File fti;
    run::File xti;  // open only while reader records are carried
    std::vector<std::uint8_t> mix_records;
    std::uint32_t entries = 0;
};

struct Outputs {
    OutBuffer inf;
    OutBuffer mix;
    OutBuffer fti;
    OutBuffer xti;  // open only while reader records are carried
};

// The entries of the area index table bucketed by area in one pass, each
// bucket in table order: the order in which a scan of the whole table per
// area would meet them. Area a's entries are entries[start[a]] up to
// entries[start[a + 1]].
struct Buckets {
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> entries;
};

Buckets bucket_by_area(const std::vector<std::uint16_t>& table, std::size_t areas) {
    const auto count = static_cast<std::uint32_t>(table.size());
    Buckets buckets{std::vector<std::uint32_t>(areas + 1, 0), std::vector<std::uint32_t>(count)};
    for (std::uint32_t e = 0; e < count; ++e) ++buckets.start[table[e] + 1u];
    for (std::size_t a = 0; a < areas; ++a) buckets.start[a + 1] += buckets.start[a];
    std::vector<std::uint32_t> fill(buckets.start.begin(), buckets.start.end() - 1);
    for (std::uint32_t e = 0; e < count; ++e) buckets.entries[fill[table[e]]++] = e;
    return buckets;
}

// The distinct figures floor(100 * e / count) for e from 0 to count - 1, in
// order: an area's progress lines once repeats are left out.
std::vector<unsigned> inner_figures(std::uint32_t count) {
    std::vector<unsigned> figures;
    for (std::uint32_t e = 0; e < count; ++e) {
        const auto figure = static_cast<unsigned>(std::uint64_t{e} * 100u / count);
        if (figures.empty() || figures.back() != figure) figures.push_back(figure);
    }
    return figures;
}

// Shows an area's progress lines as the entries it takes pass each figure.
struct AreaProgress {
    const std::vector<unsigned>& figures;
    unsigned outer;
    std::size_t next = 0;

    void show_to(std::uint64_t last) {
        while (next < figures.size() && figures[next] <= last) {
            run::print_pair_progress(outer, figures[next++]);
        }
    }
};

// Opens the intermediate files and the merged ones, then reads the MIX records.
void open_files(Sources& in, Outputs& out, const run::PacketFiles& merged, bool with_xti) {
    in.fti = run::checked_open(run::intermediate_file("FTI"), run::OpenMode::read_only);
    const run::File mix =
        run::checked_open(run::intermediate_file("MIX"), run::OpenMode::read_only);
    out.inf.file = run::checked_open(merged.inf, run::OpenMode::create_truncate);
    out.mix.file = run::checked_open(merged.mix, run::OpenMode::create_truncate);
    out.fti.file = run::checked_open(merged.fti, run::OpenMode::create_truncate);
    if (with_xti) {
        in.xti = run::checked_open(run::intermediate_file("XTI"), run::OpenMode::read_only);
        out.xti.file = run::checked_open(merged.xti, run::OpenMode::create_truncate);
    }
    in.mix_records = run::checked_alloc(std::size_t{in.entries} * records::k_mix_record_size);
    run::checked_read(mix, in.mix_records.data(), in.mix_records.size());
}

// Writes one area: its INF record, the headers (and reader records) of its
// entries, and its MIX record when it has messages. Gives the merged FTI's
// length after it.
std::uint64_t write_area(const AreaNode& node, const Sources& in, const Buckets& buckets,
                         std::uint64_t fti_length, AreaProgress& progress, Outputs& out) {
    put_bytes(out.inf, node.area);
    records::MixRecord merged;
    const auto number = records::inf_area_number(node.area);
    std::copy(number.begin(), number.end(), merged.area_number.begin());
    merged.header_offset = static_cast<std::uint32_t>(fti_length);
    for (std::uint32_t b = buckets.start[node.index]; b < buckets.start[node.index + 1u]; ++b) {
        const std::uint32_t entry = buckets.entries[b];
        progress.show_to(std::uint64_t{entry} * 100u / in.entries);
        const records::MixRecord record =
            records::decode_mix(std::span(in.mix_records)
                                    .subspan(std::size_t{entry} * records::k_mix_record_size)
                                    .first<records::k_mix_record_size>());
        add_area_counts(merged, record);
        const std::uint64_t count = record.message_count;
        copy_range(in.fti, record.header_offset, count * records::k_fti_record_size, out.fti);
        fti_length += count * records::k_fti_record_size;
        if (in.xti) {
            copy_range(in.xti, records::xti_offset_of(record.header_offset),
                       count * records::k_xti_record_size, out.xti);
        }
    }
    progress.show_to(100);
    if (merged.message_count != 0) put_bytes(out.mix, records::encode_mix(merged));
    return fti_length;
}

}  // namespace

void assemble_merged_packet(const MergeState& state, bool with_xti) {
    const auto entries = static_cast<std::uint32_t>(state.area_index_table.size());
    Sources in;
    in.entries = entries;
    Outputs out;
    open_files(in, out, state.merged, with_xti);
    put_bytes(out.inf, state.inf_header);

    const std::size_t areas = state.area_count;
    const Buckets buckets = bucket_by_area(state.area_index_table, areas);
    const std::vector<unsigned> figures = inner_figures(entries);
    std::uint64_t fti_length = 0;
    std::uint64_t done = 0;
    for (const auto& [key, node] : state.area_list.nodes) {
        AreaProgress progress{figures, static_cast<unsigned>(done * 100u / areas)};
        fti_length = write_area(node, in, buckets, fti_length, progress, out);
        ++done;
    }
    for (OutBuffer* buffer : {&out.inf, &out.mix, &out.fti, &out.xti}) {
        if (buffer->file) finish_out(*buffer);
    }
}

}  // namespace merge
