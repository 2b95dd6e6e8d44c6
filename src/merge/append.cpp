/*
 * Adds one package's headers, area records, reader records and NewFiles.BW to the files that
 * collect all packages, shifting offsets so they hold in the joined files. The FTI step returns
 * the length the collected headers had before it, and the MIX step adds that to its own offsets,
 * so the FTI goes first. The MIX step also looks areas up in the merged list, which must already
 * hold this package's areas. It extends the index table in step with the records it writes.
 */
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
#include "run/progress.h"
#include "run/record_reader.h"
#include "run/status.h"

namespace merge {

std::uint32_t append_package_fti(const run::PacketFiles& files, std::uint32_t dat_base) {
    const run::File source = run::checked_open(files.fti, run::OpenMode::read_only);
    OutBuffer out{run::checked_open(run::intermediate_file("FTI"), run::OpenMode::append_create),
                  {}};
    // Measured before the first record is put out, so it marks where this package's headers begin.
    const auto base = static_cast<std::uint32_t>(run::file_length(out.file));
    const std::uint64_t total = run::file_length(source);

    run::ReadProgress progress{total};
    run::for_each_whole_record<records::k_fti_record_size>(
        source, total,
        [&](std::span<const std::uint8_t, records::k_fti_record_size> bytes) {
            records::FtiRecord record;
            std::copy(bytes.begin(), bytes.end(), record.begin());
            // With a dat_base of 5000, a text at offset 100 of the package is found at 5100.
            records::set_fti_text_offset(record, records::fti_text_offset(record) + dat_base);
            put_bytes(out, record);
        },
        &progress);
    finish_out(out);
    run::log_and_print(".Fti is Copied\n");
    return base;
}

void append_package_mix(const run::PacketFiles& files, std::uint32_t fti_base, MergeState& state) {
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

    const AreaList& list = state.area_list;
    std::vector<std::uint16_t>& table = state.area_index_table;
    run::ReadProgress progress{total};
    run::for_each_whole_record<records::k_mix_record_size>(
        source, total,
        [&](std::span<const std::uint8_t, records::k_mix_record_size> bytes) {
            records::MixRecord record = records::decode_mix(bytes);
            // Clipped before rebasing, because fti_length counts from the start of the package's
            // own FTI.
            if (!clip_to_fti(record, fti_length)) return;
            const auto by_text = list.by_text.find(records::area_number_text(record.area_number));
            if (by_text == list.by_text.end()) return;
            const AreaNode& node = list.nodes.at(by_text->second);
            if (table.size() >= max_mix_entries()) run::end_run(run::Status::too_many_mix);
            // Entry n of the table belongs to record n of $$_T_$$.MIX, and the assembly finds
            // records by that position, so each push needs exactly one put_bytes. The node's index
            // is stored because, unlike its number, it stays the same when the area is renumbered.
            table.push_back(node.index);
            record.header_offset += fti_base;
            put_bytes(out, records::encode_mix(record));
        },
        &progress);
    finish_out(out);
    run::log_and_print(".Mix is Copied\n");
}

void append_package_xti(const run::PacketFiles& files, const records::InfHeader& header) {
    // The assembly derives a reader record's place from its header's offset, so the XTI has to
    // match the FTI record for record.
    ensure_package_xti(files, header);
    // An odd last byte would shift every later package's records by one.
    copy_file_onto(files.xti, run::intermediate_file("XTI"), records::k_xti_record_size,
                   ".Xti is Copied\n");
}

void append_new_files(const run::PacketFiles& files, const std::string& merged_new_files) {
    if (!run::make_regular_file_writable(files.new_files)) {
        run::log_and_print("NewFiles.BW does not exist, skip\n");
        return;
    }
    // A unit of one byte leaves no partial record at the end.
    copy_file_onto(files.new_files, merged_new_files, 1, "NewFiles is Copied\n");
}

}  // namespace merge
