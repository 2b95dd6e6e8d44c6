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
#include "run/checked_io.h"
#include "run/console.h"
#include "run/memory.h"
#include "run/paths.h"
#include "run/run_state.h"

namespace merge {

namespace {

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

}  // namespace

void assemble_merged_packet() {
    const run::RunState& state = run::g_run;
    const bool with_xti = state.switches.X != 0;
    const run::File in_fti =
        run::checked_open(run::intermediate_file("FTI"), run::OpenMode::read_only);
    const run::File in_mix =
        run::checked_open(run::intermediate_file("MIX"), run::OpenMode::read_only);
    OutBuffer inf{run::checked_open(run::dest_packet_file("INF"), run::OpenMode::create_truncate),
                  {}};
    OutBuffer mix{run::checked_open(run::dest_packet_file("MIX"), run::OpenMode::create_truncate),
                  {}};
    OutBuffer fti{run::checked_open(run::dest_packet_file("FTI"), run::OpenMode::create_truncate),
                  {}};
    run::File in_xti;
    OutBuffer xti;
    if (with_xti) {
        in_xti = run::checked_open(run::intermediate_file("XTI"), run::OpenMode::read_only);
        xti.file = run::checked_open(run::dest_packet_file("XTI"), run::OpenMode::create_truncate);
    }
    put_bytes(inf, state.inf_header);

    const auto entries = static_cast<std::uint32_t>(state.area_index_table.size());
    std::vector<std::uint8_t> mix_records =
        run::checked_alloc(std::size_t{entries} * records::k_mix_record_size);
    run::checked_read(in_mix, mix_records.data(), mix_records.size());

    // Table entries bucketed by area in one pass, each bucket in table order:
    // the order in which a scan of the whole table per area would meet them.
    const std::size_t areas = state.area_count;
    std::vector<std::uint32_t> bucket_start(areas + 1, 0);
    for (std::uint32_t e = 0; e < entries; ++e) ++bucket_start[state.area_index_table[e] + 1u];
    for (std::size_t a = 0; a < areas; ++a) bucket_start[a + 1] += bucket_start[a];
    std::vector<std::uint32_t> bucketed(entries);
    std::vector<std::uint32_t> fill(bucket_start.begin(), bucket_start.end() - 1);
    for (std::uint32_t e = 0; e < entries; ++e) bucketed[fill[state.area_index_table[e]]++] = e;

    const std::vector<unsigned> figures = inner_figures(entries);
    std::uint64_t fti_length = 0;
    std::uint64_t done = 0;
    for (const auto& [key, node] : state.area_list.nodes) {
        put_bytes(inf, node.area);
        records::MixRecord merged;
        const auto number = records::inf_area_number(node.area);
        std::copy(number.begin(), number.end(), merged.area_number.begin());
        merged.header_offset = static_cast<std::uint32_t>(fti_length);
        const auto outer = static_cast<unsigned>(done * 100u / areas);
        std::size_t next_figure = 0;
        auto show_figures_to = [&](std::uint64_t last) {
            while (next_figure < figures.size() && figures[next_figure] <= last) {
                run::print_pair_progress(outer, figures[next_figure++]);
            }
        };

        for (std::uint32_t b = bucket_start[node.index]; b < bucket_start[node.index + 1u]; ++b) {
            show_figures_to(std::uint64_t{bucketed[b]} * 100u / entries);
            const records::MixRecord record = records::decode_mix(
                std::span(mix_records)
                    .subspan(std::size_t{bucketed[b]} * records::k_mix_record_size)
                    .first<records::k_mix_record_size>());
            add_area_counts(merged, record);
            const std::uint64_t count = record.message_count;
            copy_range(in_fti, record.header_offset, count * records::k_fti_record_size, fti);
            fti_length += count * records::k_fti_record_size;
            if (with_xti) {
                copy_range(in_xti, records::xti_offset_of(record.header_offset),
                           count * records::k_xti_record_size, xti);
            }
        }
        show_figures_to(100);
        if (merged.message_count != 0) put_bytes(mix, records::encode_mix(merged));
        ++done;
    }
    for (OutBuffer* out : {&inf, &mix, &fti, &xti}) {
        if (out->file) finish_out(*out);
    }
}

}  // namespace merge
