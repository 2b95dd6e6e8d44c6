#include <algorithm>
#include <span>
#include <vector>

#include "merge/append.h"
#include "merge/assemble.h"
#include "merge/record_io.h"
#include "merge/records.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/run_state.h"

namespace merge {

namespace {

// MIX records are read this many at a time.
constexpr std::size_t k_mix_block_records = 2048;

// Copies the messages of one record of the chosen area, with their texts.
void copy_area_record(const MixRecord& record, int fti, int dat, int xti, OutBuffer& out_fti,
                      OutBuffer& out_dat, OutBuffer* out_xti) {
    run::RunState& state = run::g_run;
    run::checked_seek(fti, record.header_offset, run::SeekOrigin::start);
    if (out_xti != nullptr) {
        run::checked_seek(
            xti,
            static_cast<long long>(record.header_offset / k_fti_record_size * k_xti_record_size),
            run::SeekOrigin::start);
    }
    std::vector<std::uint8_t> headers =
        run::checked_alloc(record.message_count * k_fti_record_size);
    const std::size_t got = run::checked_read(fti, headers.data(), headers.size());
    std::vector<std::uint8_t> marks;
    if (out_xti != nullptr) {
        marks = run::checked_alloc(record.message_count * k_xti_record_size);
        run::checked_read(xti, marks.data(), marks.size());
    }
    for (std::size_t i = 0; i < record.message_count; ++i) {
        run::print_percent(static_cast<unsigned>(i * 100u / record.message_count));
        if (out_xti != nullptr) {
            put_bytes(*out_xti, std::span<const std::uint8_t>(marks.data() + i * k_xti_record_size,
                                                              k_xti_record_size));
        }
        const std::size_t start = i * k_fti_record_size;
        if (start >= got) break;
        FtiRecord header{};
        const std::size_t m = std::min(got - start, k_fti_record_size);
        std::copy_n(headers.begin() + static_cast<std::ptrdiff_t>(start), m, header.begin());
        const std::uint32_t text_offset = fti_text_offset(header);
        const std::uint32_t text_length = fti_text_length(header);
        set_fti_text_offset(header, state.dat_base);
        put_bytes(out_fti, std::span<const std::uint8_t>(header.data(), m));
        state.dat_base += text_length;
        copy_range(dat, text_offset, text_length, out_dat);
    }
}

}  // namespace

void copy_single_area() {
    run::RunState& state = run::g_run;
    const bool with_xti = state.switches.X != 0;
    int xti = -1;
    OutBuffer out_xti;
    if (with_xti) {
        ensure_package_xti();
        xti = run::checked_open(run::source_packet_file("XTI"), run::OpenMode::read_only);
        out_xti.handle =
            run::checked_open(run::dest_packet_file("XTI"), run::OpenMode::append_create);
    }
    const int mix = run::checked_open(run::source_packet_file("MIX"), run::OpenMode::read_only);
    const int fti = run::checked_open(run::source_packet_file("FTI"), run::OpenMode::read_only);
    const int dat = run::checked_open(run::source_packet_file("DAT"), run::OpenMode::read_only);
    OutBuffer out_dat{run::checked_open(run::dest_packet_file("DAT"), run::OpenMode::append_create),
                      {}};
    OutBuffer out_fti{run::checked_open(run::dest_packet_file("FTI"), run::OpenMode::append_create),
                      {}};
    const std::uint64_t fti_length = run::file_length(fti);
    const std::string chosen = area_number_text(state.single_area_mix.area_number);

    std::vector<std::uint8_t> block = run::checked_alloc(k_mix_block_records * k_mix_record_size);
    std::uint64_t remaining = run::file_length(mix);
    while (remaining != 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(remaining, block.size()));
        const std::size_t n = run::checked_read(mix, block.data(), want);
        if (n == 0) break;
        // A partial last record is ignored, as the appending of normal mode does.
        for (std::size_t at = 0; at + k_mix_record_size <= n; at += k_mix_record_size) {
            MixRecord record = decode_mix(std::span<const std::uint8_t, k_mix_record_size>(
                block.data() + at, k_mix_record_size));
            if (area_number_text(record.area_number) != chosen) continue;
            if (!clip_to_fti(record, fti_length)) continue;
            add_area_counts(state.single_area_mix, record);
            copy_area_record(record, fti, dat, xti, out_fti, out_dat,
                             with_xti ? &out_xti : nullptr);
        }
        remaining -= n;
    }

    flush_out(out_dat);
    flush_out(out_fti);
    run::close_file(out_dat.handle);
    run::close_file(out_fti.handle);
    run::close_file(fti);
    run::close_file(mix);
    run::close_file(dat);
    if (with_xti) {
        flush_out(out_xti);
        run::close_file(out_xti.handle);
        run::close_file(xti);
    }
    run::log_and_print("Files are Copied.\n");
}

void finish_single_area() {
    run::RunState& state = run::g_run;
    OutBuffer inf{run::checked_open(run::dest_packet_file("INF"), run::OpenMode::create_truncate),
                  {}};
    const int mix = run::checked_open(run::dest_packet_file("MIX"), run::OpenMode::create_truncate);
    put_bytes(inf, state.inf_header);
    for (const auto& [key, node] : state.area_list.nodes) put_bytes(inf, node.area);
    state.area_list.nodes.clear();
    state.area_list.by_text.clear();
    if (state.single_area_mix.message_count != 0) {
        const auto record = encode_mix(state.single_area_mix);
        run::checked_write(mix, record.data(), record.size());
    }
    flush_out(inf);
    run::close_file(inf.handle);
    run::close_file(mix);
}

}  // namespace merge
