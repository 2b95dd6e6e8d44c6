#include "merge/append.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "merge/record_io.h"
#include "merge/records.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/platform.h"
#include "run/run_state.h"

namespace merge {

namespace {

// FTI and MIX records are read this many at a time.
constexpr std::size_t k_block_records = 2048;

// Names compare over at most 36 characters, letters without regard to case.
bool same_name(const std::uint8_t* a, const std::uint8_t* b) {
    auto upper = [](std::uint8_t c) {
        return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c;
    };
    for (std::size_t i = 0; i < k_fti_name_size; ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

// Reads the next block of whole records; the last record of a file may come short.
std::size_t read_block(int handle, std::vector<std::uint8_t>& block, std::uint64_t remaining) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(remaining, block.size()));
    return run::checked_read(handle, block.data(), want);
}

}  // namespace

std::uint32_t append_package_dat() {
    const int source = run::checked_open(run::source_packet_file("DAT"), run::OpenMode::read_only);
    const int destination =
        run::checked_open(run::dest_packet_file("DAT"), run::OpenMode::append_create);
    const auto base = static_cast<std::uint32_t>(run::file_length(destination));
    copy_chunks(source, destination, run::file_length(source));
    run::close_file(destination);
    run::close_file(source);
    run::log_and_print(".Dat is Copied\n");
    return base;
}

std::uint32_t append_package_fti() {
    const int source = run::checked_open(run::source_packet_file("FTI"), run::OpenMode::read_only);
    OutBuffer out;
    out.handle = run::checked_open(run::intermediate_file("FTI"), run::OpenMode::append_create);
    const auto base = static_cast<std::uint32_t>(run::file_length(out.handle));
    const std::uint64_t total = run::file_length(source);

    std::vector<std::uint8_t> block = run::checked_alloc(k_block_records * k_fti_record_size);
    ReadProgress progress{total};
    std::uint64_t remaining = total;
    while (remaining != 0) {
        const std::size_t n = read_block(source, block, remaining);
        if (n == 0) break;
        for (std::size_t at = 0; at < n; at += k_fti_record_size) {
            show_read_progress(progress, remaining - at);
            if (n - at < k_fti_record_size) break;
            FtiRecord record;
            std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(at), k_fti_record_size,
                        record.begin());
            set_fti_text_offset(record, fti_text_offset(record) + run::g_run.dat_base);
            put_bytes(out, record);
        }
        remaining -= n;
    }
    flush_out(out);
    run::close_file(out.handle);
    run::close_file(source);
    run::log_and_print(".Fti is Copied\n");
    return base;
}

void append_package_mix() {
    // Only the package's whole FTI records reached $$_T_$$.FTI; a MIX record
    // reaching past them would take the next package's headers into its area.
    const int fti = run::checked_open(run::source_packet_file("FTI"), run::OpenMode::read_only);
    const std::uint64_t fti_length = run::file_length(fti) / k_fti_record_size * k_fti_record_size;
    run::close_file(fti);

    const int source = run::checked_open(run::source_packet_file("MIX"), run::OpenMode::read_only);
    OutBuffer out;
    out.handle = run::checked_open(run::intermediate_file("MIX"), run::OpenMode::append_create);
    const std::uint64_t total = run::file_length(source);

    const AreaList& list = run::g_run.area_list;
    std::vector<std::uint16_t>& table = run::g_run.area_index_table;
    std::vector<std::uint8_t> block = run::checked_alloc(k_block_records * k_mix_record_size);
    ReadProgress progress{total};
    std::uint64_t remaining = total;
    while (remaining != 0) {
        const std::size_t n = read_block(source, block, remaining);
        if (n == 0) break;
        for (std::size_t at = 0; at < n; at += k_mix_record_size) {
            show_read_progress(progress, remaining - at);
            if (n - at < k_mix_record_size) break;
            MixRecord record = decode_mix(std::span<const std::uint8_t, k_mix_record_size>(
                block.data() + at, k_mix_record_size));
            if (!clip_to_fti(record, fti_length)) continue;
            const auto by_text = list.by_text.find(area_number_text(record.area_number));
            if (by_text == list.by_text.end()) continue;
            const AreaNode& node = list.nodes.at(by_text->second);
            if (run::g_run.mix_entry_count >= run::k_max_mix_entries) {
                run::fatal_exit("Too Many Mix Record to Merge", 247);
            }
            if (table.size() <= run::g_run.mix_entry_count) {
                table.resize(std::size_t{run::g_run.mix_entry_count} + 1);
            }
            table[run::g_run.mix_entry_count] = node.index;
            ++run::g_run.mix_entry_count;
            record.header_offset += run::g_run.fti_base;
            put_bytes(out, encode_mix(record));
        }
        remaining -= n;
    }
    flush_out(out);
    run::close_file(out.handle);
    run::close_file(source);
    run::log_and_print(".Mix is Copied\n");
}

void ensure_package_xti() {
    const int fti = run::checked_open(run::source_packet_file("FTI"), run::OpenMode::read_only);
    std::uint64_t fti_length = run::file_length(fti);
    const std::string xti_path = run::source_packet_file("XTI");

    if (!regular_file_exists(xti_path)) {
        // A link of that name is replaced, never followed.
        if (platform::entry_kind(xti_path)) platform::delete_file(xti_path);
        run::set_log_line(".Xti is not Found, Creat New One...\n");
    } else {
        const int old_xti = run::checked_open(xti_path, run::OpenMode::read_only);
        const std::uint64_t xti_length = run::file_length(old_xti);
        run::close_file(old_xti);
        if (fti_length / k_fti_record_size == xti_length / k_xti_record_size) {
            run::close_file(fti);
            return;
        }
        run::set_log_line(".Xti is Invalid, Creat New One...\n");
    }
    OutBuffer out;
    out.handle = run::checked_open(xti_path, run::OpenMode::create_truncate);
    run::log_line();
    run::print_log_line();

    const InfHeader& header = run::g_run.inf_header;
    const std::uint8_t* login = header.data() + k_inf_login_name_offset;
    const std::uint8_t* alias = header.data() + k_inf_alias_name_offset;
    std::vector<std::uint8_t> block = run::checked_alloc(k_block_records * k_fti_record_size);
    while (fti_length != 0) {
        const std::size_t n = read_block(fti, block, fti_length);
        if (n == 0) break;
        for (std::size_t at = 0; at + k_fti_record_size <= n; at += k_fti_record_size) {
            const std::uint8_t* to_name = block.data() + at + k_fti_to_name_offset;
            const bool personal = same_name(to_name, login) || same_name(to_name, alias);
            const std::uint8_t record[k_xti_record_size] = {
                personal ? k_xti_personal_flag : std::uint8_t{0}, 0};
            put_bytes(out, record);
        }
        fti_length -= n;
    }
    flush_out(out);
    run::close_file(out.handle);
    run::close_file(fti);
}

void append_package_xti() {
    ensure_package_xti();
    // An odd last byte would shift every later package's records by one.
    copy_file_onto(run::source_packet_file("XTI"), run::intermediate_file("XTI"), k_xti_record_size,
                   ".Xti is Copied\n");
}

void append_new_files() {
    const std::string source = run::source_new_files();
    if (!regular_file_exists(source)) {
        run::log_and_print("NewFiles.BW does not exist, skip\n");
        return;
    }
    copy_file_onto(source, run::merge_path(run::k_dest_dir, run::k_new_files_name, ""), 1,
                   "NewFiles is Copied\n");
}

}  // namespace merge
