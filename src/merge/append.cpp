#include "merge/append.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "merge/area_counts.h"
#include "merge/out_buffer.h"
#include "merge/reader_index.h"
#include "records/fti_record.h"
#include "records/mix_record.h"
#include "records/xti_record.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/memory.h"
#include "run/progress.h"
#include "run/record_reader.h"
#include "run/run_state.h"

namespace merge {

using run::g_run;

namespace {

// The most MIX records the merge can index: the 16-bit table of the format's era.
constexpr std::size_t k_max_mix_entries = 65516;

}  // namespace

void reserve_area_index_table() {
    run::checked_alloc(sizeof(std::uint16_t) * k_max_mix_entries);
    g_run.area_index_table.reserve(k_max_mix_entries);
}

void release_area_index_table() { std::vector<std::uint16_t>().swap(g_run.area_index_table); }

std::uint32_t append_package_dat(const run::PacketFiles& files) {
    const run::File source = run::checked_open(files.dat, run::OpenMode::read_only);
    run::File destination =
        run::checked_open(run::dest_packet_file("DAT"), run::OpenMode::append_create);
    const auto base = static_cast<std::uint32_t>(run::file_length(destination));
    copy_chunks(source, destination, run::file_length(source));
    run::checked_close(destination);
    run::log_and_print(".Dat is Copied\n");
    return base;
}

std::uint32_t append_package_fti(const run::PacketFiles& files, std::uint32_t dat_base) {
    const run::File source = run::checked_open(files.fti, run::OpenMode::read_only);
    OutBuffer out{run::checked_open(run::intermediate_file("FTI"), run::OpenMode::append_create),
                  {}};
    const auto base = static_cast<std::uint32_t>(run::file_length(out.file));
    const std::uint64_t total = run::file_length(source);

    run::ReadProgress progress{total};
    run::for_each_record(source, total, records::k_fti_record_size,
                         [&](std::span<const std::uint8_t> bytes, std::uint64_t remaining) {
                             run::show_read_progress(progress, remaining);
                             if (bytes.size() < records::k_fti_record_size) return;
                             records::FtiRecord record;
                             std::copy(bytes.begin(), bytes.end(), record.begin());
                             records::set_fti_text_offset(
                                 record, records::fti_text_offset(record) + dat_base);
                             put_bytes(out, record);
                         });
    finish_out(out);
    run::log_and_print(".Fti is Copied\n");
    return base;
}

void append_package_mix(const run::PacketFiles& files, std::uint32_t fti_base) {
    // Only the package's whole FTI records reached $$_T_$$.FTI; a MIX record
    // reaching past them would take the next package's headers into its area.
    std::uint64_t fti_length = 0;
    {
        const run::File fti = run::checked_open(files.fti, run::OpenMode::read_only);
        fti_length =
            run::file_length(fti) / records::k_fti_record_size * records::k_fti_record_size;
    }

    const run::File source = run::checked_open(files.mix, run::OpenMode::read_only);
    OutBuffer out{run::checked_open(run::intermediate_file("MIX"), run::OpenMode::append_create),
                  {}};
    const std::uint64_t total = run::file_length(source);

    const run::AreaList& list = g_run.area_list;
    std::vector<std::uint16_t>& table = g_run.area_index_table;
    run::ReadProgress progress{total};
    run::for_each_record(source, total, records::k_mix_record_size,
                         [&](std::span<const std::uint8_t> bytes, std::uint64_t remaining) {
                             run::show_read_progress(progress, remaining);
                             if (bytes.size() < records::k_mix_record_size) return;
                             records::MixRecord record =
                                 records::decode_mix(bytes.first<records::k_mix_record_size>());
                             if (!clip_to_fti(record, fti_length)) return;
                             const auto by_text =
                                 list.by_text.find(records::area_number_text(record.area_number));
                             if (by_text == list.by_text.end()) return;
                             const run::AreaNode& node = list.nodes.at(by_text->second);
                             if (table.size() >= k_max_mix_entries) {
                                 run::fatal_exit("Too Many Mix Record to Merge", 247);
                             }
                             table.push_back(node.index);
                             record.header_offset += fti_base;
                             put_bytes(out, records::encode_mix(record));
                         });
    finish_out(out);
    run::log_and_print(".Mix is Copied\n");
}

void append_package_xti(const run::PacketFiles& files) {
    ensure_package_xti(files);
    // An odd last byte would shift every later package's records by one.
    copy_file_onto(files.xti, run::intermediate_file("XTI"), records::k_xti_record_size,
                   ".Xti is Copied\n");
}

void append_new_files(const run::PacketFiles& files) {
    if (!run::regular_file_exists(files.new_files)) {
        run::log_and_print("NewFiles.BW does not exist, skip\n");
        return;
    }
    copy_file_onto(files.new_files, run::merge_path(run::k_dest_dir, run::k_new_files_name, ""), 1,
                   "NewFiles is Copied\n");
}

}  // namespace merge
